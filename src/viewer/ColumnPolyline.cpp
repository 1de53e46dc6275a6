/*
 * Builds runs of points from move-to and line-to calls, holding the current column's first,
 * highest, lowest and last point pending until a point with another x arrives, moveTo starts a
 * run, or runs() is asked for. runs() flushes and drops a trailing run of fewer than two points;
 * draw walks those runs.
 */
#include "ColumnPolyline.h"

#include "FastDrawing.h"

#include <algorithm>

void ColumnPolyline::addPoint(QPoint p)
{
    std::vector<QPoint> &run = m_runs.back();
    // Repeated points are skipped, so a column whose first point is also its extreme adds it once.
    if (run.empty() || run.back() != p)
        run.push_back(p);
}

void ColumnPolyline::flushColumn()
{
    if (!m_pending)
        return;
    addPoint(m_first);
    if (m_count > 2) {
        // The extremes go in the order they came so the path keeps its shape; a tie puts the low
        // first.
        if (m_lowAt <= m_highAt) {
            addPoint(m_low);
            addPoint(m_high);
        } else {
            addPoint(m_high);
            addPoint(m_low);
        }
    }
    addPoint(m_last);
    m_pending = false;
}

void ColumnPolyline::moveTo(QPoint p)
{
    flushColumn();
    // A run of at most one point is reused, so consecutive move-tos leave no stub runs.
    if (m_runs.empty() || m_runs.back().size() > 1)
        m_runs.emplace_back();
    else
        m_runs.back().clear();
    m_pen = p;
    m_pending = true;
    m_x = p.x();
    m_first = m_last = m_low = m_high = p;
    m_lowAt = m_highAt = 0;
    m_count = 1;
}

void ColumnPolyline::lineTo(QPoint p)
{
    if (m_runs.empty()) {
        // A line-to before any move-to starts a run at the current pen.
        moveTo(m_pen);
    }
    m_pen = p;
    if (m_pending && p.x() == m_x) {
        m_last = p;
        // A smaller y is higher on screen.
        if (p.y() < m_high.y()) {
            m_high = p;
            m_highAt = m_count;
        }
        if (p.y() > m_low.y()) {
            m_low = p;
            m_lowAt = m_count;
        }
        ++m_count;
        return;
    }
    flushColumn();
    m_pending = true;
    m_x = p.x();
    m_first = m_last = m_low = m_high = p;
    m_lowAt = m_highAt = 0;
    m_count = 1;
}

const std::vector<std::vector<QPoint>> &ColumnPolyline::runs()
{
    flushColumn();
    if (!m_runs.empty() && m_runs.back().size() < 2)
        m_runs.pop_back();
    return m_runs;
}

void ColumnPolyline::draw(QPainter &painter, int xFrom, int xTo, PolylineScratch *scratch)
{
    for (const std::vector<QPoint> &run : runs()) {
        if (run.size() < 2)
            continue;
        // Each run is sorted by x, so binary search finds the visible span; one more point on each
        // side keeps segments that cross the edges.
        auto begin =
            std::lower_bound(run.begin(), run.end(), xFrom, [](QPoint p, int x) { return p.x() < x; });
        auto end = std::upper_bound(run.begin(), run.end(), xTo, [](int x, QPoint p) { return x < p.x(); });
        if (begin != run.begin())
            --begin;
        if (end != run.end())
            ++end;
        const auto count = end - begin;
        if (count >= 2)
            drawPolylineFast(painter, &*begin, int(count), scratch);
    }
}
