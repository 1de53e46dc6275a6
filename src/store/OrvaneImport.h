#pragma once

#include <QString>

#include <functional>

// "Copy": the dives of the maker's other log manager, Orvane Live, taken from its own store folder on
// the same computer. A dive already in the store is never replaced.
namespace OrvaneImport {

inline constexpr auto kDiveExtension = ".ovdive";

// The store folder with its first "Nereon" (any letter case) replaced by "Orvane"; empty when the path
// holds no such word, since the store itself is no other program's store.
QString OrvaneStoreFolder(const QString &storeFolder);

struct Result
{
    int copied = 0;   // dives copied
    QString warnings; // files that could not be copied, bookmarks or aliases that could not be merged,
                      // one per line
};
// progress(done, total) after each dive copied.
Result Import(const QString &orvaneFolder, const std::function<void(int, int)> &progress = {});

} // namespace OrvaneImport
