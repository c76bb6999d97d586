// Price, number and time helpers: the formatting rules the windows rely on and the exact
// arithmetic of the trade side.
#include "data/PriceHelpers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <vector>

#include "DataTestUtil.h"

namespace {

struct FormatCase {
    const char* what;
    CString got;
    const char16_t* want;
};

TEST(PriceFormat, TableOfCases) {
    const FormatCase cases[] = {
        {"zero is no value", FormatPrice(false, 2, 0.0), u"---"},
        {"zero allowed", FormatPrice(true, 2, 0.0), u"0.00"},
        {"bias rounds 1.005 up", FormatPrice(false, 2, 1.005), u"1.01"},
        {"tiny value at 0 decimals", FormatPrice(false, 0, 0.05), u"---"},
        {"zero form", FormatPriceZero(3, 0.0), u"0.00"},
        {"money", FormatMoney(12.345, 2), u"12.35"},
        {"rate near zero", FormatRate2(0.00001), u"0.00"},
        {"rate", FormatRate2(1.234), u"1.23"},
        {"sentinel float", FormatFloatPrice(2, NoValueFloat(), true), u"---"},
        {"sentinel float, no zero", FormatFloatPrice(2, NoValueFloat(), false), u"---"},
        {"float zero refused", FormatFloatPrice(2, 0.0f, false), u"---"},
        {"float zero allowed", FormatFloatPrice(2, 0.0f, true), u"0.00"},
        {"volume millions", FormatVolume(1500000.0f), u"1.5M"},
        {"volume thousands", FormatVolume(2000.0f), u"2K"},
        {"volume small", FormatVolume(999.0f), u"999"},
        {"volume negative millions", FormatVolume(-2500000.0f), u"-2.5M"},
        {"volume sentinel", FormatVolume(NoValueFloat()), u"---"},
        {"volumeEx tiny", FormatVolumeEx(0.000001f), u"0"},
        {"volumeEx thousands", FormatVolumeEx(1250.0f), u"1.25K"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, CString(c.want)) << c.what;
}

// The printf-free form must write exactly what "%.*f" writes: ties, negative zero, carries into
// the whole part, huge and non-finite figures; then a sweep of ordinary prices and money.
TEST(PriceFormat, FixedMatchesPrintf) {
    const auto printf = [](int digits, double v) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", digits, v);
        return CString(buf);
    };
    const struct {
        int digits;
        double v;
    } cases[] = {{2, 0.0},       {2, -0.0},          {2, -0.001},       {2, 1.005},     {2, 2.675},
                 {2, 0.125},     {2, 0.375},         {0, 0.5},          {0, 1.5},       {0, 2.5},
                 {5, 1.099995},  {5, 1.100005},      {2, 9.999},        {2, -9.996},    {3, 999.9995},
                 {8, 1e-9},      {8, 123.456789125}, {2, 1e11},         {2, 1e12},      {2, -3e15},
                 {2, 1e300},     {5, HUGE_VAL},      {5, -HUGE_VAL},    {5, std::nan("")}, {-1, 3.7},
                 {9, 1.23456789}, {2, 4294967296.5}, {2, 123456789.015}};
    for (const auto& c : cases) {
        const int d = c.digits < 0 ? 0 : c.digits > 8 ? 8 : c.digits;
        EXPECT_EQ(FormatFixed(c.digits, c.v), printf(d, c.v)) << c.digits << " " << c.v;
    }
    std::uint64_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const int digits = static_cast<int>(seed % 9);
        const double v = (unit - 0.3) * (i % 3 == 0 ? 2.0 : i % 3 == 1 ? 5000.0 : 2e7);
        ASSERT_EQ(FormatFixed(digits, v), printf(digits, v)) << digits << " " << v;
    }
}

// The board's price texts take the quick form: they must stay what the printf form wrote, for
// float quotes at every precision a product has, negative changes and the no-value mark.
TEST(PriceFormat, BoardPricesMatchThePrintfForm) {
    const auto printf = [](int digits, double v) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", digits < 0 ? 0 : digits > 12 ? 12 : digits, v);
        return CString(buf);
    };
    std::uint64_t seed = 777;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int digits = static_cast<int>(seed % 11) - 1;  // -1 .. 9
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const float f = static_cast<float>((unit - 0.2) * (i % 2 ? 3.0 : 60000.0));
        const double nudge = std::pow(10.0, -(digits + 2));
        ASSERT_EQ(FormatPrice(true, digits, f), printf(digits, static_cast<double>(f) + nudge)) << digits << " " << f;
        if (std::fabs(f) > 1e-3f) {
            ASSERT_EQ(FormatFloatPrice(digits, f, true), printf(digits, f)) << digits << " " << f;
        }
    }
    EXPECT_EQ(FormatPrice(false, 5, 0.0), CString(u"---"));
    EXPECT_EQ(FormatFloatPrice(5, NoValueFloat(), true), CString(u"---"));
}

// The tick store's rounding to a float: bit for bit what rounding the double gives, on values
// halfway between two floats (where a multiply by the inverse would round the other way), signs,
// zero, the ends of the float range, and a sweep of prices at every decimals count.
TEST(PriceArithmetic, RoundingToAFloatMatchesTheDoubleRounding) {
    auto same = [](int digits, double v) {
        const float want = static_cast<float>(RoundPrice(digits, v));
        const float got = RoundPriceToFloat(digits, v);
        return std::bit_cast<std::uint32_t>(want) == std::bit_cast<std::uint32_t>(got);
    };
    const struct {
        int digits;
        double value;
    } cases[] = {
        {5, 524288.03125}, {5, -524288.03125}, {5, 524288.09375}, {4, 1048576.0625}, {3, 2097152.125},
        {2, 16777217.0},   {0, 16777217.0},    {5, 0.0},          {5, -0.0},        {5, 1e-7},
        {2, 3.4e38},       {2, 3.5e38},        {2, -3.5e38},      {12, 1.5},        {13, 1.5},
        {-1, 1.5},         {5, 1.100015},      {2, 1.005},        {8, 1e-45},       {5, std::nan("")},
    };
    for (const auto& c : cases) EXPECT_TRUE(same(c.digits, c.value)) << c.digits << " " << c.value;
    unsigned s = 7;
    for (int i = 0; i < 400000; ++i) {
        s = s * 1103515245u + 12345u;
        const int digits = static_cast<int>((s >> 4) % 9);
        const double scale = std::ldexp(1.0, static_cast<int>((s >> 8) % 48) - 8);
        s = s * 1103515245u + 12345u;
        const double v = (static_cast<double>(s) / 4294967296.0) * scale * ((s & 1) ? -1 : 1);
        ASSERT_TRUE(same(digits, v)) << digits << " " << v;
    }
    // Prices whose rounded quotient lies within a few doubles of a point halfway between two
    // floats, where the quick product and the quotient can round apart, and their neighbours.
    for (int i = 0; i < 200000; ++i) {
        s = s * 1103515245u + 12345u;
        const int digits = 8 + static_cast<int>((s >> 4) % 5);
        const int exponent = static_cast<int>((s >> 8) % 24) - 6;
        s = s * 1103515245u + 12345u;
        const float f = std::ldexp(1.0f + static_cast<float>(s >> 9) * 0x1p-23f, exponent);
        const double halfway = (static_cast<double>(f) + std::nextafter(f, std::numeric_limits<float>::infinity())) / 2;
        const double p = std::pow(10.0, digits);
        const double v = std::round(halfway * p) / p * ((s & 1) ? -1 : 1);
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300), std::nextafter(v, -1e300)})
            ASSERT_TRUE(same(digits, w)) << digits << " " << w;
    }
}

// The powers of ten every price rounding scales by come from a table: each entry, and the
// exponents past both its ends, give what std::pow gives, bit for bit.
TEST(PriceArithmetic, PowersOfTenAreThoseOfTheMathLibrary) {
    volatile double ten = 10.0;  // computed at run time, as the library computes it
    for (int n = -30; n <= 30; ++n) {
        const double want = std::pow(ten, n);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(PowerOfTen(n)), std::bit_cast<std::uint64_t>(want)) << n;
    }
}

TEST(PriceArithmetic, ExactAtDecimals) {
    EXPECT_DOUBLE_EQ(RoundPrice(2, 1.0051), 1.01);
    EXPECT_DOUBLE_EQ(RoundPrice(2, -1.0051), -1.01);
    EXPECT_DOUBLE_EQ(RoundPrice(0, 2.5), 3.0) << "half away from zero";
    EXPECT_DOUBLE_EQ(AddPrice(2, 0.1, 0.2), 0.3);
    EXPECT_DOUBLE_EQ(SubtractPrice(5, 1.10002, 1.10001), 0.00001);
    EXPECT_DOUBLE_EQ(MultiplyPrice(2, 1.5, 2.25), 3.375);
    EXPECT_DOUBLE_EQ(MultiplyMoney(1.234, 3), 3.69);
    EXPECT_DOUBLE_EQ(DividePrice(2, 1.0, 3.0), 0.333);
    EXPECT_DOUBLE_EQ(DividePrice(2, 0.001, 3.0), 0.0) << "numerator rounds to zero";
    EXPECT_DOUBLE_EQ(DividePrice(2, 1.0, 0.0), 0.0) << "a zero divisor gives 0, not infinity";
    EXPECT_EQ(PriceDiffPoints(2, 1950.55, 1950.10), 45);
    EXPECT_DOUBLE_EQ(PriceDiffScaled(2, 1.5, 1.0), 50.0);
    EXPECT_DOUBLE_EQ(PriceDiffScaled(-1, 100.0, 50.0), 5.0);
    EXPECT_DOUBLE_EQ(PointsToPrice(3, 25.0), 0.025);
    EXPECT_DOUBLE_EQ(PointsToPrice(-2, 3.0), 300.0);
    EXPECT_DOUBLE_EQ(PriceDiffInPips(4, 1.1010, 1.1000, 0), PriceDiffInPips(4, 1.1010, 1.1000, 1))
        << "factor 0 counts as 1";
    EXPECT_DOUBLE_EQ(PriceDiffInPips(1, 10.25, 10.0, 1), 3.0);
    EXPECT_EQ(CountDecimalDigits(12345.0), 4);
    EXPECT_EQ(CountDecimalDigits(5.0), 0);
}

TEST(PriceProducts, KeysAndSlashes) {
    EXPECT_EQ(ProductIdToKey(0x313031), "101");
    EXPECT_EQ(ProductKeyToId("101"), 0x313031);
    EXPECT_EQ(ProductKeyToId(ProductIdToKey(0x41424344)), 0x41424344);
    EXPECT_EQ(GetTextAfterSlash(u"a/b/XAUUSD"), CString(u"XAUUSD"));
    EXPECT_EQ(GetTextAfterSlash(u"XAUUSD"), CString(u"XAUUSD"));
    EXPECT_EQ(GetTextAfterSlashA("x/y"), CStringA("y"));
    KVZ3_DATA_SYMBOL s;
    s.ProfitCurrency = u"USD";
    EXPECT_EQ(GetUsdPairType(&s), 1);
    s.ProfitCurrency = u"JPY";
    s.BaseCurrency = u"USD";
    EXPECT_EQ(GetUsdPairType(&s), 2);
    s.BaseCurrency = u"EUR";
    EXPECT_EQ(GetUsdPairType(&s), 3);
    EXPECT_EQ(GetUsdPairType(nullptr), 0);
}

// The breakdown of a UTC time is the C library's, field by field, from 1970 to the year 3000:
// every day around the leap days of 2000 and 2100 and the turns of the years, and a walk with an
// odd step through the whole range.
TEST(TimeBreakdown, MatchesTheCLibraryFrom1970To3000) {
    std::vector<std::int64_t> times = {0, 59, 86399, 86400, 951782399, 951782400, 951868800, 4107542399, 4107542400,
                                       4107628800, 32535215999LL};
    for (std::int64_t t = 946684800 - 40 * 86400; t < 946684800 + 400 * 86400; t += 86400 - 1) times.push_back(t);
    for (std::int64_t t = 4102444800LL - 40 * 86400; t < 4102444800LL + 400 * 86400; t += 86400 + 1) times.push_back(t);
    for (std::int64_t t = 0; t <= 32535215999LL; t += 2718281 * 3 + 7) times.push_back(t);
    int wrong = 0;
    for (const std::int64_t t : times) {
        const time_t tt = static_cast<time_t>(t);
        struct tm want{};
        ASSERT_TRUE(gmtime_r(&tt, &want));
        TimeParts got;
        ASSERT_EQ(SplitGmtTime(t == 0 ? 1 : t, &got), (t == 0 ? 4 : want.tm_wday)) << t;
        if (t == 0) continue;
        const bool same = got.year == want.tm_year + 1900 && got.month == want.tm_mon + 1 && got.day == want.tm_mday &&
                          got.hour == want.tm_hour && got.minute == want.tm_min && got.second == want.tm_sec &&
                          got.yearDay == want.tm_yday && got.weekday == want.tm_wday;
        if (!same && wrong++ < 5) ADD_FAILURE() << "at " << t;
    }
    EXPECT_EQ(wrong, 0);
    TimeParts p;
    EXPECT_FALSE(SplitUserTime(-1 - 24 * 3600, &p));
    EXPECT_EQ(SplitGmtTime(32535216000LL, &p), 0) << "beyond the year 3000";
}

class UserTimeTest : public DataFixture {};

TEST_F(UserTimeTest, ZoneShiftsDisplayAndSameZoneOnlyNotifies) {
    int written = 0;
    DataServices svc = GetDataServices();
    svc.readUserTimeZone = [](int) { return 8; };
    svc.writeUserTimeZone = [&](int) { ++written; };
    SetDataServices(svc);
    CData::GetInstance()->AddWnd(FakeWnd(1));
    EXPECT_EQ(GetUserTimeZone(), 8);
    EXPECT_EQ(FormatUserTime(0), CString(u"1970-01-01 08:00:00"));
    TimeParts p;
    ASSERT_TRUE(SplitUserTime(1700000000, &p));
    EXPECT_EQ(p.hour, (22 + 8) % 24);
    EXPECT_TRUE(FormatUserTime(40000000000LL).IsEmpty()) << "beyond the year 3000";
    EXPECT_EQ(SplitGmtTime(0, &p), 0);

    SetUserTimeZone(8);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(PostLog::Get().Count(DU_DETAIL_RESET), 1);
    SetUserTimeZone(-5);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(PostLog::Get().Count(DU_DETAIL_RESET), 2);
    EXPECT_EQ(CurrentUserTimeZone(), -5);
    SetUserTimeZone(0);
    svc.readUserTimeZone = [](int) { return 40; };  // out of range: the kept value stays
    SetDataServices(svc);
    EXPECT_EQ(GetUserTimeZone(), 40);
    EXPECT_EQ(CurrentUserTimeZone(), 0);
    CData::GetInstance()->RemoveWnd(FakeWnd(1));
}

}  // namespace
