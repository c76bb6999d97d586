/*
 * Turns prices, volumes and times into display text, does price arithmetic at a fixed number of
 * decimals, and passes currency and session questions on to the trade store. Most of the
 * arithmetic scales each price by a power of ten, rounds it to a whole number through one
 * saturating helper, works on those numbers and scales back, so binary fractions do not add up.
 * Price text mostly ends in one fast formatter that falls back to printf near rounding ties. The
 * display time zone is the one piece of shared state: reading or setting it updates an atomic that
 * the user-time functions add to UTC, and until then they show UTC.
 */
#include "data/PriceHelpers.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "data/Data.h"
#include "data/DataServices.h"

namespace {

// Whole hours added to UTC. Both places that store it check for -12 to 12 first.
std::atomic<int> g_userTimeZone{0};

// Half away from zero, with the given half (0.5, or 0.501 for the sums).
long long RoundScaled(double x, double half) {
    // A value past the range of long long (a corrupt price) saturates instead of overflowing.
    const double r = x >= 0 ? x + half : x - half;
    // NaN is the one value unequal to itself; it must leave here because casting it to an integer
    // is undefined.
    if (!(r == r)) return 0;
    // 9.2e18 lies just under 2^63 (about 9.223e18), so whatever passes both limits fits the cast.
    if (r >= 9.2e18) return std::numeric_limits<long long>::max();
    if (r <= -9.2e18) return std::numeric_limits<long long>::min();
    // The cast drops the fraction towards zero, which is why the half carries the sign of x: 2.5
    // becomes 3 and -2.5 becomes -3.
    return static_cast<long long>(r);
}

// Builds the printf format for a number of decimals held to 0-12: 2 gives "%0.2f", the doubled
// percent sign leaving a single one.
CString DecimalFormat(int digits) {
    if (digits < 0) digits = 0;
    if (digits > 12) digits = 12;
    CString f;
    f.Format(u"%%0.%df", digits);
    return f;
}

// Zeros go before the point, and the point stops the trimming, so a whole number keeps its own
// zeros: 1.50 becomes "1.5" and 100.00 becomes "100".
CString TrimShort(double v, const char16_t* unit) {
    CString s;
    s.Format(u"%0.2f", v);
    s.TrimRight(u'0');
    s.TrimRight(u'.');
    s += unit;
    return s;
}

}  // namespace

// The pattern is a NaN, so comparing with == never finds it; test with IsNoValue, which looks at
// the bits.
float NoValueFloat() {
    float f;
    const std::uint32_t bits = kNoValueBits;
    std::memcpy(&f, &bits, 4);
    return f;
}

double RoundByFormat(int digits, double value) {
    if (!std::isfinite(value)) return value;
    if (digits < 0) digits = 0;
    if (digits > 12) digits = 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, value);
    return std::strtod(buf, nullptr);
}


// Values within a tenth of the last decimal count as zero (0.001 at 2 decimals). The small amount
// added before formatting lifts a price stored a hair under a tie: 1.005 at 2 decimals becomes
// 1.0051 and prints "1.01".
CString FormatPrice(bool allowZero, int digits, double value) {
    const double tol = digits == 0 ? 0.1 : PowerOfTen(-(digits + 1));
    if (!allowZero && std::fabs(value) <= tol) return u"---";
    // The board formats every price of every row on each quote: printf only where the quick
    // digits could differ from it.
    if (digits <= 8) return FormatFixed(digits, value + PowerOfTen(-(digits + 2)));
    CString s;
    s.Format(DecimalFormat(digits).GetString(), value + PowerOfTen(-(digits + 2)));
    return s;
}

// Zero prints "0.00" whatever the decimals; other values go on with allowZero set, so "---" does
// not appear here.
CString FormatPriceZero(int digits, double value) {
    const double tol = digits == 0 ? 0.1 : PowerOfTen(-(digits + 1));
    if (std::fabs(value) <= tol) return u"0.00";
    return FormatPrice(true, digits, value);
}

CString FormatFixed(int digits, double value) {
    digits = digits < 0 ? 0 : digits > 8 ? 8 : digits;
    const double scaled = std::fabs(value) * PowerOfTen(digits);
    const double whole = std::floor(scaled);
    const double frac = scaled - whole;
    // Only a figure within a hair of a rounding tie (or too large for the scaled integer) needs
    // printf's exact rounding of the binary value.
    if (!(scaled < 1e12) || std::fabs(frac - 0.5) < 1e-3) {
        // The negated comparison also sends NaN and infinity here. The buffer holds the largest
        // double: 309 digits, a sign, a point and 8 decimals.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", digits, value);
        return CString(buf);
    }
    // Below the limit the scaled figure fits an integer exactly: 12.347 at 2 decimals is 1234.7,
    // so n is 1235 and the text "12.35".
    auto n = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1u : 0u);
    char16_t buf[40];
    char16_t* const end = buf + sizeof buf / sizeof buf[0];
    char16_t* p = end;
    // Written from the right end of the buffer. Counting decimals instead of stopping at n == 0
    // keeps leading zeros: 0.05 at 2 decimals has n = 5 and still writes "05".
    for (int i = 0; i < digits; ++i, n /= 10) *--p = static_cast<char16_t>(u'0' + n % 10);
    if (digits > 0) *--p = u'.';
    // Runs at least once, so a figure below 1 gets its 0 before the point.
    do {
        *--p = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n);
    // The sign bit, not value < 0, so that -0.0 prints "-0.00" as printf does.
    if (std::signbit(value)) *--p = u'-';
    return CString(p, static_cast<int>(end - p));
}

CString FormatMoney(double value, int digits) { return FormatPriceZero(digits, value); }

// Rounding comes before the zero test, so -0.004 prints "0.00" and not "-0.00".
CString FormatRate2(double value) {
    const double r = RoundByFormat(2, value);
    if (std::fabs(r) <= 1e-4) return u"0.00";
    CString s;
    s.Format(u"%0.2f", r);
    return s;
}

CString FormatFloatPrice(int digits, float value, bool allowZero) {
    if (IsNoValue(value) || !std::isfinite(value)) return u"---";
    // Zero is judged at four decimals whatever digits says: 0.00004 shows "---" unless allowZero
    // is set.
    if (!allowZero && std::fabs(RoundFloat(4, value)) <= 1e-5) return u"---";
    double v = value;
    // Also turns -0.0 into plain zero, which FormatFixed would otherwise print with a minus sign.
    if (std::fabs(v) < 1e-8) v = 0;
    if (digits <= 8) return FormatFixed(digits, v);
    CString s;
    s.Format(DecimalFormat(digits).GetString(), v);
    return s;
}

// The unit goes by magnitude, so negative volumes are shortened too: -1500 gives "-1.5K".
CString FormatVolume(float value) {
    if (IsNoValue(value) || !std::isfinite(value)) return u"---";
    const double v = value;
    if (std::fabs(v) >= 1000000.0) return TrimShort(v / 1000000.0, u"M");
    if (std::fabs(v) >= 1000.0) return TrimShort(v / 1000.0, u"K");
    CString s;
    s.Format(u"%.0f", v);
    return s;
}

// Unlike FormatVolume, only positive volumes are shortened: -1500 stays "-1500".
CString FormatVolumeEx(float value) {
    if (IsNoValue(value) || !std::isfinite(value)) return u"---";
    double v = value;
    if (std::fabs(v) <= 1e-5) v = 0;
    if (v >= 1000000.0) return TrimShort(v / 1000000.0, u"M");
    if (v >= 1000.0) return TrimShort(v / 1000.0, u"K");
    CString s;
    s.Format(u"%.0f", v);
    return s;
}

// ---- Time ----

namespace {
constexpr std::int64_t kTimeLimit = 32535215999LL;  // 3000-12-31 23:59:59 UTC

// Returns false and leaves out untouched for a time before 1970 or past the limit. As t is not
// negative, the plain divisions below round down as the date arithmetic needs.
bool Breakdown(std::int64_t t, TimeParts* out) {
    if (t < 0 || t > kTimeLimit) return false;
    // The proleptic Gregorian date of the day count, as gmtime gives it, without a library call
    // (and its lock) for each of the thousands of bars a chart's time axis walks.
    const std::int64_t days = t / 86400, secs = t % 86400;
    // Years are counted from March 1, which puts the leap day last. For t = 0, z is 719468, era 4,
    // doe 135080, yoe 369, doy 306 and mp 10, giving 1970-01-01.
    const std::int64_t z = days + 719468;  // days since 0000-03-01
    // 146097 days make one 400-year Gregorian cycle.
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);  // from March 1
    // From March on, every five months span 153 days; mp 0 is March and 11 is February.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    out->year = year;
    out->month = month;
    out->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out->hour = static_cast<int>(secs / 3600);
    out->minute = static_cast<int>(secs / 60 % 60);
    out->second = static_cast<int>(secs % 60);
    out->yearDay = kBefore[month - 1] + (leap && month > 2 ? 1 : 0) + out->day - 1;
    out->weekday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
    return true;
}
}  // namespace

CString FormatUserTime(std::int64_t utc) {
    TimeParts p;
    // The range check sees the shifted time: 3600 in zone -2 falls below zero and gives an empty
    // string.
    if (!Breakdown(utc + static_cast<std::int64_t>(g_userTimeZone.load()) * 3600, &p)) return CString();
    CString s;
    s.Format(u"%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return s;
}

bool SplitUserTime(std::int64_t utc, TimeParts* out) {
    if (!out) return false;
    return Breakdown(utc + static_cast<std::int64_t>(g_userTimeZone.load()) * 3600, out);
}

int SplitGmtTime(std::int64_t utc, TimeParts* out) {
    if (utc == 0 || !out) return 0;
    if (!Breakdown(utc, out)) return 0;
    // 0 is also Sunday, so the result alone does not tell whether out was filled.
    return out->weekday;
}

// ---- Exact arithmetic ----

double RoundPrice(int digits, double value) {
    const double p = PowerOfTen(digits);
    return static_cast<double>(RoundScaled(value * p, 0.5)) / p;
}

float RoundPriceToFloat(int digits, double value) {
    if (digits < 0 || digits > 12) return static_cast<float>(RoundPrice(digits, value));
    const double p = PowerOfTen(digits);
    const double n = static_cast<double>(RoundScaled(value * p, 0.5));
    // n * (1/p) is within a few units in the last place of the quotient n / p. Both round to
    // the same float unless they lie that close to a point halfway between two normal floats,
    // which as a double has 1 and 28 zeros in the 29 mantissa bits a float drops. Only there,
    // and outside the normal floats, is the division done.
    const double q = n * PowerOfTen(-digits);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(q);
    // The biased exponent; the 29 low mantissa bits, which a float cannot hold, come next.
    const auto exponent = static_cast<std::uint32_t>(bits >> 52) & 0x7FFu;
    const auto dropped = static_cast<std::uint32_t>(bits) & 0x1FFFFFFFu;
    constexpr std::uint32_t kHalfway = 1u << 28, kNear = 64;
    constexpr std::uint32_t kLowestNormal = 1023 - 126, kNormals = 127 + 126;
    // Each unsigned subtraction wraps below its lower bound, making one comparison a two-sided
    // test: exponent within 897-1150, dropped bits more than 64 away from halfway. Zero has
    // exponent 0 and so takes the division.
    if (exponent - kLowestNormal <= kNormals && dropped - (kHalfway - kNear) > 2 * kNear) return static_cast<float>(q);
    return static_cast<float>(n / p);
}

// The 0.501 lifts products that land just under a tie: 1.005 * 100 is slightly below 100.5 and
// still counts as 101.
double AddPrice(int digits, double a, double b) {
    const double p = PowerOfTen(digits);
    return static_cast<double>(RoundScaled(a * p, 0.501) + RoundScaled(b * p, 0.501)) / p;
}

double SubtractPrice(int digits, double a, double b) {
    const double p = PowerOfTen(digits);
    return static_cast<double>(RoundScaled(a * p, 0.501) - RoundScaled(b * p, 0.501)) / p;
}

double MultiplyPrice(int digits, double a, double b) {
    const double p = PowerOfTen(digits);
    return static_cast<double>(RoundScaled(a * p, 0.5)) * static_cast<double>(RoundScaled(b * p, 0.5)) / p / p;
}

// The amount is rounded to hundredths before multiplying: 1.234 times 3 is 3.69, not 3.70.
double MultiplyMoney(double amount, int count) {
    return static_cast<double>(RoundScaled(amount * 100.0, 0.5) * count) / 100.0;
}

double DividePrice(int digits, double a, double b) {
    const double p = PowerOfTen(digits);
    // A zero divisor yields 0 rather than an infinity that would print as garbage.
    if (RoundScaled(a * p, 0.501) == 0 || std::fabs(b) < 1e-12) return 0;
    // The quotient keeps one decimal more than the prices: 1 / 3 at 2 decimals gives 0.333.
    const double q = PowerOfTen(digits + 1);
    return static_cast<double>(RoundScaled(a / b * q, 0.501)) / q;
}

// Each price becomes whole points before subtracting: 1.2345 and 1.2340 at 4 decimals give 12345 -
// 12340 = 5.
long long PriceDiffPoints(int digits, double a, double b) {
    const double p = PowerOfTen(digits);
    return static_cast<long long>(a * p + 0.501) - static_cast<long long>(b * p + 0.501);
}

// No rounding here, so fractions of a point remain; PointsToPrice scales the other way.
double PriceDiffScaled(int digits, double a, double b) {
    return digits >= 0 ? (a - b) * PowerOfTen(digits) : (a - b) / PowerOfTen(-digits);
}

double PointsToPrice(int digits, double value) {
    return digits >= 0 ? value / PowerOfTen(digits) : value * PowerOfTen(-digits);
}

// factor is the number of points in a pip: at 5 decimals and factor 10, 1.10050 against 1.10000 is
// 5 pips. With 1 decimal both prices are first rounded to tenths.
double PriceDiffInPips(int digits, double a, double b, double factor) {
    if (factor == 0) factor = 1;
    if (digits == 1)
        return static_cast<double>(RoundScaled(a * 10, 0.5) - RoundScaled(b * 10, 0.5)) / factor;
    return (a - b) / (factor * PowerOfTen(-digits));
}

int CountDecimalDigits(double value) {
    int n = 0;
    // Counts divisions by ten until the value is at most 9: 100 gives 2, 9.5 gives 1. The cap ends
    // the loop for infinity, which division never shrinks.
    while (value > 9 && n < 400) {
        value /= 10;
        ++n;
    }
    return n;
}

// ---- Products and currencies ----

std::string ProductIdToKey(std::int32_t id) { return TradeProductIdToKey(id); }
std::int32_t ProductKeyToId(const std::string& key) { return TradeKeyToProductId(key); }

int GetPriceDigits(std::int32_t id) {
    ProductTradeInfo info;
    // A product the trade store cannot describe is shown with 3 decimals.
    if (!CTradeData::GetInstance()->GetProductTradeInfo(id, info)) return 3;
    return info.decimals;
}

// Cuts at the last slash; text without one comes back whole.
CString GetTextAfterSlash(const CString& text) {
    const int i = text.ReverseFind(u'/');
    return i < 0 ? text : text.Mid(i + 1);
}

CStringA GetTextAfterSlashA(const CStringA& text) {
    const int i = text.ReverseFind('/');
    return i < 0 ? text : text.Mid(i + 1);
}

int GetUsdPairType(const KVZ3_DATA_SYMBOL* symbol) {
    if (!symbol) return 0;
    // Tested first, so a symbol with USD on both sides counts as 1.
    if (symbol->ProfitCurrency == u"USD") return 1;
    if (symbol->BaseCurrency == u"USD") return 2;
    return 3;
}

std::int32_t GetUsdConversionProductId(const TradeProductEntry* entry) {
    return CTradeData::GetInstance()->GetUsdConversionProductId(entry);
}

double GetConversionPrice(const std::string& code, int side, int& digits) {
    return CTradeData::GetInstance()->GetConversionPrice(code, side, digits);
}

double CalcUsdValue(double buyPrice, int side, const TradeProductEntry* entry, double amount, double sellPrice) {
    return CTradeData::GetInstance()->CalcUsdValue(buyPrice, side, entry, amount, sellPrice);
}

double ToAccountCurrency(double usd) { return CTradeData::GetInstance()->ToAccountCurrency(usd); }

double CalcFloatingProfit(int direction, const TradeProductEntry* entry, double price, double volume) {
    return CTradeData::GetInstance()->CalcFloatingProfit(direction, entry, price, volume);
}

bool IsHolidayNow(const CString& text) { return CTradeData::GetInstance()->IsHolidayNow(text); }

bool IsInTradeBreak(std::uint32_t symbolId) { return CTradeData::GetInstance()->IsInTradeBreak(symbolId); }

// ---- Display time zone ----

int GetUserTimeZone() {
    const int def = datasvc::ClientIni(u"CONFIGVALUE", u"gmt-timezone", 0);
    const int v = datasvc::ReadUserTimeZone(def);
    // A setting out of range is still returned, but the kept zone stays as it was, so the result
    // can differ from CurrentUserTimeZone().
    if (v >= -12 && v <= 12) g_userTimeZone = v;
    return v;
}

int CurrentUserTimeZone() { return g_userTimeZone.load(); }

void SetUserTimeZone(int hours) {
    if (hours < -12 || hours > 12) return;
    // Choosing the current zone again still sends the reset notice, but skips the refresh and the
    // write to the settings.
    if (g_userTimeZone.load() == hours) {
        CData::GetInstance()->Notify(DU_DETAIL_RESET, 0);
        return;
    }
    // Stored before the notice and the refresh, so times formatted in answer to them already use
    // the new zone.
    g_userTimeZone = hours;
    CData::GetInstance()->Notify(DU_DETAIL_RESET, 0);
    datasvc::RefreshTimeDisplays();
    datasvc::WriteUserTimeZone(hours);
}
