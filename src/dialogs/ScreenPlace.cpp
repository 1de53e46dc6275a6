#include "ScreenPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint clampedToArea(QPoint topLeft, QSize size, const QRect &area)
{
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

namespace {

QRect availableAreaAt(const QWidget *dialog, QPoint point)
{
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen && dialog->parentWidget())
        screen = dialog->parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void clampDialog(QWidget *dialog, QPoint wanted)
{
    const QRect area = availableAreaAt(dialog, wanted);
    if (area.isEmpty())
        return;
    // The frame is only known once the window exists; before that the window's own size stands in.
    const QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
    dialog->move(clampedToArea(wanted, size, area));
}

// Checks the place again when the dialog shows (its layout has sized it) and once its own show
// handling is done (message boxes size themselves there), then leaves the user free to move it.
class ShowPlacer : public QObject
{
public:
    ShowPlacer(QWidget *dialog, QPoint wanted) : QObject(dialog), m_dialog(dialog), m_wanted(wanted) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            clampDialog(m_dialog, m_wanted);
            m_dialog->removeEventFilter(this);
            QPointer<QWidget> dialog = m_dialog;
            const QPoint wanted = m_wanted;
            QMetaObject::invokeMethod(
                m_dialog,
                [dialog, wanted] {
                    if (dialog)
                        clampDialog(dialog, wanted);
                },
                Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_dialog;
    QPoint m_wanted;
};

} // namespace

void placeOnScreen(QWidget *dialog, QPoint topLeft)
{
    clampDialog(dialog, topLeft);
    dialog->installEventFilter(new ShowPlacer(dialog, topLeft));
}
