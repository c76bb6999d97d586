// The gateway's account file, the demo login it hands to the terminal, and the configuration it
// points the terminal at.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "TempDir.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "outside/zpconnect/ZpWire.h"
#include "sim/gateway/GatewayBook.h"
#include "sim/gateway/GatewayServer.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string IniValue(const std::string& file, const char16_t* section, const char16_t* key) {
    return platform::Utf16ToUtf8(platform::ProfileString(CString(file), section, key).view());
}

}  // namespace

TEST(GatewayAccounts, PasswordsAreKeptAsSaltedHashesAndSurviveARestart) {
    TempDir dir;
    const std::string db = dir.Utf8("gateway.sqlite");
    sim::GatewayAccount first;
    {
        sim::GatewayAccounts a;
        std::string error;
        ASSERT_TRUE(a.Open(db, error)) << error;
        ASSERT_TRUE(a.Add("alice", "correct horse", 123.5, &first));
        ASSERT_TRUE(a.Add("bob", "correct horse", 1.0));
        EXPECT_FALSE(a.Add("alice", "other", 1.0));
    }
    // Neither the password nor a plain digest of it is in the file.
    const std::string bytes = Read(db) + Read(db + "-wal");
    EXPECT_EQ(bytes.find("correct horse"), std::string::npos);

    sim::GatewayAccounts again;
    std::string error;
    ASSERT_TRUE(again.Open(db, error)) << error;
    sim::GatewayAccount got;
    EXPECT_EQ(again.Verify("alice", "correct horse", got), sim::GatewayAccounts::Check::Ok);
    EXPECT_EQ(got.userId, first.userId);
    EXPECT_EQ(got.accountId, first.accountId);
    EXPECT_DOUBLE_EQ(got.balance, 123.5);
    EXPECT_EQ(again.Verify("alice", "correct hors", got), sim::GatewayAccounts::Check::BadPassword);
    EXPECT_EQ(again.Verify("carol", "correct horse", got), sim::GatewayAccounts::Check::Unknown);
    // A login that looks like SQL is only a name.
    EXPECT_EQ(again.Verify("alice' OR '1'='1", "x", got), sim::GatewayAccounts::Check::Unknown);
    ASSERT_TRUE(again.SetPassword("alice", "new one"));
    EXPECT_EQ(again.Verify("alice", "correct horse", got), sim::GatewayAccounts::Check::BadPassword);
    EXPECT_EQ(again.Verify("alice", "new one", got), sim::GatewayAccounts::Check::Ok);
}

// The book keeps a closing deal's open figures across a restart, and a deal it stored before
// deals carried them is still read (its open figures 0), not left out.
TEST(GatewayBook, DealsKeepTheirOpenFiguresAndOlderStoredDealsStillLoad) {
    TempDir dir;
    const std::string db = (dir.path() / "book.db").string();
    std::string error;
    KVZ3_DATA_DEAL close;
    close.id = 7;
    close.PositionID = 3;
    close.Action = 8;
    close.Symbol = u"XAUUSD";
    close.Lots = 0.5;
    close.Price = 2010.25;
    close.Time = 1772445600;
    close.OpenPrice = 2001.5;
    close.OpenTime = 1772359200;
    {
        sim::GatewayBook book;
        ASSERT_TRUE(book.Open(db, error)) << error;
        ASSERT_TRUE(book.AddDeal(close, 42));
    }
    // A deal as the book stored it before: the record without its last two fields.
    KVZ3_DATA_DEAL old = close;
    old.id = 8;
    std::vector<std::uint8_t> blob = zpconnect::ZpEncode(old);
    blob.resize(blob.size() - sizeof(double) - sizeof(std::int64_t));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO deals (id, account, time, data) VALUES (8, 42, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int64(st, 1, old.Time);
        sqlite3_bind_blob(st, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    sim::GatewayBook again;
    ASSERT_TRUE(again.Open(db, error)) << error;
    const std::vector<KVZ3_DATA_DEAL> deals = again.DealsSince(42, 0);
    ASSERT_EQ(deals.size(), 2u);
    EXPECT_EQ(deals[0].id, 7u);
    EXPECT_EQ(deals[0].OpenPrice, 2001.5);
    EXPECT_EQ(deals[0].OpenTime, 1772359200);
    EXPECT_EQ(deals[1].id, 8u);
    EXPECT_EQ(deals[1].Price, 2010.25) << "the older deal's own figures";
    EXPECT_EQ(deals[1].OpenPrice, 0.0);
    EXPECT_EQ(deals[1].OpenTime, 0);
}

TEST(GatewayAccounts, RandomPasswordsDiffer) {
    const std::string a = sim::GatewayAccounts::RandomPassword(), b = sim::GatewayAccounts::RandomPassword();
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
}

TEST(GatewayServer, DemoLoginFileOpensTheDemoAccountAndOnlyItsOwnerReadsIt) {
    TempDir dir;
    sim::GatewayOptions o;
    o.database = dir.Utf8("gateway.sqlite");
    const std::string ini = dir.Utf8("config/demo/demoaccount.ini");
    std::string password;
    {
        sim::GatewayServer s(o);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.EnsureDemoLogin(ini));
        struct stat st{};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(IniValue(ini, u"account", u"name"), sim::GatewayServer::kDemoLogin);
        password = IniValue(ini, u"account", u"password");
        ASSERT_FALSE(password.empty());
        sim::GatewayAccount a;
        EXPECT_EQ(s.Accounts().Verify(sim::GatewayServer::kDemoLogin, password, a), sim::GatewayAccounts::Check::Ok);
        // The same person's real account, named in the file, opens with the same password.
        EXPECT_EQ(IniValue(ini, u"account", u"real"), sim::GatewayServer::kRealLogin);
        EXPECT_EQ(s.Accounts().Verify(sim::GatewayServer::kRealLogin, password, a), sim::GatewayAccounts::Check::Ok);
    }
    {
        // A restart keeps the account and the file that opens it.
        sim::GatewayServer s(o);
        ASSERT_TRUE(s.Start());
        ::chmod(ini.c_str(), 0644);
        ASSERT_TRUE(s.EnsureDemoLogin(ini));
        EXPECT_EQ(IniValue(ini, u"account", u"password"), password);
        struct stat st{};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    {
        // A file that no longer opens the account gets a fresh password; the old one stops working.
        sim::GatewayServer s(o);
        ASSERT_TRUE(s.Start());
        std::ofstream(ini) << "[account]\nname=demo\npassword=guess\n";
        ASSERT_TRUE(s.EnsureDemoLogin(ini));
        const std::string fresh = IniValue(ini, u"account", u"password");
        EXPECT_NE(fresh, password);
        EXPECT_NE(fresh, "guess");
        sim::GatewayAccount a;
        EXPECT_EQ(s.Accounts().Verify(sim::GatewayServer::kDemoLogin, fresh, a), sim::GatewayAccounts::Check::Ok);
        EXPECT_EQ(s.Accounts().Verify(sim::GatewayServer::kDemoLogin, password, a),
                  sim::GatewayAccounts::Check::BadPassword);
        EXPECT_EQ(s.Accounts().Verify(sim::GatewayServer::kRealLogin, fresh, a), sim::GatewayAccounts::Check::Ok)
            << "the real account follows the new password";
        password = fresh;
        // The demo account's mobile login: the file names the number, the account has the phone.
        EXPECT_EQ(IniValue(ini, u"account", u"mobile"), "13600000000");
        std::string owner;
        ASSERT_TRUE(s.Accounts().LoginOfPhone("8613600000000", owner));
        EXPECT_EQ(owner, sim::GatewayServer::kDemoLogin);
    }
    {
        // Another number for the demo account: the file names it and keeps its password, the old
        // phone names no account any more.
        sim::GatewayOptions other = o;
        other.demoMobile = "13700000001";
        sim::GatewayServer s(other);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(s.EnsureDemoLogin(ini));
        EXPECT_EQ(IniValue(ini, u"account", u"mobile"), "13700000001");
        EXPECT_EQ(IniValue(ini, u"account", u"password"), password);
        std::string owner;
        EXPECT_FALSE(s.Accounts().LoginOfPhone("8613600000000", owner));
        ASSERT_TRUE(s.Accounts().LoginOfPhone("8613700000001", owner));
        EXPECT_EQ(owner, sim::GatewayServer::kDemoLogin);
        struct stat st{};
        ASSERT_EQ(::stat(ini.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST(GatewayServer, ConfigurationPointsTheTerminalAtTheGatewayAndKeepsOtherKeys) {
    TempDir dir;
    const std::string trade = dir.Utf8("config/demo/zpsvr.ini");
    std::filesystem::create_directories(dir.path() / "config" / "demo");
    std::ofstream(trade) << "[ZPTRADESVR]\ncount=1\nhost1=10.0.0.1\nport=1\n\n[REPORT]\nURL=http://127.0.0.1:17830/report\n";
    std::ofstream(dir.Utf8("config/zpsvrdemo.ini")) << "[NEWS]\nredirect=http://127.0.0.1:17830\n";
    ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", 23456));
    EXPECT_EQ(IniValue(trade, u"ZPTRADESVR", u"port"), "23456");
    EXPECT_EQ(IniValue(trade, u"ZPTRADESVR", u"host1"), "127.0.0.1");
    EXPECT_EQ(IniValue(trade, u"REPORT", u"URL"), "http://127.0.0.1:17830/report");
    const std::string links = dir.Utf8("config/zpsvrdemo.ini");
    EXPECT_EQ(IniValue(links, u"ZPGAMESVR", u"port1"), "23456");
    EXPECT_EQ(IniValue(links, u"ZPMARKETSVR", u"host1"), "127.0.0.1");
    EXPECT_EQ(IniValue(links, u"NEWS", u"redirect"), "http://127.0.0.1:17830");
    // The real environment leads to the same gateway (the person's real account is served there).
    EXPECT_EQ(IniValue(dir.Utf8("config/real/zpsvr.ini"), u"ZPTRADESVR", u"port"), "23456");
    for (const char16_t* section : {u"ZPGAMESVR", u"ZPMARKETSVR"}) {
        EXPECT_EQ(IniValue(dir.Utf8("config/zpsvrreal.ini"), section, u"port1"), "23456");
        EXPECT_EQ(IniValue(dir.Utf8("config/zpsvrreal.ini"), section, u"host1"), "127.0.0.1");
    }
}

TEST(GatewayServer, SymbolsAndTradeTimesFollowTheProductTable) {
    const auto symbols = sim::GatewayServer::Symbols();
    const auto times = sim::GatewayServer::TradeTimes();
    ASSERT_FALSE(symbols.empty());
    std::set<std::uint32_t> ids;
    for (const auto& s : symbols) {
        EXPECT_TRUE(ids.insert(s.id).second);
        EXPECT_NE(s.Source, CString(u"121"));
        EXPECT_EQ(s.Name, s.DipName);
        EXPECT_GT(s.Spread[0], 0);
    }
    for (const auto& t : times) {
        EXPECT_TRUE(ids.count(t.SymbolID)) << t.SymbolID;
        EXPECT_LE(t.StartTime, t.EndTime);
        EXPECT_LT(t.EndTime, 1440);
    }
}

// The program's broker serves a largest deviation with every symbol, as a real one does; a command
// line or a test can serve none (the fills then take any price).
TEST(GatewayServer, TheProgramServesALargestDeviationWithEverySymbol) {
    sim::GatewayServer program(sim::ProgramGatewayOptions());
    auto served = program.ServedSymbols();
    ASSERT_FALSE(served.empty());
    for (const auto& s : served) EXPECT_EQ(s.uRange_, 100) << platform::Utf16ToUtf8(s.Name.view());
    program.SetMaxDeviation(0);
    served = program.ServedSymbols();
    for (const auto& s : served) EXPECT_EQ(s.uRange_, 0) << platform::Utf16ToUtf8(s.Name.view());
    sim::GatewayServer plain{sim::GatewayOptions{}};
    EXPECT_EQ(plain.ServedSymbols().front().uRange_, 0) << "the tests' broker serves none unless asked";
}

TEST(GatewayServer, TheWeekTradesFromSundayEveningToFridayEvening) {
    const std::uint32_t gold = sim::GatewayServer::Symbols().front().id;
    const std::int64_t friday18 = 1767981600;  // Friday 2026-01-09 18:00 UTC
    struct Case {
        const char* when;
        std::int64_t t;
        bool inBreak;
    } cases[] = {
        {"Monday 10:00", 1767607200, false},
        {"Friday 17:59", friday18 - 60, false},
        {"Friday 18:00", friday18, true},
        {"Saturday noon", friday18 + 18 * 3600, true},
        {"Sunday 17:59", friday18 + 2 * 86400 - 60, true},
        {"Sunday 18:00", friday18 + 2 * 86400, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::GatewayServer::InBreak(gold, c.t), c.inBreak) << c.when;
}
