// An allocator for the node-based tables of the stores: single nodes a thread gives back are kept
// on a short free list of their size and handed out again, so a store that is cleared and filled
// anew (a new trading day, a new login) and the first quote of each product (one table node per
// product, period and bar) do not go to the general heap for every node. At most kKept nodes of a
// size are kept per thread; the rest, and everything but single nodes, go to the heap as usual.
// KVZ3_NODE_POOL=0 in the environment turns the keeping off (for measuring).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nodepool {

constexpr std::size_t kKept = 4096;

inline bool Enabled() {
    static const bool on = [] {
        const char* v = std::getenv("KVZ3_NODE_POOL");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return on;
}

template <std::size_t Size>
class FreeList {
public:
    static void* Take() noexcept {
        List& l = Mine();
        Link* n = l.head;
        if (!n) return nullptr;
        l.head = n->next;
        --l.count;
        return n;
    }
    static bool Keep(void* p) noexcept {
        List& l = Mine();
        if (l.closed || l.count >= kKept || !Enabled()) return false;
        l.head = new (p) Link{l.head};
        ++l.count;
        return true;
    }

private:
    struct Link {
        Link* next;
    };
    struct List {
        Link* head = nullptr;
        std::size_t count = 0;
        // Set when the thread's list is gone (thread end, program exit): a node freed later, by
        // a static table destroyed after it, goes straight back to the heap.
        bool closed = false;
        ~List() {
            closed = true;
            count = 0;
            while (head) {
                Link* n = head;
                head = n->next;
                ::operator delete(static_cast<void*>(n));
            }
        }
    };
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
        if (Pooled(n))
            if (void* p = FreeList<Size()>::Take()) return static_cast<T*>(p);
        if (Pooled(n)) return static_cast<T*>(::operator new(Size()));
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (Pooled(n)) {
            if (!FreeList<Size()>::Keep(p)) ::operator delete(static_cast<void*>(p));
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
