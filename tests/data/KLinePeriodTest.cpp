// Period arithmetic and building larger periods from their base series.
#include "data/KLinePeriod.h"

#include "DataTestUtil.h"

namespace {

// Checks the arithmetic of the period codes on plain numbers, then drives the K-line store from
// end to end. Base bars go in as a wire block through SaveKLine, BuildPeriod or GetOneKLine folds
// them into a larger period, and GetSeriesBars reads the result back under its series key. The
// base series has to be delivered first, since the larger bars are made from it. Prices differ
// from bar to bar while the volume is fixed, so a built bar shows which base bars went into it.
// The last test covers how a history request sizes its count.
constexpr std::uint32_t kKLinePeriodMonday = 1772409600;  // 2026-03-02 00:00 UTC
constexpr std::uint32_t kKLinePeriodTen = kKLinePeriodMonday + 10 * 3600;

TEST(KLinePeriod, ArithmeticTable) {
    // The seconds are calendar time, but perBar counts trading days: a week is 604800 s (7 days)
    // yet 5 day bars, a month 30 days yet 22 bars, a year 365 days yet 264 (12 x 22). One can't be
    // derived from the other.
    struct Case {
        int code, n;
        std::uint32_t seconds;
        int base, perBar;
    } cases[] = {
        {1, 0, 300, 1, 1},      {2, 0, 900, 1, 3},          {3, 0, 1800, 1, 6},     {4, 0, 3600, 4, 1},
        {5, 0, 86400, 5, 1},    {6, 0, 604800, 5, 5},       {7, 0, 2592000, 5, 22}, {8, 0, 31536000, 5, 264},
        {15, 3, 259200, 5, 3},  {16, 10, 600, 35, 10},      {17, 2, 7200, 4, 2},    {35, 0, 60, 35, 1},
        {36, 0, 180, 35, 3},    {37, 0, 7200, 4, 2},        {38, 0, 14400, 4, 4},   {20, 0, 0, 20, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetBarSeconds(c.n, c.code), c.seconds) << c.code;
        EXPECT_EQ(GetBasePeriod(c.code), c.base) << c.code;
        EXPECT_EQ(GetBaseBarsPerBar(c.n, c.code), c.perBar) << c.code;
    }
    // Code 2 has a 900 s grid: 10:07 goes down to 10:00 and up to 10:15.
    EXPECT_EQ(AlignBarTime(kKLinePeriodTen + 7 * 60, 0, 2), kKLinePeriodTen);
    EXPECT_EQ(CeilBarTime(kKLinePeriodTen + 7 * 60, 0, 2), kKLinePeriodTen + 900);
    EXPECT_EQ(CeilBarTime(kKLinePeriodTen + 900, 0, 2), kKLinePeriodTen + 900) << "already on a boundary";
    EXPECT_EQ(AlignBarTime(kKLinePeriodTen + 7 * 60, 0, 5), kKLinePeriodTen + 7 * 60) << "day bars are not aligned";
    EXPECT_EQ(CeilBarTime(kKLinePeriodTen + 1, 0, 4), kKLinePeriodTen + 1) << "60 minutes are aligned down, not up";
    // The high half holds the count and the low half the code. Code 37 is stored as two units of
    // code 17, so both spellings share one series; a plain period's key is its own code.
    EXPECT_EQ(SeriesKey(37, 0), (2u << 16) | 17u);
    EXPECT_EQ(SeriesKey(5, 0), 5u);
}

class BuildPeriodTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 2, "现货黄金", "Spot Gold")});
    }
    // Lays the header and the bars out back to back in one buffer, as SaveKLine reads them; the
    // header's last field must equal the number of bars that follow. Each bar has high p + 1, low
    // p - 1 and volume 10, so a built bar's volume divided by 10 is the number of base bars in it.
    void Deliver(int period, const std::vector<std::pair<std::uint32_t, float>>& bars) {
        std::vector<std::uint8_t> buf(sizeof(PushedKLine) + bars.size() * sizeof(KLineWireBar));
        PushedKLine h{id, period, 0, static_cast<std::int32_t>(bars.size())};
        std::memcpy(buf.data(), &h, sizeof h);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const float p = bars[i].second;
            KLineWireBar b{bars[i].first, p, p + 1, p - 1, p, 10, 100};
            std::memcpy(buf.data() + sizeof h + i * sizeof b, &b, sizeof b);
        }
        kline().SaveKLine(id, period, reinterpret_cast<const PushedKLine*>(buf.data()));
    }
    // Uses EXPECT because googletest's ASSERT macros need a void function. A failed build
    // therefore still returns a vector, and callers check its size before they index it.
    std::vector<KLineBar> Built(int period, int n = 0) {
        EXPECT_TRUE(kline().BuildPeriod(id, period, n));
        std::vector<KLineBar> v;
        kline().GetSeriesBars(id, SeriesKey(period, n), v);
        return v;
    }
    CKLineData& kline() { return CData::GetInstance()->GetKLineData(); }
    const std::int32_t id = PackId("101");
};

TEST_F(BuildPeriodTest, FifteenMinutesLabelledAtTheirEnd) {
    // Base bars carry their end time too, so the one stamped 10:15 is the last of the interval
    // ending 10:15, not the first of the next: 3 bars, volume 30.
    Deliver(1, {{kKLinePeriodTen + 300, 1}, {kKLinePeriodTen + 600, 2}, {kKLinePeriodTen + 900, 3}});
    auto bars = Built(2);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(bars[0].time), kKLinePeriodTen + 900);
    EXPECT_FLOAT_EQ(bars[0].volume, 30);
    EXPECT_FLOAT_EQ(bars[0].open, 1);
    EXPECT_FLOAT_EQ(bars[0].close, 3);
}

TEST_F(BuildPeriodTest, MissingBaseBarClosesTheIntervalEarly) {
    // The 10:15 bar is absent. 10:20 rounds up to 10:30, a new interval, so the first bar closes
    // with two base bars (volume 20) and still gets the label 10:15, not the 10:10 of its last
    // base bar.
    Deliver(1, {{kKLinePeriodTen + 300, 1}, {kKLinePeriodTen + 600, 2}, {kKLinePeriodTen + 1200, 4}});
    auto bars = Built(2);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(bars[0].time), kKLinePeriodTen + 900);
    EXPECT_FLOAT_EQ(bars[0].volume, 20);
    EXPECT_EQ(static_cast<std::uint32_t>(bars[1].time), kKLinePeriodTen + 1800);
}

TEST_F(BuildPeriodTest, WeekClosesWhenTheWeekdayFalls) {
    std::vector<std::pair<std::uint32_t, float>> days;
    // Monday to Friday close at 10 to 14. The next Monday takes the weekday from 5 back to 1,
    // which ends the week.
    for (int d = 0; d < 5; ++d) days.push_back({kKLinePeriodMonday + d * 86400u, 10.0f + d});
    days.push_back({kKLinePeriodMonday + 7 * 86400u, 20});
    Deliver(5, days);
    auto bars = Built(6);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(bars[0].time), kKLinePeriodMonday + 4 * 86400u) << "labelled with its Friday";
    EXPECT_FLOAT_EQ(bars[0].volume, 50);
    EXPECT_FLOAT_EQ(bars[0].close, 14);
}

TEST_F(BuildPeriodTest, NDaysHoldNDays) {
    Deliver(5, {{kKLinePeriodMonday, 1}, {kKLinePeriodMonday + 86400, 2}, {kKLinePeriodMonday + 2 * 86400, 3}, {kKLinePeriodMonday + 3 * 86400, 4}});
    // Monday is day 20514 since 1970, an even number, so a two-day grid counted from there starts
    // on it and the four days split 2 and 2 rather than 1, 2 and 1.
    const std::uint32_t aligned = kKLinePeriodMonday / (2 * 86400) * (2 * 86400);
    ASSERT_EQ(aligned, kKLinePeriodMonday) << "fixture assumes an even day number";
    auto bars = Built(15, 2);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_FLOAT_EQ(bars[0].volume, 20);
    EXPECT_FLOAT_EQ(bars[1].volume, 20);
}

TEST_F(BuildPeriodTest, NewServerBarsRebuildAndTwoHoursReadSixtyMinutes) {
    Deliver(1, {{kKLinePeriodTen + 300, 1}, {kKLinePeriodTen + 600, 2}, {kKLinePeriodTen + 900, 3}});
    Built(2);
    // Replaces the 10:10 bar by time instead of adding one. Its high is 9 + 1 = 10, where the old
    // bars reached only 3 + 1 = 4, so a stale result would show.
    Deliver(1, {{kKLinePeriodTen + 600, 9}});
    auto bars = Built(2);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0].high, 10) << "rebuilt from the new server bar";

    Deliver(4, {{kKLinePeriodTen + 3600, 1}, {kKLinePeriodTen + 7200, 2}, {kKLinePeriodTen + 10800, 3}});
    KLineSeries out;
    // No BuildPeriod call comes first: the read itself has to build the two-hour series from the
    // hourly bars. Ten bars are asked for and three hours make fewer, so the shown count must
    // equal the whole series.
    ASSERT_TRUE(kline().GetOneKLine(id, 37, 0, -10, &out, nullptr, false));
    std::vector<KLineBar> two;
    ASSERT_TRUE(kline().GetSeriesBars(id, (2u << 16) | 17u, two));
    EXPECT_EQ(out.shownCount, static_cast<int>(two.size()));
    EXPECT_FALSE(two.empty());
}

TEST_F(BuildPeriodTest, MonthsAndTenMinutes) {
    // Day bars of 2026-02-26 .. 2026-03-03 (weekend skipped): February closes on the 27th.
    const std::uint32_t feb26 = kKLinePeriodMonday - 4 * 86400;
    Deliver(5, {{feb26, 1}, {feb26 + 86400, 2}, {kKLinePeriodMonday, 3}, {kKLinePeriodMonday + 86400, 4}});
    auto months = Built(7);
    // The change of month closes the bar after only two days; the 22 bars of the arithmetic table
    // are no condition for it.
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(months[0].time), feb26 + 86400) << "labelled with its last day";
    EXPECT_FLOAT_EQ(months[0].close, 2);
    EXPECT_FLOAT_EQ(months[1].volume, 20);

    // One-minute bars 10:01 .. 10:12 make 10-minute bars ending 10:10 and 10:20.
    std::vector<std::pair<std::uint32_t, float>> minutes;
    for (int m = 1; m <= 12; ++m) minutes.push_back({kKLinePeriodTen + 60u * m, static_cast<float>(m)});
    Deliver(35, minutes);
    auto ten = Built(16, 10);
    // The first ten minutes fill one bar (10 x 10 = 100); 10:11 and 10:12 open the second.
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_EQ(static_cast<std::uint32_t>(ten[0].time), kKLinePeriodTen + 600);
    EXPECT_FLOAT_EQ(ten[0].volume, 100);
    EXPECT_EQ(static_cast<std::uint32_t>(ten[1].time), kKLinePeriodTen + 1200) << "the open interval is labelled with its end";
}

TEST(KLineRequest, CountsAndTheSixteenBitLimit) {
    // Drops any server time set by another test, so that the start time worked out below rests on
    // the local clock.
    ResetClocks();
    struct Case {
        int period, num;
        int count;
    } cases[] = {
        {1, -200, -500},   // at least 500 base bars
        {2, -200, -690},   // 230 x 3 five-minute bars
        {1, 100, 500},
        {8, -200, -32767}, // 230 x 264 = 60720 does not fit: as many as fit, still backward
        {8, 200, 32767},
    };
    // The sign gives the direction and must survive both limits. For code 1, 200 bars widen to 230
    // x 1, which is under the minimum, so 500 is sent; for code 8 the product is cut to 32767, the
    // largest signed 16-bit value, because a plain narrowing would change both size and sign.
    for (const auto& c : cases) {
        const ReqKLineRecord r = CKLineData::MakeKLineRequest(1, 0x080301, 5, c.period, 1772409600, c.num, 0, 0);
        EXPECT_EQ(r.count, c.count) << c.period << " " << c.num;
        EXPECT_EQ(r.basePeriod, GetBasePeriod(c.period));
    }
    const ReqKLineRecord r = CKLineData::MakeKLineRequest(1, 0x080301, 5, 1, 0, -50, 0, 0);
    EXPECT_GT(r.startTime, 1700000000u) << "start 0 becomes now + 500";
}

}  // namespace
