// The symbol dictionary: every product the market-data client delivers after login, with its
// market, code, names in the four interface languages, decimals, pip and company type.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <memory>
#include <vector>

#include "core/MyCriticalSection.h"
#include "data/DataBase.h"
#include "data/SymbolInfo.h"
#include "outside/tessfeed/TessFeed.h"

class CDict : public CDataBase {
public:
    CDict() = default;
    ~CDict() override = default;

    // Keeps a copy of the payload, processes it and sets the loaded flag.
    void OnDict(const DictPayload* payload);
    void ReprocessDict();
    void ProcessDict(const DictItem* items, std::uint32_t count);
    void SavePastSymbols(const PastDictPayload* payload);
    void SaveSpreadInfo(const SpreadInfoPayload* payload);
    void OnLanguageChanged(int lang);
    void ClearData() override;

    bool Contains(std::int32_t id) const;
    // Changes whenever a product is added or the dictionary cleared (for callers that keep what
    // they looked up).
    unsigned GetVersion() const { return m_version.load(std::memory_order_acquire); }
    bool GetSymbolInfo(std::int32_t id, SymbolInfo* out) const;
    bool GetSymbolInfoByCode(const CString& code, SymbolInfo* out) const;
    bool GetPastSymbolInfo(std::int32_t id, SymbolInfo* out) const;
    // Cheap look-ups for the hot paths (no string copies); false / -1 when absent.
    bool GetKeyAndDecimals(std::int32_t id, std::uint32_t& key, int& decimals) const;
    CString GetCode(std::int32_t id) const;
    std::vector<std::int32_t> GetIds() const;
    std::size_t GetCount() const;
    // Matches by code, pinyin initials and name; copies go into the map under the numeric value
    // of their code (the caller owns them).
    bool SearchSymbols(const CString& text, std::map<int, SymbolInfo*>& out) const;

    std::int32_t GetFirstQueryId() const;
    std::int32_t GetFirstTradable() const;
    std::int32_t GetNextTradableId(int& index, std::int32_t current) const;

    bool IsLoaded() const { return m_loaded.load(); }
    unsigned GetDeliveryCount() const { return m_deliveries.load(); }
    std::size_t GetSpreadTypeCount() const;
    std::size_t GetSpreadRecordCount(int type) const;
    // Option index: call and put ids of a strike.
    bool FindOption(const CString& underlying, std::uint32_t expiry, int strike, std::int32_t& call,
                    std::int32_t& put) const;

    // Whether the trade side reports the product tradable.
    static bool IsTradable(std::int32_t id);

private:
    void FillEntry(SymbolInfo& e, const DictItem& item);
    void AfterFirstDelivery(bool first);

    mutable CMyCriticalSection m_lock;
    std::map<std::int32_t, std::unique_ptr<SymbolInfo>> m_entries;
    std::map<std::int32_t, std::unique_ptr<SymbolInfo>> m_past;
    // Key and decimals by id for the per-quote look-ups, kept beside the entries.
    std::unordered_map<std::int32_t, std::pair<std::uint32_t, int>> m_fast;
    std::map<CString, std::map<std::uint32_t, std::map<int, std::pair<std::int32_t, std::int32_t>>>> m_options;
    std::vector<int> m_spreadTypes;
    std::map<int, std::vector<std::array<std::uint8_t, 12>>> m_spreads;
    std::atomic<unsigned> m_deliveries{0};
    std::atomic<bool> m_loaded{false};
    std::atomic<unsigned> m_version{0};

    mutable CMyCriticalSection m_payloadLock;
    std::vector<DictItem> m_payload;
};
