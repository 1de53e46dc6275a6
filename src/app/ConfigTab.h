#pragma once

#include <QWidget>

namespace ConfigReport {
struct Report;
}
class QPlainTextEdit;
class QPushButton;

// The "Config" tab: the dive computer's settings as the last transfer read them.
class ConfigTab : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigTab(QWidget *parent = nullptr);

    // A report without a record (or with a firmware text that is not a number) leaves the memo.
    void showReport(const ConfigReport::Report &report);
    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *checkListButton() const { return m_buttonCheckList; }

Q_SIGNALS:
    // "Setup Check List"
    void checkListRequested();

private:
    QPlainTextEdit *m_memo;
    QPushButton *m_buttonCheckList;
};
