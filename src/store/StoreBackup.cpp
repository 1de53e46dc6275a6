#include "StoreBackup.h"

#include "Bookmarks.h"
#include "Folders.h"
#include "PO2Calibration.h"
#include "SerialMap.h"
#include "StoreFiles.h"
#include "ZipArchive.h"

#include <QFileInfo>

namespace StoreBackup {
namespace {

void addIfExists(QStringList &files, const QString &path)
{
    if (QFileInfo(path).isFile())
        files << path;
}

QStringList inFolder(const QString &folder, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << folder + name;
    return paths;
}

} // namespace

QStringList BackupFiles(const QString &storeFolder)
{
    QStringList files = inFolder(storeFolder, StoreFiles::diveFiles(storeFolder));
    files += inFolder(storeFolder, StoreFiles::withSuffix(storeFolder, QStringLiteral(".txt")));
    addIfExists(files, storeFolder + QLatin1String(kBookmarkFileName));
    files +=
        inFolder(storeFolder, StoreFiles::withSuffix(storeFolder, QLatin1String(PO2Calibration::kExtension)));
    addIfExists(files, storeFolder + QLatin1String(SerialMap::kFileName));
    return files;
}

Result Backup(const QString &archivePath, const std::function<void(int)> &progress)
{
    const auto report = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    Result result;
    report(25);
    QStringList files = BackupFiles(Folders::current().storeFolder);
    // Added once more, as earlier versions did; an entry of the same name is replaced, so the archive
    // holds each file once.
    QStringList newest;
    PO2Calibration::NewestCalibrationFiles(&newest);
    files += newest;

    ZipWriter zip;
    if (!zip.open(archivePath, &result.error))
        return result;
    for (const QString &file : files) {
        if (!zip.addFile(file, QFileInfo(file).fileName(), &result.error))
            return result;
    }
    report(50);
    if (!zip.close(&result.error, [&report](double done) { report(50 + int(done * 50)); }))
        return result;
    result.ok = true;
    result.files = int(files.size() - newest.size());
    report(100);
    return result;
}

} // namespace StoreBackup
