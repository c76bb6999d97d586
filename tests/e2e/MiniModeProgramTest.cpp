// Mini mode in the started program against the demo broker while the page behind it, four charts
// with a tick chart among them, goes on taking ticks: the hidden page keeps a bounded repaint
// (it once doubled with every scroll of the tick chart until the interface thread hung), the
// mini window's prices move and its buttons answer, memory stays flat, Back brings the main
// window and the program quits.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "StartedProgramFixture.h"

namespace {

class MiniModeProgram : public kvz3test::StartedProgramFixture {};

long long MiniFact(const std::map<std::string, std::string>& facts, const std::string& key) {
    const auto it = facts.find(key);
    return it == facts.end() ? -1 : std::atoll(it->second.c_str());
}

TEST_F(MiniModeProgram, FourChartsWithATickChartBehindMiniModeKeepTheProgramAnswering) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    // RunProbe also waits for the program's end through its Exit command, with exit code 0.
    const auto facts = RunProbe({"--mini-ticks"}, dir_.path() / "mini");
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(MiniFact(facts, "charts"), 4);
    ASSERT_EQ(facts.count("mini") ? facts.at("mini") : "", "shown");
    EXPECT_FALSE(facts.count("stuck"));
    // Sixty ticks and more reached the tick chart behind the mini window.
    EXPECT_GE(MiniFact(facts, "mini.ticks"), 60);
    // What each chart keeps to repaint stays a few rectangles however many ticks scroll it.
    EXPECT_GE(MiniFact(facts, "mini.pendingmost"), 0);
    EXPECT_LE(MiniFact(facts, "mini.pendingmost"), 64);
    EXPECT_LE(MiniFact(facts, "end.pending"), 64);
    // The interface answers: a button of the mini window works, its prices follow the market.
    EXPECT_EQ(MiniFact(facts, "mini.button"), 1);
    EXPECT_GE(MiniFact(facts, "mini.gridchanges"), 1);
    // Flat memory over the second half: the heap's growth stays far below what a growing repaint
    // list takes (megabytes a second).
    EXPECT_LT(MiniFact(facts, "heap.growkib"), 32 * 1024);
    EXPECT_EQ(MiniFact(facts, "back"), 1);
    EXPECT_LE(MiniFact(facts, "back.pending"), 64);
    // Back on the page, each chart shows what a paint of all of it shows.
    EXPECT_EQ(MiniFact(facts, "back.stale"), 0);
    broker->Signal(SIGTERM);
    broker->Wait(20000);
}

// Mini mode in the started program: the mini window and the login's disclaimer are application
// windows with a taskbar button, windows of their own to the window system though the hidden main
// window owns them (they were dialogs kept above it). For each of the order window's ways in from
// the mini window (its sell and its buy price), the refusal of an order without a deviation belongs
// to the order window the user is in, not to the mini window: the window system keeps it above
// the order window, which takes no click under it (a click on its Cancel hid the order window and
// left the refusal alone), leaves the keyboard with the refusal (Return typed after that click
// answers it, the order window as it was) and takes input again once it is answered.
TEST_F(MiniModeProgram, TheMiniWindowAndDisclaimerAreApplicationWindowsAndTheOrderWindowsRefusalHoldsIt) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const auto facts = RunProbe({"--mini-refusals"}, dir_.path() / "refusals");
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    const auto fact = [&](const std::string& key) { return facts.count(key) ? facts.at(key) : std::string("(none)"); };
    EXPECT_EQ(fact("stuck"), "(none)");
    for (const char* window : {"mini", "disclaimer"}) {
        SCOPED_TRACE(window);
        EXPECT_EQ(fact(std::string(window) + ".kind"), "normal");
        EXPECT_EQ(fact(std::string(window) + ".above"), "none");
        EXPECT_EQ(fact(std::string(window) + ".taskbar"), "1");
    }
    for (const char* side : {"sell", "buy"}) {
        SCOPED_TRACE(side);
        const std::string p = std::string(side) + ".";
        EXPECT_EQ(fact(p + "orderopened"), "1");
        EXPECT_EQ(fact(p + "text"), "Vui lòng nhập độ lệch tối đa.");
        EXPECT_EQ(fact(p + "owner"), "order") << "the refusal belongs to the order window";
        EXPECT_EQ(fact(p + "above"), "order") << "the window system keeps it above the order window";
        EXPECT_EQ(fact(p + "orderheld"), "1");
        EXPECT_EQ(fact(p + "mainheld"), "1");
        EXPECT_EQ(fact(p + "orderstays"), "1") << "a click on the order window's Cancel under its refusal hid it";
        // The click on the held order window leaves the keyboard with the refusal: Return answers it.
        EXPECT_EQ(fact(p + "returntyped"), "1") << "no window of the program had the keyboard";
        EXPECT_EQ(fact(p + "returnanswers"), "1") << "Return after the click on the held order window did not answer its refusal";
        EXPECT_EQ(fact(p + "orderkept"), "1");
        EXPECT_EQ(fact(p + "orderlive"), "1");
    }
    broker->Signal(SIGTERM);
    broker->Wait(20000);
}

}  // namespace
