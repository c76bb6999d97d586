// The web clients against the demo broker's web services over HTTPS, trusting only the test CA
// the broker made: domain failover, the login-API token, the version check, the account centre,
// and what a delaying or refusing service does to them.
#include <gtest/gtest.h>

#include "VelmoraLoginWebServices.h"

#include "EventWait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "data/State.h"
#include "platform/OpenLink.h"
#include "platform/WndTestUtil.h"
#include "platform/WorkerThread.h"
#include "sim/web/WebServer.h"
#include "web/AdPictureMgr.h"
#include "web/DlgDomainUpdateMgr.h"
#include "web/LoginApi.h"
#include "web/PortalLogin.h"
#include "web/PortfolioSync.h"
#include "web/RealDemoCenter.h"
#include "web/RealDemoLogic.h"
#include "web/WebFixture.h"
#include "ZPStatusBar.h"
#include "lang/TextRes.h"

namespace {

// A loopback port with nothing listening on it.
int DeadPort() {
    // Binding to port 0 lets the kernel pick a free port, getsockname tells which one it picked,
    // and closing the socket frees it. There is no listen call, so a connection to that port finds
    // no service there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zero initialisation matters: sin_port stays 0, and that is the request for a port of the
    // kernel's choice.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the size of the buffer and writes back the size it used, so it
    // must be set before the call.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // sin_port is in network byte order, while callers put the number into host:port text in
    // decimal.
    return ntohs(a.sin_port);
}

}  // namespace

// Gives each test a demo web server of its own and client settings that point at it. The clients
// are process-wide singletons, so state one test leaves in them reaches the next unless TearDown
// or the test itself clears it.
class WebServicesEndToEnd : public WebFixture {
protected:
    // The order counts: the configuration is written from the started server, and the security
    // settings are loaded only after that, because WriteWebConfig is what puts the ca_file entry
    // into security.ini. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        WebFixture::SetUp();
        server = std::make_unique<sim::WebServer>(sim::WebOptions());
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(sim::WriteWebConfig(dir.string(), *server));
        CString error;
        ASSERT_TRUE(CSecuritySettings::Instance().Load(CString((dir / "config/security.ini").string().c_str()), &error));
        // Done after the files are written, so a configuration object built earlier does not carry
        // on with what it read before.
        CClientConfig::ReleaseInstance();
        // Long enough for a sanitized program and server on a busy machine; a reply ends the wait.
        SetHttpTimeouts(20000, 20000, 40000);
    }
    // Workers are ended or waited for first and their posted results are pumped next, both while
    // the server still exists. Destroying the server earlier would break requests that are still
    // running.
    void TearDown() override {
        CDomainUpdateMgr::ReleaseInstance();  // ends a version query worker that still waits
        platform::WaitForWorkerThreads(15000);
        platform::PumpPending();
        // The hook set by the mobile login test refers to a local vector of that test, so it must
        // not stay in the singleton for later tests.
        CRealDemoLogic::GetInstance()->onLoginByPhone = nullptr;
        server.reset();
        SetHttpTimeouts(0, 0, 0);
        WebFixture::TearDown();
    }
    // Host and port without a scheme, which is the form the entries of listDomain take. TlsBaseUrl
    // is used where a full address is wanted.
    std::string Live() const { return "localhost:" + std::to_string(server->TlsPort()); }

    // Made anew in each SetUp, so the request counts that the tests compare start from zero and do
    // not depend on the order of tests.
    std::unique_ptr<sim::WebServer> server;
};

// The same address is fetched twice and only the CA setting changes in between, so the second
// failure comes from trust and not from the service being away.
TEST_F(WebServicesEndToEnd, BrokerConfigurationIsTrustedOverHttps) {
    std::string body;
    int length = 0;
    ASSERT_EQ(HttpRequest(nullptr, (server->TlsBaseUrl() + "/").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_EQ(body, "kvz3-sim");
    // Without the broker's CA the same service is refused.
    CSecuritySettings::Instance().SetCaFile(CString());
    // Any result other than 0 will do, as 0 is what HttpRequest returns for a completed request.
    EXPECT_NE(HttpRequest(nullptr, (server->TlsBaseUrl() + "/").c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
}

TEST_F(WebServicesEndToEnd, ConfigurationPutsTheCaWhereTheTrustSettingPoints) {
    // An installation that names its own CA file gets the broker's CA there.
    const auto other = kvz3test::MakeTempDir("webcfg");
    // Must exist before WriteWebConfig runs, since the ca_file entry already in it decides where
    // the CA goes.
    kvz3test::WriteFile(other / "config/security.ini", "[tls]\nca_file=certs/extra-ca.pem\n");
    ASSERT_TRUE(sim::WriteWebConfig(other.string(), *server));
    EXPECT_EQ(kvz3test::ReadFile(other / "certs/extra-ca.pem"), server->Certs().caCertPem);
    // The default file would show that the existing setting had been passed over or that the CA
    // was written twice.
    EXPECT_FALSE(std::filesystem::exists(other / "config/kvz3-sim-ca.pem"));
    EXPECT_EQ(kvz3test::ReadFile(other / "kvz3sim.pem"), server->Certs().paramPublicPem);
    // This directory is separate from the fixture's own, so the test removes it itself.
    std::filesystem::remove_all(other);
    // Without one, the setting is made and the CA written beside the configuration.
    EXPECT_NE(Read("config/security.ini").find("ca_file=config/kvz3-sim-ca.pem"), std::string::npos);
    EXPECT_EQ(Read("config/kvz3-sim-ca.pem"), server->Certs().caCertPem);
}

// The list offers a dead domain first and the live one second. The cycle has to pass over the
// first, adopt the second, build the redirect address from it and take over the trade domain
// replacement sent in the same reply.
TEST_F(WebServicesEndToEnd, DomainFailoverAdoptsTheFirstAnsweringDomain) {
    const std::string dead = "localhost:" + std::to_string(DeadPort());
    // Both configured addresses start out dead, so the live address seen later can only have come
    // from the downloaded list.
    SetIni("config/zpclt.ini", u"domain", u"domain-src", dead);
    SetIni("config/zpsvrdemo.ini", u"NEWS", u"redirect", "https://" + dead);
    // With ports 40001 and 40002 for the dead and the live service, listDomain becomes
    // ["localhost:40001","localhost:40002"]. TDomainRP holds the old name, a comma and the new
    // name, as the ReplaceTradeDomain check below shows.
    server->SetDomainListReply(R"({"LoopDomainCount":2,"TDomainRP":"gw.old.example,gw.new.example","listDomain":[")" + dead +
                               R"(",")" + Live() + R"("]})");
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    mgr->ReloadListUrl();
    mgr->GetWnd()->m_nVersionWaitMs = 60000;  // the version query is another test's
    mgr->RunCycle();
    // Probe results reach the manager through the message queue, so the test must pump messages
    // while it waits. A plain sleep would leave the live domain unchanged.
    ASSERT_TRUE(platform::PumpUntil([&] { return mgr->GetLiveDomain() == CString(Live().c_str()); }, kEventWaitMs));
    EXPECT_EQ(mgr->GetRedirectUrl(), CString(server->TlsBaseUrl().c_str()));
    EXPECT_EQ(mgr->ReplaceTradeDomain(u"gw.old.example"), CString(u"gw.new.example"));
    // A LoopDomainCount of 2 leaves 2 cycles after this one: the cycle that fetched the list is
    // not taken off the count.
    EXPECT_EQ(mgr->GetCyclesLeft(), 2);
    EXPECT_EQ(server->Requests("/domain/list"), 1);
    EXPECT_EQ(server->Requests("/"), 1);  // the dead domain was never answered
}

// With a single candidate that does not answer, the manager still settles on that candidate
// instead of ending up without a live domain.
TEST_F(WebServicesEndToEnd, NoAnsweringDomainKeepsTheFirstCandidate) {
    const std::string dead = "localhost:" + std::to_string(DeadPort());
    server->SetDomainListReply(R"({"listDomain":[")" + dead + R"("]})");
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    mgr->ReloadListUrl();
    mgr->GetWnd()->m_nVersionWaitMs = 60000;
    mgr->RunCycle();
    ASSERT_TRUE(platform::PumpUntil([&] { return mgr->GetLiveDomain() == CString(dead.c_str()); }, kEventWaitMs));
    EXPECT_EQ(mgr->GetCyclesLeft(), 0);  // no LoopDomainCount: the cycles end
}

// Follows the number of list downloads: 1 after the first RunCycle, 2 after the timer tick under
// -1, 3 after the second RunCycle, and still 3 after the tick under 0.
TEST_F(WebServicesEndToEnd, LoopCountDecidesWhetherTimerTicksRunCycles) {
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    mgr->ReloadListUrl();
    mgr->GetWnd()->m_nVersionWaitMs = 60000;
    auto cycles = [&] { return server->Requests("/domain/list"); };
    server->SetDomainListReply(R"({"LoopDomainCount":-1,"listDomain":[")" + Live() + R"("]})");
    mgr->RunCycle();
    // Read straight after RunCycle without pumping, so the list reply has been taken in by the
    // time the call returns. Only the probing of the domains goes on afterwards.
    EXPECT_EQ(mgr->GetLoopCount(), -1);
    mgr->OnCycleTimer();  // without end: another cycle
    ASSERT_TRUE(platform::PumpUntil([&] { return cycles() == 2 && mgr->GetLiveDomain() == CString(Live().c_str()); }, kEventWaitMs));
    // The condition is never true, so this pumps for the full 300 ms. Results of the second cycle
    // that come late are dealt with before the server's reply changes.
    platform::PumpUntil([] { return false; }, 300);  // that cycle's probe and results
    server->SetDomainListReply(R"({"LoopDomainCount":0,"listDomain":[")" + Live() + R"("]})");
    mgr->RunCycle();
    EXPECT_EQ(mgr->GetCyclesLeft(), 0);
    mgr->OnCycleTimer();  // 0: no further cycle
    // That something does not happen can only be shown by giving it time: a wrongly started cycle
    // has half a second to reach the server before the count is read.
    platform::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(cycles(), 3);
}

// Follows one login through three services: the default portfolio is requested, a token is
// fetched, and the sid from that token then opens the user's own portfolio.
TEST_F(WebServicesEndToEnd, TokenFetchHandsTheSidToThePortfolio) {
    // The sign-in address is built from this account and password, so they must be set before
    // BuildRequestUrl or RequestLoginApiToken is called.
    CRealDemoLogic::GetInstance()->SetLoginInfo(u"", u"86000001", u"demo1234", 0, 0);
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    CLoginApi* api = CLoginApi::GetInstance();
    // The login API object outlives single tests. A token still held from before would satisfy the
    // wait below at once.
    api->SetHeld(false);
    ASSERT_EQ(api->GetNotifyWnd(), mgr->GetHwnd());
    const CString url = api->BuildRequestUrl();
    EXPECT_EQ(url.Find(u"password"), -1);  // the credentials travel encrypted only
    // The login's steps as the login window takes them: the default portfolio, then a fresh
    // token for cookie 1, asked for once.
    const int tokensBefore = server->Requests("/loginApi");
    CVelmoraLoginWebServices web;
    web.StartPortfolioDownload(1, 1);
    web.RequestLoginApiToken();
    ASSERT_TRUE(platform::PumpUntil([&] { return api->Token().held; }, kEventWaitMs));
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(api->Token().sid.rfind("sid-", 0), 0u);
    EXPECT_EQ(api->Token().userId, "86000001");
    EXPECT_TRUE(api->IsValid());
    // Cookie 1 fetches the user's portfolio with that sid.
    ASSERT_TRUE(platform::PumpUntil([&] { return server->Requests("/collections/findOne") == 1; }, kEventWaitMs));
    // The server counts a request before the client has read the reply, so the list needs a wait
    // of its own after the count reaches 1.
    ASSERT_TRUE(platform::PumpUntil([&] { return CPortfolioSync::GetInstance()->GetDefaultList().size() == 2; }, kEventWaitMs));
    EXPECT_EQ(server->Requests("/publicCollections/query"), 1);
    // Checked last, once the portfolio has arrived, so that a second token request made along the
    // way would be counted too.
    EXPECT_EQ(server->Requests("/loginApi"), tokensBefore + 1) << "one token request per login";
}

// Replies that cannot be read keep what the program had and tell the user: each service puts its
// own line on the status bar (posted to the windows that watch the connection states).
TEST_F(WebServicesEndToEnd, UnreadableRepliesTellTheUserWhichServiceFailed) {
    // Registered with CState, this window receives the same WM_DATA_UPDATE messages as the
    // program's own windows.
    RecordingWnd watcher;
    ASSERT_TRUE(watcher.CreatePopup());
    watcher.Watch({WM_DATA_UPDATE});
    CState::GetInstance()->AddWnd(watcher.GetSafeHwnd());
    // Goes through everything recorded since the start and clears nothing. The count therefore
    // rises by one for each failing service, 1, 2 and 3, and back() is the newest notice.
    auto notices = [&] {
        std::vector<LPARAM> ids;
        for (const Seen& s : watcher.seen)
            if (s.msg == WM_DATA_UPDATE && s.w == static_cast<WPARAM>(DU_WEB_REPLY_REFUSED)) ids.push_back(s.l);
        return ids;
    };
    CDomainUpdateMgr* mgr = CDomainUpdateMgr::GetInstance();
    CDlgDomainUpdateMgr* wnd = mgr->GetWnd();
    int prompts = 0;
    // Counts the prompts and answers IDCANCEL, so an offer made by mistake would show up in the
    // count without starting an update.
    wnd->m_promptHook = [&](const CString&, const CString&, UINT) { return ++prompts, IDCANCEL; };
    // Every JSON answer malformed in turn: the first cut short, the next of the wrong types.
    server->SetMalformedAll(true);
    // A version is really on offer, which gives the zero prompt count its meaning: only the
    // damaged reply keeps the user from being asked.
    server->SetVersion("9.0.1", 1, "", "");
    wnd->QueryVersion();
    ASSERT_TRUE(platform::PumpUntil([&] { return notices().size() == 1; }, kEventWaitMs));
    EXPECT_EQ(notices().back(), 41908) << "the update check";
    EXPECT_EQ(prompts, 0) << "nothing offered from a reply cut short";

    CRealDemoLogic::GetInstance()->SetLoginInfo(u"", u"86000001", u"demo1234", 0, 0);
    CLoginApi* api = CLoginApi::GetInstance();
    api->SetHeld(false);
    api->RequestToken(7);
    ASSERT_TRUE(platform::PumpUntil([&] { return notices().size() == 2; }, kEventWaitMs));
    EXPECT_EQ(notices().back(), 41900) << "the web sign-in";
    EXPECT_FALSE(api->Token().held);

    // A domain list cut short: the addresses in use stay.
    server->SetMalformedAll(false);
    // The text breaks off inside the first domain name. General damage is switched off just
    // before, so the manager gets exactly this string.
    server->SetDomainListReply(R"({"LoopDomainCount":1,"listDomain":[")");
    mgr->ReloadListUrl();
    wnd->m_nVersionWaitMs = 60000;
    // Taken after ReloadListUrl, so the comparison below covers only what the cycle itself
    // changes.
    const CString before = mgr->GetRedirectUrl();
    mgr->RunCycle();
    ASSERT_TRUE(platform::PumpUntil([&] { return notices().size() == 3; }, kEventWaitMs));
    EXPECT_EQ(notices().back(), 41912) << "the service addresses";
    EXPECT_EQ(mgr->GetRedirectUrl(), before);
    // The hook refers to the local counter, while the manager's window lives on until TearDown.
    wnd->m_promptHook = nullptr;
    // Taken off the list before the window is destroyed, so that CState does not go on posting to
    // a handle that is no longer valid.
    CState::GetInstance()->RemoveWnd(watcher.GetSafeHwnd());
    watcher.DestroyWindow();
}

// The status line's note about the web sign-in tells how its last attempt went: an unreadable
// reply is told, a later readable one takes the note away, and one that is not answered at all
// says so instead of the unreadable reply of before.
TEST_F(WebServicesEndToEnd, TheStatusLinesSignInNoteTellsTheLastAttempt) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzTest", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 40), nullptr, 0));
    CZPStatusBar bar;
    ASSERT_TRUE(bar.Create(&parent));
    ASSERT_TRUE(bar.Init());
    bar.MoveWindow(0, 0, 1200, CZPStatusBar::kHeight);
    CRealDemoLogic::GetInstance()->SetLoginInfo(u"", u"86000001", u"demo1234", 0, 0);
    CLoginApi* api = CLoginApi::GetInstance();
    // 41900 is the text of the notice for an unreadable web sign-in reply, and 41952 the one for
    // no answer at all. The two must differ for the refusing step to prove anything.
    const std::string unreadable = CStringToUtf8(LANG_TEXT(41900)), noAnswer = CStringToUtf8(LANG_TEXT(41952));
    // The order of the rows is part of the test. Refusing comes right after a malformed reply, so
    // one note must replace the other, and each plain row follows a failure, so a note must
    // disappear.
    const struct {
        const char* broker;
        bool malformed, refuse;
        std::string shown;
    } steps[] = {
        {"malformed", true, false, unreadable},
        {"plain", false, false, ""},
        {"malformed again", true, false, unreadable},
        {"refusing", false, true, noAnswer},
        {"plain again", false, false, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.broker);
        server->SetMalformedAll(step.malformed);
        server->SetRefuse(step.refuse);
        // Drops the token that a plain step obtained, so the held check at the end of the round
        // speaks for this attempt alone.
        api->SetHeld(false);
        api->RequestToken(7);
        std::string shown;
        // An EXPECT and not an ASSERT, so a wrong note in one step is reported with the text last
        // shown and the remaining steps still run.
        EXPECT_TRUE(platform::PumpUntil(
            [&] {
                shown = CStringToUtf8(bar.GetNoticeText());
                return shown == step.shown;
            },
            kEventWaitMs))
            << shown;
        EXPECT_EQ(api->Token().held, !step.malformed && !step.refuse);
    }
    server->SetRefuse(false);
    server->SetMalformedAll(false);
    // The bar is a child of the parent window and is taken down first, while its parent still
    // exists.
    bar.DestroyWindow();
    parent.DestroyWindow();
}

// Several clients sign in on one path with different parameters; each takes the bad kinds from
// the first, so which of them asks first does not decide which bad reply the web sign-in gets.
TEST_F(WebServicesEndToEnd, MalformedRepliesRotatePerKindOfRequest) {
    // A kind is the path together with the names of its parameters; their values and order do not
    // count. Each kind has its own rotation: first a reply cut short, then one with wrong types.
    server->SetMalformedAll(true);
    auto get = [&](const std::string& target) {
        std::string body;
        int length = 0;
        // The damage is in the body only, so the request itself must still succeed.
        EXPECT_EQ(HttpRequest(nullptr, (server->TlsBaseUrl() + target).c_str(), nullptr, &body, &length, FALSE, FALSE), 0) << target;
        return body;
    };
    const std::string whole = R"({"code":"fail","msg":"param"})";
    // The whole reply has 29 characters and 29 / 2 is 14, so the cut one is {"code":"fail" with no
    // closing brace.
    const std::string cut = whole.substr(0, whole.size() / 2);
    EXPECT_EQ(get("/loginApi?param=x"), cut);
    // The same parameter name with another value is the second request of its kind. The code is
    // now the number 17 where a string belongs.
    EXPECT_NE(get("/loginApi?param=y").find("\"code\":17"), std::string::npos) << "the second of a kind: wrong types";
    EXPECT_EQ(get("/loginApi?apiUser=u&param=x"), cut) << "another kind on the same path starts from the first";
    EXPECT_NE(get("/loginApi?param=z&apiUser=v").find("\"code\":17"), std::string::npos) << "parameter order does not make a new kind";
}

TEST_F(WebServicesEndToEnd, VersionCheckStartsTheUpdaterWithTheChecksum) {
    // A SHA-256 in hex has 64 digits, so this has the right form. The updater is not really
    // started here and the value only has to be passed on unchanged.
    const std::string sha(64, 'c');
    server->SetVersion("9.0.1", 2, server->TlsBaseUrl() + "/release/kvz3.zip", sha);
    CDlgDomainUpdateMgr* wnd = CDomainUpdateMgr::GetInstance()->GetWnd();
    std::vector<CString> args;
    int exits = 0;
    wnd->m_promptHook = [](const CString&, const CString&, UINT) { return IDOK; };
    // Stands in for launching the updater: it keeps the arguments and returns a made-up result,
    // after which the exit hook is expected to run.
    wnd->m_startHook = [&](const CString&, const std::vector<CString>& a) {
        args = a;
        return 99LL;
    };
    // Counts the request to exit, which would otherwise concern the test program itself.
    wnd->m_exitHook = [&] { ++exits; };
    wnd->QueryVersion();
    // Leaving the program comes after the updater's start, so once this holds the arguments have
    // been recorded.
    ASSERT_TRUE(platform::PumpUntil([&] { return exits == 1; }, kEventWaitMs));
    // An ASSERT, because the checks below index up to args[6].
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[2], CString(u"-version:9.0.1"));
    EXPECT_EQ(args[3], CString(("-url:" + server->TlsBaseUrl() + "/release/kvz3.zip").c_str()));
    EXPECT_EQ(args[6], CString(("-sha256:" + sha).c_str()));
    EXPECT_NE(Read("updateInfo.html").find("Demo broker release<p/>Quotes"), std::string::npos);
}

TEST_F(WebServicesEndToEnd, MobileLoginFindsTheRealAccount) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    std::vector<PhoneLoginResult> got;
    logic->onLoginByPhone = [&](HWND, std::unique_ptr<PhoneLoginResult> r) {
        // The result is copied, since the unique_ptr frees it when the hook returns.
        got.push_back(*r);
        return 0;
    };
    logic->StartPhoneLoginQuery(u"13800000000", u"demo1234", nullptr);
    // Waits for the worker to end as well as for the result, so no thread is left running into the
    // checks or into TearDown.
    ASSERT_TRUE(platform::PumpUntil([&] { return platform::RunningWorkerThreads() == 0 && !got.empty(); }, kEventWaitMs));
    EXPECT_EQ(got[0].ret, 0);
    EXPECT_EQ(got[0].status, 0x10);
    EXPECT_EQ(got[0].account, "86000001");
    EXPECT_EQ(got[0].demoAccount, "9000001");
    // 0x100C is 4108 in decimal, the server code the session window test expects for the same pair
    // of accounts.
    EXPECT_EQ(got[0].accountsCode, 0x100C);
}

// A window that keeps what is posted to it.
class Inbox : public CWnd {
public:
    // Creates its window at once, as the bind worker needs a real handle to post its answer to.
    Inbox() { CreateEx(0, u"KvzInbox", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }
    // Destroyed here and not left to the base class, so that messages sent during destruction
    // still find this class's WindowProc and its vectors.
    ~Inbox() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_BIND_REAL_REPLY || message == WM_BIND_DEMO_REPLY) {
            codes.push_back(static_cast<int>(wParam));
            // lParam carries an allocated result, and TakePayload hands its ownership to this
            // window. The code is stored even without a payload, so codes and binds share an index
            // only as long as each message brings one.
            if (auto r = platform::TakePayload<BindResult>(lParam)) binds.push_back(*r);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> codes;
    std::vector<BindResult> binds;
};

// Covers an accepted bind, a refused bind and the opening of a demo account. The binds answer by
// posted message, while the demo account is reported through a hook.
TEST_F(WebServicesEndToEnd, BindingAndDemoAccountOpening) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    Inbox inbox;
    logic->StartBind(u"86000002", u"pw", true, inbox.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return !inbox.binds.empty(); }, kEventWaitMs));
    EXPECT_EQ(inbox.codes[0], 0);
    EXPECT_EQ(inbox.binds[0].status, 0);
    EXPECT_TRUE(inbox.binds[0].isReal);
    EXPECT_EQ(inbox.binds[0].account, "86000002");
    EXPECT_EQ(logic->bindResult.account, "86000002");
    EXPECT_EQ(logic->realBindPending, 1);
    // An account that is not a number is refused, yet an answer is still posted: code -5, with the
    // service's own error code in the payload.
    logic->StartBind(u"not-a-number", u"pw", false, inbox.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return inbox.binds.size() == 2; }, kEventWaitMs));
    EXPECT_EQ(inbox.codes[1], -5);
    EXPECT_EQ(inbox.binds[1].errCode, "RA0002");

    std::vector<NewDemoResult> demos;
    logic->onNewDemo = [&](HWND, std::unique_ptr<NewDemoResult> r) {
        demos.push_back(*r);
        return 0;
    };
    logic->companyId = 1;
    // Works within the call: the hook is cleared on the next line and the result is read without
    // pumping.
    logic->NewDemoAccount("5b2c7e1a-sim-0001", 1, "", "13800000000");
    logic->onNewDemo = nullptr;
    ASSERT_EQ(demos.size(), 1u);
    EXPECT_EQ(demos[0].status, 0);
    EXPECT_EQ(demos[0].demoAccount, "7000001");
    EXPECT_FALSE(demos[0].password.empty());
}

// The address must hide the password and still be understood by the service, so it is fetched here
// the way a browser would open it.
TEST_F(WebServicesEndToEnd, WebLoginAddressIsAcceptedByTheService) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    const CString url = logic->GeneralLoginConfigCenterUrl(u"86000001", u"demo1234", 1);
    ASSERT_FALSE(url.IsEmpty());
    EXPECT_EQ(url.Find(u"demo1234"), -1);
    std::string body;
    int length = 0;
    ASSERT_EQ(HttpRequest(nullptr, CStringToUtf8(url).c_str(), nullptr, &body, &length, FALSE, FALSE), 0);
    EXPECT_NE(body.find("\"code\":\"success\""), std::string::npos) << body;
}

TEST_F(WebServicesEndToEnd, RefusingCentreReportsTheTransportCode) {
    server->SetRefuse(true);
    std::string reply;
    int length = 0;
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    // Runs on the calling thread, so its result and the transport fields of the logic object can
    // be read at once.
    const int rc = logic->PostCenter(u"mobileNo=1&password=2", &reply, &length);
    EXPECT_NE(rc, 0);
    // The stored code is the request's result plus 3000, and the text ends with it in brackets. A
    // result of 28 would be stored as 3028, with a text ending in (3028).
    EXPECT_EQ(logic->transportCode, rc + 3000);
    const std::string suffix = "(" + std::to_string(rc + 3000) + ")";
    // Without this check a shorter text would make the subtraction below wrap around, and substr
    // would throw instead of the test failing clearly.
    ASSERT_GE(logic->transportText.size(), suffix.size());
    EXPECT_EQ(logic->transportText.substr(logic->transportText.size() - suffix.size()), suffix);
}

TEST_F(WebServicesEndToEnd, SlowServiceTimesOutInsteadOfHanging) {
    // The delay of 6000 ms is longer than each of the limits set next, so the client gives up
    // before the reply comes. TearDown resets the limits.
    server->SetDelayMs(6000);
    SetHttpTimeouts(1000, 1000, 1500);
    std::string body;
    int length = 0;
    EXPECT_EQ(HttpRequest(nullptr, (server->TlsBaseUrl() + "/").c_str(), nullptr, &body, &length, FALSE, FALSE), 28);
}

TEST_F(WebServicesEndToEnd, PortalAndAdvertisementPictures) {
    std::vector<CString> opened;
    // Catches the links the program would open in a browser. It refers to a local vector and is
    // therefore removed once the address has been caught.
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(u); });
    PortalRequest r = CPortalLogin::GetInstance()->MakeRequest(0, nullptr);
    r.account = "86000001";
    // The ampersand is chosen on purpose: unescaped it would end the password parameter, so it has
    // to appear as %26.
    r.password = "p&w";
    r.owner = CPortalLogin::GetInstance();
    EXPECT_NE(CPortalLogin::ApiUrl(r).find("password=p%26w"), std::string::npos);
    // Called directly instead of on a worker. It gets a copy, because r is still needed for the
    // length check below.
    CPortalLogin::Thread(std::make_unique<PortalRequest>(r));
    ASSERT_TRUE(platform::PumpUntil([&] { return !opened.empty(); }, kEventWaitMs));
    // The token must follow the report address directly, so the position of ?token= equals the
    // length of that address.
    EXPECT_EQ(opened[0].Find(u"?token="), static_cast<int>(r.reportUrl.size()));
    platform::SetOpenWebLinkHook(nullptr);

    CAdPictureMgr* ads = CAdPictureMgr::GetInstance();
    ads->Download(nullptr);
    CString title, link, path;
    // Read right after Download without pumping, so the pictures are in place when that call
    // returns.
    ASSERT_TRUE(ads->GetPicture(100, 0, title, link, path));
    EXPECT_EQ(title, CString(u"login"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ad/100.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ad/101(demo).png"));
}

// The session window's view of the account centre: its requests and the answers it reads.
class SessionInbox : public CWnd {
public:
    SessionInbox() { CreateEx(0, u"KvzSessionInbox", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }
    ~SessionInbox() override { DestroyWindow(); }
    // Each payload is taken over from lParam and copied into the vector for its kind. Messages not
    // listed go on to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_REALDEMO_REAL2DEMO_RESULT:
        case WM_REALDEMO_DEMO2REAL_RESULT:
        case WM_REALDEMO_BIND_RESULT:
        case WM_REALDEMO_NEWDEMO_RESULT:
            // Four messages share one payload type, so the message is stored beside the answer. It
            // alone tells which query was answered.
            if (auto a = platform::TakePayload<RealDemoAnswer>(lParam)) answers.emplace_back(message, *a);
            return 0;
        case WM_REALDEMO_SWITCH_REAL:
        case WM_REALDEMO_SWITCH_DEMO:
            if (auto r = platform::TakePayload<RealDemoSwitchRequest>(lParam)) switches.push_back(*r);
            return 0;
        case WM_REALDEMO_WEBLOGIN_SWITCH:
            if (auto r = platform::TakePayload<RealDemoWebReply>(lParam)) web.push_back(*r);
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
    std::vector<std::pair<UINT, RealDemoAnswer>> answers;
    std::vector<RealDemoSwitchRequest> switches;
    std::vector<RealDemoWebReply> web;
};

TEST_F(WebServicesEndToEnd, SessionWindowSwitchesThroughTheAccountCentre) {
    // Declared before the centre, so it is destroyed after it and the handle stays valid for as
    // long as the centre exists.
    SessionInbox session;
    CRealDemoCenter center(session.m_hWnd);
    // The web login names the person behind the account.
    center.StartWebLogin(center.GeneralLoginConfigCenterUrl(u"86000001", u"demo1234", 1), session.m_hWnd,
                         WM_REALDEMO_WEBLOGIN_SWITCH, RDW_SWITCH);
    ASSERT_TRUE(platform::PumpUntil([&] { return !session.web.empty(); }, kEventWaitMs));
    EXPECT_EQ(session.web[0].httpStatus, 200);
    EXPECT_NE(session.web[0].body.find("\"mobilePhone\":\"13800000000\""), std::string::npos);
    // Real to demo: the bound demo account, matching, code 0x100C (switch without asking).
    center.QueryCustomer(u"13800000000", u"demo1234", 1, session.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return session.answers.size() == 1; }, kEventWaitMs));
    EXPECT_EQ(session.answers[0].first, WM_REALDEMO_REAL2DEMO_RESULT);
    EXPECT_EQ(session.answers[0].second.status, 3);
    EXPECT_EQ(session.answers[0].second.account, CString(u"9000001"));
    // The decimal form of 0x100C: 4096 + 12 = 4108.
    EXPECT_EQ(session.answers[0].second.serverCode, 4108);
    // An ASSERT, since the next check reads the first entry and an empty list has none.
    ASSERT_EQ(session.answers[0].second.accounts.size(), 1u);
    EXPECT_EQ(session.answers[0].second.accounts[0].matchPassword, 1);
    EXPECT_FALSE(session.answers[0].second.error);
    // Demo to real.
    center.QueryCustomer(u"13800000000", u"demo1234", 2, session.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return session.answers.size() == 2; }, kEventWaitMs));
    EXPECT_EQ(session.answers[1].first, WM_REALDEMO_DEMO2REAL_RESULT);
    EXPECT_EQ(session.answers[1].second.status, 4);
    EXPECT_EQ(session.answers[1].second.account, CString(u"86000001"));
    // A binding the centre accepts asks the session to switch.
    CConfig::GetInstance()->m_bDemo = false;
    center.BindCustomer(u"u", u"86000003", u"pw", session.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return !session.switches.empty(); }, kEventWaitMs));
    EXPECT_EQ(session.switches[0].real, 1);
    EXPECT_EQ(session.switches[0].account, CString(u"86000003"));
    // A refused request is an error answer with the transport's code.
    server->SetRefuse(true);
    // Even when refused, the query posts an answer under its usual message. The session window
    // thus learns of the failure from the error flag and the text in webResult.
    center.QueryCustomer(u"13800000000", u"demo1234", 3, session.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return session.answers.size() == 3; }, kEventWaitMs));
    EXPECT_EQ(session.answers[2].first, WM_REALDEMO_BIND_RESULT);
    EXPECT_TRUE(session.answers[2].second.error);
    EXPECT_FALSE(session.answers[2].second.webResult.IsEmpty());
}
