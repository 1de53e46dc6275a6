/*
 * Finds, in one pass over a span of samples, the smallest and largest of six float fields and,
 * with sensor readings, of three cell bytes, together with the AND of their flag bytes. With SSE2
 * it loads four adjacent floats and a pair of floats per sample and keeps vector minima and
 * maxima; otherwise it walks member pointers with RunningRange. Both paths fill fields in the
 * order of the Field enum.
 */
#include "ColumnScan.h"

#include "SampleColumns.h"

#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// The partial pressures and the stop lie side by side and take one load; the depth and the temperature
// take another. minps(v, lo) is v < lo ? v : lo and maxps(v, hi) is v > hi ? v : hi, RunningRange's
// comparisons, not-a-number and signed zeros included.
static_assert(offsetof(TDiveSeg, ppN2) == offsetof(TDiveSeg, ppO2) + 4 &&
              offsetof(TDiveSeg, ppHe) == offsetof(TDiveSeg, ppO2) + 8 &&
              offsetof(TDiveSeg, FirstStopDepth) == offsetof(TDiveSeg, ppO2) + 12);

__m128 pressuresAndStop(const TDiveSeg *s)
{
    // An unaligned load of four floats from ppO2 on: the lanes are ppO2, ppN2, ppHe and
    // FirstStopDepth.
    return _mm_loadu_ps(
        reinterpret_cast<const float *>(reinterpret_cast<const char *>(s) + offsetof(TDiveSeg, ppO2)));
}

__m128 depthAndTemp(const TDiveSeg *s)
{
    // Lane 0 holds Depth and lane 1 WaterTemp; the upper two lanes are zero and never read.
    return _mm_unpacklo_ps(_mm_load_ss(&s->Depth), _mm_load_ss(&s->WaterTemp));
}

void scanFields(const TDiveSeg *first, const TDiveSeg *last, ColumnExtremes &result)
{
    __m128 fourLo = pressuresAndStop(first), fourHi = fourLo;
    __m128 twoLo = depthAndTemp(first), twoHi = twoLo;
    for (const TDiveSeg *s = first + 1; s <= last; ++s) {
        const __m128 four = pressuresAndStop(s), two = depthAndTemp(s);
        // The new value goes first: swapped operands would change which value survives a
        // not-a-number or a pair of signed zeros.
        fourLo = _mm_min_ps(four, fourLo);
        fourHi = _mm_max_ps(four, fourHi);
        twoLo = _mm_min_ps(two, twoLo);
        twoHi = _mm_max_ps(two, twoHi);
    }
    alignas(16) float lo[8], hi[8];
    _mm_store_ps(lo, fourLo);
    _mm_store_ps(lo + 4, twoLo);
    _mm_store_ps(hi, fourHi);
    _mm_store_ps(hi + 4, twoHi);
    const auto range = [&](int k) {
        return std::pair{lo[k], hi[k]};
    };
    // Lanes 0 to 2 hold the pressures, 3 the stop, 4 the depth and 5 the temperature; they are
    // reordered here into depth, stop, temperature, O2, N2, He.
    result.fields = {range(4), range(3), range(5), range(0), range(1), range(2)};
}

#else

constexpr std::array<float TDiveSeg::*, ColumnExtremes::fieldCount> kFields = {
    &TDiveSeg::Depth, &TDiveSeg::FirstStopDepth, &TDiveSeg::WaterTemp,
    &TDiveSeg::ppO2,  &TDiveSeg::ppN2,           &TDiveSeg::ppHe};

void scanFields(const TDiveSeg *first, const TDiveSeg *last, ColumnExtremes &result)
{
    // One RunningRange for each field, each seeded with the first sample's value.
    auto ranges = [first]<std::size_t... F>(std::index_sequence<F...>)
    {
        return std::array{RunningRange<float>(first->*kFields[F])...};
    }
    (std::make_index_sequence<kFields.size()>());
    for (const TDiveSeg *s = first + 1; s <= last; ++s) {
        for (std::size_t f = 0; f < kFields.size(); ++f)
            ranges[f].add(s->*kFields[f]);
    }
    for (std::size_t f = 0; f < kFields.size(); ++f)
        result.fields[f] = ranges[f].range();
}

#endif

} // namespace

ColumnExtremes scanColumn(const std::vector<TDiveSeg> &seg, const std::vector<TPO2Array> *cells, int from,
                          int to)
{
    ColumnExtremes result;
    scanFields(&seg[std::size_t(from)], &seg[std::size_t(to)], result);
    // Without readings, cells is left unset and flags stays 0xFF.
    if (!cells)
        return result;
    // Byte 0 of each reading holds the flags, bytes 1 to 3 the three cells.
    const TPO2Array &firstCells = (*cells)[std::size_t(from)];
    std::array<RunningRange<std::uint8_t>, 3> readings = {
        RunningRange(firstCells[1]), RunningRange(firstCells[2]), RunningRange(firstCells[3])};
    std::uint8_t flags = firstCells[0];
    for (int i = from + 1; i <= to; ++i) {
        const TPO2Array &sample = (*cells)[std::size_t(i)];
        // A flag bit survives only when every sample has it: 0b101 and then 0b100 leave 0b100.
        flags &= sample[0];
        readings[0].add(sample[1]);
        readings[1].add(sample[2]);
        readings[2].add(sample[3]);
    }
    result.flags = flags;
    result.cells = {readings[0].range(), readings[1].range(), readings[2].range()};
    return result;
}
