// A small set-associative cache in front of a store's product table: the feed thread looks up the
// same few hundred products on every quote, and one probe here costs less than the table's
// division and pointer walk. Each id may sit in any of the four slots of its set (one cache line),
// so that ids whose hashes collide do not push each other out on every quote. It holds plain
// pointers into the table, so the owner keeps it under the same lock and forgets it (Forget /
// Clear) whenever an entry leaves the table.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

template <class T, std::size_t kSlots = 2048>
class IdCache {
    static constexpr std::size_t kWays = 4;
    static constexpr std::size_t kSets = kSlots / kWays;
    static_assert(kSets > 0 && (kSets & (kSets - 1)) == 0, "a power of two of sets");

public:
    T* Find(std::uint32_t id) const {
        const Set& s = m_sets[Index(id)];
        for (const Slot& slot : s.slots)
            if (slot.value && slot.id == id) return slot.value;
        return nullptr;
    }
    // Fetches the id's set ahead of a Find; reads nothing, so it needs no lock.
    void Prefetch(std::uint32_t id) const { __builtin_prefetch(&m_sets[Index(id)]); }
    void Put(std::uint32_t id, T* value) {
        Set& s = m_sets[Index(id)];
        Slot* free = nullptr;
        for (Slot& slot : s.slots) {
            if (slot.value && slot.id == id) {
                slot.value = value;
                return;
            }
            if (!slot.value && !free) free = &slot;
        }
        // A full set gives up the slot the id's other bits pick, whichever id holds it.
        if (!free) free = &s.slots[(id * 0x85EBCA6Bu) >> 30];
        *free = Slot{id, value};
    }
    void Forget(std::uint32_t id) {
        for (Slot& slot : m_sets[Index(id)].slots)
            if (slot.id == id) slot = Slot{};
    }
    void Clear() { m_sets.fill(Set{}); }

private:
    struct Slot {
        std::uint32_t id = 0;
        T* value = nullptr;
    };
    struct alignas(64) Set {
        std::array<Slot, kWays> slots{};
    };
    static std::size_t Index(std::uint32_t id) {
        constexpr int kBits = std::countr_zero(kSets);
        return static_cast<std::size_t>((id * 0x9E3779B1u) >> (32 - kBits));
    }
    std::array<Set, kSets> m_sets{};
};
