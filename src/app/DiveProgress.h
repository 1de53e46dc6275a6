#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The window-modal progress window with "Cancel" of a command that works through a list of dives;
// a few dives go without one.
class DiveProgress
{
public:
    DiveProgress(QWidget *parent, const QString &title, const QString &label, qsizetype dives);
    ~DiveProgress();

    // Before each dive, with the number done so far; false once the user cancelled.
    bool step(int done);
    void close();

private:
    std::unique_ptr<QProgressDialog> m_window;
};
