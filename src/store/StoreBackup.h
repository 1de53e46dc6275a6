#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The store's dives and side files written into a zip archive, each entry under its bare file name:
// dive files, text files, the bookmark file, calibration files, the serial map and, once more, the
// newest calibrations of each device. An archive that exists already is added to.
namespace StoreBackup {

// The store's files in the order they are added (full paths).
QStringList BackupFiles(const QString &storeFolder);

struct Result
{
    bool ok = false;
    int files = 0;
    QString error; // why the archive could not be written
};
// progress: 0 to 100.
Result Backup(const QString &archivePath, const std::function<void(int)> &progress = {});

} // namespace StoreBackup
