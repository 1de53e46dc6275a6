#pragma once

#include "DiveLoader.h"
#include "GraphInput.h"

#include <QString>

// The message for a dive file the loader refused, by its LoadError code.
QString loadErrorMessage(int loadError);

// The graph's input for a loaded dive: derived series, layers and bookmarks as the window has them.
GraphInput graphInputFor(const DiveLoadResult &loaded, const TDrawLayerDetailsArray &layers);

// The zoom factor of levels 0 to 6.
double zoomFactor(int level);
