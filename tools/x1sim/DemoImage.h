#pragma once

#include "X1FlashImage.h"

// An X1 to try the program with: three recreational dives with bookmarks, a calibration and the
// configuration of an open-circuit diver, serial 123456, firmware 0512.
X1FlashImage demoImage();
