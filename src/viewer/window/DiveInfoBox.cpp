/*
 * Shows the details of one sample in a panel over the dive window, with a leader line to the
 * clicked point that the graph draws. show builds the lines for m_point, a position in global
 * coordinates, through BuildInfoData and lays them out as labels. The four buttons move m_point by
 * 10 or 1 samples either way and then show again. m_line and m_spot hold the graph areas of the
 * leader line and of the mark at the click, and each change repaints both the old and the new
 * areas. A click anywhere on the panel hides it.
 */
#include "DiveInfoBox.h"

#include "GraphLayout.h"
#include "InfoBox.h"
#include "Rounding.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>

namespace {

constexpr int kBoxMinWidth = 120;

QFont arialBold12()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

} // namespace

DiveInfoBox::DiveInfoBox(QWidget *window, QWidget *graph, QScrollArea *scrollBox,
                         std::function<GraphInput()> input)
    : QObject(window), m_window(window), m_graph(graph), m_sb(scrollBox), m_input(std::move(input))
{
    // The panel is a child of the window, not of the graph, and takes the tool tip's colours and
    // font.
    m_panel = new QFrame(window);
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->setLineWidth(1);
    m_panel->setAutoFillBackground(true);
    QPalette tip = m_panel->palette();
    tip.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    m_panel->setPalette(tip);
    m_panel->setFont(QApplication::font("QTipLabel"));
    m_panel->installEventFilter(this);
    const std::pair<const char *, int> buttons[] = {{"<<", -10}, {"<", -1}, {">", 1}, {">>", 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(buttons[i].first), m_panel);
        button->setFont(arialBold12());
        button->setFixedSize(24, 20);
        button->setFocusPolicy(Qt::NoFocus);
        const int samples = buttons[i].second;
        connect(button, &QPushButton::clicked, this, [this, samples] { step(samples); });
        m_buttons[i] = button;
    }
    m_panel->hide();
}

bool DiveInfoBox::eventFilter(QObject *, QEvent *event)
{
    // A click on the box or on any of its lines closes it.
    if (event->type() == QEvent::MouseButtonRelease)
        hide();
    // Returning false lets the release still reach the panel or its button.
    return false;
}

void DiveInfoBox::show()
{
    InfoData info;
    // BuildInfoData works in the graph's own coordinates. When it finds nothing at the point, the
    // box is hidden.
    if (!BuildInfoData(m_input(), m_graph->size(), m_graph->mapFromGlobal(m_point), info)) {
        hide();
        return;
    }
    m_pixelsPerRec = info.PixelperRec;
    clear();
    // The old leader line and spot are repainted away before the new ones are drawn.
    invalidate(m_line);
    invalidate(m_spot);
    draw(info.Lines, info.MouseClick);
}

void DiveInfoBox::clear()
{
    for (QLabel *label : m_labels)
        delete label;
    m_labels.clear();
    m_panel->update();
}

void DiveInfoBox::hide()
{
    clear();
    // Only a visible panel has a line and a spot on the graph that need repainting.
    if (m_panel->isVisible()) {
        m_panel->hide();
        invalidate(m_line);
        invalidate(m_spot);
    }
}

void DiveInfoBox::invalidate(const QRect &rect)
{
    // The line's rectangle runs from the box's centre to the click, whichever way round, so it is
    // normalised first. The 2-pixel margin also repaints edges drawn on its border.
    const QRect r = QRect(rect.topLeft(), rect.bottomRight()).normalized();
    m_graph->update(r.adjusted(-2, -2, 2, 2));
}

void DiveInfoBox::draw(const QStringList &lines, QPoint mouseClick)
{
    const QFontMetrics fm(m_panel->font());
    // Lines are 1.25 font heights apart, rounded: a 16-pixel font gives 20.
    const int lineStep = int(roundHalfEven(fm.height() * 1.25));
    int top = 5, widest = 0, bottom = 5;
    for (const QString &line : lines) {
        auto *label = new QLabel(line, m_panel);
        label->adjustSize();
        label->move(10, top);
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // its click reaches the box
        label->show();
        widest = std::max(widest, label->width());
        bottom = top + label->height();
        top += lineStep;
        m_labels.push_back(label);
    }
    // The panel is at least 120 pixels wide, with 10 pixels on either side of the widest line.
    const int w = std::max(kBoxMinWidth, widest + 20);
    const int buttonTop = bottom + 5;
    // The four 24-pixel buttons are centred as a group, spanning -55..-31, -27..-3, 3..27 and
    // 31..55 around the middle.
    const int lefts[] = {w / 2 - 55, w / 2 - 27, w / 2 + 3, w / 2 + 31};
    for (std::size_t i = 0; i < 4; ++i)
        m_buttons[i]->move(lefts[i], buttonTop);
    // Centred horizontally on (x + width) / 2 of the scroll box and placed 30 pixels below its
    // top. It is tall enough for the buttons plus 10 pixels; with no lines, the buttons sit at 10.
    m_panel->setGeometry((m_sb->x() + m_sb->width()) / 2 - w / 2, m_sb->y() + 30, w,
                         buttonTop + m_buttons[0]->height() + 10);
    m_panel->show();
    m_panel->raise();
    const QPoint centre = m_graph->mapFrom(m_window, m_panel->geometry().center());
    m_line = QRect(centre, mouseClick);
    m_spot =
        QRect(QPoint(mouseClick.x() - 5, mouseClick.y() - 5), QPoint(mouseClick.x() + 5, mouseClick.y() + 5));
    invalidate(m_line);
    invalidate(m_spot);
}

QStringList DiveInfoBox::lines() const
{
    QStringList lines;
    for (const QLabel *label : m_labels)
        lines << label->text();
    return lines;
}

void DiveInfoBox::step(int samples)
{
    const int x = int(roundHalfEven(m_point.x() + samples * m_pixelsPerRec));
    // When a step is under half a pixel, rounding leaves x unchanged, so x moves one pixel in the
    // step's direction instead. At 0.04 pixels per sample, a step of 1 rounds back to the same x,
    // so x gains 1.
    m_point.setX(x != m_point.x() ? x : m_point.x() + (samples > 0 ? 1 : -1));
    // Stepping past either end stays on the end sample instead of leaving the graph.
    const GraphLayout g = computeGraphLayout(m_input(), m_graph->size());
    // The clamp needs at least three segments, so that the range from x(1) to x(SegCount - 2) is
    // never reversed.
    if (g.hasData && g.SegCount >= 3) {
        QPoint local = m_graph->mapFromGlobal(m_point);
        local.setX(std::clamp(local.x(), g.x(1), g.x(g.SegCount - 2)));
        m_point = m_graph->mapToGlobal(local);
    }
    clear();
    show();
}
