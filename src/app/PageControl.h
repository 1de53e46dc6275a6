#pragma once

#include <QTabWidget>

#include <functional>

// Tabs whose owner may refuse a change the user asks for (by mouse, keyboard or wheel). Changes made
// by the program itself always go through.
class PageControl : public QTabWidget
{
    Q_OBJECT

public:
    explicit PageControl(QWidget *parent = nullptr);

    // Asked before every change the user makes; false keeps the current tab.
    void setChangingHandler(std::function<bool()> allowChange);
    bool changeAllowed() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<bool()> m_allowChange;
};
