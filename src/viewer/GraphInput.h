#pragma once

#include "DiveRecord.h"
#include "DrawLayers.h"

#include <QFont>
#include <QLocale>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class ProfileGraphCache;

// A bookmark as the graph draws it: time from the start of the dive and the side of the flag.
struct GraphBookmark
{
    int DiveTime = 0; // seconds
    int Location = 0; // 0 up-left, 1 up-right, 2 down-left, 3 down-right
    QString Comment;
};

// Everything the profile graph is drawn from; the drawing is a function of this and the size.
struct GraphInput
{
    const TSWDive *SWDive = nullptr; // nothing loaded when null
    QString DiveFile;
    int X1SamplePeriodx4 = 4;
    float max_pp = 0;
    float Base_Units = 10;
    std::vector<int> Mixes;
    std::vector<GraphBookmark> BookMarks;
    TDrawLayerDetailsArray DrawLayerDetails = defaultLayers();
    int ZoomLevel = 0;
    bool NewBookmark = false;
    int NewMarkSecs = 0;
    bool PanelInfoVisible = false;
    QRect InfoBoxLine; // top-left to bottom-right of the marker line
    QRect InfoSpotRect;
    QFont font;
    QLocale locale = QLocale::system();
    std::uint32_t waveSeed = 0; // sea-surface wave; 0 draws a fresh wave on every paint
    // What an earlier paint of the same view worked out; null: everything is worked out afresh.
    ProfileGraphCache *cache = nullptr;

    bool on(int layer) const { return DrawLayerDetails[layer].Selected; }
};
