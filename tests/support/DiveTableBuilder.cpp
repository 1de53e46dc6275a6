/*
 * Turns a table of DiveRow samples, given by rows() or generated by shape(), into a TSWDive.
 * build() frames the rows with two surface brackets and derives each segment's gas fractions and
 * partial pressures from depth, elevation and units. It also records MaxDepth and SegCount. The
 * setters only store options that build() reads, so they can come in any order, except that rows()
 * and shape() replace each other's rows.
 */
#include "DiveTableBuilder.h"

#include <algorithm>

DiveTableBuilder &DiveTableBuilder::rows(const std::vector<DiveRow> &rows)
{
    m_rows = rows;
    return *this;
}

DiveTableBuilder &DiveTableBuilder::shape(double minutes, int periodx4, float maxDepth)
{
    // Sample count from duration and period, e.g. 30 minutes with periodx4 8 gives 30 * 240 / 8 =
    // 900 rows.
    const int count = int(minutes * 240 / periodx4);
    m_rows.clear();
    m_rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // f runs from 0 at the first row to 1 at the last; max(1, count - 1) keeps a single row at
        // f = 0 instead of dividing by zero.
        const double f = double(i) / std::max(1, count - 1);
        // Depth factor rises over the first 10% of the rows, holds 1 until 80%, then falls to 0: f
        // = 0.05 and f = 0.9 both give 0.5.
        const double d = f < 0.1 ? f / 0.1 : (f > 0.8 ? (1 - f) / 0.2 : 1.0);
        DiveRow row;
        row.depth = float(maxDepth * d);
        // Tenths of a degree: 180 at full depth, 220 at the surface.
        row.temp = float(180 + 40 * (1 - d));
        // A 6-unit ceiling with TTS 12 only between 60% and 95% of the dive; elsewhere both are 0.
        row.ceiling = (f > 0.6 && f < 0.95) ? 6.0f : 0.0f;
        row.tts = row.ceiling > 0 ? 12 : 0;
        m_rows.push_back(row);
    }
    return *this;
}

DiveTableBuilder &DiveTableBuilder::decoModel(int model)
{
    m_decoModel = model;
    return *this;
}

DiveTableBuilder &DiveTableBuilder::feet()
{
    m_feet = true;
    return *this;
}

DiveTableBuilder &DiveTableBuilder::elevation(float mbar)
{
    m_elevation = mbar;
    return *this;
}

TSWDive DiveTableBuilder::build() const
{
    TSWDive dive;
    dive.Info.DecoModel = m_decoModel;
    dive.Info.Units_Imperial = m_feet ? 1 : 0;
    dive.Info.Elevation = m_elevation;
    dive.Info.DiveNumber = 1;
    dive.Segment.push_back(surfaceBracket());
    // One bar per 10 m or per 33 ft. At 1013.25 mbar and 20 m, ambient is 1 + 2 = 3, so ppO2 for
    // 0.209 is 0.627.
    const double ambientPerUnit = m_feet ? 1.0 / 33.0 : 1.0 / 10.0;
    for (const DiveRow &row : m_rows) {
        TDiveSeg seg;
        seg.Depth = row.depth;
        seg.FO2 = row.fo2;
        seg.FHe = row.fhe;
        // Nitrogen is whatever the oxygen and helium fractions leave.
        seg.FN2 = 1 - row.fo2 - row.fhe;
        seg.SP = -1;
        const double ambient = m_elevation / 1013.25 + row.depth * ambientPerUnit;
        seg.InfO2 = seg.FO2;
        seg.InfN2 = seg.FN2;
        seg.InfHe = seg.FHe;
        seg.ppO2 = float(ambient * seg.FO2);
        seg.ppN2 = float(ambient * seg.FN2);
        seg.ppHe = float(ambient * seg.FHe);
        seg.FirstStopDepth = row.ceiling;
        seg.WaterTemp = row.temp;
        seg.TTS = row.tts;
        seg.CircuitType = ctOpen;
        // MaxDepth covers only the rows, not the brackets.
        dive.Info.MaxDepth = std::max(dive.Info.MaxDepth, row.depth);
        dive.Segment.push_back(seg);
    }
    dive.Segment.push_back(surfaceBracket());
    // SegCount includes both brackets (900 rows give 902), but it is 0 when there are no rows,
    // even though the two brackets are still present.
    dive.Info.SegCount = m_rows.empty() ? 0 : int(dive.Segment.size());
    return dive;
}
