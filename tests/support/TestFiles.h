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

} // namespace TestFiles
