#pragma once

#include "DiveRecord.h"
#include "DiveTypes.h"

#include <vector>

// Series the dive window derives from a loaded record for the graph, the information box and the
// gas panel.

struct DiveMixes
{
    std::vector<int> Mixes; // sample indices where the gas changes; element 0 is 1
    std::vector<TGasMix> MixGases;
};

// Largest inspired O2, N2 or He partial pressure over the samples between the brackets.
float maxPartialPressure(const TSWDive &dive);

DiveMixes buildMixes(const TSWDive &dive, int X1SamplePeriodx4, float Base_Units);

// Samples per minute of a sample period in quarter seconds.
int segsPerMin(int X1SamplePeriodx4);
