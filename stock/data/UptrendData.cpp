/*
 * Keeps per-minute price series in memory for each product and trading day. SaveUptrend creates or
 * rewrites a whole day from a pushed record, and later quotes extend that day; a quote for a day
 * not stored is dropped, so the record has to come first. Readers go through GetUptrend, which
 * picks the days and has GetDayUptrend copy each one out after carrying the last price forward
 * towards the present minute. m_lock guards m_products, and useStamp, refreshed by saves, quotes
 * and GetUptrend, decides which product is evicted.
 */
#include "data/UptrendData.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/MyAutoLock.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"

namespace {
// NaN counts as zero here, so a previous close that is not a number is handled like a missing one.
bool NearZero(double v) { return std::isnan(v) || std::fabs(v) <= 1e-8; }
}  // namespace

void UptrendDay::Reset() {
    for (MinutePoint& p : points) {
        p = MinutePoint();
        p.marker = -1;
    }
    // A new day's points are then all-ones bytes until the first delivery lands.
    std::array<std::uint8_t, sizeof(MinutePoint)> ones;
    // All-ones bytes read as NaN in the float fields, -1 in marker and the largest unsigned value
    // in time, so an unset point cannot pass for a real price.
    ones.fill(0xFF);
    std::fill(std::begin(points), std::end(points), std::bit_cast<MinutePoint>(ones));
    prevClose = high = low = highVolume = 0;
    count = 0;
    dayStart = 0;
    std::memset(values, 0, sizeof values);
}

bool CUptrendData::HasDay(std::int32_t id, std::uint32_t day) const {
    CMyAutoLock l(m_lock);
    auto it = m_products.find(static_cast<std::uint32_t>(id));
    return it != m_products.end() && it->second.days.count(day) != 0;
}

// Must run with m_lock held. The smallest useStamp goes; on a tie it is the lower key, because the
// comparison is strict.
void CUptrendData::EvictOldestProduct() {
    if (m_products.size() <= kMaxProducts) return;
    auto oldest = m_products.begin();
    for (auto it = m_products.begin(); it != m_products.end(); ++it)
        if (it->second.useStamp < oldest->second.useStamp) oldest = it;
    m_products.erase(oldest);
}

bool CUptrendData::SaveUptrend(std::int32_t id, std::uint32_t day, const PushedUptrend* rec) {
    std::uint32_t key = 0;
    int digits = 0;
    if (!rec || !CData::GetInstance()->GetDict().GetKeyAndDecimals(id, key, digits)) return false;
    const int cls = static_cast<int>((key >> 16) & 0xFF);
    {
        CMyAutoLock l(m_lock);
        auto it = m_products.find(static_cast<std::uint32_t>(id));
        if (it == m_products.end()) {
            EvictOldestProduct();
            it = m_products.emplace(static_cast<std::uint32_t>(id), Product()).first;
        }
        Product& p = it->second;
        p.useStamp = GetMarketTime();
        // The points lie directly behind the record header, so rec must be followed in memory by
        // rec->count of them.
        const auto* pts = reinterpret_cast<const UptrendWirePoint*>(rec + 1);
        const std::uint32_t count = rec->count;
        const std::int32_t filler = count ? static_cast<std::int32_t>(std::isfinite(pts[0].volume) ? pts[0].volume : 0)
                                          : IsWinterTime(rec->dayStart);
        // Saving a day again reuses its slot without a reset, so points past d.count may be left
        // from before and must not be read.
        auto& slot = p.days[day];
        if (!slot) {
            slot = std::make_unique<UptrendDay>();
            slot->Reset();
        }
        UptrendDay& d = *slot;
        std::memcpy(d.values[0], rec->value12, 4);
        // Without a previous close the carry-forward has no starting price: the header values are
        // kept, and points and count stay as they were.
        if (NearZero(rec->prevClose)) {
            d.prevClose = rec->prevClose;
            d.dayStart = rec->dayStart;
            std::memcpy(d.values[1], rec->value16, 4);
            std::memcpy(d.values[2], rec->value20, 4);
        } else {
            const std::int64_t now = GetMarketTime();
            const std::int64_t dayStart = rec->dayStart;
            int last = 0;
            const std::int64_t end = SessionEndTime(id, dayStart, dayStart);
            // last is the final slot to fill: the whole session once it has ended (240 minutes
            // give 239), else the minute of the newest point.
            if (end != 0 && now > end) {
                last = SessionMinutes(id, dayStart) - 1;
            } else if (count > 0) {
                std::int64_t t = pts[count - 1].time;
                // If trading is open and the newest point lags the clock, the series is stretched
                // to the current minute.
                if (t < now && !IsOutsideTradeSession(id, now, dayStart)) t = now;
                last = SessionMinuteIndex(id, t, dayStart);
            }
            last = std::clamp(last, 0, UptrendDay::kPoints - 1);
            float high = rec->prevClose, low = rec->prevClose, highVol = 0;
            std::uint32_t pi = 0;
            for (int u = 0; u <= last; ++u) {
                int idx = -1;
                // Merges the points with the minute slots. A point with a negative index or a
                // minute already passed is skipped, so the first of two in one minute wins:
                // indexes 0, 2, 2, 3 fill slot 0, carry slot 1, take the first 2, then 3.
                while (pi < count) {
                    idx = SessionMinuteIndex(id, pts[pi].time, dayStart);
                    if (idx >= 0 && idx >= u) break;
                    ++pi;
                    idx = -1;
                }
                MinutePoint& m = d.points[u];
                if (pi < count && idx == u) {
                    const UptrendWirePoint& w = pts[pi++];
                    m.time = w.time;
                    m.price = w.price;
                    m.average = w.average;
                    m.volume = w.volume;
                    m.marker = std::isfinite(w.volume) ? static_cast<std::int32_t>(w.volume) : 0;
                    high = std::max(high, m.price);
                    low = std::min(low, m.price);
                    if (cls != 4 && cls != 8) {
                        high = std::max(high, m.average);
                        low = std::min(low, m.average);
                    }
                    highVol = std::max(highVol, m.volume);
                } else {
                    const bool exhausted = pi >= count;
                    // A minute without a point repeats the price and average before it, with no
                    // volume; slot 0 takes the previous close.
                    m.price = u == 0 ? rec->prevClose : d.points[u - 1].price;
                    m.average = u == 0 ? rec->prevClose : d.points[u - 1].average;
                    m.volume = 0;
                    m.time = static_cast<std::uint32_t>(SessionTimeOfIndex(dayStart, id, u, dayStart));
                    m.marker = filler;
                    if (!exhausted) {
                        high = std::max(high, m.price);
                        low = std::min(low, m.price);
                    }
                }
            }
            d.prevClose = rec->prevClose;
            d.high = high;
            d.low = low;
            d.highVolume = highVol;
            d.count = last + 1;
            d.dayStart = rec->dayStart;
            std::memcpy(d.values[1], rec->value16, 4);
            std::memcpy(d.values[2], rec->value20, 4);
        }
        Notify(DU_UPTREND, id);
    }
    CData::GetInstance()->NotifyAllQuotes();
    return true;
}

void CUptrendData::UpdateFromQuote(std::int32_t id, PushedQuote& q) {
    CMyAutoLock l(m_lock);
    UpdateLocked(id, q, GetMarketTime());
}

void CUptrendData::UpdateFromQuotes(PushedQuote* const* quotes, std::size_t n) {
    if (n == 0) return;
    CMyAutoLock l(m_lock);
    if (m_products.empty()) return;
    const std::uint32_t now = GetMarketTime();
    for (std::size_t i = 0; i < n; ++i) UpdateLocked(quotes[i]->productId, *quotes[i], now);
}

// The caller holds m_lock. A quote changes nothing but useStamp if its time is 0 or all ones, its
// day is not stored or it falls outside trading.
void CUptrendData::UpdateLocked(std::int32_t id, PushedQuote& q, std::uint32_t now) {
    auto it = m_products.find(static_cast<std::uint32_t>(id));
    if (it == m_products.end()) return;
    Product& p = it->second;
    p.useStamp = now;
    if (q.time == 0 || q.time == 0xFFFFFFFFu) return;
    // Days are looked up by trading day start, so SaveUptrend must have been given that same value
    // as day.
    const std::uint32_t day = static_cast<std::uint32_t>(GetTradingDayStart(q.time));
    auto dit = p.days.find(day);
    if (dit == p.days.end()) return;
    UptrendDay& d = *dit->second;
    const std::uint32_t arrived = q.time;
    if (IsOutsideTradeSession(id, q.time, 0)) return;
    // A quote in the closing minute would get a minute end outside trading, so it is moved back
    // one minute, in the caller's quote too. At 3599 the end is 3600; if that is outside, the time
    // becomes 3539.
    if (IsOutsideTradeSession(id, q.time / 60 * 60 + 60, 0)) q.time -= 60;
    int index = SessionMinuteIndex(id, q.time, arrived);
    // A round-the-clock session's first minute reads as the day before's last (1440); a quote in
    // it opens its own day, which it would otherwise fill to the end at the previous close.
    if (index >= 1440) {
        std::int64_t dayFrom = 0, dayTo = 0;
        TradingDayBounds(q.time, dayFrom, dayTo);
        if (q.time < dayFrom + 60) index = 0;
    }
    // Slot 0 holds the session start, so minute index i goes to slot i + 1.
    const int s = index + 1;
    if (s < 0 || d.count < 0 || s >= UptrendDay::kPoints) return;
    // Gap minutes are dated from the day's start (the session is found by a real time).
    const std::int64_t dayStart = GetTradingDayStart(q.time);
    // Minutes that passed without a quote are filled first, since the average below may read the
    // slot before.
    for (int u = d.count; u < s; ++u) {
        MinutePoint& m = d.points[u];
        m.price = u == 0 ? d.prevClose : d.points[u - 1].price;
        m.average = u == 0 ? d.prevClose : d.points[u - 1].average;
        m.volume = 0;
        m.time = static_cast<std::uint32_t>(SessionTimeOfIndex(dayStart, id, u, dayStart));
        m.marker = s_nDataSeason;
    }
    MinutePoint& m = d.points[s];
    // The first quote in a slot sets time and volume, later ones add their volume. The time is the
    // minute's end: 3599 gives 3600.
    if (d.count <= s) {
        m.time = (q.time / 60 + 1) * 60;
        m.price = q.price;
        m.volume = q.curVolume;
    } else {
        m.price = q.price;
        m.volume += q.curVolume;
    }
    m.average = q.price;
    const int cls = q.marketKey[2];
    // For classes 1 to 3 the average is amount over volume, such as 5000 / 400 = 12.5. A volume
    // that rounds to zero cannot divide, so the slot before lends its average.
    if (cls >= 1 && cls <= 3) {
        if (std::fabs(RoundFloat(4, q.volume)) > 1e-5) m.average = q.amount / q.volume;
        else if (s > 0) m.average = d.points[s - 1].average;
    }
    d.high = std::max({d.high, m.price, m.average});
    d.low = std::min({d.low, m.price, m.average});
    d.highVolume = std::max(d.highVolume, m.volume);
    m.marker = s_nDataSeason;
    d.count = s + 1;
    Notify(DU_UPTREND_TICK, id);
}

// name and code are filled even if the day is missing. The series in buffer is cleared before the
// lookup, so a false result leaves no old points behind.
bool CUptrendData::GetDayUptrend(std::int32_t id, std::uint32_t day, UptrendDay& buffer, CString* name, CString* code) {
    SymbolInfo info;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) {
        if (name) *name = info.strName;
        if (code) *code = info.strCode;
    }
    std::fill(std::begin(buffer.points), std::end(buffer.points), MinutePoint());
    buffer.high = buffer.highVolume = buffer.low = 0;
    buffer.count = 0;
    CMyAutoLock l(m_lock);
    auto it = m_products.find(static_cast<std::uint32_t>(id));
    if (it == m_products.end()) return false;
    auto dit = it->second.days.find(day);
    if (dit == it->second.days.end()) return false;
    UptrendDay& d = *dit->second;
    // Such a day still counts as found: the caller gets true, the header values and a count of 0.
    if (NearZero(d.prevClose)) {
        std::memcpy(buffer.values[1], d.values[1], 4);
        std::memcpy(buffer.values[2], d.values[2], 4);
        buffer.dayStart = d.dayStart;
        buffer.prevClose = d.prevClose;
        return true;
    }
    // A day without points gets its opening slot from the previous close, because the code below
    // reads slot d.count - 1.
    if (d.count <= 0) {
        d.points[0].price = d.points[0].average = d.prevClose;
        d.points[0].volume = 0;
        d.points[0].time = static_cast<std::uint32_t>(SessionTimeOfIndex(d.dayStart, id, 0, day));
        d.count = 1;
    }
    const std::int64_t now = GetMarketTime();
    const MinutePoint& newest = d.points[d.count - 1];
    // Reduces to newest.time + 60 < now: the series is more than a minute behind the clock. The
    // fill goes into the stored day, not just the copy.
    if (static_cast<std::int64_t>(newest.time) + 120 < now + 60) {
        std::int64_t t = now + 60;
        if (IsOutsideTradeSession(id, t, day)) t = SessionStartTime(id, t, day);
        if (t != 0) {
            const int upto = std::min(std::max(SessionMinuteIndex(id, t, day), 0), UptrendDay::kPoints - 1);
            for (int u = d.count; u <= upto; ++u) {
                d.points[u].price = d.points[u - 1].price;
                d.points[u].average = d.points[u - 1].average;
                d.points[u].volume = 0;
                d.points[u].time = d.points[u - 1].time + 60;
            }
            d.count = std::max(d.count, upto + 1);
        }
    }
    buffer = d;
    const float pc = d.prevClose, h = d.high, lo = d.low;
    if (lo != 0) {
        // A nearly flat day gets a lower low in the copy, with limits by price level. A close of
        // 0.4 with range 0.4 to 0.401 gives 0.401 * 0.97 = 0.389; a close of 10 with high and low
        // both 10 gives 9.9.
        if ((pc < 0.5f && (h - lo) / lo < 0.03f)) buffer.low = h * 0.97f;
        else if ((pc >= 0.5f && pc < 5 && (h - lo) / lo < 0.01f) || (pc >= 5 && h == lo)) buffer.low = h * 0.99f;
    }
    if (NearZero(buffer.highVolume)) buffer.highVolume = 1;
    return true;
}

// A positive num reads that many days forward from the start day, oldest first; zero or less reads
// backward, newest first, with 0 meaning one day.
bool CUptrendData::GetUptrend(std::int32_t id, std::uint32_t day, int num, UptrendDays* out, QuoteRequestBlock* req,
                              bool bRequest, bool bSameDay) {
    if (!out) return false;
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return false;
    out->name = info.strName;
    out->code = info.strCode;
    std::memcpy(out->marketKey, info.marketKey, 4);
    std::uint32_t d = day ? day : static_cast<std::uint32_t>(GetTradingDayStart(GetMarketTime()));
    if (bRequest) {
        CDataInterface* di = CDataInterface::GetInstance();
        if (req && req->prevRequestId != 0)
            di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(info.Key()), id, req->prevRequestId});
        // Steps back one calendar day in seconds; the shifted d is also the day looked up below.
        if (day == 0 && !bSameDay) d -= 86400;
        if (num != 0) {
            ReqUptrendRecord r{};
            r.reqId = req ? req->newRequestId : CDataInterface::NextRequestId();
            r.marketKey = static_cast<std::int32_t>(info.Key());
            r.productId = id;
            r.dayStart = d;
            r.num = static_cast<std::int16_t>(std::clamp(num, -32767, 32767));
            di->ReqUptrend(r);
        }
    }
    // Just the day keys are gathered under the lock below; GetDayUptrend locks for itself, and a
    // day gone by then is skipped.
    std::vector<std::uint32_t> days;
    {
        CMyAutoLock l(m_lock);
        auto it = m_products.find(static_cast<std::uint32_t>(id));
        if (it == m_products.end()) return false;
        it->second.useStamp = GetMarketTime();
        auto& map = it->second.days;
        auto found = map.find(d);
        if (found == map.end()) {
            if (day == 0 && !map.empty()) found = std::prev(map.end());
            else return false;
        }
        // Never more days than the caller's buffer holds.
        const int want = std::min(num <= 0 ? std::max(-num, 1) : num, UptrendDays::kDays);
        if (num <= 0) {
            for (auto f = found; static_cast<int>(days.size()) < want; --f) {
                days.push_back(f->first);
                if (f == map.begin()) break;
            }
        } else {
            for (auto f = found; f != map.end() && static_cast<int>(days.size()) < want; ++f) days.push_back(f->first);
        }
    }
    out->dayCount = 0;
    out->high = 0;
    out->low = 0;
    out->highVolume = 0;
    for (std::uint32_t dd : days) {
        UptrendDay& buf = out->days[out->dayCount];
        if (!GetDayUptrend(id, dd, buf)) continue;
        if (out->dayCount == 0 || buf.high > out->high) out->high = buf.high;
        if (out->dayCount == 0 || buf.low < out->low) out->low = buf.low;
        out->highVolume = std::max(out->highVolume, buf.highVolume);
        ++out->dayCount;
    }
    // Both branches pick the latest day read, which sits first when reading backward and last when
    // reading forward.
    if (out->dayCount > 0) out->prevClose = num <= 0 ? out->days[0].prevClose : out->days[out->dayCount - 1].prevClose;
    return out->dayCount > 0;
}

// Clears the product's history through the data interface, if it has any, before m_lock is taken
// for the map.
void CUptrendData::ClearData(std::int32_t id) {
    CDataInterface* di = CDataInterface::GetInstance();
    if (di->HasHistory()) di->ClearHistoryData(ClearDataRecord{1, 0, id});
    CMyAutoLock l(m_lock);
    m_products.erase(static_cast<std::uint32_t>(id));
}

void CUptrendData::ClearData() {
    CMyAutoLock l(m_lock);
    m_products.clear();
}
