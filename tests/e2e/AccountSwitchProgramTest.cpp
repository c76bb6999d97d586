// The started program against the demo broker program: the person logged in with the demo account
// switches to the real account the broker keeps for the same person, and back, with the mouse
// through the title bar's account menu. Each switch ends the trade windows of the account it
// leaves, docks the trade pane and clears the frame's login information until the new account's
// lists are in; the lists shown then are the broker's book of the new account, and the order
// window lists the new account's products once it is opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "sim/gateway/GatewayAccounts.h"
#include "sim/gateway/GatewayBook.h"
#include "sim/gateway/GatewayServer.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;

class AccountSwitchProgram : public kvz3test::StartedProgramFixture {
protected:
    fs::path Db() const { return dir_.path() / "gateway.sqlite"; }

    // Positions and a standing order written into the broker's book before it starts.
    static void Hold(sim::GatewayBook& book, std::uint32_t account, const char16_t* symbol, std::uint8_t direction, double lots,
                     double price) {
        _st_Data2_Pos p;
        p.id = book.NextPositionId();
        p.AccountID = account;
        p.Direction = direction;
        p.Lots = lots;
        p.Symbol = symbol;
        p.OpenPrice = price;
        p.OpenTime = 1767607200;
        ASSERT_TRUE(book.SavePosition(p));
    }
    static void Stand(sim::GatewayBook& book, std::uint32_t account, const char16_t* symbol, double price) {
        KVZ3_DATA_ORDER o;
        o.id = book.NextOrderId();
        o.AccountID = account;
        o.Direction = 1;
        o.Type = 2;
        o.Status = 1;
        o.Symbol = symbol;
        o.Lots = 0.10;
        o.Price = price;
        o.OrderTime = 1767607200;
        ASSERT_TRUE(book.SaveOrder(o));
    }

    // The account's positions and standing orders in the broker's book, as the probe writes ids.
    struct Book {
        std::string positions, orders;
        std::size_t positionCount = 0, orderCount = 0;
    };
    Book BookOf(std::uint32_t account) const {
        sim::GatewayBook book;
        std::string error;
        EXPECT_TRUE(book.Open(Db().string(), error)) << error;
        std::set<std::uint32_t> positions, orders;
        for (const _st_Data2_Pos& p : book.Positions(account)) positions.insert(p.id);
        for (const KVZ3_DATA_ORDER& o : book.Orders(account))
            if ((o.Type == 2 || o.Type == 4) && (o.Status == 1 || o.Status == 3)) orders.insert(o.id);
        const auto join = [](const std::set<std::uint32_t>& ids) {
            std::string out;
            for (std::uint32_t id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
            return out;
        };
        return {join(positions), join(orders), positions.size(), orders.size()};
    }

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(AccountSwitchProgram, TheAccountMenuSwitchesToTheRealAccountAndBack) {
    sim::GatewayAccount demo, real;
    {
        std::string error;
        sim::GatewayAccounts accounts;
        ASSERT_TRUE(accounts.Open(Db().string(), error)) << error;
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kDemoLogin, "seed-pass", 100000, &demo));
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kRealLogin, "seed-pass", 20000, &real));
        sim::GatewayBook book;
        ASSERT_TRUE(book.Open(Db().string(), error)) << error;
        ASSERT_NO_FATAL_FAILURE(Hold(book, demo.accountId, u"XAUUSD", 1, 0.10, 1950.0));
        ASSERT_NO_FATAL_FAILURE(Hold(book, real.accountId, u"XAGUSD", 2, 0.20, 23.5));
        ASSERT_NO_FATAL_FAILURE(Hold(book, real.accountId, u"XAUUSD", 1, 0.30, 1950.0));
        ASSERT_NO_FATAL_FAILURE(Stand(book, real.accountId, u"XAUUSD", 1.0));  // far under the market
    }
    const Book demoBook = BookOf(demo.accountId), realBook = BookOf(real.accountId);
    ASSERT_EQ(demoBook.positionCount, 1u);
    ASSERT_EQ(realBook.positionCount, 2u);
    ASSERT_EQ(realBook.orderCount, 1u);

    std::unique_ptr<ChildProcess> broker = StartBroker();
    // The broker names the real account in the demo account file and points both environments at
    // its gateway.
    const std::string account = kvz3test::ReadAll(app_ / "config/demo/demoaccount.ini");
    EXPECT_NE(account.find(std::string("real=") + sim::GatewayServer::kRealLogin), std::string::npos) << account;
    for (const char* file : {"config/real/zpsvr.ini", "config/zpsvrreal.ini"})
        EXPECT_TRUE(fs::exists(app_ / file)) << file;

    const fs::path report = dir_.path() / "switch";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--switch-account", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    const bool done = WaitFor([&] { return fs::exists(report); }, 240000);
    std::map<std::string, std::string> f = Facts(done ? report : fs::path(report.string() + ".progress"));
    ASSERT_TRUE(done) << Logs() << "\nprobe facts:\n" << kvz3test::ReadAll(report.string() + ".progress");
    EXPECT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
    const std::string logs = Logs();
    // The real account's book as the run left it: its buy added a position.
    const Book realAfter = BookOf(real.accountId);

    // Logged in with the demo account: its book, the account button names the demo environment.
    EXPECT_EQ(f["demo.account"], "demo");
    EXPECT_EQ(f["demo.demo"], "1");
    EXPECT_EQ(f["demo.accountid"], std::to_string(demo.accountId));
    EXPECT_EQ(f["demo.positions"], demoBook.positions);
    EXPECT_FALSE(f["demo.reopened"].empty()) << "the order window lists the demo account's products";
    EXPECT_EQ(f["demo.floated"], "1") << "the pane floats before the switch";
    EXPECT_EQ(f["demo.reopenedshown"], "1") << "the order window is open before the switch";
    EXPECT_EQ(f["demo.summaryopened"], "1") << "and the account summary";
    // The broker's person holds both accounts bound under one password: no binding is asked for.
    EXPECT_EQ(f.count("bind.account"), 0u) << f["bind.account"];

    // Each switch, right after it was handled: the trade windows of the account left are ended,
    // the pane is docked, its lists and the store are empty and the frame holds no login.
    for (const char* at : {"atswitch", "atswitchback"}) {
        const std::string p = at;
        EXPECT_EQ(f[p + ".panestate"], "2") << at << ": docked";
        EXPECT_EQ(f[p + ".ordershown"], "0") << at;
        EXPECT_EQ(f[p + ".summaryshown"], "0") << at;
        EXPECT_EQ(f[p + ".loginflag"], "0") << at;
        EXPECT_EQ(f[p + ".positions"], "") << at;
        EXPECT_EQ(f[p + ".panepositions"], "0") << at;
        EXPECT_EQ(f[p + ".paneorders"], "0") << at;
        // Nothing of the account left stays on screen: the status bar's trade notice is gone, the
        // message centre is hidden and holds none of its messages.
        EXPECT_EQ(f[p + ".notice"], "") << at;
        EXPECT_EQ(f[p + ".centre"], "") << at;
        EXPECT_EQ(f[p + ".centreshown"], "0") << at;
    }
    // Every chart pane of the page shows a product, its name on the pane's title bar: the demo
    // account's four charts, the real account's first page (the default one: it has none of its
    // own) and the demo account's four charts again.
    const auto panes = [&](const std::string& at) {
        std::vector<std::string> out;
        std::stringstream list(f[at + ".charts"]);
        for (std::string pane; std::getline(list, pane, ',');) out.push_back(pane);
        return out;
    };
    for (const char* at : {"demo", "real", "back"}) {
        const std::vector<std::string> charts = panes(at);
        EXPECT_FALSE(charts.empty()) << at;
        for (const std::string& pane : charts) {
            const std::size_t colon = pane.find(':');
            EXPECT_NE(pane.substr(0, colon), "0") << at << ": " << f[std::string(at) + ".charts"];
            EXPECT_NE(colon + 1, pane.size()) << at << ": a pane without a product caption: " << f[std::string(at) + ".charts"];
        }
    }
    EXPECT_EQ(panes("demo").size(), 4u) << f["demo.charts"];
    EXPECT_EQ(panes("back").size(), 4u) << f["back.charts"];

    // The real account's buy was told in the status bar before the switch back.
    EXPECT_EQ(f["real.bought"], "1");
    EXPECT_NE(f["real.notice"], "");
    EXPECT_EQ(f["back.notice"], "") << "the real account's fill stays with it";

    // The real account, and the demo account again: each one's book, in the store and the pane;
    // the order window was emptied and lists the account's products when opened again.
    struct Side {
        const char* prefix;
        std::uint32_t id;
        const char* login;
        const char* demoFlag;
        const char* env;
        const Book& book;
        const char* welcome;  // the account's own message in the message centre
        const char* otherWelcome;
    } sides[] = {{"real", real.accountId, sim::GatewayServer::kRealLogin, "0", "Real", realAfter, "Welcome to your live account",
                  "Welcome to the demo broker"},
                 {"back", demo.accountId, sim::GatewayServer::kDemoLogin, "1", "Demo", demoBook, "Welcome to the demo broker",
                  "Welcome to your live account"}};
    for (const Side& s : sides) {
        const std::string p = s.prefix;
        EXPECT_EQ(f[p + ".account"], s.login) << p;
        EXPECT_EQ(f[p + ".accountid"], std::to_string(s.id)) << p;
        EXPECT_EQ(f[p + ".demo"], s.demoFlag) << p;
        EXPECT_EQ(f[p + ".env"], s.env) << p;
        EXPECT_EQ(f[p + ".positions"], s.book.positions) << p;
        EXPECT_EQ(f[p + ".orders"], s.book.orders) << p;
        EXPECT_EQ(f[p + ".panepositions"], std::to_string(s.book.positionCount)) << p;
        EXPECT_EQ(f[p + ".paneorders"], std::to_string(s.book.orderCount)) << p;
        EXPECT_EQ(f[p + ".loginflag"], "1") << p;
        EXPECT_EQ(f[p + ".ordershown"], "0") << p;
        EXPECT_EQ(f[p + ".whenswitched"], "") << p << ": emptied when the new account's lists came";
        // Filled again from the new account's symbols (the broker serves one group's products).
        EXPECT_EQ(f[p + ".orderproducts"], f["demo.reopened"]) << p;
        EXPECT_EQ(f[p + ".reopened"], f["demo.reopened"]) << p;
        EXPECT_EQ(f[p + ".reopenedshown"], "1") << p;
        // The switch's waiting picture goes once the new account is in; no small window is left.
        EXPECT_EQ(f[p + ".waitingshown"], "0") << p;
        EXPECT_EQ(f[p + ".smallwindows"], "") << p;
        // The message centre, opened again, lists the account's own messages.
        EXPECT_NE(f[p + ".centre"].find(s.welcome), std::string::npos) << p << ": " << f[p + ".centre"];
        EXPECT_EQ(f[p + ".centre"].find(s.otherWelcome), std::string::npos) << p << ": " << f[p + ".centre"];
    }
    // The account button names the environment; its menu offers the other one.
    EXPECT_NE(f["real.button"], f["demo.button"]);
    EXPECT_EQ(f["back.button"], f["demo.button"]);
    EXPECT_EQ(f["demo.menu"], f["real.button"]);
    EXPECT_EQ(f["real.menu"], f["demo.button"]);

    // The switches as the trace log tells them.
    EXPECT_EQ(Count(logs, "switch account success. realquoteconnect="), 2) << logs;
    EXPECT_EQ(Count(logs, std::string("SwitchLoginEx: . bReal=1, account=") + sim::GatewayServer::kRealLogin), 1);
    EXPECT_EQ(Count(logs, "SwitchLoginEx: . bReal=0, account=demo"), 1);
    // The real account's one buy is all that was traded.
    EXPECT_EQ(realAfter.positionCount, realBook.positionCount + 1);
    EXPECT_EQ(BookOf(demo.accountId).positions, demoBook.positions);
}

}  // namespace
