// The trading symbols as the market-data thread sees them: keyed by symbol id and by the quote
// side's product id, every operation under one lock. Records are immutable snapshots shared
// with readers, so a record a reader holds stays valid and unchanged however the map changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/MyCriticalSection.h"
#include "outside/zpconnect/ZpRecords.h"

class CInterfaceLockSymbol {
public:
    using SymbolPtr = std::shared_ptr<const KVZ3_DATA_SYMBOL>;

    static CInterfaceLockSymbol* GetInstance();

    CInterfaceLockSymbol() = default;
    CInterfaceLockSymbol(const CInterfaceLockSymbol&) = delete;
    CInterfaceLockSymbol& operator=(const CInterfaceLockSymbol&) = delete;
    virtual ~CInterfaceLockSymbol() = default;

    // Stores a copy under the record's id and under the product id of its Source; a stored id is
    // replaced.
    bool AddSymbol(const KVZ3_DATA_SYMBOL& rec);
    // Same matching and copying rule as CInterfaceSymbol::UpdateSymbol.
    bool UpdateSymbol(const KVZ3_DATA_SYMBOL& rec);
    // Looks up by product id (not by symbol id); null when unknown.
    SymbolPtr FindSymbol(std::int32_t productId) const;
    // The price decimals and the two spread values of a product id, without taking a share of
    // the record (every pushed quote asks); false when unknown.
    bool GetDigitsAndSpread(std::int32_t productId, int& digits, int& spread0, int& spread1) const;
    // Copies the symbol of a product id; false when unknown.
    bool CopySymbol(std::int32_t productId, KVZ3_DATA_SYMBOL& out) const;
    void DeleteSymbol(std::uint32_t symbolId);
    void Clear();
    std::size_t GetCount() const;
    // Changes whenever a product id's symbol is stored, replaced or removed (for callers that
    // keep what they looked up).
    unsigned GetVersion() const { return m_version.load(std::memory_order_acquire); }

    // Product id of a symbol's Source: its first four bytes, little-endian.
    static std::int32_t ProductIdOf(const KVZ3_DATA_SYMBOL& rec);

private:
    void PutLocked(const SymbolPtr& p);

    std::map<std::uint32_t, SymbolPtr> m_byId;
    std::unordered_map<std::int32_t, SymbolPtr> m_byProduct;  // asked on every pushed quote; an id is held once
    mutable CMyCriticalSection m_lock;
    std::atomic<unsigned> m_version{0};
};
