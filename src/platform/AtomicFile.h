#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Every file the program writes is replaced in one step: a crash leaves the old file or the new one,
// never a half-written one.
namespace AtomicFile {

bool write(const QString &path, QByteArrayView data, QString *error = nullptr);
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

} // namespace AtomicFile
