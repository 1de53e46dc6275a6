#pragma once

#include "ColumnPolyline.h"
#include "GraphLayout.h"

#include <algorithm>
#include <utility>
#include <vector>

// The samples of a dive grouped by the pixel column they fall into. On a long dive hundreds of
// samples share a column; a line needs only the first, the last and the extremes of each column.
// Pixel rounding keeps the order of values, so the extremes are found on the raw values and only
// those few points are turned into pixels.
class SampleColumns
{
public:
    struct Column
    {
        int x;
        int first; // sample indices, inclusive
        int last;
    };

    // Columns of samples from..to; x(i) never decreases with i.
    void build(const GraphLayout &g, int from, int to);
    // The columns holding any of the samples from..to.
    std::pair<const Column *, const Column *> span(int from, int to) const;

private:
    std::vector<Column> m_columns;
};

// The smallest and the largest of a run of values, updated without branches: the samples of a long
// dive turn too often within a column for a branch per value to be predicted.
template<class T> struct RunningRange
{
    T lo, hi;

    explicit RunningRange(T v) : lo(v), hi(v) {}
    void add(T v)
    {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    std::pair<T, T> range() const { return {lo, hi}; }
};

// The smallest and the largest value of samples from..to (from <= to). Compared one after the other
// from the first, a value that is not a number counts only in the first sample.
template<class Value> auto valueRange(int from, int to, Value value)
{
    RunningRange range(value(from));
    for (int i = from + 1; i <= to; ++i)
        range.add(value(i));
    return range.range();
}

// The first of samples from..to whose pixel is that of v, a value one of them holds: samples that
// round to the same pixel lie within rawPerPixel of it, and only those are turned into pixels. From
// when none is, which happens only to a v that is not a number.
template<class Value, class ToY, class T>
int firstOnPixelOf(int from, int to, T v, Value value, ToY toY, double rawPerPixel)
{
    const auto y = toY(v);
    for (int i = from; i <= to; ++i) {
        const double d = double(value(i)) - double(v);
        if (d <= rawPerPixel && d >= -rawPerPixel && toY(value(i)) == y)
            return i;
    }
    return from;
}

// What one line needs of one column: its pixels in drawing order (the first sample, the two extremes
// at their first sample on the extreme pixel, the last sample) and the raw extremes.
struct ColumnSummary
{
    int yFirst = 0, yA = 0, yB = 0, yLast = 0;
    float vmin = 0, vmax = 0;
    bool empty = true;
};

// The summary of samples from..to whose smallest value is vmin and largest vmax. The first sample on
// an extreme's pixel comes no later than the first that holds the extreme, which need not be known.
template<class Value, class ToY, class T>
ColumnSummary summaryOfRange(int from, int to, T vmin, T vmax, Value value, ToY toY, double rawPerPixel)
{
    ColumnSummary s;
    s.empty = false;
    s.vmin = float(vmin);
    s.vmax = float(vmax);
    s.yFirst = toY(value(from));
    s.yLast = toY(value(to));
    // Not a number: only the first sample can hold one, and then neither extreme has a pixel.
    if (!(vmin == vmin && vmax == vmax)) {
        const int lo = firstOnPixelOf(from, to, vmin, value, toY, rawPerPixel);
        const int hi = firstOnPixelOf(from, to, vmax, value, toY, rawPerPixel);
        s.yA = toY(value(std::min(lo, hi)));
        s.yB = toY(value(std::max(lo, hi)));
        return s;
    }
    // Both extremes are held by samples, so each has a first sample on its pixel, and what the line
    // needs is which of the two comes first: the walk stops at the first sample on either pixel,
    // mostly the column's first.
    const auto yMin = toY(vmin);
    const auto yMax = toY(vmax);
    s.yA = s.yB = yMin;
    if (yMin == yMax)
        return s;
    const auto near = [&](int i, T v) {
        const double d = double(value(i)) - double(v);
        return d <= rawPerPixel && d >= -rawPerPixel;
    };
    for (int i = from; i <= to; ++i) {
        const bool nearMin = near(i, vmin);
        const bool nearMax = near(i, vmax);
        if (!nearMin && !nearMax)
            continue;
        const auto y = toY(value(i));
        if (nearMin && y == yMin) {
            s.yB = yMax;
            return s;
        }
        if (nearMax && y == yMax) {
            s.yA = yMax;
            return s;
        }
    }
    return s;
}

// rawPerPixel: how much a value changes from one pixel to the next (an upper bound). range: the
// smallest and the largest value (valueRange), when already known.
template<class Value, class ToY, class T>
ColumnSummary summarizeColumn(int from, int to, Value value, ToY toY, double rawPerPixel,
                              std::pair<T, T> range)
{
    if (from > to)
        return {};
    return summaryOfRange(from, to, range.first, range.second, value, toY, rawPerPixel);
}

template<class Value, class ToY>
ColumnSummary summarizeColumn(int from, int to, Value value, ToY toY, double rawPerPixel)
{
    if (from > to)
        return {};
    return summarizeColumn(from, to, value, toY, rawPerPixel, valueRange(from, to, value));
}

// The line takes the same turns in the column as one through every sample of it.
inline void lineThroughColumn(ColumnPolyline &line, int x, const ColumnSummary &s)
{
    if (s.empty)
        return;
    line.lineTo({x, s.yFirst});
    line.lineTo({x, s.yA});
    line.lineTo({x, s.yB});
    line.lineTo({x, s.yLast});
}

template<class Value, class ToY>
void lineThroughColumn(ColumnPolyline &line, int x, int from, int to, Value value, ToY toY,
                       double rawPerPixel)
{
    lineThroughColumn(line, x, summarizeColumn(from, to, value, toY, rawPerPixel));
}

// A line through samples from..to (clipped to their columns) that has no per-sample rule.
template<class Value, class ToY>
void lineThroughSamples(ColumnPolyline &line, const SampleColumns &columns, int from, int to, Value value,
                        ToY toY, double rawPerPixel)
{
    if (from > to)
        return;
    const auto [begin, end] = columns.span(from, to);
    for (auto c = begin; c != end; ++c)
        lineThroughColumn(line, c->x, std::max(c->first, from), std::min(c->last, to), value, toY,
                          rawPerPixel);
}

// rawPerPixel of a scale of so many pixels per unit, with room for rounding.
inline double rawPerPixel(double pixelsPerUnit)
{
    return pixelsPerUnit > 0 ? 1.001 / pixelsPerUnit + 1e-9 : 1e300;
}
