#pragma once

// Page numbers of the dive computers' flash, by entry and layout (1 and 2 for the X1, 3 for the
// DR5/VUR).
namespace FlashLayoutEntry {
enum : int {
    IndexFirst = 0,
    IndexPages = 1,
    DataFirst = 3,
    DataPages = 4,
    DataLast = 5,
    Bookmarks = 8,
    CalibrationOk = 9,
    CalibrationFail = 10,
    Configuration = 16,
};
}

// One device's layout. A session learns it from the device and hands it to what reads its pages.
class FlashLayout
{
public:
    // 2 selects layout 2, 3 layout 3, anything else layout 1.
    constexpr explicit FlashLayout(int layout = 1) : m_layout(layout) {}

    // The page of an entry; 0 for an entry the layout does not define.
    int page(int entry) const;

private:
    int m_layout;
};
