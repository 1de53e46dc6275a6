#include "FileWriteQueue.h"

#include "AtomicFile.h"

FileWriteQueue::FileWriteQueue(qsizetype maxWaitingBytes)
    : m_maxWaitingBytes(maxWaitingBytes), m_thread(QThread::create([this] { run(); }))
{
    m_thread->start();
}

FileWriteQueue::~FileWriteQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread->wait();
}

void FileWriteQueue::write(const QString &path, QByteArray bytes)
{
    std::unique_lock lock(m_mutex);
    // One file larger than the limit still goes, once nothing else waits.
    m_changed.wait(lock,
                   [&] { return m_waiting.empty() || m_waitingBytes + bytes.size() <= m_maxWaitingBytes; });
    m_waitingBytes += bytes.size();
    m_waiting.push_back({path, std::move(bytes)});
    lock.unlock();
    m_changed.notify_all();
}

std::vector<FileWriteQueue::Result> FileWriteQueue::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_waiting.empty() && !m_writing; });
    return std::move(m_results);
}

void FileWriteQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        File file = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        lock.unlock();

        Result result{file.path, {}};
        if (!AtomicFile::write(file.path, file.bytes, &result.error) && result.error.isEmpty())
            result.error = QStringLiteral("Unknown error");
        const qsizetype size = file.bytes.size();
        file.bytes.clear();

        lock.lock();
        m_waitingBytes -= size;
        m_writing = false;
        m_results.push_back(std::move(result));
        m_changed.notify_all();
    }
}
