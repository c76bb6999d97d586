/*
 * Keeps two indexes, by symbol id and by product id, that share the same immutable records.
 * Additions and updates both end in PutLocked, which keeps the indexes in step and raises the
 * version. Readers take a record under the lock and may go on using it after the lock is released.
 */
#include "Gold/GoldTrader/InterfaceLockSymbol.h"

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "core/MyAutoLock.h"
#include "platform/Utf.h"

CInterfaceLockSymbol* CInterfaceLockSymbol::GetInstance() {
    static CInterfaceLockSymbol* s = new CInterfaceLockSymbol();
    return s;
}

std::int32_t CInterfaceLockSymbol::ProductIdOf(const KVZ3_DATA_SYMBOL& rec) {
    return TradeKeyToProductId(platform::Utf16ToUtf8(rec.Source.view()));
}

// The caller must hold m_lock. If the id is already stored, its old product entry goes first,
// because the new record's Source may give another product id; otherwise the old product would
// still find the replaced record.
void CInterfaceLockSymbol::PutLocked(const SymbolPtr& p) {
    auto old = m_byId.find(p->id);
    if (old != m_byId.end()) {
        auto prod = m_byProduct.find(ProductIdOf(*old->second));
        // The entry is removed only while it still points to this record, since another symbol
        // with the same product id may have taken it over.
        if (prod != m_byProduct.end() && prod->second == old->second) m_byProduct.erase(prod);
        old->second = p;
    } else {
        m_byId.emplace(p->id, p);
    }
    m_byProduct[ProductIdOf(*p)] = p;
    // Raised after both maps have changed and while the lock is still held.
    m_version.fetch_add(1, std::memory_order_release);
}

bool CInterfaceLockSymbol::AddSymbol(const KVZ3_DATA_SYMBOL& rec) {
    // The copy is made before the lock is taken, which keeps the locked part short.
    auto p = std::make_shared<const KVZ3_DATA_SYMBOL>(rec);
    CMyAutoLock g(m_lock);
    PutLocked(p);
    return true;
}

bool CInterfaceLockSymbol::UpdateSymbol(const KVZ3_DATA_SYMBOL& rec) {
    CMyAutoLock g(m_lock);
    for (auto& [id, p] : m_byId) {
        if (p->Name == rec.Name && p->Groupid == rec.Groupid) {
            // Copy on write: readers keep the snapshot they hold.
            auto copy = std::make_shared<KVZ3_DATA_SYMBOL>(*p);
            CopySymbolKeepTradeCode(*copy, rec);
            // The match is by Name and group, so rec may carry another id; the stored one is put
            // back so that PutLocked replaces this entry instead of adding a second.
            copy->id = id;
            PutLocked(copy);
            return true;
        }
    }
    return false;
}

CInterfaceLockSymbol::SymbolPtr CInterfaceLockSymbol::FindSymbol(std::int32_t productId) const {
    CMyAutoLock g(m_lock);
    auto it = m_byProduct.find(productId);
    return it == m_byProduct.end() ? nullptr : it->second;
}

bool CInterfaceLockSymbol::GetDigitsAndSpread(std::int32_t productId, int& digits, int& spread0,
                                              int& spread1) const {
    CMyAutoLock g(m_lock);
    auto it = m_byProduct.find(productId);
    if (it == m_byProduct.end()) return false;
    digits = it->second->Digits;
    spread0 = it->second->Spread[0];
    spread1 = it->second->Spread[1];
    return true;
}

bool CInterfaceLockSymbol::CopySymbol(std::int32_t productId, KVZ3_DATA_SYMBOL& out) const {
    // Only the lookup is locked. The copy needs no lock because the shared record never changes.
    auto p = FindSymbol(productId);
    if (!p) return false;
    out = *p;
    return true;
}

void CInterfaceLockSymbol::DeleteSymbol(std::uint32_t symbolId) {
    CMyAutoLock g(m_lock);
    // This map is keyed by product id, so the symbol id has to be searched for.
    for (auto it = m_byProduct.begin(); it != m_byProduct.end(); ++it) {
        if (it->second->id == symbolId) {
            m_byProduct.erase(it);
            break;
        }
    }
    m_byId.erase(symbolId);
    m_version.fetch_add(1, std::memory_order_release);
}

void CInterfaceLockSymbol::Clear() {
    CMyAutoLock g(m_lock);
    m_byProduct.clear();
    m_byId.clear();
    m_version.fetch_add(1, std::memory_order_release);
}

std::size_t CInterfaceLockSymbol::GetCount() const {
    CMyAutoLock g(m_lock);
    return m_byId.size();
}
