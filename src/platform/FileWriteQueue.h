#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Writes files atomically (AtomicFile::write) on a thread of its own, one after the other in the order
// given, so that building the next file's bytes overlaps writing the last one. Holds at most
// maxWaitingBytes of files not yet written: write() waits for room beyond that.
class FileWriteQueue
{
public:
    explicit FileWriteQueue(qsizetype maxWaitingBytes = qsizetype(64) << 20);
    ~FileWriteQueue(); // writes what was given
    FileWriteQueue(const FileWriteQueue &) = delete;
    FileWriteQueue &operator=(const FileWriteQueue &) = delete;

    void write(const QString &path, QByteArray bytes);

    struct Result
    {
        QString path;
        QString error; // empty when the file was written
    };
    // Waits for every file given so far; their results in the order given.
    std::vector<Result> finish();

private:
    struct File
    {
        QString path;
        QByteArray bytes;
    };
    void run();

    const qsizetype m_maxWaitingBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<File> m_waiting;
    qsizetype m_waitingBytes = 0;
    bool m_writing = false; // the thread holds a file taken from m_waiting
    bool m_stopping = false;
    std::vector<Result> m_results;
    std::unique_ptr<QThread> m_thread;
};
