#pragma once

#include <QString>

// The width the X1 shows a check list line at: Tahoma 12 pt (or the closest installed face) on a
// 200 x 100 bitmap. Needs a GUI application for its fonts.
int CheckListWidth(const QString &line);
