// The extended words not covered by the evaluator table: repetition, tower line, carried values,
// slow crosses, straight lines, date lookup, extremes with ties and the price-based turning words.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FormulaTestUtil.h"

using formula_test::Eval;
using formula_test::MakeBars;

namespace {

// closes 10 11 12 11 13 14 12 15 16 14; opens are the previous closes; volumes 100 + 10·(i mod 7).
const std::vector<double> kFormulaFunctionCloses = {10, 11, 12, 11, 13, 14, 12, 15, 16, 14};
constexpr double FormulaFunctionNaN = std::numeric_limits<double>::quiet_NaN();

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

void FormulaFunctionExpectSeries(const std::u16string& text, const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size()) << Narrow(text);
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << Narrow(text) << " bar " << i << " = " << got[i];
        } else {
            EXPECT_NEAR(got[i], want[i], 1e-6 * std::max(1.0, std::fabs(want[i]))) << Narrow(text) << " bar " << i;
        }
    }
}

TEST(FormulaFunctions, HandCheckedTable) {
    const auto bars = MakeBars(kFormulaFunctionCloses);
    struct Case {
        std::u16string text;
        std::vector<double> want;
    } cases[] = {
        // the true bar 8 and the two before it (N = 3 reaches back two bars)
        {u"x:backset(c>15,3)", {0, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
        // from bar 0 + 1 + 2; each bar rewrites itself and the two before it, bar 9 clears 7..9
        {u"x:backset2(c>15,2)", {FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, 0, 0, 0, 1, 0, 0, 0}},
        {u"x:towervalue(1)", {FormulaFunctionNaN, 11, 12, 11, 13, 14, 14, 15, 16, 16}},
        {u"x:towervalue(2)", {FormulaFunctionNaN, 10, 11, 12, 12, 13, 12, 12, 15, 14}},
        {u"x:towervalue(4)", {FormulaFunctionNaN, 1, 1, 1, 1, 1, 3, 3, 1, 3}},
        // half of the 1240 volume is reached at the second bar priced 12 (sorted by price, stable)
        {u"x:valueaverage(c,v,0.5)", {12, 12, 12, 12, 12, 12, 12, 12, 12, 12}},
        {u"x:polylinevalue(c>12,c,1)", {FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, 13, 14, 14, 15, 16}},
        {u"x:polylinetime(c>12,c,1)", {FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, FormulaFunctionNaN, 1, 1, 2, 1, 1}},
        {u"x:slowupcross(2,c,12)", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:longcross(c,12,2)", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:slowdowncross(1,c,12)", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {u"x:downward(c,1)", {0, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        // a valid month and day-time anchor the line at bar 0, N = 4 bars later at 14
        {u"x:beeline(202401,10000,10,4,14)", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        // an invalid date anchors it at bar -1
        {u"x:radial(1,10000,10,4,14)", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // day chart: the date alone picks bar 4 (5 January)
        {u"x:valueday(20240105,930,c)", {13, 13, 13, 13, 13, 13, 13, 13, 13, 13}},
        // the word that computes nothing gives 0 over all bars
        {u"x:sin2(c)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {u"x:floatpercent(c)+winner(c)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& tc : cases) {
        auto r = Eval(tc.text, bars);
        ASSERT_EQ(r.status, 0) << Narrow(tc.text);
        FormulaFunctionExpectSeries(tc.text, r.Line(0), tc.want);
    }
}

TEST(FormulaFunctions, ExtremeBarsWithTies) {
    const auto bars = MakeBars({5, 7, 7, 3, 7});
    auto r = Eval(u"a:hhvbars(c,3);b:llvbars(c,0)", bars);
    ASSERT_EQ(r.status, 0);
    // an extreme equal to the bar itself gives 0, otherwise the oldest of equal extremes counts
    FormulaFunctionExpectSeries(u"hhvbars", r.Line(0), {FormulaFunctionNaN, FormulaFunctionNaN, 0, 2, 0});
    FormulaFunctionExpectSeries(u"llvbars", r.Line(1), {0, 1, 2, 0, 1});
}

TEST(FormulaFunctions, ValuedayOnAnIntradayChart) {
    // hourly bars from 2024-01-05 07:00 UTC
    const auto bars = MakeBars(kFormulaFunctionCloses, 1704438000, 3600);
    struct Case {
        std::u16string text;
        double want;
    } cases[] = {
        {u"x:valueday(20240105,930,c)", 11},  // 10:00 is the first bar at or after 09:30
        {u"x:valueday(202401,50930,c)", 11},  // the same moment written as month and day-time
        {u"x:valueday(20240106,0,c)", 14},    // never reached: the last bar
    };
    for (const auto& tc : cases) {
        auto r = Eval(tc.text, bars, 1);
        ASSERT_EQ(r.status, 0) << Narrow(tc.text);
        EXPECT_EQ(r.Line(0)[0], tc.want) << Narrow(tc.text);
        EXPECT_EQ(r.Line(0)[9], tc.want) << Narrow(tc.text);
    }
}

TEST(FormulaFunctions, PriceTurningWordsEqualTheSeriesWords) {
    const auto bars = formula_test::WalkBars(200);
    auto r = Eval(u"a:peak(1,3,1);b:peak2(h,3,1);c1:trough(2,3,2);d:trough2(l,3,2);e:peakbars(1,3,1);f:peakbars2(h,3,1)",
                  bars);
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.First(0), r.Last(0));
    FormulaFunctionExpectSeries(u"peak", r.Line(0), r.Line(1));
    FormulaFunctionExpectSeries(u"trough", r.Line(2), r.Line(3));
    FormulaFunctionExpectSeries(u"peakbars", r.Line(4), r.Line(5));
}

TEST(FormulaFunctions, DistributionWordsStayInsideTheirBox) {
    const auto bars = formula_test::WalkBars(50);
    auto r = Eval(u"a:deploysum(v,3);b:deployref(v,l,h,0);w:deploywin(v,2,v,0)", bars);
    ASSERT_EQ(r.status, 0);
    for (int k = 0; k < 3; ++k) {
        const ARRAY_BE& a = r.computer->GetOutput(k);
        EXPECT_EQ(a.kind, FORMULA_DRAW_DISTRIBUTION) << k;
        for (float b : a.box.buckets) EXPECT_TRUE(std::isfinite(b)) << k;
    }
    // the reference bar is 0: deployref with N = 0 spreads bar 0's volume over its own range
    float total = 0;
    for (float b : r.computer->GetOutput(1).box.buckets) total += b;
    EXPECT_NEAR(total, bars[0].volume, 1e-3);
}

// Words whose window or divisor comes from data never read outside the bars.
TEST(FormulaFunctions, GuardsAgainstBadWindowsAndZeros) {
    const auto bars = MakeBars({0, 0, 3, 0, 5, 0, 0, 2, 0, 1});
    const char16_t* texts[] = {
        u"x:ref(c,barslast(c>4))",  u"x:ma(c,c*100)",          u"x:sum(c,c-10)",       u"x:hhv(c,0-c)",
        u"x:forcast(c,0-c)",        u"x:slope(c,c)",           u"x:zig(3,1)",          u"x:trough2(c,1,1)",
        u"x:mod(c,c)",              u"x:c/c",                  u"x:backset2(c,c*1000)", u"x:filter(c,1000000000)",
        u"x:hhvbars(c,100)",        u"x:valueaverage(c,v,2)",  u"x:partline(c,c,c,c,c)", u"x:sumbars(c,1000)",
    };
    for (const char16_t* t : texts) {
        auto r = Eval(t, bars);
        EXPECT_NE(r.status, -100) << Narrow(t);
    }
}

}  // namespace
