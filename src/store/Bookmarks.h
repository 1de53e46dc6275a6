#pragma once

#include "BookMark.h"

#include <QList>
#include <QString>

// The bookmark store: Bookmarks.dat in the store folder and the process-wide list read from it.
// The list is used from the main thread and from whatever thread hands over transfer results, so
// every operation takes one lock; other processes change the file too, so every change of it is made
// under the store lock to the file as it is then. The file is always replaced whole, never rewritten
// in place. A file
// that is there but cannot be read is never replaced: the changes that would rewrite it are refused
// with the reason in error, until a reload reads it.

inline constexpr auto kBookmarkFileName = "Bookmarks.dat";
QString BookmarkFilePath(); // in the store folder

// The whole records of a bookmark file, in file order; none when the file is missing. False (with
// the reason in error) when the file is there but cannot be read.
bool ReadBookmarkFile(const QString &path, QList<TBookMark> &list, QString *error = nullptr);

// Appends one bookmark to Bookmarks.dat (created when missing) and reloads the list. The dive file
// path may carry a folder; its name is taken up to ".nrdive".
bool AddBookmark(std::int32_t diveTime, std::int32_t location, const QString &diveFilePath,
                 const QString &comment, QString *error = nullptr);
// The list becomes the file's records; an empty list when the file cannot be read.
bool ReloadBookmarks(QString *error = nullptr);
// Removes from the list every bookmark of the same dive at the same time.
void RemoveBookmark(const TBookMark &bookmark);
// Applies the list's changes since the last reload to Bookmarks.dat as it is now, so the changes
// other processes made meanwhile stay; then reloads. No bookmark left leaves no file.
bool SaveBookmarks(QString *error = nullptr);
// Takes the bookmarks of another file in place of the list's equal ones, saves and reloads.
bool MergeBookmarks(const QString &path, QString *error = nullptr);

// A copy of the list.
QList<TBookMark> Bookmarks();
