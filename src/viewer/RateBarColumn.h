#pragma once

#include "FastDrawing.h"

#include <vector>

// The ascent-rate bars of one pixel column. Each sample's rate is a bar from the baseline, below it
// for a positive rate and above it otherwise, shaded by its level, and a later sample's bar is drawn
// over an earlier one's: only the pieces that show are kept, top down, with touching pieces of one
// shade made one bar.
class RateBarColumn
{
public:
    struct Scale
    {
        int baseline;         // the last row of the bars above; those below start one row down
        int highest, lowest;  // the rows a bar may reach
        double pixelsPerUnit; // rows per unit of rate
        double levelStep;     // the rate of one level of shade; the levels end at 3
    };
    explicit RateBarColumn(const Scale &scale) : m_scale(scale) {}

    // Appends the bars of column x for the samples' rates, in sample order.
    void add(int x, const std::vector<double> &rates, std::vector<RateBar> &bars);

private:
    struct Piece
    {
        int from, to, level;
    };
    Scale m_scale;
    std::vector<Piece> m_pieces, m_above; // reused from column to column
};
