#pragma once

#include "DiveRecord.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The smallest and the largest value of each field the lines summarize, over the samples of one column,
// and, with sensor readings, of each cell and the sensor flag bits set in all of them.
struct ColumnExtremes
{
    enum Field { fDepth, fStop, fTemp, fO2, fN2, fHe, fieldCount };
    std::array<std::pair<float, float>, fieldCount> fields;
    std::array<std::pair<std::uint8_t, std::uint8_t>, 3> cells;
    std::uint8_t flags = 0xFF;
};

// Over samples from..to (from <= to) in one pass that reads each sample once instead of once for each
// line; cells: the sensor readings, or null. Values are compared one after the other from the first, as
// valueRange compares them.
ColumnExtremes scanColumn(const std::vector<TDiveSeg> &seg, const std::vector<TPO2Array> *cells, int from,
                          int to);
