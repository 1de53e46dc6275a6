/*
 * Passes write steps from the calling threads to one worker thread through a deque guarded by one
 * mutex and one condition variable, which every side waits on and notifies. write gives a whole
 * file; begin, append and commit build a file piece by piece under a stream number, which only the
 * worker maps to an open writer. enqueue blocks while the queued bytes would pass the limit, and
 * the worker lowers the count after each step. finish waits until the deque is empty and no step
 * is in hand, then hands over the results gathered under the mutex.
 */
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
    // Steps queued before the stop still run, because the worker leaves its loop only once the
    // deque is empty.
    m_thread->wait();
}

void FileWriteQueue::write(const QString &path, QByteArray bytes)
{
    enqueue({Step::Whole, 0, path, std::move(bytes)});
}

FileWriteQueue::Stream FileWriteQueue::begin(const QString &path)
{
    const Stream stream = m_nextStream++;
    enqueue({Step::Begin, stream, path, {}});
    return stream;
}

void FileWriteQueue::append(Stream stream, QByteArray bytes)
{
    if (!bytes.isEmpty())
        enqueue({Step::Append, stream, {}, std::move(bytes)});
}

void FileWriteQueue::commit(Stream stream)
{
    enqueue({Step::Commit, stream, {}, {}});
}

void FileWriteQueue::enqueue(Step step)
{
    // With the 64 MiB default and 50 MiB queued, a 20 MiB step waits until the count falls to 44
    // MiB; a 100 MiB step waits only until the deque is empty.
    std::unique_lock lock(m_mutex);
    // A step larger than the limit still goes, once nothing else waits.
    m_changed.wait(
        lock, [&] { return m_waiting.empty() || m_waitingBytes + step.bytes.size() <= m_maxWaitingBytes; });
    m_waitingBytes += step.bytes.size();
    m_waiting.push_back(std::move(step));
    lock.unlock();
    m_changed.notify_all();
}

std::vector<FileWriteQueue::Result> FileWriteQueue::finish()
{
    std::unique_lock lock(m_mutex);
    // m_writing covers the step the worker has already taken out of the deque, so finish also
    // waits for that write to end.
    m_changed.wait(lock, [&] { return m_waiting.empty() && !m_writing; });
    return std::move(m_results);
}

void FileWriteQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            break;
        Step step = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_writing = true;
        // The lock is released while writing so callers can queue the next steps meanwhile.
        lock.unlock();

        const qsizetype size = step.bytes.size();
        perform(step);
        // The buffer is freed before the count is lowered, so the count never falls below the
        // bytes still held.
        step.bytes.clear();

        lock.lock();
        m_waitingBytes -= size;
        m_writing = false;
        m_changed.notify_all();
    }
    lock.unlock();
    m_open.clear(); // uncommitted files go, on the thread that made them
}

void FileWriteQueue::perform(Step &step)
{
    const auto report = [this](const QString &path, bool written, const QString &error) {
        std::lock_guard lock(m_mutex);
        m_results.push_back(
            {path, written ? QString() : (error.isEmpty() ? QStringLiteral("Unknown error") : error)});
    };
    if (step.kind == Step::Whole) {
        QString error;
        report(step.path, AtomicFile::write(step.path, step.bytes, &error), error);
        return;
    }
    if (step.kind == Step::Begin) {
        OpenFile &open = m_open[step.stream];
        open.path = step.path;
        open.file = std::make_unique<AtomicFile::Writer>(step.path);
        open.failed = !open.file->open();
        return;
    }
    // Append or Commit for a stream with no Begin does nothing; after a failure, later pieces are
    // skipped and the commit reports the writer's error.
    const auto found = m_open.find(step.stream);
    if (found == m_open.end())
        return;
    OpenFile &open = found->second;
    if (!open.failed)
        open.failed = step.kind == Step::Append ? !open.file->write(step.bytes) : !open.file->commit();
    if (step.kind == Step::Commit) {
        report(open.path, !open.failed, open.file->errorString());
        m_open.erase(found);
    }
}
