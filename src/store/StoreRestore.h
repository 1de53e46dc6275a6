#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A backup archive restored into the store. Only entries that name a store file directly are taken;
// the others are refused and reported, as are entries larger than any file of their kind can be
// (checked before and while extracting). Every taken entry is extracted into a private folder in the
// store first, so an archive that cannot be read to the end changes nothing; then the files move
// into the store one by one, each in one step, the bookmarks and aliases of the archive are merged
// and the restored dives are marked as not to be submitted to DAN PDE.
namespace StoreRestore {

struct Refusal
{
    QString entry;
    QString reason;
};

// Why an entry is not restored; empty when it is.
QString refusalReason(const QString &entryName, bool symbolicLink);

struct Result
{
    bool ok = false;
    QString error;          // why the restore stopped
    QStringList restored;   // names of the files that moved into the store
    QList<Refusal> refused; // entries left out
    QStringList warnings;   // the bookmarks, aliases or PDE states that could not be merged
    int dives() const;
    // The error and how far the restore got: nothing restored, or the files moved in before it.
    QString failureText() const;
};
// Removes the staging folders restores cut off (by a crash or kill) left in the store. A restore does
// this itself before it starts. False when a folder cannot be removed. While a restore runs
// elsewhere nothing is touched.
bool RemoveLeftovers(const QString &storeFolder, QString *error = nullptr);
// progress: 0 to 100.
Result Restore(const QString &archivePath, const std::function<void(int)> &progress = {});

} // namespace StoreRestore
