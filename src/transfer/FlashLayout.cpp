#include "FlashLayout.h"

#include <array>
#include <atomic>

namespace {

constexpr int kEntries = 17;
// Entries the layouts do not define are 0.
constexpr std::array<std::array<int, kEntries>, 3> kLayouts = {{
    {6, 195, 0, 201, 3800, 4000, 0, 0, 4003, 4004, 4005, 0, 0, 0, 0, 0, 2},
    {7, 168, 0, 175, 3325, 3499, 0, 0, 3507, 3514, 3521, 0, 0, 0, 0, 0, 2},
    {4, 200, 0, 204, 3798, 4001, 0, 0, 4004, 4005, 4006, 0, 0, 0, 0, 0, 1},
}};

std::atomic<int> s_selector{1};

} // namespace

int FlashLayoutFor(int layout, int entry)
{
    if (entry < 0 || entry >= kEntries)
        return 0;
    const int column = layout == 2 ? 1 : layout == 3 ? 2 : 0;
    return kLayouts[column][entry];
}

int FlashLayout(int entry)
{
    return FlashLayoutFor(s_selector.load(), entry);
}

void SetFlashLayoutSelector(int layout)
{
    s_selector = layout;
}

int FlashLayoutSelector()
{
    return s_selector.load();
}
