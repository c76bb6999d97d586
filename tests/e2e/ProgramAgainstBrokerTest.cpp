// The real program started against the demo broker, as the run command starts both: the broker
// writes the demo environment's addresses and demo login, the program logs in by itself and says
// in its trace log that quotes arrived. The demo password never reaches a log. The default page
// shows the broker's history as candles with an indicator pane, a page saved as the start page
// comes back after a restart, and a SIGTERM keeps the page as the latest page, as leaving does.
// The program folder holds the shipped configuration: its quote board groups fill the board.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>
#include <sstream>
#include <string>
#include <thread>

#include "LoopbackPort.h"
#include "StartedProgramFixture.h"
#include "core/HttpTestServer.h"
#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "sim/feed/FeedServer.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using kvz3test::ReadAll;

class ProgramAgainstBroker : public kvz3test::StartedProgramFixture {
protected:
    void LogInAgainAfterTheBrokerCameBack(const std::vector<std::string>& extra, std::map<std::string, std::string>& before,
                                          std::map<std::string, std::string>& after);
};

TEST_F(ProgramAgainstBroker, LogsInAndReceivesQuotes) {
    ChildProcess broker({KVZ3_SIM, "--config", app_.string(), "--port", "0", "--gateway-port", "0", "--gateway-db",
                         (dir_.path() / "gateway.sqlite").string()},
                        env_);
    ASSERT_TRUE(broker.Started());
    const fs::path account = app_ / "config/demo/demoaccount.ini";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(app_ / "config/kvz3-sim.ready"); }, 60000));
    std::string password;
    {
        std::istringstream in(ReadAll(account));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("password=", 0) == 0) password = line.substr(9);
    }
    ASSERT_FALSE(password.empty());

    const fs::path console = dir_.path() / "console.txt";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string()}, env_, {}, console.string(), true);
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitFor([&] { return Logs().find("quotes received: ") != std::string::npos; }, 60000)) << Logs();
    EXPECT_NE(Logs().find("trade login complete"), std::string::npos);
    // The start-up figures the program logs (milliseconds after its process started) are reported,
    // not held against a time: a test runs beside others on a busy machine. bench/startup.sh holds
    // a plain build's figure against the goal.
    const std::string logs = Logs();
    for (const char* what : {"trade login complete, ", "the first "}) {
        const auto line = logs.find(std::string(what) == "the first " ? "quotes received: " : what);
        const auto at = line == std::string::npos ? line : logs.find(what, line);
        if (at == std::string::npos) continue;
        const long long ms = std::atoll(logs.c_str() + at + std::strlen(what));
        EXPECT_GE(ms, 0) << what;
        RecordProperty(std::string(what) == "the first " ? "first_quote_ms" : "trade_login_ms", std::to_string(ms));
        std::printf("start-up: %s%lld ms after the process started\n", what, ms);
    }
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(20000));
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(Logs().find(password), std::string::npos) << "the demo password reached a log";
    // A start, its login and its exit say nothing on the console (the run command's line comes
    // from the trace log): the login's steps and the toolkit's messages are in the trace log.
    EXPECT_EQ(ReadAll(console), "");
    const std::string trace = Logs();
    EXPECT_NE(trace.find("] [debug] "), std::string::npos) << trace;
    const auto login = trace.find("[login]: OnTypeStates StartLinkSrv");
    ASSERT_NE(login, std::string::npos) << trace;
    EXPECT_EQ(trace.find("[login]: OnTypeStates StartLinkSrv", login + 1), std::string::npos) << "the login's line twice";
    broker.Signal(SIGTERM);
    broker.Wait(10000);
}

TEST_F(ProgramAgainstBroker, DefaultPageIsDrawnAndASavedPageSurvivesARestart) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "page";
    ChildProcess first({KVZ3_APP_PROBE, "--appdir", app_.string(), "--page-report", report.string(), "--save-page", "我的页面"},
                       env_);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".saved"); }, 120000)) << Logs();
    // The program leaves through its Exit command by itself.
    ASSERT_TRUE(first.Wait(30000));
    EXPECT_EQ(first.ExitCode(), 0);

    // The default page: board, chart, tool strip and tick view; the chart shows the broker's
    // history with the MACD pane under it.
    std::map<std::string, std::string> page = Facts(report);
    EXPECT_EQ(page["kinds"], "-1,1,-1,-1,2,13,12");
    EXPECT_GE(std::stoi(page["bars"]), 50);
    EXPECT_GE(std::stoi(page["panes"]), 2);
    EXPECT_EQ(page["indicators"], "MACD");
    // A new user's board shows the demo products after the login.
    EXPECT_GE(std::stoi(page["boardtabs"]), 3);
    EXPECT_GE(std::stoi(page["boardrows"]), 4) << "the precious metals";
    // A fresh start reads the default colour scheme the build ships: rises green, falls red and
    // no change light grey on the black skin (without it all three were the black ground's).
    EXPECT_EQ(page["changecolours"], "38bc6c,d7d1c7,5543ff");
    {
        const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
        const fs::path folder = fs::path(art ? art : "artefacts") / "program";
        fs::create_directories(folder);
        fs::copy_file(report.string() + ".png", folder / "default_page.png", fs::copy_options::overwrite_existing);
    }
    CBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(platform::Utf8ToUtf16(report.string() + ".png").c_str()));
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(page["chart"].c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4);
    const CSize size = picture.GetBitmapDimension();
    EXPECT_GE(size.cx, r);
    EXPECT_GE(size.cy, b);
    EXPECT_GT(r - l, 600);
    // The picture shows candles: rising and falling bodies across the main plot, and MACD's
    // colour sticks in the pane under it.
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap* old = dc.SelectObject(&picture);
        const COLORREF rise = static_cast<COLORREF>(std::stoul(page["rise"], nullptr, 16));
        const COLORREF fall = static_cast<COLORREF>(std::stoul(page["fall"], nullptr, 16));
        struct Ink {
            int rise = 0, fall = 0, columns = 0;
        };
        auto count = [&](const std::string& rect) {
            Ink ink;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            EXPECT_EQ(std::sscanf(rect.c_str(), "%d,%d,%d,%d", &x1, &y1, &x2, &y2), 4) << rect;
            for (int x = x1; x < x2; ++x) {
                bool any = false;
                for (int y = y1; y < y2; ++y) {
                    const COLORREF c = dc.GetPixel(x, y);
                    ink.rise += c == rise;
                    ink.fall += c == fall;
                    any = any || c == rise || c == fall;
                }
                ink.columns += any;
            }
            return ink;
        };
        const Ink candles = count(page["mainplot"]), sticks = count(page["subplot"]);
        dc.SelectObject(old);
        EXPECT_GE(candles.rise, 300);
        EXPECT_GE(candles.fall, 300);
        EXPECT_GE(candles.columns, 200) << "candles spread over the plot";
        EXPECT_GE(sticks.rise + sticks.fall, 200) << "MACD sticks";
    }

    // Started again, the program opens the saved page: the chart's split is back (the tool strip,
    // saved as an empty pane, comes back as one).
    const std::map<std::string, std::string> saved = Facts(report.string() + ".saved");
    EXPECT_EQ(saved.at("kinds"), "-1,1,-1,-1,-1,2,0,13,12");
    const fs::path again = dir_.path() / "again";
    ChildProcess second({KVZ3_APP_PROBE, "--appdir", app_.string(), "--page-report", again.string()}, env_);
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(again); }, 120000)) << Logs();
    std::map<std::string, std::string> restored = Facts(again);
    EXPECT_EQ(restored["kinds"], "-1,1,-1,-1,-1,2,0,0,12");
    EXPECT_EQ(restored["page"], "我的页面");
    second.Signal(SIGTERM);
    EXPECT_TRUE(second.Wait(20000));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// A quote board column moved with the mouse keeps its place: the order is written with the user's
// settings at the exit and the next start's board shows it.
TEST_F(ProgramAgainstBroker, ABoardColumnMovedWithTheMouseKeepsItsPlaceAfterARestart) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "page";
    ChildProcess first({KVZ3_APP_PROBE, "--appdir", app_.string(), "--page-report", report.string(), "--move-board-column"},
                       env_);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".moved"); }, 120000)) << Logs();
    ASSERT_TRUE(first.Wait(30000));
    EXPECT_EQ(first.ExitCode(), 0);
    const std::string before = Facts(report).at("boardcolumns");
    const std::string moved = Facts(report.string() + ".moved").at("boardcolumns");
    std::vector<std::string> ids;
    std::istringstream in(before);
    for (std::string id; std::getline(in, id, ',');) ids.push_back(id);
    ASSERT_GE(ids.size(), 4u) << before;
    // The fourth column now stands second; the others keep their order.
    std::vector<std::string> expected = ids;
    expected.erase(expected.begin() + 3);
    expected.insert(expected.begin() + 1, ids[3]);
    std::string joined;
    for (const std::string& id : expected) joined += (joined.empty() ? "" : ",") + id;
    EXPECT_EQ(moved, joined) << "before the move: " << before;

    const fs::path again = dir_.path() / "again";
    ChildProcess second({KVZ3_APP_PROBE, "--appdir", app_.string(), "--page-report", again.string()}, env_);
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(again); }, 120000)) << Logs();
    EXPECT_EQ(Facts(again).at("boardcolumns"), moved);
    second.Signal(SIGTERM);
    EXPECT_TRUE(second.Wait(30000));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// A SIGTERM leaves through the frame's exit: the page is kept as the latest page and comes back
// when it is opened after a restart.
TEST_F(ProgramAgainstBroker, TerminationKeepsThePageAsTheLatestPage) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "page";
    ChildProcess first({KVZ3_APP_PROBE, "--appdir", app_.string(), "--page-report", report.string(), "--split-page"}, env_);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".split"); }, 120000)) << Logs();
    const std::map<std::string, std::string> split = Facts(report.string() + ".split");
    ASSERT_NE(split.at("kinds"), Facts(report).at("kinds")) << "the page changed";
    first.Signal(SIGTERM);
    ASSERT_TRUE(first.Wait(30000));
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_NE(Logs().find("A termination request closes the main window."), std::string::npos);

    const fs::path again = dir_.path() / "again";
    ChildProcess second({KVZ3_APP_PROBE, "--appdir", app_.string(), "--page-report", again.string(), "--open-latest"}, env_);
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(again); }, 120000)) << Logs();
    // The tool strip is kept as an empty pane (kind 0), as for any saved page.
    std::string expected = split.at("kinds");
    if (const auto at = expected.find(",13,"); at != std::string::npos) expected.replace(at, 4, ",0,");
    EXPECT_EQ(Facts(again).at("kinds"), expected);
    second.Signal(SIGTERM);
    EXPECT_TRUE(second.Wait(30000));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// With "Hide to the notification area" chosen in the system settings, the title bar's close box
// hides the logged-in main window to the tray, whose icon carries the program's picture; starting
// KVZ3 again hands over to the running program and brings the hidden window back, and so does a
// click on the tray icon.
TEST_F(ProgramAgainstBroker, AWindowHiddenToTheTrayComesBackByASecondStartAndTheTrayIcon) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    // What System Setup › General keeps for the choice.
    ASSERT_TRUE(WritePrivateProfileStringW(u"system", u"tray", u"1", CString((app_ / "config/syssetting.ini").u16string().c_str())));
    const fs::path report = dir_.path() / "tray";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--tray-report", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".hidden"); }, 120000)) << Logs();
    std::map<std::string, std::string> f = Facts(report.string() + ".hidden");
    EXPECT_EQ(f["icon"], "1");
    EXPECT_EQ(f["picture"], "64x64") << "the tray icon has the program's picture";
    EXPECT_EQ(f["reachable"], "1");
    ASSERT_EQ(f["hidden"], "1") << "the close box hides to the tray";

    // KVZ3 started again: it hands over to the running program and ends.
    ChildProcess again({KVZ3_APP_PROBE, "--appdir", app_.string()}, env_);
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(again.Wait(30000)) << "the second start kept running";
    EXPECT_EQ(again.ExitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 60000)) << Logs();
    f = Facts(report);
    EXPECT_EQ(f["bysecondstart"], "1");
    EXPECT_EQ(f["hiddenagain"], "1");
    EXPECT_EQ(f["bytray"], "1") << "a click on the tray icon brings the window back";
    EXPECT_NE(Logs().find("recv active end..."), std::string::npos);
    EXPECT_TRUE(program.Wait(30000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// The broker goes away under a logged-in user and comes back: the login window returns with its
// reason shown whole, and the login the user makes then brings the page back as the user left it.
// The probe's extra arguments say what the user changed before; `before` and `after` get the facts.
void ProgramAgainstBroker::LogInAgainAfterTheBrokerCameBack(const std::vector<std::string>& extra,
                                                            std::map<std::string, std::string>& before,
                                                            std::map<std::string, std::string>& after) {
    // The same ports for the broker that comes back.
    std::vector<std::string> ports;
    for (const char* option : {"--port", "--gateway-port", "--web-port", "--web-tls-port"}) {
        const int port = kvz3test::SteadyLoopbackPort();
        ASSERT_NE(port, 0);
        ports.push_back(option);
        ports.push_back(std::to_string(port));
    }
    std::unique_ptr<ChildProcess> broker = StartBroker(ports);
    const fs::path report = dir_.path() / "relogin";
    std::vector<std::string> argv{KVZ3_APP_PROBE, "--appdir", app_.string(), "--relogin-report", report.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ChildProcess program(argv, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".before"); }, 180000)) << Logs();
    before = Facts(report.string() + ".before");

    broker->Signal(SIGTERM);
    ASSERT_TRUE(broker->Wait(20000));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".break"); }, 180000)) << Logs();
    EXPECT_FALSE(Facts(report.string() + ".break").at("tip").empty()) << "the login window says why";

    fs::remove(app_ / "config/kvz3-sim.ready");
    broker = StartBroker(ports);
    std::string password;
    {
        std::istringstream in(ReadAll(app_ / "config/demo/demoaccount.ini"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("password=", 0) == 0) password = line.substr(9);
    }
    std::ofstream(report.string() + ".go") << password << "\n";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    after = Facts(report);
    EXPECT_TRUE(program.Wait(60000));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// The chart's period and the board's tab included.
TEST_F(ProgramAgainstBroker, ALoginAfterTheBrokerCameBackKeepsThePeriodAndTheBoardTab) {
    std::map<std::string, std::string> before, after;
    ASSERT_NO_FATAL_FAILURE(LogInAgainAfterTheBrokerCameBack({}, before, after));
    EXPECT_EQ(after.at("period"), before.at("period"));
    EXPECT_NE(after.at("period").rfind("0 ", 0), 0u) << after.at("period");
    EXPECT_EQ(after.at("tab"), before.at("tab"));
    EXPECT_EQ(after.at("tabname"), before.at("tabname"));
    EXPECT_EQ(after.at("kinds"), before.at("kinds"));
    EXPECT_GT(std::atoi(after.at("bars").c_str()), 1) << "the chart has its history again";
}

// Four charts with the top-right pane unlinked by its linkage button: through the login after the
// broker came back the pane stays unlinked, and a product picked on a linked pane reaches the
// other linked panes, not that one. (The pane came back linked and followed the others.)
TEST_F(ProgramAgainstBroker, AnUnlinkedPaneStaysUnlinkedThroughALoginAfterTheBrokerCameBack) {
    std::map<std::string, std::string> before, after;
    ASSERT_NO_FATAL_FAILURE(LogInAgainAfterTheBrokerCameBack({"--relogin-unlink"}, before, after));
    ASSERT_EQ(std::count(before.at("links").begin(), before.at("links").end(), '0'), 1) << before.at("links");
    EXPECT_EQ(after.at("after.links"), before.at("links")) << "the linkage of each pane after the login";
    const std::size_t topRight = static_cast<std::size_t>(std::atoi(after.at("topright").c_str()));
    ASSERT_EQ(before.at("links").at(2 * topRight), '0') << before.at("links");
    ASSERT_TRUE(after.count("picked")) << "no linked pane to pick a product on";
    // Each pane's product after the pick: the picked product on every linked pane, the unlinked
    // pane's own product on it.
    std::vector<std::string> products, beforePick;
    for (auto [text, out] : {std::pair{after.at("picked.products"), &products}, std::pair{after.at("after.products"), &beforePick}}) {
        std::istringstream in(text);
        for (std::string p; std::getline(in, p, ',');) out->push_back(p);
    }
    ASSERT_EQ(products.size(), 4u) << after.at("picked.products");
    ASSERT_EQ(beforePick.size(), 4u);
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (i == topRight) EXPECT_EQ(products[i], beforePick[i]) << "the unlinked pane followed the pick";
        else EXPECT_EQ(products[i], after.at("picked")) << "linked pane " << i;
    }
    EXPECT_EQ(after.at("picked.links"), before.at("links"));
}

// A market depth left on the precious metals tab (where it opened) keeps that tab through the login
// after the broker came back. (It showed the first watch-list's tab, My Board, afterwards.)
TEST_F(ProgramAgainstBroker, AMarketDepthKeepsItsTabThroughALoginAfterTheBrokerCameBack) {
    std::map<std::string, std::string> before, after;
    const std::string metals = std::to_string(0x080301);
    ASSERT_NO_FATAL_FAILURE(LogInAgainAfterTheBrokerCameBack({"--relogin-depth", metals}, before, after));
    EXPECT_EQ(before.at("depthkey"), metals) << before.at("boards");
    EXPECT_EQ(after.count("depthkey") ? after.at("depthkey") : "", metals) << after.at("boards");
    EXPECT_EQ(after.at("boards"), before.at("boards"));
    EXPECT_EQ(after.at("kinds"), before.at("kinds"));
}

// A market depth left on the precious metals tab (where it opened) is on that tab again at the next
// start, when the page kept at the exit is opened after the login: the board is restored before the
// trading side offers its products, with fewer tabs than it was saved with. (It came back on the
// first watch-list's tab, My Board.)
TEST_F(ProgramAgainstBroker, AMarketDepthKeepsItsTabAtTheNextStart) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const std::string metals = std::to_string(0x080301);
    const fs::path first = dir_.path() / "depth1", second = dir_.path() / "depth2";
    {
        ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--depth-report", first.string(), "--relogin-depth", metals},
                             env_);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(first); }, 180000)) << Logs();
        ASSERT_TRUE(program.Wait(60000));
        EXPECT_EQ(program.ExitCode(), 0);
    }
    EXPECT_EQ(Facts(first).at("depthkey"), metals);
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--depth-report", second.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(second); }, 180000)) << Logs();
    const std::map<std::string, std::string> after = Facts(second);
    EXPECT_EQ(after.count("depthkey") ? after.at("depthkey") : "", metals) << after.at("boards");
    EXPECT_TRUE(program.Wait(60000));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// A second market server beside the broker's own, listed first: the program starts on it, and a
// user who ticks the broker's server in the speed test and clicks Reconnect moves the program's
// feed over for real: the first server loses its sessions and the program's feed logs in again.
TEST_F(ProgramAgainstBroker, ASpeedTestedMarketServerIsReconnectedToForReal) {
    // The broker's feed answers slowly, so the first start takes the other one.
    std::unique_ptr<ChildProcess> broker = StartBroker({"--delay-ms", "150"});
    const CString quotes = CString((app_ / "config/demo/tessfeed.ini").string().c_str());
    const int brokerPort = platform::ProfileInt(quotes, u"stocksvr", u"port1", 0);
    ASSERT_GT(brokerPort, 0);
    sim::FeedOptions opt;
    opt.seed = 11;
    sim::FeedServer first(opt);
    ASSERT_TRUE(first.Start());
    CString port;
    port.Format(u"%d", first.Port());
    platform::WriteProfileString(quotes, u"stocksvr", u"count", u"2");
    platform::WriteProfileString(quotes, u"stocksvr", u"port1", port);
    platform::WriteProfileString(quotes, u"stocksvr", u"IP2", u"127.0.0.1");
    port.Format(u"%d", brokerPort);
    platform::WriteProfileString(quotes, u"stocksvr", u"port2", port);

    const fs::path report = dir_.path() / "switch";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--switch-feed", std::to_string(brokerPort), report.string()},
                         env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return first.LoggedInConnections() > 0 || fs::exists(report); }, 180000)) << Logs();
    ASSERT_GT(first.LoggedInConnections(), 0) << "the program started on the first server";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    const std::map<std::string, std::string> facts = Facts(report);
    EXPECT_EQ(facts.count("rows") ? facts.at("rows") : "", "2");
    EXPECT_EQ(facts.count("ticked") ? facts.at("ticked") : "", "1") << "the broker's row was there and usable";
    EXPECT_EQ(facts.count("relogged") ? facts.at("relogged") : "", "1");
    EXPECT_EQ(facts.count("market") ? facts.at("market") : "", "3");
    const int loginsBefore = first.LoginsSeen();
    // The report is written once the program has switched; the first server sees its connection
    // close a moment later, on its own thread.
    EXPECT_TRUE(WaitFor([&] { return first.LoggedInConnections() == 0; }, 60000)) << "the program's feed left the first server";
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(first.LoginsSeen(), loginsBefore) << "and never came back to it";
    first.Stop();
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// A new user's first starts: the first-start settings come once, in the language of the start;
// the language and the skin chosen in the main window are the ones the next start (its login
// window included) comes up in.
// A feed whose every connection the broker closes 100 ms after its login: the client connects
// again at once each time, so a login finishing in between still reaches the main window (the
// link is not taken as lost, no login window comes back), and the program leaves cleanly.
TEST_F(ProgramAgainstBroker, ALoginWhileTheFeedKeepsClosingItsConnectionReachesTheMainWindow) {
    std::unique_ptr<ChildProcess> broker = StartBroker({"--drop-after-ms", "100"});
    const fs::path report = dir_.path() / "start";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--start-report", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    const bool shown = WaitFor([&] { return fs::exists(report); }, 120000);
    if (!shown) program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(60000)) << Logs();
    EXPECT_TRUE(shown) << "the main window never showed\n" << Logs();
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(Logs().find("ShowReLoginDlg"), std::string::npos);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

TEST_F(ProgramAgainstBroker, ChosenLanguageSkinAndFirstStartSettingsHoldAtTheNextStart) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path first = dir_.path() / "first";
    {
        ChildProcess program(
            {KVZ3_APP_PROBE, "--appdir", app_.string(), "--start-report", first.string(), "--language", "2", "--skin", "1"}, env_);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.Wait(180000)) << Logs();
        EXPECT_EQ(program.ExitCode(), 0);
    }
    const auto one = Facts(first);
    EXPECT_EQ(one.at("lang"), "3") << "a new user starts in Vietnamese";
    EXPECT_EQ(one.at("firststart"), "1");
    EXPECT_EQ(one.at("firststartlang"), "3");
    EXPECT_EQ(one.at("skin"), "0") << "a new user starts in the black skin";
    EXPECT_TRUE(fs::exists(first.string() + ".first.png"));

    for (const char* run : {"second", "third"}) {
        const fs::path next = dir_.path() / run;
        const fs::path console = dir_.path() / (std::string(run) + ".console");
        ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--start-report", next.string()}, env_, {}, console.string());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.Wait(180000)) << Logs();
        EXPECT_EQ(program.ExitCode(), 0);
        // Every window the start makes finds its layout: neither the console nor the trace log,
        // where the toolkit's warnings go, names a missing dialog.
        const std::string said = ReadAll(console) + Logs();
        EXPECT_EQ(said.find("resource: no resource with id"), std::string::npos) << run << ":\n" << said;
        const auto facts = Facts(next);
        EXPECT_EQ(facts.at("startlang"), "2") << run;
        EXPECT_EQ(facts.at("loginlang"), "2") << run;
        EXPECT_EQ(facts.at("lang"), "2") << run;
        EXPECT_EQ(facts.at("firststart"), "0") << run << ": the first-start settings came again";
        // Agreed to without its box ticked, the disclaimer comes at every login.
        EXPECT_EQ(facts.at("disclaimer"), "1") << run;
        EXPECT_EQ(facts.at("skin"), "1") << run << ": the white skin chosen at the first start";
        EXPECT_EQ(facts.at("savedtheme"), "1") << run;
        ASSERT_TRUE(facts.count("boardheader")) << run;
        EXPECT_GT(std::atoi(facts.at("boardheader").c_str()), 150) << run << ": the board's header in the white skin";
    }
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// The client pages the menus open, for a person running the program as root, with the web
// engine's sandbox left to the program (the test command turns it off for the whole suite): the
// program goes on, and each page window shows the broker's page; the pages handed to the
// desktop's browser are addresses the broker serves. Mini mode and the message centre are used on
// the way, and the program then quits by the menu: under the sanitizers its exit reports nothing
// (the mini window once outlived the window system's own state at exit).
TEST_F(ProgramAgainstBroker, InformationPagesOpenWithoutEndingTheProgram) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "pages";
    const fs::path errors = dir_.path() / "pages.stderr";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--open-pages", report.string()}, env_,
                         {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS"}, errors.string());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.Wait(400000)) << Logs();
    const std::string stderrText = ReadAll(errors);
    EXPECT_EQ(program.ExitCode(), 0) << "the program ended while opening a page or at its exit:\n" << stderrText;
    for (const char* sanitizer : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        EXPECT_EQ(stderrText.find(sanitizer), std::string::npos) << stderrText;
    // The web engine's settings, its own errors and the program's notes on the pages are the
    // trace log's, not the console's.
    EXPECT_EQ(stderrText, "");
    ASSERT_TRUE(fs::exists(report));
    const auto facts = Facts(report);
    EXPECT_EQ(facts.at("mini"), "shown");
    EXPECT_EQ(facts.at("centre"), "shown");
    // Every client page the menus open is one the broker serves, in the page window or handed
    // to the desktop's browser.
    // The deposit entry opens the customer portal signed on, in the desktop's browser.
    for (const char* page : {"instant", "commentary", "expert", "video", "calendar", "faq", "service", "chat", "liveroom", "portal"}) {
        ASSERT_TRUE(facts.count(page)) << page;
        EXPECT_EQ(facts.at(page), "loaded") << page;
    }
    EXPECT_EQ(Logs().find("no address for client page"), std::string::npos);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// The statement F3 opens comes over the broker's TLS port, its certificate issued by the authority
// the broker wrote to the program's trust file: it shows whole (its band with the broker's mark,
// fetched over the same port) and in the interface language picked from the menu. A server whose
// certificate comes from another authority is refused in the same window and never gets a
// request; a news page opened after it still shows.
TEST_F(ProgramAgainstBroker, TheBrokersHttpsPagesShowAndAnotherAuthorityIsRefused) {
    std::atomic<int> foreignRequests{0};
    HttpTestServer foreign(
        [&](const TestHttpRequest&) {
            ++foreignRequests;
            const std::string body = "<html><body><h1 id=\"foreign\">foreign page</h1></body></html>";
            return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body;
        },
        true, (dir_.path() / "foreign-ca.pem").string());
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "tls";
    const std::string foreignUrl = "https://localhost:" + std::to_string(foreign.port()) + "/page";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--tls-pages", report.string(), "--foreign-page", foreignUrl,
                          "--language", "3" /* Vietnamese */},
                         env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.Wait(400000)) << Logs();
    EXPECT_EQ(program.ExitCode(), 0);
    ASSERT_TRUE(fs::exists(report)) << Logs();
    const auto facts = Facts(report);
    EXPECT_EQ(facts.at("band.colour"), "rgb(42, 111, 219)") << "the statement's band, as the broker colours it";
    EXPECT_EQ(facts.at("band.url").rfind("https://localhost:", 0), 0u) << facts.at("band.url");
    EXPECT_EQ(facts.at("pictures"), "logo:loaded") << "every part of the page comes over the trusted port";
    EXPECT_EQ(facts.at("band"), "Nhà môi giới thử nghiệm KVZ3Lịch sử giao dịch");
    EXPECT_EQ(facts.at("title"), "Lịch sử giao dịch");
    EXPECT_EQ(facts.at("lang"), "vi");
    EXPECT_EQ(facts.at("heads").rfind("Thời gian (GMT", 0), 0u) << facts.at("heads");
    EXPECT_EQ(facts.at("foreign"), "failed") << "a certificate of another authority is refused";
    EXPECT_EQ(foreignRequests.load(), 0);
    EXPECT_EQ(facts.at("news"), "Instant news");
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// The broker sends malformed feed data by itself all along (a quote's halves apart, quotes out of
// range, a record of an unknown kind and garbage, the last two closing the feed's connection) and
// every web service answers malformed (cut short, wrong types, huge bodies). The program stays up
// and leaves cleanly, rides through every closed feed connection without taking the link as lost
// (the main window stays, no re-login), goes on handling quotes, never stores a bad gold price,
// and logs each kind of refusal at most once a minute.
TEST_F(ProgramAgainstBroker, MalformedFeedAndWebRepliesLeaveTheProgramWorking) {
    std::unique_ptr<ChildProcess> broker = StartBroker({"--push-ms", "50", "--feed-malformed-ms", "1000", "--feed-malformed-kinds", "4", "--web-malformed"});
    const fs::path report = dir_.path() / "soak-report";
    constexpr int kSeconds = 40;
    const auto started = std::chrono::steady_clock::now();
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--soak", std::to_string(kSeconds), "--soak-report", report.string()},
                         env_);
    ASSERT_TRUE(program.Started());
    // The driver's last line, then its Exit command; a program still there a minute later is
    // ended as a user's kill ends it (the frame's own close), as the soak script does.
    auto lastSecond = [&] {
        std::istringstream in(ReadAll(report));
        double t = 0;
        for (std::string line; std::getline(in, line);) t = std::atof(line.c_str());
        return t;
    };
    auto lostMainWindow = [&] { return ReadAll(report).find("lost the main window") != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] { return lastSecond() >= kSeconds - 2 || lostMainWindow(); }, 400000)) << Logs();
    EXPECT_FALSE(lostMainWindow()) << "the program took a closed feed connection as a lost link";
    if (!program.Wait(60000)) program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(60000)) << Logs();
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60.0;
    EXPECT_EQ(program.ExitCode(), 0) << "the program did not leave cleanly";

    // Lines: seconds, quotes handled, resident KiB, chart steps, messages waiting, gold's price, bad.
    struct Line {
        double t = 0, quotes = 0, gold = 0;
        int bad = 0;
    };
    std::vector<Line> lines;
    {
        std::istringstream in(ReadAll(report));
        for (std::string text; std::getline(in, text);) {
            std::istringstream f(text);
            Line l;
            double rss = 0, steps = 0, waiting = 0;
            if (f >> l.t >> l.quotes >> rss >> steps >> waiting >> l.gold >> l.bad) lines.push_back(l);
        }
    }
    // A line a second when the driver's timer comes on time; a loaded machine delays it, so only
    // enough lines to compare the two halves of the run are asked for.
    ASSERT_GE(lines.size(), 4u) << ReadAll(report);
    for (const Line& l : lines) EXPECT_EQ(l.bad, 0) << "a bad gold price stored at " << l.t << " s";
    const Line& mid = lines[lines.size() / 2];
    EXPECT_GT(lines.back().quotes, mid.quotes) << "quotes still handled in the second half";
    EXPECT_GT(lines.back().gold, 0) << "gold keeps its last good price";

    // Each kind of refusal is logged, at most once a minute however often it comes.
    const std::string logs = Logs();
    auto count = [&](const std::string& what) {
        int n = 0;
        for (auto at = logs.find(what); at != std::string::npos; at = logs.find(what, at + 1)) ++n;
        return n;
    };
    auto webLines = [&] {
        std::istringstream in(logs);
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.find("web") != std::string::npos || line.find("HTTP") != std::string::npos || line.find("loginApi") != std::string::npos)
                out += line.substr(0, 300) + '\n';
        return out;
    };
    auto warnings = [&] {
        std::istringstream in(logs);
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[1] ", 0) == 0 || line.rfind("[2] ", 0) == 0) out += line.substr(0, 300) + '\n';
        return out;
    };
    const int allowed = 1 + static_cast<int>(minutes);
    EXPECT_EQ(logs.find("NetBreakProcess"), std::string::npos) << "the link was taken as lost";
    for (const char* kind : {"quote of product", "loginApi reply refused", "bad frame (command 4711)", "bad frame: "}) {
        const int n = count(kind);
        EXPECT_GE(n, 1) << kind << " never logged; the web lines:\n" << webLines() << "the warnings:\n" << warnings();
        EXPECT_LE(n, allowed) << kind << " logged " << n << " times in " << minutes << " minutes";
    }
    std::printf("malformed run: %.1f minutes, %zu report lines, %.0f quotes handled, web refusals logged: %d\n", minutes,
                lines.size(), lines.back().quotes, count(" refused"));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// The watch-lists a person keeps in the list manager come back in a new process on the same
// folder: a new account's My Board starts as the broker's company list, a product added to it
// stays, a list made and filled (reordered) stays, and the next process reads the saved lists
// back before anything could write over them.
TEST_F(ProgramAgainstBroker, WatchListsMadeInTheManagerComeBackAfterAQuit) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path first = dir_.path() / "lists1";
    {
        ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--watchlists", first.string(), "--watchlist-edit",
                              "add:XPTUSD;new:Keep1;add:XAUUSD;add:XAGUSD;top:XAGUSD;ok"},
                             env_);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(first); }, 180000)) << Logs();
        ASSERT_TRUE(program.Wait(60000));
        EXPECT_EQ(program.ExitCode(), 0);
    }
    std::map<std::string, std::string> made = Facts(first);
    EXPECT_EQ(made["settled"], "1") << ReadAll(first);
    EXPECT_EQ(made["before.list.MyBoard"], "XAUUSD,XAGUSD") << "a new account starts with the company's list";
    EXPECT_EQ(made["shownafternew"], "Keep1") << "the new list is the one shown";
    EXPECT_EQ(made.count("failed"), 0u) << made["failed"];
    EXPECT_EQ(made["lists"], "MyBoard|Keep1");
    EXPECT_EQ(made["list.MyBoard"], "XAUUSD,XAGUSD,XPTUSD");
    EXPECT_EQ(made["list.Keep1"], "XAGUSD,XAUUSD");

    const fs::path second = dir_.path() / "lists2";
    ChildProcess again({KVZ3_APP_PROBE, "--appdir", app_.string(), "--watchlists", second.string()}, env_);
    ASSERT_TRUE(again.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(second); }, 180000)) << Logs();
    ASSERT_TRUE(again.Wait(60000));
    std::map<std::string, std::string> back = Facts(second);
    EXPECT_EQ(back["settled"], "1");
    EXPECT_EQ(back["before.lists"], "MyBoard|Keep1");
    const auto portfolioLines = [&] {
        std::istringstream in(Logs());
        std::string out;
        for (std::string line; std::getline(in, line);)
            if (line.find("SelectInfo") != std::string::npos || line.find("OnGetTokenDo") != std::string::npos ||
                line.find("portfolio") != std::string::npos || line.find("watch-lists") != std::string::npos)
                out += line.substr(0, 300) + '\n';
        return out;
    };
    EXPECT_EQ(back["before.list.MyBoard"], "XAUUSD,XAGUSD,XPTUSD") << ReadAll(second) << portfolioLines();
    EXPECT_EQ(back["before.list.Keep1"], "XAGUSD,XAUUSD");
    EXPECT_NE(Logs().find("watch-lists: 2 blocks read from the saved copy"), std::string::npos);
    EXPECT_EQ(Logs().find("user portfolio reply refused"), std::string::npos) << "a new user's empty list was refused";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// My Board follows the account through the broker's collection service: changed in one program
// folder (and left at once), it is what a fresh program folder shows at its first login.
TEST_F(ProgramAgainstBroker, MyBoardFollowsTheAccountToAFreshProgramFolder) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path changed = dir_.path() / "changed";
    {
        ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--watchlists", changed.string(), "--watchlist-edit",
                              "select:MyBoard;remove:XAGUSD;add:XPDUSD;ok"},
                             env_);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(changed); }, 180000)) << Logs();
        ASSERT_TRUE(program.Wait(60000));
        EXPECT_EQ(program.ExitCode(), 0);
    }
    std::map<std::string, std::string> made = Facts(changed);
    EXPECT_EQ(made.count("failed"), 0u) << ReadAll(changed);
    EXPECT_EQ(made["list.MyBoard"], "XAUUSD,XPDUSD");

    // Another machine: the program folder as shipped with what the broker writes into it (its
    // addresses, its keys), and nothing of the user's.
    const fs::path fresh = dir_.path() / "fresh";
    fs::create_directories(fresh / "log");
    for (const auto& e : fs::directory_iterator(app_))
        if (e.path().filename() != "UserData" && e.path().filename() != "log")
            fs::copy(e.path(), fresh / e.path().filename(), fs::copy_options::recursive);
    ASSERT_FALSE(fs::exists(fresh / "UserData"));
    const fs::path there = dir_.path() / "there";
    ChildProcess other({KVZ3_APP_PROBE, "--appdir", fresh.string(), "--watchlists", there.string()}, env_);
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(there); }, 180000)) << Logs();
    ASSERT_TRUE(other.Wait(60000));
    std::map<std::string, std::string> seen = Facts(there);
    const auto freshLines = [&] {
        std::string out;
        for (const auto& e : fs::recursive_directory_iterator(fresh / "log"))
            if (e.is_regular_file()) {
                std::istringstream in(ReadAll(e.path()));
                for (std::string line; std::getline(in, line);)
                    if (line.find("SelectInfo") != std::string::npos || line.find("OnGetTokenDo") != std::string::npos ||
                        line.find("portfolio") != std::string::npos || line.find("watch-lists") != std::string::npos ||
                        line.find("loginApi") != std::string::npos || line.find("web") != std::string::npos)
                        out += line.substr(0, 300) + '\n';
            }
        return out;
    };
    EXPECT_EQ(seen["settled"], "1") << ReadAll(there) << freshLines();
    EXPECT_EQ(seen["before.list.MyBoard"], "XAUUSD,XPDUSD") << "the company list came back instead of the user's";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
