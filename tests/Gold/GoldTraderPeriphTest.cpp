// Pushed notices and the trading-server speed test of the session window.
#include "EventWait.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "GoldTestUtil.h"
#include "core/Config.h"
#include "data/State.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "outside/pingrove/Pingrove.h"

namespace {

// Converts the UTF-16 text of a CString to a UTF-8 std::string, so that it can be compared with
// the plain literals of the tables, joined into the text lines the fakes record and printed by
// gtest.
std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// ---------------------------------------------------------------------------------------------
// Reading pushed notices

TEST(PushNoticeParse, MembersTypesAndLanguages) {
    // One row: the text given to the parser, the return value expected of it and then each member
    // the notice must hold afterwards. The name is streamed into the checks so that a failure
    // tells which row it belongs to.
    struct Case {
        const char* name;
        const char* text;
        bool hasData;
        int language, dataId, column, subColumn;
        const char* title;
        const char* description;
        const char* updateTime;
        const char* url;
    };
    // Language comes out as 0 for zh_CN, 1 for zh_TW and 2 for another, missing or non-string
    // lang, as long as "data" is an object. Without one the parser returns false and the language
    // is 0. Columns are strings read up to the first non-digit: "12abc" gives 12, "x" gives 0, and
    // "99999999999" stops at 2147483647. The id must be a JSON number, so "9" in quotes gives 0,
    // and a number beyond int gives 0 too, not the largest int.
    const Case cases[] = {
        {"full", R"({"data":{"title":"金价","description":"正文","updatetime":"2026-12-12 10:00","url":"https://x/n/1",)"
                 R"("dataid":42,"lang":"zh_CN","type":{"column":"3","subcolumn":"17"}}})",
         true, 0, 42, 3, 17, "金价", "正文", "2026-12-12 10:00", "https://x/n/1"},
        {"traditional", R"({"data":{"lang":"zh_TW","title":"t"}})", true, 1, 0, 0, 0, "t", "", "", ""},
        {"other language", R"({"data":{"lang":"en_US"}})", true, 2, 0, 0, 0, "", "", "", ""},
        {"no language", R"({"data":{}})", true, 2, 0, 0, 0, "", "", "", ""},
        {"sub-column alone", R"({"data":{"lang":"zh_CN","type":{"subcolumn":"5"}}})", true, 0, 0, 0, 5, "", "", "", ""},
        {"numbers read as atoi", R"({"data":{"lang":"zh_CN","type":{"column":"12abc","subcolumn":"x"}}})", true, 0, 0,
         12, 0, "", "", "", ""},
        {"huge column held", R"({"data":{"lang":"zh_CN","type":{"column":"99999999999"}}})", true, 0, 0, 2147483647, 0,
         "", "", "", ""},
        {"wrong types stay empty", R"({"data":{"lang":7,"title":{"a":1},"description":[1],"dataid":"9","url":null}})",
         true, 2, 0, 0, 0, "", "", "", ""},
        {"id out of int range", R"({"data":{"lang":"zh_CN","dataid":99999999999}})", true, 0, 0, 0, 0, "", "", "", ""},
        {"not json", "not json at all", false, 0, 0, 0, 0, "", "", "", ""},
        {"empty", "", false, 0, 0, 0, 0, "", "", "", ""},
        {"data not an object", R"({"data":"text"})", false, 0, 0, 0, 0, "", "", "", ""},
        {"top level array", R"([{"data":{"title":"x"}}])", false, 0, 0, 0, 0, "", "", "", ""},
        {"cut short", R"({"data":{"title":"x")", false, 0, 0, 0, 0, "", "", "", ""},
    };
    for (const Case& c : cases) {
        // The notice starts out with an old title and column. The rows that fail to parse expect
        // an empty title and column 0 as well, so the parser has to reset the notice before it
        // gives up, not just when it succeeds.
        PushNotice n;
        n.title = u"stale";
        n.column = 99;
        EXPECT_EQ(ParsePushNotice(c.text, n), c.hasData) << c.name;
        EXPECT_EQ(n.language, c.language) << c.name;
        EXPECT_EQ(n.dataId, c.dataId) << c.name;
        EXPECT_EQ(n.column, c.column) << c.name;
        EXPECT_EQ(n.subColumn, c.subColumn) << c.name;
        EXPECT_EQ(Narrow(n.title), c.title) << c.name;
        EXPECT_EQ(Narrow(n.description), c.description) << c.name;
        EXPECT_EQ(Narrow(n.updateTime), c.updateTime) << c.name;
        EXPECT_EQ(Narrow(n.url), c.url) << c.name;
    }
}

// Stands in for the window's surroundings: it answers whether the message centre is open from a
// field the test sets, and keeps what would have been displayed.
class NoticeHooks : public RecordingHooks {
public:
    bool centreVisible = false;
    std::vector<PushNotice> shown;
    std::vector<CString> captions;
    bool IsMessageCentreVisible() override { return centreVisible; }
    void ShowPushNotice(const PushNotice& n, const CString& caption) override {
        // The notice is copied, so the tests can look at it after the handler has returned. Both
        // vectors grow in the same call, which makes shown[i] and captions[i] belong together.
        shown.push_back(n);
        captions.push_back(caption);
    }
};

class PushNoticeTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The hooks go in after the base SetUp, because dlg is used here and belongs to the base
        // fixture. They take the place of whatever hooks the base has set.
        dlg->SetHooks(&noticeHooks);
        // The text resource is a process-wide singleton and the tests change its language. The
        // value found here is put back in TearDown, otherwise later tests would run under the
        // language of the last row.
        lang = CTextRes::GetInstance()->GetLangType();
    }
    void TearDown() override {
        CTextRes::GetInstance()->SetLangType(lang);
        SessionTest::TearDown();
    }
    // Delivers a push the way the session client hands it over.
    void Push(int kind, const std::string& text) {
        // The string travels as a raw pointer inside the LPARAM, and ownership goes with it:
        // nothing here deletes it or keeps the pointer. The handler therefore has to free it on
        // the paths where it drops the notice too.
        dlg->OnPushNotice(static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(new std::string(text)));
    }
    NoticeHooks noticeHooks;
    int lang = 0;
};

TEST_F(PushNoticeTest, KindsMessageCentreAndInterfaceLanguageDecide) {
    const std::string zhCN = R"({"data":{"title":"公告","lang":"zh_CN","dataid":1}})";
    const std::string zhTW = R"({"data":{"title":"公告","lang":"zh_TW","dataid":2}})";
    const std::string other = R"({"data":{"title":"News","lang":"en_US","dataid":3}})";
    struct Case {
        const char* name;
        int interfaceLang;
        int kind;
        bool centre;
        const std::string* text;
        // The expected dataId tells which of the texts arrived. Zero cannot mean "nothing",
        // because a notice made from unreadable text is shown with id 0, hence -1.
        int shownId;  // -1 when nothing is shown
    };
    const std::string notJson = "<html>";
    // Three conditions have to hold together: kind 1 or 2, message centre closed, and notice
    // language equal to the interface language (0 simplified, 1 traditional, 2 other). Under
    // interface language 3 neither tried text matches. Unreadable text leaves the notice language
    // at 0, so "<html>" passes the language check under simplified as an empty notice, while under
    // English 0 is not 2 and it is dropped.
    const Case cases[] = {
        {"simplified under simplified", 0, 1, false, &zhCN, 1},
        {"kind 2 too", 0, 2, false, &zhCN, 1},
        {"kind 0 dropped", 0, 0, false, &zhCN, -1},
        {"kind 3 dropped", 0, 3, false, &zhCN, -1},
        {"message centre shown", 0, 1, true, &zhCN, -1},
        {"traditional under simplified", 0, 1, false, &zhTW, -1},
        {"traditional under traditional", 1, 1, false, &zhTW, 2},
        {"other under English", 2, 1, false, &other, 3},
        {"simplified under English", 2, 1, false, &zhCN, -1},
        {"other under Vietnamese", 3, 1, false, &other, -1},
        {"simplified under Vietnamese", 3, 2, false, &zhCN, -1},
        {"not JSON under simplified: empty notice", 0, 1, false, &notJson, 0},
        {"not JSON under English", 2, 1, false, &notJson, -1},
    };
    for (const Case& c : cases) {
        // One hooks object serves the whole table, so both records are emptied per row; a notice
        // left from the row before would otherwise satisfy or spoil the size check.
        noticeHooks.shown.clear();
        noticeHooks.captions.clear();
        noticeHooks.centreVisible = c.centre;
        CTextRes::GetInstance()->SetLangType(c.interfaceLang);
        Push(c.kind, *c.text);
        if (c.shownId < 0) {
            EXPECT_TRUE(noticeHooks.shown.empty()) << c.name;
            continue;
        }
        // ASSERT rather than EXPECT, since the next two lines index element 0 and would read past
        // the end of an empty vector.
        ASSERT_EQ(noticeHooks.shown.size(), 1u) << c.name;
        EXPECT_EQ(noticeHooks.shown[0].dataId, c.shownId) << c.name;
        EXPECT_EQ(noticeHooks.captions[0], LANG_TEXT(13182)) << c.name;
    }
}

TEST_F(PushNoticeTest, APostedPushReachesTheHandlerAndIsFreed) {
    // OnPushMessage hands the text on through the window's message queue, so a real, though
    // hidden, window has to exist first. The two pushes are then handled inside PumpPending, and
    // of these kind 7 is dropped on the way.
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    CTextRes::GetInstance()->SetLangType(0);
    dlg->OnPushMessage(1, R"({"data":{"title":"到达","lang":"zh_CN"}})");
    dlg->OnPushMessage(7, R"({"data":{"title":"dropped","lang":"zh_CN"}})");
    platform::PumpPending();
    ASSERT_EQ(noticeHooks.shown.size(), 1u);
    EXPECT_EQ(Narrow(noticeHooks.shown[0].title), "到达");
}

// ---------------------------------------------------------------------------------------------
// Trading-server speed test

class FakePingrove : public IPingrove {
public:
    // The log belongs to the fixture and is merely pointed to. It has to outlive this object,
    // since a test still reads it after the session window has released the tester.
    std::vector<std::string>* calls;
    // The results handed out by the next Test call with start 0. A test fills it before it calls
    // OnSpeedTestResult.
    std::list<TestServerResult> next;
    explicit FakePingrove(std::vector<std::string>* log) : calls(log) {}
    void Init() override { calls->push_back("Init"); }
    void Finish() override { calls->push_back("Finish"); }
    void SetTimeout(int) override {}
    void SetProgramDir(const CString&) override {}
    void SetServers(int, const std::vector<PingroveServer>&) override {}
    bool IsTesting(int) const override { return false; }
    void SetNotify(HWND, UINT m) override { calls->push_back("SetNotify " + std::to_string(m)); }
    void Cancel() override {}
    void SetEnvironment(int d) override { calls->push_back("SetEnvironment " + std::to_string(d)); }
    void SetParam(int v) override { calls->push_back("SetParam " + std::to_string(v)); }
    void SetUser(const CString& u) override { calls->push_back("SetUser " + Narrow(u)); }
    void SetOption(int f) override { calls->push_back("SetOption " + std::to_string(f)); }
    // One method serves two purposes. With start non-zero it begins a run: it logs, leaves r alone
    // and returns 1. With start 0 it collects: r becomes a copy of next and the return value is
    // the number of results, so an empty next reports 0.
    int Test(int start, int kind, std::list<TestServerResult>& r) override {
        calls->push_back("Test " + std::to_string(start) + " " + std::to_string(kind));
        if (!start) r = next;
        return start ? 1 : static_cast<int>(r.size());
    }
    void Reset() override { calls->push_back("Reset"); }
};

// Builds one measured server. A negative latency stands for a server that did not answer, and
// connected is derived from it so that the two cannot disagree: 4 gives connected, -1 gives not
// connected.
TestServerResult Result(const char* host, int port, int latency) {
    TestServerResult r;
    r.host = CString(platform::Utf8ToUtf16(host));
    r.port = port;
    r.latency = latency;
    r.connected = latency >= 0;
    return r;
}

// Puts a FakePingrove into the session window and works on the shared config and state singletons.
// Whatever it changes there is saved in SetUp and written back in TearDown, except the tested
// list, which is emptied at both ends.
class SpeedTestTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        CConfig::GetInstance()->m_listTestedTradeServers.clear();
        demo = CConfig::GetInstance()->m_bDemo;
        // Has to be set before InitSpeedTest, which passes the environment on to the tester while
        // it sets it up; the first test expects "SetEnvironment 1" because of this line.
        CConfig::GetInstance()->m_bDemo = true;
        fake = new FakePingrove(&calls);
        // The fake is created with new and not deleted by the fixture: the session window takes it
        // over. The fake pointer is for filling in results while the window still holds the
        // tester.
        dlg->InitSpeedTest(fake);
        state = CState::GetInstance();
        market = state->m_nMarketState;
        trade = state->m_nTradeNetState;
    }
    void TearDown() override {
        state->m_nMarketState = market;
        state->m_nTradeNetState = trade;
        CConfig::GetInstance()->m_listTestedTradeServers.clear();
        CConfig::GetInstance()->m_bDemo = demo;
        SessionTest::TearDown();
    }
    std::vector<std::string> TestedList() const {
        std::vector<std::string> out;
        for (const auto& t : CConfig::GetInstance()->m_listTestedTradeServers)
            out.push_back(Narrow(t.host) + ":" + std::to_string(t.port) + "/" + std::to_string(t.latency));
        return out;
    }
    std::vector<std::string> calls;
    FakePingrove* fake = nullptr;
    CState* state = nullptr;
    int market = 0, trade = 0;
    bool demo = false;
};

TEST_F(SpeedTestTest, SetUpTellsWhereToReportAndTheEnvironment) {
    // SetUp of this fixture does not clear the log, so the calls made by InitSpeedTest are still
    // there: Init first, then the message number for the report, then the environment.
    EXPECT_EQ(calls, (std::vector<std::string>{"Init", "SetNotify 1246", "SetEnvironment 1"}));
    calls.clear();
    dlg->SetSpeedTestEnvironment(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetEnvironment 0"}));
}

TEST_F(SpeedTestTest, TimerStartsATestOnlyWhileQuotesAndTradeServerAreUp) {
    struct Case {
        int market, trade;
        bool starts;
    };
    // Market states 1 and 3 let a test start, while 0, 2 and 4 hold it back. The trade connection
    // counts as up for any tried value but 0. The pair 3/0 shows that a good market state alone is
    // not enough.
    for (const Case& c : {Case{2, 1, false}, Case{0, 1, false}, Case{4, 1, false}, Case{3, 0, false},
                          Case{1, 1, true}, Case{3, 2, true}}) {
        calls.clear();
        state->m_nMarketState = c.market;
        state->m_nTradeNetState = c.trade;
        // The timer handler is called directly, so nothing has to wait for a real interval.
        dlg->OnTimer(TIMER_SPEED_TEST);
        if (!c.starts) {
            EXPECT_TRUE(calls.empty()) << c.market << "/" << c.trade;
            continue;
        }
        // The order matters as well as the content: old results are reset and parameter, option
        // and user are set before the run starts. "Test 1 0" is start 1 and kind 0.
        EXPECT_EQ(calls, (std::vector<std::string>{"Reset", "SetParam 0", "SetOption 1", "SetUser " +
                                                       Narrow(CConfig::GetInstance()->GetAccount()), "Test 1 0"}))
            << c.market << "/" << c.trade;
    }
    // The timer keeps running for the next test.
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_SPEED_TEST));
}

TEST_F(SpeedTestTest, ResultsReplaceTheTestedListInTheirOrderAndFailuresKeepIt) {
    // Latencies 4, 9 and -1 come with hosts that are not in numeric order, so a list sorted by
    // address would be noticed. The list has to keep the order in which the tester delivers.
    fake->next = {Result("10.0.0.3", 7003, 4), Result("10.0.0.1", 7001, 9), Result("10.0.0.2", 7002, -1)};
    EXPECT_EQ(dlg->OnSpeedTestResult(0, 0), 0);
    const std::vector<std::string> three = {"10.0.0.3:7003/4", "10.0.0.1:7001/9", "10.0.0.2:7002/-1"};
    EXPECT_EQ(TestedList(), three);
    // A collection that yields no results leaves the former list in place, so one failed run does
    // not take away what an earlier run found.
    fake->next.clear();
    dlg->OnSpeedTestResult(0, 0);
    EXPECT_EQ(TestedList(), three);
    fake->next = {Result("10.9.9.9", 1, 1)};
    // The second argument is now 1. Although the fake has a result ready, the tested list must not
    // change, unlike in the calls with 0 there.
    dlg->OnSpeedTestResult(0, 1);
    EXPECT_EQ(TestedList(), three);

    // The next connect starts at the fastest tested server of the list.
    random = 0;
    dlg->LoadServerList();
    EXPECT_EQ(dlg->GetServerIndex(0), 3);
    // One that did not answer is never preferred.
    fake->next = {Result("10.0.0.2", 7002, -1)};
    dlg->OnSpeedTestResult(0, 0);
    dlg->LoadServerList();
    EXPECT_EQ(dlg->GetServerIndex(0), 1);
}

TEST_F(SpeedTestTest, LoginArmsTheTestAndLogoutStopsIt) {
    ConnectAndLogin();
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_SPEED_TEST));
    // Logging out has to stop the timer that the login started, or its handler would go on firing
    // without a session.
    dlg->LogoutAll();
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_SPEED_TEST));
}

TEST_F(SpeedTestTest, ReleasingFinishesTheTester) {
    // Drops the three setup calls, so that Finish is the single entry left. The log can be read
    // after the release because it is a member of the fixture and not of the fake.
    calls.clear();
    dlg->ReleaseSpeedTest();
    EXPECT_EQ(calls, (std::vector<std::string>{"Finish"}));
    EXPECT_EQ(dlg->GetSpeedTester(), nullptr);
    dlg->OnTimer(TIMER_SPEED_TEST);  // nothing to start with
    EXPECT_EQ(calls.size(), 1u);
}

// The library's own tester against loopback ports: the session window ends with the tested list.
TEST_F(SpeedTestTest, RealTesterMeasuresTheConfiguredTradeServers) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The address is zero-initialised and the port is left at 0, which makes bind pick a free one;
    // getsockname below reads back which it was. A fixed port could clash with another process on
    // the machine.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // No accept is needed: the kernel completes the TCP handshake for connections waiting in the
    // backlog, and that is enough for the tester to measure a connect.
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);

    ASSERT_TRUE(dlg->CreateHidden(nullptr));  // takes the library's tester
    IPingrove* real = dlg->GetSpeedTester();
    ASSERT_NE(real, nullptr);
    // The port that should refuse is listed first and the listening one second. The checks below
    // expect them the other way round, so the tester must have put the answering server in front.
    real->SetServers(PINGROVE_TRADE, {{u"127.0.0.1", 1}, {u"127.0.0.1", port}});
    // Market state 3 with a non-zero trade state is one of the combinations under which the timer
    // starts a test too.
    state->m_nMarketState = 3;
    state->m_nTradeNetState = 1;
    dlg->StartSpeedTest();
    // The measurement runs on its own and its end reaches the window as a message, so messages
    // must be pumped while waiting. The list was emptied in SetUp, which makes "not empty" a
    // reliable sign of arrival, and kEventWaitMs bounds the wait.
    ASSERT_TRUE(platform::PumpUntil([] { return !CConfig::GetInstance()->m_listTestedTradeServers.empty(); }, kEventWaitMs));
    const auto& tested = CConfig::GetInstance()->m_listTestedTradeServers;
    ASSERT_EQ(tested.size(), 2u);
    EXPECT_EQ(tested.front().port, port);
    EXPECT_GE(tested.front().latency, 0);
    EXPECT_EQ(tested.back().port, 1);
    EXPECT_EQ(tested.back().latency, -1);
    close(listener);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Account switch

#include "Gold/GoldTrader/TradeServices.h"
#include "core/PasswordCipher.h"
#include "outside/dorvane/Dorvane.h"

namespace {

// Records what an account switch asks of the surrounding program. The calls whose order matters go
// into the one list steps, so that a single comparison covers both their content and their
// sequence.
class SwitchHooks : public RecordingHooks {
public:
    std::vector<std::string> steps;
    int accountSwitched = 0;
    std::vector<CString> messages;
    void ClearTradeEventTexts() override { steps.push_back("ClearTradeEventTexts"); }
    void SetProgramLogin(const CString& a, const CString& p) override {
        // The password is logged as it arrives. The expected line "ProgramLogin 90000001 n3w-pass"
        // therefore also checks that the program login gets the plain password and not the
        // encrypted one kept in the config.
        steps.push_back("ProgramLogin " + Narrow(a) + " " + Narrow(p));
    }
    void OnEnvironmentChanged(const CString& env) override { steps.push_back("Environment " + Narrow(env)); }
    void RestartTradeLink() override {
        steps.push_back("RestartTradeLink");
        // The call is passed on to the base so that restartLink, which the tests read as the sign
        // of a completed switch, is counted as well.
        RecordingHooks::RestartTradeLink();
    }
    void OnAccountSwitched() override { ++accountSwitched; }
    // The button that ShowMessage reports as pressed. It holds for all following messages until a
    // test sets another, for instance IDCANCEL or IDNO to decline.
    int answer = IDOK;
    std::vector<UINT> types;
    std::vector<CString> captions;
    int waiting = 0;   // shown minus hidden, as the last call left it
    // Each request to show (true) or hide (false) the waiting display, in order. A handler that
    // finishes a request is expected to leave a single false.
    std::vector<bool> waits;
    int reLogins = 0;
    // Text, type and caption are appended together, so one index picks out one message in all
    // three vectors. It returns at once, where a real box would wait for the user.
    int ShowMessage(const CString& text, UINT type, const CString& caption) override {
        messages.push_back(text);
        types.push_back(type);
        captions.push_back(caption);
        return answer;
    }
    void ShowWaiting(bool show) override { waits.push_back(show); }
    void ShowReLoginDialog(const CString& reason) override {
        ++reLogins;
        RecordingHooks::ShowReLoginDialog(reason);
    }
};

// Prepares a session window whose account can be switched without touching the user's settings:
// services, config and data directory are replaced or saved first and restored afterwards.
class SwitchTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        dlg->SetHooks(&switchHooks);
        saved = GetTradeServices();
        // Works on a copy, so that services not overridden here stay as they were and saved
        // remains unchanged for TearDown. The postMessage put in reports success and sends
        // nothing.
        TradeServices s = saved;
        s.goldCode = [] { return CString(u"XAUUSD"); };
        s.silverCode = [] { return CString(u"XAGUSD"); };
        s.postMessage = [](TradeWnd, UINT, WPARAM, LPARAM) { return true; };
        SetTradeServices(s);
        config = CConfig::GetInstance();
        savedDemo = config->m_bDemo;
        savedAccount = config->GetAccount();
        savedEnc = config->m_strEncPassword;
        savedSave = config->m_nSavePassword;
        savedBase = CDorvane::GetInstance()->GetBaseDir();
        // The user database is opened below the base directory, under UserData and the account.
        // Pointing it at the temporary directory keeps the files of the switched accounts out of
        // the real data.
        CDorvane::GetInstance()->SetBaseDir(dir.path().string() + "/");
        calls.clear();
        dlg->InitSpeedTest(new FakePingrove(&calls));
        // InitSpeedTest logs its own setup calls. They are dropped here, so a test sees just what
        // the switch itself sends to the tester.
        calls.clear();
    }
    void TearDown() override {
        // A switch leaves the database of the new account open below the temporary directory. It
        // is closed first, and then the base directory goes back to its old value.
        CDorvane::GetInstance()->CloseDb();
        CDorvane::GetInstance()->SetBaseDir(savedBase);
        config->m_bDemo = savedDemo;
        // Account, encrypted password and save setting are put back in one call, using the values
        // read in SetUp.
        config->SetLoginInfo(savedAccount, savedEnc, savedSave);
        SetTradeServices(saved);
        SessionTest::TearDown();
    }
    // Delivers what the server sends after a login: an empty order page, an empty position page, a
    // default list version and one symbol page with XAUUSD. After these MainWindowShown is
    // expected to succeed, so call it after ConnectAndLogin and before that check.
    void LoadLists() {
        dlg->OnOrderListPage(nullptr, true, 0);
        dlg->OnPositionListPage(nullptr, true, 0);
        dlg->OnListVersion(TradeListVersion{});
        dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, true, 1, 1, 1);
    }
    SwitchHooks switchHooks;
    TradeServices saved;
    CConfig* config = nullptr;
    bool savedDemo = false;
    CString savedAccount, savedEnc;
    int savedSave = 0;
    std::string savedBase;
    std::vector<std::string> calls;
};

TEST_F(SwitchTest, SwitchToDemoAndBackPutsEnvironmentAndCredentialsEverywhere) {
    struct Case {
        int real;
        const char16_t* account;
        bool demo;
        const char* env;
    };
    // The first argument of SwitchLoginEx is 1 for real and 0 for demo, the opposite of m_bDemo: 0
    // must give m_bDemo true, "SetEnvironment 1" and "Demo".
    for (const Case& c : {Case{0, u"90000001", true, "Demo"}, Case{1, u"81234568", false, "Real"}}) {
        switchHooks.steps.clear();
        calls.clear();
        // The config starts in the opposite environment, so the check on m_bDemo cannot pass just
        // because the value was right before the switch.
        config->m_bDemo = !c.demo;
        dlg->SwitchLoginEx(c.real, c.account, u"n3w-pass");
        const std::string acc = Narrow(c.account);
        EXPECT_EQ(config->m_bDemo, c.demo) << acc;
        EXPECT_EQ(calls, (std::vector<std::string>{std::string("SetEnvironment ") + (c.demo ? "1" : "0")})) << acc;
        EXPECT_EQ(Narrow(dlg->GetEnvironmentText()), c.env);
        // The link restart has to be last. By then environment and credentials have been handed
        // out, and a link restarted earlier could still come up with the old ones.
        EXPECT_EQ(switchHooks.steps,
                  (std::vector<std::string>{"ClearTradeEventTexts", std::string("Environment ") + c.env,
                                            "ProgramLogin " + acc + " n3w-pass", "RestartTradeLink"}));
        EXPECT_EQ(config->GetAccount(), CString(c.account));
        // The config must keep the password in changed form, so it may be neither empty nor equal
        // to the plain text. The trade-login window holds the plain one, because the next login is
        // made from it.
        EXPECT_FALSE(config->m_strEncPassword.IsEmpty());
        EXPECT_NE(config->m_strEncPassword, CString(u"n3w-pass"));
        EXPECT_EQ(form->GetAccount(), CString(c.account));
        EXPECT_EQ(form->GetPassword(), CString(u"n3w-pass"));
        EXPECT_EQ(dlg->GetReconnectFlag(), 1);
        EXPECT_EQ(dlg->GetAccountSwitchFlag(), 1);
        EXPECT_EQ(CState::GetInstance()->m_nTradeNetState.load(), 0);
        // The settings database now belongs to the new account.
        EXPECT_NE(CDorvane::GetInstance()->UserDbPath().find("UserData/" + acc + "/"), std::string::npos);
    }
}

TEST_F(SwitchTest, ALoggedInSessionLogsOutOnceOverAndNothingReconnectsWithTheOldAccount) {
    ConnectAndLogin(7, 81234567);
    ASSERT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    // Forgets the calls of the first login. Without this the Connect from ConnectAndLogin would be
    // counted and the check for no reconnect would fail.
    link->calls.clear();
    dlg->SwitchLoginEx(0, u"90000001", u"pw");
    // At least one rather than exactly one, since the session has two channels and both are
    // expected to be idle afterwards.
    EXPECT_GE(link->Count("LogOut2"), 1);
    EXPECT_EQ(link->Count("Connect"), 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_EQ(dlg->GetChannelState(1), CS_IDLE);
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_CONNECT_COUNTDOWN));
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_KEEPALIVE));
    EXPECT_EQ(switchHooks.restartLink, 1);
    // A reconnect could also have been left waiting in the message queue. Pumping runs what was
    // posted, and the second count shows that no Connect came out of it.
    platform::PumpPending();
    EXPECT_EQ(link->Count("Connect"), 0);
}

TEST_F(SwitchTest, WithoutAGatewaySessionNoLogOutIsSentAndTheRestStillRuns) {
    dlg->SetSessionLink(nullptr);
    link = nullptr;  // gone with the session
    // With no link there is no channel to log out, but the switch must not stop there: account,
    // switch flag and link restart are expected just as with a session.
    dlg->SwitchLoginEx(1, u"81234569", u"pw");
    EXPECT_EQ(switchHooks.restartLink, 1);
    EXPECT_EQ(config->GetAccount(), CString(u"81234569"));
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 1);
}

TEST_F(SwitchTest, FirstDisplayAfterTheSwitchRunsTheSwitchedStepInsteadOfAfterLogin) {
    dlg->SwitchLoginEx(0, u"90000001", u"pw");
    ConnectAndLogin(8, 90000001);
    LoadLists();
    // This is where the switch flag is used up. While it is 1, the first display calls
    // OnAccountSwitched in place of the after-login step and sets it back to 0.
    ASSERT_TRUE(dlg->MainWindowShown());
    EXPECT_EQ(switchHooks.accountSwitched, 1);
    EXPECT_EQ(switchHooks.afterLogin, 0);
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 0);
    // The next ordinary login goes back to the normal step.
    dlg->Reset();
    // The flag is 0 by now, so the same login and the same lists lead to the after-login step. The
    // switched count staying at 1 shows that the switched step did not run again.
    ConnectAndLogin(8, 90000001);
    LoadLists();
    EXPECT_EQ(switchHooks.afterLogin, 1);
    EXPECT_EQ(switchHooks.accountSwitched, 1);
}

TEST_F(SwitchTest, AFailedLoginOfTheNewAccountClearsTheFlagAndSaysWhy) {
    dlg->SwitchLoginEx(1, u"81234570", u"wrong");
    // Channel 0 is led by hand through connecting and login, because ConnectAndLogin would end in
    // a successful session and this login has to fail at its last step.
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    auto rec = std::make_unique<TradeLoginUserRecord>();
    rec->userId = 9;
    // release() gives the record away as a raw pointer in the LPARAM. From here on it belongs to
    // the handler, and rec is empty.
    dlg->OnLogin(0, reinterpret_cast<LPARAM>(rec.release()));
    // Code 3 makes the login fail. The flag must go back to 0 at this point, or a later ordinary
    // login would be taken for the end of the switch.
    dlg->OnLoginInfo(0, 3, nullptr);
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 0);
    ASSERT_EQ(switchHooks.messages.size(), 1u);
    EXPECT_EQ(switchHooks.messages[0], GetRetCodeText(3));
    EXPECT_EQ(switchHooks.accountSwitched, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Real and demo account switching

#include "Gold/GoldTrader/RealDemoCenter.h"
#include "platform/MessageBox.h"
#include "platform/OpenLink.h"

namespace {

// Stands in for the account centre. What the session window asks of it is written to calls as
// short text lines, and what it answers comes from the public fields, so a test sets the fields,
// runs a handler and compares the lines.
class FakeCenter : public IRealDemoCenter {
public:
    std::vector<std::string> calls;
    bool confirm = false;
    bool noReal = false;
    CString registerUrl = u"https://accounts.example/register?x=1";
    CString GeneralLoginConfigCenterUrl(const CString& a, const CString&, int flag) override {
        calls.push_back("Url " + Narrow(a) + " " + std::to_string(flag));
        return u"https://centre.example/login";
    }
    void StartWebLogin(const CString&, HWND, UINT message, int kind) override {
        // The message number is logged relative to WM_USER, so a line such as "WebLogin 7701 2"
        // means WM_USER + 7701 and kind 2.
        calls.push_back("WebLogin " + std::to_string(message - WM_USER) + " " + std::to_string(kind));
    }
    void QueryCustomer(const CString& phone, const CString& password, int type, HWND) override {
        calls.push_back("Query " + Narrow(phone) + " " + Narrow(password) + " " + std::to_string(type));
    }
    void NewDemoAccount(const CString& uuid, const CString& account, const CString&) override {
        calls.push_back("NewDemo " + Narrow(uuid) + " " + Narrow(account));
    }
    void BindCustomer(const CString& uuid, const CString& account, const CString&, HWND) override {
        calls.push_back("Bind " + Narrow(uuid) + " " + Narrow(account));
    }
    CString GetLoginErrorText(const CString& code, const CString& message) override {
        return u"login:" + code + u"/" + message;
    }
    CString GetBindErrorText(const CString& code, const CString& message) override {
        return u"bind:" + code + u"/" + message;
    }
    CString GetLastQueryPhone() override { return u"13900000000"; }
    CString GetPhone() override { return u"13900000000"; }
    // Returning 1 makes the logins of the tests built on this fake mobile logins, for which the
    // phone prefix and the number from GetPhone are used as the login name.
    int GetLoginByPhone() override { return 1; }
    void SetLoginInfo(const CString&, const CString& account, const CString&, int real, int) override {
        calls.push_back("SetLoginInfo " + Narrow(account) + " " + std::to_string(real));
    }
    CString RealAccountRegisterUrl(std::uint32_t, const CString&, const CString& phone, const CString&,
                                   const CString& uuid) override {
        calls.push_back("RegisterUrl " + Narrow(phone) + " " + Narrow(uuid));
        return registerUrl;
    }
    void OpenClientUrl(int kind) override { calls.push_back("OpenClientUrl " + std::to_string(kind)); }
    bool NoRealAccount() override { return noReal; }
    // The flag is good for one use: the session window reads it through NoRealAccount and clears
    // it here, so the next binding message is treated as a normal switch.
    void ClearNoRealAccount() override {
        noReal = false;
        calls.push_back("ClearNoReal");
    }
    void ClearPending(int which) override { calls.push_back("ClearPending " + std::to_string(which)); }
    void ShowBindRealDialog(const RealDemoAnswer& a, HWND) override {
        calls.push_back("BindRealDlg " + std::to_string(a.accounts.size()));
    }
    void ShowBindDemoDialog(const RealDemoAnswer& a, const CString& account, int code, HWND) override {
        calls.push_back("BindDemoDlg " + std::to_string(a.accounts.size()) + " " + Narrow(account) + " " +
                        std::to_string(code));
    }
    // The real account is logged before the demo account. " bind-real" and " code N" are added
    // just for non-zero values, so "Confirm 90000001 81234567" also says that neither was passed.
    // The prompt is kept apart in prompts, and the result is whatever the test put into confirm.
    bool ConfirmPassword(const CString& prompt, const CString& real, const CString& demo, int bindReal, int code,
                         HWND) override {
        calls.push_back("Confirm " + Narrow(real) + " " + Narrow(demo) + (bindReal ? " bind-real" : "") +
                        (code ? " code " + std::to_string(code) : ""));
        prompts.push_back(prompt);
        return confirm;
    }
    std::vector<CString> prompts;
    // Counts the lines that begin with the prefix. rfind with position 0 can match at the start
    // alone, and each comparison adds 0 or 1. "Query" thus counts every customer query whatever
    // its arguments.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

// Builds an answer record with fixed values: account 90000001, one linked account 81000001 and a
// uuid. The match argument says whether that linked account's password agrees. Passing nullptr for
// first leaves the list of linked accounts empty. The handlers take the record by ownership, hence
// the unique_ptr.
std::unique_ptr<RealDemoAnswer> Answer(int status, int serverCode = 0, int match = 0, const char16_t* first = u"81000001") {
    auto a = std::make_unique<RealDemoAnswer>();
    a->status = status;
    a->serverCode = serverCode;
    a->account = u"90000001";
    a->password = u"answer-pw";
    a->uuid = u"uuid-1";
    if (first) a->accounts.push_back({first, match});
    return a;
}

// Builds the raw reply of a web login. Status 0 is used for a request that got no HTTP answer,
// with the reason in error.
std::unique_ptr<RealDemoWebReply> Reply(int status, const std::string& body, const char16_t* error = u"") {
    auto r = std::make_unique<RealDemoWebReply>();
    r->httpStatus = status;
    r->body = body;
    r->error = error;
    return r;
}

// Adds the fake account centre to the switch fixture and catches web links, so that no browser
// opens and the addresses can be checked.
class RealDemoTest : public SwitchTest {
protected:
    void SetUp() override {
        SwitchTest::SetUp();
        dlg->SetRealDemoCenter(&center);
        // The prefix has to be loaded before a test runs, since the mobile number is cut or
        // completed with it and the first test insists that it is not empty.
        config->LoadPhonePrefix();
        // The hook captures this. It is therefore removed at the start of TearDown, before the
        // fixture and its opened list go away.
        platform::SetOpenWebLinkHook([this](const CString& url) { opened.push_back(url); });
    }
    void TearDown() override {
        platform::SetOpenWebLinkHook(nullptr);
        SwitchTest::TearDown();
    }
    // The link restart is the last step of SwitchLoginEx, so its count tells whether a switch ran.
    // A test with several steps sets restartLink back to 0 in between, because the count would
    // otherwise stay above zero.
    bool Switched() const { return switchHooks.restartLink > 0; }
    FakeCenter center;
    std::vector<CString> opened;
};

TEST_F(RealDemoTest, EntryPointsStartTheirWebLoginOrTheCustomerQuery) {
    dlg->SwitchDemoToReal();
    dlg->RegisterRealAccount();
    dlg->SwitchRealDemo();  // no mobile number in the login information
    // Each entry point first fetches the login address and then starts the web login, with its own
    // message and kind. The toolbar switch differs in one more thing: it asks for the address with
    // flag 1 instead of 0.
    EXPECT_EQ(center.calls, (std::vector<std::string>{"Url 81234567 0", "WebLogin 7701 2", "Url 81234567 0",
                                                      "WebLogin 7704 4", "Url 81234567 1", "WebLogin 7702 1"}));
    EXPECT_EQ(switchHooks.waits, (std::vector<bool>{true, true, true}));
    // With a mobile number the toolbar switch asks the account centre directly, without the prefix.
    center.calls.clear();
    const CString prefix = config->GetPhonePrefix();
    ASSERT_FALSE(prefix.IsEmpty());
    // Text[11] of the login information holds the mobile number. With the configured prefix in
    // front it is cut to 13800000000; a number that does not start with that prefix goes out
    // whole, as 555013800000000 shows. No web login is started in either case.
    store->m_LoginInfo.Text[11] = prefix + u"13800000000";
    dlg->SwitchRealDemo();
    store->m_LoginInfo.Text[11] = u"555013800000000";
    dlg->SwitchRealDemo();
    EXPECT_EQ(center.calls, (std::vector<std::string>{"Query 13800000000 secret 1", "Query 555013800000000 secret 1"}));
}

// A login with the mobile number goes to the gateway as a mobile login: type 3, named by the phone
// prefix and the number (also the mobile name), written back into the trade-login window; the
// store keeps the trading account, at a reconnect too.
TEST_F(RealDemoTest, AMobileLoginIsSentAsTypeThreeWithThePrefixAndKeepsTheTradingAccount) {
    // The expected login name is put together from the same two sources the session uses, prefix
    // and number, so the test does not depend on the configured prefix.
    const std::string phone = platform::Utf16ToUtf8((config->GetPhonePrefix() + center.GetPhone()).view());
    ConnectAndLogin(7, 81234567);
    EXPECT_EQ(link->lastLoginType, 3);
    EXPECT_EQ(link->Count("Login2 " + phone), 1);
    EXPECT_EQ(link->lastPhoneName, phone);
    EXPECT_EQ(platform::Utf16ToUtf8(form->GetAccount().view()), phone) << "written back into the trade-login window";
    EXPECT_EQ(store->GetLoginAccount(), CString(u"81234567"));
    // The channel drops and the session logs in again, the window now holding the phone name.
    dlg->OnDisconnect(0, 0);
    // Runs whatever the disconnect has posted before the second login begins. That login starts
    // from a window which now holds the phone name, and the store must still end up with 81234567
    // and not with the phone.
    platform::PumpPending();
    ConnectAndLoginAgain();
    EXPECT_EQ(link->Count("Login2 " + phone), 2);
    EXPECT_EQ(store->GetLoginAccount(), CString(u"81234567")) << "a reconnect keeps the trading account";
}

TEST_F(RealDemoTest, WebLoginRepliesWithoutAUsableMobileNumberEndInAMessage) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        CString shown;
    };
    // Unreadable replies are reported with a fixed code and the error of the web request, whether
    // the status is 0 or 200. A numeric code such as 1026 goes through GetLoginErrorText, while a
    // word code shows the message followed by the code, "no such person" and "RA0009". A reply
    // with neither number nor errors gets the general text.
    const Case cases[] = {
        {"not JSON", 0, "", u"login:NOT JSON FORMAT DATA/timed out"},
        {"not an object", 200, "[1]", u"login:NOT JSON FORMAT DATA/timed out"},
        {"numbered code", 200, R"({"mobilePhone":"","errors":[{"code":"1026","message":"locked"}]})", u"login:1026/locked"},
        {"word code", 200, R"({"errors":[{"code":"RA0009","message":"no such person"}]})", u"no such personRA0009"},
        {"no errors", 200, R"({"mobilePhone":""})", LANG_TEXT(9530)},
    };
    for (const Case& c : cases) {
        switchHooks.messages.clear();
        switchHooks.waits.clear();
        dlg->HandlerLoginConfigCenterResult(Reply(c.status, c.body, u"timed out"), WM_REALDEMO_WEBLOGIN_DEMO2REAL,
                                            RDW_DEMO_TO_REAL);
        ASSERT_EQ(switchHooks.messages.size(), 1u) << c.name;
        EXPECT_EQ(switchHooks.messages[0], c.shown) << c.name;
        // The waiting display must be taken down exactly once on each of these failures, and no
        // customer query may follow, as the count after the loop shows.
        EXPECT_EQ(switchHooks.waits, std::vector<bool>{false}) << c.name;
    }
    EXPECT_EQ(center.Count("Query"), 0);
}

TEST_F(RealDemoTest, RelatedDemoCustomerDecidesBetweenTheQueryAndANewLogin) {
    ConnectAndLogin(7, 81234567);
    ASSERT_EQ(store->GetLoginAccount(), CString(u"81234567"));
    // The reply names the account logged in: on to the customer query with the mobile number.
    dlg->HandlerLoginConfigCenterResult(
        Reply(200, R"({"mobilePhone":"13800000000","relatedCustomer":{"demoCustomerNumber":81234567}})"),
        WM_REALDEMO_WEBLOGIN_DEMO2REAL, RDW_DEMO_TO_REAL);
    // demoCustomerNumber arrives as a JSON number here and as a string further down; both are
    // compared as text with the account logged in. On a match the query goes out with type 2,
    // while the toolbar switch uses type 1.
    EXPECT_EQ(center.calls, std::vector<std::string>{"Query 13800000000 secret 2"});
    EXPECT_TRUE(switchHooks.messages.empty());

    // Another account: the user is asked; Cancel leaves the session alone.
    const std::string other = R"({"mobilePhone":"13800000000","relatedCustomer":{"demoCustomerNumber":"90000009"}})";
    switchHooks.answer = IDCANCEL;
    dlg->HandlerLoginConfigCenterResult(Reply(200, other), WM_REALDEMO_WEBLOGIN_REGISTER, RDW_REGISTER);
    // Refusing must have no effect beyond the question itself: the channel stays logged in and no
    // login dialog comes up.
    ASSERT_EQ(switchHooks.messages.size(), 1u);
    EXPECT_EQ(switchHooks.messages[0], LANG_TEXT(13607));
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(switchHooks.reLogins, 0);
    // OK ends the session for a login with the mobile number, without reconnecting.
    switchHooks.answer = IDOK;
    // Drops the calls of the first login, so the counts of LogOut2 and Connect below belong to the
    // handler alone.
    link->calls.clear();
    dlg->HandlerLoginConfigCenterResult(Reply(200, other), WM_REALDEMO_WEBLOGIN_REGISTER, RDW_REGISTER);
    EXPECT_GE(link->Count("LogOut2"), 1);
    EXPECT_EQ(link->Count("Connect"), 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    // Unlike an account switch, which leaves the reconnect flag at 1, this way out needs 0: the
    // user is to log in again through the dialog, and an automatic reconnect would bring the old
    // account back.
    EXPECT_EQ(dlg->GetReconnectFlag(), 0);
    EXPECT_EQ(switchHooks.reLogins, 1);
    // The toolbar switch never asks about the related account.
    center.calls.clear();
    dlg->HandlerLoginConfigCenterResult(Reply(200, other), WM_REALDEMO_WEBLOGIN_SWITCH, RDW_SWITCH);
    EXPECT_EQ(center.calls, std::vector<std::string>{"Query 13800000000 secret 1"});
}

TEST_F(RealDemoTest, FailedWebLoginWithAMobileNumberOpensTheRegistrationPageOnlyForARegisterRequest) {
    const std::string body = R"({"mobilePhone":"13800000000"})";
    // The web request failed with status 0, yet the body carries a mobile number. For a register
    // request this opens the client page without a message; the same reply to a toolbar switch
    // shows the request's error text unchanged.
    dlg->HandlerLoginConfigCenterResult(Reply(0, body, u"refused"), WM_REALDEMO_WEBLOGIN_REGISTER, RDW_REGISTER);
    EXPECT_EQ(center.calls, std::vector<std::string>{"OpenClientUrl 1"});
    EXPECT_TRUE(switchHooks.messages.empty());
    dlg->HandlerLoginConfigCenterResult(Reply(0, body, u"refused"), WM_REALDEMO_WEBLOGIN_SWITCH, RDW_SWITCH);
    EXPECT_EQ(switchHooks.messages, std::vector<CString>{u"refused"});
}

TEST_F(RealDemoTest, DemoToRealAnswers) {
    struct Case {
        const char* name;
        std::unique_ptr<RealDemoAnswer> answer;
        bool confirm;
        std::vector<std::string> calls;
        bool switched;
    };
    // Apart from the error flag this is the same answer as in the row "bound, 4114 and matching",
    // which switches at once. The row therefore shows that an error takes precedence over status
    // and code.
    auto errorAnswer = Answer(4, 4114, 1);
    errorAnswer->error = true;
    errorAnswer->errorCode = u"RA0001";
    errorAnswer->errorMessage = u"wrong";
    auto messageAnswer = Answer(1);
    messageAnswer->errorMessage = u"see ";
    messageAnswer->errorCode = u"X1";
    // The rows hold a unique_ptr and can be moved but not copied, so they are pushed one by one; a
    // braced initialiser list would need copies.
    std::vector<Case> cases;
    cases.push_back({"error", std::move(errorAnswer), false, {}, false});
    cases.push_back({"no real account, message", std::move(messageAnswer), false, {}, false});
    cases.push_back({"real accounts to bind", Answer(2), false, {"BindRealDlg 1"}, false});
    // Status 4 switches directly when the code is 4114 or 4108 and the password matches. If either
    // part is missing, as with 4114 and match 0 or with 4109 and match 1, the password is asked
    // for. A true result from ConfirmPassword does not make the handler itself switch.
    cases.push_back({"bound, 4114 and matching", Answer(4, 4114, 1), false, {}, true});
    cases.push_back({"bound, 4108 and matching", Answer(4, 4108, 1), false, {}, true});
    cases.push_back({"bound, 4114 not matching", Answer(4, 4114, 0), false, {"Confirm 90000001 81234567"}, false});
    cases.push_back({"bound, other code", Answer(4, 4109, 1), true, {"Confirm 90000001 81234567"}, false});
    cases.push_back({"unknown status", Answer(9), false, {}, false});
    for (Case& c : cases) {
        center.calls.clear();
        center.confirm = c.confirm;
        switchHooks.restartLink = 0;
        switchHooks.messages.clear();
        form->SetAccount(u"81234567");  // a switch before wrote the new account there
        dlg->HandlerSwitchDemo2Real(std::move(c.answer));
        std::vector<std::string> got;
        // The SetLoginInfo lines are left out of the comparison, so the table lists just the
        // dialogs that a row should bring up.
        for (const auto& call : center.calls)
            if (call.rfind("SetLoginInfo", 0) != 0) got.push_back(call);
        EXPECT_EQ(got, c.calls) << c.name;
        EXPECT_EQ(Switched(), c.switched) << c.name;
    }
    EXPECT_EQ(config->m_bDemo, false);  // the switches went to the real account
}

TEST_F(RealDemoTest, AnErrorOrAMessageIsShownToTheUser) {
    auto a = Answer(4, 4114, 1);
    a->error = true;
    a->errorCode = u"RA0001";
    a->errorMessage = u"wrong";
    // Error code and message go through the text for binding errors here. The second answer has no
    // error flag, and its message and code are simply joined: "see " and "X1" give "see X1".
    dlg->HandlerSwitchDemo2Real(std::move(a));
    auto b = Answer(1);
    b->errorMessage = u"see ";
    b->errorCode = u"X1";
    dlg->HandlerSwitchDemo2Real(std::move(b));
    // Real to demo: without code and message the web request's failure speaks.
    auto c = Answer(3);
    // The error flag is set while errorCode and errorMessage stay empty. The handler then falls
    // back on webError and words it like an unreadable web login reply.
    c->error = true;
    c->webResult = u"-1";
    c->webError = u"timeout";
    dlg->HandlerSwitchReal2Demo(std::move(c));
    EXPECT_EQ(switchHooks.messages, (std::vector<CString>{u"bind:RA0001/wrong", u"see X1",
                                                          u"login:NOT JSON FORMAT DATA/timeout"}));
    EXPECT_FALSE(Switched());
}

TEST_F(RealDemoTest, RealToDemoAnswers) {
    // Status 1 has a new demo account made, status 2 opens the dialog for binding a demo account,
    // and status 3 asks for the password and passes bind-real together with the server code.
    // 0x1007 is logged as 4103. Six answers give five lines, so one of the last two adds none.
    dlg->HandlerSwitchReal2Demo(Answer(1));
    dlg->HandlerSwitchReal2Demo(Answer(2, 4108));
    center.confirm = false;
    dlg->HandlerSwitchReal2Demo(Answer(3, 4114, 0));
    // A demo account bound already while the real one is not (0x1007): the dialog is told, so it
    // binds the demo account after the real one.
    dlg->HandlerSwitchReal2Demo(Answer(3, 0x1007, 1));
    dlg->HandlerSwitchReal2Demo(Answer(4));
    dlg->HandlerSwitchReal2Demo(Answer(6));
    EXPECT_EQ(center.calls, (std::vector<std::string>{"NewDemo uuid-1 81234567", "BindDemoDlg 1 81234567 4108",
                                                      "Confirm 81234567 90000001 bind-real code 4114",
                                                      "Confirm 81234567 90000001 bind-real code 4103",
                                                      "Confirm 81234567 81000001"}));
    EXPECT_FALSE(Switched());
    CString prompt;
    // The prompt is the text resource filled with the account of the answer; prompts[0] belongs to
    // the first Confirm line, since the two calls before it do not ask for a password.
    prompt.Format(LANG_TEXT(13631).GetString(), u"90000001");
    EXPECT_EQ(center.prompts[0], prompt);
    // One demo account, matching password and 4114: straight to the demo account.
    dlg->HandlerSwitchReal2Demo(Answer(3, 4114, 1));
    EXPECT_TRUE(Switched());
    EXPECT_TRUE(config->m_bDemo);
    EXPECT_EQ(form->GetAccount(), CString(u"90000001"));
    EXPECT_EQ(form->GetPassword(), CString(u"answer-pw"));
    EXPECT_EQ(dlg->GetAccountSwitchFlag(), 1);
}

TEST_F(RealDemoTest, NewDemoAccountSwitchesOrSaysItFailed) {
    // A missing answer record is accepted: the waiting display is taken down and nothing else
    // happens, neither a message nor a switch.
    dlg->HandlerNewDemo(nullptr);
    EXPECT_EQ(switchHooks.waits, std::vector<bool>{false});
    auto failed = Answer(5);
    dlg->HandlerNewDemo(std::move(failed));
    EXPECT_EQ(switchHooks.messages, std::vector<CString>{LANG_TEXT(13643)});
    EXPECT_FALSE(Switched());
    auto made = Answer(0);
    // Another account than the default of Answer, so that the check on the config proves the
    // number came from this record. Status 0 means success; status 5 above ends in the failure
    // text.
    made->account = u"90000077";
    dlg->HandlerNewDemo(std::move(made));
    EXPECT_TRUE(Switched());
    EXPECT_EQ(config->GetAccount(), CString(u"90000077"));
    EXPECT_TRUE(config->m_bDemo);
}

TEST_F(RealDemoTest, BindAnswers) {
    // Status non-zero with an account whose password differs: the password is confirmed.
    dlg->HandlerBindCustomer(Answer(1, 0, 0));
    // With a uuid and a code other than 4109: the person has no real account yet (asked already).
    auto noReal = Answer(1, 4114, 1, nullptr);
    // The flag says the user has already agreed, so no question comes up and the registration page
    // is opened straight away. The list of linked accounts is empty here, and the answer's own
    // account is passed in the place of the phone.
    noReal->asked = 1;
    dlg->HandlerBindCustomer(std::move(noReal));
    // Code 4109 or no uuid: the account centre binds.
    dlg->HandlerBindCustomer(Answer(1, 4109, 1, nullptr));
    EXPECT_EQ(center.calls, (std::vector<std::string>{"Confirm 81000001 81234567", "RegisterUrl 90000001 uuid-1",
                                                      "Bind uuid-1 81234567"}));
    EXPECT_EQ(opened, std::vector<CString>{center.registerUrl});
    // Status 0: switch to the real account at once, or confirm first.
    dlg->HandlerBindCustomer(Answer(0, 4108, 1));
    EXPECT_TRUE(Switched());
    EXPECT_EQ(config->GetAccount(), CString(u"81000001"));
    EXPECT_FALSE(config->m_bDemo);
}

TEST_F(RealDemoTest, NoRealAccountAsksFirstAndOpensOnlyWebAddresses) {
    switchHooks.answer = IDNO;
    // The last argument 0 means that the user has not been asked yet. On No neither an address is
    // requested nor a page opened.
    dlg->HandlerNoRealAccount(u"", u"", 0);
    EXPECT_EQ(switchHooks.messages, std::vector<CString>{LANG_TEXT(13603)});
    EXPECT_EQ(switchHooks.captions, std::vector<CString>{LANG_TEXT(13599)});
    EXPECT_EQ(switchHooks.types, std::vector<UINT>{MB_YESNO});
    EXPECT_TRUE(opened.empty());
    switchHooks.answer = IDYES;
    dlg->HandlerNoRealAccount(u"", u"uuid-2", 0);
    // The phone of the last query stands in for a missing one.
    EXPECT_EQ(center.calls.back(), "RegisterUrl 13900000000 uuid-2");
    EXPECT_EQ(opened, std::vector<CString>{center.registerUrl});
    // A registration address that is not a web address is never handed to the desktop.
    center.registerUrl = u"file:///etc/passwd";
    // The last argument 1 skips the question. The address is still requested, but as it begins
    // with file: it is not opened, and the count remains at the one page from before.
    dlg->HandlerNoRealAccount(u"138", u"uuid-3", 1);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RealDemoTest, BindingDialogMessagesSwitchAndClearTheirFlags) {
    // The binding dialogs report through posted messages, so a window is needed to receive them,
    // and each post takes effect in the PumpPending that follows it.
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    auto real = std::make_unique<RealDemoSwitchRequest>();
    real->real = 1;
    real->account = u"81000002";
    real->password = u"p1";
    // The request is moved into the message and belongs to the receiving handler afterwards; real
    // is empty from here on.
    platform::PostPayload(dlg->GetSafeHwnd(), WM_REALDEMO_SWITCH_REAL, 0, std::move(real));
    platform::PumpPending();
    EXPECT_EQ(config->GetAccount(), CString(u"81000002"));
    // The pending mark is cleared by kind: 1 after a binding of the real account and 2 after one
    // of the demo account. The second holds even when no switch takes place, as the next step
    // shows.
    EXPECT_EQ(center.calls.back(), "ClearPending 1");
    // The binding thread found no real account: the registration road, not a switch.
    center.noReal = true;
    // The switch before has raised the count. It goes back to 0 so that Switched() speaks for the
    // following message alone.
    switchHooks.restartLink = 0;
    auto none = std::make_unique<RealDemoSwitchRequest>();
    none->phone = u"13800000000";
    none->uuid = u"uuid-4";
    platform::PostPayload(dlg->GetSafeHwnd(), WM_REALDEMO_SWITCH_DEMO, 0, std::move(none));
    platform::PumpPending();
    EXPECT_FALSE(Switched());
    EXPECT_EQ(center.Count("RegisterUrl 13800000000 uuid-4"), 1);
    EXPECT_EQ(center.Count("ClearNoReal"), 1);
    EXPECT_EQ(center.calls.back(), "ClearPending 2");
    // A demo binding switches to the demo account.
    auto demo = std::make_unique<RealDemoSwitchRequest>();
    // The real member is left untouched, which makes this a switch to demo; the log shows it as
    // the 0 behind the account in "SetLoginInfo 90000003 0".
    demo->account = u"90000003";
    demo->password = u"p2";
    platform::PostPayload(dlg->GetSafeHwnd(), WM_REALDEMO_SWITCH_DEMO, 0, std::move(demo));
    platform::PumpPending();
    EXPECT_TRUE(Switched());
    EXPECT_TRUE(config->m_bDemo);
    EXPECT_EQ(center.Count("SetLoginInfo 90000003 0"), 1);
    // An answer record posted by the account centre is taken over and handled.
    platform::PostPayload(dlg->GetSafeHwnd(), WM_REALDEMO_NEWDEMO_RESULT, 0, Answer(3));
    platform::PumpPending();
    EXPECT_EQ(switchHooks.messages.back(), LANG_TEXT(13643));
}

}  // namespace

#include "Gold/GoldTrader/ConfigCenterReply.h"

namespace {

TEST(ConfigCenterReplyParse, MembersAsTextWhateverTheirJsonType) {
    // One row: the reply body, whether it must count as a JSON object, and the four texts read
    // from it. Members that are missing or of the wrong kind are expected as empty text.
    struct Case {
        const char* name;
        const char* body;
        bool json;
        const char *mobile, *demo, *code, *message;
    };
    // Whole numbers become their digits, up to 18446744073709551615, the largest unsigned 64-bit
    // value, so a long customer number is not rounded. A fraction such as 1.5 is not a customer
    // number and stays empty. Of several errors the first one counts. Members of the wrong shape
    // leave json true, while a top-level array or unreadable text makes it false.
    const Case cases[] = {
        {"linked", R"({"mobilePhone":"138","relatedCustomer":{"demoCustomerNumber":81234567}})", true, "138", "81234567", "", ""},
        {"number as text", R"({"mobilePhone":"138","relatedCustomer":{"demoCustomerNumber":"900"}})", true, "138", "900", "", ""},
        {"huge number", R"({"relatedCustomer":{"demoCustomerNumber":18446744073709551615}})", true, "", "18446744073709551615", "", ""},
        {"errors", R"({"errors":[{"code":"RA0001","message":"错"},{"code":"x"}]})", true, "", "", "RA0001", "错"},
        {"numeric code", R"({"errors":[{"code":1026}]})", true, "", "", "1026", ""},
        {"wrong shapes", R"({"mobilePhone":{},"relatedCustomer":[1],"errors":{"code":"1"}})", true, "", "", "", ""},
        {"fraction", R"({"relatedCustomer":{"demoCustomerNumber":1.5}})", true, "", "", "", ""},
        {"array", "[]", false, "", "", "", ""},
        {"empty", "", false, "", "", "", ""},
        {"garbage", "<html>502</html>", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        const ConfigCenterReply r = ParseConfigCenterReply(c.body);
        EXPECT_EQ(r.json, c.json) << c.name;
        EXPECT_EQ(Narrow(r.mobilePhone), c.mobile) << c.name;
        EXPECT_EQ(Narrow(r.demoCustomerNumber), c.demo) << c.name;
        EXPECT_EQ(Narrow(r.errorCode), c.code) << c.name;
        EXPECT_EQ(Narrow(r.errorMessage), c.message) << c.name;
    }
}

}  // namespace

namespace {

// A server text nested past the JSON reader's depth limit makes jsoncpp throw even through its
// non-throwing reader; both readers must refuse it quietly instead of ending the program.
TEST(ServerJsonTexts, NestingPastTheDepthLimitIsRefusedWithoutThrowing) {
    // Both texts open brackets without closing them, so they are invalid at every depth and even
    // the shallowest one must be refused. The depths change how the reader fails, by an ordinary
    // parse error or by an exception.
    for (const std::size_t depth : {std::size_t{199}, std::size_t{210}, std::size_t{5000}}) {
        const std::string arrays(depth, '[');
        // Nests through the member "data", the one ParsePushNotice looks into, so that objects are
        // covered as well as arrays. For a depth of 2 the text would be {"data":{"data": and
        // nothing more.
        const std::string objects = [&] {
            std::string s;
            for (std::size_t i = 0; i < depth; ++i) s += "{\"data\":";
            return s;
        }();
        for (const std::string& text : {arrays, objects}) {
            ConfigCenterReply r;
            EXPECT_NO_THROW(r = ParseConfigCenterReply(text)) << depth;
            EXPECT_FALSE(r.json) << depth;
            PushNotice notice;
            // Starts as true so that a call which throws, and so assigns nothing, fails the check
            // for false as well.
            bool parsed = true;
            EXPECT_NO_THROW(parsed = ParsePushNotice(text, notice)) << depth;
            EXPECT_FALSE(parsed) << depth;
        }
    }
}

}  // namespace
