#pragma once

#include <QByteArray>
#include <QString>

// Every file the program writes is replaced in one step: a crash leaves the old file or the new one,
// never a half-written one.
namespace AtomicFile {

bool write(const QString &path, QByteArrayView data, QString *error = nullptr);
bool read(const QString &path, QByteArray &data, QString *error = nullptr);

} // namespace AtomicFile
