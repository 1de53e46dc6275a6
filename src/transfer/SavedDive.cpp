/*
 * Judges a stored dive file as saved by its size, whether it opens and whether the dive loader
 * accepts it.
 */
#include "SavedDive.h"

#include "DiveLoader.h"

#include <QFile>
#include <QFileInfo>

namespace SavedDive {

bool isSavedDive(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return false;
    QFile file(path);
    // A file that exists but cannot be opened counts as saved, so it is kept.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    file.close();
    DiveLoadResult loaded;
    return LoadDiveRecord(path, loaded);
}

QString keptLine(int diveNumber, const QString &fileName)
{
    return QStringLiteral("Dive number %1 is already stored as %2; it was kept.")
        .arg(diveNumber)
        .arg(fileName);
}

} // namespace SavedDive
