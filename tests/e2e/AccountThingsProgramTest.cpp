// What each account keeps stays that account's, in the started program against the demo broker:
// the demo account's user puts the chart on a custom period and makes a page, a drawn line, a user
// formula shown on the chart and a watch-list, switches to the real account through the title bar's menu, makes the real account's
// own, switches back; a new process reads the account it starts with, switches to the other and
// reads that. A row per kind of kept thing, read at every stop, and each account's own files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "sim/gateway/GatewayAccounts.h"
#include "sim/gateway/GatewayServer.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using Facts_t = std::map<std::string, std::string>;

class AccountThingsProgram : public kvz3test::StartedProgramFixture {
protected:
    Facts_t Run(int stage, const char* name) { return RunProbe({"--account-things", std::to_string(stage)}, dir_.path() / name); }
    fs::path UserDir(const std::string& account) const { return app_ / "UserData" / account; }

    // The page names and the watch-list blob an account's settings database holds.
    static std::string Query(const fs::path& db, const char* sql) {
        sqlite3* h = nullptr;
        std::string out;
        if (sqlite3_open_v2(db.string().c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
                    out.append(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
                    out += '|';
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return out;
    }
    static std::string Utf16(const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

// A line drawn on the demo chart, then the line tool and one click on the chart; the message centre
// open; the switch to the real account and back through the title bar's menu. Back on the demo
// account no tool stays chosen, two more clicks on the chart draw nothing, and the chart and its
// line file hold the finished line only. (The clicks after the switch finished a line with the tool
// left from before it and wrote it into the demo account's file.)
TEST_F(AccountThingsProgram, ALineHalfMadeAtAnAccountSwitchIsDroppedNotSaved) {
    {
        std::string error;
        sim::GatewayAccounts accounts;
        ASSERT_TRUE(accounts.Open((dir_.path() / "gateway.sqlite").string(), error)) << error;
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kDemoLogin, "seed-pass", 100000, nullptr));
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kRealLogin, "seed-pass", 20000, nullptr));
    }
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const Facts_t f = RunProbe({"--half-drawn"}, dir_.path() / "half");
    broker->Signal(SIGTERM);
    broker->Wait(20000);
    std::string told;
    for (const auto& [k, v] : f) told += k + "=" + v + "\n";
    ASSERT_TRUE(f.count("after.lines")) << told;
    EXPECT_EQ(f.at("demo.halfmade"), "1") << told;
    EXPECT_EQ(f.at("demo.filelines"), "1") << told;
    EXPECT_NE(f.at("real.account"), f.at("demo.account"));
    EXPECT_EQ(f.at("back.account"), f.at("demo.account"));
    EXPECT_EQ(f.at("back.file"), f.at("demo.file"));
    EXPECT_EQ(f.at("back.halfmade"), "0") << told;
    EXPECT_EQ(f.at("back.tool"), "34") << "the line tool stays chosen after the switch\n" << told;
    EXPECT_EQ(f.at("after.lines"), "1") << "the finished line only\n" << told;
    EXPECT_EQ(f.at("after.filelines"), "1") << "the line file holds the finished line only\n" << told;
}

TEST_F(AccountThingsProgram, EachAccountKeepsItsOwnThingsAcrossSwitchesAndARestart) {
    {
        std::string error;
        sim::GatewayAccounts accounts;
        ASSERT_TRUE(accounts.Open((dir_.path() / "gateway.sqlite").string(), error)) << error;
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kDemoLogin, "seed-pass", 100000, nullptr));
        ASSERT_TRUE(accounts.Add(sim::GatewayServer::kRealLogin, "seed-pass", 20000, nullptr));
    }
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const Facts_t first = Run(1, "first");
    const Facts_t again = Run(2, "again");
    broker->Signal(SIGTERM);
    broker->Wait(20000);
    std::string told;
    for (const auto& [k, v] : first) told += k + "=" + v + "\n";
    for (const auto& [k, v] : again) told += k + "=" + v + "\n";

    // Each account made its things.
    for (const char* who : {"demo", "real"}) {
        const std::string p = who;
        const Facts_t& f = first;
        EXPECT_EQ(f.count(p + ".made.formula") ? f.at(p + ".made.formula") : "", "1") << p << "\n" << told;
        EXPECT_EQ(f.count(p + ".made.shown") ? f.at(p + ".made.shown") : "", "1") << p << "\n" << told;
        EXPECT_NE(f.count(p + ".made.list") ? f.at(p + ".made.list") : "-", "-") << p << "\n" << told;
    }
    EXPECT_EQ(first.count("demo.made.lines") ? first.at("demo.made.lines") : "", "1") << told;
    EXPECT_EQ(first.count("real.made.lines") ? first.at("real.made.lines") : "", "2") << told;

    // Whose things each stop must show: the demo account's, the real account's, or none yet.
    enum Owner { kNone, kDemo, kReal };
    const std::string demoName = sim::GatewayServer::kDemoLogin, realName = sim::GatewayServer::kRealLogin;
    const auto ownerOf = [&](const Facts_t& f, const std::string& prefix) {
        const std::string account = f.count(prefix + ".account") ? f.at(prefix + ".account") : "";
        return account == demoName ? kDemo : account == realName ? kReal : kNone;
    };
    struct Stop {
        const Facts_t& facts;
        const char* prefix;
        Owner owner;
    };
    const std::vector<Stop> stops = {
        {first, "demo", kDemo},         {first, "real", kNone},  // the real account has made nothing yet
        {first, "real.made", kReal},    {first, "back", kDemo},
        {again, "again", ownerOf(again, "again")},
        {again, "again.switched", ownerOf(again, "again.switched")},
    };
    EXPECT_EQ(ownerOf(first, "real"), kReal) << told;
    EXPECT_NE(stops[4].owner, kNone) << told;
    EXPECT_NE(stops[4].owner, stops[5].owner) << "the restart's switch went to the other account\n" << told;

    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    struct Row {
        const char* what;
        const char* key;
        std::function<std::string(Owner)> expected;
    };
    const std::vector<Row> rows = {
        {"page saved by the demo account (Manage Pages)", "page.PageDemo", [&](Owner o) { return flag(o == kDemo); }},
        {"page saved by the real account (Manage Pages)", "page.PageReal", [&](Owner o) { return flag(o == kReal); }},
        {"drawn lines on the chart's K-line", "lines",
         [](Owner o) { return std::string(o == kDemo ? "1" : o == kReal ? "2" : "0"); }},
        {"the demo account's formula", "formula.MYDEMO", [&](Owner o) { return flag(o == kDemo); }},
        {"the real account's formula", "formula.MYREAL", [&](Owner o) { return flag(o == kReal); }},
        {"the demo account's formula on the chart", "shown.MYDEMO", [&](Owner o) { return flag(o == kDemo); }},
        {"the real account's formula on the chart", "shown.MYREAL", [&](Owner o) { return flag(o == kReal); }},
        // A chart habit of the account's own: the period it chose reaches none of the other's charts.
        {"the chart's custom period of 10 minutes", "custom", [&](Owner o) { return flag(o != kNone); }},
        {"the demo account's watch-list", "list.ListDemo",
         [&](Owner o) { return o == kDemo ? first.at("demo.made.list") : std::string("-"); }},
        {"the real account's watch-list", "list.ListReal",
         [&](Owner o) { return o == kReal ? first.at("real.made.list") : std::string("-"); }},
    };
    for (const Stop& stop : stops)
        for (const Row& row : rows) {
            const std::string key = std::string(stop.prefix) + "." + row.key;
            std::string got = stop.facts.count(key) ? stop.facts.at(key) : "(not read)";
            // The first chart's lines (a page may hold more charts).
            if (std::string(row.key) == "lines") got = got.substr(0, got.find(','));
            EXPECT_EQ(got, row.expected(stop.owner)) << row.what << " at " << stop.prefix << "\n" << told;
        }

    // Each account's files hold its own things and nothing of the other's.
    struct Side {
        std::string account;
        const char* page;
        const char* otherPage;
        const char* formula;
        const char* otherFormula;
        const char* list;
        const char* otherList;
        const char* lineFileKey;
        int lines;
    };
    const std::vector<Side> sides = {
        {demoName, "PageDemo", "PageReal", "MYDEMO", "MYREAL", "ListDemo", "ListReal", "demo.linefile", 1},
        {realName, "PageReal", "PageDemo", "MYREAL", "MYDEMO", "ListReal", "ListDemo", "real.linefile", 2},
    };
    const std::string demoFile = first.count("demo.linefile") ? first.at("demo.linefile") : "";
    const std::string realFile = first.count("real.linefile") ? first.at("real.linefile") : "";
    ASSERT_FALSE(demoFile.empty()) << told;
    ASSERT_FALSE(realFile.empty()) << told;
    // The same product and period on both accounts' charts: the same file name in each folder.
    const std::string lineFile = demoFile.substr(demoFile.find('/', std::string("UserData/").size()) + 1);
    EXPECT_EQ(realFile, "UserData/" + realName + "/" + lineFile) << told;
    for (const Side& s : sides) {
        const fs::path db = UserDir(s.account) / "userconfig.db";
        const std::string pages = Query(db, "SELECT name FROM layout_blob WHERE kind = 1");
        EXPECT_NE(pages.find(s.page), std::string::npos) << s.account << ": " << pages;
        EXPECT_EQ(pages.find(s.otherPage), std::string::npos) << s.account << ": " << pages;
        const std::string lists = Query(db, "SELECT data FROM config_blob WHERE kind = 100");
        EXPECT_NE(lists.find(Utf16(s.list)), std::string::npos) << s.account;
        EXPECT_EQ(lists.find(Utf16(s.otherList)), std::string::npos) << s.account;
        const std::string formulas = kvz3test::ReadAll(UserDir(s.account) / "formular.dat");
        EXPECT_NE(formulas.find(Utf16(s.formula)), std::string::npos) << s.account;
        EXPECT_EQ(formulas.find(Utf16(s.otherFormula)), std::string::npos) << s.account;
        EXPECT_EQ(Count(kvz3test::ReadAll(UserDir(s.account) / lineFile), "<DrawLine"), s.lines) << s.account << ": " << lineFile;
    }
}

}  // namespace
