#pragma once

#include <QString>

// A dive file from outside the store, such as one received by e-mail, and its place in the store:
// it is copied in under its own name, and a stored dive of that name is never replaced.
namespace OutsideDiveFile {

enum class Standing {
    InStore,      // the file is the store's own
    NotStored,    // no stored dive has its name: it may be copied in
    SameStored,   // the store holds this dive under its name, sealed or not
    OtherStored,  // the store holds a different dive of that name
    NotADiveFile, // unreadable, not named *.nrdive, or refused by the loader
};

struct Check
{
    Standing standing = Standing::NotADiveFile;
    QString storedPath; // where the dive is or would be in the store
    QString error;      // why it is not a dive file
};

// Reads the file (and the stored one of that name) without changing anything.
Check check(const QString &path, const QString &storeFolder);

// Copies a NotStored file into the store in one step; false with the reason when the store already
// holds that name or the copy fails, which leaves nothing behind.
bool copyIntoStore(const QString &path, const QString &storedPath, QString *error);

} // namespace OutsideDiveFile
