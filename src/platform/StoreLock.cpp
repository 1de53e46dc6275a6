/*
 * Implements StoreLock and SessionLock with flock on lock files. A StoreLock first takes a
 * per-path recursive mutex from a process-wide registry. For a thread's outermost hold it then
 * opens the lock file and polls a non-blocking exclusive flock until that succeeds or the single
 * deadline runs out. Nested holds only count depth, and the last release closes the descriptor. A
 * SessionLock tries the flock once and keeps the descriptor until it is destroyed.
 */
#include "StoreLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRecursiveMutex>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

int openLockFile(const QString &path)
{
    int fd = -1;
    do {
        // Interrupted opens are retried. The file is created if missing, and O_CLOEXEC keeps
        // programs started later from inheriting the descriptor and with it the lock.
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A flock belongs to an open file description, so a second open in the same process would wait for
// the first: the process keeps one description per lock file, shared by the nested holds of a
// thread, and other threads wait on the mutex.
struct Held
{
    QRecursiveMutex mutex;
    int fd = -1;
    int depth = 0;
};

Held &heldFor(const QString &path)
{
    static QMutex registryMutex;
    // Entries are never removed. The shared_ptr keeps each Held at a fixed address while the hash
    // rehashes, so the returned reference stays valid after registryMutex is released.
    static QHash<QString, std::shared_ptr<Held>> registry;
    QMutexLocker locker(&registryMutex);
    std::shared_ptr<Held> &held = registry[path];
    if (!held)
        held = std::make_shared<Held>();
    return *held;
}

} // namespace

StoreLock::StoreLock(const QString &folder, int timeoutMs)
    : m_path(QDir(folder).absoluteFilePath(QLatin1String(kFileName)))
{
    Held &held = heldFor(m_path);
    QDeadlineTimer deadline(timeoutMs);
    // One deadline covers both waits: with the default 30000 ms, ten seconds spent waiting here
    // leave twenty for the flock.
    if (!held.mutex.tryLock(int(qMax<qint64>(0, deadline.remainingTime())))) {
        m_error = QStringLiteral("%1 is in use by another part of the program").arg(folder);
        return;
    }
    // Holding the mutex with depth already above zero can only mean this thread holds the lock
    // already, since other threads wait on the mutex.
    if (held.depth > 0) {
        ++held.depth;
        m_locked = true;
        return;
    }
    const int fd = openLockFile(m_path);
    if (fd < 0) {
        m_error = QStringLiteral("%1 cannot be locked: %2").arg(m_path, systemError());
        held.mutex.unlock();
        return;
    }
    // Other holders keep it for one file change: a short poll is enough and an end is guaranteed.
    unsigned long pauseMs = 1;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Errors other than a busy lock or an interruption end the wait at once, as does the
        // deadline.
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
            m_error = errno == EWOULDBLOCK
                          ? QStringLiteral("%1 is in use by another program (%2 stayed locked); try again")
                                .arg(folder, m_path)
                          : QStringLiteral("%1 cannot be locked: %2").arg(m_path, systemError());
            ::close(fd);
            held.mutex.unlock();
            return;
        }
        QThread::msleep(pauseMs);
        // Pauses grow 1, 2, 4, 8, 16 ms, then stay at 20 ms.
        pauseMs = qMin(pauseMs * 2, 20ul);
    }
    held.fd = fd;
    held.depth = 1;
    m_locked = true;
}

StoreLock::~StoreLock()
{
    if (!m_locked)
        return;
    Held &held = heldFor(m_path);
    // Each successful constructor locked the mutex once, so each destructor unlocks it once; the
    // descriptor closes only when the outermost hold ends.
    if (--held.depth == 0) {
        ::close(held.fd); // releases the flock
        held.fd = -1;
    }
    held.mutex.unlock();
}

SessionLock::SessionLock(const QString &lockPath, const QString &busyText)
{
    const int fd = openLockFile(lockPath);
    if (fd < 0) {
        m_error = QStringLiteral("%1 cannot be locked: %2").arg(lockPath, systemError());
        return;
    }
    int result = 0;
    do {
        // Only interruptions are retried; a busy lock fails at once with busyText as the error.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_error = errno == EWOULDBLOCK
                      ? busyText
                      : QStringLiteral("%1 cannot be locked: %2").arg(lockPath, systemError());
        ::close(fd);
        return;
    }
    m_fd = fd;
}

// The source is left with -1, so only the new object closes the descriptor.
SessionLock::SessionLock(SessionLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::move(other.m_error))
{}

SessionLock SessionLock::transfer(const QString &storeFolder)
{
    return SessionLock(QDir(storeFolder).absoluteFilePath(QStringLiteral(".nrdlm-transfer.lock")),
                       QStringLiteral("Another transfer into %1 is running; this one was not started. Try "
                                      "again when it has ended.")
                           .arg(storeFolder));
}

SessionLock::~SessionLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
