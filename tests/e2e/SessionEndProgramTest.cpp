// The started program against the demo broker program, when the broker ends the session: the
// login window comes back with the reason the session ended, and that reason stays. The reset
// that brings the login window back once told it of a failed transfer as well ("Data transmission
// failed ... 10229"), which came after the reason and stood in its place.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "StartedProgramFixture.h"
#include "sim/common/ProductTable.h"
#include "sim/gateway/GatewayAccounts.h"
#include "sim/gateway/GatewayServer.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;

class SessionEndProgram : public kvz3test::StartedProgramFixture {
protected:
    static std::string Text(unsigned id, const std::map<std::string, std::string>& facts) {
        return platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringEx(id + std::stoi(facts.at("lang"))).view());
    }
};

// Each reason in a program folder and with a broker of its own.
struct EndCase {
    const char* name;
    std::vector<std::string> brokerArgs;
    int signal;       // what the broker is sent once the account's lists show
    unsigned textId;  // the reason the login window tells
};

class SessionEndReason : public SessionEndProgram, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SessionEndReason, TheReasonTheSessionEndedStandsInTheLoginWindow) {
    const EndCase& c = GetParam();
    std::unique_ptr<ChildProcess> broker = StartBroker(c.brokerArgs);
    const fs::path report = dir_.path() / "ended";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--session-end", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    broker->Signal(c.signal);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 120000)) << Logs();
    const auto facts = Facts(report);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    EXPECT_EQ(facts.at("tip"), Text(c.textId, facts)) << Logs();
    EXPECT_EQ(facts.at("frame"), "0") << "the main window is hidden behind the login window";
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

INSTANTIATE_TEST_SUITE_P(Reasons, SessionEndReason,
                         ::testing::Values(EndCase{"InUseElsewhere", {"--gateway-kick-reason", "0"}, SIGUSR2, 11945},
                                           EndCase{"NotAuthorized", {"--gateway-kick-reason", "2"}, SIGUSR2, 9470},
                                           EndCase{"PasswordChanged", {"--gateway-kick-reason", "3"}, SIGUSR2, 13054},
                                           EndCase{"BrokerGone", {}, SIGTERM, 18300}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The status bar's notice of the ended session's last trade goes with the session, whether the
// broker forced the account out or went away: the login window, and whichever account logs in at
// it next, show nothing of the account left. It stood until the next trade of another account.
class SessionEndNotice : public SessionEndProgram, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SessionEndNotice, TheLastTradesNoticeGoesWithTheSession) {
    const EndCase& c = GetParam();
    std::unique_ptr<ChildProcess> broker = StartBroker(c.brokerArgs);
    const fs::path report = dir_.path() / "notice";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--session-end", report.string(), "--trade-first"}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    const auto up = Facts(report.string() + ".up");
    ASSERT_FALSE(up.at("notice").empty()) << "the trade was not told on the status bar";
    broker->Signal(c.signal);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 120000)) << Logs();
    const auto facts = Facts(report);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    EXPECT_EQ(facts.at("tip"), Text(c.textId, facts)) << Logs();
    EXPECT_EQ(facts.at("notice"), "") << "the last trade of the session left (" << up.at("notice") << ") still stands";
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEndNotice,
                         ::testing::Values(EndCase{"KickedOut", {"--gateway-kick-reason", "0"}, SIGUSR2, 11945},
                                           EndCase{"BrokerGone", {}, SIGTERM, 18300}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The login disclaimer shown over a first login goes with that login's session: a forced log-out
// while it waits for an answer takes it away, and the next login (the same account, at the login
// window) asks it again before the main window opens. It stayed over the login window, and the
// next login opened the main window with it still there, never agreed to.
TEST_F(SessionEndProgram, TheDisclaimerEndsWithItsSessionAndTheNextLoginAsksItAgain) {
    std::unique_ptr<ChildProcess> broker = StartBroker({"--gateway-kick-reason", "0"});
    const fs::path report = dir_.path() / "disclaimer";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--session-end", report.string(), "--hold-disclaimer"}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    broker->Signal(SIGUSR2);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    const auto facts = Facts(report);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    EXPECT_EQ(facts.at("tip"), Text(11945, facts));
    EXPECT_EQ(facts.at("disclaimer"), "0") << "the disclaimer of the ended session stays over the login window";
    EXPECT_EQ(facts.at("again.disclaimer"), "1") << "the next login passed the disclaimer by";
    EXPECT_EQ(facts.at("again.frame"), "0") << "the main window opened before the disclaimer was agreed to";
    EXPECT_EQ(facts.at("agreed.frame"), "1");
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

// A session ended while the first-start settings of its login are open ends that login there: the
// dialog is ended, and neither the disclaimer nor the main window comes after it. The login went
// on behind the login window and asked for the disclaimer over it.
TEST_F(SessionEndProgram, ALoginWhoseSessionEndsDuringTheFirstStartSettingsGoesNoFurther) {
    std::unique_ptr<ChildProcess> broker = StartBroker({"--gateway-kick-reason", "3"});
    const fs::path report = dir_.path() / "firststart";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--session-end", report.string(), "--hold-first-start"}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    broker->Signal(SIGUSR2);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 120000)) << Logs();
    const auto facts = Facts(report);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    EXPECT_EQ(facts.count("firststart.result"), 1u) << "the dialog was not ended with its session";
    EXPECT_EQ(facts.at("tip"), Text(13054, facts));
    EXPECT_EQ(facts.at("disclaimer"), "0") << "the ended login went on to the disclaimer";
    EXPECT_EQ(facts.at("frame"), "0");
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

// After a switch from the demo account to the real one, the session belongs to the real account:
// My Board is the real account's own portfolio (fetched with the new account's token), the login
// window holds the real account, and when the broker forces it out the re-login offers and logs
// into the real account. The switch skipped the login's fetches, so the board was the demo
// account's, and the login window kept the demo account, which the re-login logged into.
TEST_F(SessionEndProgram, AfterASwitchTheSessionIsTheNewAccountsBoardLoginWindowAndReLogin) {
    {
        std::string error;
        sim::GatewayAccounts accounts;
        ASSERT_TRUE(accounts.Open((dir_.path() / "gateway.sqlite").string(), error)) << error;
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kDemoLogin, "seed-pass", 100000, nullptr));
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kRealLogin, "seed-pass", 20000, nullptr));
    }
    // Each account's own board at the broker's portfolio service.
    const auto id = [](const char* code) { return std::to_string(sim::PackProductId(code)); };
    const auto doc = [&](std::initializer_list<const char*> codes) {
        std::string items;
        for (const char* c : codes) items += (items.empty() ? "" : ",") + std::string("{\"proId\":") + id(c) + ",\"companyId\":1}";
        return "{\"productlist\":[" + items + "]}";
    };
    std::ofstream(dir_.path() / "portfolios.tsv") << sim::GatewayServer::kDemoLogin << "\t" << doc({"101", "102"}) << "\n"
                                                  << sim::GatewayServer::kRealLogin << "\t" << doc({"201", "103"}) << "\n";
    std::unique_ptr<ChildProcess> broker = StartBroker({"--gateway-kick-reason", "0"});
    const fs::path report = dir_.path() / "switch";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--switch-session", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    broker->Signal(SIGUSR2);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    auto facts = Facts(report);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    const std::string demoBoard = id("101") + "," + id("102"), realBoard = id("201") + "," + id("103");
    EXPECT_EQ(facts["demo.account"], sim::GatewayServer::kDemoLogin);
    EXPECT_EQ(facts["demo.board"], demoBoard);
    EXPECT_EQ(facts["real.account"], sim::GatewayServer::kRealLogin);
    EXPECT_EQ(facts["real.board"], realBoard) << "My Board after the switch is not the real account's";
    EXPECT_EQ(facts["real.loginbox"], sim::GatewayServer::kRealLogin) << "the login window kept the account left";
    EXPECT_EQ(facts["real.logindemo"], "0");
    EXPECT_EQ(facts["switch.tip"], "0") << "the network tip told of a lost link at a switch the user asked for";
    EXPECT_EQ(facts["relogin.box"], sim::GatewayServer::kRealLogin);
    EXPECT_EQ(facts["again.account"], sim::GatewayServer::kRealLogin) << "the re-login logged into the account left";
    EXPECT_EQ(facts["again.board"], realBoard);
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
    // Neither board was written over with the other's.
    const std::string kept = kvz3test::ReadAll(dir_.path() / "portfolios.tsv");
    EXPECT_NE(kept.find(std::string(sim::GatewayServer::kDemoLogin) + "\t" + doc({"101", "102"})), std::string::npos) << kept;
    EXPECT_EQ(kept.find(std::string(sim::GatewayServer::kRealLogin) + "\t" + doc({"101", "102"})), std::string::npos) << kept;
}

// What an account's settings database holds: the page layouts by name and the settings blobs by
// kind ("-" when there is no database).
std::string SettingsDbContents(const fs::path& db) {
    if (!fs::exists(db)) return "-";
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.string().c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return "unreadable";
    }
    std::string out;
    for (const char* sql : {"SELECT 'layout:' || name FROM layout_blob ORDER BY name", "SELECT 'config:' || kind FROM config_blob ORDER BY kind"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(st) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " ";
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

// The broker forces the demo account out; at the login window the user tries the real account
// with a wrong password, which the broker refuses, and quits there. The demo account's page and
// settings are kept in the demo account's own files, and nothing of them is written into the real
// account's: the failed login had opened the real account's database, and the quit saved the demo
// account's page, page list and settings into it.
TEST_F(SessionEndProgram, AQuitAfterAFailedLoginAsAnotherAccountWritesNothingIntoThatAccountsFiles) {
    std::unique_ptr<ChildProcess> broker = StartBroker({"--gateway-kick-reason", "0"});
    const fs::path report = dir_.path() / "foreign";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--foreign-login", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    const std::string first = Facts(report.string() + ".up")["account"];
    ASSERT_EQ(first, sim::GatewayServer::kDemoLogin);
    broker->Signal(SIGUSR2);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    auto facts = Facts(report);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    EXPECT_EQ(facts["foreign.db"], sim::GatewayServer::kRealLogin) << "the failed login opened the other account's database";
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));

    const fs::path own = app_ / "UserData" / first, other = app_ / "UserData" / sim::GatewayServer::kRealLogin;
    const std::string ownDb = SettingsDbContents(own / "userconfig.db"), otherDb = SettingsDbContents(other / "userconfig.db");
    // The demo account's page and settings are in its own database.
    EXPECT_NE(ownDb.find("layout:最新页面 "), std::string::npos) << ownDb;
    EXPECT_NE(ownDb.find("config:4 "), std::string::npos) << ownDb;  // the options
    // The real account's holds none of them, nor its setting file the demo account's habits.
    EXPECT_EQ(otherDb.find("layout:"), std::string::npos) << otherDb;
    EXPECT_EQ(otherDb.find("config:"), std::string::npos) << otherDb;
    const std::string habits = kvz3test::ReadAll(other / "setting.ini");
    EXPECT_EQ(habits.find("FXSM"), std::string::npos) << habits;
}

// F3 and, at once, a switch from the demo account to the real one through the title bar's account
// menu: the report window that opens shows the real account's statement, or says why it cannot;
// the demo account's statement never shows for the real account. The switch closed the window a
// while later with nothing said, and a statement of the account left could come into it.
TEST_F(SessionEndProgram, F3AndASwitchAtOnceBringTheNewAccountsStatementOrSayWhy) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    auto facts = RunProbe({"--report-switch"}, dir_.path() / "report");
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    EXPECT_EQ(facts["real.account"], sim::GatewayServer::kRealLogin);
    EXPECT_EQ(facts["report.visible"], "1");
    // The statement names its account last ("Account 86000001"); a note says why there is none.
    const std::string& account = facts["report.account"];
    const std::string real = std::string(" ") + sim::GatewayServer::kRealLogin;
    const bool realStatement = account.size() >= real.size() && account.compare(account.size() - real.size(), real.size(), real) == 0;
    EXPECT_TRUE(realStatement || !facts["report.note"].empty()) << account;
    // Never the demo account's statement once the switch was asked for.
    for (const auto& [k, v] : facts)
        if (k.rfind("t.", 0) == 0) {
            const auto acct = v.find(" acct="), end = v.find(" note=");
            const std::string shown = acct == std::string::npos ? std::string() : v.substr(acct + 6, end - acct - 6);
            EXPECT_FALSE(shown.size() >= 5 && shown.compare(shown.size() - 5, 5, " demo") == 0) << k << ": " << v;
        }
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

// An account switch the user asks for tells the switch's own states, not a reconnection of the
// link: the trade panel's title tells no link state through the switch (it said "Auto-reconnect,
// 0 seconds left. Error Code 10227" at a switch made while a lost link connected again, the lost
// link's mark outliving the session it belonged to), nothing once the new account's lists show,
// and the status bar's lamp is lit then. Switched right after a login, while the trading link is
// lost and the session counts down to its reconnection, and while it connects again.
struct SwitchCase {
    const char* name;
    std::vector<std::string> brokerArgs;
    std::vector<std::string> probeArgs;
};

class SwitchStatus : public SessionEndProgram, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchStatus, ASwitchShowsTheSwitchNotAReconnection) {
    const SwitchCase& c = GetParam();
    std::unique_ptr<ChildProcess> broker = StartBroker(c.brokerArgs);
    const fs::path report = dir_.path() / "switch";
    // The report's path goes last, after the mode's name.
    std::vector<std::string> mode = c.probeArgs;
    mode.push_back("--switch-status");
    auto facts = RunProbe(mode, report);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << Logs();
    const std::string reconnecting = Text(8791, facts).substr(0, Text(8791, facts).find('%'));
    for (const char* sw : {"sw1", "sw2"}) {
        SCOPED_TRACE(sw);
        EXPECT_EQ(facts[std::string(sw) + ".notices"].find(reconnecting), std::string::npos) << "a switch told of a reconnection";
        EXPECT_EQ(facts[std::string(sw) + ".notices"], "") << "a switch told a lost link's state";
        EXPECT_EQ(facts[std::string(sw) + ".after"], "");
        EXPECT_EQ(facts[std::string(sw) + ".lamp"], "1");
    }
    EXPECT_EQ(facts["sw1.account"], sim::GatewayServer::kRealLogin);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

INSTANTIATE_TEST_SUITE_P(
    When, SwitchStatus,
    ::testing::Values(SwitchCase{"RightAfterTheLogin", {}, {}},
                      SwitchCase{"WhileTheLinkIsLost", {"--gateway-drop-after-ms", "20000"}, {"--switch-while-lost"}},
                      SwitchCase{"WhileTheLinkConnectsAgain", {"--gateway-drop-after-ms", "20000", "--gateway-delay-ms", "300"},
                                 {"--switch-while-connecting"}}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// The market server loses its data source while its link stays up (kvz3-sim's SIGHUP): the frame
// tests the market servers again and, the source still down and a market server in use, says so,
// leaves the link and has the login window connect anew, to a server with a source; gold's quotes
// move again and the status bar's lamp is lit. With one feed the new connection has the source
// again; with two, the feed in use has lost it for good, so the quotes come from the other. The
// test used to end at the frame, which knew no server in use, while the login's own speed-test
// handler took its result and reconnected by chance.
struct SourceLossCase {
    const char* name;
    std::vector<std::string> brokerArgs;
};

class SourceLoss : public SessionEndProgram, public ::testing::WithParamInterface<SourceLossCase> {};

TEST_P(SourceLoss, AMarketServerThatLosesItsDataSourceIsLeftForOneThatHasIt) {
    std::unique_ptr<ChildProcess> broker = StartBroker(GetParam().brokerArgs);
    const fs::path report = dir_.path() / "source";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--source-loss", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report.string() + ".up") || fs::exists(report); }, 240000)) << Logs();
    ASSERT_TRUE(fs::exists(report.string() + ".up")) << kvz3test::ReadAll(report) << Logs();
    broker->Signal(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 240000)) << Logs();
    auto facts = Facts(report);
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    ASSERT_EQ(facts.count("stuck"), 0u) << "the loss was never told\n" << Logs();
    EXPECT_EQ(facts["back"], "1") << "no market link with a source came back";
    EXPECT_EQ(facts["lamp"], "1");
    // The frame's retry left the server: its line comes after the loss (the login's trade-server
    // test writes the same line before it).
    const std::string logs = Logs();
    const std::size_t lost = logs.find("is connected:0.");
    ASSERT_NE(lost, std::string::npos) << logs;
    EXPECT_NE(logs.find("Test speed over, begin connect server!", lost), std::string::npos)
        << "the frame's re-test did not leave the server whose source was lost\n" << logs;
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

INSTANTIATE_TEST_SUITE_P(Feeds, SourceLoss,
                         ::testing::Values(SourceLossCase{"OneFeed", {}}, SourceLossCase{"TwoFeeds", {"--second-feed"}}),
                         [](const ::testing::TestParamInfo<SourceLossCase>& info) { return std::string(info.param.name); });

}  // namespace
