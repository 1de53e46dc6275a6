#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QFileDevice;
class QSaveFile;

// Every file the program writes is replaced in one step, and only once all its bytes are on disk: a
// crash or a full disk leaves the old file or the new one, never a half-written or empty one.
namespace AtomicFile {

// On failure error gets "PATH cannot be written: reason" and the old file is as it was.
bool write(const QString &path, QByteArrayView data, QString *error = nullptr);

// A file written in pieces. Nothing of it shows until commit() has seen every byte reach the disk;
// one dropped before (or after a failed step) leaves the old file as it was.
class Writer
{
public:
    explicit Writer(QString path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool open();
    // Fails for good once a step failed: the file is then never committed.
    bool write(QByteArrayView data);
    bool commit();
    // "PATH cannot be written: reason" after a failed step.
    const QString &errorString() const { return m_error; }

private:
    bool fail(const QString &reason);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
};

// Flushes what the open file holds and waits until it is on disk; reason gets why not.
bool flushToDisk(QFileDevice &file, QString *reason);
// For a finished file another writer made at temporary, in path's folder: waits until its bytes are on
// disk, then puts it in place of path in one step. On failure the temporary file is removed, the old
// file at path is as it was and error gets "PATH cannot be written: reason".
bool replaceWith(const QString &temporary, const QString &path, QString *error);

// Waits until the folder's entries (the files renamed into it) are on disk. On failure error gets
// "FOLDER cannot be written: reason".
bool syncFolder(const QString &folder, QString *error);

// With maxSize (0 or more), a file larger than that is not read: false, nothing allocated for it.
bool read(const QString &path, QByteArray &data, QString *error = nullptr, qint64 maxSize = -1);

// A file that is missing reads as nothing; one that is there but cannot be read is a failure, and
// nothing may be written over it then.
enum class ReadResult { Missing, Read, Failed };
// On failure error gets "PATH cannot be read: reason".
ReadResult readIfExists(const QString &path, QByteArray &data, QString *error = nullptr);

// Whether the file opens for reading; if not, error gets "PATH cannot be read: reason".
bool canRead(const QString &path, QString *error = nullptr);

// Test hook: reads of the paths it names fail as an I/O error would. Empty: no faults.
void setReadFaultForTesting(std::function<bool(const QString &path)> fault);

// Test hook: asked once for every piece written and once before the bytes are flushed to disk, and
// with a folder's path before its entries are; where it says yes, that step fails as on a full disk.
// Empty: no faults.
void setWriteFaultForTesting(std::function<bool(const QString &path)> fault);

} // namespace AtomicFile
