// The quote store: the current quote of every product, the market-list index and the change
// marks that the main frame flushes every 500 ms, so a product's quote reaches the windows at
// most twice a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

#include "core/MyCriticalSection.h"
#include "data/IdCache.h"
#include "data/DataBase.h"
#include "data/StoreSlot.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/CString.h"

enum QuoteKind : int { QUOTE_SINGLE = 1, QUOTE_PUSH = 2, QUOTE_LIST_ITEM = 4 };

// A pushed quote whose prices are not numbers, negative or beyond any price is refused (with a
// log line at most once a minute): the stored quote keeps its last good values.
bool PushedPricesInRange(const PushedQuote& q);
void LogRefusedPush(const PushedQuote& q);

#pragma pack(push, 1)
// The first 84 bytes of a pushed quote, as the store keeps them.
struct QuoteFields {
    float prevClose, open, high, low, price, curVolume, volume, amount, change, buy, sell, value44, value48;
    std::uint32_t time;
    std::int32_t sortFlag;
    std::uint8_t raw60[4];
    std::uint8_t classArea[16];  // stored: highest Buy, lowest Buy, highest Sell, lowest Sell
    std::uint8_t class3[4];
};
#pragma pack(pop)
static_assert(sizeof(QuoteFields) == 84);

// 32-bit word of the quote bytes at a byte offset (0-80).
float QuoteWord(const QuoteFields& q, int offset);
void SetQuoteWord(QuoteFields& q, int offset, float v);

struct QuoteRecord {
    QuoteFields quote;
    float d1, d2, d3;
    std::uint8_t finance[32];
    std::uint8_t finance2[8];
    std::int32_t productId = 0;
    CString name;
    CString code;
    std::int32_t reserved = 0;
    std::int32_t valid = 0;
    std::int32_t row = 0;
    std::uint8_t marketKey[4] = {};

    QuoteRecord();
    void ResetValues();  // every value to "no value"
    std::uint32_t Key() const { return marketKey[0] | marketKey[1] << 8 | marketKey[2] << 16; }
    float FinanceWord(int offset) const;
    double FinanceDouble24() const;
};

struct QuoteRecordPage {
    static constexpr int kSize = 1024;
    QuoteRecord records[kSize];
    std::int32_t count = 0;
    void Clear();
};

struct QuoteRequestBlock {
    std::int32_t prevRequestId = 0;
    std::int32_t prevMarketKey = 0;
    std::int32_t newRequestId = 0;
};

class CMarketData : public CDataBase {
public:
    CMarketData();
    ~CMarketData() override;

    bool GetOneMarket(std::int32_t id, QuoteRecord* out, QuoteRequestBlock* req, bool bSubscribe);
    void SaveOneMarket(std::int32_t id, const PushedQuote& q, int kind);
    // Pushes (QUOTE_PUSH) of a run that arrived together, in order: the same as SaveOneMarket for
    // each, with every store's lock taken once per chunk of the run. The quotes are mended in
    // place (time, spread, a halted product's price); those out of range are refused. Returns
    // how many were not.
    std::size_t SavePushedQuotes(PushedQuote* quotes, std::size_t count);
    void SaveMarketList(const MarketListPage* page, bool bNotify);
    bool SaveSnapshot(std::int32_t id, const PushedQuote& q);
    void SaveFinance(const FinancePayload* rec);
    void SetNominalPrice(std::int32_t id, const SpecialPriceRecord* rec);
    void SetFairPrice(std::int32_t id, const SpecialPriceRecord* rec);
    void SetSettlementPrice(std::int32_t id, const SpecialPriceRecord* rec);
    void MarkChanged(std::int32_t id);
    void FlushChanges();
    void GetBourseMarkets(std::uint32_t bourse, int seq, int order, int pos, int num, QuoteRecordPage* page,
                          QuoteRequestBlock* req, bool bRequest);
    void GetBlockMarkets(const CString& block, std::uint32_t key, int column, int order, int start, int num,
                         QuoteRecordPage* page, QuoteRequestBlock* req, bool bRequest);
    void RequestMarketList(std::uint32_t bourse, int seq, int order, std::uint16_t num, QuoteRequestBlock* req);
    void PostReload();
    void ClearData() override;

    bool HasQuote(std::int32_t id) const;
    std::size_t GetQuoteCount() const;
    bool GetSnapshot(std::int32_t& id, QuoteFields& out) const;
    std::size_t GetPendingChangeCount() const;

    static int CompareQuotes(std::uint32_t context, const QuoteRecord& a, const QuoteRecord& b);
    static int CompareContractQuotes(std::uint32_t context, const QuoteRecord& a, const QuoteRecord& b);

private:
    // The trading symbol's price decimals and spread, and what the spread does to Sell and Buy.
    struct SpreadFacts {
        bool found = false;
        int digits = -1, s1 = 0, s2 = 0;
        double sellDelta = 0, buyDelta = 0;
    };
    // What a push reads and writes comes first, in as few cache lines as it takes; the finance
    // figures, which pushes leave alone, at the end.
    struct alignas(64) StoredQuote {
        QuoteFields quote;
        bool marked = false;  // set in m_changed since the last flush
        // What the dictionary and the trading symbols said of the product, and their versions
        // then: asked again only when either has changed.
        bool factsKnown = false;
        unsigned dictVersion = 0, symbolVersion = 0;
        bool inDict = false;
        SpreadFacts spread;
        // The trading day of the stored quote's time, as [dayFrom, dayTo), and the day settings it
        // was worked out with: a push inside it keeps the day without a division.
        std::int64_t dayFrom = 0, dayTo = 0;
        std::int64_t daySettings = -1;
        // Where the tick and K-line stores keep the product: one look-up here finds all three.
        StoreSlot tickSlot, klineSlot;
        std::int32_t value100;
        std::uint8_t finance[32];
        std::uint8_t finance2[8];
        StoredQuote();
    };
    static constexpr std::size_t kStoredQuoteHotBytes = offsetof(StoredQuote, value100);
    struct Incoming;
    static constexpr std::size_t kChunk = 64;
    // The quote as stored: time mended, the trading symbol's spread applied.
    static void Mend(std::int32_t id, PushedQuote& q, Incoming& in);
    static SpreadFacts MakeSpread(bool found, int digits, int s1, int s2);
    static void ApplySpread(Incoming& in, const SpreadFacts& f);
    // False when the dictionary does not know the product.
    static bool Prepare(std::int32_t id, PushedQuote& q, Incoming& in);
    // Whether the push starts a new forex trading day (its ticks are then cleared); settings:
    // TradingDaySettings() as the caller took it.
    static bool RollsDay(StoredQuote& stored, const Incoming& in, std::int64_t settings);
    // Under m_lock.
    static void ApplyPush(StoredQuote& stored, Incoming& in, bool dayRoll);
    // The tick, intraday and K-line stores and the first-price requests, after the quote store.
    // The stores' slots that changed go back to the stored quotes.
    void FeedStores(Incoming* const* run, std::size_t n);
    void AddOneMarket(std::int32_t id, const PushedQuote& q);
    bool FillRecord(std::int32_t id, QuoteRecord* out);

    mutable CMyCriticalSection m_lock;
    std::unordered_map<std::uint32_t, std::unique_ptr<StoredQuote>> m_quotes;  // looked up on every pushed quote
    IdCache<StoredQuote> m_quoteCache;  // in front of m_quotes; products leave only with ClearData
    std::map<std::uint32_t, std::map<std::uint16_t, std::map<std::int32_t, std::int32_t>>> m_index;
    std::vector<QuoteRecord> m_scratch;
    QuoteFields m_snapshot{};
    std::int32_t m_snapshotId = 0;
    std::unordered_map<std::int32_t, bool> m_changed;  // flushed in ascending id order
};
