#pragma once

#include "GraphInput.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

// The information box of a dive window: a panel over the graph with the values of the inspected
// sample and buttons that step through the samples. The graph draws its leader line and spot.
class DiveInfoBox : public QObject
{
public:
    // window holds the panel; graph is the paint box inside scrollBox; input is the graph's input.
    DiveInfoBox(QWidget *window, QWidget *graph, QScrollArea *scrollBox, std::function<GraphInput()> input);

    // The screen point a click inspects; the box shows it with show().
    void setPoint(QPoint globalPos) { m_point = globalPos; }
    void show();
    void hide();
    // Empties the box before a new click, keeping it where it is.
    void clear();
    void step(int samples);

    QFrame *panel() const { return m_panel; }
    QStringList lines() const;
    QRect line() const { return m_line; } // top-left to bottom-right of the leader line
    QRect spot() const { return m_spot; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void draw(const QStringList &lines, QPoint mouseClick);
    void invalidate(const QRect &rect);

    QWidget *m_window;
    QWidget *m_graph;
    QScrollArea *m_sb;
    std::function<GraphInput()> m_input;
    QFrame *m_panel;
    std::vector<QLabel *> m_labels;
    std::array<QPushButton *, 4> m_buttons{};
    QPoint m_point;            // screen position of the inspected point
    double m_pixelsPerRec = 0; // horizontal pixels per sample
    QRect m_line;
    QRect m_spot;
};
