/*
 * Answers flash page numbers from a fixed table of three layouts, one row per layout and one
 * column per entry.
 */
#include "FlashLayout.h"

#include <array>

namespace {

constexpr int kEntries = 17;
// Entries the layouts do not define are 0.
constexpr std::array<std::array<int, kEntries>, 3> kLayouts = {{
    {6, 195, 0, 201, 3800, 4000, 0, 0, 4003, 4004, 4005, 0, 0, 0, 0, 0, 2},
    {7, 168, 0, 175, 3325, 3499, 0, 0, 3507, 3514, 3521, 0, 0, 0, 0, 0, 2},
    {4, 200, 0, 204, 3798, 4001, 0, 0, 4004, 4005, 4006, 0, 0, 0, 0, 0, 1},
}};

} // namespace

int FlashLayout::page(int entry) const
{
    if (entry < 0 || entry >= kEntries)
        return 0;
    // E.g. layout 3 with entry 4 (DataPages) reads row 2 and gives 3798.
    const int column = m_layout == 2 ? 1 : m_layout == 3 ? 2 : 0;
    return kLayouts[column][entry];
}
