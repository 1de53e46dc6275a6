#include "StoreRestore.h"

#include "AtomicFile.h"
#include "Bookmarks.h"
#include "DiveLoader.h"
#include "Folders.h"
#include "PO2Calibration.h"
#include "PdeData.h"
#include "SerialMap.h"
#include "StoreLock.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace StoreRestore {
namespace {

const QString kNrdive = QStringLiteral(".nrdive");

// Masks of the files that move into the store, and of those merged from a private copy.
bool isStoreFileName(const QString &name)
{
    return name.endsWith(kNrdive) || name.endsWith(QLatin1String(".txt")) ||
           name.endsWith(QLatin1String(PO2Calibration::kExtension));
}

bool isMergedFileName(const QString &name)
{
    return name == QLatin1String(kBookmarkFileName) || name == QLatin1String(SerialMap::kFileName);
}

constexpr auto kStagingPrefix = ".restore-";

// Bookmarks, aliases, notes and calibrations: nothing real comes near this.
constexpr quint64 kMaxSideFileSize = 16 * 1024 * 1024;

quint64 sizeLimit(const QString &name)
{
    return name.endsWith(kNrdive) ? quint64(kMaxDiveFileSize) : kMaxSideFileSize;
}

QString tooLarge(quint64 maxSize)
{
    return QStringLiteral("larger than %1 bytes").arg(maxSize);
}

SessionLock restoreLock(const QString &storeFolder)
{
    return SessionLock(
        QDir(storeFolder).absoluteFilePath(QStringLiteral(".nrdlm-restore.lock")),
        QStringLiteral("Another restore into %1 is running; this one was not started.").arg(storeFolder));
}

// The staging folders in the store, of a running restore or of ones that were cut off.
QFileInfoList stagingFolders(const QString &storeFolder)
{
    static const QRegularExpression staging(QStringLiteral("^\\.restore-[A-Za-z0-9]{6}$"));
    QFileInfoList found;
    const QFileInfoList folders = QDir(storeFolder)
                                      .entryInfoList({QLatin1String(kStagingPrefix) + u'*'},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (!folder.isSymLink() && staging.match(folder.fileName()).hasMatch())
            found << folder;
    }
    return found;
}

// The caller holds the restore lock: every staging folder is a leftover.
bool removeLeftovers(const QString &storeFolder, QString *error)
{
    for (const QFileInfo &folder : stagingFolders(storeFolder)) {
        if (!QDir(folder.filePath()).removeRecursively()) {
            if (error)
                *error = QStringLiteral("The leftover of a cut-off restore, %1, cannot be removed")
                             .arg(folder.filePath());
            return false;
        }
    }
    return true;
}

bool isAbsolute(const QString &name)
{
    return name.startsWith(u'/') || name.startsWith(u'\\') ||
           (name.size() >= 2 && name[1] == u':' && name[0].isLetter());
}

} // namespace

QString refusalReason(const QString &entryName, bool symbolicLink)
{
    if (isAbsolute(entryName))
        return QStringLiteral("absolute name");
    const QStringList parts = entryName.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (parts.contains(QStringLiteral("..")) || entryName == QLatin1String("."))
        return QStringLiteral("relative dots");
    if (parts.size() > 1)
        return QStringLiteral("folder part");
    if (symbolicLink)
        return QStringLiteral("symbolic link");
    if (!isStoreFileName(entryName) && !isMergedFileName(entryName))
        return QStringLiteral("not a store file");
    return QString();
}

int Result::dives() const
{
    int count = 0;
    for (const QString &name : restored)
        count += name.endsWith(kNrdive) ? 1 : 0;
    return count;
}

QString Result::failureText() const
{
    if (restored.isEmpty())
        return error + QStringLiteral("; nothing was restored.");
    constexpr qsizetype kNamesShown = 10;
    QString text = error + QStringLiteral("; %1 files were restored before this: ").arg(restored.size()) +
                   restored.first(qMin(restored.size(), kNamesShown)).join(QStringLiteral(", "));
    if (restored.size() > kNamesShown)
        text += QStringLiteral(" and %1 more").arg(restored.size() - kNamesShown);
    return text + QStringLiteral(". The archive's bookmarks and aliases were not merged.");
}

bool RemoveLeftovers(const QString &storeFolder, QString *error)
{
    // Without any, not even the lock file is made.
    if (stagingFolders(storeFolder).isEmpty())
        return true;
    // A restore in progress holds the lock: its staging folder is not a leftover.
    const SessionLock lock = restoreLock(storeFolder);
    return !lock.locked() || removeLeftovers(storeFolder, error);
}

Result Restore(const QString &archivePath, const std::function<void(int)> &progress)
{
    const auto report = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    Result result;
    report(25);
    const QString storeFolder = Folders::current().storeFolder;
    const SessionLock lock = restoreLock(storeFolder);
    if (!lock.locked()) {
        result.error = lock.errorString();
        return result;
    }
    if (!removeLeftovers(storeFolder, &result.error))
        return result;
    ZipReader zip;
    if (!zip.open(archivePath, &result.error))
        return result;
    // In the store, so that each file moves into place by a rename; hidden, so no list shows it.
    QTemporaryDir staging(storeFolder + QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX"));
    if (!staging.isValid()) {
        result.error = QStringLiteral("A staging folder cannot be made in %1: %2")
                           .arg(storeFolder, staging.errorString());
        return result;
    }
    const QString stage = staging.path() + u'/';
    QStringList taken;
    QSet<QString> takenNames;
    QSet<QString> staged;
    for (int i = 0; i < zip.count(); ++i) {
        const ZipReader::Entry entry = zip.entry(i);
        QString reason = refusalReason(entry.name, entry.symbolicLink);
        const quint64 maxSize = sizeLimit(entry.name);
        if (reason.isEmpty() && zip.declaredSize(i).value_or(0) > maxSize)
            reason = tooLarge(maxSize);
        if (!reason.isEmpty()) {
            result.refused.append({entry.name, reason});
            continue;
        }
        // A store file that is already there as the archive holds it stays untouched: replacing it
        // would cost the file system a forced write-back for nothing.
        if (isStoreFileName(entry.name)) {
            const std::optional<bool> same = zip.sameContent(i, storeFolder + entry.name, &result.error);
            if (!same)
                return result;
            if (*same) {
                if (staged.remove(entry.name))
                    QFile::remove(stage + entry.name);
                if (!takenNames.contains(entry.name)) {
                    takenNames.insert(entry.name);
                    taken << entry.name;
                }
                continue;
            }
        }
        switch (zip.extract(i, stage + entry.name, maxSize, &result.error)) {
        case ZipReader::Extracted::Failed:
            result.error = QStringLiteral("%1 of %2 cannot be restored: %3")
                               .arg(entry.name, QDir::toNativeSeparators(archivePath), result.error);
            return result;
        case ZipReader::Extracted::TooLarge:
            // An earlier entry of the same name would stand in for this one: neither is taken.
            if (staged.remove(entry.name))
                QFile::remove(stage + entry.name);
            taken.removeOne(entry.name);
            takenNames.remove(entry.name);
            result.refused.append({entry.name, tooLarge(maxSize)});
            continue;
        case ZipReader::Extracted::Done:
            break;
        }
        if (!takenNames.contains(entry.name)) {
            takenNames.insert(entry.name);
            taken << entry.name;
        }
        staged.insert(entry.name);
    }
    // A bookmark file that cannot be read would leave the restore half done.
    QList<TBookMark> marks;
    if (staged.contains(QLatin1String(kBookmarkFileName)) &&
        !ReadBookmarkFile(stage + QLatin1String(kBookmarkFileName), marks, &result.error))
        return result;
    report(50);

    bool renamed = false;
    for (const QString &name : std::as_const(taken)) {
        if (!isStoreFileName(name))
            continue;
        if (!staged.contains(name)) {
            result.restored << name;
            continue;
        }
        // rename() replaces a file of the same name in one step.
        if (std::rename(QFile::encodeName(stage + name).constData(),
                        QFile::encodeName(storeFolder + name).constData()) != 0) {
            result.error = QStringLiteral("%1 cannot be written: %2")
                               .arg(storeFolder + name, QString::fromLocal8Bit(std::strerror(errno)));
            return result;
        }
        result.restored << name;
        renamed = true;
    }
    // The files are only restored once the store folder's new entries are on disk too.
    if (renamed && !AtomicFile::syncFolder(storeFolder, &result.error))
        return result;
    QString error;
    if (takenNames.contains(QLatin1String(kBookmarkFileName)) &&
        !MergeBookmarks(stage + QLatin1String(kBookmarkFileName), &error))
        result.warnings << error;
    const QString map = takenNames.contains(QLatin1String(SerialMap::kFileName))
                            ? stage + QLatin1String(SerialMap::kFileName)
                            : QString();
    if (!SerialMap::RebuildSerialMap(map, &error))
        result.warnings << error;
    QStringList dives;
    for (const QString &name : std::as_const(result.restored)) {
        if (name.endsWith(kNrdive))
            dives << name;
    }
    if (!PdeData::RegisterDives(dives, ssDoNotSubmit, &error))
        result.warnings << error;
    result.ok = true;
    report(100);
    return result;
}

} // namespace StoreRestore
