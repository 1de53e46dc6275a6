/*
 * A tab widget whose user-made tab changes pass through an optional handler. A custom tab bar
 * swallows, while the handler refuses, mouse presses on other tabs and ignores key presses and
 * wheel turns. The widget itself ignores the Ctrl key combinations that switch tabs.
 * setCurrentIndex called from code is not filtered, so changes made by the program go through.
 */
#include "PageControl.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// Seven captions are a tight fit on the fixed-size window: narrower padding instead of scroll buttons.
class CompactTabStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only the horizontal padding of a tab shrinks, to a third of the style's value: 12 pixels
        // become 4. Every other metric stays as the style gives it.
        return metric == PM_TabBarTabHSpace ? value / 3 : value;
    }
};

class GuardedTabBar : public QTabBar
{
public:
    explicit GuardedTabBar(const PageControl *owner) : m_owner(owner)
    {
        auto *style = new CompactTabStyle;
        // As the style's parent, the tab bar deletes it along with itself.
        style->setParent(this);
        setStyle(style);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const int index = tabAt(event->position().toPoint());
        // A press on the current tab or on empty bar space still reaches QTabBar. Only a press
        // that would switch tabs is dropped, and it is accepted so it goes no further.
        if (index >= 0 && index != currentIndex() && !m_owner->changeAllowed())
            return event->accept();
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // While refused, every key is ignored, not only the ones that switch tabs, so the event
        // passes on to the parent.
        if (!m_owner->changeAllowed())
            return event->ignore();
        QTabBar::keyPressEvent(event);
    }
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent *event) override
    {
        if (!m_owner->changeAllowed())
            return event->ignore();
        QTabBar::wheelEvent(event);
    }
#endif

private:
    const PageControl *m_owner;
};

} // namespace

PageControl::PageControl(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new GuardedTabBar(this));
}

void PageControl::setChangingHandler(std::function<bool()> allowChange)
{
    m_allowChange = std::move(allowChange);
}

bool PageControl::changeAllowed() const
{
    // With no handler set, every change is allowed.
    return !m_allowChange || m_allowChange();
}

void PageControl::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab, its shifted form Backtab, and Ctrl+PageUp/PageDown are the keys QTabWidget
    // switches tabs with.
    const bool switchesTab = (event->modifiers() & Qt::ControlModifier) &&
                             (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
                              event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown);
    if (switchesTab && !changeAllowed())
        return event->ignore();
    QTabWidget::keyPressEvent(event);
}
