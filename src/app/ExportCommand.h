#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// "Export data": asks for a file in the save dialog and writes the dives there. The dialog starts in
// the program's export folder until it has a folder of its own: the one it showed last, whether the
// user confirmed or not.
class ExportCommand
{
public:
    ExportCommand(QWidget *mainWindow, const QString &exportFolder)
        : m_mainWindow(mainWindow), m_exportFolder(exportFolder)
    {}

    // files: full paths in list order; alias: the first dive's alias; form: the window the dialog is
    // placed over.
    void run(const QStringList &files, const QString &alias, QWidget *form, const QString &version);

private:
    QWidget *m_mainWindow;
    const QString &m_exportFolder;
    QString m_initialFolder;
};
