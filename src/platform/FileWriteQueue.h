#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace AtomicFile {
class Writer;
}

// Writes files on a thread of its own, one step after the other in the order given, so that building
// the next file's bytes overlaps writing the last ones. Every file replaces its old self in one step
// (AtomicFile). Holds at most maxWaitingBytes not yet written: a call waits for room beyond that.
class FileWriteQueue
{
public:
    explicit FileWriteQueue(qsizetype maxWaitingBytes = qsizetype(64) << 20);
    ~FileWriteQueue(); // writes what was given; a file begun and never committed is dropped
    FileWriteQueue(const FileWriteQueue &) = delete;
    FileWriteQueue &operator=(const FileWriteQueue &) = delete;

    // A whole file.
    void write(const QString &path, QByteArray bytes);

    // A file given in pieces, too large to hold whole: it appears at commit.
    using Stream = int;
    Stream begin(const QString &path);
    void append(Stream stream, QByteArray bytes);
    void commit(Stream stream);

    struct Result
    {
        QString path;
        QString error; // empty when the file was written
    };
    // Waits for every step given so far; the results of the files written or committed, in order.
    std::vector<Result> finish();

private:
    struct Step
    {
        enum Kind { Whole, Begin, Append, Commit } kind;
        Stream stream = 0;
        QString path;
        QByteArray bytes;
    };
    struct OpenFile
    {
        QString path;
        std::unique_ptr<AtomicFile::Writer> file;
        bool failed = false; // its error string tells why; it is not committed then
    };
    void enqueue(Step step);
    void run();
    void perform(Step &step); // on the thread

    const qsizetype m_maxWaitingBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Step> m_waiting;
    qsizetype m_waitingBytes = 0;
    bool m_writing = false; // the thread holds a step taken from m_waiting
    bool m_stopping = false;
    std::vector<Result> m_results;
    Stream m_nextStream = 0;
    std::map<Stream, OpenFile> m_open; // the thread's alone
    std::unique_ptr<QThread> m_thread;
};
