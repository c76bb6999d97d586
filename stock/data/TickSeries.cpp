#include "data/TickSeries.h"

#include <algorithm>
#include <mutex>

namespace {

bool Before(const TickSeries::value_type& a, std::uint32_t index) { return a.first < index; }

// Chunks given back by every series; series live on several threads (a reader's copy is
// destroyed on the interface thread), so the pool has its own lock, taken once per chunk.
struct Pool {
    std::mutex lock;
    std::vector<void*> free;
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: series in other statics may outlive it
    return *pool;
}

}  // namespace

TickSeries::TickSeries(const TickSeries& other) {
    for (const value_type& v : other) Append(v.first).second = v.second;
}

TickSeries::TickSeries(TickSeries&& other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_first(other.m_first), m_size(other.m_size), m_tail(other.m_tail) {
    other.m_chunks.clear();
    other.m_first = other.m_size = 0;
    other.m_tail = nullptr;
}

TickSeries& TickSeries::operator=(const TickSeries& other) {
    if (this != &other) {
        TickSeries copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TickSeries& TickSeries::operator=(TickSeries&& other) noexcept {
    if (this != &other) {
        clear();
        m_chunks.swap(other.m_chunks);
        m_first = other.m_first;
        m_size = other.m_size;
        m_tail = other.m_tail;
        other.m_first = other.m_size = 0;
        other.m_tail = nullptr;
    }
    return *this;
}

TickSeries::~TickSeries() { ReleaseFrom(0); }

void TickSeries::clear() {
    ReleaseFrom(0);
    m_first = m_size = 0;
}

std::size_t TickSeries::PooledChunks() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> l(pool.lock);
    return pool.free.size();
}

void TickSeries::ReleaseFrom(std::size_t from) {
    m_tail = nullptr;
    if (from >= m_chunks.size()) return;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> l(pool.lock);
        for (std::size_t c = from; c < m_chunks.size(); ++c) {
            if (pool.free.size() < kPoolKept) {
                pool.free.push_back(m_chunks[c]);
                m_chunks[c] = nullptr;
            }
        }
    }
    for (std::size_t c = from; c < m_chunks.size(); ++c) delete m_chunks[c];
    m_chunks.resize(from);
}

TickSeries::value_type& TickSeries::Append(std::uint32_t index) {
    const std::size_t p = m_first + m_size;
    if ((p >> kChunkShift) == m_chunks.size()) {
        Chunk* chunk = nullptr;
        {
            Pool& pool = ThePool();
            std::lock_guard<std::mutex> l(pool.lock);
            if (!pool.free.empty()) {
                chunk = static_cast<Chunk*>(pool.free.back());
                pool.free.pop_back();
            }
        }
        if (!chunk) chunk = new Chunk;
        m_chunks.push_back(chunk);
    }
    value_type& v = m_chunks[p >> kChunkShift]->items[p & (kChunkTicks - 1)];
    v.first = index;
    v.second = TickRecord{};
    ++m_size;
    m_tail = ((p + 1) & (kChunkTicks - 1)) != 0 ? &v + 1 : nullptr;
    return v;
}

TickSeries::iterator TickSeries::find(std::uint32_t index) {
    // Most look-ups are for the newest tick.
    if (m_size > 0 && At(m_size - 1).first == index) return {this, m_size - 1};
    auto it = std::lower_bound(begin(), end(), index, Before);
    return it != end() && it->first == index ? it : end();
}

TickSeries::const_iterator TickSeries::find(std::uint32_t index) const {
    return const_cast<TickSeries*>(this)->find(index);
}

TickRecord& TickSeries::operator[](std::uint32_t index) {
    if (m_size == 0 || At(m_size - 1).first < index) return Append(index).second;
    const auto it = std::lower_bound(begin(), end(), index, Before);
    if (it != end() && it->first == index) return it->second;
    // An older tick put back: everything after its place moves up one.
    const std::size_t pos = it.Position();
    Append(0);
    for (std::size_t i = m_size - 1; i > pos; --i) At(i) = At(i - 1);
    At(pos) = value_type{index, TickRecord{}};
    return At(pos).second;
}

TickSeries::iterator TickSeries::erase(iterator it) {
    m_tail = nullptr;
    const std::size_t pos = it.Position();
    for (std::size_t i = pos + 1; i < m_size; ++i) At(i - 1) = At(i);
    --m_size;
    if (m_size == 0) {
        clear();
    } else {
        // A chunk left empty at the end goes back.
        const std::size_t used = (m_first + m_size + kChunkTicks - 1) >> kChunkShift;
        ReleaseFrom(used);
    }
    return {this, pos};
}

bool TickSeries::DropOldest(std::size_t limit) {
    m_tail = nullptr;
    const std::size_t keep = limit - limit / 8;
    m_first += m_size - keep;
    m_size = keep;
    const std::size_t drop = m_first >> kChunkShift;
    if (drop > 0) {
        // The dropped chunks move to the end and go back from there.
        std::rotate(m_chunks.begin(), m_chunks.begin() + static_cast<std::ptrdiff_t>(drop), m_chunks.end());
        ReleaseFrom(m_chunks.size() - drop);
        m_first &= kChunkTicks - 1;
    }
    if (m_size == 0) clear();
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
    if (m_size == 0 || At(m_size - 1).first < incoming.front().first) {
        for (const value_type& v : incoming) Append(v.first).second = v.second;
        return;
    }
    std::vector<value_type> merged;
    merged.reserve(m_size + incoming.size());
    auto a = begin();
    auto b = incoming.begin();
    while (a != end() || b != incoming.end()) {
        if (b == incoming.end() || (a != end() && a->first < b->first)) {
            merged.push_back(*a++);
        } else {
            if (a != end() && a->first == b->first) ++a;  // the delivered tick replaces it
            merged.push_back(*b++);
        }
    }
    clear();
    for (const value_type& v : merged) Append(v.first).second = v.second;
}
