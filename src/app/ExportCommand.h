#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// "Export data": asks for a file in the save dialog and writes the dives there. Keeps the dialog's
// folder between uses.
class ExportCommand
{
public:
    explicit ExportCommand(QWidget *mainWindow) : m_mainWindow(mainWindow) {}

    // files: full paths in list order; alias: the first dive's alias; form: the window the dialog is
    // placed over.
    void run(const QStringList &files, const QString &alias, QWidget *form, const QString &version);

private:
    QWidget *m_mainWindow;
    QString m_initialFolder;
};
