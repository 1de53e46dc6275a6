/*
 * Derives series from a dive's samples: the largest partial pressure for the graph's scale, and
 * the gas mixes with where each starts, how many samples and minutes it lasts and its average
 * depth in atmospheres. Both functions read only Segment[1] to Segment[size-2], skipping the
 * bracketing first and last samples.
 */
#include "DiveSeries.h"

#include "GasMix.h"

#include <algorithm>
#include <cmath>

namespace {

// Fractions differing by at most 0.009 count as one gas, e.g. 0.32 and 0.325 O2.
constexpr double kSameGas = 0.009;

bool sameGas(double fo2a, double fn2a, double fo2b, double fn2b)
{
    return std::abs(fo2a - fo2b) <= kSameGas && std::abs(fn2a - fn2b) <= kSameGas;
}

} // namespace

int segsPerMin(int X1SamplePeriodx4)
{
    // A period of 240 quarter seconds is one minute: a period of 8 gives 30 samples a minute,
    // periods over 240 give 1, and a period of 0 or below is taken as 15.
    return X1SamplePeriodx4 > 0 ? std::max(1, 240 / X1SamplePeriodx4) : 15;
}

float maxPartialPressure(const TSWDive &dive)
{
    float maxPP = 0;
    // With fewer than three samples last is below 1, no loop runs and the result is 0.
    const int last = int(dive.Segment.size()) - 2;
    for (int i = 1; i <= last; ++i)
        maxPP = std::max(maxPP, dive.Segment[i].ppO2);
    for (int i = 1; i <= last; ++i)
        maxPP = std::max(maxPP, dive.Segment[i].ppN2);
    for (int i = 1; i <= last; ++i)
        maxPP = std::max(maxPP, dive.Segment[i].ppHe);
    return maxPP;
}

DiveMixes buildMixes(const TSWDive &dive, int X1SamplePeriodx4, float Base_Units)
{
    DiveMixes result;
    const auto &seg = dive.Segment;
    if (seg.size() < 2)
        return result;
    // Mix 0 starts at sample 1 with sample 1's gas.
    result.Mixes.push_back(1);
    const SegmentGas first = SegmentMix(seg[1]);
    result.MixGases.push_back(TGasMix{first.FO2, first.FHe, first.FN2, 0, 0, 0});
    std::vector<double> depthSum(1, 0.0);
    std::size_t current = 0;

    const int last = int(seg.size()) - 2;
    for (int i = 2; i <= last; ++i) {
        const SegmentGas before = SegmentMix(seg[i - 1]);
        const SegmentGas now = SegmentMix(seg[i]);
        // A change is a step in O2 or N2 between neighbouring samples, not a distance from the
        // current mix's gas; helium is not compared.
        if (std::abs(before.FO2 - now.FO2) > kSameGas || std::abs(before.FN2 - now.FN2) > kSameGas) {
            result.Mixes.push_back(i);
            current = result.MixGases.size();
            // A gas seen before is reused, so switching back to it adds to its totals while still
            // recording a new start index; with several matches the last one wins.
            for (std::size_t j = 0; j < result.MixGases.size(); ++j) {
                if (sameGas(result.MixGases[j].FO2, result.MixGases[j].FN2, now.FO2, now.FN2))
                    current = j;
            }
            if (current == result.MixGases.size()) {
                result.MixGases.push_back(TGasMix{now.FO2, now.FHe, now.FN2, 0, 0, 0});
                depthSum.push_back(0.0);
            }
        }
        // Each step credits the mix in effect at sample i with one sample and the depth of sample
        // i-1.
        ++result.MixGases[current].Segments;
        depthSum[current] += seg[i - 1].Depth;
    }

    const int spm = segsPerMin(X1SamplePeriodx4);
    const float elevation = dive.Info.Elevation;
    for (std::size_t j = 0; j < result.MixGases.size(); ++j) {
        TGasMix &mix = result.MixGases[j];
        if (depthSum[j] == 0 || mix.Segments == 0 || elevation == 0 || Base_Units == 0)
            mix.AvDepthATA = 0;
        else
            mix.AvDepthATA = float((depthSum[j] / mix.Segments) / Base_Units + elevation / 1013.0);
        // Example: 45 samples at 15 a minute give 3 minutes.
        mix.Time = float(mix.Segments) / float(spm);
    }
    return result;
}
