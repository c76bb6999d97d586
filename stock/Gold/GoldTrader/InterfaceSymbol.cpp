/*
 * Owns the symbol records and overwrites them in place, so a pointer from either lookup stays good
 * through additions, updates and deletion marks. Clear ends the life of every record, so no such
 * pointer may be used after it.
 */
#include "Gold/GoldTrader/InterfaceSymbol.h"

void CopySymbolKeepTradeCode(KVZ3_DATA_SYMBOL& stored, const KVZ3_DATA_SYMBOL& rec) {
    // Saved first because the assignment overwrites it. With "A" stored and "B" arriving, DipName
    // stays "A" and UpdatedCode becomes "B".
    const CString dip = stored.DipName;
    stored = rec;
    stored.DipName = dip;
    stored.UpdatedCode = rec.DipName;
}

CInterfaceSymbol* CInterfaceSymbol::GetInstance() {
    static CInterfaceSymbol* s = new CInterfaceSymbol();
    return s;
}

bool CInterfaceSymbol::AddSymbol(const KVZ3_DATA_SYMBOL& rec) {
    auto it = m_symbols.find(rec.id);
    if (it != m_symbols.end()) {
        // The same id under a new Name or group: without this the stored copy stayed stale.
        CopySymbolKeepTradeCode(*it->second, rec);
        return true;
    }
    m_symbols.emplace(rec.id, std::make_unique<KVZ3_DATA_SYMBOL>(rec));
    return true;
}

bool CInterfaceSymbol::UpdateSymbol(const KVZ3_DATA_SYMBOL& rec) {
    for (auto& [id, p] : m_symbols) {
        if (p->Name == rec.Name && p->Groupid == rec.Groupid) {
            CopySymbolKeepTradeCode(*p, rec);
            p->id = id;  // the record stays reachable under its key
            return true;
        }
    }
    return false;
}

KVZ3_DATA_SYMBOL* CInterfaceSymbol::FindSymbol(std::uint32_t id) {
    auto it = m_symbols.find(id);
    return it == m_symbols.end() ? nullptr : it->second.get();
}

// Compares UpdatedCode, not DipName, by walking the whole map.
KVZ3_DATA_SYMBOL* CInterfaceSymbol::FindByCode(const CString& code) {
    for (auto& [id, p] : m_symbols)
        if (p->UpdatedCode == code) return p.get();
    return nullptr;
}

bool CInterfaceSymbol::MarkDeleted(std::uint32_t id) {
    auto* p = FindSymbol(id);
    if (!p) return false;
    // Both lookups still return a marked record, and a later AddSymbol or UpdateSymbol overwrites
    // the mark with the arriving Enable.
    p->Enable = 2;
    return true;
}

void CInterfaceSymbol::Clear() { m_symbols.clear(); }
