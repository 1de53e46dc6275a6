#include "StoreBackup.h"

#include "AtomicFile.h"
#include "Bookmarks.h"
#include "Folders.h"
#include "PO2Calibration.h"
#include "SerialMap.h"
#include "StoreFiles.h"
#include "StoreLock.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// A backup writes ARCHIVE.XXXXXX, which libzip writes in turn through ARCHIVE.XXXXXX.XXXXXX, and
// renames it onto the archive once it is on disk. One left by a backup that was cut off is a zip
// without its closing directory; a complete zip of such a name (a copy the user made, or one a crash
// caught just before its rename) is never taken for one.
bool isCutOffArchive(const QFileInfo &file)
{
    if (file.isSymLink() || !file.isFile())
        return false;
    QFile zip(file.filePath());
    if (!zip.open(QIODevice::ReadOnly))
        return false;
    if (zip.size() == 0)
        return true;
    if (zip.read(4) != QByteArrayView("PK\3\4"))
        return false;
    // The end-of-directory record sits in the last 22 bytes plus a comment of at most 64 KiB.
    constexpr qint64 kTail = 22 + 65535;
    zip.seek(qMax<qint64>(0, zip.size() - kTail));
    return !zip.read(kTail).contains(QByteArrayView("PK\5\6"));
}

// Leftovers of backups into the same archive that were cut off. The caller holds the backup lock.
void removeLeftovers(const QString &archivePath)
{
    const QFileInfo archive(archivePath);
    const QRegularExpression temporary(
        QStringLiteral("^%1(\\.[A-Za-z0-9]{6}){1,2}$").arg(QRegularExpression::escape(archive.fileName())));
    const QFileInfoList files = archive.dir().entryInfoList({archive.fileName() + QStringLiteral(".*")},
                                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        if (temporary.match(file.fileName()).hasMatch() && isCutOffArchive(file))
            QFile::remove(file.filePath());
    }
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
    const QString storeFolder = Folders::current().storeFolder;
    const SessionLock lock(
        QDir(storeFolder).absoluteFilePath(QStringLiteral(".nrdlm-backup.lock")),
        QStringLiteral("Another backup of %1 is running; this one was not started.").arg(storeFolder));
    if (!lock.locked()) {
        result.error = lock.errorString();
        return result;
    }
    removeLeftovers(archivePath);
    QStringList files = BackupFiles(storeFolder);
    // Added once more, as earlier versions did; an entry of the same name is replaced, so the archive
    // holds each file once.
    QStringList newest;
    PO2Calibration::NewestCalibrationFiles(&newest);
    files += newest;

    ZipWriter zip;
    if (!zip.open(archivePath, &result.error))
        return result;
    for (const QString &file : files) {
        // libzip reads the files at close and would name only the archive for one it cannot read.
        if (!AtomicFile::canRead(file, &result.error)) {
            result.error += QStringLiteral(". The backup %1 was not written.").arg(archivePath);
            return result;
        }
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
