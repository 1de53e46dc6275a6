#pragma once

#include <QByteArray>
#include <QString>

// Small file helpers for tests: whole files in and out, parent folders made as needed.
namespace TestFiles {

bool write(const QString &path, const QByteArray &data);
// An empty file.
bool touch(const QString &path);
// The file's bytes; empty when it cannot be read.
QByteArray read(const QString &path);

// Which file stands at a path and when it last changed, to the nanosecond. A file replaced in one
// step is a new file, so a rewrite shows even within one tick of the file system's clock.
struct Stamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const Stamp &) const = default;
};
// A zero stamp when the path is not there.
Stamp stamp(const QString &path);

// The empty lock files the store's writers share: no content of the store.
bool isLockFile(const QString &path);

// While one lives, the program's reads of the path fail as an I/O error would (the file is there).
class UnreadableFile
{
public:
    explicit UnreadableFile(const QString &path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile &) = delete;
    UnreadableFile &operator=(const UnreadableFile &) = delete;
};

// While one lives, the compressor fails.
class CompressionFails
{
public:
    CompressionFails();
    ~CompressionFails();
    CompressionFails(const CompressionFails &) = delete;
    CompressionFails &operator=(const CompressionFails &) = delete;
};

} // namespace TestFiles
