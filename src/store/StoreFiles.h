#pragma once

#include <QString>
#include <QStringList>

// The one way the store's files of a kind are listed, so that the dive list, the summary cache, the
// dive lookups, the conversion and the calibrations all see the same files: regular files whose name
// ends exactly in the suffix the program writes (letter case counts, as it does for the file system),
// hidden files left out, sorted by name. The names are the files' real names.
namespace StoreFiles {

QStringList withSuffix(const QString &folder, const QString &suffix);
// withSuffix(folder, ".nrdive")
QStringList diveFiles(const QString &folder);
// The same without the suffix.
QStringList diveNames(const QString &folder);

} // namespace StoreFiles
