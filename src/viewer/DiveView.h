#pragma once

#include "BookMark.h"
#include "DiveLoader.h"
#include "GraphInput.h"

#include <QList>
#include <QString>

#include <vector>

// The graph's input for a loaded dive: derived series and layers as the window has them.
GraphInput graphInputFor(const DiveLoadResult &loaded, const TDrawLayerDetailsArray &layers);

// The bookmarks of one dive from the store's list: every entry whose FileName occurs in the dive's
// path, ordered by time; entries of equal time keep their store order.
std::vector<GraphBookmark> bookmarksOfDive(const QList<TBookMark> &store, const QString &diveFile);

// The zoom factor of levels 0 to 6.
double zoomFactor(int level);
