// Records of one product by index (a tick's index, a bar's time), sorted, in fixed-size chunks:
// records appended at the end (a quote's tick, a quote's new bar) go in without an allocation
// each, and a growing series never moves the records it holds (a whole array copied at every
// doubling, or a tree node a record, and fresh pages faulted in, cost more than the appends
// themselves). Chunks are carved from large blocks, and those given back are kept in a
// process-wide pool of their type for the next series to grow (a new trading day fills the
// stores again at the same pace). A delivery is merged in one pass. Reads like the ordered map it
// replaces (first the index, second the record).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "formula/KLineBar.h"
#include "outside/tessfeed/TessFeed.h"

template <class T>
class ChunkSeries {
public:
    using value_type = std::pair<std::uint32_t, T>;
    static constexpr std::size_t kChunkShift = 7;
    static constexpr std::size_t kChunkTicks = std::size_t{1} << kChunkShift;  // 3 KiB of ticks

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ChunkSeries::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using Owner = std::conditional_t<Const, const ChunkSeries*, ChunkSeries*>;

        Iter() = default;
        Iter(Owner s, std::size_t pos) : m_s(s), m_pos(pos) {}
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iter(const Iter<false>& o) : m_s(o.m_s), m_pos(o.m_pos) {}  // NOLINT: as container iterators convert

        reference operator*() const { return m_s->At(m_pos); }
        pointer operator->() const { return &m_s->At(m_pos); }
        reference operator[](difference_type n) const { return m_s->At(m_pos + static_cast<std::size_t>(n)); }
        Iter& operator++() { ++m_pos; return *this; }
        Iter operator++(int) { Iter t = *this; ++m_pos; return t; }
        Iter& operator--() { --m_pos; return *this; }
        Iter operator--(int) { Iter t = *this; --m_pos; return t; }
        Iter& operator+=(difference_type n) { m_pos += static_cast<std::size_t>(n); return *this; }
        Iter& operator-=(difference_type n) { m_pos -= static_cast<std::size_t>(n); return *this; }
        friend Iter operator+(Iter a, difference_type n) { return a += n; }
        friend Iter operator+(difference_type n, Iter a) { return a += n; }
        friend Iter operator-(Iter a, difference_type n) { return a -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) {
            return static_cast<difference_type>(a.m_pos) - static_cast<difference_type>(b.m_pos);
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_pos == b.m_pos; }
        friend std::strong_ordering operator<=>(const Iter& a, const Iter& b) { return a.m_pos <=> b.m_pos; }
        std::size_t Position() const { return m_pos; }

    private:
        friend class ChunkSeries;
        friend class Iter<true>;
        Owner m_s = nullptr;
        std::size_t m_pos = 0;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ChunkSeries() = default;
    ChunkSeries(const ChunkSeries& other);
    ChunkSeries(ChunkSeries&& other) noexcept;
    ChunkSeries& operator=(const ChunkSeries& other);
    ChunkSeries& operator=(ChunkSeries&& other) noexcept;
    ~ChunkSeries();

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    void clear();

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    iterator find(std::uint32_t index);
    const_iterator find(std::uint32_t index) const;
    std::size_t count(std::uint32_t index) const { return find(index) != end() ? 1 : 0; }
    // The record at an index, inserted (zeroed) when absent.
    T& operator[](std::uint32_t index);
    // Stores a record at an index, replacing one held there. A quote's tick goes after the
    // newest, mostly into the last chunk's room: written once, without a call.
    void Put(std::uint32_t index, const T& tick) {
        if (m_tail && m_tailIndex < index) {
            m_tail->first = index;
            m_tail->second = tick;
            m_tailIndex = index;
            ++m_size;
            ++m_tail;
            if (((m_first + m_size) & (kChunkTicks - 1)) == 0) m_tail = nullptr;
            return;
        }
        (*this)[index] = tick;
    }
    iterator erase(iterator it);
    // Where the next appended tick would go (for fetching it ahead); null when it needs a new chunk.
    const void* NextSlot() const {
        if (m_tail) return m_tail;
        const std::size_t p = m_first + m_size;
        if ((p >> kChunkShift) >= m_chunks.size()) return nullptr;
        return &m_chunks[p >> kChunkShift]->items[p & (kChunkTicks - 1)];
    }
    // Fetches ahead, for writing, where the next appended tick goes.
    void PrefetchTail() const {
        const auto* slot = static_cast<const char*>(NextSlot());
        if (!slot) return;
        __builtin_prefetch(slot, 1);
        __builtin_prefetch(slot + sizeof(value_type) - 1, 1);
    }
    // Fetches, for writing, the line two lines past the end of the series in its chunk. The
    // chunks a series grows into have lain untouched for long, and a quote's tick waited for its
    // line to come from memory; fetched a few ticks of the product ahead (a round of every other
    // product in between), the line is in the cache when its ticks come. Asked after an append,
    // among other work, so that the fetches do not queue up behind each other.
    void PrefetchAhead() const {
        constexpr std::size_t kAhead = 128;
        if (!m_tail) return;
        const std::size_t room = (kChunkTicks - ((m_first + m_size) & (kChunkTicks - 1))) * sizeof(value_type);
        if (sizeof(value_type) - 1 + kAhead < room)
            __builtin_prefetch(reinterpret_cast<const char*>(m_tail) + sizeof(value_type) - 1 + kAhead, 1);
    }
    // Keeps at most `limit` ticks, the newest; when over it drops down to limit - limit / 8 at
    // once. True when ticks were dropped.
    bool TrimOldest(std::size_t limit) { return m_size > limit && DropOldest(limit); }
    // Stores every (index, tick) of a delivery as Put one after another would (a later tick of
    // the same index wins), in one pass over the series.
    void Merge(std::vector<value_type> incoming);

    // Free chunks in the process-wide pool (for tests).
    static std::size_t PooledChunks();

private:
    struct Chunk {
        value_type items[kChunkTicks];
    };
    value_type& At(std::size_t i) {
        const std::size_t p = m_first + i;
        return m_chunks[p >> kChunkShift]->items[p & (kChunkTicks - 1)];
    }
    const value_type& At(std::size_t i) const { return const_cast<ChunkSeries*>(this)->At(i); }
    // A new zeroed tick at the end.
    value_type& Append(std::uint32_t index);
    bool DropOldest(std::size_t limit);
    // Gives the chunks from `from` on back to the pool and forgets them.
    void ReleaseFrom(std::size_t from);

    // What an append at the end reads first, together.
    // Where the next tick goes when that is inside the chunk of the newest one (so m_tail[-1] is
    // the newest tick), or null: set by an append, forgotten by anything else that moves the
    // end. A quote's tick goes there without a look at the chunk table, nor at the newest tick
    // (whose index m_tailIndex keeps while m_tail is set).
    value_type* m_tail = nullptr;
    std::size_t m_first = 0;  // the oldest tick's place in the first chunk
    std::size_t m_size = 0;
    std::uint32_t m_tailIndex = 0;
    std::vector<Chunk*> m_chunks;  // the ticks in ascending index, each index once
};

extern template class ChunkSeries<TickRecord>;
extern template class ChunkSeries<KLineBar>;

using TickSeries = ChunkSeries<TickRecord>;
