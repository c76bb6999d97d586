#include <gtest/gtest.h>

#include <cmath>

#include "FormulaTestUtil.h"
#include "formula/FormulaHost.h"

using formula_test::MakeBars;
using formula_test::Eval;

namespace {

const std::vector<double> kFormulaEvaluatorCloses = {10, 11, 12, 11, 13, 14, 12, 15, 16, 14};
constexpr double FormulaEvaluatorNaN = std::numeric_limits<double>::quiet_NaN();

void FormulaEvaluatorExpectSeries(const std::u16string& text, const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size()) << std::string(text.begin(), text.end());
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << std::string(text.begin(), text.end()) << " bar " << i << " = " << got[i];
        } else {
            EXPECT_NEAR(got[i], want[i], 1e-6 * std::max(1.0, std::fabs(want[i]))) << std::string(text.begin(), text.end()) << " bar " << i;
        }
    }
}

// Hand-checked results over the fixed series (FormulaEvaluatorNaN = outside the line's valid range).
TEST(FormulaEvaluator, HandCheckedTable) {
    const auto bars = MakeBars(kFormulaEvaluatorCloses);
    struct Case {
        std::u16string text;
        std::vector<double> want;
    } cases[] = {
        // operators and precedence
        {u"x:2+3*4-6/2", {11, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
        {u"x:(2+3)*4", {20, 20, 20, 20, 20, 20, 20, 20, 20, 20}},
        {u"x:10-4-3", {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {u"x:1+2>2 and 0 or 1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {u"x:-c+1", {-9, -10, -11, -10, -12, -13, -11, -14, -15, -13}},
        {u"x:c*-2", {-20, -22, -24, -22, -26, -28, -24, -30, -32, -28}},
        {u"x:c/-2", {-5, -5.5, -6, -5.5, -6.5, -7, -6, -7.5, -8, -7}},
        {u"x:c>=12", {0, 0, 1, 0, 1, 1, 1, 1, 1, 1}},
        {u"x:c<>11", {1, 0, 1, 0, 1, 1, 1, 1, 1, 1}},
        // division by zero and near zero
        {u"x:c/(c-c)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:0/c", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:c/(c-11)", {-10, -10, 12, 12, 6.5, 14.0 / 3, 12, 3.75, 16.0 / 5, 14.0 / 3}},
        {u"x:1000000/(c-11)", {-1e6, -1e6, 1e6, 1e6, 5e5, 1e6 / 3, 1e6, 2.5e5, 2e5, 1e6 / 3}},
        // built-ins with the documented truncation rules
        {u"x:mod(7,2)+mod(0-7,2)*10", {-27, -27, -27, -27, -27, -27, -27, -27, -27, -27}},
        {u"x:mod(c,0)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:if(0.5,1,2)+sgn(0.5)*10+not(0.5)*100", {102, 102, 102, 102, 102, 102, 102, 102, 102, 102}},
        {u"x:max(c,12)-min(c,12)", {2, 1, 0, 1, 1, 2, 0, 3, 4, 2}},
        {u"x:abs(11-c)", {1, 0, 1, 0, 2, 3, 1, 4, 5, 3}},
        {u"x:reverse(c)", {-10, -11, -12, -11, -13, -14, -12, -15, -16, -14}},
        {u"x:sumbars(c,30)", {0, 1, 2, 2, 2, 2, 2, 2, 1, 1}},
        // window words
        {u"x:ma(c,3)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 11, 34.0 / 3, 12, 38.0 / 3, 13, 41.0 / 3, 43.0 / 3, 15}},
        {u"x:c-ma(c,3)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 1, 11 - 34.0 / 3, 1, 14 - 38.0 / 3, -1, 15 - 41.0 / 3, 16 - 43.0 / 3, -1}},
        {u"x:ref(c,2)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 10, 11, 12, 11, 13, 14, 12, 15}},
        {u"x:sum(c,0)", {10, 21, 33, 44, 57, 71, 83, 98, 114, 128}},
        {u"x:sum(c,2)", {FormulaEvaluatorNaN, 21, 23, 23, 24, 27, 26, 27, 31, 30}},
        {u"x:hhv(c,3)", {10, 11, 12, 12, 13, 14, 14, 15, 16, 16}},
        {u"x:llv(c,3)", {10, 10, 10, 11, 11, 11, 12, 12, 12, 14}},
        {u"x:hhv(c,0)", {10, 11, 12, 12, 13, 14, 14, 15, 16, 16}},
        {u"x:count(c>o,3)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 2, 2, 2, 2, 2, 2, 2, 2}},
        {u"x:count(c,0)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {u"x:count(c>o,0)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // the bar's position plus one, whatever X holds
        {u"x:count(ref(c,2)<0,0)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 3, 4, 5, 6, 7, 8, 9, 10}},  // from X's first bar
        {u"x:ema(c,3)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 12, 11.5, 12.25, 13.125, 12.5625, 13.78125, 14.890625, 14.4453125}},
        {u"x:ema(c,1)", {10, 11, 12, 11, 13, 14, 12, 15, 16, 14}},
        {u"x:sma(c,3,1)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 11, 11, 35.0 / 3, 112.0 / 9, 332.0 / 27, 1069.0 / 81, 3434.0 / 243, 10270.0 / 729}},
        {u"x:cross(c,12.5)", {FormulaEvaluatorNaN, 0, 0, 0, 1, 0, 0, 1, 0, 0}},
        {u"x:std(c,2)", {FormulaEvaluatorNaN, std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5), std::sqrt(2.0), std::sqrt(0.5), std::sqrt(2.0), std::sqrt(4.5), std::sqrt(0.5), std::sqrt(2.0)}},
        {u"x:stdp(c,1)+varp(c,1)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:var(c,2)", {FormulaEvaluatorNaN, 0.5, 0.5, 0.5, 2, 0.5, 2, 4.5, 0.5, 2}},
        {u"x:devsq(c,2)", {FormulaEvaluatorNaN, 0.5, 0.5, 0.5, 2, 0.5, 2, 4.5, 0.5, 2}},
        {u"x:avedev(c,2)", {FormulaEvaluatorNaN, 0.5, 0.5, 0.5, 1, 0.5, 1, 1.5, 0.5, 1}},
        // the window argument is read only where it is valid
        {u"x:ref(c,barslast(c>=15))", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, 12, 15, 16}},
        {u"x:ma(c,barslast(c>=15)+2)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, 13.5, 15.5, 15}},
        // extended words
        {u"x:barslast(c>o)", {FormulaEvaluatorNaN, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {u"x:barscount(c>12)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, 1, 2, 3, 4, 5, 6}},
        {u"x:barssince(c>12)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, 0, 1, 2, 3, 4, 5}},
        {u"x:hhvbars(c,3)", {FormulaEvaluatorNaN, FormulaEvaluatorNaN, 0, 1, 0, 0, 1, 0, 0, 1}},
        {u"x:llvbars(c,0)", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {u"x:between(5,7,3)+range(5,7,3)*10", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {u"x:rgb(255,0,0)+rgb(0,0,255)", {16711935, 16711935, 16711935, 16711935, 16711935, 16711935, 16711935, 16711935, 16711935, 16711935}},
        {u"x:filter(c>12,2)", {0, 0, 0, 0, 1, 0, 0, 1, 0, 0}},
        {u"x:filter(c>12,0)", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {u"x:intpart(c/4)+ceiling(2.5)*100+floor(0-2.5)*1000", {-2698, -2698, -2697, -2698, -2697, -2697, -2697, -2697, -2696, -2697}},
        {u"x:slope(c,2)", {FormulaEvaluatorNaN, 1, 1, -1, 2, 1, -2, 3, 1, -2}},
        {u"x:forcast(c,2)", {FormulaEvaluatorNaN, 11, 12, 11, 13, 14, 12, 15, 16, 14}},
        {u"x:dma(c,0.5)", {FormulaEvaluatorNaN, 11, 11.5, 11.25, 12.125, 13.0625, 12.53125, 13.765625, 14.8828125, 14.44140625}},
        {u"x:upward(c,2)", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0}},
        {u"x:selfadd(1,1,1)", {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
        {u"x:reflast(c,1)+refbegin(c,2)*100", {1216, 1216, 1216, 1216, 1216, 1216, 1216, 1216, 1216, 1216}},
        {u"x:isequal+isdown*10", {1, 0, 0, 10, 0, 0, 10, 0, 0, 10}},
    };
    for (const auto& tc : cases) {
        auto r = Eval(tc.text, bars);
        ASSERT_EQ(r.status, 0) << std::string(tc.text.begin(), tc.text.end()) << " " << r.computer->GetErrorPosition();
        FormulaEvaluatorExpectSeries(tc.text, r.Line(0), tc.want);
    }
}

TEST(FormulaEvaluator, StatusCodes) {
    const auto bars = MakeBars(kFormulaEvaluatorCloses);
    struct Case {
        std::u16string text;
        int status;
    } cases[] = {
        {u"x:ma(c,0)", 40}, {u"x:ref(c,0)", 39},     {u"x:std(c,1)", 41},          {u"x:var(c,1)", 45},
        {u"x:sma(c,5,5)", 46}, {u"x:ema(c,0)", 34},  {u"x:ln(c-c)", 8},            {u"x:log(c-11)", 11},
        {u"x:sqrt(c-o-1)", 12}, {u"x:barscount(c>1000)", 800}, {u"x:barslast(c>1000)", 800},
        {u"x:sar(10,0,20)", 37}, {u"x:sarturn(10,0.5,20)", 38}, {u"x:towervalue(9)", 800}, {u"x:c+", -100},
    };
    for (const auto& tc : cases) EXPECT_EQ(Eval(tc.text, bars).status, tc.status) << std::string(tc.text.begin(), tc.text.end());

    // A negative root after the first bar repeats the previous one.
    auto r = Eval(u"x:sqrt(c-11)", MakeBars({12, 15, 10, 20}));
    ASSERT_EQ(r.status, 0);
    FormulaEvaluatorExpectSeries(u"sqrt", r.Line(0), {1, 2, 2, 3});
    // The computer computes once.
    EXPECT_EQ(r.computer->FormularCompute(), -100);
    EXPECT_NE(r.computer->GetMessage().Find(u"--SETNEW"), -1);
}

TEST(FormulaEvaluator, EmptyRangesAreSoft) {
    const auto bars = MakeBars(kFormulaEvaluatorCloses);
    auto r = Eval(u"x:ref(c,20);y:x+1;z:c", bars);
    ASSERT_EQ(r.status, 0);
    EXPECT_GT(r.First(0), r.Last(0));
    EXPECT_GT(r.First(1), r.Last(1));
    EXPECT_EQ(r.First(2), 0);
    ARRAY_BE out;
    std::vector<double> buf(10, -1.0);
    out.line = buf.data();
    CString name;
    int idx = 0;
    EXPECT_EQ(r.computer->GetOutputLine(idx, out, name), 0);
    EXPECT_EQ(name, u"x");
    EXPECT_EQ(buf, std::vector<double>(10, -1.0));  // nothing copied from an invalid line
    idx = 3;
    EXPECT_EQ(r.computer->GetOutputLine(idx, out, name), 1);
    EXPECT_EQ(name, u"x");
}

TEST(FormulaEvaluator, DataAndTimeWords) {
    // 2024-05-17 09:30:00 UTC and 1999-05-17 23:30:00 UTC.
    auto bars = MakeBars({1, 2});
    bars[0].time = 1715938200;
    bars[1].time = 926983800;
    bars[0].field9 = 0x00030002u;
    bars[0].field8 = 0x40400000u;  // 3.0f
    bars[0].volume = 10;
    SetFormulaTimeZone(0);
    auto r = Eval(u"t:time;d:date;w:weekday;adv:advance;dec:decline;ab:activebuyvol;as:activesellvol;u:volunit", bars);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.Line(0)[0], 93000);
    EXPECT_EQ(r.Line(1)[0], 1240517);
    EXPECT_EQ(r.Line(1)[1], 990517);
    EXPECT_EQ(r.Line(2)[0], 5);  // Friday
    EXPECT_EQ(r.Line(3)[0], 2);
    EXPECT_EQ(r.Line(4)[0], 3);
    EXPECT_EQ(r.Line(5)[0], 3);
    EXPECT_EQ(r.Line(6)[0], 7);
    EXPECT_EQ(r.Line(7)[1], 100);
    // A time zone moves the calendar fields across midnight.
    SetFormulaTimeZone(1);
    auto z = Eval(u"d:date;hh:hour", bars);
    EXPECT_EQ(z.Line(0)[1], 990518);
    EXPECT_EQ(z.Line(1)[1], 0);
    SetFormulaTimeZone(0);
}

// The formula time zone moves the calendar words across the year end; beyond 15 hours it is ignored.
TEST(FormulaEvaluator, TimeZoneAcrossTheYearEnd) {
    auto bars = MakeBars({1});
    bars[0].time = 1704052800;  // 2023-12-31 20:00:00 UTC, a Sunday
    struct Case {
        int zone;
        double date, year, month, day, hour, weekday;
    } cases[] = {
        {8, 1240101, 2024, 1, 1, 4, 1},
        {-5, 1231231, 2023, 12, 31, 15, 0},
        {0, 1231231, 2023, 12, 31, 20, 0},
        {16, 1231231, 2023, 12, 31, 20, 0},
    };
    for (const auto& tc : cases) {
        SetFormulaTimeZone(tc.zone);
        auto r = Eval(u"a:date;b:year;c1:month;d:day;e:hour;f:weekday", bars);
        ASSERT_EQ(r.status, 0);
        const double want[] = {tc.date, tc.year, tc.month, tc.day, tc.hour, tc.weekday};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(r.Line(k)[0], want[k]) << "zone " << tc.zone << " word " << k;
    }
    SetFormulaTimeZone(0);
}

// RSI written the usual way is Wilder's RSI.
TEST(FormulaEvaluator, RsiEqualsWilder) {
    const auto bars = formula_test::WalkBars(300);
    const int N = 14;
    auto r = Eval(u"lc:=ref(close,1);rsi:sma(max(close-lc,0),n,1)/sma(abs(close-lc),n,1)*100", bars, 5, {{u"n", N}});
    ASSERT_EQ(r.status, 0);
    const auto got = r.Line(0);
    double gain = 0, loss = 0;
    for (int i = 1; i <= N; ++i) {
        const double d = static_cast<double>(bars[i].close) - bars[i - 1].close;
        gain += std::max(d, 0.0);
        loss += std::max(-d, 0.0);
    }
    gain /= N;
    loss /= N;
    EXPECT_EQ(r.First(0), N);
    for (int i = N; i < 300; ++i) {
        if (i > N) {
            const double d = static_cast<double>(bars[static_cast<std::size_t>(i)].close) - bars[static_cast<std::size_t>(i) - 1].close;
            gain = (gain * (N - 1) + std::max(d, 0.0)) / N;
            loss = (loss * (N - 1) + std::max(-d, 0.0)) / N;
        }
        const double wilder = 100.0 * gain / (gain + loss);
        EXPECT_NEAR(got[static_cast<std::size_t>(i)], wilder, 1e-9 * std::max(1.0, wilder)) << i;
    }
}

TEST(FormulaEvaluator, ParabolicStopFollowsTheTrend) {
    std::vector<double> up;
    for (int i = 0; i < 20; ++i) up.push_back(10 + i);
    up.push_back(5);  // a close below the stop flips the trend on the next bar
    up.push_back(4);
    const auto bars = MakeBars(up);
    auto r = Eval(u"x:sar(10,2,20)", bars);
    ASSERT_EQ(r.status, 0);
    const auto s = r.Line(0);
    EXPECT_EQ(r.First(0), 9);
    EXPECT_DOUBLE_EQ(s[9], 9);  // lowest low of bars 0..9
    for (int i = 10; i < 20; ++i) EXPECT_GT(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(i) - 1]);
    EXPECT_GT(s[21], up[20]);  // flipped: the stop is now the highest high
}

TEST(FormulaEvaluator, DrawingWords) {
    const auto bars = MakeBars(kFormulaEvaluatorCloses);
    auto r = Eval(u"a:drawline(c>13,h,c<13,l,11);b:stickline(c>o,o,c,0.8,1);d:drawtext(c>15,h,'buy');"
                 u"e:partline(c,c>o,255);f:drawicon(c>15,l,3);g:polyline(c>13,c)",
                 bars);
    ASSERT_EQ(r.status, 0);
    const ARRAY_BE& a = r.computer->GetOutput(0);
    EXPECT_EQ(a.kind, FORMULA_DRAW_DRAWLINE);
    EXPECT_EQ(a.text, u"11");
    ASSERT_EQ(a.points.size(), 3u);  // 5 → 6, then 7 without a closing bar
    EXPECT_EQ(a.points[0].bar, 5);
    EXPECT_EQ(a.points[1].bar, 6);
    EXPECT_EQ(a.points[2].bar, 7);
    const ARRAY_BE& b = r.computer->GetOutput(1);
    EXPECT_EQ(b.kind, FORMULA_DRAW_STICKLINE);
    EXPECT_EQ(b.text, u"0.80 1");
    EXPECT_EQ(b.hollow, 1);
    EXPECT_FLOAT_EQ(b.floatPerBar[5], 0.8f);
    const ARRAY_BE& d = r.computer->GetOutput(2);
    EXPECT_EQ(d.kind, FORMULA_DRAW_TEXT);
    EXPECT_EQ(d.text, u"buy");
    EXPECT_EQ(d.points.size(), 1u);
    const ARRAY_BE& e = r.computer->GetOutput(3);
    EXPECT_EQ(e.kind, FORMULA_DRAW_PARTLINE);
    EXPECT_EQ(e.intPerBar[1], 255);
    EXPECT_EQ(e.intPerBar[3], 0);
    EXPECT_EQ(r.computer->GetOutput(4).text, u"3");
    EXPECT_EQ(r.computer->GetOutput(5).points.size(), 4u);
    // A comparison after a text line is a plain line again.
    auto p = Eval(u"d:drawtext(c>15,h,'buy');x:c>o", bars);
    EXPECT_EQ(p.computer->GetOutput(1).kind, FORMULA_DRAW_LINE);
    EXPECT_TRUE(p.computer->GetOutput(1).text.IsEmpty());
}

// partline takes only the arguments written for it, also inside a larger expression.
TEST(FormulaEvaluator, PartlineTakesOnlyItsOwnArguments) {
    const auto bars = MakeBars(kFormulaEvaluatorCloses);
    auto r = Eval(u"x:c+partline(c,c>o,255)", bars);
    ASSERT_EQ(r.status, 0);
    FormulaEvaluatorExpectSeries(u"partline", r.Line(0), {FormulaEvaluatorNaN, 22, 24, 22, 26, 28, 24, 30, 32, 28});
    auto m = Eval(u"x:max(partline(c,c>o,255,c<o,65280),12)", bars);
    ASSERT_EQ(m.status, 0);
    FormulaEvaluatorExpectSeries(u"partline in max", m.Line(0), {FormulaEvaluatorNaN, 12, 12, 12, 13, 14, 12, 15, 16, 14});
}

TEST(FormulaEvaluator, TurningPoints) {
    const auto bars = MakeBars({10, 12, 14, 12, 10, 11, 13, 15, 13, 11, 12});
    auto r = Eval(u"z:zig(3,10);p:peak2(c,10,1);pb:peakbars2(c,10,1);t:trough2(c,10,1);w:winnertype(c,10,1);tb:troughbars2(c,10,1)", bars);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.Last(0), 9);  // zig leaves the last bar empty
    FormulaEvaluatorExpectSeries(u"zig", r.Line(0), {10, 12, 14, 12, 10, 11.6666666, 13.333333, 15, 13, 11, FormulaEvaluatorNaN});
    FormulaEvaluatorExpectSeries(u"peak2", r.Line(1), {FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, 14, 14, 14, 14, 14, 15, 15, 15});
    FormulaEvaluatorExpectSeries(u"peakbars2", r.Line(2), {FormulaEvaluatorNaN, FormulaEvaluatorNaN, FormulaEvaluatorNaN, 1, 2, 3, 4, 5, 1, 2, 3});
    FormulaEvaluatorExpectSeries(u"winnertype", r.Line(4), r.Line(5));
    // A zero in the series confirms nothing instead of dividing by it.
    auto zero = Eval(u"p:peak2(c-12,10,1);z:zig(3,10)", MakeBars({12, 0, 13, 0, 11, 12}));
    EXPECT_NE(zero.status, -100);
}

}  // namespace
