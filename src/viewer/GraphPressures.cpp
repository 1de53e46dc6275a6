/*
 * Draws the lines read on the right-hand pressure scale: inspired O2, N2 and He, and up to three
 * PO2 sensor cells. Both methods walk only the visible columns from m_visible, limited to
 * m_visibleFrom..m_visibleTo. Where a column can stand as one vertical span they use its
 * precomputed summary; otherwise they step through the column's samples. Points build up in a
 * ColumnPolyline, which draws clipped to the repaint area. The methods set ppLinesDrawn and
 * po2CellsDrawn in m_g so the layout reports what appeared.
 */
#include "ColumnPolyline.h"
#include "ProfileGraphPainter.h"
#include "Rounding.h"

void ProfileGraphPainter::drawPressures()
{
    if (on(glPO2Cells))
        drawPO2Cells();

    // Samples are drawn up to SegCount-2; the final step to SegCount-1 is added after the column
    // loop.
    const int last = m_g.SegCount - 2;
    if (last < 1)
        return;
    // The inspired gas of a sample: its partial pressure on closed circuit, else its fraction.
    using Field = float TDiveSeg::*;
    // pp is plotted for each sample, and fraction is used only at the line's two ends when the
    // sample has no setpoint. skipZeroRuns, set for N2 and He, lifts the pen along stretches at
    // zero so that an absent gas leaves no stroke on the bottom edge.
    struct Gas
    {
        int layer;
        SummaryField summary;
        Field pp;
        Field fraction;
        bool skipZeroRuns;
    };
    const Gas gases[] = {{glInspiredO2, sfO2, &TDiveSeg::ppO2, &TDiveSeg::FO2, false},
                         {glInspiredN2, sfN2, &TDiveSeg::ppN2, &TDiveSeg::FN2, true},
                         {glInspiredHe, sfHe, &TDiveSeg::ppHe, &TDiveSeg::FHe, true}};
    const int first = m_visibleFrom;
    const int to = std::min(m_visibleTo, last);
    const int Gb = m_g.Gb;
    for (const Gas &gas : gases) {
        if (!on(gas.layer))
            continue;
        m_g.ppLinesDrawn = true;
        auto endValue = [&](int i) {
            return seg(i).SP > 0 ? seg(i).*gas.pp : seg(i).*gas.fraction;
        };
        setPen(color(gas.layer), 2);
        ColumnPolyline line;
        // Starting from the sample before the view keeps the line continuous when the graph is
        // scrolled. From the dive's start, the line begins at the left edge at sample 1's value.
        line.moveTo(first > 1 ? QPoint(m_g.x(first - 1), m_g.ppY(seg(first - 1).*gas.pp))
                              : QPoint(m_g.Gl, m_g.ppY(endValue(1))));
        for (auto c = m_visible.first; c != m_visible.second; ++c) {
            const ColumnSummary &sum = summary(gas.summary, c);
            if (sum.empty)
                continue;
            const int yTop = std::min(sum.yA, sum.yB), yBottom = std::max(sum.yA, sum.yB);
            // The summary stands for the whole column unless the gas skips zeros and Gb lies
            // within the column's y-span, since only then can a sample sit on the zero line.
            if (!gas.skipZeroRuns || Gb < yTop || Gb > yBottom) {
                lineThroughColumn(line, c->x, sum);
                continue;
            }
            const int from = std::max(c->first, first), upto = std::min(c->last, to);
            if (yTop == Gb && yBottom == Gb) {
                // None of this gas in the whole column: at most one step down to Gb, then moves.
                const QPoint p(c->x, Gb);
                int i = from;
                // With the pen at y 300 and Gb at 400, one lineTo brings it down to 400. Any
                // further samples in the column only move, so the run along the bottom is not
                // stroked.
                if (line.pen().y() != Gb) {
                    line.lineTo(p);
                    ++i;
                }
                if (i <= upto)
                    line.moveTo(p);
                continue;
            }
            // In a mixed column, a sample at Gb that follows a pen already at Gb becomes a move.
            // The drop to zero and the rise from it still show.
            for (int i = from; i <= upto; ++i) {
                const QPoint p(c->x, m_g.ppY(seg(i).*gas.pp));
                if (p.y() == Gb && line.pen().y() == Gb)
                    line.moveTo(p);
                else
                    line.lineTo(p);
            }
        }
        // The end segment is added only when the view reaches the last drawn sample. For N2 and He
        // it is added only if that sample's pp is above zero.
        if (to == last) {
            const double v = endValue(last);
            if (!gas.skipZeroRuns || seg(last).*gas.pp > 0)
                line.lineTo({m_g.x(m_g.SegCount - 1), m_g.ppY(v)});
        }
        // Two pixels of slack on each side of the clip let the 2-px pen paint its edge right at
        // the boundary.
        line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2, &m_d.scratch);
    }
}

void ProfileGraphPainter::drawPO2Cells()
{
    // fittedCells is a bitmask with bit c-1 for cell c. Returning on zero leaves po2CellsDrawn
    // false.
    const int fitted = fittedCells();
    if (!fitted)
        return;
    const auto &cells = m_dive->PO2Array;
    m_g.po2CellsDrawn = true;
    const bool labels = m_in.ZoomLevel > 4 && on(glText);
    // Cell c's label goes on samples whose index mod 100 is 79, 89 or 99, so the three digits
    // stand apart.
    const int labelAt[3] = {79, 89, 99};
    const int first = m_visibleFrom;
    const int to = std::min(m_visibleTo, m_g.SegCount - 2);
    std::vector<QPoint> labelPoints;
    for (int c = 1; c <= 3; ++c) {
        setPen(color(glPO2Cells), 1);
        if (!(fitted & (1 << (c - 1))))
            continue;
        // Per-sample validity for cell c is bit c+3 of column 0 in PO2Array, while m_d.cellsValid
        // uses bit c per column.
        const int valid = 1 << (c + 3);
        auto reading = [&cells, c](int i) {
            return cells[std::size_t(i)][std::size_t(c)];
        };
        // Gaps keep the height of the last valid reading, so start from the one before the view.
        int penY = cellY(reading(1));
        // If no valid reading precedes the view, the pen starts at sample 1's height.
        for (int j = first - 1; j >= 1; --j) {
            if (cells[std::size_t(j)][0] & valid) {
                penY = cellY(reading(j));
                break;
            }
        }
        ColumnPolyline line;
        line.moveTo({first > 1 ? m_g.x(first - 1) : m_g.Gl, penY});
        labelPoints.clear();
        std::size_t k = 0;
        for (auto col = m_visible.first; col != m_visible.second; ++col, ++k) {
            const int from = std::max(col->first, first), upto = std::min(col->last, to);
            if (from > upto)
                continue;
            // k advances with col, so cellsValid[k] belongs to the same visible column.
            if (m_d.cellsValid[k] & (1 << c)) {
                lineThroughColumn(line, col->x, summary(SummaryField(sfCell1 + c - 1), col));
                if (labels && columnVisible(col->x)) {
                    // This finds the first index at or after from with the label remainder: from
                    // 250 and remainder 79 give (79−50+100)%100 = 29, so 279. Adding 100 keeps the
                    // remainder non-negative.
                    for (int i = from + (labelAt[c - 1] - from % 100 + 100) % 100; i <= upto; i += 100)
                        labelPoints.push_back({col->x, cellY(reading(i))});
                }
                continue;
            }
            for (int i = from; i <= upto; ++i) {
                if (cells[std::size_t(i)][0] & valid)
                    line.lineTo({col->x, cellY(reading(i))});
                else
                    line.moveTo({col->x, line.pen().y()});
                if (labels && i % 100 == labelAt[c - 1] && columnVisible(col->x))
                    labelPoints.push_back(line.pen());
            }
        }
        line.draw(m_p, m_clip.left() - 2, m_clip.right() + 2, &m_d.scratch);
        setPen(color(glText), 1);
        if (!labelPoints.empty())
            m_p.setBackground(m_brush); // as a label leaves it, seen or not
        const QString digit = QString::number(c);
        // Only the labels the view shows: up to three for every few pixels of a long dive, each
        // costing the text shaper a call.
        const QRect reach(-31, -31, 32 + textWidth(digit), 32 + m_fm.height());
        std::erase_if(labelPoints, [&](QPoint pt) { return !reach.translated(pt).intersects(m_clip); });
        drawRepeated(m_p, labelPoints, [&](QPainter &p, QPoint pt) {
            p.drawLine(pt.x() - 25, pt.y() - 25, pt.x(), pt.y());
            text(p, pt.x() - 30, pt.y() - 30, digit);
        });
    }
}
