/*
 * Draws the markers that sit on the depth profile. Saved bookmarks become a lead line and a
 * rounded flag holding the comment, the pending new bookmark becomes a red crosshair in a circle,
 * and the info box gets its marker line and spot. Times in seconds are converted to sample indices
 * and anchored with profilePoint. Each anchor drawn is recorded in bookmarkAnchors.
 */
#include "ProfileGraphPainter.h"
#include "Rounding.h"

void ProfileGraphPainter::drawBookmarks()
{
    setPen(QColor(255, 0, 255), 1);
    m_brush = color(glBookmark);
    m_p.setBrush(m_brush);
    // With 6 samples a minute there are 10 s per sample, so a mark at 125 s gives 12.5, which
    // rounds half to even to sample 12.
    const double secondsPerSample = 60.0 / m_g.SegsPerMin;
    for (const GraphBookmark &mark : m_in.BookMarks) {
        const auto i = roundHalfEven(mark.DiveTime / secondsPerSample);
        // Only samples strictly inside 1..SegCount-1 are drawn. Marks on the first or last
        // samples, or past the dive, are skipped and not recorded as anchors.
        if (!(1 < i && i < m_g.SegCount - 1))
            continue;
        const QPoint pt = profilePoint(int(i));
        const int x = pt.x(), y = pt.y();
        m_g.bookmarkAnchors.push_back(pt);
        const int w = textWidth(mark.Comment);
        const int h = m_g.th;
        QPoint lead, textAt;
        QRect box;
        // Location picks the quadrant: the lead runs 15 px diagonally and the box starts 10 px out
        // from the point. Any value other than 0–2 falls into the down-right case.
        switch (mark.Location) {
        case 0:
            lead = {x - 15, y - 15};
            box = QRect(QPoint(x - w - 20, y - 30), QPoint(x - 10, y + h - 20));
            textAt = {x - w - 16, y - 26};
            break;
        case 1:
            lead = {x + 15, y - 15};
            box = QRect(QPoint(x + 10, y - 30), QPoint(x + w + 20, y + h - 20));
            textAt = {x + 15, y - 26};
            break;
        case 2:
            lead = {x - 15, y + 15};
            box = QRect(QPoint(x - w - 20, y + 10), QPoint(x - 10, y + h + 20));
            textAt = {x - w - 16, y + 14};
            break;
        default:
            lead = {x + 15, y + 15};
            box = QRect(QPoint(x + 10, y + 10), QPoint(x + w + 20, y + h + 20));
            textAt = {x + 15, y + 14};
            break;
        }
        m_p.drawLine(pt, lead);
        m_p.drawRoundedRect(box, 10, 10);
        m_p.setPen(readableTextOn(m_brush)); // the text layer's grey is too faint on the flag
        text(textAt.x(), textAt.y(), mark.Comment);
        // Restores the magenta pen that the next mark's lead and box outline use.
        setPen(QColor(255, 0, 255), 1);
    }
}

void ProfileGraphPainter::drawNewBookmarkMarker()
{
    // Uses the same seconds-to-sample conversion and range test as saved bookmarks.
    const auto i = roundHalfEven(m_in.NewMarkSecs / (60.0 / m_g.SegsPerMin));
    if (!(1 < i && i < m_g.SegCount - 1))
        return;
    const QPoint pt = profilePoint(int(i));
    const int x = pt.x(), y = pt.y();
    setPen(Qt::red, 2);
    m_p.setBrush(Qt::NoBrush);
    const QPoint square[] = {{x - 5, y - 4}, {x + 4, y - 4}, {x + 4, y + 4}, {x - 4, y + 4}, {x - 4, y - 5}};
    m_p.drawPolyline(square, 5);
    m_p.drawLine(x, y - 4, x, y - 12);
    m_p.drawLine(x, y + 4, x, y + 11);
    m_p.drawLine(x - 4, y, x - 12, y);
    m_p.drawLine(x + 4, y, x + 11, y);
    m_p.drawEllipse(QRect(QPoint(x - 12, y - 12), QPoint(x + 12, y + 12)));
}

void ProfileGraphPainter::drawInfoMarker()
{
    setPen(Qt::red, 1);
    // InfoBoxLine serves only as two end points of a line, not as an area.
    m_p.drawLine(m_in.InfoBoxLine.topLeft(), m_in.InfoBoxLine.bottomRight());
    m_p.setBrush(Qt::NoBrush);
    m_p.drawEllipse(m_in.InfoSpotRect);
}
