/*
 * Puts together what the dive window's graph needs from a loaded dive: the derived series, the
 * bookmarks that belong to the dive, and the factor of a zoom level.
 */
#include "DiveView.h"

#include "DiveSeries.h"

#include <algorithm>

GraphInput graphInputFor(const DiveLoadResult &loaded, const TDrawLayerDetailsArray &layers)
{
    GraphInput in;
    in.SWDive = &loaded.dive;
    in.X1SamplePeriodx4 = loaded.X1SamplePeriodx4;
    in.Base_Units = loaded.Base_Units;
    in.max_pp = maxPartialPressure(loaded.dive);
    // Only the mix start indices are kept; the gas totals buildMixes computes are dropped.
    in.Mixes = buildMixes(loaded.dive, loaded.X1SamplePeriodx4, loaded.Base_Units).Mixes;
    in.DrawLayerDetails = layers;
    return in;
}

std::vector<GraphBookmark> bookmarksOfDive(const QList<TBookMark> &store, const QString &diveFile)
{
    std::vector<GraphBookmark> marks;
    for (const TBookMark &mark : store) {
        // An empty name is no substring of anything here, as the file's records have always been read.
        if (!mark.FileName.isEmpty() && diveFile.contains(mark.FileName))
            marks.push_back({mark.DiveTime, mark.Location, mark.Comment});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const GraphBookmark &a, const GraphBookmark &b) { return a.DiveTime < b.DiveTime; });
    return marks;
}

double zoomFactor(int level)
{
    static const double factors[] = {1, 1.25, 1.5, 2, 3, 4, 5};
    // Levels outside 0 to 6 are clamped, e.g. -1 gives 1 and 9 gives 5.
    return factors[std::clamp(level, 0, 6)];
}
