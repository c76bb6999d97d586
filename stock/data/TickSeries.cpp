#include "data/TickSeries.h"

#include <algorithm>
#include <iterator>

namespace {
bool Before(const TickSeries::value_type& a, std::uint32_t index) { return a.first < index; }
}  // namespace

TickSeries::iterator TickSeries::find(std::uint32_t index) {
    // Most look-ups are for the newest tick.
    if (!m_items.empty() && m_items.back().first == index) return std::prev(m_items.end());
    auto it = std::lower_bound(m_items.begin(), m_items.end(), index, Before);
    return it != m_items.end() && it->first == index ? it : m_items.end();
}

TickSeries::const_iterator TickSeries::find(std::uint32_t index) const {
    return const_cast<TickSeries*>(this)->find(index);
}

TickRecord& TickSeries::operator[](std::uint32_t index) {
    if (m_items.capacity() == 0) m_items.reserve(16);  // a product's first ticks without regrowing
    if (m_items.empty() || m_items.back().first < index) return m_items.emplace_back(index, TickRecord{}).second;
    auto it = std::lower_bound(m_items.begin(), m_items.end(), index, Before);
    if (it == m_items.end() || it->first != index) it = m_items.insert(it, value_type{index, TickRecord{}});
    return it->second;
}

bool TickSeries::TrimOldest(std::size_t limit) {
    if (m_items.size() <= limit) return false;
    const std::size_t keep = limit - limit / 8;
    m_items.erase(m_items.begin(), m_items.end() - static_cast<std::ptrdiff_t>(keep));
    return true;
}

void TickSeries::Merge(std::vector<value_type> incoming) {
    if (incoming.empty()) return;
    // Keep the last of each index, as one Put after another would.
    std::stable_sort(incoming.begin(), incoming.end(),
                     [](const value_type& a, const value_type& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < incoming.size(); ++i) {
        if (kept > 0 && incoming[kept - 1].first == incoming[i].first) incoming[kept - 1] = incoming[i];
        else incoming[kept++] = incoming[i];
    }
    incoming.resize(kept);
    if (m_items.empty() || m_items.back().first < incoming.front().first) {
        m_items.insert(m_items.end(), incoming.begin(), incoming.end());
        return;
    }
    std::vector<value_type> merged;
    merged.reserve(m_items.size() + incoming.size());
    auto a = m_items.begin(), b = incoming.begin();
    while (a != m_items.end() || b != incoming.end()) {
        if (b == incoming.end() || (a != m_items.end() && a->first < b->first)) {
            merged.push_back(*a++);
        } else {
            if (a != m_items.end() && a->first == b->first) ++a;  // the delivered tick replaces it
            merged.push_back(*b++);
        }
    }
    m_items.swap(merged);
}
