#pragma once

#include <QString>

// Whether a stored file counts as a saved dive for a download. A download never replaces a saved
// dive; an empty file or one the loader refuses is no dive (a cut or failed save) and is fetched
// again. A dive file that is there but cannot be opened is kept: what cannot be read is never
// replaced.
namespace SavedDive {

bool isSavedDive(const QString &path);

// The line a download posts when the dive it would save is in the store already.
QString keptLine(int diveNumber, const QString &fileName);

} // namespace SavedDive
