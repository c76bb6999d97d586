/*
 * Keeps the price bars of each product, one series per period, and serves windows of them to
 * charts. Bars come in three ways: SaveKLine merges delivered history, UpdateFromQuote and
 * UpdateFromQuotes extend the newest bars of four periods, and BuildPeriod derives the longer
 * periods from base bars when GetOneKLine reads them. m_lock guards the products. Quotes taken the
 * short way wait in a product's quoteSeries, so Settle must run before its bars are read or
 * changed. barsGeneration tells the quote path to forget its bar pointers; m_generation does the
 * same for product pointers held by callers.
 */
#include "data/KLineData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>

#include "core/MyAutoLock.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/MarketClock.h"

namespace {

std::uint32_t Minute(std::uint32_t t) { return t / 60 * 60; }

// The setting is read on first use and kept for the life of the process; -1 means not read yet.
// Two threads arriving together may both read it, which only stores the answer twice.
int KLine8Hour() {
    static std::atomic<int> v{-1};
    if (v.load() < 0) v = datasvc::ClientIni(u"FUNCCTL", u"kline-8hour", 1) != 0 ? 1 : 0;
    return v.load();
}

// The amount sits at a byte offset that depends on the market's class byte, so this is tied to the
// exact layout of PushedQuote. A value that is not finite becomes 0, since one added to a bar's
// running sum would spoil it for good.
float ClassAmount(const PushedQuote& q) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&q);
    float v = 0;
    switch (q.marketKey[2]) {
    case 1: std::memcpy(&v, b + 72, 4); break;
    case 2: std::memcpy(&v, b + 84, 4); break;
    case 3: std::memcpy(&v, b + 76, 4); break;
    default: v = 0;
    }
    return std::isfinite(v) ? v : 0.0f;
}

// The local mark separates bars made from quotes from delivered ones; SaveKLine and BuildPeriod
// decide by it.
KLineBar NewQuoteBar(std::uint32_t t, const PushedQuote& q) {
    KLineBar b;
    b.time = static_cast<std::int32_t>(t);
    b.open = b.high = b.low = b.close = q.price;
    b.volume = q.curVolume;
    b.amount = ClassAmount(q);
    SetBarIntVolume(b, s_nDataSeason);
    SetBarLocal(b, true);
    return b;
}

// The open stays as it was. UpdateLive does the same sums on its own arrays, so a change here has
// to be made there too.
void UpdateQuoteBar(KLineBar& b, const PushedQuote& q, float amount) {
    b.high = std::max(b.high, q.price);
    b.low = std::min(b.low, q.price);
    b.close = q.price;
    b.volume += q.curVolume;
    b.amount += amount;
    SetBarLocal(b, true);
}

void UpdateQuoteBar(KLineBar& b, const PushedQuote& q) { UpdateQuoteBar(b, q, ClassAmount(q)); }

// Compares hour and minute in market time with the start of each span; a product without a session
// has no span start.
bool IsSpanStart(std::int32_t id, std::uint32_t t) {
    TradeSession s;
    if (!CData::GetInstance()->GetTradeSession(0, id, &s)) return false;
    const int h = GetMarketHour(t), m = GetMarketMinute(t);
    for (int i = 0; i < s.spanCount; ++i)
        if (s.spans[i].startHour == h && s.spans[i].startMinute == m) return true;
    return false;
}

}  // namespace

bool CKLineData::HasProduct(std::int32_t id) const {
    CMyAutoLock l(m_lock);
    return m_products.count(static_cast<std::uint32_t>(id)) != 0;
}

std::size_t CKLineData::GetProductCount() const {
    CMyAutoLock l(m_lock);
    return m_products.size();
}

// The caller holds m_lock. Settling first writes back what quotes have left in quoteSeries, so the
// bars found are up to date.
KLineSeriesEntry* CKLineData::FindSeries(std::int32_t id, std::uint32_t key) {
    auto p = m_products.find(static_cast<std::uint32_t>(id));
    if (p == m_products.end()) return nullptr;
    p->second.quoteSeries.Settle();
    auto s = p->second.series.find(key);
    return s == p->second.series.end() ? nullptr : &s->second;
}

const KLineSeriesEntry* CKLineData::FindSeries(std::int32_t id, std::uint32_t key) const {
    // Settling changes the product even for a reader, which is why the const version goes through
    // the other one.
    return const_cast<CKLineData*>(this)->FindSeries(id, key);
}

bool CKLineData::GetSeriesBars(std::int32_t id, std::uint32_t key, std::vector<KLineBar>& out) const {
    CMyAutoLock l(m_lock);
    // Emptied before the look-up, so a false result leaves no bars of an earlier call.
    out.clear();
    const KLineSeriesEntry* s = FindSeries(id, key);
    if (!s) return false;
    for (const auto& [t, b] : s->bars) out.push_back(b);
    return true;
}

void CKLineData::ClearData() {
    ReleaseFormulars();  // saves the library, then frees the formulas
    CMyAutoLock l(m_lock);
    // The cache holds plain pointers into m_products and has to be emptied under the same lock;
    // the raised generation makes the slots callers keep stale.
    m_productCache.Clear();
    m_products.clear();
    ++m_generation;
}

// Called with m_lock held and before a product is added, so through SaveKLine the table settles at
// one above kMaxProducts.
void CKLineData::EvictOldestProduct() {
    if (m_products.size() <= kMaxProducts) return;
    // The least recently used; on a tie the lowest id, whatever the table's order.
    auto oldest = m_products.begin();
    for (auto it = m_products.begin(); it != m_products.end(); ++it)
        if (it->second.useStamp < oldest->second.useStamp ||
            (it->second.useStamp == oldest->second.useStamp && it->first < oldest->first))
            oldest = it;
    // Must come before the erase, which frees both the product the cache points to and the id used
    // here.
    m_productCache.Forget(oldest->first);
    m_products.erase(oldest);
    ++m_generation;
}

// Zero bounds switch off the skipping in BuildPeriod, so the next build goes through all base bars
// again.
void CKLineData::ResetBuiltRanges(Product& p) {
    for (auto& [key, s] : p.series) s.builtLow = s.builtHigh = 0;
}

// Merges a delivered block into one series. The bars follow the header directly, so the buffer
// must hold rec->count of them; a negative count is treated as none.
void CKLineData::SaveKLine(std::int32_t id, int period, const PushedKLine* rec) {
    if (!rec) return;
    {
        CMyAutoLock l(m_lock);
        auto it = m_products.find(static_cast<std::uint32_t>(id));
        if (it == m_products.end()) {
            EvictOldestProduct();
            it = m_products.emplace(static_cast<std::uint32_t>(id), Product()).first;
        }
        Product& p = it->second;
        // Pending quote values are written back before the merge: it compares against the bar the
        // quotes built, and may move the bars those values belong to.
        p.quoteSeries.Settle();
        p.useStamp = GetMarketTime();
        if (KLine8Hour()) p.useStamp -= 28800;
        // Bars may move in the merge, so the pointers kept for quotes are no longer good. The
        // changed number makes UpdateLive refuse and UpdateLocked look its bars up again.
        ++p.barsGeneration;
        KLineSeriesEntry& s = p.series[static_cast<std::uint32_t>(period)];
        ResetBuiltRanges(p);
        const auto* bars = reinterpret_cast<const KLineWireBar*>(rec + 1);
        const int count = std::max(rec->count, 0);
        // Order 0 runs from old to new, so the newest bar is the last one; otherwise it is the
        // first. An empty block in order 0 gives -1, which is not used: the loop does not run and
        // the last step checks count.
        const int newestIndex = rec->order == 0 ? count - 1 : 0;
        // The delivered bars go in with one merge (older bars put in one at a time would move
        // the newer ones up each time). Only the newest delivered bar may merge into a bar the
        // quotes built, and not when an earlier bar of the delivery has replaced it already.
        std::vector<std::pair<std::uint32_t, KLineBar>> delivered;
        delivered.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const KLineWireBar& w = bars[i];
            KLineBar b;
            bool merge = false;
            if (i == newestIndex && (rec->order == 0 || rec->order == 1)) {
                auto found = s.bars.find(w.time);
                merge = found != s.bars.end() && BarIsLocal(found->second);
                for (int j = 0; j < i && merge; ++j) merge = bars[j].time != w.time;
                if (merge) b = found->second;
            }
            if (merge) {
                // The delivered open, volume and amount win, the range covers both, and the close
                // stays with the quotes. A local bar with high 105, low 99, close 104 and a
                // delivered one with 103, 98, 101 give 105, 98, 104.
                b.open = w.open;
                b.high = std::max(b.high, w.high);
                b.low = std::min(b.low, w.low);
                b.volume = w.volume;
            } else {
                b.time = static_cast<std::int32_t>(w.time);
                b.open = w.open;
                b.high = w.high;
                b.low = w.low;
                b.close = w.close;
                b.volume = w.volume;
            }
            b.amount = w.amount;
            // Converting a float outside the int range, or one that is not a number, is undefined;
            // the bound of 2e9 stays below the largest int and anything beyond it is stored as 0.
            SetBarIntVolume(b, std::isfinite(w.volume) && std::fabs(w.volume) < 2e9f ? static_cast<std::int32_t>(w.volume) : 0);
            // Now a delivered bar: the next delivery of this time replaces it instead of merging.
            SetBarLocal(b, false);
            delivered.emplace_back(w.time, b);
        }
        s.bars.Merge(std::move(delivered));
        if (count > 0) s.newestDelivered = bars[newestIndex].time;
        Notify(DU_KLINE, id);
    }
    // Sent after the lock is released, unlike the product's own notice above.
    CData::GetInstance()->NotifyAllQuotes();
}

void CKLineData::UpdateFromQuote(std::int32_t id, const PushedQuote* q) {
    if (!q) return;
    CMyAutoLock l(m_lock);
    UpdateLocked(QuoteProduct(id), id, q, GetMarketTime());
}

// Finds or creates the product and remembers its address. That relies on m_products keeping its
// elements in place, and on whoever erases one telling the cache to forget it.
CKLineData::Product& CKLineData::QuoteProduct(std::int32_t id) {
    const auto key = static_cast<std::uint32_t>(id);
    if (Product* p = m_productCache.Find(key)) return *p;
    Product& p = m_products[key];
    m_productCache.Put(key, &p);
    return p;
}

// slots, if given, runs parallel to quotes and lets a caller keep the product found for each
// quote. A slot is good while its generation equals m_generation; true is returned when one was
// filled anew. The clock and the trading-time version are read once for the whole batch.
bool CKLineData::UpdateFromQuotes(const PushedQuote* const* quotes, std::size_t n, StoreSlot* slots) {
    if (n == 0) return false;
    bool slotsChanged = false;
    CMyAutoLock l(m_lock);
    const std::uint32_t now = GetMarketTime();
    const unsigned tradeTimesVersion = CData::GetInstance()->GetTradeTimesVersion();
    // The products of a block are found first and the part of them the usual quote updates
    // fetched ahead, so that the memory waits of different products overlap.
    constexpr std::size_t kBlock = 64;
    Product* products[kBlock];
    for (std::size_t from = 0; from < n; from += kBlock) {
        const std::size_t m = std::min(kBlock, n - from);
        for (std::size_t i = 0; i < m; ++i) {
            StoreSlot* slot = slots ? &slots[from + i] : nullptr;
            Product* p = nullptr;
            // An equal generation means no product has been erased since the slot was filled, so
            // its pointer still holds and the look-up is saved.
            if (slot && slot->generation == m_generation) {
                p = static_cast<Product*>(slot->entry);
            } else {
                p = &QuoteProduct(quotes[from + i]->productId);
                if (slot) {
                    *slot = StoreSlot{p, m_generation};
                    slotsChanged = true;
                }
            }
            products[i] = p;
            Prefetch(p);
        }
        for (std::size_t i = 0; i < m; ++i) {
            const PushedQuote* q = quotes[from + i];
            // A quote that misses the short way changes nothing there and goes the long way, which
            // also prepares the short way for the quotes after it.
            if (UpdateLive(*products[i], *q, now, tradeTimesVersion)) Notify(DU_KLINE_TICK, q->productId);
            else UpdateLocked(*products[i], q->productId, q, now);
        }
    }
    return slotsChanged;
}

// The short way: adds a quote to the newest bar of all four periods without touching the series.
// It applies only while the bars have not moved, the market clock is in the same minute and the
// trading times are unchanged. On false nothing has been altered, so the caller can pass the quote
// to UpdateLocked.
inline bool CKLineData::UpdateLive(Product& p, const PushedQuote& q, std::uint32_t now, unsigned tradeTimesVersion) {
    QuoteSeries& qs = p.quoteSeries;
    const std::uint32_t t = q.time;
    if (!qs.liveValid || qs.generation != p.barsGeneration || qs.dayMinute != now / 60 ||
        qs.dayVersion != tradeTimesVersion || !std::isfinite(q.price))
        return false;
    // Inside all four spans; a time of 0 or 0xFFFFFFFF is no time, whatever the spans say.
    if (t < qs.liveLo || t >= qs.liveHi || t == 0 || t == 0xFFFFFFFFu) return false;
    p.useStamp = now;
    // As UpdateQuoteBar does to each bar.
    const float price = q.price, curVolume = q.curVolume, amount = ClassAmount(q);
    for (int k = 0; k < 4; ++k) {
        qs.high[k] = std::max(qs.high[k], price);
        qs.low[k] = std::min(qs.low[k], price);
        qs.close[k] = price;
        qs.volume[k] += curVolume;
        qs.amount[k] += amount;
    }
    // Tells Settle that these values are newer than the bars.
    qs.liveDirty = true;
    return true;
}

// Takes one quote into the one-minute, five-minute, day and hour series, with m_lock held. Each
// period either adds to its newest bar or opens one, and notes the span of quote times for which
// that answer stays the same. Quotes without a usable time or a finite price are dropped.
void CKLineData::UpdateLocked(Product& p, std::int32_t id, const PushedQuote* q, std::uint32_t now) {
    const std::uint32_t t = q->time;
    if (t == 0 || t == 0xFFFFFFFFu || !std::isfinite(q->price)) return;
    CData* data = CData::GetInstance();
    // The usual quote lands inside the newest bar of all four periods, as worked out before: the
    // bars are updated without a question asked (the loop below would come to the same answer).
    if (UpdateLive(p, *q, now, data->GetTradeTimesVersion())) {
        Notify(DU_KLINE_TICK, id);
        return;
    }
    p.useStamp = now;
    QuoteSeries& qs = p.quoteSeries;
    // The loop below writes to the bars themselves, so the pending values must be in them first.
    qs.Settle();
    // The one- and five-minute periods ask the same session questions about the same minute:
    // each is answered once per quote, when first needed.
    const std::uint32_t m = Minute(t);
    unsigned tradeTimesVersion = 0;
    bool haveVersion = false;
    auto version = [&] {
        if (!haveVersion) {
            tradeTimesVersion = data->GetTradeTimesVersion();
            haveVersion = true;
        }
        return tradeTimesVersion;
    };
    // The product's bourse session as last looked up: good while the trading-time table is
    // unchanged and within the same minute of the market clock.
    auto bourseSession = [&] {
        if (p.sessionMinute != now / 60 || p.sessionVersion != version()) {
            p.sessionBourse = data->GetBourseSessionTimeAt(id, now, p.sessionHour, p.sessionMinuteOfHour,
                                                           &p.sessionEndHour, &p.sessionEndMinute);
            p.sessionVersion = version();
            p.sessionMinute = now / 60;
        }
        return p.sessionBourse;
    };
    // -1 stands for not asked yet, 0 and 1 for the answer.
    int outside = -1, spanStart = -1;
    // The test is made on the end of the quote's minute, m + 60: a quote at 10:15:20 is tested as
    // 10:16.
    auto isOutside = [&] {
        // A product with a bourse time has it as its one session span (as the session look-up
        // would find it, without the dictionary and table look-ups of every new bar).
        if (outside < 0)
            outside = bourseSession()
                          ? !IsTimeInSpan(m + 60, TradeSpan{static_cast<std::uint8_t>(p.sessionMinuteOfHour),
                                                            static_cast<std::uint8_t>(p.sessionHour),
                                                            static_cast<std::uint8_t>(p.sessionEndMinute),
                                                            static_cast<std::uint8_t>(p.sessionEndHour)})
                          : IsOutsideTradeSession(id, m + 60, 0);
        return outside == 1;
    };
    auto isSpanStart = [&] {
        if (spanStart < 0) spanStart = IsSpanStart(id, t) ? 1 : 0;
        return spanStart == 1;
    };
    // The place in this array is the index k of every per-period field in quoteSeries.
    static constexpr int kQuotePeriods[4] = {KP_1MIN, KP_5MIN, KP_DAY, KP_60MIN};
    // The local minute and hour of the quote come from one offset look-up; those of a bar's
    // time are kept while the bar stays the newest.
    long offsetT = 0;
    int offsetState = -1;
    auto fieldOfT = [&](std::int64_t unit, int modulo) {
        if (offsetState < 0) offsetState = GetLocalUtcOffset(t, offsetT) ? 1 : 0;
        return LocalFieldWithOffset(t, offsetState == 1, offsetT, unit, modulo);
    };
    // A bar's local minute or hour is kept per period and worked out again only when the newest
    // bar has another time.
    auto fieldOfBar = [&](int k, std::uint32_t lt, std::int64_t unit, int modulo) {
        if (qs.fieldTime[k] != lt || lt == 0) {
            long off = 0;
            const bool ok = GetLocalUtcOffset(lt, off);
            qs.field[k] = LocalFieldWithOffset(lt, ok, off, unit, modulo);
            qs.fieldTime[k] = lt;
        }
        return qs.field[k];
    };
    // The bars have been merged, dropped or built since the last quote, so the kept pointers must
    // go before the loop uses one.
    if (qs.generation != p.barsGeneration) {
        qs.ForgetBars();
        qs.generation = p.barsGeneration;
    }
    // Quote times that keep their answers: within one UTC hour (the local offset is taken per
    // hour) and one local minute or hour.
    const std::uint32_t hourStart = t / 3600 * 3600;
    // Relies on fieldOfT having set the offset, which the joins tests below do first. For unit 60,
    // t = 3725, offset 0 and a bar at 3780, the span is 3720 up to but not including 3780. The end
    // also stops at lt + 1, because a bar takes no quote later than its own time.
    auto localSpan = [&](std::uint32_t unit, std::uint32_t lt, int k) {
        const std::int64_t local = static_cast<std::int64_t>(t) + offsetT;
        if (offsetState != 1 || local < 0) return;
        const std::uint32_t start = t - static_cast<std::uint32_t>(local % unit);
        qs.lo[k] = std::max(start, hourStart);
        qs.hi[k] = std::min({start + unit, hourStart + 3600u, lt + 1u});
    };
    for (int k = 0; k < 4; ++k) {
        const int period = kQuotePeriods[k];
        // Inside the noted span the answer is known. The day's span depends on the session as
        // well, so it needs the same trading-time version and market minute.
        if (qs.lastKnown[k] && qs.last[k] && t >= qs.lo[k] && t < qs.hi[k] &&
            (period != KP_DAY || (qs.dayVersion == version() && qs.dayMinute == now / 60))) {
            UpdateQuoteBar(*qs.last[k], *q);
            continue;
        }
        // An empty span, so that the next quote asks again unless a step below fills it in.
        qs.lo[k] = qs.hi[k] = 0;
        auto series = [&]() -> KLineSeriesEntry& {
            // The series is created when a period first needs it, and its address is kept in
            // qs.entries.
            KLineSeriesEntry*& cached = qs.entries[k];
            if (!cached) cached = &p.series[static_cast<std::uint32_t>(period)];
            return *cached;
        };
        if (!qs.lastKnown[k]) {
            KLineSeriesEntry& s = series();
            qs.last[k] = s.bars.empty() ? nullptr : &s.bars.rbegin()->second;
            qs.lastKnown[k] = true;
        }
        KLineBar* last = qs.last[k];
        auto newBar = [&](std::uint32_t at) {
            auto& bars = series().bars;
            // A quote's new bar nearly always comes after the newest: it goes into the room at
            // the end of the series.
            bars.Put(at, NewQuoteBar(at, *q));
            // Read again from the end, since adding a bar can move the others, and a bar with an
            // earlier time does not become the newest.
            qs.last[k] = &bars.rbegin()->second;
        };
        if (period == KP_5MIN || period == KP_1MIN) {
            // Minute bars carry the end of their interval. For t = 1000 the five-minute bar runs
            // from 900 to 1200 and the one-minute bar from 960 to 1020, stamped 1200 and 1020.
            const std::uint32_t a = period == KP_5MIN ? t / 300 * 300 : Minute(t);
            const std::uint32_t e = a + (period == KP_5MIN ? 300 : 60);
            // Whether a quote at t goes into a bar of time lt, and if so the span of quote times
            // with the same answer.
            auto joins = [&](std::uint32_t lt) {
                // At t = 1000 a five-minute bar at 1200 fits, one at 900 does not, as it ended
                // where this interval begins. For one minute the bar's local minute must be the
                // one after the quote's: 10:59:20 goes into the bar of 11:00, since (59 + 1) % 60
                // is 0.
                if (period == KP_5MIN) {
                    if (!(a < Minute(lt) && Minute(lt) <= e)) return false;
                    qs.lo[k] = a;
                    qs.hi[k] = a + 300;
                    return true;
                }
                // The minute test alone would merge a quote an hour later into this bar.
                if (!(lt >= t && lt + 3600 > t && (fieldOfT(60, 60) + 1) % 60 == fieldOfBar(k, lt, 60, 60)))
                    return false;
                localSpan(60, lt, k);
                return true;
            };
            // A bar a quote opens is the one the next quotes of its span go into: the span is
            // worked out now, so that they take the short way at once.
            auto open = [&](std::uint32_t at) {
                newBar(at);
                joins(static_cast<std::uint32_t>(qs.last[k]->time));
            };
            // An empty series gets its first bar without a session check.
            if (!last) {
                open(e);
                continue;
            }
            const std::uint32_t lt = static_cast<std::uint32_t>(last->time);
            // A quote that does not fit the newest bar opens another one inside the session.
            // Outside it, only the start minute of a span is accepted; other quotes leave the
            // minute series alone.
            if (joins(lt)) {
                UpdateQuoteBar(*last, *q);
            } else if (!isOutside()) {
                open(e);
            } else if (isSpanStart()) {
                // Such an opening quote goes into a bar stamped with its own minute instead of the
                // end of the interval, and further quotes of that minute join it.
                if (Minute(lt) == m) UpdateQuoteBar(*last, *q);
                else newBar(m);
            }
        } else if (period == KP_60MIN) {
            // An hour bar fits when its local hour is the one after the quote's, 23 being followed
            // by 0; the limits on lt keep out the same hour of another day.
            auto joins = [&](std::uint32_t lt) {
                if (lt < t || lt + 7200 <= t || (fieldOfT(3600, 24) + 1) % 24 != fieldOfBar(k, lt, 3600, 24))
                    return false;
                localSpan(3600, lt, k);
                return true;
            };
            if (last && joins(static_cast<std::uint32_t>(last->time))) {
                UpdateQuoteBar(*last, *q);
            } else {
                // Stamped with the end of the hour: t = 7300 gives 10900 / 3600 * 3600 = 10800.
                // Calling joins afterwards notes the span for the following quotes.
                newBar((t + 3600) / 3600 * 3600);
                joins(static_cast<std::uint32_t>(qs.last[k]->time));
            }
        } else {
            // A product with a bourse time always has a session; only without one is the
            // session looked up to see whether the product is known at all.
            const bool bourse = bourseSession();
            const int h = p.sessionHour, mi = p.sessionMinuteOfHour;
            TradeSession session;
            if (!bourse && !data->GetTradeSessionAt(id, &session, t)) return;
            // The time is shifted back by the session start, so that the day changes where the
            // session begins; a start hour above 8 moves it on by a day. With t = 900000 and a
            // start of 9:30, d is 900000 - 34200 + 86400 = 952200 and the bar's day 950400. With a
            // start of 6:00, d is 878400 and the day 864000.
            std::int64_t d = t;
            if (bourse) {
                d = static_cast<std::int64_t>(t) - h * 3600 - mi * 60;
                if (h > 8) d += 86400;
            }
            const std::uint32_t day = static_cast<std::uint32_t>(d / 86400 * 86400);
            if (last && static_cast<std::uint32_t>(last->time) == day) UpdateQuoteBar(*last, *q);
            else newBar(day);
            // The span of the day's bar, also when the quote opened it.
            if (bourse && d >= 0 && static_cast<std::uint32_t>(qs.last[k]->time) == day) {
                // Every quote time whose shifted time falls in the same day gives this day.
                const std::int64_t lo = static_cast<std::int64_t>(t) - (d - static_cast<std::int64_t>(day));
                // A span that does not fit unsigned 32-bit times is not noted, and the day is then
                // worked out for each quote. In the 9:30 example lo is 900000 - 1800 = 898200.
                if (lo >= 0 && lo + 86400 <= 0xFFFFFFFFLL) {
                    qs.lo[k] = static_cast<std::uint32_t>(lo);
                    qs.hi[k] = static_cast<std::uint32_t>(lo + 86400);
                    // The span holds only for the session it was worked out from, so it carries
                    // that look-up's version and minute.
                    qs.dayVersion = p.sessionVersion;
                    qs.dayMinute = p.sessionMinute;
                }
            }
        }
    }
    // The short way updates all four bars blindly, so it is opened only when all four exist.
    bool all = true;
    for (int k = 0; k < 4 && all; ++k) all = qs.lastKnown[k] && qs.last[k];
    if (all) qs.TakeLive();
    else qs.liveValid = false;
    Notify(DU_KLINE_TICK, id);
}

// Works out one history request. num above 0 asks for bars from pos onwards, otherwise for bars
// back from it, and the sign of the record's count carries that direction. For a built period the
// amount is counted in base bars, as those are what is requested.
ReqKLineRecord CKLineData::MakeKLineRequest(std::int32_t reqId, std::uint32_t key, std::int32_t id, int period,
                                            std::uint32_t pos, int num, int n, std::uint32_t last) {
    MapPeriod(period, n);
    long long count = 0;
    long long start = pos;
    if (num > 0) {
        // Asks for more than the chart needs: 100 bars more going forward, with the start moved
        // 100 bars back for periods up to 35, or 30 more going backward.
        count = num + 100LL;
        if (period <= 35) start = static_cast<long long>(pos) - 100LL * GetBarSeconds(n, period);
    } else {
        count = num - 30LL;
    }
    const long long m = period >= 2 && period <= 17 ? GetBaseBarsPerBar(n, period) : 1;
    // At least 500 bars: num = 50 at one base bar each needs 150 and asks for 500. num = -200 at
    // 15 base bars each needs 230 * 15 = 3450, sent as -3450.
    long long amount = std::max(500LL, std::llabs(count) * m);
    // The count field has 16 bits: a long history asks for as much as fits rather than letting
    // the value wrap and turn the direction round.
    amount = std::min(amount, 32767LL);
    if (start < 0) start = 0;
    // Without a position the request starts 500 seconds past the market clock, so that the newest
    // bar falls inside it.
    if (start == 0) start = static_cast<long long>(GetMarketTime()) + 500;
    ReqKLineRecord r{};
    r.reqId = reqId;
    r.marketKey = static_cast<std::int32_t>(key);
    r.productId = id;
    r.startTime = static_cast<std::uint32_t>(start);
    r.count = static_cast<std::int16_t>(count <= 0 ? -amount : amount);
    r.basePeriod = GetBasePeriod(period);
    r.newestHeld = static_cast<std::int32_t>(last);
    return r;
}

// A request block names the earlier request it takes the place of, which is cancelled first, and
// brings its own new id; without a block an id is drawn here.
void CKLineData::RequestKLine(std::uint32_t key, std::int32_t id, int period, std::uint32_t pos, int num,
                              QuoteRequestBlock* req, int n, std::uint32_t last) {
    CDataInterface* di = CDataInterface::GetInstance();
    if (req && req->prevRequestId != 0 && di->HasMarket())
        di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(key), id, req->prevRequestId});
    const std::int32_t rid = req ? req->newRequestId : CDataInterface::NextRequestId();
    di->ReqKLine(MakeKLineRequest(rid, key, id, period, pos, num, n, last));
}

// Copies a window of bars into out. pos is a bar time, 0 meaning the newest; num of 0 or less
// shows that many bars ending at pos, above 0 that many starting there. Up to 1000 older bars go
// in ahead of the shown ones. With bRequest set, whatever is missing is asked for, so false can
// mean that the data is on its way and the caller should read again after the notice.
bool CKLineData::GetOneKLine(std::int32_t id, int period, std::uint32_t pos, int num, KLineSeries* out,
                             QuoteRequestBlock* req, bool bRequest, int n, bool bNoRefresh, bool bAlign) {
    if (!out) return false;
    if (bRequest) {
        WriteLog(4, u"CKLineData::GetOneKLine(), ID:%d, kind:%d, pos:%d, num:%d", id, period, static_cast<int>(pos), num);
        if (!bAlign) NotifyKLineRequest(KLineRequestNote{id, static_cast<std::int32_t>(pos), num > 0 ? 1 : -1});
    }
    MapPeriod(period, n);
    if (bAlign && period >= 1 && period <= 17) pos = AlignBarTime(pos, n, period);
    SymbolInfo info;
    // Looked up before m_lock is taken, so the dictionary's lock is not held inside this one.
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return false;
    out->name = info.strName;
    out->code = info.strCode;
    std::memcpy(out->marketKey, info.marketKey, 4);
    const std::uint32_t key = info.Key();
    const std::uint32_t seriesKey = SeriesKey(period, n);
    // A request went out that also brings the older bars a short read lacks.
    bool refreshSent = false;
    std::vector<KLineBar> copied;
    std::uint32_t newestDelivered = 0;
    int shown = 0, filled = 0, firstShown = 0, firstFilled = 0;
    {
        CMyAutoLock l(m_lock);
        out->firstShownIndex = 0;
        out->firstFilledIndex = 0;
        out->highVolume = 0;
        auto pit = m_products.find(static_cast<std::uint32_t>(id));
        if (pit == m_products.end()) {
            if (bRequest) RequestKLine(key, id, period, pos, num, req, n, 0);
            return false;
        }
        // Built periods are brought up to date on reading; this also creates their series when the
        // base bars are there.
        if (IsBuiltPeriod(period)) BuildPeriod(id, period, n);
        // Reading counts as use and keeps a product on show from being the next one evicted.
        pit->second.useStamp = GetMarketTime();
        KLineSeriesEntry* s = FindSeries(id, seriesKey);
        if (!s) {
            if (bRequest) RequestKLine(key, id, period, pos, num, req, n, 0);
            return false;
        }
        newestDelivered = s->newestDelivered;
        auto& bars = s->bars;
        if (pos == 0) {
            if (bRequest && !bNoRefresh) {
                RequestKLine(key, id, period, 0, num, req, n, newestDelivered);
                // A refresh from the newest bar held brings only the bars after it: a chart that
                // now needs more bars than it first asked for (made wider, zoomed out, or given
                // its kept bar width after its first load) still asks for the older ones below.
                refreshSent = newestDelivered == 0;
            }
            // Nothing follows the newest bar, so a forward read from there is at most a refresh.
            if (num > 0) return false;
        }
        auto at = pos == 0 ? (bars.empty() ? bars.end() : std::prev(bars.end())) : bars.find(pos);
        // Without bAlign the position must be the exact time of a held bar.
        if (pos != 0 && at == bars.end()) {
            if (bRequest) {
                RequestKLine(key, id, period, pos, num, req, n, 0);
                refreshSent = true;
            }
            if (!bAlign) return false;
            std::uint32_t probe = pos;
            for (int i = 1; i <= 9 && at == bars.end(); ++i) {
                // Looks for a later bar at growing distances, to get over breaks in trading. The
                // steps are 1, 2, 3, 8, 10, 18, 21, 32 and 36 bar lengths, so the places tried lie
                // 1, 3, 6, 14, 24, 42, 63, 95 and 131 bars after pos.
                probe += static_cast<std::uint32_t>(i * std::max(1, i / 2)) * GetBarSeconds(n, period);
                at = bars.find(probe);
            }
            if (at == bars.end()) return false;
        }
        if (at == bars.end()) return false;
        const int capacity = static_cast<int>(bars.size()) + 1000;
        // The buffer only grows. A large enough one keeps its contents, so slots outside the
        // filled range may hold bars of an earlier read; readers must go by the indices and
        // counts.
        if (static_cast<int>(out->bars.size()) < capacity) {
            // Unfilled slots are all-ones bytes.
            std::array<std::uint8_t, sizeof(KLineBar)> ones;
            ones.fill(0xFF);
            out->bars.assign(static_cast<std::size_t>(capacity), std::bit_cast<KLineBar>(ones));
        }
        const int size = static_cast<int>(out->bars.size());
        const int want = num <= 0 ? -num : num;
        if (num <= 0) {
            // Filled from the end of the buffer backward, so the last shown bar is in the last
            // slot. With 800 bars held, a buffer of 1800 and num = -200, all 800 are copied:
            // filling starts at 1000 and showing at 1600.
            int slot = size - 1, count = 0;
            for (auto it = at;; --it) {
                if (count >= want + 1000 || slot < 0) break;
                out->bars[static_cast<std::size_t>(slot)] = it->second;
                ++count;
                --slot;
                if (it == bars.begin()) break;
            }
            filled = count;
            shown = std::min(count, want);
            firstFilled = size - count;
            firstShown = size - shown;
        } else {
            // A forward window begins at the fixed slot 1000, which leaves the slots below it for
            // the older bars copied next.
            int forward = 0;
            for (auto it = at; it != bars.end() && forward < want && 1000 + forward < size; ++it, ++forward)
                out->bars[static_cast<std::size_t>(1000 + forward)] = it->second;
            int backward = 0;
            if (at != bars.begin())
                for (auto it = std::prev(at); backward < 1000; --it) {
                    out->bars[static_cast<std::size_t>(999 - backward)] = it->second;
                    ++backward;
                    if (it == bars.begin()) break;
                }
            shown = forward;
            filled = forward + backward;
            firstShown = 1000;
            firstFilled = 1000 - backward;
        }
        out->firstShownIndex = firstShown;
        out->firstFilledIndex = firstFilled;
        out->shownCount = shown;
        out->filledCount = filled;
        const std::uint32_t newest = bars.empty() ? 0 : bars.rbegin()->first;
        // Tells the caller whether the window's last bar is the newest one held.
        out->endsAtNewest = shown > 0 && static_cast<std::uint32_t>(out->bars[static_cast<std::size_t>(firstShown + shown - 1)].time) == newest ? 1 : 0;
    }
    out->highPrice = 0;
    // Starting values for the search; with num = 0 no bar is shown and they stay.
    out->lowPrice = 1000000;
    out->highVolume = 0;
    out->highAmount = 0;
    for (int i = firstShown; i < firstShown + shown; ++i) {
        const KLineBar& b = out->bars[static_cast<std::size_t>(i)];
        out->highPrice = std::max({out->highPrice, b.high, b.close});
        out->lowPrice = std::min({out->lowPrice, b.low, b.close});
        out->highVolume = std::max(out->highVolume, b.volume);
        out->highAmount = std::max(out->highAmount, b.amount);
    }
    out->firstShownTime = shown > 0 ? static_cast<std::uint32_t>(out->bars[static_cast<std::size_t>(firstShown)].time) : 0;
    const int want = num <= 0 ? -num : num;
    // Too few bars were held and no request sent so far would bring the rest.
    if (shown < want && bRequest && !refreshSent) {
        std::uint32_t from;
        if (num <= 0) {
            // Going back, the request starts at the oldest bar copied, not the oldest shown.
            from = filled > 0 ? static_cast<std::uint32_t>(out->bars[static_cast<std::size_t>(firstFilled)].time) : pos;
        } else {
            from = shown > 0 ? static_cast<std::uint32_t>(out->bars[static_cast<std::size_t>(firstShown + shown - 1)].time) : pos;
            // Bars after the newest delivered one came from quotes; starting no later than that
            // lets history replace them.
            if (newestDelivered && newestDelivered < from) from = newestDelivered;
        }
        RequestKLine(key, id, period, from, num, req, n, 0);
    }
    return true;
}

// Counts from one bar up to but not including the other: with bars at 60, 120 and 180, from 60 to
// 180 is 2. -1 means that the series or one of the two bars is not held; from should be the
// earlier time.
int CKLineData::CountBars(std::int32_t id, int period, std::uint32_t from, std::uint32_t to, int n) const {
    MapPeriod(period, n);
    CMyAutoLock l(m_lock);
    const KLineSeriesEntry* s = FindSeries(id, SeriesKey(period, n));
    if (!s) return -1;
    auto a = s->bars.find(from), b = s->bars.find(to);
    if (a == s->bars.end() || b == s->bars.end()) return -1;
    return static_cast<int>(std::distance(a, b));
}

// Moves along the held bars and stops at either end: with bars at 60, 120 and 180, offset 5 from
// 120 gives 180 and -1 gives 60. A time that is not held comes back unchanged.
std::uint32_t CKLineData::GetTimeByOffset(std::int32_t id, int period, std::uint32_t time, int offset, int n) const {
    MapPeriod(period, n);
    CMyAutoLock l(m_lock);
    const KLineSeriesEntry* s = FindSeries(id, SeriesKey(period, n));
    if (!s) return time;
    auto it = s->bars.find(time);
    if (it == s->bars.end()) return time;
    while (offset > 0 && std::next(it) != s->bars.end()) {
        ++it;
        --offset;
    }
    while (offset < 0 && it != s->bars.begin()) {
        --it;
        ++offset;
    }
    return it->first;
}

void CKLineData::DropSeries(std::int32_t id, std::uint32_t key) {
    CMyAutoLock l(m_lock);
    auto p = m_products.find(static_cast<std::uint32_t>(id));
    if (p == m_products.end()) return;
    // The order matters: pending values are written while their bars still exist, then the series
    // goes, and the reset drops the pointers into it.
    p->second.quoteSeries.Settle();
    p->second.series.erase(key);
    p->second.quoteSeries.Reset();
    ++p->second.barsGeneration;
    // A product without series is removed. The cache must forget it before the erase, and the
    // generation makes the slots of callers stale.
    if (p->second.series.empty()) {
        m_productCache.Forget(p->first);
        m_products.erase(p);
        ++m_generation;
    }
}

void CKLineData::ClearData(std::int32_t id, int period, int n) {
    MapPeriod(period, n);
    const bool built = IsBuiltPeriod(period);
    DropSeries(id, SeriesKey(period, n));
    // The base bars go as well, since the next read would otherwise build the same bars from them
    // again.
    if (built) DropSeries(id, static_cast<std::uint32_t>(GetBasePeriod(period)));
    CDataInterface* di = CDataInterface::GetInstance();
    if (di->HasHistory())
        di->ClearHistoryData(ClearDataRecord{0, built ? GetBasePeriod(period) : period, id});
}

// Gives the keys marked for the product, not the series held. True means that the product is
// known, even when no key is marked and out stays empty.
bool CKLineData::GetProductKeys(std::int32_t id, std::vector<int>* out) const {
    if (!out) return false;
    CMyAutoLock l(m_lock);
    out->clear();
    if (!m_products.count(static_cast<std::uint32_t>(id))) return false;
    auto it = m_marked.find(id);
    if (it != m_marked.end()) *out = it->second;
    return true;
}

// Adds one base bar to the bar being built. The time follows the newest base bar until the group
// closes; it is then rounded up to the end of the period and the bar stored, replacing one of the
// same time.
void CKLineData::MergeBaseBar(bool isFirst, bool closes, const KLineBar& c, KLineBar& bar, KLineSeriesEntry& built,
                              int period, int n) {
    if (isFirst) {
        bar = c;
        SetBarLocal(bar, true);
    } else {
        bar.high = std::max(bar.high, c.high);
        bar.low = std::min(bar.low, c.low);
        bar.close = c.close;
        bar.volume += c.volume;
        bar.amount += c.amount;
        bar.time = c.time;
    }
    if (closes) {
        bar.time = static_cast<std::int32_t>(CeilBarTime(static_cast<std::uint32_t>(bar.time), n, period));
        built.bars[static_cast<std::uint32_t>(bar.time)] = bar;
    }
}

// Builds a longer period from its base series: base bars are grouped until closesAfter ends the
// group, and each group becomes one bar. GetOneKLine calls this with m_lock already held, so the
// lock has to let the same thread in twice. False means that the period is not a built one or its
// base bars are not held.
bool CKLineData::BuildPeriod(std::int32_t id, int period, int n) {
    MapPeriod(period, n);
    if (!IsBuiltPeriod(period)) return false;
    CMyAutoLock l(m_lock);
    auto pit = m_products.find(static_cast<std::uint32_t>(id));
    if (pit == m_products.end()) return false;
    pit->second.quoteSeries.Settle();
    auto bit = pit->second.series.find(static_cast<std::uint32_t>(GetBasePeriod(period)));
    if (bit == pit->second.series.end()) return false;
    const KLineSeriesEntry& base = bit->second;
    ++pit->second.barsGeneration;
    // May insert a series while base refers to another, so the table must keep its elements in
    // place.
    KLineSeriesEntry& built = pit->second.series[SeriesKey(period, n)];
    const bool calendar = period == KP_WEEK || period == KP_MONTH || period == KP_YEAR || period == KP_NDAYS;
    // The newest calendar bar may be unfinished and change its time as days are added; it is taken
    // out and built again rather than left beside its successor.
    if (calendar && !built.bars.empty()) built.bars.erase(std::prev(built.bars.end()));
    built.newestDelivered = base.newestDelivered;
    // Stays two bars short of the finished range, so that the groups at its edge are built again
    // from complete base bars. With 900-second bars and an aligned end of 9000 the limit is 7200.
    const long long limit = static_cast<long long>(AlignBarTime(built.builtHigh, n, period)) -
                            2LL * GetBarSeconds(n, period);

    std::vector<const KLineBar*> bars;
    for (const auto& [t, b] : base.bars)
        if (t != 0) bars.push_back(&b);

    // Decides whether c is the last base bar of its group. Without a next bar it is, so the
    // unfinished newest group is stored too.
    auto closesAfter = [&](const KLineBar& c, const KLineBar* next, std::uint32_t start) {
        if (!next) return true;
        const std::uint32_t ct = static_cast<std::uint32_t>(c.time), nt = static_cast<std::uint32_t>(next->time);
        switch (period) {
        case KP_15MIN:
        case KP_30MIN: {
            const int k = period == KP_15MIN ? 15 : 30;
            // Closes on a full quarter or half hour, or when the next bar lies too far from the
            // start. For 15 minutes a next bar 1020 seconds on is 17 minutes away and closes the
            // group, one at 900 seconds does not.
            return GetLocalMinute(ct) % k == 0 || (nt - start) / 60 > static_cast<std::uint32_t>(k);
        }
        // The weekday falls when a new week begins, as from Friday to Monday.
        case KP_WEEK: return GetMarketWeekday(nt) < GetMarketWeekday(ct);
        case KP_MONTH: return GetMarketMonth(nt) != GetMarketMonth(ct) || GetMarketYear(nt) != GetMarketYear(ct);
        case KP_YEAR: return GetMarketYear(nt) != GetMarketYear(ct);
        // Day bars carry the start of their day: N of them fill the interval.
        case KP_NDAYS: return (nt - start) / 86400 >= static_cast<std::uint32_t>(n);
        // The check on n comes first, as a zero would otherwise divide; each base bar then makes a
        // bar of its own.
        case KP_NMINUTES: return n <= 0 || (ct / 60) % static_cast<std::uint32_t>(n) == 0 || (nt - start) / 60 > static_cast<std::uint32_t>(n);
        case KP_NHOURS: return n <= 0 || (ct / 3600) % static_cast<std::uint32_t>(n) == 0 || (nt - start) / 3600 > static_cast<std::uint32_t>(n);
        default: return true;
        }
    };

    bool haveCandidate = false, sawLocal = false;
    std::uint32_t candidateLow = 0, previous = 0, last = 0;
    std::size_t i = 0;
    while (i < bars.size()) {
        const KLineBar& b = *bars[i];
        const std::uint32_t bt = static_cast<std::uint32_t>(b.time);
        // Base bars inside the finished range are passed over. Both bounds must be set, which is
        // how ResetBuiltRanges forces a full build.
        if (built.builtLow != 0 && built.builtHigh != 0 && built.builtLow < bt && static_cast<long long>(bt) <= limit) {
            ++i;
            continue;
        }
        // Periods of fixed length measure gaps from the aligned start of their interval, the
        // others from their first base bar.
        std::uint32_t start = bt;
        if (period == KP_15MIN || period == KP_30MIN || period == KP_NDAYS || period == KP_NMINUTES || period == KP_NHOURS)
            start = AlignBarTime(bt, n, period);
        KLineBar bar;
        bool first = true;
        while (i < bars.size()) {
            const KLineBar& c = *bars[i];
            const KLineBar* next = i + 1 < bars.size() ? bars[i + 1] : nullptr;
            const bool closes = closesAfter(c, next, start);
            MergeBaseBar(first, closes, c, bar, built, period, n);
            first = false;
            ++i;
            if (closes) {
                if (!haveCandidate) {
                    candidateLow = static_cast<std::uint32_t>(bar.time);
                    haveCandidate = true;
                }
                // Once a group ends on a bar made from quotes, later groups no longer move the
                // finished range forward, because a delivery may still replace their base bars.
                if (BarIsLocal(c)) sawLocal = true;
                else if (!sawLocal) {
                    previous = last;
                    last = static_cast<std::uint32_t>(bar.time);
                }
                break;
            }
        }
    }
    // The range ends at the last but one of the delivered groups, since the last may be
    // incomplete: groups closing at 900, 1800 and 2700 leave builtHigh at 1800. The low bound only
    // moves down and the high one only up.
    if (haveCandidate && (built.builtLow == 0 || candidateLow < built.builtLow)) built.builtLow = candidateLow;
    if (previous > built.builtHigh) built.builtHigh = previous;
    return true;
}
