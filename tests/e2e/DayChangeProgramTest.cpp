// The trading day's change in the started program against the demo broker: the broker's day ends
// (its clock moves on to the next trading day's start) while the program shows gold's intraday
// chart, the tick view and its trade strip, with the display zone at GMT+6. Every window of the
// product moves to the new day together, measured against the new day's previous close, and the
// full tick list marks where the new day begins.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "sim/feed/FeedServer.h"
#include "sim/feed/PriceModel.h"

namespace fs = std::filesystem;

namespace {

class DayChangeProgram : public kvz3test::StartedProgramFixture {};

std::int64_t Number(const std::map<std::string, std::string>& facts, const std::string& name) {
    const auto it = facts.find(name);
    return it == facts.end() ? 0 : std::atoll(it->second.c_str());
}
double Price(const std::map<std::string, std::string>& facts, const std::string& name) {
    const auto it = facts.find(name);
    return it == facts.end() ? 0 : std::atof(it->second.c_str());
}

TEST_F(DayChangeProgram, EveryWindowOfTheProductMovesToTheNewDayTogether) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "day";
    const fs::path ready = report.string() + ".ready";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--day-change", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }, 240000)) << Logs();
    const auto before = kvz3test::Facts(ready);
    SCOPED_TRACE(kvz3test::ReadAll(ready));
    const std::int64_t oldDay = Number(before, "before.quote.day");
    ASSERT_NE(oldDay, 0);
    ASSERT_EQ(Number(before, "before.chart.day"), oldDay) << "the intraday chart shows the quote's day first";

    broker->Signal(SIGUSR1);  // the broker's day ends
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    const auto facts = kvz3test::Facts(report);
    SCOPED_TRACE(kvz3test::ReadAll(report));

    // The broker's new day, labelled 00:00 UTC, began at 18:00 UTC (00:00 at GMT+6); its previous
    // close is the broker's price of the second before.
    const std::int64_t newDay = Number(facts, "after.quote.day");
    ASSERT_EQ(newDay, oldDay + 86400) << "the quote moved on to the next trading day";
    const std::int64_t begins = newDay - 21600;
    const sim::PriceModel model(sim::FeedOptions{}.seed);
    const double prevClose = model.Price(*sim::FindProductByCode("XAUUSD"), begins - 1);
    ASSERT_NE(prevClose, model.Price(*sim::FindProductByCode("XAUUSD"), oldDay - 21600 - 1));

    EXPECT_EQ(Number(facts, "after.chart.day"), newDay) << "the intraday chart shows the new day";
    EXPECT_NEAR(Price(facts, "after.chart.prevclose"), prevClose, 0.006) << "measured against the new day's close";
    // The broker's clock stood at the new day's first second: the chart holds its first minutes,
    // not a whole day drawn at the previous close.
    EXPECT_GE(Number(facts, "after.chart.minutes"), 1);
    EXPECT_LT(Number(facts, "after.chart.minutes"), 30) << "minutes of the new day";
    EXPECT_NEAR(Price(facts, "after.quote.prevclose"), prevClose, 0.006);
    EXPECT_NEAR(Price(facts, "after.strip.prevclose"), prevClose, 0.006) << "the trade strip";
    EXPECT_EQ(Number(facts, "after.list.day"), newDay) << "the tick view's list shows the new day's ticks";

    // The full tick list across the day's start: the new day's first tick, and only it, carries
    // the mark, after every tick of the day before.
    std::istringstream cells(facts.count("full.ticks") ? facts.at("full.ticks") : "");
    int marks = 0, older = 0, newer = 0;
    for (std::string cell; std::getline(cells, cell, ';');) {
        if (cell.empty()) continue;
        const std::int64_t t = std::atoll(cell.c_str());
        const bool mark = cell.substr(cell.find(':') + 1) == "1";
        ++(t < begins ? older : newer);
        if (mark) {
            ++marks;
            EXPECT_GE(t, begins) << "a mark on a tick of the day before";
            EXPECT_EQ(newer, 1) << "the mark is on the new day's first tick shown: " << cell;
        }
    }
    EXPECT_GT(older, 0);
    EXPECT_GT(newer, 0);
    EXPECT_EQ(marks, 1) << "one mark where the new day begins";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
