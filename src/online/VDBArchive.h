#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The upload archive: a zip archive of named entries, written in one go.
namespace VDBArchive {

using Entry = std::pair<QString, QByteArray>; // entry name, content

// Writes a new archive at path (an existing file there is replaced). False with the reason in error.
bool Write(const QString &path, const QList<Entry> &entries, QString *error = nullptr);

} // namespace VDBArchive
