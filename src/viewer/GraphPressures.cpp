#include "ColumnPolyline.h"
#include "ProfileGraphPainter.h"
#include "Rounding.h"

#include <bit>

void ProfileGraphPainter::drawPressures()
{
    if (on(glPO2Cells))
        drawPO2Cells();

    const int last = m_g.SegCount - 2;
    if (last < 1)
        return;
    // The inspired gas of a sample: its partial pressure on closed circuit, else its fraction.
    using Field = float TDiveSeg::*;
    struct Gas
    {
        int layer;
        Field pp;
        Field fraction;
        bool skipZeroRuns;
    };
    const Gas gases[] = {{glInspiredO2, &TDiveSeg::ppO2, &TDiveSeg::FO2, false},
                         {glInspiredN2, &TDiveSeg::ppN2, &TDiveSeg::FN2, true},
                         {glInspiredHe, &TDiveSeg::ppHe, &TDiveSeg::FHe, true}};
    const int first = firstVisibleSample(1);
    const int to = lastVisibleSample(last);
    for (const Gas &gas : gases) {
        if (!on(gas.layer))
            continue;
        m_g.ppLinesDrawn = true;
        auto endValue = [&](int i) {
            return seg(i).SP > 0 ? seg(i).*gas.pp : seg(i).*gas.fraction;
        };
        setPen(color(gas.layer), 2);
        ColumnPolyline line;
        line.moveTo(first > 1 ? QPoint(m_g.x(first - 1), m_g.ppY(seg(first - 1).*gas.pp))
                              : QPoint(m_g.Gl, m_g.ppY(endValue(1))));
        for (int i = first; i <= to; ++i) {
            const QPoint p(m_g.x(i), m_g.ppY(seg(i).*gas.pp));
            if (gas.skipZeroRuns && p.y() == m_g.Gb && line.pen().y() == m_g.Gb)
                line.moveTo(p);
            else
                line.lineTo(p);
        }
        if (to == last) {
            const double v = endValue(last);
            if (!gas.skipZeroRuns || seg(last).*gas.pp > 0)
                line.lineTo({m_g.x(m_g.SegCount - 1), m_g.ppY(v)});
        }
        line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2);
    }
}

void ProfileGraphPainter::drawPO2Cells()
{
    const auto &cells = m_dive->PO2Array;
    const int last = m_g.SegCount - 2;
    if (cells.size() < std::size_t(m_g.SegCount) || last < 1)
        return;
    const std::uint8_t flags1 = cells[1][0];
    if (std::popcount(unsigned(flags1 & 0x0F)) <= 1)
        return;
    m_g.po2CellsDrawn = true;
    const bool labels = m_in.ZoomLevel > 4 && on(glText);
    const int labelAt[3] = {79, 89, 99};
    const double M = m_g.M;
    auto yOf = [&](int i, int c) {
        return m_g.Gb - int(roundHalfEven(cells[i][c] * 0.01 * M));
    };
    const int first = firstVisibleSample(1);
    const int to = lastVisibleSample(last);
    for (int c = 1; c <= 3; ++c) {
        setPen(color(glPO2Cells), 1);
        if (!(flags1 & (1 << (c - 1))))
            continue;
        const int valid = 1 << (c + 3);
        // Gaps keep the height of the last valid reading, so start from the one before the view.
        int penY = yOf(1, c);
        for (int j = first - 1; j >= 1; --j) {
            if (cells[j][0] & valid) {
                penY = yOf(j, c);
                break;
            }
        }
        ColumnPolyline line;
        line.moveTo({first > 1 ? m_g.x(first - 1) : m_g.Gl, penY});
        std::vector<QPoint> labelPoints;
        for (int i = first; i <= to; ++i) {
            const int x = m_g.x(i);
            if (cells[i][0] & valid)
                line.lineTo({x, yOf(i, c)});
            else
                line.moveTo({x, line.pen().y()});
            if (labels && i % 100 == labelAt[c - 1] && columnVisible(x))
                labelPoints.push_back(line.pen());
        }
        line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2);
        setPen(color(glText), 1);
        for (const QPoint &pt : labelPoints) {
            m_p.drawLine(pt.x() - 25, pt.y() - 25, pt.x(), pt.y());
            text(pt.x() - 30, pt.y() - 30, QString::number(c));
        }
    }
}
