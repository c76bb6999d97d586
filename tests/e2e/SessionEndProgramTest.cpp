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

// The market server loses its data source while its link stays up (kvz3-sim's SIGHUP): the program
// tests the market servers again and connects anew, to a link with a source; gold's quotes move
// again and the status bar's lamp is lit.
TEST_F(SessionEndProgram, AMarketServerThatLosesItsDataSourceIsLeftForOneThatHasIt) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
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
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

}  // namespace
