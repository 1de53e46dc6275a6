#include "DiveView.h"

#include "DiveSeries.h"

#include <algorithm>

QString loadErrorMessage(int loadError)
{
    switch (loadError) {
    case 1:
        return QStringLiteral(
            "Cannot access a dive data file from the drive.|The dive log does not have enough saved "
            "data points (too short).");
    case 2:
        return QStringLiteral(
            "Cannot access a dive data file from the drive.|The error is not known at this point.");
    case 3:
        return QStringLiteral(
            "Cannot access a dive data file from the drive.|The data log format is defective.");
    default:
        return QStringLiteral("NoError");
    }
}

GraphInput graphInputFor(const DiveLoadResult &loaded, const TDrawLayerDetailsArray &layers)
{
    GraphInput in;
    in.SWDive = &loaded.dive;
    in.X1SamplePeriodx4 = loaded.X1SamplePeriodx4;
    in.Base_Units = loaded.Base_Units;
    in.max_pp = maxPartialPressure(loaded.dive);
    in.Mixes = buildMixes(loaded.dive, loaded.X1SamplePeriodx4, loaded.Base_Units).Mixes;
    in.DrawLayerDetails = layers;
    return in;
}

double zoomFactor(int level)
{
    static const double factors[] = {1, 1.25, 1.5, 2, 3, 4, 5};
    return factors[std::clamp(level, 0, 6)];
}
