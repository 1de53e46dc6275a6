#pragma once

#include <QPoint>

#include <vector>

class QPainter;
struct PolylineScratch;

// A pen path of move-to and line-to points that keeps, of all points falling into one pixel column,
// only the first, the highest, the lowest and the last: on a long dive hundreds of samples share a
// column and the rest would change no pixel. Points must come with non-decreasing x.
class ColumnPolyline
{
public:
    void moveTo(QPoint p);
    void lineTo(QPoint p);
    QPoint pen() const { return m_pen; }
    const std::vector<std::vector<QPoint>> &runs();
    // Draws the runs, skipping the parts outside [xFrom, xTo]; see drawPolylineFast for the scratch.
    void draw(QPainter &painter, int xFrom, int xTo, PolylineScratch *scratch = nullptr);

private:
    void flushColumn();
    void addPoint(QPoint p);

    std::vector<std::vector<QPoint>> m_runs;
    QPoint m_pen;
    bool m_pending = false;
    int m_x = 0;
    QPoint m_first, m_last, m_low, m_high;
    int m_lowAt = 0, m_highAt = 0, m_count = 0;
};
