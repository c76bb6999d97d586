// A page's charts in the started program against the demo broker, through a restart: two charts
// (day bars with RSI; 10 minutes set from the period drop-down's Customize, with a formula of the
// user's, Line For Trade, and a line drawn after the page was saved as the start page) come back
// each in its place with what it showed; and the product names after a language switch from
// traditional Chinese to English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using Facts_t = std::map<std::string, std::string>;

class ChartKeptProgram : public kvz3test::StartedProgramFixture {
protected:
    Facts_t Run(int stage, const char* name) { return RunProbe({"--chart-kept", std::to_string(stage)}, dir_.path() / name); }
    static std::string Get(const Facts_t& f, const std::string& key) { return f.count(key) ? f.at(key) : "(not read)"; }
    // Two starts against one broker: the stage that makes the choices, then stage 2 (or the one
    // given) reading the page back; `told` holds the facts of both for the failure messages.
    void RunTwoStarts(int stage, Facts_t& first, Facts_t& again, std::string& told, int againStage = 2) {
        std::unique_ptr<ChildProcess> broker = StartBroker();
        first = Run(stage, "first");
        again = Run(againStage, "again");
        broker->Signal(SIGTERM);
        broker->Wait(20000);
        for (const auto& [k, v] : first) told += "first " + k + "=" + v + "\n";
        for (const auto& [k, v] : again) told += "again " + k + "=" + v + "\n";
    }
};

TEST_F(ChartKeptProgram, ThePagesChartsAndNamesComeBackAsTheUserLeftThem) {
    Facts_t first, again;
    std::string told;
    RunTwoStarts(1, first, again, told);

    // The first start made each choice: two charts, day bars with RSI, and 10 minutes with the
    // user's formula, Line For Trade and a line drawn after the page was saved.
    ASSERT_EQ(Get(first, "set.charts"), "2") << told;
    EXPECT_EQ(Get(first, "made.rsi"), "1") << told;
    EXPECT_EQ(Get(first, "made.formula"), "1") << told;
    EXPECT_EQ(Get(first, "made.shown"), "1") << told;
    EXPECT_EQ(Get(first, "set.c1.period"), "16") << told;
    EXPECT_EQ(Get(first, "set.c1.count"), "10") << told;
    EXPECT_EQ(Get(first, "set.c1.caption"), Get(first, "set.c1.expected")) << told;
    EXPECT_EQ(Get(first, "set.c1.lines"), "1") << told;
    EXPECT_EQ(Get(first, "set.c1.tradelines"), "1") << told;
    EXPECT_NE(Get(first, "set.c0.period"), Get(first, "set.c1.period")) << told;
    EXPECT_NE(Get(first, "set.c0.subs").find("RSI"), std::string::npos) << told;
    EXPECT_NE(Get(first, "set.c1.subs").find("MYIND"), std::string::npos) << told;

    // Each place the page comes back: the start page opened again in the same run, and the next
    // start. Each chart in its place with what it showed; a row per choice.
    struct Row {
        const char* what;
        std::string key;
        std::string expected;
    };
    const std::pair<const Facts_t*, std::string> stops[] = {{&first, "reopened"}, {&again, "again"}};
    for (const auto& [shown, prefix] : stops) {
        const Facts_t& facts = *shown;
        EXPECT_EQ(Get(facts, prefix + ".charts"), "2") << prefix << "\n" << told;
        std::vector<Row> rows;
        for (const char* c : {"c0", "c1"})
            for (const char* what : {"product", "type", "period", "subs"})
                rows.push_back({what, std::string(".") + c + "." + what, Get(first, std::string("set.") + c + "." + what)});
        const std::vector<Row> custom = {
            {"the custom period's count", ".c1.count", "10"},
            {"the period button's caption", ".c1.caption", Get(facts, prefix + ".c1.expected")},
            {"the custom item ticked in the drop-down", ".c1.ticked", "14"},
            {"the line drawn after the page was saved (its file holds it)", ".c1.lines", "1"},
            {"Line For Trade", ".c1.tradelines", "1"},
        };
        rows.insert(rows.end(), custom.begin(), custom.end());
        for (const Row& row : rows) EXPECT_EQ(Get(facts, prefix + row.key), row.expected) << row.what << " at " << prefix << row.key << "\n" << told;
    }

    // Line For Trade is the chart's own choice: kept when the chart, turned into the market depth,
    // is brought back with Back.
    EXPECT_EQ(Get(first, "depth.charts"), "1") << told;
    EXPECT_EQ(Get(first, "back.charts"), "2") << told;
    EXPECT_EQ(Get(first, "back.c1.tradelines"), "1") << told;
    EXPECT_EQ(Get(first, "back.c1.period"), "16") << told;

    // The charts' title bars follow the language switch at once: the custom period's caption in
    // English words, no longer the words it had.
    EXPECT_EQ(Get(first, "english.c1.caption"), Get(first, "english.c1.expected")) << told;
    EXPECT_NE(Get(first, "english.c1.caption"), Get(first, "back.c1.caption")) << told;

    // After traditional Chinese and then English: English names everywhere.
    const std::string english = Get(first, "english.english"), traditional = Get(first, "english.traditional");
    ASSERT_FALSE(english.empty() || english == "(not read)") << told;
    ASSERT_NE(english, traditional) << told;
    EXPECT_EQ(Get(first, "english.mode"), "0") << told;
    EXPECT_EQ(Get(first, "english.strip"), english) << "the trade strip\n" << told;
    const std::string board = Get(first, "english.board");
    EXPECT_NE(board.find(english), std::string::npos) << "the board\n" << told;
    EXPECT_EQ(board.find(traditional), std::string::npos) << "the board\n" << told;
}

}  // namespace

// System Setup's OK with nothing changed, on a two-chart page whose second chart became the market
// depth: the page is laid out again with a chart added beside the first. The first chart keeps its
// zoom and its drawn line, and it and the added chart still show their bars: the right margin of
// the narrower charts gives way (it left one bar on each).
TEST_F(ChartKeptProgram, SystemSetupOkBesideAMarketDepthKeepsTheChartsZoomAndBars) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const Facts_t facts = Run(3, "setup");
    broker->Signal(SIGTERM);
    broker->Wait(20000);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    ASSERT_EQ(Get(facts, "depth.charts"), "1") << told;
    ASSERT_EQ(Get(facts, "before.lines"), "1") << told;
    ASSERT_EQ(Get(facts, "after.charts"), "2") << told;
    EXPECT_EQ(Get(facts, "after.barwidth"), Get(facts, "before.barwidth")) << "the zoom\n" << told;
    EXPECT_EQ(Get(facts, "after.lines"), "1") << "the drawn line\n" << told;
    for (const char* chart : {"after", "added"}) {
        const int shown = std::atoi(Get(facts, std::string(chart) + ".shown").c_str());
        const int capacity = std::atoi(Get(facts, std::string(chart) + ".capacity").c_str());
        EXPECT_GT(capacity, 2) << chart << "\n" << told;
        EXPECT_GE(shown, capacity / 2) << chart << ": at least half the chart holds bars\n" << told;
    }
}

// Line For Trade turned on on the second of two charts, and the first chart turned into the market
// depth: at the next start the chart that is left still shows its trade lines. (The page's charts
// were numbered again in their order, so it read the first chart's choice.)
TEST_F(ChartKeptProgram, LineForTradeStaysOnAChartWhoseNeighbourBecameTheMarketDepth) {
    Facts_t first, again;
    std::string told;
    RunTwoStarts(4, first, again, told);
    ASSERT_EQ(Get(first, "set.charts"), "2") << told;
    ASSERT_EQ(Get(first, "set.c0.tradelines"), "0") << told;
    ASSERT_EQ(Get(first, "set.c1.tradelines"), "1") << told;
    ASSERT_EQ(Get(first, "depth.charts"), "1") << told;
    ASSERT_EQ(Get(again, "again.charts"), "1") << told;
    EXPECT_EQ(Get(again, "again.c0.tradelines"), "1") << told;
    EXPECT_EQ(Get(again, "again.c0.period"), Get(first, "set.c1.period")) << told;
}

// A chart put on day bars with the period key after 5 minutes were picked from its period
// drop-down, and a line drawn on it: at the next start it comes back on day bars with the line.
// (It came back on the 5 minutes the drop-down had noted, without the line its file holds.)
TEST_F(ChartKeptProgram, AChartSetWithThePeriodKeyComesBackOnItsPeriodWithItsLine) {
    Facts_t first, again;
    std::string told;
    RunTwoStarts(5, first, again, told);
    ASSERT_EQ(Get(first, "set.c0.period"), "5") << "day bars\n" << told;
    ASSERT_EQ(Get(first, "set.c0.lines"), "1") << told;
    ASSERT_TRUE(fs::exists(app_ / Get(first, "linefile"))) << told;
    EXPECT_EQ(Get(again, "again.c0.period"), "5") << told;
    EXPECT_EQ(Get(again, "again.c0.lines"), "1") << told;
}

// A chart on 10 minutes (a period built from minute bars) zoomed out with three Down keys, then
// System > Quit: at the next start it shows the bars it showed, across its width at the narrowest
// bar width. (Its reloads asked only for the bars after the newest one held, so it filled the
// left tenth of the chart with the day's bars.)
TEST_F(ChartKeptProgram, AZoomedOutCustomPeriodChartComesBackFilledWithItsBars) {
    Facts_t first, again;
    std::string told;
    RunTwoStarts(6, first, again, told, 7);
    ASSERT_EQ(Get(first, "set.period"), "16") << told;
    ASSERT_EQ(Get(first, "set.count"), "10") << told;
    ASSERT_EQ(Get(first, "set.barwidth"), "1") << told;
    ASSERT_EQ(Get(first, "set.shown"), Get(first, "set.wanted")) << "before the quit\n" << told;
    EXPECT_EQ(Get(again, "again.period"), "16") << told;
    EXPECT_EQ(Get(again, "again.count"), "10") << told;
    EXPECT_EQ(Get(again, "again.barwidth"), "1") << told;
    EXPECT_EQ(Get(again, "again.shown"), Get(again, "again.wanted")) << "the bars fill the chart\n" << told;
}

// A chart left with its full tick list open comes back with it, and its title bar carries the
// controls of the chart under the list, each on the bar or in its overflow menu, the linkage
// button on the bar, as before the quit; every other chart's bar too.
TEST_F(ChartKeptProgram, AFullTickListOpenAtTheQuitComesBackWithEveryTitleBarControl) {
    Facts_t first, again;
    std::string told;
    RunTwoStarts(8, first, again, told, 9);
    const int charts = std::atoi(Get(first, "set.charts").c_str());
    ASSERT_GE(charts, 1) << told;
    ASSERT_EQ(Get(first, "set.c0.type"), "4") << "the full tick list opened\n" << told;
    ASSERT_EQ(Get(again, "again.charts"), Get(first, "set.charts")) << told;
    EXPECT_EQ(Get(again, "again.c0.type"), "4") << "it comes back open\n" << told;
    for (int i = 0; i < charts; ++i) {
        const std::string c = ".c" + std::to_string(i) + ".unreachable";
        EXPECT_EQ(Get(first, "set" + c), "") << "before the quit\n" << told;
        EXPECT_EQ(Get(again, "again" + c), "") << "after the start\n" << told;
    }
}
