#pragma once

// Page numbers of the dive computers' flash, by entry and layout (1 and 2 for the X1, 3 for the
// DR5/VUR). The selector is process-wide: the transfer that reads the identity sets it.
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

int FlashLayout(int entry);
// 2 selects layout 2, 3 layout 3, anything else layout 1.
int FlashLayoutFor(int layout, int entry);
void SetFlashLayoutSelector(int layout);
int FlashLayoutSelector();
