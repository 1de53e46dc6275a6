#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

struct Fault
{
    QMutex mutex;
    std::function<bool(const QString &)> fault;

    bool at(const QString &path)
    {
        QMutexLocker lock(&mutex);
        return fault && fault(path);
    }
    void set(std::function<bool(const QString &)> f)
    {
        QMutexLocker lock(&mutex);
        fault = std::move(f);
    }
};

Fault &readFault()
{
    static Fault instance;
    return instance;
}

Fault &writeFault()
{
    static Fault instance;
    return instance;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The rename is only lasting once the folder's entry is on disk too. Nothing can be undone by then,
// so a folder that refuses this is no failure.
void syncFolderOf(const QString &path)
{
    syncFolder(QFileInfo(path).absolutePath(), nullptr);
}

} // namespace

bool write(const QString &path, QByteArrayView data, QString *error)
{
    Writer writer(path);
    if (writer.open() && writer.write(data) && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

Writer::Writer(QString path) : m_path(std::move(path)), m_file(std::make_unique<QSaveFile>(m_path)) {}

Writer::~Writer() = default; // QSaveFile drops a file that was not committed

bool Writer::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 cannot be written: %2")
                      .arg(QDir::toNativeSeparators(m_path),
                           reason.isEmpty() ? QStringLiteral("Unknown error") : reason);
    if (m_file->isOpen())
        m_file->cancelWriting();
    return false;
}

bool Writer::open()
{
    return m_file->open(QIODevice::WriteOnly) || fail(m_file->errorString());
}

bool Writer::write(QByteArrayView data)
{
    if (!m_error.isEmpty())
        return false;
    if (writeFault().at(m_path))
        return fail(systemError(ENOSPC));
    return m_file->write(data.data(), data.size()) == data.size() || fail(m_file->errorString());
}

bool Writer::commit()
{
    if (!m_error.isEmpty())
        return false;
    // QSaveFile holds small writes in its buffer and, in Qt 6.4, renames the file into place even when
    // flushing them inside commit() fails: the bytes are flushed and synced here, each step checked.
    if (writeFault().at(m_path))
        return fail(systemError(ENOSPC));
    if (QString reason; !flushToDisk(*m_file, &reason))
        return fail(reason);
    if (!m_file->commit())
        return fail(m_file->errorString());
    syncFolderOf(m_path);
    return true;
}

bool flushToDisk(QFileDevice &file, QString *reason)
{
    if (!file.flush()) {
        *reason = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        *reason = systemError(errno);
        return false;
    }
    return true;
}

bool replaceWith(const QString &temporary, const QString &path, QString *error)
{
    QFile file(temporary);
    QString reason;
    if (writeFault().at(path))
        reason = systemError(ENOSPC);
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else if (::fsync(file.handle()) != 0)
        reason = systemError(errno);
    // rename() replaces the old file in one step.
    else if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        reason = systemError(errno);
    if (reason.isEmpty()) {
        syncFolderOf(path);
        return true;
    }
    file.close();
    QFile::remove(temporary);
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

bool syncFolder(const QString &folder, QString *error)
{
    QString reason;
    if (writeFault().at(folder)) {
        reason = systemError(ENOSPC);
    } else if (const int fd =
                   ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
               fd < 0) {
        reason = systemError(errno);
    } else {
        // Some file systems cannot sync a folder at all; there is nothing more to wait for then.
        if (::fsync(fd) != 0 && errno != EINVAL)
            reason = systemError(errno);
        ::close(fd);
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(folder), reason);
    return false;
}

bool read(const QString &path, QByteArray &data, QString *error, qint64 maxSize)
{
    if (readFault().at(path)) {
        if (error)
            *error = QStringLiteral("Input/output error");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The size is checked again on the bytes read: the file may grow meanwhile.
    const auto tooLarge = [&] {
        if (error)
            *error = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
        return false;
    };
    if (maxSize >= 0 && file.size() > maxSize)
        return tooLarge();
    data = maxSize >= 0 ? file.read(maxSize + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return maxSize < 0 || data.size() <= maxSize || tooLarge();
}

ReadResult readIfExists(const QString &path, QByteArray &data, QString *error)
{
    data.clear();
    const QFileInfo info(path);
    // A link that leads nowhere is there all the same: writing would replace it.
    if (!info.exists() && !info.isSymLink())
        return ReadResult::Missing;
    QString reason;
    if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else if (read(path, data, &reason))
        return ReadResult::Read;
    data.clear();
    if (error)
        *error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), reason);
    return ReadResult::Failed;
}

bool canRead(const QString &path, QString *error)
{
    QFile file(path);
    const bool fault = readFault().at(path);
    if (!fault && file.open(QIODevice::ReadOnly))
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be read: %2")
                     .arg(QDir::toNativeSeparators(path),
                          fault ? QStringLiteral("Input/output error") : file.errorString());
    return false;
}

void setReadFaultForTesting(std::function<bool(const QString &path)> fault)
{
    readFault().set(std::move(fault));
}

void setWriteFaultForTesting(std::function<bool(const QString &path)> fault)
{
    writeFault().set(std::move(fault));
}

} // namespace AtomicFile
