#include "StoreRestore.h"

#include "Bookmarks.h"
#include "Folders.h"
#include "PO2Calibration.h"
#include "PdeData.h"
#include "SerialMap.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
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

Result Restore(const QString &archivePath, const std::function<void(int)> &progress)
{
    const auto report = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    Result result;
    report(25);
    const QString storeFolder = Folders::current().storeFolder;
    ZipReader zip;
    if (!zip.open(archivePath, &result.error))
        return result;
    // In the store, so that each file moves into place by a rename; hidden, so no list shows it.
    QTemporaryDir staging(storeFolder + QStringLiteral(".restore-XXXXXX"));
    if (!staging.isValid()) {
        result.error = staging.errorString();
        return result;
    }
    const QString stage = staging.path() + u'/';
    QStringList taken;
    QSet<QString> staged;
    for (int i = 0; i < zip.count(); ++i) {
        const ZipReader::Entry entry = zip.entry(i);
        const QString reason = refusalReason(entry.name, entry.symbolicLink);
        if (!reason.isEmpty()) {
            result.refused.append({entry.name, reason});
            continue;
        }
        if (!taken.contains(entry.name))
            taken << entry.name;
        // A store file that is already there as the archive holds it stays untouched: replacing it
        // would cost the file system a forced write-back for nothing.
        if (isStoreFileName(entry.name)) {
            const std::optional<bool> same = zip.sameContent(i, storeFolder + entry.name, &result.error);
            if (!same)
                return result;
            if (*same) {
                if (staged.remove(entry.name))
                    QFile::remove(stage + entry.name);
                continue;
            }
        }
        if (!zip.extract(i, stage + entry.name, &result.error))
            return result;
        staged.insert(entry.name);
    }
    // A bookmark file that cannot be read would leave the restore half done.
    QList<TBookMark> marks;
    if (staged.contains(QLatin1String(kBookmarkFileName)) &&
        !ReadBookmarkFile(stage + QLatin1String(kBookmarkFileName), marks, &result.error))
        return result;
    report(50);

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
    }
    QString error;
    if (taken.contains(QLatin1String(kBookmarkFileName)) &&
        !MergeBookmarks(stage + QLatin1String(kBookmarkFileName), &error))
        result.warnings << error;
    const QString map = taken.contains(QLatin1String(SerialMap::kFileName))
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
