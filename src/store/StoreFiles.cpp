/*
 * Lists a folder's files by suffix through one filter, sorted by name; diveNames strips the dive
 * extension from what diveFiles returns.
 */
#include "StoreFiles.h"

#include "DiveFileName.h"

#include <QDir>

namespace StoreFiles {

QStringList withSuffix(const QString &folder, const QString &suffix)
{
    // The pattern only narrows the listing; the exact rule is applied below.
    const QStringList all =
        QDir(folder).entryList({u'*' + suffix}, QDir::Files | QDir::CaseSensitive, QDir::Name);
    QStringList files;
    for (const QString &name : all) {
        // A name made of the suffix alone is left out, and so is any name that starts with '.'.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseSensitive) && !name.startsWith(u'.'))
            files.append(name);
    }
    return files;
}

QStringList diveFiles(const QString &folder)
{
    return withSuffix(folder, QLatin1String(kDiveFileExtension));
}

QStringList diveNames(const QString &folder)
{
    QStringList names = diveFiles(folder);
    // Each name ends in the extension, so chopping its length leaves the bare name.
    const qsizetype length = qsizetype(qstrlen(kDiveFileExtension));
    for (QString &name : names)
        name.chop(length);
    return names;
}

} // namespace StoreFiles
