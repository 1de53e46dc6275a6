#pragma once

#include <QString>

// Advisory locks (flock) on files in the store folder, so that the window, command-line runs and
// transfers working on one store at once never lose each other's changes.
//
// StoreLock guards every read-modify-write of a side file: take it, read the file afresh, apply the
// one change, write, release. It may be taken again by a thread that holds it; other threads of the
// process and other processes wait for it.
class StoreLock
{
public:
    // Waits up to timeoutMs for the lock of folder (a path ending with "/").
    explicit StoreLock(const QString &folder, int timeoutMs = kDefaultTimeoutMs);
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    bool locked() const { return m_locked; }
    // "FOLDER is in use by another program: ..." when the lock was not obtained.
    const QString &errorString() const { return m_error; }
    // For callers that give up when the lock is not held: the reason into error, and false.
    bool refuse(QString *error) const
    {
        if (error)
            *error = m_error;
        return false;
    }

    static constexpr auto kFileName = ".nrdlm-store.lock";
    static constexpr int kDefaultTimeoutMs = 30000;

private:
    QString m_path;
    QString m_error;
    bool m_locked = false;
};

// A lock held for a whole session by one holder at a time (a transfer, a backup, a restore into one
// store); never waited for: a second holder is refused.
class SessionLock
{
public:
    // busyText is the error when another holder has the lock.
    SessionLock(const QString &lockPath, const QString &busyText);
    ~SessionLock();
    // The lock of the transfers into the store folder.
    static SessionLock transfer(const QString &storeFolder);
    SessionLock(SessionLock &&other) noexcept;
    SessionLock(const SessionLock &) = delete;
    SessionLock &operator=(const SessionLock &) = delete;

    bool locked() const { return m_fd >= 0; }
    // Why the lock was not obtained: another holder has it, or the file could not be made.
    const QString &errorString() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};
