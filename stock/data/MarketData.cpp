/*
 * Holds the latest quote of each product and carries pushed quotes on to the tick, intraday and
 * K-line stores. A push is checked, mended, widened by the trading symbol's spread and merged into
 * the stored quote under m_lock; FeedStores then passes it on after the lock is released. Pages
 * from the server replace stored quotes whole and record which product stands at which list
 * position. Readers get copies with derived values such as change and ratios, and the list
 * functions sort those copies. Changed products are flagged as they arrive, and FlushChanges turns
 * the flags into notifications.
 */
#include "data/MarketData.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/MyAutoLock.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "data/FirstQuoteClock.h"
#include "platform/ProcessClock.h"

namespace {

// When the market store took its first quote since it was made or cleared (-1: none yet).
std::atomic<std::int64_t> g_firstQuoteMs{-1};

// Less than half a unit of the fourth decimal counts as zero. Unlike Near0, this does not take NaN
// for zero.
bool Zero4(float v) { return !std::isnan(v) && std::fabs(v) < 0.00005f; }
bool Near0(double v) { return std::isnan(v) || std::fabs(v) <= 1e-8; }
// The same for a float without widening it (no float lies between 1e-8f and 1e-8).
bool Near0(float v) { return std::isnan(v) || std::fabs(v) <= 1e-8f; }

// The reference price for change and ratios: the previous close, or the open when that is unset or
// zero. The open can be unset as well, so callers still test the result.
float Ref(const QuoteFields& q) {
    if (!IsNoValue(q.prevClose) && !Near0(q.prevClose)) return q.prevClose;
    return q.open;
}

// The third key byte is the class, which decides what the class-specific words of a quote mean.
int ClassOf(const std::uint8_t key[4]) { return key[2]; }

char StatusOf(const PushedQuote& q, int cls) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&q);
    if (cls == 1) return static_cast<char>(b[76]);
    if (cls == 2) return static_cast<char>(b[88]);
    if (cls == 3) return static_cast<char>(b[80]);
    return 0;
}

bool IsHaltStatus(char s) { return s == 'D' || s == 'M' || s == 'P' || s == 'X' || s == 'C'; }

float Area(const QuoteFields& q, int i) {
    float v;
    std::memcpy(&v, q.classArea + 4 * i, 4);
    return v;
}
void SetArea(QuoteFields& q, int i, float v) { std::memcpy(q.classArea + 4 * i, &v, 4); }

// The trading symbol as the feed thread may read it (the locked map).
CInterfaceLockSymbol::SymbolPtr Symbol(std::int32_t id) { return CInterfaceLockSymbol::GetInstance()->FindSymbol(id); }

// Four bytes of 0xFF read as a NaN, and every ordering comparison with NaN is false. That is why
// the code below tests for no value before it compares prices.
void FillNoValue(void* p, std::size_t n) { std::memset(p, 0xFF, n); }

// As bits, the floats in [0, 1e9) are exactly the words below 1e9's (NaN, infinities and
// negatives lie above), and -0 is the one other word in range. Every push is checked: words that
// fail add up to a nonzero sum of flags, so the seven checks take no branch.
constexpr std::uint32_t kPriceLimitBits = std::bit_cast<std::uint32_t>(1e9f);
std::uint32_t OutOfRange(float v) {
    const auto b = std::bit_cast<std::uint32_t>(v);
    // 1e9 itself is refused. A negative price has its sign bit set, which puts its word above the
    // limit; -0 is let through by the second test.
    return static_cast<std::uint32_t>(b >= kPriceLimitBits) & static_cast<std::uint32_t>(b != 0x80000000u);
}
// The day's open, high, low and previous close of a push are not merged (the stored quote makes
// its own from the prices); a feed may leave them at "no value", all bits set.
constexpr std::uint32_t kNoValueBits = 0xFFFFFFFFu;
std::uint32_t OutOfRangeUnlessUnset(float v) {
    return OutOfRange(v) & static_cast<std::uint32_t>(std::bit_cast<std::uint32_t>(v) != kNoValueBits);
}
}  // namespace

bool PushedPricesInRange(const PushedQuote& q) {
    return (OutOfRange(q.price) | OutOfRange(q.buy) | OutOfRange(q.sell) | OutOfRangeUnlessUnset(q.open) |
            OutOfRangeUnlessUnset(q.high) | OutOfRangeUnlessUnset(q.low) | OutOfRangeUnlessUnset(q.prevClose)) == 0;
}

void LogRefusedPush(const PushedQuote& q) {
    WriteLogLimitedF(LOG_LEVEL_WARNING, "feed: quote out of range", u"quote of product %d refused: price %f, buy %f, sell %f out of range",
                     q.productId, static_cast<double>(q.price), static_cast<double>(q.buy), static_cast<double>(q.sell));
}

// The offset is in bytes from the start of the quote and is not checked; it must leave room for
// four bytes.
float QuoteWord(const QuoteFields& q, int offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&q) + offset, 4);
    return v;
}

void SetQuoteWord(QuoteFields& q, int offset, float v) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(&q) + offset, &v, 4);
}

// A fresh record holds zeros, while ResetValues marks the same fields as having no value.
// GetOneMarket resets first, so a product without a quote reads as unset and not as a price of 0.
QuoteRecord::QuoteRecord() {
    std::memset(&quote, 0, sizeof quote);
    d1 = d2 = d3 = 0;
    std::memset(finance, 0, sizeof finance);
    std::memset(finance2, 0, sizeof finance2);
}

void QuoteRecord::ResetValues() {
    FillNoValue(&quote, sizeof quote);
    FillNoValue(&d1, 4);
    FillNoValue(&d2, 4);
    FillNoValue(&d3, 4);
    FillNoValue(finance, sizeof finance);
    FillNoValue(finance2, sizeof finance2);
}

float QuoteRecord::FinanceWord(int offset) const {
    float v;
    std::memcpy(&v, finance + offset, 4);
    return v;
}

double QuoteRecord::FinanceDouble24() const {
    double v;
    std::memcpy(&v, finance + 24, 8);
    return v;
}

void QuoteRecordPage::Clear() {
    // Code, name and market key keep their old contents; valid = 0 is what marks a row as empty.
    for (QuoteRecord& r : records) {
        std::memset(&r.quote, 0, sizeof r.quote);
        r.d1 = r.d2 = r.d3 = 0;
        std::memset(r.finance, 0, sizeof r.finance);
        std::memset(r.finance2, 0, sizeof r.finance2);
        r.productId = 0;
        r.valid = 0;
    }
    count = 0;
}

// Starting from no value makes the first push set open, high and low, and lets SaveFinance create
// an entry before any price is known.
CMarketData::StoredQuote::StoredQuote() {
    FillNoValue(&quote, sizeof quote);
    FillNoValue(finance, sizeof finance);
    FillNoValue(finance2, sizeof finance2);
    value100 = -1;
}

CMarketData::CMarketData() : m_scratch(50) {}
CMarketData::~CMarketData() = default;

bool CMarketData::HasQuote(std::int32_t id) const {
    CMyAutoLock l(m_lock);
    return m_quotes.count(static_cast<std::uint32_t>(id)) != 0;
}

std::size_t CMarketData::GetQuoteCount() const {
    CMyAutoLock l(m_lock);
    return m_quotes.size();
}

std::int64_t FirstStoredQuoteMs() { return g_firstQuoteMs.load(); }

std::size_t CMarketData::GetPendingChangeCount() const {
    CMyAutoLock l(m_lock);
    std::size_t n = 0;
    // FlushChanges switches entries off and leaves them in the map, so the map's size would count
    // too many.
    for (const auto& [id, on] : m_changed) n += on ? 1 : 0;
    return n;
}

bool CMarketData::GetSnapshot(std::int32_t& id, QuoteFields& out) const {
    CMyAutoLock l(m_lock);
    id = m_snapshotId;
    out = m_snapshot;
    return id != 0;
}

// Copies the stored quote and finance data into out and derives the remaining values there; the
// stored quote stays untouched. The caller must have set out->marketKey, since the class decides
// where the derived values go.
bool CMarketData::FillRecord(std::int32_t id, QuoteRecord* out) {
    // -1 stands for no trading symbol, and the prices then stay unrounded.
    std::int32_t digits = -1;
    if (auto sym = Symbol(id)) digits = sym->Digits;
    CMyAutoLock l(m_lock);
    auto it = m_quotes.find(static_cast<std::uint32_t>(id));
    if (it == m_quotes.end()) {
        WriteLog(5, u"GetOneMarket: id=%d, marketmap not FOUND. size=%d", id, static_cast<int>(m_quotes.size()));
        return false;
    }
    const StoredQuote& s = *it->second;
    out->quote = s.quote;
    std::memcpy(out->finance, s.finance, sizeof s.finance);
    std::memcpy(out->finance2, s.finance2, sizeof s.finance2);
    QuoteFields& q = out->quote;
    if (digits >= 0) {
        // Rounding comes before the calculations below, so that change and ratios agree with the
        // prices in the record.
        for (float* f : {&q.price, &q.buy, &q.sell, &q.high, &q.low, &q.prevClose, &q.open})
            if (!IsNoValue(*f)) *f = static_cast<float>(RoundPrice(digits, *f));
    }
    const float ref = Ref(q);
    const bool refOk = !IsNoValue(ref) && !Near0(ref);
    // With a previous close of 100 and a price of 102, the change is 2 and the ratio below 0.02.
    // Without a usable reference or price the change is 0.
    q.change = refOk && !IsNoValue(q.price) ? q.price - ref : 0.0f;
    const int cls = ClassOf(out->marketKey);
    const float none = NoValueFloat();
    auto ratio = [&] { return refOk ? (q.price - ref) / ref : none; };
    auto amplitude = [&] { return refOk && !Near0(q.high) ? (q.high - q.low) / ref : none; };
    if (cls == 1 || cls == 3) {
        // These two words are where ClassRatio looks for class 1 when a list is sorted by column
        // 14 or 17.
        SetQuoteWord(q, 76, ratio());
        SetQuoteWord(q, 80, amplitude());
        out->d1 = !Near0(q.volume) ? q.amount / q.volume : none;
        if (cls == 1) {
            const double turnoverBase = out->FinanceDouble24();
            // Turnover is a percentage, unlike the ratios, which are fractions. Column 276 sorts
            // by this word.
            SetQuoteWord(q, 72, !Near0(turnoverBase) ? static_cast<float>(q.volume / turnoverBase * 100) : 0.0f);
            const float pe = out->FinanceWord(32);
            const float v = !Near0(pe) && !IsNoValue(pe) ? q.price / pe : 0.0f;
            // The price divided by finance word 32 goes into finance word 20, which column 278
            // sorts by.
            std::memcpy(out->finance + 20, &v, 4);
        }
    } else if (cls == 2) {
        // Class 2 keeps its ratio and amplitude outside the quote, in d1 and d2, and ClassRatio
        // reads them there.
        out->d1 = ratio();
        out->d2 = amplitude();
        out->d3 = !Near0(q.volume) ? q.amount / q.volume : none;
    } else if (cls == 4 || cls == 8) {
        SetQuoteWord(q, 64, refOk ? (q.price - ref) / ref : 0.0f);
        SetQuoteWord(q, 68, refOk && !Near0(q.high) ? (q.high - q.low) / ref : 0.0f);
    }
    return true;
}

// Returns true only when a stored quote was found. For a product that is in the dictionary but has
// no quote yet, code, name, key and valid = 1 are filled in all the same and the prices stay at no
// value.
bool CMarketData::GetOneMarket(std::int32_t id, QuoteRecord* out, QuoteRequestBlock* req, bool bSubscribe) {
    if (!out) return false;
    out->ResetValues();
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return false;
    if (bSubscribe && req) {
        CDataInterface* di = CDataInterface::GetInstance();
        // The previous request is cancelled before the new one goes out under its own id.
        if (req->prevRequestId != 0)
            di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(info.Key()), id, req->prevRequestId});
        di->ReqZiXuan(req->newRequestId, {ZiXuanItem{id, static_cast<std::int32_t>(info.Key())}});
    }
    out->code = info.strCode;
    out->name = info.strName;
    std::memcpy(out->marketKey, info.marketKey, 3);
    out->marketKey[3] = 0;
    out->valid = 1;
    out->productId = id;
    out->reserved = 0;
    return FillRecord(id, out);
}

// The caller must hold m_lock. An entry that already exists is left as it is.
void CMarketData::AddOneMarket(std::int32_t id, const PushedQuote& q) {
    auto& slot = m_quotes[static_cast<std::uint32_t>(id)];
    if (slot) return;
    slot = std::make_unique<StoredQuote>();
    // A size of 1 after the insertion means that the store was empty, so this is the first quote
    // since it was made or cleared.
    if (m_quotes.size() == 1) g_firstQuoteMs.store(platform::MillisecondsSinceProcessStart());
    std::memcpy(&slot->quote, &q, sizeof(QuoteFields));
    slot->value100 = q.value100;
    WriteLog(4, u"AddOneMarket: nid=%d", id);
}

// A quote on its way into the stores: time mended, the trading symbol's spread applied (to the
// quote itself, which the caller handed over for that).
struct CMarketData::Incoming {
    PushedQuote* q = nullptr;
    std::int32_t id = 0;
    int cls = 0;
    char status = 0;
    bool spread = false;
    int symbolDigits = -1;
    float p0 = 0;  // the stored price before a push
    StoreSlot tickSlot, klineSlot;  // the stored quote's, when it has one
};

inline void CMarketData::Mend(std::int32_t id, PushedQuote& q, Incoming& in) {
    in.q = &q;
    in.id = id;
    // SavePushedQuotes reuses these records from chunk to chunk, so the values of an earlier quote
    // have to be cleared.
    in.p0 = 0;
    in.tickSlot = in.klineSlot = StoreSlot{};
    if (q.time == 0) {
        // A missing time becomes the no-value mark, which RollsDay ignores; a 0 must not look like
        // a quote from another trading day.
        q.time = 0xFFFFFFFFu;
        WriteLog(2, u"CMarketData::SaveOneMarket(), Market time is illegal!");
    }
    in.cls = q.marketKey[2];
    in.status = StatusOf(q, in.cls);
}

CMarketData::SpreadFacts CMarketData::MakeSpread(bool found, int digits, int s1, int s2) {
    SpreadFacts f;
    f.found = found;
    f.digits = found ? digits : -1;
    f.s1 = s1;
    f.s2 = s2;
    if (found) {
        // Turns points into price amounts once, so that each push only adds and subtracts. With 2
        // digits, s1 = 50 and s2 = 20, sell drops by 0.20 and buy rises by 0.30, so the two move
        // apart by the whole s1.
        const double scale = PowerOfTen(digits);
        f.sellDelta = s2 / scale;
        f.buyDelta = (s1 - s2) / scale;
    }
    return f;
}

namespace {
// Kept out of line, so that ApplySpread carries only the level test on the push path.
[[gnu::noinline, gnu::cold]] void LogSpread(int s1, int s2) { WriteLog(5, u"spread %d(%d)", s1, s2); }
}  // namespace

inline void CMarketData::ApplySpread(Incoming& in, const SpreadFacts& f) {
    in.spread = f.found;
    in.symbolDigits = f.digits;
    // Without a trading symbol the pushed buy and sell stay as they came.
    if (!f.found) return;
    if (GetLogLevel() >= 5) LogSpread(f.s1, f.s2);
    in.q->sell = static_cast<float>(in.q->sell - f.sellDelta);
    in.q->buy = static_cast<float>(in.q->buy + f.buyDelta);
}

// Does for a single quote what SavePushedQuotes spreads over a chunk. It returns false for a
// product the dictionary does not know, and the quote is then dropped. Mend has to run first
// because it sets in.q, which ApplySpread writes through.
bool CMarketData::Prepare(std::int32_t id, PushedQuote& q, Incoming& in) {
    Mend(id, q, in);
    std::uint32_t dictKey = 0;
    int dictDigits = 0;
    if (!CData::GetInstance()->GetDict().GetKeyAndDecimals(id, dictKey, dictDigits)) return false;
    int digits = -1, s1 = 0, s2 = 0;
    const bool found = CInterfaceLockSymbol::GetInstance()->GetDigitsAndSpread(id, digits, s1, s2);
    ApplySpread(in, MakeSpread(found, digits, s1, s2));
    return true;
}

// Tells whether the push lies in another trading day than the stored quote, for classes 4 and 8
// only. The caller must hold m_lock, because the day's bounds are cached in the stored quote.
inline bool CMarketData::RollsDay(StoredQuote& stored, const Incoming& in, std::int64_t settings) {
    const std::uint32_t t0 = stored.quote.time, t = in.q->time;
    if (in.cls != 4 && in.cls != 8) return false;
    if (t0 == 0 || t0 == 0xFFFFFFFFu || t == 0xFFFFFFFFu) return false;
    // The bounds are worked out again only when the settings changed or the stored time left the
    // cached day, so most pushes need just two comparisons.
    if (stored.daySettings != settings || t0 < stored.dayFrom || t0 >= stored.dayTo) {
        TradingDayBounds(t0, stored.dayFrom, stored.dayTo);
        stored.daySettings = settings;
    }
    // The upper bound is exclusive. A time before the day counts as another day too, just like one
    // after it.
    return t < stored.dayFrom || t >= stored.dayTo;
}

namespace {
[[gnu::noinline, gnu::cold]] void LogDayRoll(std::uint32_t t0, std::uint32_t t) {
    WriteLog(1, u"Clear forex local data. oldtime=%lld,newtime=%lld,oldday=%lld,newday=%lld", static_cast<long long>(t0),
             static_cast<long long>(t), static_cast<long long>(GetTradingDayStart(t0)),
             static_cast<long long>(GetTradingDayStart(t)));
}

// The quote that opens a new trading day: the market clock moves on to its time before the
// windows hear of the change, so that each of them loads the new day rather than the old one.
void RollDay(std::uint32_t time) {
    AdvanceMarketTime(time);
    // Both callers still hold m_lock at this point.
    CData::GetInstance()->ClearBourseData(8);
}
}  // namespace

inline void CMarketData::ApplyPush(StoredQuote& stored, Incoming& in, bool dayRoll) {
    const PushedQuote& q = *in.q;
    const int cls = in.cls;
    QuoteFields& s = stored.quote;
    // Taken before any change and also for halted products: FeedStores needs it to detect a first
    // price and to put a halted product's price back.
    in.p0 = s.price;
    // A halted class 1 product keeps its whole stored quote, time and volume included.
    if (cls == 1 && IsHaltStatus(in.status)) return;
    const std::uint32_t t0 = s.time;
    s.curVolume = q.curVolume;
    s.amount = q.amount;
    s.time = q.time;
    s.volume = q.volume;
    // The open is set once and then kept, since later pushes find a value there.
    if (IsNoValue(s.open) || Zero4(s.open)) s.open = q.price;
    if (IsNoValue(s.high) || q.price > s.high) s.high = q.price;
    // The low needs a zero test and the high does not: a positive price beats a high of 0 by
    // itself but would never get below a low of 0.
    if (IsNoValue(s.low) || Zero4(s.low) || s.low > q.price) s.low = q.price;
    // Every class takes the pushed price: a push is the product's latest trade, and a stock-like
    // product whose price stayed at its first page would show one price while its ticks move.
    s.price = q.price;
    // Buy and sell are replaced only when a trading symbol was found, but the extremes further
    // down follow the pushed values either way.
    if (in.spread) {
        s.buy = q.buy;
        s.sell = q.sell;
    }
    // Read after the open was filled in. On the first push of a product without a previous close,
    // the reference is the price just pushed and the change is 0.
    const float ref = Ref(s);
    s.change = !IsNoValue(ref) && !Near0(ref) ? s.price - ref : 0.0f;
    // The day's extremes of Buy and Sell.
    const float hb = Area(s, 0), lb = Area(s, 1), hs = Area(s, 2), ls = Area(s, 3);
    // Words 0 and 1 hold the highest and lowest buy, words 2 and 3 the highest and lowest sell. As
    // with the day's low, the lowest values also replace a stored 0.
    if (IsNoValue(hb) || q.buy > hb) SetArea(s, 0, q.buy);
    if (IsNoValue(lb) || Near0(lb) || lb > q.buy) SetArea(s, 1, q.buy);
    if (IsNoValue(hs) || q.sell > hs) SetArea(s, 2, q.sell);
    if (IsNoValue(ls) || Near0(ls) || ls > q.sell) SetArea(s, 3, q.sell);
    // Status characters exist only in class 1's layout; elsewhere the bytes hold the
    // lowest Sell, which a copy would corrupt.
    if (cls == 1) std::memcpy(s.classArea + 12, q.classArea + 12, 3);
    if (dayRoll) LogDayRoll(t0, q.time);
}

// Stores one quote; kind decides how. A push is merged field by field and handed to the other
// stores, while any other kind creates the product or overwrites its quote.
void CMarketData::SaveOneMarket(std::int32_t id, const PushedQuote& pushed, int kind) {
    // A copy, because mending and the spread change the quote and the caller's is const.
    PushedQuote q = pushed;
    Incoming in;
    if (!Prepare(id, q, in)) return;
    {
        CMyAutoLock l(m_lock);
        auto it = m_quotes.find(static_cast<std::uint32_t>(id));
        if (it == m_quotes.end()) {
            if (kind == QUOTE_PUSH) return;  // a push never creates a product
            AddOneMarket(id, q);
        } else if (kind == QUOTE_PUSH) {
            const bool dayRoll = RollsDay(*it->second, in, TradingDaySettings());
            ApplyPush(*it->second, in, dayRoll);
            in.tickSlot = it->second->tickSlot;
            in.klineSlot = it->second->klineSlot;
            if (dayRoll) RollDay(in.q->time);
        } else {
            QuoteFields& s = it->second->quote;
            // Without a trading symbol the stored buy and sell are kept, by writing them into the
            // copy before it overwrites the whole quote.
            if (!in.spread) {
                q.buy = s.buy;
                q.sell = s.sell;
            }
            std::memcpy(&s, &q, sizeof(QuoteFields));
        }
        // List items set no flag, as SaveMarketList announces the page itself.
        if (kind != QUOTE_LIST_ITEM) m_changed[id] = true;
    }
    // m_lock has been released here, so quote readers do not wait while the other stores work.
    if (kind != QUOTE_PUSH) return;
    Incoming* one = &in;
    FeedStores(&one, 1);
}

// The batch form of the QUOTE_PUSH path. It changes the caller's quotes in place and returns how
// many passed the range check, which includes those of products the store does not hold.
std::size_t CMarketData::SavePushedQuotes(PushedQuote* quotes, std::size_t count) {
    if (!quotes) return 0;
    std::size_t refused = 0;
    // Quotes go through in chunks: every store takes its lock once per chunk. A forex day roll
    // clears the ticks before its own quote's tick goes in, as one quote at a time would: the
    // quote that rolls the day starts a new chunk.
    Incoming in[kChunk];
    Incoming* stored[kChunk];
    std::size_t ready = 0;  // prepared and not yet stored, at the front of in
    std::size_t next = 0;
    while (next < count || ready > 0) {
        // Tops the chunk up behind the quotes that the last round held back, so the order of
        // arrival is kept.
        while (ready < kChunk && next < count) {
            PushedQuote& q = quotes[next++];
            if (!PushedPricesInRange(q)) {
                LogRefusedPush(q);
                ++refused;
                continue;
            }
            Mend(q.productId, q, in[ready++]);
            m_quoteCache.Prefetch(static_cast<std::uint32_t>(q.productId));
        }
        std::size_t taken = 0, n = 0;
        {
            CMyAutoLock l(m_lock);
            // What the stored quote remembers of the dictionary and the trading symbols holds
            // while neither has changed: most pushes need no look-up there.
            CDict& dict = CData::GetInstance()->GetDict();
            CInterfaceLockSymbol* symbols = CInterfaceLockSymbol::GetInstance();
            const unsigned dictVersion = dict.GetVersion(), symbolVersion = symbols->GetVersion();
            const std::int64_t daySettings = TradingDaySettings();
            // The chunk's stored quotes are found first and fetched ahead, so that the memory
            // waits of different products overlap.
            StoredQuote* records[kChunk];
            for (std::size_t i = 0; i < ready; ++i) {
                const auto id = static_cast<std::uint32_t>(in[i].id);
                // The cache holds plain pointers to quotes owned by m_quotes, so whatever removes
                // quotes must clear the cache as well, as ClearData does.
                StoredQuote* found = m_quoteCache.Find(id);
                if (!found) {
                    auto it = m_quotes.find(id);
                    if (it != m_quotes.end()) {
                        found = it->second.get();
                        m_quoteCache.Put(id, found);
                    }
                }
                records[i] = found;
                if (found)
                    for (std::size_t b = 0; b < kStoredQuoteHotBytes; b += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(found) + b, 1);
            }
            for (; taken < ready; ++taken) {
                Incoming& e = in[taken];
                if (!records[taken]) continue;  // a push never creates a product
                StoredQuote& s = *records[taken];
                // Asks the dictionary and the symbols again only after one of their versions
                // changed. That a product is unknown is remembered in the same way, so its pushes
                // are skipped cheaply until then.
                if (!s.factsKnown || s.dictVersion != dictVersion || s.symbolVersion != symbolVersion) {
                    std::uint32_t key = 0;
                    int decimals = 0;
                    s.inDict = dict.GetKeyAndDecimals(e.id, key, decimals);
                    int digits = -1, s1 = 0, s2 = 0;
                    const bool found = symbols->GetDigitsAndSpread(e.id, digits, s1, s2);
                    s.spread = MakeSpread(found, digits, s1, s2);
                    s.dictVersion = dictVersion;
                    s.symbolVersion = symbolVersion;
                    s.factsKnown = true;
                }
                if (!s.inDict) continue;
                const bool dayRoll = RollsDay(s, e, daySettings);
                // Suppose the fifth quote of a chunk rolls the day after four were stored: those
                // four go to the stores first, and the fifth leads the next round. There n is 0,
                // so it passes this test, and the loop always moves on.
                if (dayRoll && n > 0) break;
                ApplySpread(e, s.spread);
                ApplyPush(s, e, dayRoll);
                e.tickSlot = s.tickSlot;
                e.klineSlot = s.klineSlot;
                // The tick and K-line stores' entries are fetched while the rest of the chunk
                // goes into the quote store (a stale slot only fetches in vain): the tick entry's
                // stamp and series end, the K-line product's first line.
                if (const char* t = static_cast<const char*>(s.tickSlot.entry)) {
                    __builtin_prefetch(t, 1);
                    __builtin_prefetch(t + TickSeriesEntry::kQuoteBytes - 1, 1);
                }
                __builtin_prefetch(s.klineSlot.entry, 1);
                // Runs before FeedStores, so the old day's data is cleared before this quote's
                // tick is added.
                if (dayRoll) RollDay(e.q->time);
                // The flag saves a map access for each further push until FlushChanges clears it.
                if (!s.marked) {
                    s.marked = true;
                    m_changed[e.id] = true;
                }
                stored[n++] = &e;
            }
        }
        // The pointers in stored refer to places in the chunk, so this has to finish before the
        // loop below moves the held-back quotes.
        FeedStores(stored, n);
        // What the day roll held back moves to the front for the next chunk.
        for (std::size_t i = taken; i < ready; ++i) in[i - taken] = in[i];
        ready -= taken;
    }
    return count - refused;
}

// Hands stored pushes to the tick, intraday and K-line stores in that order, then asks the server
// for quotes where needed. The caller must not hold m_lock here, as it is taken again to write
// slots back. A run may have at most kChunk entries.
void CMarketData::FeedStores(Incoming* const* run, std::size_t n) {
    if (n == 0) return;
    CData* data = CData::GetInstance();
    const PushedQuote* quotes[kChunk];
    int digits[kChunk];
    PushedQuote* intraday[kChunk];
    std::size_t intradayCount = 0;
    // Every place below n is written before it is read: the slots are not zeroed first (two
    // kilobytes a chunk).
    union Slots {
        Slots() {}
        StoreSlot at[kChunk];
    } tickSlotsRaw, klineSlotsRaw;
    StoreSlot* const tickSlots = tickSlotsRaw.at;
    StoreSlot* const klineSlots = klineSlotsRaw.at;
    // Quotes after which the product's quote is asked for (its first price, or status "U").
    static_assert(kChunk <= 256);
    // Places in the run are kept as single bytes, which is why the chunk may not exceed 256.
    std::uint8_t asks[kChunk];
    std::size_t askCount = 0;
    // Quotes of halted or stopped products, whose price goes back to the stored one after the tick.
    std::uint8_t halts[kChunk];
    std::size_t haltCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Incoming& e = *run[i];
        quotes[i] = e.q;
        digits[i] = e.symbolDigits;
        tickSlots[i] = e.tickSlot;
        klineSlots[i] = e.klineSlot;
        // A halted product's bars and intraday points keep the stored price; a stopped one of
        // classes 2 and 3 gives no intraday point. Its tick has the pushed price.
        const bool stopped = (e.cls == 2 || e.cls == 3) && e.status != 0 && e.status != 1;
        const bool halt = stopped || (e.cls == 1 && IsHaltStatus(e.status));
        if (halt) halts[haltCount++] = static_cast<std::uint8_t>(i);
        if (!stopped) intraday[intradayCount++] = e.q;
        // A halt keeps the price it had, which is no first price.
        const float p0 = e.p0;
        // True when the stored price was unset or zero and the pushed one is neither.
        const bool firstPrice = !halt && (IsNoValue(p0) || Zero4(p0)) && !Zero4(e.q->price) && !IsNoValue(e.q->price);
        // Compares four bytes, so the status must be exactly "U" followed by three zero bytes.
        const bool upStatus = e.cls == 1 && std::memcmp(e.q->classArea + 12, "U\0\0\0", 4) == 0;
        if (firstPrice || upStatus) asks[askCount++] = static_cast<std::uint8_t>(i);
    }
    bool slotsChanged = data->GetDetailData().AddTicksFromQuotes(quotes, digits, n, tickSlots);
    // Must stay between the tick call and the next two. Ticks need the pushed price, and since all
    // the arrays point to the same quotes, this one write gives the stored price to both the
    // intraday and the K-line store.
    for (std::size_t h = 0; h < haltCount; ++h) run[halts[h]]->q->price = run[halts[h]]->p0;
    data->GetUptrendData().UpdateFromQuotes(intraday, intradayCount);
    slotsChanged |= data->GetKLineData().UpdateFromQuotes(quotes, n, klineSlots);
    // Slots that changed (a product new to a store, or a store that lost entries) go back to
    // the stored quotes; the product may have left the quote store meanwhile.
    if (slotsChanged) {
        CMyAutoLock l(m_lock);
        for (std::size_t i = 0; i < n; ++i) {
            // Quotes whose slots are unchanged need no look-up.
            if (tickSlots[i] == run[i]->tickSlot && klineSlots[i] == run[i]->klineSlot) continue;
            auto it = m_quotes.find(static_cast<std::uint32_t>(run[i]->id));
            if (it == m_quotes.end()) continue;
            it->second->tickSlot = tickSlots[i];
            it->second->klineSlot = klineSlots[i];
        }
    }
    for (std::size_t a = 0; a < askCount; ++a) {
        const Incoming& e = *run[asks[a]];
        std::uint32_t key = 0;
        int d = 0;
        if (!data->GetDict().GetKeyAndDecimals(e.id, key, d)) continue;
        CDataInterface* di = CDataInterface::GetInstance();
        // The request gets a fresh id and is cancelled under it straight away, so no caller has to
        // keep the id.
        const std::int32_t rid = CDataInterface::NextRequestId();
        di->ReqZiXuan(rid, {ZiXuanItem{e.id, static_cast<std::int32_t>(key)}});
        di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(key), e.id, rid});
    }
}

// Takes in a page of quotes; page->num of them must follow the header directly in memory. They are
// copied out one at a time, so their alignment does not matter.
void CMarketData::SaveMarketList(const MarketListPage* page, bool bNotify) {
    if (!page) return;
    const auto* raw = reinterpret_cast<const std::uint8_t*>(page + 1);
    auto item = [&](int i) {
        PushedQuote q;
        std::memcpy(&q, raw + static_cast<std::size_t>(i) * sizeof(PushedQuote), sizeof q);
        return q;
    };
    CInterfaceLockSymbol* symbols = CInterfaceLockSymbol::GetInstance();
    // This sequence number marks a single quote outside any list: no position is recorded and no
    // list notification goes out.
    if (page->seq == 0xFF) {
        if (page->num < 1) return;
        const PushedQuote q = item(0);
        if (symbols->FindSymbol(q.productId)) {
            SaveOneMarket(q.productId, q, QUOTE_SINGLE);
            MarkChanged(q.productId);
        }
        return;
    }
    const std::uint32_t bourse = page->bourse & 0xFFFFFF;
    const int n = CData::GetInstance()->GetFenLei().GetProductCount(bourse);
    {
        CMyAutoLock l(m_lock);
        auto& positions = m_index[page->bourse][page->seq];
        for (int i = 0; i < page->num; ++i) {
            // With order 2 the positions count from the end: of 100 products, the first item of
            // the first page gets 99. GetBourseMarkets uses the same formula, so both must change
            // together.
            const int p = page->order == 2 ? n - (page->pos + i) - 1 : page->pos + i;
            // The position is recorded for every item, although the loop below stores quotes only
            // for products with a trading symbol.
            positions[p] = item(i).productId;
        }
    }
    for (int i = 0; i < page->num; ++i) {
        const PushedQuote q = item(i);
        if (symbols->FindSymbol(q.productId)) SaveOneMarket(q.productId, q, QUOTE_LIST_ITEM);
    }
    if (page->num == 1) {
        const std::int32_t id = item(0).productId;
        MarkChanged(id);
        if (bNotify) {
            // A page with one item is announced by its product id, a longer one by its market.
            Notify(DU_MARKET_LIST, id);
            Notify(DU_ALL_QUOTES, -1);
        }
    } else if (bNotify) {
        Notify(DU_MARKET_LIST, static_cast<LPARAM>(page->bourse));
        Notify(DU_ALL_QUOTES, -1);
    }
    // Sent whatever bNotify says, so a waiting caller learns that the page has been handled.
    Notify(DU_MARKET_LIST_DONE, 0);
}

// The snapshot is a single slot beside the quote map: each call replaces the last one, and no
// stored quote changes.
bool CMarketData::SaveSnapshot(std::int32_t id, const PushedQuote& q) {
    {
        CMyAutoLock l(m_lock);
        std::memcpy(&m_snapshot, &q, sizeof m_snapshot);
        m_snapshotId = id;
    }
    Notify(DU_SNAPSHOT, id);
    return true;
}

void CMarketData::SaveFinance(const FinancePayload* rec) {
    if (!rec) return;
    const auto* items = reinterpret_cast<const FinanceItem*>(rec + 1);
    for (std::uint16_t i = 0; i < rec->count; ++i) {
        CMyAutoLock l(m_lock);
        auto& slot = m_quotes[static_cast<std::uint32_t>(items[i].productId)];
        // Finance data may arrive before the first quote. The entry made here has no prices, and
        // later pushes can then be merged into it.
        if (!slot) slot = std::make_unique<StoredQuote>();
        std::memcpy(slot->finance, items[i].data, 32);
        std::memcpy(slot->finance2, items[i].more, 8);
    }
}

void CMarketData::SetNominalPrice(std::int32_t id, const SpecialPriceRecord* rec) {
    if (!rec) return;
    {
        CMyAutoLock l(m_lock);
        auto it = m_quotes.find(static_cast<std::uint32_t>(id));
        if (it == m_quotes.end()) return;
        QuoteFields& s = it->second->quote;
        s.price = rec->price;
        s.change = s.price - s.prevClose;
    }
    // Called outside the block above, because MarkChanged takes m_lock itself.
    MarkChanged(id);
}

void CMarketData::SetFairPrice(std::int32_t id, const SpecialPriceRecord* rec) {
    if (!rec) return;
    {
        CMyAutoLock l(m_lock);
        auto it = m_quotes.find(static_cast<std::uint32_t>(id));
        if (it == m_quotes.end()) return;
        SetQuoteWord(it->second->quote, 68, rec->price);
        SetQuoteWord(it->second->quote, 80, rec->price2);
    }
    MarkChanged(id);
}

void CMarketData::SetSettlementPrice(std::int32_t id, const SpecialPriceRecord* rec) {
    if (!rec) return;
    {
        CMyAutoLock l(m_lock);
        auto it = m_quotes.find(static_cast<std::uint32_t>(id));
        if (it == m_quotes.end()) return;
        // For class 2, column 532 sorts by this word.
        SetQuoteWord(it->second->quote, 64, rec->price);
    }
    MarkChanged(id);
}

void CMarketData::MarkChanged(std::int32_t id) {
    CMyAutoLock l(m_lock);
    m_changed[id] = true;
}

// Sends two notifications for each product flagged since the last call, so a burst of pushes to
// one product is announced once. m_lock is held throughout, including while Notify runs.
void CMarketData::FlushChanges() {
    CMyAutoLock l(m_lock);
    std::vector<std::int32_t> ids;
    for (auto& [id, on] : m_changed)
        if (on) {
            ids.push_back(id);
            on = false;
            auto it = m_quotes.find(static_cast<std::uint32_t>(id));
            // Cleared under the same lock as the map flag. If it stayed set, SavePushedQuotes
            // would never flag the product again.
            if (it != m_quotes.end()) it->second->marked = false;
        }
    std::sort(ids.begin(), ids.end(), [](std::int32_t a, std::int32_t b) {
        // Ids sort as unsigned numbers, which puts negative ones after all positive ones.
        return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
    });
    for (std::int32_t id : ids) {
        Notify(DU_PRODUCT, id);
        Notify(DU_DETAIL_TICK, id);
    }
}

void CMarketData::RequestMarketList(std::uint32_t bourse, int seq, int order, std::uint16_t num,
                                    QuoteRequestBlock* req) {
    CDataInterface* di = CDataInterface::GetInstance();
    // The old request is cancelled even when no market is available; only the new request is
    // skipped then.
    if (req && req->prevRequestId != 0) di->ReqCancel(ReqCancelRecord{req->prevMarketKey, 0, req->prevRequestId});
    if (!di->HasMarket()) return;
    ReqMarketRecord r{req ? req->newRequestId : CDataInterface::NextRequestId(), bourse & 0xFFFFFF,
                      static_cast<std::uint16_t>(seq), static_cast<std::uint16_t>(order), 0, num};
    WriteLog(4, u"REQ Market, ID:%d, Bourse:%d, Seq:%d, Order:%d, Pos:%d, Num:%d", r.reqId,
             static_cast<int>(r.marketKey), seq, order, 0, static_cast<int>(num));
    di->ReqMarket(r);
}

void CMarketData::GetBourseMarkets(std::uint32_t bourse, int seq, int order, int pos, int num, QuoteRecordPage* page,
                                   QuoteRequestBlock* req, bool bRequest) {
    if (!page) return;
    (void)pos;
    num = std::clamp(num, 0, QuoteRecordPage::kSize);
    // Column 21 is the spread, which is sorted here from the rows of list 0.
    const int listSeq = seq == 21 ? 0 : seq;
    page->Clear();
    const int n = CData::GetInstance()->GetFenLei().GetProductCount(bourse);
    std::map<std::int32_t, std::int32_t> positions;
    bool known = false;
    {
        CMyAutoLock l(m_lock);
        auto b = m_index.find(bourse);
        if (b != m_index.end()) {
            auto s = b->second.find(static_cast<std::uint16_t>(listSeq));
            if (s != b->second.end()) {
                // Copied, so that m_lock is free again when GetOneMarket takes it for each row.
                positions = s->second;
                known = true;
            }
        }
    }
    // Until the server has sent this list the page stays empty, and the request made here is what
    // brings it.
    if (!known) {
        page->count = 0;
        if (bRequest) RequestMarketList(bourse, listSeq, order, static_cast<std::uint16_t>(num), req);
        return;
    }
    CData* data = CData::GetInstance();
    for (int i = 0; i < num; ++i) {
        QuoteRecord& r = page->records[i];
        r.valid = 0;
        r.row = i + 1;
        const int p = order == 2 ? n - i - 1 : i;
        auto it = positions.find(p);
        // A position that has not arrived leaves its row in place with valid = 0.
        if (it == positions.end()) continue;
        r.productId = it->second;
        if (GetOneMarket(it->second, &r, nullptr, false)) data->SetMarketGroupRow(bourse, it->second, i + 1);
    }
    const int sortable = std::min(n, QuoteRecordPage::kSize);
    if (seq == 21) {
        // The comparers take order in the upper 16 bits and column in the lower: order 1 with
        // column 21 is 65557.
        const std::uint32_t ctx = static_cast<std::uint32_t>(order) << 16 | 21u;
        std::stable_sort(page->records, page->records + std::min(sortable, num),
                         [ctx](const QuoteRecord& a, const QuoteRecord& b) { return CompareQuotes(ctx, a, b) < 0; });
    } else if ((bourse == 0x80304 || bourse == 0x80305) && seq == 0) {
        // Contracts and indices read in their name order as the market's own order; a list sorted
        // by a column keeps the server's order.
        const std::uint32_t ctx = static_cast<std::uint32_t>(order) << 16 | static_cast<std::uint32_t>(seq);
        std::stable_sort(page->records, page->records + std::min(sortable, num),
                         [ctx](const QuoteRecord& a, const QuoteRecord& b) { return CompareContractQuotes(ctx, a, b) < 0; });
    }
    // Counts all the requested rows, including those left empty, so readers have to look at valid.
    page->count = num;
    if (bRequest) RequestMarketList(bourse, listSeq, order, static_cast<std::uint16_t>(num), req);
}

void CMarketData::GetBlockMarkets(const CString& block, std::uint32_t key, int column, int order, int start, int num,
                                  QuoteRecordPage* page, QuoteRequestBlock* req, bool bRequest) {
    if (!page) return;
    page->Clear();
    // Goes on only when the lowest or the third byte of the key is 0xFF; for other keys the page
    // stays empty.
    if ((key & 0xFF) != 0xFF && ((key >> 16) & 0xFF) != 0xFF) return;
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const int n = zx.GetBlockCount(block);
    // The scratch rows are reused and only ever grow, so they may hold more than n. They are used
    // without a lock, so calls must not overlap.
    if (static_cast<int>(m_scratch.size()) < n) m_scratch.resize(static_cast<std::size_t>(n));
    std::vector<ZiXuanItem> ids;
    for (int i = 0; i < n; ++i) {
        QuoteRecord& r = m_scratch[static_cast<std::size_t>(i)];
        r.valid = 0;
        r.productId = 0;
        const std::int32_t id = zx.GetItemAt(block, i);
        if (!id) continue;
        // The position in the block, which column 26 sorts by. It is replaced by the display row
        // when the row is copied to the page.
        r.row = i;
        r.valid = GetOneMarket(id, &r, nullptr, false) ? 1 : 0;
        r.productId = id;
        // Products without a stored quote are included, so the request below can fetch them.
        ids.push_back(ZiXuanItem{id, static_cast<std::int32_t>(r.Key())});
    }
    if (bRequest && req) {
        CDataInterface* di = CDataInterface::GetInstance();
        if (req->prevRequestId != 0) di->ReqCancel(ReqCancelRecord{0, 0, req->prevRequestId});
        if (!ids.empty()) di->ReqZiXuan(req->newRequestId, ids);
    }
    const std::uint32_t ctx = static_cast<std::uint32_t>(order) << 16 | static_cast<std::uint32_t>(column);
    // Sorts only the first n rows; those behind them are left over from a larger block.
    std::stable_sort(m_scratch.begin(), m_scratch.begin() + n,
                     [ctx](const QuoteRecord& a, const QuoteRecord& b) { return CompareQuotes(ctx, a, b) < 0; });
    int copied = 0;
    num = std::min(num, QuoteRecordPage::kSize);
    // start counts sorted rows, including any without a quote, which are then passed over without
    // using up a place on the page.
    for (int i = std::max(start, 0); i < n && copied < num; ++i) {
        const QuoteRecord& s = m_scratch[static_cast<std::size_t>(i)];
        if (!s.valid) continue;
        QuoteRecord& d = page->records[copied];
        d = s;
        d.row = start + copied + 1;
        ++copied;
    }
    page->count = copied;
}

void CMarketData::PostReload() { Notify(DU_BOURSE_CLEARED, 0); }

void CMarketData::ClearData() {
    CMyAutoLock l(m_lock);
    // Cleared together with the quotes, as its pointers would otherwise outlive them. Change flags
    // and the snapshot are kept.
    m_quoteCache.Clear();
    m_quotes.clear();
    m_index.clear();
    g_firstQuoteMs.store(-1);
}

namespace {

int Cmp(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

// Puts the ratio or amplitude into v, from where FillRecord left it for that class. Class 3, and
// the amplitude of class 8, give 0.
int ClassRatio(const QuoteRecord& r, bool amplitude, float& v) {
    const int cls = r.marketKey[2];
    if (cls == 1) v = QuoteWord(r.quote, amplitude ? 80 : 76);
    else if (cls == 2) v = amplitude ? r.d2 : r.d1;
    else if (cls == 4 || (cls == 8 && !amplitude)) v = QuoteWord(r.quote, amplitude ? 68 : 64);
    else v = 0;
    return 0;
}

}  // namespace

int CMarketData::CompareQuotes(std::uint32_t context, const QuoteRecord& a, const QuoteRecord& b) {
    const int column = static_cast<int>(context & 0xFFFF);
    const int order = static_cast<int>(context >> 16);
    const bool fa = a.quote.sortFlag != 0, fb = b.quote.sortFlag != 0;
    // Flagged rows come first in either direction, because this result does not go through dir.
    if (fa != fb) return fa ? -1 : 1;
    // Order 1 sorts upwards, any other value downwards.
    auto dir = [order](int c) { return c == 0 ? 0 : (order == 1 ? c : -c); };
    // For columns that only one class has: its rows come first whatever the order, and rows of
    // other classes compare as equal, so a stable sort keeps their sequence.
    auto classOnly = [&](int cls, auto value) -> int {
        const bool ia = a.marketKey[2] == cls, ib = b.marketKey[2] == cls;
        if (ia != ib) return ia ? -1 : 1;
        if (!ia) return 0;
        return dir(Cmp(value(a), value(b)));
    };
    switch (column) {
    case 0: {
        // A shorter code is the smaller one, which puts "9" before "10" where plain text order
        // would not.
        if (a.code.GetLength() != b.code.GetLength()) return dir(a.code.GetLength() < b.code.GetLength() ? -1 : 1);
        return dir(a.code < b.code ? -1 : b.code < a.code ? 1 : 0);
    }
    case 1: return dir(Cmp(a.quote.price, b.quote.price));
    case 2: return dir(Cmp(a.quote.buy, b.quote.buy));
    case 3: return dir(Cmp(a.quote.sell, b.quote.sell));
    case 4: return dir(Cmp(a.quote.change, b.quote.change));
    case 5: return dir(Cmp(a.quote.time, b.quote.time));
    case 6: return dir(Cmp(a.quote.curVolume, b.quote.curVolume));
    case 7: return dir(Cmp(a.quote.volume, b.quote.volume));
    case 8: return dir(a.name < b.name ? -1 : b.name < a.name ? 1 : 0);
    case 9: return dir(Cmp(a.quote.open, b.quote.open));
    case 10: return dir(Cmp(a.quote.high, b.quote.high));
    case 11: return dir(Cmp(a.quote.low, b.quote.low));
    case 12: return dir(Cmp(a.quote.prevClose, b.quote.prevClose));
    case 13: return classOnly(1, [](const QuoteRecord& r) { return r.quote.amount; });
    case 14:
    case 17: {
        float va = 0, vb = 0;
        ClassRatio(a, column == 17, va);
        ClassRatio(b, column == 17, vb);
        return dir(Cmp(va, vb));
    }
    case 15: return dir(Cmp(a.FinanceWord(4), b.FinanceWord(4)));
    case 16: return dir(Cmp(a.FinanceWord(0), b.FinanceWord(0)));
    case 18: return dir(Cmp(a.quote.value48, b.quote.value48));
    case 19: return dir(Cmp(a.quote.value44, b.quote.value44));
    case 21: {
        // Whole points at the product's own decimals, then scaled to the quote decimals: prices
        // rounded to 4 decimals would lose the fifth of a 5-decimal pair (a 1.4 spread read as
        // 1 or 2 as the price moves), and whole points make equal spreads exactly equal.
        auto spread = [](const QuoteRecord& r) {
            const int n = CTradeData::GetInstance()->GetQuoteDecimals(r.productId);
            if (IsNoValue(r.quote.buy) || IsNoValue(r.quote.sell)) return 0.0;
            const auto sym = Symbol(r.productId);
            const int d = std::max(4, sym ? static_cast<int>(sym->Digits) : 4);
            const long long points = PriceDiffPoints(d, r.quote.buy, r.quote.sell);
            return PriceDiffScaled(n - d, static_cast<double>(points), 0.0);
        };
        const double sa = spread(a), sb = spread(b);
        // Spreads this close count as equal, and the stable sort then keeps the rows from changing
        // places.
        if (std::fabs(sa - sb) <= 1e-5) return 0;
        return dir(Cmp(sa, sb));
    }
    case 26: return dir(Cmp(a.row, b.row));
    case 276: return classOnly(1, [](const QuoteRecord& r) { return QuoteWord(r.quote, 72); });
    case 277: return classOnly(1, [](const QuoteRecord& r) { return r.FinanceWord(16); });
    case 278: return classOnly(1, [](const QuoteRecord& r) { return r.FinanceWord(20); });
    case 279: return classOnly(1, [](const QuoteRecord& r) { return QuoteWord(r.quote, 68); });
    case 280:
    case 281: return classOnly(1, [](const QuoteRecord& r) { return r.FinanceWord(8); });
    case 532: return classOnly(2, [](const QuoteRecord& r) { return QuoteWord(r.quote, 64); });
    case 533: return classOnly(2, [](const QuoteRecord& r) { return QuoteWord(r.quote, 72); });
    default: return 0;
    }
}

namespace {
CString EnglishName(const QuoteRecord& r) {
    SymbolInfo info;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(r.productId, &info) && !info.NameEng.IsEmpty()) return info.NameEng;
    return r.code;
}

// Taken by value because the name is changed to upper case for the comparison. The prefixes are
// tried in turn and the first match counts; a name that fits none has 10.
int IndexRank(CString name) {
    name.MakeUpper();
    int rank = 10;
    if (name.Find(u"HK") == 0) rank = 6;
    else if (name.Find(u"CHINA") == 0) rank = 5;
    else if (name.Find(u"JPN") == 0) rank = 4;
    else if (name.Find(u"DJ") == 0) rank = 3;
    else if (name.Find(u"SP") == 0) rank = 2;
    else if (name.Find(u"TECH") == 0) rank = 1;
    // Adding 100 keeps the prefix's rank while marking the name as bracketed: a bracketed HK name
    // has 106.
    if (name.Find(u"(") >= 0 && name.Find(u")") >= 0) rank += 100;
    return rank;
}
}  // namespace

// The context is not used, so the order is the same for either sort direction. Only the market of
// the first row is looked at, so both rows must come from the same list.
int CMarketData::CompareContractQuotes(std::uint32_t, const QuoteRecord& a, const QuoteRecord& b) {
    const std::uint32_t bourse = a.Key();
    if (bourse == 0x80304) {
        CString na, nb;
        FormatContractName(EnglishName(a), na);
        FormatContractName(EnglishName(b), nb);
        const bool fa = na.GetLength() == 5, fb = nb.GetLength() == 5;
        // Names of exactly five characters come before longer ones. If either name is shorter than
        // five, plain text order decides.
        if (fa != fb && (na.GetLength() >= 5 && nb.GetLength() >= 5)) return fa ? -1 : 1;
        return na < nb ? -1 : nb < na ? 1 : 0;
    }
    if (bourse == 0x80305) {
        const int ra = IndexRank(EnglishName(a)), rb = IndexRank(EnglishName(b));
        const bool pa = ra >= 100, pb = rb >= 100;
        if (pa != pb) return pa ? 1 : -1;
        // The higher rank comes first, so names without a known prefix (10) stand before HK (6)
        // and TECH (1). Bracketed names were already placed after all others above.
        if (ra != rb) return ra > rb ? -1 : 1;
        return 0;
    }
    return 0;
}
