#include "Bookmarks.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "Folders.h"
#include "StoreLock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr qsizetype R = TBookMark::kSize;

struct Store
{
    // Recursive: the merge removes, saves and reloads under one hold of the lock.
    QRecursiveMutex mutex;
    QList<TBookMark> list;
    // The file's records at the last reload: saving applies only what changed since, so the
    // bookmarks other processes added or removed meanwhile stay as they are.
    QList<TBookMark> loaded;
    // Why the file could not be read at the last reload; the list stands for no file then.
    QString readError;
};

Store &store()
{
    static Store instance;
    return instance;
}

bool refuse(const QString &reason, QString *error)
{
    if (error)
        *error = reason + QStringLiteral(". It was left as it is.");
    return false;
}

// reason names the file and why it was not written.
bool failWrite(const QString &reason, QString *error)
{
    if (error)
        *error = reason;
    return false;
}

QByteArray encodeAll(const QList<TBookMark> &list)
{
    QByteArray data;
    data.reserve(list.size() * R);
    for (const TBookMark &mark : list)
        data += mark.encode();
    return data;
}

bool sameMoment(const TBookMark &a, const TBookMark &b)
{
    return a.FileName == b.FileName && a.DiveTime == b.DiveTime;
}

// Each record of from not matched by one equal record of in, as encoded.
QList<QByteArray> missingFrom(const QList<TBookMark> &from, const QList<TBookMark> &in)
{
    QHash<QByteArray, int> counts;
    for (const TBookMark &mark : in)
        ++counts[mark.encode()];
    QList<QByteArray> missing;
    for (const TBookMark &mark : from) {
        const QByteArray record = mark.encode();
        int &count = counts[record];
        if (count > 0)
            --count;
        else
            missing.append(record);
    }
    return missing;
}

} // namespace

QString BookmarkFilePath()
{
    return Folders::current().storeFolder + QLatin1String(kBookmarkFileName);
}

bool ReadBookmarkFile(const QString &path, QList<TBookMark> &list, QString *error)
{
    list.clear();
    QByteArray data;
    if (AtomicFile::readIfExists(path, data, error) == AtomicFile::ReadResult::Failed)
        return false;
    // A cut-off last record is left out rather than read past the data.
    const qsizetype count = data.size() / R;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list.append(TBookMark::decode(QByteArrayView(data).sliced(i * R, R)));
    return true;
}

bool AddBookmark(std::int32_t diveTime, std::int32_t location, const QString &diveFilePath,
                 const QString &comment, QString *error)
{
    QString name = QFileInfo(diveFilePath).fileName();
    const qsizetype extension = name.indexOf(QLatin1String(kDiveFileExtension));
    if (extension >= 0)
        name.truncate(extension);
    TBookMark mark;
    mark.Location = location;
    mark.DiveTime = diveTime;
    mark.Comment = comment.left(TBookMark::kCommentMaxLength);
    mark.FileName = name.left(TBookMark::kFileNameMaxLength);

    Store &s = store();
    QMutexLocker lock(&s.mutex);
    const StoreLock storeLock(Folders::current().storeFolder);
    if (!storeLock.locked())
        return storeLock.refuse(error);
    // The file is written anew with the record appended, so a crash never leaves half of it.
    QList<TBookMark> marks;
    QString reason;
    if (!ReadBookmarkFile(BookmarkFilePath(), marks, &reason))
        return refuse(reason, error);
    QString writeError;
    const bool written = AtomicFile::write(BookmarkFilePath(), encodeAll(marks) + mark.encode(), &writeError);
    ReloadBookmarks();
    return written || failWrite(writeError, error);
}

bool ReloadBookmarks(QString *error)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    s.readError.clear();
    const bool read = ReadBookmarkFile(BookmarkFilePath(), s.list, &s.readError);
    s.loaded = s.list;
    if (read)
        return true;
    if (error)
        *error = s.readError;
    return false;
}

void RemoveBookmark(const TBookMark &bookmark)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    s.list.removeIf([&](const TBookMark &mark) { return sameMoment(mark, bookmark); });
}

bool SaveBookmarks(QString *error)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // The list does not hold the file's bookmarks: saving it would lose them.
    if (!s.readError.isEmpty())
        return refuse(s.readError, error);
    const StoreLock storeLock(Folders::current().storeFolder);
    if (!storeLock.locked())
        return storeLock.refuse(error);
    const QString path = BookmarkFilePath();
    QList<TBookMark> current;
    QString reason;
    if (!ReadBookmarkFile(path, current, &reason))
        return refuse(reason, error);
    QByteArray records = encodeAll(current);
    for (const QByteArray &removed : missingFrom(s.loaded, s.list)) {
        for (qsizetype at = 0; at < records.size(); at += R) {
            if (QByteArrayView(records).sliced(at, R) == removed) {
                records.remove(at, R);
                break;
            }
        }
    }
    for (const QByteArray &added : missingFrom(s.list, s.loaded))
        records += added;
    const bool saved =
        records.isEmpty()
            ? !QFile::exists(path) || QFile::remove(path) ||
                  failWrite(QStringLiteral("%1 cannot be written: it cannot be removed").arg(path), error)
            : AtomicFile::write(path, records, &reason) || failWrite(reason, error);
    if (saved)
        ReloadBookmarks();
    return saved;
}

bool MergeBookmarks(const QString &path, QString *error)
{
    QList<TBookMark> other;
    if (!ReadBookmarkFile(path, other, error))
        return false;
    if (other.isEmpty() && !QFile::exists(path))
        return true;
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    // Held from the reload to the save, so the merge starts from the file as it is.
    const StoreLock storeLock(Folders::current().storeFolder);
    if (!storeLock.locked())
        return storeLock.refuse(error);
    if (s.readError.isEmpty() && !ReloadBookmarks(error))
        return false;
    for (const TBookMark &mark : other)
        RemoveBookmark(mark);
    s.list += other;
    const bool saved = SaveBookmarks(error);
    ReloadBookmarks();
    return saved;
}

QList<TBookMark> Bookmarks()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    return s.list;
}
