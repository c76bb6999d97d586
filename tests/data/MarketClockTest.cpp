// Trading sessions, trading days, daylight saving and the clocks.
#include "data/MarketClock.h"

#include "DataTestUtil.h"
#include "core/Config.h"

namespace {

// Checks how the hours of a product are chosen, how a time maps to a minute slot and a trading
// day, and how the two clocks run. The session tests share a fixture with two products: gold has
// an exchange record of its own hours and silver has none, so silver falls through to the cut-over
// rule, the table hook or the fixed default. Services, configuration, time difference, span and
// clocks are process-wide settings which the tests change before they ask. Times are UTC seconds,
// mostly offsets from one Monday midnight.
constexpr std::int64_t kDay = 86400;
// 2026-03-02 (a Monday) 00:00:00 UTC.
constexpr std::int64_t kMarketClockMonday = 1772409600;

class SessionTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 3, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", 0x080301, 3, "现货白银", "Spot Silver")});
        BourseTimeRecord r{};
        r.productId = PackId("101");
        // Hours are minutes of the day: 18 x 60 = 1080 is 18:00. Equal start and end mean a full
        // 24-hour session, and equal summer and winter values keep the results free of daylight
        // saving.
        r.summerStart = r.summerEnd = r.winterStart = r.winterEnd = 18 * 60;
        CData::GetInstance()->SaveBourseTime(&r);
    }
    const std::int32_t gold = PackId("101");
    const std::int32_t silver = PackId("102");
};

TEST_F(SessionTest, SessionSourcesAndCutover) {
    TradeSession s;
    // The cut-over is 2011-07-16 16:00 UTC and belongs to the new side. The decimals tell the
    // sources apart: 3 comes from the product's dictionary entry, 2 from the default.
    ASSERT_TRUE(CData::GetInstance()->GetTradeSessionAt(gold, &s, 1310832000));
    EXPECT_EQ(s.decimals, 3) << "at the cut-over the product's own session";
    EXPECT_EQ(s.spans[0].startHour, 18);
    ASSERT_TRUE(CData::GetInstance()->GetTradeSessionAt(gold, &s, 1310831999));
    EXPECT_EQ(s.decimals, 2) << "one second earlier the default session";

    int sh = -1, sm = -1;
    EXPECT_FALSE(CData::GetInstance()->GetBourseSessionTime(silver, sh, sm));
    ASSERT_TRUE(CData::GetInstance()->GetTradeSession(kMarketClockMonday, silver, &s));
    EXPECT_EQ(s.spans[0].startHour, 3) << "no record and no table: 3:00 to 3:00";

    // Changes a copy of the current services, so the hooks not named here stay as they were.
    DataServices svc = GetDataServices();
    svc.historyCutover = [] { return kMarketClockMonday + 10; };
    // Answers for one code only; false sends the lookup on to the default hours. The cut-over is
    // checked before this hook, which is why Monday + 0 still gives 21:00 and Monday + 100 gives
    // 6:30.
    svc.sessionTable = [](const CString& code, int, bool, int& a, int& b, int& c, int& d) {
        if (code != u"XAGUSD") return false;
        a = 6, b = 30, c = 5, d = 0;
        return true;
    };
    SetDataServices(svc);
    ASSERT_TRUE(CData::GetInstance()->GetTradeSession(kMarketClockMonday, silver, &s));
    EXPECT_EQ(s.spans[0].startHour, 21) << "before the history cut-over: 21:00 to 21:00";
    ASSERT_TRUE(CData::GetInstance()->GetTradeSession(kMarketClockMonday + 100, silver, &s));
    EXPECT_EQ(s.spans[0].startHour, 6);
    EXPECT_EQ(s.spans[0].startMinute, 30);

    BourseTimeRecord r{};
    r.productId = silver;
    // 1440 / 60 gives hour 24, which must be folded to 0 to be a valid start hour.
    r.summerStart = r.winterStart = 24 * 60;
    r.summerEnd = r.winterEnd = 24 * 60;
    CData::GetInstance()->SaveBourseTime(&r);
    ASSERT_TRUE(CData::GetInstance()->GetBourseSessionTime(silver, sh, sm));
    EXPECT_EQ(sh, 0) << "hour 24 is hour 0";
}

// Without a hook the cut-over is the one the time zones file gave the configuration: days
// before it keep the fixed 21:00 hours.
TEST_F(SessionTest, TheTimeZonesFilesCutoverDatesTheFixedHours) {
    CConfig* config = CConfig::GetInstance();
    // The configuration is a singleton that outlives the test, so the old value is kept and put
    // back at the end.
    const std::int64_t saved = config->m_llHistoryTime;
    config->m_llHistoryTime = kMarketClockMonday + 10;
    TradeSession s;
    ASSERT_TRUE(CData::GetInstance()->GetTradeSession(kMarketClockMonday, silver, &s));
    EXPECT_EQ(s.spans[0].startHour, 21) << "before the cut-over";
    ASSERT_TRUE(CData::GetInstance()->GetTradeSession(kMarketClockMonday + 100, silver, &s));
    EXPECT_EQ(s.spans[0].startHour, 3) << "after it the table (none here: 3:00)";
    config->m_llHistoryTime = 0;
    ASSERT_TRUE(CData::GetInstance()->GetTradeSession(kMarketClockMonday, silver, &s));
    EXPECT_EQ(s.spans[0].startHour, 3) << "no cut-over in the file";
    config->m_llHistoryTime = saved;
}

TEST_F(SessionTest, MinuteIndexOfAFullDaySession) {
    const std::int64_t d = kMarketClockMonday + 18 * 3600;  // Monday 18:00 UTC, the session start
    struct Case {
        std::int64_t t;
        int index;
    } cases[] = {{d + 30, 1440}, {d + 60, 1}, {d + 61, 1}, {d + kDay - 60, 1439}, {d + 6 * 3600, 360}};
    // The slot is the whole minutes since 18:00, so 61 s is still slot 1. Minute 0 has no slot of
    // its own and wraps to the last one: 30 s after the start gives 1440, not 0.
    for (const auto& c : cases) EXPECT_EQ(SessionMinuteIndex(gold, c.t, c.t), c.index) << c.t;
    // With equal start and end the session covers the whole day, so no time is outside it.
    EXPECT_FALSE(IsOutsideTradeSession(gold, d + 12345, d));
    EXPECT_EQ(SessionMinutes(gold, d), 1441);
    // Slot 1 of the trading day that starts Monday 18:00 (labelled Tuesday 00:00).
    const std::int64_t dayStart = GetTradingDayStart(d + 100);
    // The label lies six hours after the session start, so slot 1 (Monday 18:01) comes before the
    // midnight that names its day.
    EXPECT_EQ(dayStart, kMarketClockMonday + kDay);
    EXPECT_EQ(SessionTimeOfIndex(dayStart, gold, 1, dayStart), d + 60);
    EXPECT_EQ(SessionTimeOfIndex(dayStart, PackId("999"), 1, dayStart), 0) << "unknown product";
    EXPECT_EQ(SessionStartTime(gold, d + 500, d), d);
}

TEST_F(SessionTest, TradingDayBoundaryAndMarketFields) {
    const std::int64_t t1759 = kMarketClockMonday + 18 * 3600 - 1;
    EXPECT_EQ(GetTradingDayStart(t1759), kMarketClockMonday);
    EXPECT_EQ(GetTradingDayStart(t1759 + 1), kMarketClockMonday + kDay) << "18:00 UTC starts the next trading day";
    EXPECT_EQ(GetTradingDayStart(0), 0);
    SetForeignTimeSpan(0);
    // With a span of 0 the day turns at midnight, so 18:00 stays on Monday.
    EXPECT_EQ(GetTradingDayStart(t1759 + 1), kMarketClockMonday);
    // Time 0 means no time and gives -1, which can't be mistaken for minute 0.
    EXPECT_EQ(GetMarketMinute(0), -1);
    EXPECT_EQ(GetMarketWeekday(kMarketClockMonday), 1);
    EXPECT_EQ(GetMarketMonth(kMarketClockMonday), 3);
    EXPECT_EQ(GetMarketYear(kMarketClockMonday), 2026);
    EXPECT_EQ(GetMarketHour(kMarketClockMonday + 3600 * 5 + 60 * 7), 5);
}

// The bounds the quote store keeps per product must agree with the day test everywhere, in
// particular at the edges, before 1970 and with the time difference and span changed.
TEST_F(SessionTest, TradingDayBoundsAgreeWithTheDayTest) {
    // Kept because the variable outlives the test.
    const int savedDiff = s_nTimeDiff;
    struct Setting {
        int diff, span;
    };
    for (const Setting st : {Setting{0, 21600}, Setting{0, 0}, Setting{28800, 21600}, Setting{-3600, 7200}}) {
        s_nTimeDiff = st.diff;
        SetForeignTimeSpan(st.span);
        const std::int64_t settings = TradingDaySettings();
        // The negative times matter because C++ division rounds toward zero: -1 / 86400 and 1 /
        // 86400 are both 0, which would merge the two days around 1970.
        for (const std::int64_t t : {kMarketClockMonday, kMarketClockMonday + 18 * 3600 - 1, kMarketClockMonday + 18 * 3600, kMarketClockMonday - 1,
                                     std::int64_t{-1}, std::int64_t{-86401}, std::int64_t{1}, kMarketClockMonday + 12345}) {
            std::int64_t from = 0, to = 0;
            TradingDayBounds(t, from, to);
            EXPECT_LE(from, t);
            EXPECT_LT(t, to);
            // The bounds are half open: from belongs to the day, to is the first second of the
            // next. Probing one second either side of each edge catches an off-by-one in either
            // function.
            for (const std::int64_t b : {from - 1, from, to - 1, to, t + 3600, t - 3600})
                EXPECT_EQ(IsSameTradingDay(t, b), b >= from && b < to)
                    << "diff " << st.diff << " span " << st.span << " t " << t << " b " << b;
        }
        // Reading the bounds must not change the settings value, or bounds kept under it would
        // look outdated.
        EXPECT_EQ(TradingDaySettings(), settings);
    }
    s_nTimeDiff = savedDiff;
    SetForeignTimeSpan(-1);
}

TEST(DaylightSaving, MomentsAndWinterTime) {
    std::int64_t march = 0, november = 0;
    DstMoments(2026, march, november);
    EXPECT_EQ(march, 1772935200);     // 2026-03-08 02:00 UTC, the second Sunday
    EXPECT_EQ(november, 1793498400);  // 2026-11-01 02:00 UTC, the first Sunday
    // There are three answers, 1, 0 and -1 for no time; a bare truth test would take -1 for
    // winter. Each switch moment itself still counts as the old season, which changes one second
    // later.
    EXPECT_EQ(IsWinterTime(0), -1);
    EXPECT_EQ(IsWinterTime(march), 1);
    EXPECT_EQ(IsWinterTime(march + 1), 0);
    EXPECT_EQ(IsWinterTime(november), 0);
    EXPECT_EQ(IsWinterTime(november + 1), 1);
}

TEST(Clocks, MarketClockFallsBackToLocalTimeAndTradeClockStartsAtZero) {
    ResetClocks();
    EXPECT_GT(GetMarketTime(), 1700000000u) << "no server time yet: the local clock";
    EXPECT_EQ(GetTradeServerTime(), 0);
    SetMarketServerTime(1800000000u);
    // A clock that has been set keeps running, so the check allows two seconds for the calls in
    // between.
    EXPECT_GE(GetMarketTime(), 1800000000u);
    EXPECT_LE(GetMarketTime(), 1800000002u);
    SetTradeServerClock(1800000100);
    EXPECT_GE(GetTradeServerTime(), 1800000100);
    // Otherwise later tests in the process would read these times as the server's.
    ResetClocks();
}

}  // namespace
