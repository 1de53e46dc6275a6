/*
 * Copies dives and their side files from the other program's store into this store without
 * replacing anything. Each ".ovdive" file is copied under the same base name with ".nrdive". After
 * that, the .txt notes and calibration files are copied by name, and the bookmark and serial-map
 * files are merged. A failure never stops the import; each one adds a line to warnings.
 */
#include "OrvaneImport.h"

#include "Bookmarks.h"
#include "Folders.h"
#include "PO2Calibration.h"
#include "SerialMap.h"
#include "StoreFiles.h"

#include <QFile>

namespace OrvaneImport {
namespace {

// QFile::copy never replaces the target and writes through a temporary file renamed into place. A file
// already there is kept without a word; one that cannot be copied is told in warnings.
bool copyNew(const QString &source, const QString &target, QString &warnings)
{
    // A target that is already there returns false without a warning, so that dive is neither
    // counted nor reported.
    if (QFile::exists(target))
        return false;
    QFile file(source);
    if (file.copy(target))
        return true;
    warnings += file.errorString() + u'\n'; // names the target and the reason
    return false;
}

void copySideFiles(const QString &from, const QString &to, const QString &suffix, QString &warnings)
{
    for (const QString &name : StoreFiles::withSuffix(from, suffix))
        copyNew(from + name, to + name, warnings);
}

} // namespace

QString OrvaneStoreFolder(const QString &storeFolder)
{
    // The match ignores letter case, and the fixed length 6 replaces exactly the matched word,
    // e.g. "/data/nereon/Divedata/" becomes "/data/Orvane/Divedata/".
    const qsizetype at = storeFolder.indexOf(QLatin1String("Nereon"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    return QString(storeFolder).replace(at, 6, QStringLiteral("Orvane"));
}

Result Import(const QString &orvaneFolder, const std::function<void(int, int)> &progress)
{
    Result result;
    const QString storeFolder = Folders::current().storeFolder;
    const QStringList dives = StoreFiles::withSuffix(orvaneFolder, QLatin1String(kDiveExtension));
    for (const QString &name : dives) {
        // chopped(7) removes ".ovdive", so "x.ovdive" is stored as "x.nrdive".
        const QString target = storeFolder + name.chopped(7) + QStringLiteral(".nrdive");
        if (!copyNew(orvaneFolder + name, target, result.warnings))
            continue;
        ++result.copied;
        // done counts only dives actually copied, so it can stay below total when some were
        // skipped.
        if (progress)
            progress(result.copied, int(dives.size()));
    }
    // Side files are copied whether or not any dive was, and existing ones are kept.
    copySideFiles(orvaneFolder, storeFolder, QStringLiteral(".txt"), result.warnings);
    copySideFiles(orvaneFolder, storeFolder, QLatin1String(PO2Calibration::kExtension), result.warnings);
    QString error;
    if (!MergeBookmarks(orvaneFolder + QLatin1String(kBookmarkFileName), &error))
        result.warnings += error + u'\n';
    if (!SerialMap::RebuildSerialMap(orvaneFolder + QLatin1String(SerialMap::kFileName), &error))
        result.warnings += error + u'\n';
    return result;
}

} // namespace OrvaneImport
