#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// "Print log book": one page a selected dive, on the printer chosen in the print dialog, or into a
// PDF file when no printer is installed. Shows its progress for more than a few dives.
class LogBookCommand
{
public:
    explicit LogBookCommand(QWidget *mainWindow) : m_mainWindow(mainWindow) {}

    void run(const QStringList &files);

private:
    QWidget *m_mainWindow;
    QString m_pdfFolder;
};
