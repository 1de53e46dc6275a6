#pragma once

#include "GraphInput.h"
#include "GraphLayout.h"

#include <QSize>

#include <memory>

class QPainter;
struct GraphColumnData;

// What one paint of the profile graph works out from the samples and a repaint of the same dive and
// view can take over: the samples by pixel column and what every line needs of each column. Pointer
// moves and the information marker repaint the graph without changing any of it. Belongs to one
// view; clear() when its dive is replaced.
class ProfileGraphCache
{
public:
    ProfileGraphCache();
    ~ProfileGraphCache();
    ProfileGraphCache(const ProfileGraphCache &) = delete;
    ProfileGraphCache &operator=(const ProfileGraphCache &) = delete;
    void clear();

private:
    friend class ProfileGraphPainter;
    std::unique_ptr<GraphColumnData> m_data;
};

// Draws the dive's profile graph of the given size onto any painter (widget, image, printer). Only
// what meets the painter's clip is drawn in detail, so a zoomed graph paints its visible part fast.
GraphLayout PaintProfileGraph(QPainter &painter, QSize size, const GraphInput &input);
