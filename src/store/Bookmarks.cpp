#include "Bookmarks.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

constexpr qsizetype R = TBookMark::kSize;

struct Store
{
    // Recursive: the merge removes, saves and reloads under one hold of the lock.
    QRecursiveMutex mutex;
    QList<TBookMark> list;
};

Store &store()
{
    static Store instance;
    return instance;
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

} // namespace

QString BookmarkFilePath()
{
    return Folders::current().storeFolder + QLatin1String(kBookmarkFileName);
}

QList<TBookMark> ReadBookmarkFile(const QString &path)
{
    QList<TBookMark> list;
    QByteArray data;
    if (!QFile::exists(path) || !AtomicFile::read(path, data))
        return list;
    // A cut-off last record is left out rather than read past the data.
    const qsizetype count = data.size() / R;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list.append(TBookMark::decode(QByteArrayView(data).sliced(i * R, R)));
    return list;
}

bool AddBookmark(std::int32_t diveTime, std::int32_t location, const QString &diveFilePath,
                 const QString &comment)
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
    // The file is written anew with the record appended, so a crash never leaves half of it.
    const QByteArray data = encodeAll(ReadBookmarkFile(BookmarkFilePath())) + mark.encode();
    const bool written = AtomicFile::write(BookmarkFilePath(), data);
    ReloadBookmarks();
    return written;
}

void ReloadBookmarks()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    s.list = ReadBookmarkFile(BookmarkFilePath());
}

void RemoveBookmark(const TBookMark &bookmark)
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    s.list.removeIf([&](const TBookMark &mark) { return sameMoment(mark, bookmark); });
}

bool SaveBookmarks()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    const QString path = BookmarkFilePath();
    if (s.list.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    return AtomicFile::write(path, encodeAll(s.list));
}

bool MergeBookmarks(const QString &path)
{
    if (!QFile::exists(path))
        return true;
    const QList<TBookMark> other = ReadBookmarkFile(path);
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    for (const TBookMark &mark : other)
        RemoveBookmark(mark);
    s.list += other;
    const bool saved = SaveBookmarks();
    ReloadBookmarks();
    return saved;
}

QList<TBookMark> Bookmarks()
{
    Store &s = store();
    QMutexLocker lock(&s.mutex);
    return s.list;
}
