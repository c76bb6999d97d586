/*
 * Keeps a running market clock and trade clock, breaks times down in market or local time, and
 * places times inside trading days and trading sessions. A clock stores the last server time with
 * the tick at which it was set, and readers add the ticks that have passed since. Market fields,
 * trading days and session positions all depend on s_nTimeDiff; trading days also depend on a
 * configured span that is cached on first use. The session functions fetch the product's spans for
 * a reference time on every call and work in minutes of the market day.
 */
#include "data/MarketClock.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>

#include "data/Data.h"
#include "data/DataServices.h"
#include "platform/Time.h"

int s_nTimeDiff = 0;
int s_nDataSeason = -1;

namespace {
// 0 means that no server time has been set, and GetMarketTime then falls back to the system clock.
std::atomic<std::uint32_t> g_marketTime{0};
std::atomic<std::int64_t> g_marketTick{0};
std::atomic<std::int64_t> g_tradeTime{0};
std::atomic<DWORD> g_tradeTick{0};
std::atomic<int> g_foreignSpan{-1};

bool MarketBreakdown(std::int64_t t, struct tm& out) {
    const time_t tt = static_cast<time_t>(t + s_nTimeDiff);
    return gmtime_r(&tt, &out) != nullptr;
}

bool LocalBreakdown(std::int64_t t, struct tm& out) {
    const time_t tt = static_cast<time_t>(t);
    return localtime_r(&tt, &out) != nullptr;
}

// The local offset from UTC of the hour that holds t. Zone changes fall on whole hours here, so
// one breakdown per hour serves every quote of that hour.
bool LocalOffset(std::int64_t t, long& offset) {
    // A few hours side by side: quotes and the bars they update usually lie in adjacent hours.
    struct Slot {
        // No real hour has this value, so the first look-up in a slot misses and fills it.
        std::int64_t hour = INT64_MIN;
        long offset = 0;
    };
    thread_local Slot slots[4];
    // Rounds down for negative times too: -1 gives (-1 - 3599) / 3600 = -1, where plain division
    // would give 0.
    const std::int64_t hour = t >= 0 ? t / 3600 : (t - 3599) / 3600;
    // The low two bits of the hour choose the slot, so four consecutive hours never displace one
    // another.
    Slot& slot = slots[static_cast<std::uint64_t>(hour) & 3u];
    if (slot.hour != hour) {
        struct tm v{};
        // The slot is left as it was on failure, so the next call for this hour tries again.
        if (!LocalBreakdown(hour * 3600, v)) return false;
        slot.offset = v.tm_gmtoff;
        slot.hour = hour;
    }
    offset = slot.offset;
    return true;
}

// Coarse clocks: the market clock counts whole seconds, so a few milliseconds of resolution do.
std::int64_t CoarseMonotonicMs() {
    struct timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int LocalField(std::int64_t t, std::int64_t unit, int modulo) {
    long off = 0;
    if (!LocalOffset(t, off)) return -1;
    std::int64_t v = (t + off) / unit % modulo;
    if (v < 0) v += modulo;
    return static_cast<int>(v);
}

// Seconds of the market time of day.
int MarketSecondOfDay(std::int64_t t) {
    std::int64_t m = (t + s_nTimeDiff) % 86400;
    if (m < 0) m += 86400;
    return static_cast<int>(m);
}

bool Session(std::int32_t id, std::int64_t ref, TradeSession& s) {
    // Success guarantees at least one span, which lets callers read the last span without a check.
    return CData::GetInstance()->GetTradeSessionAt(id, &s, ref) && s.spanCount > 0;
}

int StartMin(const TradeSpan& s) { return s.startHour * 60 + s.startMinute; }
int EndMin(const TradeSpan& s) { return s.endHour * 60 + s.endMinute; }

}  // namespace

void SetMarketServerTime(std::uint32_t seconds) {
    // The tick is written before the seconds, and GetMarketTime reads them the other way round. A
    // reader that sees the new seconds therefore cannot add the time elapsed since the old tick.
    g_marketTick = CoarseMonotonicMs();
    g_marketTime = seconds;
}
std::uint32_t GetMarketServerTime() { return g_marketTime.load(); }

std::uint32_t GetMarketTime() {
    const std::uint32_t t = g_marketTime.load();
    if (t == 0) {
        struct timespec ts{};
        clock_gettime(CLOCK_REALTIME_COARSE, &ts);
        return static_cast<std::uint32_t>(ts.tv_sec);
    }
    return t + static_cast<std::uint32_t>((CoarseMonotonicMs() - g_marketTick.load()) / 1000);
}

void AdvanceMarketTime(std::uint32_t seconds) {
    // Compares with the running clock, not with the last server time stored, so the clock cannot
    // step back.
    if (seconds > GetMarketTime()) SetMarketServerTime(seconds);
}

void SetTradeServerClock(std::int64_t seconds) {
    g_tradeTick = GetTickCount();
    g_tradeTime = seconds;
}

std::int64_t GetTradeServerTime() {
    const std::int64_t t = g_tradeTime.load();
    if (t == 0) return 0;
    return t + (GetTickCount() - g_tradeTick.load()) / 1000;
}

void ResetClocks() {
    // The ticks may stay: a stored time of 0 keeps the getters from using them.
    g_marketTime = 0;
    g_tradeTime = 0;
    s_nTimeDiff = 0;
    s_nDataSeason = -1;
}

int GetMarketMinute(std::int64_t t) {
    struct tm v{};
    return t == 0 || !MarketBreakdown(t, v) ? -1 : v.tm_min;
}
int GetMarketHour(std::int64_t t) {
    struct tm v{};
    return t == 0 || !MarketBreakdown(t, v) ? -1 : v.tm_hour;
}
int GetMarketWeekday(std::int64_t t) {
    struct tm v{};
    return t == 0 || !MarketBreakdown(t, v) ? -1 : v.tm_wday;
}
int GetMarketMonth(std::int64_t t) {
    struct tm v{};
    return t == 0 || !MarketBreakdown(t, v) ? -1 : v.tm_mon + 1;
}
int GetMarketYear(std::int64_t t) {
    struct tm v{};
    return t == 0 || !MarketBreakdown(t, v) ? -1 : v.tm_year + 1900;
}
bool GetLocalUtcOffset(std::int64_t t, long& offset) { return LocalOffset(t, offset); }

int GetLocalMinute(std::int64_t t) {
    if (t == 0) return 0;
    return LocalField(t, 60, 60);
}
int GetLocalHour(std::int64_t t) {
    if (t == 0) return 0;
    return LocalField(t, 3600, 24);
}

void GetDaylightSavingDates(std::int64_t t, std::int64_t& start, std::int64_t& end) {
    struct tm v{};
    start = end = 0;
    if (!LocalBreakdown(t, v)) return;
    const int year = v.tm_year;
    auto nthSunday = [&](int month, int nth) -> std::int64_t {
        int seen = 0;
        // The first 28 days hold exactly four Sundays, enough for nth from 1 to 4. mktime fills in
        // tm_wday, and tm_isdst = -1 lets it work out daylight saving for that date.
        for (int day = 1; day <= 28; ++day) {
            struct tm d{};
            d.tm_year = year;
            d.tm_mon = month;
            d.tm_mday = day;
            d.tm_isdst = -1;
            const time_t m = mktime(&d);
            if (d.tm_wday == 0 && ++seen == nth) return m;
        }
        return 0;
    };
    start = nthSunday(2, 2);
    end = nthSunday(10, 1);
}

void DstMoments(int y, std::int64_t& march, std::int64_t& november) {
    // w and v turn the year into the distance of the wanted Sunday from the 14th and the 7th. For
    // 2024, w = 2524 % 7 = 4 gives 10 March and v = 2545 % 7 = 4 gives 3 November.
    const int w = (y + y / 4 - y / 100 + y / 400 + 9) % 7;
    const int v = (y + y / 4 - y / 100 + y / 400 + 30) % 7;
    struct tm m{};
    m.tm_year = y - 1900;
    m.tm_mon = 2;
    m.tm_mday = 14 - w;
    m.tm_hour = 2;
    march = timegm(&m);
    struct tm n{};
    n.tm_year = y - 1900;
    n.tm_mon = 10;
    n.tm_mday = 7 - v;
    n.tm_hour = 2;
    november = timegm(&n);
}

int IsWinterTime(std::int64_t t) {
    if (t == 0) return -1;
    // The five-hour shift only chooses the year: the first five hours of 1 January UTC still use
    // the old year's moments.
    const time_t shifted = static_cast<time_t>(t - 18000);
    struct tm v{};
    if (!gmtime_r(&shifted, &v)) return -1;
    std::int64_t march = 0, november = 0;
    DstMoments(v.tm_year + 1900, march, november);
    return (t <= march || t > november) ? 1 : 0;
}

void SetForeignTimeSpan(int seconds) { g_foreignSpan = seconds; }

namespace {
int ForeignSpan() {
    int span = g_foreignSpan.load();
    if (span < 0) {
        span = datasvc::ClientIni(u"CONFIGVALUE", u"timespan-foreign", 21600);
        g_foreignSpan = span;
    }
    return span;
}
std::int64_t TradingDayNumber(std::int64_t t, int span, int diff) {
    const std::int64_t v = t + diff + span;
    std::int64_t day = v / 86400;
    // Rounds down, so that -1 belongs to day -1 and not to day 0.
    if (v < 0 && v % 86400) --day;
    return day;
}
}  // namespace

// Gives the midnight of market time that numbers the trading day, which can lie after t. With a
// span of 21600 and no time difference, t = 70000 falls in day 1 and gives 86400, while
// TradingDayBounds gives 64800 to 151200.
std::int64_t GetTradingDayStart(std::int64_t t, std::uint32_t) {
    if (t == 0) return 0;
    const int diff = s_nTimeDiff;
    return TradingDayNumber(t, ForeignSpan(), diff) * 86400 - diff;
}

bool IsSameTradingDay(std::int64_t a, std::int64_t b) {
    const int span = ForeignSpan(), diff = s_nTimeDiff;
    return TradingDayNumber(a, span, diff) == TradingDayNumber(b, span, diff);
}

void TradingDayBounds(std::int64_t t, std::int64_t& from, std::int64_t& to) {
    const int span = ForeignSpan(), diff = s_nTimeDiff;
    from = TradingDayNumber(t, span, diff) * 86400 - diff - span;
    to = from + 86400;
}

std::int64_t TradingDaySettings() {
    // The time difference fills the upper half and the span the lower. The casts to unsigned keep
    // a negative span from overwriting the upper half.
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(s_nTimeDiff)) << 32 |
           static_cast<std::uint32_t>(ForeignSpan());
}

int SpanMinutes(const TradeSpan& span) {
    // Both end minutes count: 09:00 to 12:00 gives 180 + 1 = 181. Equal start and end mean a full
    // day, 1441.
    int d = EndMin(span) - StartMin(span);
    if (EndMin(span) <= StartMin(span)) d += 1440;
    if (d < 1441) d += 1;
    return d;
}

bool IsTimeInSpan(std::int64_t t, const TradeSpan& span) {
    int tod = MarketSecondOfDay(t);
    const int s = StartMin(span) * 60;
    int e = EndMin(span) * 60;
    // A span that passes midnight is unrolled. For 23:00 to 02:00 the end becomes 93600, and 01:00
    // becomes 90000, which lies inside.
    if (e <= s) {
        e += 86400;
        if (tod < s) tod += 86400;
    }
    return tod >= s && tod <= e;
}

std::int64_t SessionStartTime(std::int32_t id, std::int64_t t, std::int64_t ref) {
    TradeSession s;
    if (!Session(id, ref, s)) return 0;
    const int todMin = MarketSecondOfDay(t) / 60;
    int found = -1;
    for (int i = 0; i < s.spanCount; ++i)
        if (StartMin(s.spans[i]) <= todMin) found = i;
    if (found < 0) return 0;
    const std::int64_t midnight = t - MarketSecondOfDay(t);
    return midnight + StartMin(s.spans[found]) * 60;
}

std::int64_t SessionEndTime(std::int32_t id, std::int64_t dayStart, std::int64_t ref) {
    TradeSession s;
    if (!Session(id, ref, s)) return 0;
    const TradeSpan& last = s.spans[s.spanCount - 1];
    std::int64_t r = dayStart + last.endHour * 3600 + last.endMinute * 60;
    // Only a last span that starts before noon is moved to the next day here; one that starts
    // later keeps the date of dayStart.
    if (EndMin(last) <= StartMin(last) && last.startHour < 12) r += 86400;
    return r;
}

int SessionMinutes(std::int32_t id, std::int64_t ref) {
    TradeSession s;
    if (!Session(id, ref, s)) return 0;
    int total = 0;
    for (int i = 0; i < s.spanCount; ++i) total += SpanMinutes(s.spans[i]);
    // Each break costs one minute, because the end of one span and the start of the next share an
    // index. Two spans of 181 minutes give 361.
    return total - (s.spanCount - 1);
}

bool IsOutsideTradeSession(std::int32_t id, std::int64_t t, std::int64_t ref) {
    TradeSession s;
    if (!Session(id, ref, s)) return true;
    for (int i = 0; i < s.spanCount; ++i)
        if (IsTimeInSpan(t, s.spans[i])) return false;
    return true;
}

int SessionMinuteIndex(std::int32_t id, std::int64_t t, std::int64_t ref) {
    TradeSession s;
    if (!Session(id, ref, s)) return -1;
    const int todMin = MarketSecondOfDay(t) / 60;
    int earlier = 0;
    for (int i = 0; i < s.spanCount; ++i) {
        const TradeSpan& sp = s.spans[i];
        if (IsTimeInSpan(t, sp)) {
            // In a full-day first span, the opening minute is also the closing one; it gets the
            // last index, 1440, and not 0.
            if (i == 0 && StartMin(sp) == EndMin(sp) && todMin == StartMin(sp)) return 1440;
            int idx = todMin - StartMin(sp);
            if (idx < 0) idx += 1440;
            return idx + earlier;
        }
        // With 09:00-12:00 and 13:00-16:00 this adds 180, so 12:00 and 13:00 both have index 180
        // and 13:20 has 200.
        earlier += SpanMinutes(sp) - 1;
    }
    return -1;
}

std::int64_t SessionTimeOfIndex(std::int64_t dayStart, std::int32_t id, int index, std::int64_t ref) {
    if (!CData::GetInstance()->GetDict().Contains(id)) return 0;
    TradeSession s;
    if (!Session(id, ref, s) || index < 0) return 0;
    static std::atomic<int> oneDay{-1};
    if (oneDay.load() < 0) oneDay = datasvc::ClientIni(u"FUNCCTL", u"uptrend-1day", 1) != 0 ? 1 : 0;
    // Unless the setting is 0, the times are counted from the day before dayStart.
    if (oneDay.load() == 1) dayStart -= 86400;
    int cum = 0;
    for (int i = 0; i < s.spanCount; ++i) {
        const int len = SpanMinutes(s.spans[i]);
        // Reverses SessionMinuteIndex: cum counts whole spans, and i gives back the index shared
        // at each break. In the example above, index 200 gives 200 + 780 - 181 + 1 = 800 minutes,
        // 13:20.
        if (cum + len > index) return dayStart + static_cast<std::int64_t>(index + StartMin(s.spans[i]) - cum + i) * 60;
        cum += len;
    }
    return 0;
}
