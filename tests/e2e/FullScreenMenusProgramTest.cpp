// The floating toolbar's menus in full screen, in the started program against the demo broker: the
// Trade cell drops the Trade menu even while a chart's Analysis menu is in the menu bar, and what
// is chosen there does what the same choice does from the menu bar: Account Summary shows the
// trade pane's positions, Data Refresh reloads every pane of the page, Full Screen leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

class FullScreenMenus : public kvz3test::StartedProgramFixture {};

TEST_F(FullScreenMenus, TheFloatingToolbarsChoicesDoWhatTheMenuBarsDo) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "fullscreen";
    const auto facts = RunProbe({"--full-screen-menus"}, report);
    SCOPED_TRACE(kvz3test::ReadAll(report));
    ASSERT_EQ(facts.count("ready"), 0u) << "the account's lists and chart did not show";
    EXPECT_EQ(facts.at("analysis"), "2") << "the chart, clicked, put its Analysis menu in the bar";
    ASSERT_EQ(facts.at("fullscreen"), "1");
    // The Trade cell drops the Trade menu: New Order and Account Summary among its items.
    const std::string offered = "|" + facts.at("trade.offered") + "|";
    EXPECT_NE(offered.find("|33763|"), std::string::npos) << offered;
    EXPECT_NE(offered.find("|33722|"), std::string::npos) << offered;
    EXPECT_EQ(facts.at("summary.before"), "1") << "the pane showed its pending orders";
    EXPECT_EQ(facts.at("summary.tab"), "0") << "Account Summary shows the positions";
    // Every pane of the page: the board, the chart and the tick view at least.
    const std::string refresh = facts.at("refresh");
    const auto slash = refresh.find('/');
    ASSERT_NE(slash, std::string::npos);
    EXPECT_GE(std::stoi(refresh.substr(slash + 1)), 3) << refresh;
    EXPECT_EQ(refresh.substr(0, slash), refresh.substr(slash + 1)) << "panes reloaded / panes";
    EXPECT_EQ(facts.at("fullscreen.after"), "0") << "System > Full Screen left full screen";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
