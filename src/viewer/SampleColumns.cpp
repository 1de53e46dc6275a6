#include "SampleColumns.h"

void SampleColumns::build(const GraphLayout &g, int from, int to)
{
    m_columns.clear();
    for (int i = from; i <= to; ++i) {
        const int x = g.x(i);
        if (m_columns.empty() || m_columns.back().x != x)
            m_columns.push_back({x, i, i});
        else
            m_columns.back().last = i;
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
