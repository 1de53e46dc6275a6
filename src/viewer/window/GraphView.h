#pragma once

#include "ProfileGraph.h"
#include "TFDive.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

// The paint box: draws the graph of its window at its own size, the part in view only.
class GraphView : public QWidget
{
public:
    explicit GraphView(TFDive *dive) : QWidget(nullptr), m_dive(dive) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setClipRect(event->rect());
        GraphInput in = m_dive->graphInput();
        in.font = font();
        PaintProfileGraph(painter, size(), in);
    }

private:
    TFDive *m_dive;
};
