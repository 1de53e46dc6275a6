#include "SampleColumns.h"

#include <algorithm>

void SampleColumns::build(const GraphLayout &g, int from, int to)
{
    m_columns.clear();
    for (int i = from; i <= to;) {
        const int x = g.x(i);
        // The first sample of the next column: guessed from the scale, then put right with x() itself
        // (which never decreases), so that a long dive's samples are not placed one by one. The guess
        // needs no library call for a ceiling: one sample too far is put right all the same.
        int next = i + 1;
        if (g.u > 0)
            next = int(std::clamp((x - g.Gl + 0.5) / g.u + 1, double(i + 1), double(to) + 1));
        while (next > i + 1 && g.x(next - 1) > x)
            --next;
        while (next <= to && g.x(next) == x)
            ++next;
        m_columns.push_back({x, i, next - 1});
        i = next;
    }
}

std::pair<const SampleColumns::Column *, const SampleColumns::Column *> SampleColumns::span(int from,
                                                                                            int to) const
{
    const Column *begin = m_columns.data();
    const Column *end = begin + m_columns.size();
    const Column *first =
        std::lower_bound(begin, end, from, [](const Column &c, int i) { return c.last < i; });
    const Column *last = std::upper_bound(first, end, to, [](int i, const Column &c) { return i < c.first; });
    return {first, last};
}
