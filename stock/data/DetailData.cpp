/*
 * Keeps a series of ticks per product, sorted by index, and serves windows of it to callers.
 * Server deliveries are merged in by SaveTicks, while pushed quotes add provisional ticks at the
 * end until a delivery reaches them. GetOneDetail reads the series and, when ticks are lacking,
 * asks the history interface for more through RequestTicks. m_lock guards the product table, its
 * look-up cache and the backfill state. The cache and the callers' slots hold pointers into the
 * table, so an erase must also forget the cached pointer and move m_generation on.
 */
#include "data/DetailData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "core/MyAutoLock.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"

namespace {
// A bound within 1e-8 of zero counts as no bound. With a minimum of 5 and a maximum of 0, a volume
// of 7 passes and 3 does not.
bool Taken(const TickRecord& t, float minVolume, float maxVolume) {
    return (std::fabs(minVolume) <= 1e-8 || minVolume <= t.volume) && (std::fabs(maxVolume) <= 1e-8 || t.volume <= maxVolume);
}
// Gives -1 when the trading side has no such symbol, which leaves prices unrounded.
int SymbolDigits(std::int32_t id) {
    auto sym = CInterfaceLockSymbol::GetInstance()->FindSymbol(id);
    return sym ? sym->Digits : -1;
}
}  // namespace

// Only ever grows. Growing blanks every record, but a list already large enough keeps its old
// contents, so readers must go by the counts and first indices, not by the vector's size.
void TickList::Reserve(std::size_t capacity) {
    if (records.size() < capacity) records.assign(capacity, TickRecord{});
}

bool CDetailData::HasProduct(std::int32_t id) const {
    CMyAutoLock l(m_lock);
    return m_products.count(static_cast<std::uint32_t>(id)) != 0;
}

bool CDetailData::GetEntry(std::int32_t id, TickSeriesEntry& out) const {
    CMyAutoLock l(m_lock);
    auto it = m_products.find(static_cast<std::uint32_t>(id));
    if (it == m_products.end()) return false;
    out = it->second;
    // The stored quote ticks still carry unrounded prices, so the copy is converted before it
    // leaves the store.
    for (auto& [index, tick] : out.ticks) tick = ReadTick(tick);
    return true;
}

TickRecord CDetailData::ReadTick(const TickRecord& stored) {
    TickRecord t = stored;
    // extra[3] holds the decimals plus one: 3 means round to 2 places, 0 means leave the price
    // alone. Clearing it afterwards makes a second ReadTick on the same tick harmless.
    if (t.index == 1 && t.extra[3] != 0) {
        t.price = RoundPriceToFloat(t.extra[3] - 1, t.price);
        t.extra[3] = 0;
    }
    return t;
}

// Removes at most one product per call, and none until more than kMaxProducts are held. The caller
// must hold m_lock.
void CDetailData::EvictOldestProduct() {
    if (m_products.size() <= kMaxProducts) return;
    // The least recently used; on a tie the lowest id, whatever the table's order.
    auto oldest = m_products.begin();
    for (auto it = m_products.begin(); it != m_products.end(); ++it)
        if (it->second.useStamp < oldest->second.useStamp ||
            (it->second.useStamp == oldest->second.useStamp && it->first < oldest->first))
            oldest = it;
    // The cache points at the entry, so it has to forget the id before the entry is destroyed.
    m_productCache.Forget(oldest->first);
    m_products.erase(oldest);
    ++m_generation;
}

// Strips quote ticks from the end until a server tick or an empty series is reached. Resetting
// newest lets the next quote tick take the index right after what remains.
void CDetailData::DropQuoteTicks(TickSeriesEntry& e) {
    while (!e.ticks.empty() && e.ticks.rbegin()->second.index == 1) e.ticks.erase(std::prev(e.ticks.end()));
    e.newest = e.ticks.empty() ? 0 : e.ticks.rbegin()->first;
}

inline void CDetailData::TrimTicks(TickSeriesEntry& e) {
    if (!e.ticks.TrimOldest(kMaxTicksPerProduct)) return;
    // The unbroken server run starts no lower than the oldest tick still held.
    const std::uint32_t oldest = e.ticks.begin()->first;
    // With a run of 1000 to 1500 and 1200 now the oldest tick, the run starts at 1200. If only
    // quote ticks from 1600 on are left, it becomes 1500, so the start never passes newestServer
    // here.
    if (e.firstContinuous < oldest) e.firstContinuous = std::min(oldest, e.newestServer);
}

bool CDetailData::SaveTicks(std::int32_t id, const PushedTicks* rec) {
    if (!rec) return false;
    // Looked up before m_lock is taken, so the trading side is not called with the tick store
    // locked.
    const int digits = SymbolDigits(id);
    {
        CMyAutoLock l(m_lock);
        // A delivery for any product ends the wait, and GetOneDetail may then start another
        // backfill.
        m_pending = false;
        auto it = m_products.find(static_cast<std::uint32_t>(id));
        if (it == m_products.end()) {
            EvictOldestProduct();
            it = m_products.emplace(static_cast<std::uint32_t>(id), TickSeriesEntry()).first;
        }
        TickSeriesEntry& e = it->second;
        e.useStamp = GetMarketTime();
        // The run found last time: a delivery only adds or replaces server ticks, and quote ticks
        // go after the newest server tick, so it is still whole.
        const std::uint32_t runLow = e.firstContinuous, runHigh = e.newestServer;
        // The tick records lie in memory straight after the header.
        const auto* ticks = reinterpret_cast<const TickRecord*>(rec + 1);
        const int count = std::max(rec->count, 0);
        std::vector<TickSeries::value_type> delivered;
        delivered.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // A record with no time is an empty one and is skipped.
            if (ticks[i].time == 0) continue;
            TickRecord t = ticks[i];
            if (digits >= 0) t.price = RoundPriceToFloat(digits, t.price);
            // The delivered index becomes the series key. The index field inside the stored tick
            // is then reused as the origin mark, 0 for server and 1 for quote.
            const std::uint32_t index = t.index;
            t.index = 0;
            delivered.emplace_back(index, t);
        }
        e.ticks.Merge(std::move(delivered));
        if (count > 0 && !e.ticks.empty()) {
            e.newest = e.ticks.rbegin()->first;
            // Quote ticks may sit above the newest server tick, so the search runs down from the
            // end past them. If no server tick is found it stays 0 and the walk below does not
            // start.
            e.newestServer = 0;
            for (auto r = e.ticks.rbegin(); r != e.ticks.rend(); ++r)
                if (r->second.index == 0) {
                    e.newestServer = r->first;
                    break;
                }
            // Walk the sorted series down from the newest server tick while the indices run on
            // without a gap (a look-up per index made every delivery cost n log n). Reaching the
            // run found last time, the walk goes on below it (a day's ticks are not walked again
            // for each new one).
            std::uint32_t low = e.newestServer;
            auto p = e.ticks.find(low);
            while (low > 0 && p != e.ticks.end() && p != e.ticks.begin()) {
                // The old run is trusted only if the distance in positions equals the distance in
                // indices: for 500 to 800 the two must lie exactly 300 places apart, which rules
                // out a gap. Jumping to runLow cannot loop, because it is below runHigh.
                if (low == runHigh && runLow < runHigh) {
                    const auto runStart = e.ticks.find(runLow);
                    if (runStart != e.ticks.end() && p - runStart == static_cast<std::ptrdiff_t>(runHigh - runLow)) {
                        p = runStart;
                        low = runLow;
                        continue;
                    }
                }
                const auto prev = std::prev(p);
                // Stops at a missing index or a quote tick. With server ticks 90 to 94 and 96 to
                // 100, the run starts at 96.
                if (prev->first != low - 1 || prev->second.index != 0) break;
                p = prev;
                --low;
            }
            e.firstContinuous = low;
            // Only a delivery that ends at the newest server tick replaces the provisional tail.
            // If quotes filled 101 to 103 and a delivery ends at 102, tick 103 goes and newest is
            // 102. An older page ending at 60 leaves the tail alone.
            if (ticks[count - 1].index == e.newestServer) DropQuoteTicks(e);
            TrimTicks(e);
        }
        Notify(DU_DETAIL, id);
    }
    // Runs after the block above has released m_lock.
    CData::GetInstance()->NotifyAllQuotes();
    return true;
}

void CDetailData::AddTickFromQuote(std::int32_t id, const PushedQuote& q, int digits) {
    // Resolved before locking, for the same reason as in SaveTicks.
    if (digits == -2) digits = SymbolDigits(id);
    CMyAutoLock l(m_lock);
    AddTickLocked(id, q, digits, GetMarketTime());
}

bool CDetailData::AddTicksFromQuotes(const PushedQuote* const* quotes, const int* digits, std::size_t n,
                                     StoreSlot* slots) {
    if (n == 0) return false;
    bool slotsChanged = false;
    CMyAutoLock l(m_lock);
    const std::uint32_t now = GetMarketTime();
    // Each product's series and the end of its ticks are rarely in the cache when its next quote
    // comes: a block's entries are found first and the places its ticks go fetched ahead, so
    // that the memory waits of different products overlap.
    constexpr std::size_t kBlock = 64;
    // Pointers found in the first pass stay good through the third: inserting into an
    // unordered_map may rehash it but does not move its elements. A run of 130 quotes is handled
    // as blocks of 64, 64 and 2.
    TickSeriesEntry* entries[kBlock];
    for (std::size_t from = 0; from < n; from += kBlock) {
        const std::size_t m = std::min(kBlock, n - from);
        for (std::size_t i = 0; i < m; ++i) {
            StoreSlot* slot = slots ? &slots[from + i] : nullptr;
            // An equal generation means nothing was erased since the slot was filled, so its
            // pointer still refers to a live entry. Otherwise the product is looked up again.
            if (slot && slot->generation == m_generation) {
                entries[i] = static_cast<TickSeriesEntry*>(slot->entry);
            } else {
                entries[i] = FindEntryLocked(quotes[from + i]->productId);
                if (slot && entries[i]) {
                    *slot = StoreSlot{entries[i], m_generation};
                    slotsChanged = true;
                }
            }
            if (entries[i]) __builtin_prefetch(entries[i]);
        }
        // A separate pass, since finding the tail reads the entry that the first pass has only
        // begun to fetch.
        for (std::size_t i = 0; i < m; ++i)
            if (entries[i]) entries[i]->ticks.PrefetchTail();
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t k = from + i;
            // A null entry is looked up again in AddTickLocked, because an earlier quote of this
            // block may have just created the product. Of two quotes for a new product, the first
            // creates the entry and the second adds a tick.
            if (entries[i]) AddTickTo(*entries[i], quotes[k]->productId, *quotes[k], digits[k], now);
            else AddTickLocked(quotes[k]->productId, *quotes[k], digits[k], now);
        }
    }
    return slotsChanged;
}

// A miss is not cached, so creating the product later leaves nothing outdated in the cache.
TickSeriesEntry* CDetailData::FindEntryLocked(std::int32_t id) {
    TickSeriesEntry* found = m_productCache.Find(static_cast<std::uint32_t>(id));
    if (found) return found;
    auto it = m_products.find(static_cast<std::uint32_t>(id));
    if (it == m_products.end()) return nullptr;
    m_productCache.Put(static_cast<std::uint32_t>(id), &it->second);
    return &it->second;
}

void CDetailData::AddTickLocked(std::int32_t id, const PushedQuote& q, int digits, std::uint32_t now) {
    TickSeriesEntry* found = FindEntryLocked(id);
    if (!found) {
        // The first quote of an unknown product only creates an empty entry; its tick is not
        // stored. Ticks build up from the second quote on.
        m_products.emplace(static_cast<std::uint32_t>(id), TickSeriesEntry());
        return;
    }
    AddTickTo(*found, id, q, digits, now);
}

inline void CDetailData::AddTickTo(TickSeriesEntry& e, std::int32_t id, const PushedQuote& q, int digits, std::uint32_t now) {
    // Set before the time check, so even a quote without a usable time keeps the product from
    // looking idle to EvictOldestProduct.
    e.useStamp = now;
    if (q.time == 0 || q.time == 0xFFFFFFFFu) return;
    TickRecord t{};
    t.time = q.time;
    t.price = q.price;
    // Above 12 decimals the price is rounded at once. From 0 to 12 the rounding is left to
    // ReadTick, so 2 decimals are stored as 3. A negative value does neither.
    if (digits > 12) t.price = RoundPriceToFloat(digits, q.price);
    else if (digits >= 0) t.extra[3] = static_cast<std::uint8_t>(digits + 1);
    // The tick's volume is the quote's volume of the last trade. Bytes 76 to 78 carry class 1's
    // status characters, not a number: read as the volume they made every live tick's volume 0.
    t.volume = q.curVolume;
    t.extra[0] = q.classArea[12];
    t.index = 1;
    // A provisional index: after server tick 100 the next quote tick becomes 101, the place a
    // later delivery may fill with the server's own tick.
    e.newest = e.newest + 1;
    e.ticks.Put(e.newest, t);
    e.ticks.PrefetchAhead();
    TrimTicks(e);
    Notify(DU_DETAIL_TICK, id);
}

// Tells whether a delivery lags behind the quotes already held. If the newest tick held is a quote
// tick at index 105 and time 2000, a delivery ending at index 110 and time 1990 is stale. Empty
// deliveries and products without ticks give false.
bool CDetailData::IsStale(std::int32_t id, const PushedTicks* rec) const {
    if (!rec || rec->count <= 0) return false;
    const auto* ticks = reinterpret_cast<const TickRecord*>(rec + 1);
    const TickRecord* last = nullptr;
    // Takes the last record that has a time, as SaveTicks skips the others.
    for (int i = rec->count - 1; i >= 0 && !last; --i)
        if (ticks[i].time != 0) last = &ticks[i];
    if (!last) return false;
    CMyAutoLock l(m_lock);
    auto it = m_products.find(static_cast<std::uint32_t>(id));
    if (it == m_products.end() || it->second.ticks.empty()) return false;
    const TickSeriesEntry& e = it->second;
    const TickRecord& newest = e.ticks.rbegin()->second;
    return e.newest < last->index && newest.index == 1 && newest.time > last->time;
}

void CDetailData::ClearProduct(std::int32_t id) {
    CMyAutoLock l(m_lock);
    m_productCache.Forget(static_cast<std::uint32_t>(id));
    m_products.erase(static_cast<std::uint32_t>(id));
    ++m_generation;
}

// Compares kind with bits 16 to 23 of the market key, so key 0x00050102 belongs to kind 5.
// Products the dictionary does not know are kept.
void CDetailData::ClearBourseTicks(int kind) {
    CDict& dict = CData::GetInstance()->GetDict();
    CMyAutoLock l(m_lock);
    for (auto it = m_products.begin(); it != m_products.end();) {
        std::uint32_t key = 0;
        int digits = 0;
        if (dict.GetKeyAndDecimals(static_cast<std::int32_t>(it->first), key, digits) &&
            static_cast<int>((key >> 16) & 0xFF) == kind) {
            m_productCache.Forget(it->first);
            it = m_products.erase(it);
            ++m_generation;
        } else {
            ++it;
        }
    }
}

void CDetailData::ClearData() {
    CMyAutoLock l(m_lock);
    m_productCache.Clear();
    m_products.clear();
    // Without this, a caller's slot would still match and hand AddTicksFromQuotes a pointer to a
    // destroyed entry.
    ++m_generation;
}

// Cancels the request this one replaces, then sends the new one. The cancel needs the market
// interface and the request the history interface, so each is checked on its own.
void CDetailData::RequestTicks(std::uint32_t key, std::int32_t id, int pos, int num, QuoteRequestBlock* req, int last,
                               int first) {
    CDataInterface* di = CDataInterface::GetInstance();
    if (req && req->prevRequestId != 0 && di->HasMarket())
        di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(key), id, req->prevRequestId});
    if (!di->HasHistory()) return;
    const std::int32_t rid = req ? req->newRequestId : CDataInterface::NextRequestId();
    WriteLog(3, u"REQ Tick, ID:%d, Code ID:%d, Pos:%d, Num:%d, last index:%d, first index:%d", rid, id, pos, num, last,
             first);
    di->ReqTick(ReqTickRecord{rid, static_cast<std::int32_t>(key), id, pos, num, last, first});
}

// Reads |num| ticks back from index when num is zero or negative, or num ticks onward when it is
// positive; index -1 stands for the newest tick. Up to 50 extra ticks beyond those shown are
// filled in on the older side. When the product or the index is not held it returns false, after
// sending a request if bRequest is set.
bool CDetailData::GetOneDetail(std::int32_t id, int index, int num, TickList* out, QuoteRequestBlock* req,
                               bool bRequest, float minVolume, float maxVolume) {
    if (!out) return false;
    if (bRequest) WriteLog(4, u"CDetailData::GetOneDetail(), index:%d, num:%d,", index, num);
    // Nothing lies after the newest tick, so it can only be read backwards.
    if (index == -1 && num >= 0) {
        WriteLog(2, u"CDetailData::GetOneDetail(), Param is wrong!");
        return false;
    }
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return false;
    out->name = info.strName;
    out->code = info.strCode;
    std::memcpy(out->marketKey, info.marketKey, 4);
    const std::uint32_t key = info.Key();
    bool backfill = false;
    int backfillNum = 0;
    std::uint32_t backfillIndex = 0;
    {
        CMyAutoLock l(m_lock);
        auto it = m_products.find(static_cast<std::uint32_t>(id));
        if (it == m_products.end() || it->second.ticks.empty() ||
            (index != -1 && !it->second.ticks.count(static_cast<std::uint32_t>(index)))) {
            if (bRequest) RequestTicks(key, id, index, num, req, 0, 0);
            return false;
        }
        TickSeriesEntry& e = it->second;
        e.useStamp = GetMarketTime();
        const int n = num < 0 ? -num : num;
        const std::uint32_t start = index == -1 ? e.ticks.rbegin()->first : static_cast<std::uint32_t>(index);
        // For 20 ticks out of 1000 held this gives 120 records. A reused list may be larger, so
        // the positions below are worked out from its real size.
        out->Reserve(std::min<std::size_t>(static_cast<std::size_t>(n) + 100, e.ticks.size() + 50));
        const int size = static_cast<int>(out->records.size());
        auto at = e.ticks.find(start);
        if (at == e.ticks.end()) at = std::prev(e.ticks.end());
        if (num <= 0) {
            // Fills from the end of the records towards the front, so the newest tick is last.
            // With 120 records, n of 20 and 70 ticks taken, the filled part starts at 50 and the
            // shown part at 100.
            int slot = size - 1, taken = 0, takenToServer = 0;
            std::int64_t lastServerIndex = -1;
            for (auto t = at;; --t) {
                if (taken >= n + 50 || slot < 0) break;
                // A drop of more than 5 below the last server tick taken is treated as a hole:
                // after 100, index 95 is still read but 94 ends the walk. The request further down
                // can then fetch what is lacking.
                if (bRequest && lastServerIndex >= 0 && static_cast<std::int64_t>(lastServerIndex) - static_cast<std::int64_t>(t->first) > 5)
                    break;
                if (Taken(t->second, minVolume, maxVolume)) {
                    TickRecord r = ReadTick(t->second);
                    // Read before the next line overwrites the origin mark with the tick's series
                    // index, which is what callers expect in that field.
                    const bool server = r.index == 0;
                    r.index = t->first;
                    out->records[static_cast<std::size_t>(slot--)] = r;
                    ++taken;
                    if (server) {
                        lastServerIndex = t->first;
                        takenToServer = taken;
                    }
                }
                if (t == e.ticks.begin()) break;
            }
            out->filledCount = taken;
            out->shownCount = std::min(taken, n);
            out->firstFilledIndex = size - taken;
            out->firstShownIndex = size - out->shownCount;
            if (bRequest) {
                if (index == -1) {
                    // Passes the ends of the unbroken server run along with the request.
                    RequestTicks(key, id, -1, num, req, static_cast<int>(e.newestServer), static_cast<int>(e.firstContinuous));
                } else {
                    // Quote ticks beyond the last server tick count as lacking. With n of 20 and
                    // 12 ticks up to that server tick, 8 more are asked for, counting back from
                    // it.
                    const int k = n - takenToServer;
                    if (k > 0) RequestTicks(key, id, static_cast<int>(lastServerIndex), -k, req, 0, 0);
                }
            } else if (!m_pending && (RoundFloat(4, minVolume) > 1e-5 || RoundFloat(4, maxVolume) > 1e-5)) {
                // A volume filter can leave a plain read short, so older ticks are asked for from
                // the oldest one held. m_pending holds back further backfills until a delivery,
                // and m_lastBackfillIndex prevents asking twice in a row from the same place.
                const std::uint32_t oldest = e.ticks.begin()->first;
                const int k = n - taken;
                if (oldest != 0 && oldest != m_lastBackfillIndex) {
                    m_pending = true;
                    if (k > 0) {
                        m_lastBackfillIndex = oldest;
                        backfill = true;
                        backfillNum = -k;
                        backfillIndex = oldest;
                    }
                }
            }
        } else {
            int forward = 0, toServer = 0;
            std::int64_t lastServerIndex = -1;
            // Slots 0 to 49 are kept for the earlier ticks, so 120 records leave room for at most
            // 70 here.
            for (auto t = at; t != e.ticks.end() && forward < n && 50 + forward < size; ++t) {
                if (!Taken(t->second, minVolume, maxVolume)) continue;
                TickRecord r = ReadTick(t->second);
                const bool server = r.index == 0;
                r.index = t->first;
                out->records[static_cast<std::size_t>(50 + forward)] = r;
                ++forward;
                if (server) {
                    lastServerIndex = t->first;
                    toServer = forward;
                }
            }
            // Fills downwards from slot 49, next to the first shown tick. If only 3 earlier ticks
            // pass the filter, the filled part starts at 47.
            int backward = 0;
            if (at != e.ticks.begin())
                for (auto t = std::prev(at); backward < 50; --t) {
                    if (Taken(t->second, minVolume, maxVolume)) {
                        TickRecord r = ReadTick(t->second);
                        r.index = t->first;
                        out->records[static_cast<std::size_t>(49 - backward)] = r;
                        ++backward;
                    }
                    if (t == e.ticks.begin()) break;
                }
            out->firstShownIndex = 50;
            out->shownCount = forward;
            out->filledCount = forward + backward;
            out->firstFilledIndex = 50 - backward;
            // Counts only up to the last server tick, as in the backward case: n of 20 with 15
            // reached leaves 5 to request.
            const int k = n - toServer;
            if (bRequest && k > 0) RequestTicks(key, id, static_cast<int>(lastServerIndex) - 1, num - toServer, req, 0, 0);
        }
        out->newestIndex = e.newest;
    }
    // Sent once m_lock is released, under a new request id of its own because this read came
    // without a request.
    if (backfill) {
        QuoteRequestBlock fresh{0, 0, CDataInterface::NextRequestId()};
        RequestTicks(key, id, static_cast<int>(backfillIndex), backfillNum, &fresh, 0, 0);
    }
    return true;
}
