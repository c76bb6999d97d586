// The tick store: tick-by-tick trades from the history interface, and between deliveries ticks
// built from real-time quotes.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/MyCriticalSection.h"
#include "data/IdCache.h"
#include "data/DataBase.h"
#include "data/NodePool.h"
#include "data/StoreSlot.h"
#include "data/TickSeries.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/CString.h"

struct QuoteRequestBlock;

struct TickList {
    std::vector<TickRecord> records;  // its size is the capacity
    int firstShownIndex = 0;
    int firstFilledIndex = 0;
    int shownCount = 0;
    int filledCount = 0;
    std::uint32_t newestIndex = 0;
    CString name;
    CString code;
    std::uint8_t marketKey[4] = {};
    void Reserve(std::size_t capacity);
};

struct TickSeriesEntry {
    // What a quote's tick reads and writes first, with the series' end: the first kQuoteBytes.
    static constexpr std::size_t kQuoteBytes = 40;
    std::uint32_t newest = 0;
    std::uint32_t useStamp = 0;
    // index -> tick; the last word is 0 server, 1 quote. A quote's tick keeps the pushed price
    // and, in extra[3], the decimals + 1 it is read at (0: as it stands): every quote is stored
    // but few ticks are ever read, so the rounding is left to the readers (ReadTick).
    TickSeries ticks;
    std::uint32_t firstContinuous = 0;
    std::uint32_t newestServer = 0;
};

class CDetailData : public CDataBase {
public:
    static constexpr std::size_t kMaxProducts = 100;
    // Ticks kept per product: a trading day at one tick a second. Quote-built ticks pile up until
    // the server delivers ticks, which may be never for a product nobody opens; past the bound
    // the oldest go (paging back asks the server for them again).
    static constexpr std::size_t kMaxTicksPerProduct = 86400;

    CDetailData() = default;
    ~CDetailData() override = default;

    bool GetOneDetail(std::int32_t id, int index, int num, TickList* out, QuoteRequestBlock* req, bool bRequest,
                      float minVolume = 0, float maxVolume = 0);
    bool SaveTicks(std::int32_t id, const PushedTicks* rec);
    // digits: the trading symbol's price decimals when the caller has them, -1 for none, -2 to
    // look them up here.
    void AddTickFromQuote(std::int32_t id, const PushedQuote& q, int digits = -2);
    // The same for a run of quotes (ids from the quotes), under one lock; digits as above, no -2.
    // slots (one a quote, or null): where each quote's product was last found here, used while
    // still good and brought up to date; true when one was.
    bool AddTicksFromQuotes(const PushedQuote* const* quotes, const int* digits, std::size_t n,
                            StoreSlot* slots = nullptr);
    bool IsStale(std::int32_t id, const PushedTicks* rec) const;
    void ClearProduct(std::int32_t id);
    void ClearBourseTicks(int kind);
    void ClearData() override;

    bool HasProduct(std::int32_t id) const;
    // A copy of the product's entry, its ticks as ReadTick gives them.
    bool GetEntry(std::int32_t id, TickSeriesEntry& out) const;
    // A stored tick as readers see it: a quote's tick at the decimals it was stored with.
    static TickRecord ReadTick(const TickRecord& stored);

private:
    void EvictOldestProduct();
    void AddTickLocked(std::int32_t id, const PushedQuote& q, int digits, std::uint32_t now);
    // Under m_lock: the product's entry, or null when it has none yet.
    TickSeriesEntry* FindEntryLocked(std::int32_t id);
    void AddTickTo(TickSeriesEntry& e, std::int32_t id, const PushedQuote& q, int digits, std::uint32_t now);
    void DropQuoteTicks(TickSeriesEntry& e);
    static void TrimTicks(TickSeriesEntry& e);
    void RequestTicks(std::uint32_t key, std::int32_t id, int pos, int num, QuoteRequestBlock* req, int last, int first);

    mutable CMyCriticalSection m_lock;
    // Its nodes come from the node pool (each product's first quote makes one).
    std::unordered_map<std::uint32_t, TickSeriesEntry, std::hash<std::uint32_t>, std::equal_to<std::uint32_t>,
                       nodepool::Allocator<std::pair<const std::uint32_t, TickSeriesEntry>>>
        m_products;  // looked up on every pushed quote
    IdCache<TickSeriesEntry> m_productCache;  // in front of m_products; forgotten with every erase
    std::uint64_t m_generation = 1;            // moved on with every erase (StoreSlot)
    bool m_pending = false;
    std::uint32_t m_lastBackfillIndex = 0;
};
