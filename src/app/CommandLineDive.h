#pragma once

#include <QString>

class QWidget;

// The dive file named on the program's command line. One from outside the store (a double-clicked
// e-mail attachment, say) is first offered for copying into the store, since only stored dives are
// listed and viewed; a stored dive is never replaced.
namespace CommandLineDive {

// The stored dive to view (file name without extension), or an empty text when there is none: the
// user declined the copy, or a box has said why nothing can be viewed.
QString storedDive(QWidget *parent, const QString &path, const QString &storeFolder);

} // namespace CommandLineDive
