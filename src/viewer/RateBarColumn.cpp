#include "RateBarColumn.h"

#include "GraphLayout.h"

#include <algorithm>
#include <cmath>

void RateBarColumn::add(int x, const std::vector<double> &rates, std::vector<RateBar> &bars)
{
    const int b = m_scale.baseline;
    const int highest = m_scale.highest, lowest = m_scale.lowest;
    const double v = m_scale.pixelsPerUnit;
    // Walk the column backwards and keep only what no later bar covers.
    m_pieces.clear();
    m_above.clear();
    int top = b + 1, bottom = b; // covered span so far
    // Most samples' bars lie within the covered span. Their pixel need not be worked out: a scaled
    // rate beyond the half pixel past top - b, and short of the half pixel past bottom - b, rounds to
    // a row within the span, which the graph's edges do not move.
    double coveredFrom = 0, coveredTo = 0;
    bool inside = false;
    for (auto i = rates.rbegin(); i != rates.rend(); ++i) {
        const double rate = *i;
        const double scaled = std::clamp(rate * v, -1e9, 1e9);
        const int start = rate > 0 ? b + 1 : b;
        if (inside && start >= top && start <= bottom && scaled > coveredFrom && scaled < coveredTo)
            continue;
        // pixelRound rounds as roundHalfEven does, without a library call for every sample; far
        // beyond the graph either way, the bar ends at its edge.
        const int y = std::clamp(b + pixelRound(scaled), highest, lowest);
        const int lo = std::min(start, y), hi = std::max(start, y);
        if (lo >= top && hi <= bottom)
            continue;
        const int level = std::min(3, int(std::trunc(std::abs(rate) / m_scale.levelStep)));
        if (lo < top && hi <= bottom)
            m_above.push_back({lo, std::min(hi, top - 1), level});
        else if (lo >= top && hi > bottom)
            m_pieces.push_back({std::max(lo, bottom + 1), hi, level});
        else
            m_pieces.push_back({lo, hi, level});
        top = std::min(top, lo);
        bottom = std::max(bottom, hi);
        coveredFrom = top - b - 0.5;
        coveredTo = bottom - b + 0.5;
        inside = top >= highest && bottom <= lowest;
    }
    // Top down: the pieces above the span so far, last first, then the rest as they came. Every bar
    // holds the baseline or the row below it, and so does the span, so no bar after the first reaches
    // past both of its ends.
    std::vector<Piece> &pieces = m_above;
    std::reverse(pieces.begin(), pieces.end());
    pieces.insert(pieces.end(), m_pieces.begin(), m_pieces.end());
    for (std::size_t k = 0; k < pieces.size();) {
        Piece bar = pieces[k++];
        while (k < pieces.size() && pieces[k].level == bar.level && pieces[k].from == bar.to + 1)
            bar.to = pieces[k++].to;
        bars.push_back({x, bar.from, bar.to, bar.level});
    }
}
