/*
 * Reduces the visible samples of a dive profile to per-column summaries that the graph painter
 * draws from, and builds the ascent and descent rate bars. summarizeColumns compares a key of
 * every input against the one kept in m_d and returns early when nothing changed. Otherwise it
 * clears and refills m_d.summary for each wanted line, m_d.cellsValid and m_d.rateBars, column by
 * column. summarizeRateBars keeps a window of depths in m_depths and m_depthsFrom across calls, so
 * that consecutive columns reuse the depths they share.
 */
#include "AscentRates.h"
#include "ColumnScan.h"
#include "ProfileGraphPainter.h"
#include "Rounding.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

int ProfileGraphPainter::tempY(float temp) const
{
    // Temperatures are stored in tenths; Tmax maps to Gt and Tmin to Gb. With Tmax 30, Tmin 10, Gt
    // 20 and Gb 220, a value of 250 gives 20 + (25 - 30) * 200 / -20 = 70.
    double t = temp / 10.0;
    if (m_dive->Info.Temp_Imperial == 1)
        t = t * 9.0 / 5.0 + 32;
    return m_g.Gt + int(roundHalfEven((t - m_g.Tmax) * (m_g.Gb - m_g.Gt) / double(m_g.Tmin - m_g.Tmax)));
}

int ProfileGraphPainter::fittedCells() const
{
    const auto &cells = m_dive->PO2Array;
    if (cells.size() < std::size_t(m_g.SegCount) || m_g.SegCount < 3)
        return 0;
    // The low four bits of the second sample's first byte hold the fitted cells. A mask of 0b0101
    // returns 5, while 0b0100 returns 0.
    const int fitted = cells[1][0] & 0x0F;
    // A single cell has nothing to be compared with and is not drawn.
    return std::popcount(unsigned(fitted)) > 1 ? fitted : 0;
}

namespace {

// The sensor flag bits set in all of samples from..to; all bits when there are none.
std::uint8_t commonFlags(const std::vector<TPO2Array> &cells, int from, int to)
{
    // All bits set is the identity for the AND, so an empty range (from > to) gives 0xFF.
    std::uint8_t flags = 0xFF;
    for (int i = from; i <= to; ++i)
        flags &= cells[std::size_t(i)][0];
    return flags;
}

} // namespace

void ProfileGraphPainter::summarizeColumns()
{
    m_visibleFrom = firstVisibleSample(1);
    m_visibleTo = lastVisibleSample(m_g.SegCount - 1);
    m_visible = m_d.columns.span(m_visibleFrom, m_visibleTo);
    // True only when the whole dive is in view; the stop line is summarized only then.
    m_allVisible = m_visibleFrom == 1 && m_visibleTo == m_g.SegCount - 1;
    const std::size_t n = std::size_t(m_visible.second - m_visible.first);
    const int fitted = m_g.ppActive && on(glPO2Cells) ? fittedCells() : 0;

    // Everything the summaries below are made of, besides the columns.
    std::vector<double> key = {double(m_visibleFrom),
                               double(m_visibleTo),
                               double(fitted),
                               double(m_g.ppActive),
                               double(m_g.Gb),
                               m_g.M,
                               m_g.s,
                               m_g.D,
                               double(m_g.A),
                               double(m_g.Tmin),
                               double(m_g.Tmax),
                               double(m_dive->Info.Temp_Imperial),
                               double(m_in.X1SamplePeriodx4),
                               double(reinterpret_cast<std::uintptr_t>(m_dive->PO2Array.data())),
                               double(m_dive->PO2Array.size())};
    for (const auto &layer : m_in.DrawLayerDetails)
        key.push_back(layer.Selected);
    if (key == m_d.summaryKey)
        return;
    m_d.summaryKey = std::move(key);

    bool want[sfCount] = {};
    want[sfDepth] = on(glDiveLine);
    want[sfStop] = on(glDeco) && m_allVisible;
    want[sfTemp] = !m_g.ppActive && on(glWaterTemp);
    want[sfO2] = m_g.ppActive && on(glInspiredO2);
    want[sfN2] = m_g.ppActive && on(glInspiredN2);
    want[sfHe] = m_g.ppActive && on(glInspiredHe);
    // Bits 0 to 2 of the fitted mask select cells 1 to 3; a fourth bit is never drawn.
    for (int c = 0; c < 3; ++c)
        want[sfCell1 + c] = fitted & (1 << c);
    for (int f = 0; f < sfCount; ++f)
        m_d.summary[f].assign(want[f] ? n : 0, ColumnSummary());
    m_d.cellsValid.assign(fitted ? n : 0, 0);
    m_d.rateBars.clear();
    const int period = m_in.X1SamplePeriodx4;
    std::optional<RateBarColumn> rateBars;
    // Rate bars need a period of 1 to 40, as r = 40 / period must be at least 1 and is used as a
    // divisor.
    if (on(glAscDecRate) && period > 0 && period <= 40)
        rateBars.emplace(rateBarColumn());

    const auto &seg = m_dive->Segment;
    const auto &cells = m_dive->PO2Array;
    auto depth = [&seg](int i) {
        return seg[std::size_t(i)].Depth;
    };
    auto stop = [&seg](int i) {
        return seg[std::size_t(i)].FirstStopDepth;
    };
    auto temp = [&seg](int i) {
        return seg[std::size_t(i)].WaterTemp;
    };
    auto o2 = [&seg](int i) {
        return seg[std::size_t(i)].ppO2;
    };
    auto n2 = [&seg](int i) {
        return seg[std::size_t(i)].ppN2;
    };
    auto he = [&seg](int i) {
        return seg[std::size_t(i)].ppHe;
    };
    auto yDepth = [this](float d) {
        return m_g.y(d);
    };
    auto yPP = [this](float p) {
        return m_g.ppY(p);
    };
    auto yTemp = [this](float t) {
        return tempY(t);
    };
    auto yCell = [this](std::uint8_t r) {
        return cellY(r);
    };
    const double perDepthPixel = rawPerPixel(m_g.v);
    const double perBarPixel = rawPerPixel(m_g.M);
    const double perCellPixel = rawPerPixel(0.01 * m_g.M);
    // The temperature scale is pixels per degree, times 9/5 for Fahrenheit, divided by 10 for
    // tenths.
    const double perTempPixel = rawPerPixel((m_g.Gb - m_g.Gt) / double(std::abs(m_g.Tmin - m_g.Tmax)) *
                                            (m_dive->Info.Temp_Imperial == 1 ? 9.0 / 5.0 : 1.0) / 10.0);
    const int lastPressure = m_g.SegCount - 2;

    std::size_t k = 0;
    for (auto c = m_visible.first; c != m_visible.second; ++c, ++k) {
        const int from = std::max(c->first, m_visibleFrom);
        const int to = std::min(c->last, m_visibleTo);
        const int toP = std::min(to, lastPressure); // the pressure and temperature lines end a sample early
        // All but the last column end at the same sample for every line: one pass finds all extremes.
        std::optional<ColumnExtremes> scanned;
        // The last column can reach the final sample, which the pressure and temperature lines
        // leave out. There each summarizeColumn call scans its own range instead of sharing one
        // scan.
        if (from <= to && toP == to)
            scanned = scanColumn(seg, fitted ? &cells : nullptr, from, to);
        // Each line's summary, from the extremes found above when there are any.
        auto summarize = [&](int upto, auto value, auto toY, double perPixel, std::size_t field) {
            return scanned ? summarizeColumn(from, upto, value, toY, perPixel, scanned->fields[field])
                           : summarizeColumn(from, upto, value, toY, perPixel);
        };
        if (want[sfDepth])
            m_d.summary[sfDepth][k] = summarize(to, depth, yDepth, perDepthPixel, ColumnExtremes::fDepth);
        if (want[sfStop])
            m_d.summary[sfStop][k] = summarize(to, stop, yDepth, perDepthPixel, ColumnExtremes::fStop);
        if (want[sfTemp])
            m_d.summary[sfTemp][k] = summarize(toP, temp, yTemp, perTempPixel, ColumnExtremes::fTemp);
        if (want[sfO2])
            m_d.summary[sfO2][k] = summarize(toP, o2, yPP, perBarPixel, ColumnExtremes::fO2);
        if (want[sfN2])
            m_d.summary[sfN2][k] = summarize(toP, n2, yPP, perBarPixel, ColumnExtremes::fN2);
        if (want[sfHe])
            m_d.summary[sfHe][k] = summarize(toP, he, yPP, perBarPixel, ColumnExtremes::fHe);
        const std::uint8_t flags = !fitted ? 0 : scanned ? scanned->flags : commonFlags(cells, from, toP);
        for (int cell = 1; fitted && cell <= 3; ++cell) {
            // A cell is summarized in a column only if the flag bit cell + 3 is set in every
            // sample from from to toP; cellsValid records which cells were.
            if (!want[sfCell1 + cell - 1] || !(flags & (1 << (cell + 3))))
                continue;
            m_d.cellsValid[k] |= std::uint8_t(1 << cell);
            auto reading = [&cells, cell](int i) {
                return cells[std::size_t(i)][std::size_t(cell)];
            };
            m_d.summary[sfCell1 + cell - 1][k] =
                scanned ? summarizeColumn(from, toP, reading, yCell, perCellPixel,
                                          scanned->cells[std::size_t(cell - 1)])
                        : summarizeColumn(from, toP, reading, yCell, perCellPixel);
        }
        if (rateBars)
            summarizeRateBars(*rateBars, *c, std::max(from, 4 * (40 / period)), to);
    }
}

RateBarColumn ProfileGraphPainter::rateBarColumn() const
{
    const double s = m_g.s;
    const bool ataGrid = !on(glDepthGrid) && on(glATAGrid);
    const int b =
        (ataGrid ? m_g.A : 0) + m_g.Gt + int(roundHalfEven(std::trunc(m_g.D * 0.33 / s) * s * m_g.v));
    return RateBarColumn({b, m_g.Gt + 1, m_g.Gb - 1, m_g.v, s});
}

void ProfileGraphPainter::summarizeRateBars(RateBarColumn &bars, const SampleColumns::Column &column,
                                            int from, int to)
{
    if (from > to)
        return;
    const int r = 40 / m_in.X1SamplePeriodx4;
    // Each depth is read by four rates: the depths are gathered into a row of their own, from the
    // earliest one the column's first rate reads on. What the last column left of them is kept.
    const int earliest = from - 3 * r;
    const int kept = m_depthsFrom + int(m_depths.size());
    // If the new window starts inside the kept one, only the depths before it are dropped: with
    // 100..139 kept and earliest 130, 130..139 are kept and 140 onward are read. Otherwise the
    // window is rebuilt from scratch.
    if (earliest < m_depthsFrom || earliest >= kept)
        m_depths.clear();
    else
        m_depths.erase(m_depths.begin(), m_depths.begin() + (earliest - m_depthsFrom));
    m_depthsFrom = earliest;
    for (int i = earliest + int(m_depths.size()); i <= to; ++i)
        m_depths.push_back(seg(i).Depth);
    // The rates first, in a pass without branches, so that the arithmetic of one sample overlaps
    // that of the next.
    m_rates.resize(std::size_t(to - from + 1));
    ascentRates(m_depths.data(), m_rates.size(), r, m_rates.data());
    bars.add(column.x, m_rates, m_d.rateBars);
}
