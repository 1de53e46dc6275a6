#pragma once

#include <QString>

// Where the program keeps its files. Computed once at start-up, before any thread exists, and read
// only afterwards. Every path ends with "/".
struct Folders
{
    QString programFolder;
    QString dataRoot;
    QString documentsRoot;
    QString storeFolder;
    QString logsFolder;
    QString exportFolder;
    QString downloadFolder;
    QString gasMixesFile;
    QString gasSelectionFile;

    // What the platform offers; an empty base means the platform had no such folder.
    struct Sources
    {
        QString programFolder;
        QString appDataBase;
        QString documentsBase;
        QString downloadsBase;
    };

    // The folder set-up with its fallbacks; creates the folders it settles on.
    static Folders setUp(const Sources &sources);
    // The platform's folders for the running program (HOME, XDG_* and Qt's test mode are honoured).
    static Sources platformSources();

    // The process-wide values. initialise() is called once before any thread starts.
    static void initialise(const Folders &folders);
    static const Folders &current();
};
