// The ticks of one product by index, in one sorted array: quote-built ticks are appended at the
// end without an allocation per tick, and a delivery of server ticks is merged in one pass.
// Reads like the ordered map it replaces (first the index, second the tick).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "outside/tessfeed/TessFeed.h"

class TickSeries {
public:
    using value_type = std::pair<std::uint32_t, TickRecord>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    using reverse_iterator = std::vector<value_type>::reverse_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    bool empty() const { return m_items.empty(); }
    std::size_t size() const { return m_items.size(); }
    void clear() { m_items.clear(); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    reverse_iterator rbegin() { return m_items.rbegin(); }
    reverse_iterator rend() { return m_items.rend(); }
    const_reverse_iterator rbegin() const { return m_items.rbegin(); }
    const_reverse_iterator rend() const { return m_items.rend(); }

    iterator find(std::uint32_t index);
    const_iterator find(std::uint32_t index) const;
    std::size_t count(std::uint32_t index) const { return find(index) != end() ? 1 : 0; }
    // The tick at an index, inserted (zeroed) when absent.
    TickRecord& operator[](std::uint32_t index);
    // Stores a tick at an index, replacing one held there.
    void Put(std::uint32_t index, const TickRecord& tick) { (*this)[index] = tick; }
    iterator erase(iterator it) { return m_items.erase(it); }
    // Where the next appended tick would go (for fetching it ahead); null before the first.
    const void* NextSlot() const { return m_items.empty() ? nullptr : m_items.data() + m_items.size(); }
    // Keeps at most `limit` ticks, the newest; when over it drops down to limit - limit / 8 at
    // once, so a series at its bound moves its array once every limit / 8 appends.
    // True when ticks were dropped.
    bool TrimOldest(std::size_t limit);
    // Stores every (index, tick) of a delivery as Put one after another would (a later tick of
    // the same index wins), in one pass over the series.
    void Merge(std::vector<value_type> incoming);

private:
    std::vector<value_type> m_items;  // ascending index, each index once
};
