#pragma once

#include <QString>
#include <QStringList>

// Shell services the store offers the rest of the program.

enum ShowMode { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

// Opens an http, https or mailto address, or a file inside the program's own folders, with the
// desktop. Anything else is refused (false): outside text must never choose what gets run.
bool ShellOpen(const QString &directory, const QString &file, const QString &parameters = {},
               ShowMode showMode = SW_SHOWNORMAL);

enum FileOperation { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };
enum FileOperationFlags { FOF_SILENT = 0x4, FOF_NOCONFIRMATION = 0x10, FOF_ALLOWUNDO = 0x40 };

// Deletion moves every path to the desktop's trash, so the user can take the files back. True when
// every path was moved; other operations are not offered.
bool ShellFileOperation(FileOperation operation, const QStringList &paths, int flags = FOF_ALLOWUNDO);

bool IsVistaOrLater();
