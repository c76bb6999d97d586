// What a user keeps survives a restart of the real program against the demo broker: one start
// changes every kind of kept thing through the program's own menus, dialogs and windows and leaves
// through System > Quit; a new process on the same folder reads each one back. A row per kept
// thing, each checked on its own so that every one that does not come back shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using Facts_t = std::map<std::string, std::string>;

class KeptAcrossARestart : public kvz3test::StartedProgramFixture {};

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);) out.push_back(part);
    return out;
}

// The tool strip is kept as an empty pane (kind 0).
std::string AsRestored(std::string kinds) {
    for (std::size_t at = kinds.find("13"); at != std::string::npos; at = kinds.find("13", at)) kinds.replace(at, 2, "0");
    return kinds;
}

TEST_F(KeptAcrossARestart, EveryKindOfThingAUserKeepsComesBackAfterQuit) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path changed = dir_.path() / "changed";
    {
        const auto t0 = std::chrono::steady_clock::now();
        const auto since = [t0] {
            return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
        };
        ChildProcess first({KVZ3_APP_PROBE, "--appdir", app_.string(), "--keep", "1", changed.string()}, env_);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(changed.string() + ".before"); }, 120000)) << Logs();
        std::printf("first start: the page is up after %ld ms\n", since());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(changed); }, 240000))
            << kvz3test::ReadAll(changed.string() + ".progress") << Logs();
        // System > Quit ends the process by itself.
        std::printf("first start: changed after %ld ms\n", since());
        ASSERT_TRUE(first.Wait(60000));
        EXPECT_EQ(first.ExitCode(), 0);
        std::printf("first start: ended after %ld ms\n", since());
    }
    const fs::path read = dir_.path() / "read";
    {
        ChildProcess second({KVZ3_APP_PROBE, "--appdir", app_.string(), "--keep", "2", read.string()}, env_);
        ASSERT_TRUE(second.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(read); }, 240000)) << Logs();
        ASSERT_TRUE(second.Wait(60000));
        EXPECT_EQ(second.ExitCode(), 0);
    }
    broker->Signal(SIGTERM);
    broker->Wait(10000);

    const Facts_t before = Facts(changed.string() + ".before");
    const Facts_t set = Facts(changed);
    const Facts_t back = Facts(read);
    std::printf("first start:\n%s\nsecond start:\n%s\n", kvz3test::ReadAll(changed).c_str(), kvz3test::ReadAll(read).c_str());
    // What the first start saw and did, for the rows' messages.
    std::string told;
    for (const auto& [k, v] : set) told += k + "=" + v + "\n";
    const std::string picked = set.count("picked") ? set.at("picked") : "";
    ASSERT_FALSE(picked.empty() || picked == "0") << told;
    ASSERT_NE(picked, before.count("chart.product") ? before.at("chart.product") : "") << "another product was picked";

    struct Row {
        const char* what;
        const char* key;
        std::function<std::string()> expected;
    };
    const auto fixed = [](const char* v) { return [v] { return std::string(v); }; };
    const auto as = [&set](const char* key) { return [&set, key] { return set.count(key) ? set.at(key) : "(not set)"; }; };
    const std::vector<Row> rows = {
        {"language (View > Language > English)", "lang", fixed("2")},
        {"skin (View > Skin > white)", "skin", fixed("1")},
        {"chart mode (Tools > System Setup: two charts)", "chartmode", fixed("1")},
        {"hot key (Tools > Hot Keys: the first action on Ctrl+F9)", "hotkey.1", fixed("CTRL+F9")},
        {"trade setting (fixed lots of 2)", "trade.fixedlots", fixed("1/200")},
        {"trade panel's summary (its button)", "panel.summary", as("panel.summary.set")},
        {"trade pane closed with its × while docked", "pane", fixed("3")},
        {"default page (Manage Layouts: Set Default)", "page", fixed("Keep1")},
        {"page's panes (saved page, market depth included)", "kinds", [&set] { return AsRestored(set.at("saved.kinds")); }},
        {"market depth pane", "boards", as("boards")},
        {"chart's product (picked on the board)", "chart.product", [&] { return picked; }},
        {"chart's type (intraday)", "chart.type", fixed("1")},
        {"tick view's product follows the chart", "tickview.product", [&] { return picked; }},
        {"trade strip's product follows the chart", "tickview.strip", [&] { return picked; }},
        {"K-line chart's indicator", "chart.kline.sub", fixed("RSI")},
        {"intraday chart's indicator", "chart.intraday.sub", fixed("KDJ")},
        {"tick chart's indicator", "chart.tick.sub", fixed("OBV")},
        {"drawn line on the intraday chart", "chart.intraday.lines", as("lines.drawn")},
        {"watch-list made, filled and reordered (Chart > Watch Lists)", "watch.ListA", as("watch.listA")},
        {"watch-list deleted", "watch.ListZ", fixed("-")},
        {"My Board (the board's Add to My Board)", "myboard", as("myboard")},
    };
    for (const Row& row : rows) {
        const std::string got = back.count(row.key) ? back.at(row.key) : "(not read)";
        EXPECT_EQ(got, row.expected()) << row.what << "\n" << told;
    }
    // Manage Layouts: the page moved above the system page stays there, with its default mark.
    const std::vector<std::string> pages = Split(back.count("pages") ? back.at("pages") : "", '|');
    ASSERT_GE(pages.size(), 2u) << back.at("pages");
    EXPECT_EQ(pages[0].rfind("Keep1", 0), 0u) << "page order: " << back.at("pages");
    EXPECT_NE(pages[0].find("(Default Layout)"), std::string::npos) << "page order: " << back.at("pages");
    EXPECT_EQ(pages[1], "System Layout") << "page order: " << back.at("pages");
    // The first start did change each thing (a row that passes without a change proves nothing).
    EXPECT_EQ(set.count("lines.drawn") ? set.at("lines.drawn") : "", "1") << told;
    EXPECT_NE(set.at("panel.summary.set"), before.at("panel.summary")) << told;
    // An account without positions shows the summary folded at each login: it holds one.
    EXPECT_EQ(set.count("summary.bought") ? set.at("summary.bought") : "", "1") << told;
    EXPECT_EQ(set.count("pane.before") ? set.at("pane.before") : "", "2") << "docked before its close\n" << told;
    EXPECT_EQ(set.count("pane") ? set.at("pane") : "", "3") << told;
    EXPECT_NE(set.at("boards").find("depth"), std::string::npos) << told;
    EXPECT_EQ(Split(set.at("watch.listA"), ',').size(), 2u) << told;
    EXPECT_NE(set.at("myboard").find(picked), std::string::npos) << told;
}

}  // namespace
