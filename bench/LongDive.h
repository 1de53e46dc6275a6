/*
 * Builds a synthetic dive: count samples between two surface brackets, trimix for the first half
 * and nitrox after, fixed PO2 cell readings and two bail-swap entries.
 */
#pragma once

#include "DiveRecord.h"

#include <algorithm>
#include <cmath>

// A dive with everything the graph can show: deco, gases, PO2 cells, temperature, a wavy profile.
inline TSWDive makeDive(double hours, int periodx4)
{
    // 10 hours at periodx4 = 1 gives 144,000 samples.
    const int count = int(hours * 3600 * 4 / periodx4);
    TSWDive dive;
    dive.Info.DecoModel = 4;
    dive.Info.Elevation = 1013;
    dive.Segment.push_back(surfaceBracket());
    for (int i = 0; i < count; ++i) {
        const double f = double(i) / count;
        TDiveSeg seg;
        // Descends to 60 over the first tenth, holds, then ascends over the last third, with a
        // wave of ±2.
        seg.Depth = float(60 * std::min({1.0, f * 10, (1 - f) * 3}) + 2 * std::sin(i * 0.01));
        const bool deep = f < 0.5;
        seg.FO2 = deep ? 0.18f : 0.5f;
        seg.FHe = deep ? 0.45f : 0.0f;
        seg.FN2 = 1 - seg.FO2 - seg.FHe;
        seg.SP = -1;
        const double ambient = 1 + seg.Depth / 10;
        seg.ppO2 = float(ambient * seg.FO2);
        seg.ppN2 = float(ambient * seg.FN2);
        seg.ppHe = float(ambient * seg.FHe);
        // After 30 % of the dive, 15·(1 − f) is rounded up to a multiple of 3. f = 0.5 gives 7.5,
        // which becomes 9.
        seg.FirstStopDepth = f > 0.3 ? float(3 * std::ceil(15 * (1 - f) / 3)) : 0.0f;
        seg.TTS = f > 0.3 ? int(100 * (1 - f)) : 0;
        seg.WaterTemp = float(150 + 50 * std::cos(f * 3));
        dive.Segment.push_back(seg);
        dive.Info.MaxDepth = std::max(dive.Info.MaxDepth, seg.Depth);
    }
    dive.Segment.push_back(surfaceBracket());
    // Includes the two brackets, so it equals count + 2.
    dive.Info.SegCount = int(dive.Segment.size());
    dive.PO2Array.assign(dive.Segment.size(), TPO2Array{0x77, 120, 125, 118});
    TBailSwap bail;
    bail[0] = {1, count / 3};
    bail[1] = {0, count / 2};
    dive.PBailSwap = bail;
    return dive;
}
