#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of the given size goes when asked for topLeft: as near to it as the available
// area allows, never partly off screen (a window larger than the area keeps its top-left corner in).
QPoint clampedToArea(QPoint topLeft, QSize size, const QRect &area);

// Moves a dialog that is about to be shown to topLeft, kept inside the available area of the screen
// it lands on. The dialog's final size is only known once it shows, so the place is checked again then.
void placeOnScreen(QWidget *dialog, QPoint topLeft);
