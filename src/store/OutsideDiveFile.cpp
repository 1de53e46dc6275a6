#include "OutsideDiveFile.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "DiveStream.h"
#include "LoadErrorText.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace OutsideDiveFile {

Check check(const QString &path, const QString &storeFolder)
{
    Check result;
    const QFileInfo info(path);
    result.storedPath = QDir(storeFolder).filePath(info.fileName());
    if (info.absoluteDir().canonicalPath() == QDir(storeFolder).canonicalPath()) {
        result.standing = Standing::InStore;
        return result;
    }
    if (!info.fileName().endsWith(QLatin1String(kDiveFileExtension))) {
        result.error =
            QStringLiteral("The name does not end with %1.").arg(QLatin1String(kDiveFileExtension));
        return result;
    }
    QByteArray bytes;
    if (!AtomicFile::read(path, bytes, &result.error))
        return result;
    // A legacy server-keyed file becomes readable once the store's conversion has re-keyed it.
    DiveLoadResult loaded;
    if (diveFileForm(bytes) != DiveFileForm::ServerKeyed &&
        !LoadDiveRecordFromBytes(bytes, loaded, info.fileName())) {
        result.error = LoadErrorText(loaded.LoadError).section(u'|', 1);
        return result;
    }
    const QFileInfo stored(result.storedPath);
    if (!stored.exists()) {
        result.standing = Standing::NotStored;
        return result;
    }
    QByteArray storedBytes;
    if (!AtomicFile::read(result.storedPath, storedBytes, &result.error)) {
        // Unreadable, it still holds the name: treated as a different dive, so it is kept.
        result.standing = Standing::OtherStored;
        return result;
    }
    // The store seals plain files in the background, so a dive is the same when its payload is.
    UnsealDiveStream(bytes);
    UnsealDiveStream(storedBytes);
    result.standing = storedBytes == bytes ? Standing::SameStored : Standing::OtherStored;
    return result;
}

bool copyIntoStore(const QString &path, const QString &storedPath, QString *error)
{
    QByteArray bytes;
    if (!AtomicFile::read(path, bytes, error))
        return false;
    // Written beside its place under a name the store does not list, then renamed, which never
    // replaces a file: a dive stored meanwhile under the same name is kept.
    QTemporaryFile file(QFileInfo(storedPath).absolutePath() + QStringLiteral("/copy-XXXXXX.part"));
    QString reason;
    if (!file.open() || file.write(bytes) != bytes.size() || !AtomicFile::flushToDisk(file, &reason)) {
        if (error)
            *error = reason.isEmpty() ? file.errorString() : reason;
        return false;
    }
    if (!file.rename(storedPath)) {
        if (error)
            *error = QFileInfo::exists(storedPath) ? QStringLiteral("A dive of that name is already stored.")
                                                   : file.errorString();
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace OutsideDiveFile
