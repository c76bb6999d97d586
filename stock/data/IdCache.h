// A small direct-mapped cache in front of a store's product table: the feed thread looks up the
// same few hundred products on every quote, and one probe here costs less than the table's
// division and pointer walk. It holds plain pointers into the table, so the owner keeps it under
// the same lock and forgets it (Forget / Clear) whenever an entry leaves the table.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

template <class T, std::size_t kSlots = 1024>
class IdCache {
    static_assert((kSlots & (kSlots - 1)) == 0, "a power of two");

public:
    T* Find(std::uint32_t id) const {
        const Slot& s = m_slots[Index(id)];
        return s.value && s.id == id ? s.value : nullptr;
    }
    void Put(std::uint32_t id, T* value) { m_slots[Index(id)] = Slot{id, value}; }
    void Forget(std::uint32_t id) {
        Slot& s = m_slots[Index(id)];
        if (s.id == id) s = Slot{};
    }
    void Clear() { m_slots.fill(Slot{}); }

private:
    struct Slot {
        std::uint32_t id = 0;
        T* value = nullptr;
    };
    static std::size_t Index(std::uint32_t id) {
        constexpr int kBits = std::countr_zero(kSlots);
        return static_cast<std::size_t>((id * 0x9E3779B1u) >> (32 - kBits));
    }
    std::array<Slot, kSlots> m_slots{};
};
