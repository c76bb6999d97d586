// Price, number, currency and time helpers shared by every window that shows prices, volumes or
// times, and by the trade side for exact price arithmetic. The only state is the display time zone.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/SystemIntegration.h"
#include "platform/CString.h"

struct KVZ3_DATA_SYMBOL;
struct TradeProductEntry;

// ---- No value: a 32-bit field with every bit set ----
inline constexpr std::uint32_t kNoValueBits = 0xFFFFFFFFu;
// Inline: the quote path asks it a dozen times per quote.
inline bool IsNoValue(float v) { return std::bit_cast<std::uint32_t>(v) == kNoValueBits; }
float NoValueFloat();

// 10^n, from a table where a price's decimals or a point's size can fall (the trade side asks it
// several times for each position at every quote); the same values as std::pow(10.0, n).
inline double PowerOfTen(int n) {
    static constexpr double kTable[] = {1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10,
                                        1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1,
                                        1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,
                                        1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,
                                        1e21,  1e22};
    if (n >= -20 && n <= 22) return kTable[n + 20];
    return std::pow(10.0, n);
}

// The value printed with `digits` decimals and read back (RoundFloat, in single precision, is the
// application core's).
double RoundByFormat(int digits, double value);

// ---- Formatting ----
CString FormatPrice(bool allowZero, int digits, double value);
CString FormatPriceZero(int digits, double value);
// "%.*f" with 0-8 decimals, without printf (lists rewrite hundreds of cells a quote burst).
CString FormatFixed(int digits, double value);
CString FormatMoney(double value, int digits);
CString FormatRate2(double value);
CString FormatFloatPrice(int digits, float value, bool allowZero);
CString FormatVolume(float value);
CString FormatVolumeEx(float value);

// ---- Time ----
struct TimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, yearDay = 0, weekday = 0;
    void Clear() { *this = TimeParts(); }
};
// UTC time shifted by the display time zone, "%Y-%m-%d %H:%M:%S"; empty beyond the year 3000.
CString FormatUserTime(std::int64_t utc);
bool SplitUserTime(std::int64_t utc, TimeParts* out);
// UTC breakdown without shift; returns the weekday (0 for time 0, which leaves out untouched).
int SplitGmtTime(std::int64_t utc, TimeParts* out);

// ---- Exact arithmetic at n decimals ----
double RoundPrice(int digits, double value);
// RoundPrice as a float, the same value bit for bit (without its division when that cannot change it).
float RoundPriceToFloat(int digits, double value);
double AddPrice(int digits, double a, double b);
double SubtractPrice(int digits, double a, double b);
double MultiplyPrice(int digits, double a, double b);
double MultiplyMoney(double amount, int count);
double DividePrice(int digits, double a, double b);
long long PriceDiffPoints(int digits, double a, double b);
double PriceDiffScaled(int digits, double a, double b);
double PointsToPrice(int digits, double value);
double PriceDiffInPips(int digits, double a, double b, double factor);
int CountDecimalDigits(double value);

// ---- Products and currencies ----
std::string ProductIdToKey(std::int32_t id);
std::int32_t ProductKeyToId(const std::string& key);
int GetPriceDigits(std::int32_t id);
CString GetTextAfterSlash(const CString& text);
CStringA GetTextAfterSlashA(const CStringA& text);
// 1 quote currency USD, 2 base currency USD, 3 neither, 0 for no symbol.
int GetUsdPairType(const KVZ3_DATA_SYMBOL* symbol);
std::int32_t GetUsdConversionProductId(const TradeProductEntry* entry);
// The currency and session questions the trade store answers (user-interface thread).
double GetConversionPrice(const std::string& code, int side, int& digits);
double CalcUsdValue(double buyPrice, int side, const TradeProductEntry* entry, double amount, double sellPrice);
double ToAccountCurrency(double usd);
double CalcFloatingProfit(int direction, const TradeProductEntry* entry, double price, double volume);
bool IsHolidayNow(const CString& text);
bool IsInTradeBreak(std::uint32_t symbolId);

// ---- Display time zone ----
int GetUserTimeZone();
void SetUserTimeZone(int hours);
int CurrentUserTimeZone();  // the kept value, without reading the settings
