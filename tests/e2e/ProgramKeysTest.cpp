// Typing in the started program against the demo broker, as a person types: a click on a box and
// keys to whatever has the focus. Digits typed into the views' boxes stay there on every page that
// hosts one, a disabled box takes none; a digit on the chart opens the keyboard wizard. The full
// tick list of a product that trades in volumes shows the broker's volumes and its volume filter,
// typed as a person types, keeps exactly the ticks in range.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "sim/feed/FeedServer.h"
#include "sim/feed/PriceModel.h"

namespace fs = std::filesystem;

namespace {

class ProgramKeys : public kvz3test::StartedProgramFixture {};

// Every box a page shows: the tick view's strip beside the chart, the full tick list of the
// K-line view, and on the page whose board shows the market depth, a tile's lots box and the
// strip again. Each box is clicked while another pane is the active one.
TEST_F(ProgramKeys, DigitsTypedIntoEveryPagesBoxesStayThereAndOpenNoWizard) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "boxes";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--type-into-boxes", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    ASSERT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    const auto facts = kvz3test::Facts(report);
    SCOPED_TRACE(kvz3test::ReadAll(report));
    ASSERT_EQ(facts.count("page"), 0u) << "the default page is not whole";
    for (const char* box : {"striplots", "striprange", "fullfrom", "fullto", "tilelots", "depthstriplots"}) {
        ASSERT_TRUE(facts.count(box)) << box;
        // text|wizard shown|focus on the box
        EXPECT_EQ(facts.at(box), "2|0|1") << box;
    }
    // The full tick list's volume box before its check box is ticked: disabled, it takes no key,
    // and the key opens no wizard of the chart behind it.
    ASSERT_TRUE(facts.count("fulldisabled"));
    EXPECT_EQ(facts.at("fulldisabled"), "|0|1");
    // The board's lots cell: text of its editor|wizard shown|editing.
    ASSERT_TRUE(facts.count("boardlots"));
    EXPECT_EQ(facts.at("boardlots"), "2|0|1") << "a digit on the board's lots cell";
    EXPECT_EQ(facts.at("chartwizard"), "1") << "a digit on the chart opens the wizard";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

struct ShownTick {
    unsigned index = 0, time = 0;
    double volume = 0;
    bool live = false;
};

// "index:time:volume:live;" cells, or "index:volume;" ones.
std::vector<ShownTick> ParseTicks(const std::string& text, bool withTime = true) {
    std::vector<ShownTick> out;
    std::istringstream in(text);
    for (std::string cell; std::getline(in, cell, ';');) {
        if (cell.empty()) continue;
        ShownTick t;
        int live = 0;
        if (withTime) std::sscanf(cell.c_str(), "%u:%u:%lf:%d", &t.index, &t.time, &t.volume, &live);
        else std::sscanf(cell.c_str(), "%u:%lf", &t.index, &t.volume);
        t.live = live != 0;
        out.push_back(t);
    }
    return out;
}

// The gold fund's full tick list in the K-line view: a volume column with the volume the broker
// served for each tick, from its history pages and from its live quotes alike; the filter's box
// ticked, 3 and 6 typed into its limits and its button clicked keep exactly the ticks of volume 3
// to 6. Spot gold, a product whose ticks carry no volume, still shows none.
TEST_F(ProgramKeys, TheFundsFullTickListShowsTheBrokersVolumesAndItsFilterKeepsThoseInRange) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "volumes";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--tick-volumes", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    auto facts = kvz3test::Facts(report);
    SCOPED_TRACE(kvz3test::ReadAll(report));
    EXPECT_EQ(facts["chosen"], "1") << "GLD typed on the chart chose the fund";
    EXPECT_EQ(facts["fund.kind"], "1");
    EXPECT_GT(std::atoi(facts["fund.volumewidth"].c_str()), 0) << "a volume column";

    // The broker's volume of each tick's second, as its feed serves it (default seed).
    const sim::SimProduct& fund = *sim::FindProductByCode("GLD");
    const sim::PriceModel model(sim::FeedOptions{}.seed);
    const std::vector<ShownTick> shown = ParseTicks(facts["fund.ticks"]);
    int live = 0, history = 0;
    for (const ShownTick& t : shown) {
        EXPECT_EQ(t.volume, model.Volume(fund, t.time)) << "tick " << t.index << " at " << t.time << (t.live ? " (live)" : "");
        ++(t.live ? live : history);
    }
    EXPECT_GE(history, 3) << "ticks from the history pages";
    EXPECT_GE(live, 3) << "ticks from live quotes";

    EXPECT_EQ(facts["filter.typed"], "3-6");
    const std::vector<ShownTick> filtered = ParseTicks(facts["filter.ticks"]);
    ASSERT_FALSE(filtered.empty());
    for (const ShownTick& t : filtered) {
        EXPECT_GE(t.volume, 3) << t.index;
        EXPECT_LE(t.volume, 6) << t.index;
        EXPECT_EQ(t.volume, model.Volume(fund, t.time)) << t.index;
    }
    std::vector<unsigned> kept, inRange;
    for (const ShownTick& t : filtered) kept.push_back(t.index);
    for (const ShownTick& t : ParseTicks(facts["filter.stored"], false))
        if (t.volume >= 3 && t.volume <= 6) inRange.push_back(t.index);
    EXPECT_EQ(kept, inRange) << "every stored tick of the span with a volume from 3 to 6, and no other";
    EXPECT_LT(kept.size(), ParseTicks(facts["filter.stored"], false).size()) << "the filter left some out";

    EXPECT_EQ(facts["gold.chosen"], "1");
    EXPECT_EQ(facts["gold.kind"], "8");
    EXPECT_EQ(facts["gold.volumewidth"], "0") << "spot gold's ticks have no volume column";
    EXPECT_GT(std::atoi(facts["gold.shown"].c_str()), 0);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
