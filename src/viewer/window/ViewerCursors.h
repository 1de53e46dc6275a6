#pragma once

#include <QCursor>

// The program's own pointer shapes, drawn rather than loaded, numbered as the screen cursors they
// stand for.
namespace ViewerCursors {

enum Number { LineDrawAll = 1, HandMoveAll = 2, HandMoveVert = 3, HandMoveStop = 4, HandMoveHorz = 5 };

QCursor cursor(Number number);

} // namespace ViewerCursors
