/*
 * Draws the program's pointer shapes into 32-pixel pixmaps and turns them into cursors whose hot
 * spot is the centre. draw paints each figure twice, first with a wide white pen and then with a
 * thin black pen on top, so the black figure keeps a white rim. The shape number selects a
 * crosshair with a ring, a struck-through circle, or move arrows along one or both axes, and
 * arrowHead adds filled triangles at the arrow ends.
 */
#include "ViewerCursors.h"

#include <QPainter>
#include <QPixmap>

namespace ViewerCursors {
namespace {

// kMid is both the centre of every figure and the cursor's hot spot.
constexpr int kSize = 32;
constexpr int kMid = kSize / 2;

// An arrow head at tip, pointing away from the centre.
void arrowHead(QPainter &p, QPointF tip, QPointF direction)
{
    // side is direction turned a quarter turn, so the triangle is 8 px wide at a base 5 px behind
    // the tip.
    const QPointF side(-direction.y(), direction.x());
    const QPointF base = tip - direction * 5;
    p.drawPolygon(QPolygonF{tip, base + side * 4, base - side * 4});
}

QPixmap draw(Number number)
{
    QPixmap pixmap(kSize, kSize);
    // Starting transparent leaves only the strokes visible over whatever lies beneath.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Black with a white outline reads on any graph colour.
    for (const auto &[color, width] :
         {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 1.6}}) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(color);
        // HandMoveAll sets both flags and gets a four-way arrow; HandMoveVert and HandMoveHorz
        // each draw one axis.
        const bool vertical = number == HandMoveAll || number == HandMoveVert;
        const bool horizontal = number == HandMoveAll || number == HandMoveHorz;
        switch (number) {
        case LineDrawAll:
            p.drawLine(kMid, 4, kMid, kSize - 4);
            p.drawLine(4, kMid, kSize - 4, kMid);
            // Without the brush cleared, the ring around the crosshair would be filled solid.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(kMid, kMid), 5, 5);
            break;
        case HandMoveStop:
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(kMid, kMid), 10, 10);
            p.drawLine(QPointF(kMid - 7, kMid + 7), QPointF(kMid + 7, kMid - 7));
            break;
        default:
            if (vertical) {
                p.drawLine(kMid, 5, kMid, kSize - 5);
                // The heads end 2 px from the edge while the shaft stops at 5 px, so each head
                // covers its shaft end.
                arrowHead(p, {kMid, 2}, {0, -1});
                arrowHead(p, {kMid, kSize - 2}, {0, 1});
            }
            if (horizontal) {
                p.drawLine(5, kMid, kSize - 5, kMid);
                arrowHead(p, {2, kMid}, {-1, 0});
                arrowHead(p, {kSize - 2, kMid}, {1, 0});
            }
            break;
        }
    }
    return pixmap;
}

} // namespace

QCursor cursor(Number number)
{
    return QCursor(draw(number), kMid, kMid);
}

} // namespace ViewerCursors
