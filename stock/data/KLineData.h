// The K-line store: bars of every product and period a chart asked for, the newest bar of the four
// quote-fed periods kept current from real-time quotes, and larger periods built from their base.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/MyCriticalSection.h"
#include "data/CKLineFormulas.h"
#include "data/DataBase.h"
#include "data/IdCache.h"
#include "data/KLinePeriod.h"
#include "data/NodePool.h"
#include "data/StoreSlot.h"
#include "data/TickSeries.h"
#include "formula/KLineBar.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/CString.h"

struct QuoteRequestBlock;

// The bar's integer volume and local flag live in the bar record's last two words.
inline std::int32_t BarIntVolume(const KLineBar& b) { return static_cast<std::int32_t>(b.field8); }
inline void SetBarIntVolume(KLineBar& b, std::int32_t v) { b.field8 = static_cast<std::uint32_t>(v); }
inline bool BarIsLocal(const KLineBar& b) { return b.field9 == 1; }
inline void SetBarLocal(KLineBar& b, bool local) { b.field9 = local ? 1u : 0u; }

// The caller's window of bars.
struct KLineSeries {
    std::vector<KLineBar> bars;  // its size is the capacity
    std::uint32_t firstShownTime = 0;
    int shownCount = 0;
    int filledCount = 0;
    int firstShownIndex = 0;
    int firstFilledIndex = 0;
    std::uint8_t endsAtNewest = 0;
    float highPrice = 0, lowPrice = 0, highVolume = 0, highAmount = 0;
    CString name;
    CString code;
    std::uint8_t marketKey[4] = {};
};

// The series' and products' table nodes come from the node pool: a product's first quote makes
// one node per quote-fed period.
template <class K, class V>
using PooledMap = std::map<K, V, std::less<K>, nodepool::Allocator<std::pair<const K, V>>>;

struct KLineSeriesEntry {
    // By bar time; a bar's time is its key.
    ChunkSeries<KLineBar> bars;
    std::uint32_t newestDelivered = 0;
    std::uint32_t builtLow = 0;
    std::uint32_t builtHigh = 0;
};

// The store also keeps the indicator formulas and computes them (CKLineFormulas).
class CKLineData : public CDataBase, public CKLineFormulas {
public:
    static constexpr std::size_t kMaxProducts = 100;

    CKLineData() = default;
    ~CKLineData() override = default;

    // Loads the formula library.
    bool Init() override { return InitFormulars(); }
    void ClearData() override;

    bool GetOneKLine(std::int32_t id, int period, std::uint32_t pos, int num, KLineSeries* out, QuoteRequestBlock* req,
                     bool bRequest, int n = 0, bool bNoRefresh = false, bool bAlign = false);
    void SaveKLine(std::int32_t id, int period, const PushedKLine* rec);
    void UpdateFromQuote(std::int32_t id, const PushedQuote* q);
    // The same for a run of quotes (ids from the quotes), under one lock. slots (one a quote, or
    // null): where each quote's product was last found here, used while still good and brought
    // up to date; true when one was.
    bool UpdateFromQuotes(const PushedQuote* const* quotes, std::size_t n, StoreSlot* slots = nullptr);
    int CountBars(std::int32_t id, int period, std::uint32_t from, std::uint32_t to, int n = 0) const;
    std::uint32_t GetTimeByOffset(std::int32_t id, int period, std::uint32_t time, int offset, int n = 0) const;
    void ClearData(std::int32_t id, int period, int n);
    void DropSeries(std::int32_t id, std::uint32_t key);
    bool GetProductKeys(std::int32_t id, std::vector<int>* out) const;
    bool BuildPeriod(std::int32_t id, int period, int n);
    void MergeBaseBar(bool isFirst, bool closes, const KLineBar& c, KLineBar& bar, KLineSeriesEntry& built, int period,
                      int n);

    // Copies of stored bars (tests, the indicator code).
    bool GetSeriesBars(std::int32_t id, std::uint32_t key, std::vector<KLineBar>& out) const;
    bool HasProduct(std::int32_t id) const;
    std::size_t GetProductCount() const;
    // The request the store would send (exposed for checks of the count arithmetic).
    static ReqKLineRecord MakeKLineRequest(std::int32_t reqId, std::uint32_t key, std::int32_t id, int period,
                                           std::uint32_t pos, int num, int n, std::uint32_t last);

private:
    // The four quote-fed series of a product and their newest bars, found once rather than on
    // every quote. The bars are trusted while the product's bar generation is unchanged (any
    // change of its bars other than by quotes moves it on). A copy starts empty: the pointers
    // belong to the product's own series.
    struct QuoteSeries {
        // What the usual quote reads and writes, in the product's first two cache lines (after
        // its stamp and generation): the checks, the quote times that update all four newest
        // bars and the working copies of what a quote changes in them.
        bool liveValid = false;
        bool liveDirty = false;
        std::uint32_t generation = 0;
        // The day bar's span also needs the trading-time table version and market minute it
        // was worked out with.
        unsigned dayVersion = 0;
        // Quote times [liveLo, liveHi) inside all four spans below.
        std::uint32_t liveLo = 0, liveHi = 0;
        std::int64_t dayMinute = -1;
        // High, low, close, volume and amount of the four newest bars, a field at a time so that
        // a quote updates the four bars together; written back to the series (Settle) before
        // anything else reads or changes them. Quotes set a bar's local flag, and the bars'
        // other fields do not change while the copies are in use.
        float high[4] = {}, low[4] = {}, close[4] = {}, volume[4] = {}, amount[4] = {};
        // Quote times [lo, hi) that update the newest bar of each period without a question
        // asked (the answer is worked out for the whole span once).
        std::uint32_t lo[4] = {}, hi[4] = {};
        KLineSeriesEntry* entries[4] = {};
        KLineBar* last[4] = {};
        bool lastKnown[4] = {};
        // The local minute (one-minute bars) or hour (hour bars) of a bar time, kept with the
        // time it belongs to.
        std::uint32_t fieldTime[4] = {};
        int field[4] = {};
        QuoteSeries() = default;
        QuoteSeries(const QuoteSeries&) {}
        QuoteSeries& operator=(const QuoteSeries&) {
            Reset();
            return *this;
        }
        void Reset() {
            for (int k = 0; k < 4; ++k) entries[k] = nullptr;
            ForgetBars();
        }
        // The working copies taken from the four newest bars, the quote times of all four spans.
        void TakeLive() {
            liveLo = 0;
            liveHi = 0xFFFFFFFFu;
            for (int k = 0; k < 4; ++k) {
                const KLineBar& b = *last[k];
                high[k] = b.high;
                low[k] = b.low;
                close[k] = b.close;
                volume[k] = b.volume;
                amount[k] = b.amount;
                liveLo = std::max(liveLo, lo[k]);
                liveHi = std::min(liveHi, hi[k]);
            }
            liveDirty = false;
            liveValid = true;
        }
        // The working copies back into the series; the next quote takes the long way once.
        void Settle() {
            if (liveDirty)
                for (int k = 0; k < 4; ++k)
                    if (KLineBar* b = last[k]) {
                        b->high = high[k];
                        b->low = low[k];
                        b->close = close[k];
                        b->volume = volume[k];
                        b->amount = amount[k];
                        SetBarLocal(*b, true);
                    }
            liveDirty = liveValid = false;
        }
        void ForgetBars() {
            liveDirty = liveValid = false;
            for (int k = 0; k < 4; ++k) {
                last[k] = nullptr;
                lastKnown[k] = false;
                lo[k] = hi[k] = 0;
            }
        }
    };
    // The stamp, the generation and the quote series' hot part start a cache line.
    struct alignas(64) Product {
        std::uint32_t useStamp = 0;
        std::uint32_t barsGeneration = 0;
        QuoteSeries quoteSeries;  // reset whenever a series is erased
        PooledMap<std::uint32_t, KLineSeriesEntry> series;
        // The product's bourse session (start and end) as last looked up: good while the
        // trading-time table is unchanged and within the same minute of the market clock.
        unsigned sessionVersion = 0;
        std::int64_t sessionMinute = -1;
        bool sessionBourse = false;
        int sessionHour = 0, sessionMinuteOfHour = 0;
        int sessionEndHour = 0, sessionEndMinute = 0;
    };
    void RequestKLine(std::uint32_t key, std::int32_t id, int period, std::uint32_t pos, int num,
                      QuoteRequestBlock* req, int n, std::uint32_t last);
    void EvictOldestProduct();
    // The product of an id, created when absent (under m_lock).
    Product& QuoteProduct(std::int32_t id);
    void UpdateLocked(Product& p, std::int32_t id, const PushedQuote* q, std::uint32_t now);
    // The usual quote: inside the newest bar of all four periods, as worked out before. False
    // (nothing done) when the long way is needed.
    static bool UpdateLive(Product& p, const PushedQuote& q, std::uint32_t now, unsigned tradeTimesVersion);
    // Fetches ahead what the usual quote of a product updates: its stamp up to the end of the
    // working copies.
    static void Prefetch(const Product* p) {
        const char* a = reinterpret_cast<const char*>(p);
        const char* to = reinterpret_cast<const char*>(std::end(p->quoteSeries.amount));
        for (; a < to; a += 64) __builtin_prefetch(a, 1);
    }
    void ResetBuiltRanges(Product& p);
    KLineSeriesEntry* FindSeries(std::int32_t id, std::uint32_t key);
    const KLineSeriesEntry* FindSeries(std::int32_t id, std::uint32_t key) const;

    mutable CMyCriticalSection m_lock;
    // Looked up on every pushed quote.
    std::unordered_map<std::uint32_t, Product, std::hash<std::uint32_t>, std::equal_to<std::uint32_t>,
                       nodepool::Allocator<std::pair<const std::uint32_t, Product>>>
        m_products;
    IdCache<Product> m_productCache;  // in front of m_products; forgotten with every erase
    std::uint64_t m_generation = 1;    // moved on with every erase (StoreSlot)
    std::map<std::int32_t, std::vector<int>> m_marked;
};
