// The trading symbols for the user-interface thread. Product entries of the trade store point
// into these records, so a deleted symbol is only marked until the whole map is cleared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "outside/zpconnect/ZpRecords.h"

class CInterfaceSymbol {
public:
    static CInterfaceSymbol* GetInstance();

    CInterfaceSymbol() = default;
    CInterfaceSymbol(const CInterfaceSymbol&) = delete;
    CInterfaceSymbol& operator=(const CInterfaceSymbol&) = delete;
    virtual ~CInterfaceSymbol() = default;

    // Stores a copy under the record's id. A stored id takes the new record's fields in place
    // (pointers stay valid) and keeps its first trade code, like an update.
    bool AddSymbol(const KVZ3_DATA_SYMBOL& rec);
    // Copies the record over the first stored symbol (id order) of the same Name and group; the
    // stored trade code stays and the record's trade code becomes the stored updated code.
    bool UpdateSymbol(const KVZ3_DATA_SYMBOL& rec);
    KVZ3_DATA_SYMBOL* FindSymbol(std::uint32_t id);
    // First symbol (id order) whose updated code equals the code.
    KVZ3_DATA_SYMBOL* FindByCode(const CString& code);
    // Sets Enable to 2; the record stays.
    bool MarkDeleted(std::uint32_t id);
    void Clear();
    std::size_t GetCount() const { return m_symbols.size(); }

private:
    std::map<std::uint32_t, std::unique_ptr<KVZ3_DATA_SYMBOL>> m_symbols;
};

// Copies an arriving record over a stored one, keeping the stored trade code.
void CopySymbolKeepTradeCode(KVZ3_DATA_SYMBOL& stored, const KVZ3_DATA_SYMBOL& rec);
