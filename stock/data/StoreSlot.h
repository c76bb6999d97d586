// Where a store keeps a product's entry, as the quote store remembers it for the product's next
// pushed quote: good while the store's generation is unchanged (every entry leaving the store
// moves it on), so that a quote finds its entry in each store without a look-up of its own.
#pragma once

#include <cstdint>

struct StoreSlot {
    void* entry = nullptr;
    std::uint64_t generation = 0;  // the stores' generations start at 1
    bool operator==(const StoreSlot&) const = default;
};
