#include "ColumnPolyline.h"

#include <QPainter>

#include <algorithm>

namespace {

// Draws with a hairline of the pen's colour four times, shifted over a 2 x 2 square.
template<class Draw> void sweepTwoPixels(QPainter &painter, Draw draw)
{
    const QPen pen = painter.pen();
    QPen hairline = pen;
    hairline.setWidth(0);
    hairline.setCosmetic(true);
    painter.setPen(hairline);
    const QTransform saved = painter.transform();
    for (const QPoint offset : {QPoint(-1, -1), QPoint(0, -1), QPoint(-1, 0), QPoint(0, 0)}) {
        painter.setTransform(QTransform::fromTranslate(offset.x(), offset.y()) * saved);
        draw();
    }
    painter.setTransform(saved);
    painter.setPen(pen);
}

bool sweepable(const QPen &pen)
{
    return pen.widthF() == 2 && pen.style() == Qt::SolidLine;
}

} // namespace

void drawPolylineFast(QPainter &painter, const QPoint *points, int count)
{
    if (!sweepable(painter.pen()))
        painter.drawPolyline(points, count);
    else
        sweepTwoPixels(painter, [&] { painter.drawPolyline(points, count); });
}

void drawLinesFast(QPainter &painter, const QLine *lines, int count)
{
    if (!sweepable(painter.pen()))
        painter.drawLines(lines, count);
    else
        sweepTwoPixels(painter, [&] { painter.drawLines(lines, count); });
}

void ColumnPolyline::addPoint(QPoint p)
{
    QPolygon &run = m_runs.back();
    if (run.isEmpty() || run.back() != p)
        run.append(p);
}

void ColumnPolyline::flushColumn()
{
    if (!m_pending)
        return;
    addPoint(m_first);
    if (m_count > 2) {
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
        moveTo(m_pen);
    }
    m_pen = p;
    if (m_pending && p.x() == m_x) {
        m_last = p;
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

const std::vector<QPolygon> &ColumnPolyline::runs()
{
    flushColumn();
    if (!m_runs.empty() && m_runs.back().size() < 2)
        m_runs.pop_back();
    return m_runs;
}

void ColumnPolyline::draw(QPainter &painter, int xFrom, int xTo)
{
    for (const QPolygon &run : runs()) {
        if (run.size() < 2)
            continue;
        auto begin =
            std::lower_bound(run.begin(), run.end(), xFrom, [](QPoint p, int x) { return p.x() < x; });
        auto end = std::upper_bound(run.begin(), run.end(), xTo, [](int x, QPoint p) { return x < p.x(); });
        if (begin != run.begin())
            --begin;
        if (end != run.end())
            ++end;
        const auto count = end - begin;
        if (count >= 2)
            drawPolylineFast(painter, &*begin, int(count));
    }
}
