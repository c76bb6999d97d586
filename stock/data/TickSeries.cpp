#include "data/TickSeries.h"

#include "data/NodePool.h"
#include "formula/KLineBar.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace {

template <class V>
bool Before(const V& a, std::uint32_t index) {
    return a.first < index;
}

// Chunks given back by every series of a type; series live on several threads (a reader's copy
// is destroyed on the interface thread), so the pool has its own lock, taken once per chunk.
// A pool carves its chunks from large blocks of its own (a chunk from the heap cost a search
// among its free blocks, and the heap gave back little of what thousands of them freed), and
// keeps every chunk given back: it holds at most what the series of its type once held at the
// same time.
constexpr std::size_t kBlockBytes = nodepool::kHugeBlock;

struct Pool {
    std::mutex lock;
    std::vector<void*> free;
    char* next = nullptr;  // the block being carved
    char* end = nullptr;
};

template <class T>
Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: series in other statics may outlive it
    return *pool;
}

}  // namespace

template <class T>
ChunkSeries<T>::ChunkSeries(const ChunkSeries& other) {
    for (const value_type& v : other) Append(v.first).second = v.second;
}

template <class T>
ChunkSeries<T>::ChunkSeries(ChunkSeries&& other) noexcept
    : m_tail(other.m_tail), m_first(other.m_first), m_size(other.m_size), m_tailIndex(other.m_tailIndex),
      m_chunks(std::move(other.m_chunks)) {
    other.m_chunks.clear();
    other.m_first = other.m_size = 0;
    other.m_tail = nullptr;
}

template <class T>
ChunkSeries<T>& ChunkSeries<T>::operator=(const ChunkSeries& other) {
    if (this != &other) {
        ChunkSeries copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <class T>
ChunkSeries<T>& ChunkSeries<T>::operator=(ChunkSeries&& other) noexcept {
    if (this != &other) {
        clear();
        m_chunks.swap(other.m_chunks);
        m_first = other.m_first;
        m_size = other.m_size;
        m_tail = other.m_tail;
        m_tailIndex = other.m_tailIndex;
        other.m_first = other.m_size = 0;
        other.m_tail = nullptr;
    }
    return *this;
}

template <class T>
ChunkSeries<T>::~ChunkSeries() { ReleaseFrom(0); }

template <class T>
void ChunkSeries<T>::clear() {
    ReleaseFrom(0);
    m_first = m_size = 0;
}

template <class T>
std::size_t ChunkSeries<T>::PooledChunks() {
    Pool& pool = ThePool<T>();
    std::lock_guard<std::mutex> l(pool.lock);
    return pool.free.size();
}

template <class T>
void ChunkSeries<T>::ReleaseFrom(std::size_t from) {
    m_tail = nullptr;
    if (from >= m_chunks.size()) return;
    Pool& pool = ThePool<T>();
    {
        std::lock_guard<std::mutex> l(pool.lock);
        pool.free.insert(pool.free.end(), m_chunks.begin() + static_cast<std::ptrdiff_t>(from), m_chunks.end());
    }
    m_chunks.resize(from);
}

template <class T>
typename ChunkSeries<T>::value_type& ChunkSeries<T>::Append(std::uint32_t index) {
    const std::size_t p = m_first + m_size;
    if ((p >> kChunkShift) == m_chunks.size()) {
        void* place = nullptr;
        {
            Pool& pool = ThePool<T>();
            std::lock_guard<std::mutex> l(pool.lock);
            if (!pool.free.empty()) {
                place = pool.free.back();
                pool.free.pop_back();
            } else {
                if (static_cast<std::size_t>(pool.end - pool.next) < sizeof(Chunk)) {
                    auto* block = static_cast<char*>(nodepool::detail::NewBlock(kBlockBytes));
                    if (!block) throw std::bad_alloc();
                    pool.next = block;
                    pool.end = block + kBlockBytes;
                }
                place = new (pool.next) Chunk;
                pool.next += sizeof(Chunk);
            }
        }
        m_chunks.push_back(static_cast<Chunk*>(place));
    }
    value_type& v = m_chunks[p >> kChunkShift]->items[p & (kChunkTicks - 1)];
    v.first = index;
    v.second = T{};
    ++m_size;
    m_tail = ((p + 1) & (kChunkTicks - 1)) != 0 ? &v + 1 : nullptr;
    m_tailIndex = index;
    return v;
}

template <class T>
typename ChunkSeries<T>::iterator ChunkSeries<T>::find(std::uint32_t index) {
    // Most look-ups are for the newest tick.
    if (m_size > 0 && At(m_size - 1).first == index) return {this, m_size - 1};
    auto it = std::lower_bound(begin(), end(), index, Before<value_type>);
    return it != end() && it->first == index ? it : end();
}

template <class T>
typename ChunkSeries<T>::const_iterator ChunkSeries<T>::find(std::uint32_t index) const {
    return const_cast<ChunkSeries*>(this)->find(index);
}

template <class T>
T& ChunkSeries<T>::operator[](std::uint32_t index) {
    if (m_size == 0 || At(m_size - 1).first < index) return Append(index).second;
    const auto it = std::lower_bound(begin(), end(), index, Before<value_type>);
    if (it != end() && it->first == index) return it->second;
    // An older tick put back: everything after its place moves up one.
    const std::size_t pos = it.Position();
    Append(0);
    for (std::size_t i = m_size - 1; i > pos; --i) At(i) = At(i - 1);
    At(pos) = value_type{index, T{}};
    m_tailIndex = At(m_size - 1).first;
    return At(pos).second;
}

template <class T>
typename ChunkSeries<T>::iterator ChunkSeries<T>::erase(iterator it) {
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

template <class T>
bool ChunkSeries<T>::DropOldest(std::size_t limit) {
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

template <class T>
void ChunkSeries<T>::Merge(std::vector<value_type> incoming) {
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

template class ChunkSeries<TickRecord>;
template class ChunkSeries<KLineBar>;
