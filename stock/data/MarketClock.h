// Market and trade clocks, daylight saving, and the trading-session arithmetic that places a time
// inside a product's trading day. Sessions come from CData (trading-time records of the client,
// else the configuration's tables).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct TradeSpan {
    std::uint8_t startMinute, startHour, endMinute, endHour;
};
#pragma pack(pop)

struct TradeSession {
    std::int32_t decimals = 2;
    std::int32_t spanCount = 0;
    TradeSpan spans[1] = {};
};

// Process-wide clock values (plain words, written by the client's thread or the session).
extern int s_nTimeDiff;
extern int s_nDataSeason;

// The market clock: set when the server time arrives.
void SetMarketServerTime(std::uint32_t seconds);
std::uint32_t GetMarketServerTime();
// Last market-server time plus the seconds since it arrived. Before any server time has
// arrived, the local clock.
std::uint32_t GetMarketTime();
// Moves the market clock on to a time the server stamped when it is ahead of the clock (never
// back): the quote that opens a new trading day can arrive before the next server time does.
void AdvanceMarketTime(std::uint32_t seconds);
// The trade clock, set by the gateway handling.
void SetTradeServerClock(std::int64_t seconds);
std::int64_t GetTradeServerTime();
// Forgets both clocks (tests, log-out).
void ResetClocks();

// Fields of the market time (time plus s_nTimeDiff, broken down in UTC); -1 for time 0.
int GetMarketMinute(std::int64_t t);
int GetMarketHour(std::int64_t t);
int GetMarketWeekday(std::int64_t t);
int GetMarketMonth(std::int64_t t);
int GetMarketYear(std::int64_t t);
// Minute of the local breakdown; 0 for time 0.
int GetLocalMinute(std::int64_t t);
int GetLocalHour(std::int64_t t);
// The local offset from UTC at t (seconds); false when the zone cannot say.
bool GetLocalUtcOffset(std::int64_t t, long& offset);
// The field GetLocalMinute (unit 60, modulo 60) or GetLocalHour (3600, 24) gives, from an offset
// GetLocalUtcOffset gave for the same t (ok its result).
// Inline, so that the divisions by the constant unit and modulo are cheap.
inline int LocalFieldWithOffset(std::int64_t t, bool ok, long offset, std::int64_t unit, int modulo) {
    if (t == 0) return 0;
    if (!ok) return -1;
    std::int64_t v = (t + offset) / unit % modulo;
    if (v < 0) v += modulo;
    return static_cast<int>(v);
}

// Local midnight of the second Sunday of March and the first Sunday of November of t's year.
void GetDaylightSavingDates(std::int64_t t, std::int64_t& start, std::int64_t& end);
// March and November switch moments (02:00 UTC) of a year by the weekday formula.
void DstMoments(int year, std::int64_t& march, std::int64_t& november);
// -1 for time 0; 1 when t is at or before the March moment or after the November moment.
int IsWinterTime(std::int64_t t);

// Start of the trading day of t: the day starts "timespan-foreign" seconds (default 21600) before
// 00:00 UTC. 0 for time 0.
std::int64_t GetTradingDayStart(std::int64_t t, std::uint32_t marketKey = 0);
void SetForeignTimeSpan(int seconds);  // cached configuration value; -1 re-reads it
// Whether two non-zero times fall in the same trading day (one reading of the day's start).
bool IsSameTradingDay(std::int64_t a, std::int64_t b);
// The trading day of t as [from, to): b is in it exactly when IsSameTradingDay(t, b). Holds while
// TradingDaySettings() returns the same value.
void TradingDayBounds(std::int64_t t, std::int64_t& from, std::int64_t& to);
std::int64_t TradingDaySettings();

int SpanMinutes(const TradeSpan& span);
bool IsTimeInSpan(std::int64_t t, const TradeSpan& span);
std::int64_t SessionStartTime(std::int32_t id, std::int64_t t, std::int64_t ref);
std::int64_t SessionEndTime(std::int32_t id, std::int64_t dayStart, std::int64_t ref);
int SessionMinutes(std::int32_t id, std::int64_t ref);
bool IsOutsideTradeSession(std::int32_t id, std::int64_t t, std::int64_t ref);
int SessionMinuteIndex(std::int32_t id, std::int64_t t, std::int64_t ref);
std::int64_t SessionTimeOfIndex(std::int64_t dayStart, std::int32_t id, int index, std::int64_t ref);
