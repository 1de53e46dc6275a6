#pragma once

#include "Folders.h"
#include "UddfDocument.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

// The save dialog's filters, in its order; the index is the dialog's (from 1).
enum TExportFilter { efAllTypes = 1, efUddf30 = 2, efCsv = 3, efText = 4, efUddf32 = 5 };

QString exportDialogFilter(); // for the save dialog, ";;" between the filters

// Called before each dive's files with the number of dives done so far; false stops the export.
using ExportProgress = std::function<bool(int done)>;

// The "Export data" command for a list of dive files.
struct ExportRequest
{
    QStringList files;  // full paths, in list order
    QString chosenFile; // the file name confirmed in the save dialog
    int filter = efAllTypes;
    QString alias; // the first dive's alias, if it has one
    UddfGenerator generator;
    QLocale locale = QLocale::system();
    QString gasSelectionFile = Folders::current().gasSelectionFile; // the gas panel's saved rows
    ExportProgress progress;
};

struct ExportOutcome
{
    QStringList written;     // every file written, in order
    QStringList failedDives; // dive files the loader refused: nothing was written for them
    QStringList writeErrors; // "PATH cannot be written: reason" for files that could not be written
    bool cancelled = false;  // the files written before stay; the UDDF document is not written
};

ExportOutcome ExportDives(const ExportRequest &request);

// The name the save dialog suggests: the first file's base name, or the dive's alias.
QString suggestedExportName(const QString &firstFile, const QString &alias);
// A dive file's name without folder, extension and the 9-character serial prefix of store names.
QString exportBaseName(const QString &file);
