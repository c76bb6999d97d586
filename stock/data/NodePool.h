// An allocator for the node-based tables of the stores. Single nodes are carved from blocks the
// pool owns and, once given back, kept on a free list of their size and handed out again: a store
// that is cleared and filled anew (a new trading day, a new login) and the first quote of each
// product (one table node per product, period and bar) do not go to the general heap for every
// node. The carving matters for tables that keep growing (a new bar of every product every
// minute): fresh memory costs a page fault per 4 KiB touched, so a size that has taken a few
// blocks on a thread gets 2 MiB blocks the kernel may back with one huge page.
//
// Each thread has its own list of each size; past 2 * kKept nodes, kKept of them move to a list
// shared by all threads, which a thread whose list is empty takes from (kKept at a time) before
// it carves, and a thread's whole list moves there when the thread ends. Nodes are never given back to the heap:
// the pool holds at most what the tables once held at the same time. Arrays of nodes go to the
// heap as usual. KVZ3_NODE_POOL=0 in the environment sends everything to the heap (for measuring).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace nodepool {

constexpr std::size_t kKept = 4096;
constexpr std::size_t kSmallBlock = 64 * 1024;
constexpr std::size_t kHugeBlock = 2 * 1024 * 1024;
constexpr std::size_t kSmallBlocks = 4;  // a size's first blocks on a thread, before huge ones

inline bool Enabled() {
    static const bool on = [] {
        const char* v = std::getenv("KVZ3_NODE_POOL");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return on;
}

namespace detail {

// A block for carving, kept for the process's life (the registry also keeps what the nodes point
// to visible to the leak checker); null when memory is short.
inline void* NewBlock(std::size_t bytes) noexcept {
    struct Registry {
        std::mutex lock;
        std::vector<void*> blocks;
    };
    static Registry* registry = new Registry;  // never destroyed: nodes outlive every static
    void* p = nullptr;
    const std::size_t align = bytes >= kHugeBlock ? kHugeBlock : 4096;
    if (posix_memalign(&p, align, bytes) != 0) return nullptr;
    // Only a hint: without transparent huge pages the block is faulted in 4 KiB at a time.
    if (bytes >= kHugeBlock) madvise(p, bytes, MADV_HUGEPAGE);
    try {
        std::lock_guard<std::mutex> l(registry->lock);
        registry->blocks.push_back(p);
    } catch (...) {
        std::free(p);
        return nullptr;
    }
    return p;
}

struct Link {
    Link* next;
};

}  // namespace detail

template <std::size_t Size>
class FreeList {
public:
    // Nodes are carved at this stride, which keeps the heap's alignment.
    static constexpr std::size_t kStride =
        (Size + __STDCPP_DEFAULT_NEW_ALIGNMENT__ - 1) / __STDCPP_DEFAULT_NEW_ALIGNMENT__ * __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    // A node of the pool; null when no memory could be had.
    static void* Take() noexcept {
        List& l = Mine();
        if (!l.head && !l.closed) Adopt(l);
        if (detail::Link* n = l.head) {
            l.head = n->next;
            --l.count;
            return n;
        }
        return Carve(l);
    }
    // Keeps a node Take handed out.
    static void Keep(void* p) noexcept {
        List& l = Mine();
        auto* n = new (p) detail::Link{nullptr};
        if (l.closed) {
            Give(n, n, 1);
            return;
        }
        n->next = l.head;
        l.head = n;
        if (++l.count >= 2 * kKept) {
            // The older half goes to the other threads.
            detail::Link* last = l.head;
            for (std::size_t i = 1; i < kKept; ++i) last = last->next;
            detail::Link* rest = last->next;
            last->next = nullptr;
            detail::Link* tail = rest;
            while (tail->next) tail = tail->next;
            Give(rest, tail, l.count - kKept);
            l.count = kKept;
        }
    }
    // Nodes waiting on the shared list (for tests).
    static std::size_t SharedCount() {
        Shared& s = TheShared();
        std::lock_guard<std::mutex> g(s.lock);
        return s.count;
    }

private:
    struct List {
        detail::Link* head = nullptr;
        std::size_t count = 0;
        char* next = nullptr;  // the block being carved
        char* end = nullptr;
        std::size_t blocks = 0;
        // Set when the thread's list is gone (thread end, program exit): a node given back later,
        // by a static table destroyed after it, goes to the shared list.
        bool closed = false;
        ~List() {
            closed = true;
            if (head) {
                detail::Link* tail = head;
                while (tail->next) tail = tail->next;
                Give(head, tail, count);
            }
            head = nullptr;
            count = 0;
        }
    };
    struct Shared {
        std::mutex lock;
        detail::Link* head = nullptr;
        std::size_t count = 0;
    };
    static Shared& TheShared() noexcept {
        static Shared* s = new Shared;  // never destroyed, like the blocks
        return *s;
    }
    static void Give(detail::Link* first, detail::Link* last, std::size_t n) noexcept {
        Shared& s = TheShared();
        std::lock_guard<std::mutex> g(s.lock);
        last->next = s.head;
        s.head = first;
        s.count += n;
    }
    // Up to kKept nodes of the shared list: a thread that adopts never holds much more than
    // it gives away, so neither walks a long list.
    static void Adopt(List& l) noexcept {
        Shared& s = TheShared();
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.head) return;
        detail::Link* last = s.head;
        std::size_t n = 1;
        for (; n < kKept && last->next; ++n) last = last->next;
        l.head = s.head;
        l.count = n;
        s.head = last->next;
        s.count -= n;
        last->next = nullptr;
    }
    static void* Carve(List& l) noexcept {
        if (static_cast<std::size_t>(l.end - l.next) < kStride) {
            const std::size_t bytes = l.blocks < kSmallBlocks ? kSmallBlock : kHugeBlock;
            auto* block = static_cast<char*>(detail::NewBlock(bytes));
            if (!block) return nullptr;
            l.next = block;
            l.end = block + bytes;
            ++l.blocks;
        }
        void* p = l.next;
        l.next += kStride;
        return p;
    }
    static List& Mine() noexcept {
        thread_local List list;
        return list;
    }
};

template <class T>
class Allocator {
public:
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (Pooled(n) && Enabled()) {
            if (void* p = FreeList<Size()>::Take()) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        if (Pooled(n)) return static_cast<T*>(::operator new(Size()));
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (Pooled(n)) {
            if (Enabled()) FreeList<Size()>::Keep(p);
            else ::operator delete(static_cast<void*>(p));
            return;
        }
        ::operator delete(static_cast<void*>(p), std::align_val_t{alignof(T)});
    }
    friend bool operator==(const Allocator&, const Allocator&) noexcept { return true; }

private:
    // Nodes of one size share a list; a node must hold the list's link and need no more than the
    // heap's own alignment.
    static constexpr std::size_t Size() { return sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T); }
    static constexpr bool Pooled(std::size_t n) {
        return n == 1 && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    }
};

}  // namespace nodepool
