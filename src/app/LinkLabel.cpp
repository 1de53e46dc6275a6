/*
 * A label drawn as a link, with its colour set through the WindowText palette entry. A left click
 * released inside it marks it visited, turns it purple and emits clicked.
 */
#include "LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setColour(Qt::blue);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label or with another button is no click and goes on to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_visited = true;
        setColour(QColor(0x80, 0x00, 0x80));
        // Repainted at once so that the purple shows before the slots connected to clicked run.
        repaint();
        Q_EMIT clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::setColour(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}
