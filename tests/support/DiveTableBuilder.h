#pragma once

#include "DiveRecord.h"

#include <vector>

// Makes a decoded dive record from a table of samples, as the loader would leave it: the surface
// brackets around the rows, SegCount and MaxDepth filled in.
struct DiveRow
{
    float depth = 0;
    float fo2 = 0.209f;
    float fhe = 0;
    float ceiling = 0; // FirstStopDepth
    float temp = 200;  // tenths of a degree Celsius
    int tts = 0;
};

class DiveTableBuilder
{
public:
    DiveTableBuilder &rows(const std::vector<DiveRow> &rows);
    // A dive of the given minutes and sample period: down to maxDepth, flat, up again.
    DiveTableBuilder &shape(double minutes, int periodx4, float maxDepth);
    DiveTableBuilder &decoModel(int model);
    DiveTableBuilder &feet();
    DiveTableBuilder &elevation(float mbar);
    TSWDive build() const;

private:
    std::vector<DiveRow> m_rows;
    int m_decoModel = 4;
    bool m_feet = false;
    float m_elevation = 1013.25f;
};
