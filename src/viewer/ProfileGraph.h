#pragma once

#include "GraphInput.h"
#include "GraphLayout.h"

#include <QSize>

class QPainter;

// Draws the dive's profile graph of the given size onto any painter (widget, image, printer). Only
// what meets the painter's clip is drawn in detail, so a zoomed graph paints its visible part fast.
GraphLayout PaintProfileGraph(QPainter &painter, QSize size, const GraphInput &input);
