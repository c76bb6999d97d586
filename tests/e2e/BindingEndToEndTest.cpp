// The account-binding dialogs against the demo broker's account centre: a mobile-number login
// whose demo account is not bound yet asks for the unified password, and a real-to-demo switch
// with several unbound demo accounts lets the person pick one. Wrong passwords are refused by the
// centre and shown in the dialog; the right one binds and hands the account to log in to on.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "VelmoraLoginWebServices.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/HttpRequest.h"
#include "dlg/DLgBindDemoAccount.h"
#include "dlg/DlgBindRealAccount.h"
#include "dlg/DlgConfirmPwd.h"
#include "dlg/LoginWebServices.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WorkerThread.h"
#include "sim/web/WebServer.h"
#include "web/RealDemoCenter.h"
#include "web/RealDemoLogic.h"
#include "web/WebFixture.h"

namespace {

// Builds the path of a picture below the folder named by KVZ3_TEST_ARTEFACTS, or below "artefacts"
// in the working directory when the variable is unset. The folder is created on each call, so the
// renderer can write at once. With the variable unset, "bind-demo-black" becomes
// artefacts/frame/bind-demo-black.png.
std::string BindingEndToEndArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/frame";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Turns the dialog's UTF-16 text into UTF-8, so the tests can search it with std::string::find and
// compare it as plain strings.
std::string BindingEndToEndU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// The login window's place: it keeps the mobile-number answer and the relayed binding.
class LoginInbox : public CWnd {
public:
    // A one-pixel popup that is not made visible: it is here for its handle, which the code under
    // test needs as the target of its result messages.
    LoginInbox() { CreateEx(0, u"KvzLoginInbox", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }
    // The window is destroyed while the vectors are still alive, since members go only after this
    // body has run; a late message cannot reach a dead vector.
    ~LoginInbox() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MOBILE_LOGIN_RESULT) {
            // The payload travels in lParam and is taken over here. A message without one records
            // nothing but still counts as handled, so a test waiting on the vector goes on
            // waiting.
            if (auto r = platform::TakePayload<MobileLoginResult>(lParam)) mobile.push_back(r->summary);
            return 0;
        }
        if (message == WM_LOGIN_BIND_REAL || message == WM_LOGIN_BIND_DEMO) {
            if (auto r = platform::TakePayload<BindLoginResult>(lParam)) binds.emplace_back(message, r->account, r->real);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Summary codes in order of arrival. A test that asks twice has to clear this first, or its
    // wait would end at once on the earlier answer.
    std::vector<int> mobile;
    // Message, account, real flag, in that order; the tests read the account with std::get<1> and
    // the flag with std::get<2>.
    std::vector<std::tuple<UINT, std::string, int>> binds;
};

// The trading session's place: it keeps the switch requests.
class SessionInbox : public CWnd {
public:
    SessionInbox() { CreateEx(0, u"KvzSessionInbox2", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }
    ~SessionInbox() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_REALDEMO_REAL2DEMO_RESULT) {
            if (auto a = platform::TakePayload<RealDemoAnswer>(lParam)) answers.push_back(*a);
            return 0;
        }
        if (message == WM_REALDEMO_SWITCH_REAL || message == WM_REALDEMO_SWITCH_DEMO) {
            if (auto r = platform::TakePayload<RealDemoSwitchRequest>(lParam)) switches.push_back(*r);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<RealDemoAnswer> answers;
    // Requests are kept as copies, and the list also serves as proof that nothing was sent: it has
    // to stay empty after a refused password.
    std::vector<RealDemoSwitchRequest> switches;
};

// Gives each test its own web server and a configuration that points to it. The dialogs are driven
// from a show hook, which plays the person while the call that opened the dialog is still running.
class BindingOnBroker : public WebFixture {
protected:
    void SetUp() override {
        WebFixture::SetUp();
        RegisterSkinImages();
        // The order matters: the server has to be started before its details are written to the
        // configuration, and the files have to be there before the security settings load them.
        // The configuration instance is released last, so one built from older files is not kept.
        // A failed ASSERT skips the remaining steps.
        server = std::make_unique<sim::WebServer>(sim::WebOptions());
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(sim::WriteWebConfig(dir.string(), *server));
        CString error;
        ASSERT_TRUE(CSecuritySettings::Instance().Load(CString((dir / "config/security.ini").string().c_str()), &error));
        CClientConfig::ReleaseInstance();
        // Long enough for a sanitized program and server on a busy machine; a reply ends the wait.
        SetHttpTimeouts(20000, 20000, 40000);
    }
    void TearDown() override {
        // The hook goes first because its lambda refers to locals of a test body that has already
        // returned.
        CBindDlgBase::SetShowHook(nullptr);
        // Worker threads finish and their posted messages are delivered before the server is
        // reset, so a request still under way does not lose its server halfway.
        platform::WaitForWorkerThreads(15000);
        platform::PumpPending();
        CRealDemoLogic::GetInstance()->onLoginByPhone = nullptr;
        CDomainUpdateMgr::ReleaseInstance();
        server.reset();
        SetHttpTimeouts(0, 0, 0);
        // The skin lives in a singleton that outlasts the test; it goes back to 0 even when a test
        // stopped in the middle of rendering.
        CColorManager::GetInstance()->m_nSkin = 0;
        WebFixture::TearDown();
    }
    // Types the password and presses OK, then waits until the dialog has its answer.
    static void TypeAndConfirm(CBindDlgBase& dlg, const char16_t* password) {
        // A failed ASSERT in this helper returns only from the helper; the calling hook runs on.
        ASSERT_TRUE(dlg.m_pPassword);
        // Empties the field first, since typing adds to what is there: after "wrong", the next
        // attempt would otherwise read "wrongreal-pass".
        dlg.m_pPassword->SetWindowText(u"");
        platform::testinput::TypeText(dlg.m_pPassword->GetSafeHwnd(), password);
        platform::PumpPending();
        // Sent rather than posted, so the OK handler has run when this returns. The centre's
        // refusal can arrive later, which is why callers expecting one pump until m_strFailure is
        // filled.
        dlg.SendMessage(CBindDlgBase::kOkMsg, 0, 0);
    }
    // Saves the dialog as it stands in both skins, as name-black.png and name-white.png, then
    // returns to skin 0. Called after a refusal, it also catches the failure text.
    static void Render(CBindDlgBase& dlg, const std::string& name) {
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            dlg.Invalidate();
            EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), BindingEndToEndArtefact(name + (skin ? "-white" : "-black"))));
        }
        CColorManager::GetInstance()->m_nSkin = 0;
    }
    std::unique_ptr<sim::WebServer> server;
};

TEST_F(BindingOnBroker, MobileLoginConfirmsTheUnifiedPasswordAndLogsInToTheRealAccount) {
    // The real account is already bound, the demo field is empty and 9000010 waits in the list of
    // unbound demo accounts.
    sim::WebCustomer person{"13900000001", "real-pass", "86000010", "", "uuid-0010", {}, {"9000010"}};
    server->AddCustomer(person);
    CVelmoraLoginWebServices web;
    LoginInbox login;
    ASSERT_TRUE(web.QueryCustomerByMobile(u"13900000001", u"real-pass", login.GetSafeHwnd()));
    ASSERT_TRUE(platform::PumpUntil([&] { return !login.mobile.empty(); }, kEventWaitMs));
    EXPECT_EQ(login.mobile[0], 0x100B) << "a real account and an unbound demo account";

    std::vector<std::string> failures;
    int shown = 0;
    // Has to be set before ConfirmPassword, which runs the dialog and returns only with its
    // result.
    CBindDlgBase::SetShowHook([&](CBindDlgBase& dlg) {
        ++shown;
        // The demo number is not contained in the real one, so the two searches prove separately
        // that the prompt names both accounts.
        EXPECT_NE(BindingEndToEndU8(dlg.m_strPrompt).find("86000010"), std::string::npos);
        EXPECT_NE(BindingEndToEndU8(dlg.m_strPrompt).find("9000010"), std::string::npos);
        // Nothing typed: asked for the password, nothing sent.
        dlg.SendMessage(CBindDlgBase::kOkMsg, 0, 0);
        // Read without pumping: the refusal of an empty password is made in the dialog itself, and
        // its text is compared with resource 16416 below.
        failures.push_back(BindingEndToEndU8(dlg.m_strFailure));
        TypeAndConfirm(dlg, u"wrong");
        ASSERT_TRUE(platform::PumpUntil([&] { return !dlg.m_strFailure.IsEmpty(); }, kEventWaitMs));
        failures.push_back(BindingEndToEndU8(dlg.m_strFailure));
        Render(dlg, "confirm-password");
        TypeAndConfirm(dlg, u"real-pass");
    });
    EXPECT_EQ(web.ConfirmPassword(u"86000010", u"9000010", 0, 0, 1), IDOK);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], BindingEndToEndU8(CTextRes::GetInstance()->LoadStringW(16416, 1)));
    EXPECT_FALSE(failures[1].empty());
    // The binding reaches the login window as a message, so the queue has to be pumped after the
    // dialog has closed.
    ASSERT_TRUE(platform::PumpUntil([&] { return !login.binds.empty(); }, kEventWaitMs));
    EXPECT_EQ(std::get<1>(login.binds[0]), "86000010") << "the login goes on with the real account";
    EXPECT_EQ(std::get<2>(login.binds[0]), 1);

    // The centre now has the demo account bound: the same query finds both accounts bound.
    login.mobile.clear();
    ASSERT_TRUE(web.QueryCustomerByMobile(u"13900000001", u"real-pass", login.GetSafeHwnd()));
    ASSERT_TRUE(platform::PumpUntil([&] { return !login.mobile.empty(); }, kEventWaitMs));
    EXPECT_EQ(login.mobile[0], 0x100C);
}

TEST_F(BindingOnBroker, RealToDemoSwitchLetsThePersonPickADemoAccountToBind) {
    sim::WebCustomer person{"13900000002", "unified", "86000020", "", "uuid-0020", {}, {"9000021", "9000022", "9000023"}};
    server->AddCustomer(person);
    // The switch starts from a real session, so the configuration has to say so before the centre
    // is used.
    CConfig::GetInstance()->m_bDemo = false;
    SessionInbox session;
    CRealDemoCenter center(session.m_hWnd);
    center.QueryCustomer(u"13900000002", u"unified", 1, session.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return !session.answers.empty(); }, kEventWaitMs));
    const RealDemoAnswer answer = session.answers[0];
    EXPECT_EQ(answer.status, 2) << "several demo accounts, none bound";
    ASSERT_EQ(answer.accounts.size(), 3u);

    int confirms = 0;
    CBindDlgBase::SetShowHook([&](CBindDlgBase& dlg) {
        // The hook serves both dialogs of this flow, the account choice and the password
        // confirmation; the cast tells which one is open.
        if (auto* pick = dynamic_cast<CDLgBindDemoAccount*>(&dlg)) {
            ASSERT_EQ(pick->m_radios.size(), 3u);
            CRect rc;
            pick->GetWindowRect(&rc);
            // The dialog grows by 30 for each account on a base of 130, so three accounts make
            // 220.
            EXPECT_EQ(rc.Height(), 30 * 3 + 130);
            // OK without a choice does nothing.
            pick->SendMessage(CBindDlgBase::kOkMsg, 0, 0);
            EXPECT_EQ(confirms, 0) << "no account chosen: nothing asked";
            // Clicking the first and then the second button shows that a new choice replaces the
            // old one: Chosen gives the second account and the first button is unchecked.
            platform::testinput::SendClick(pick->m_radios[0]->GetSafeHwnd(), {20, 10});
            platform::testinput::SendClick(pick->m_radios[1]->GetSafeHwnd(), {20, 10});
            platform::PumpPending();
            EXPECT_EQ(pick->Chosen(), CString(u"9000022"));
            EXPECT_EQ(pick->m_radios[0]->GetCheck(), 0);
            Render(*pick, "bind-demo");
            pick->SendMessage(CBindDlgBase::kOkMsg, 0, 0);
            return;
        }
        auto* confirm = dynamic_cast<CDlgConfirmPwd*>(&dlg);
        ASSERT_TRUE(confirm);
        ++confirms;
        EXPECT_EQ(confirm->m_strDemo, CString(u"9000022"));
        EXPECT_EQ(confirm->m_strReal, CString(u"86000020"));
        TypeAndConfirm(*confirm, u"nope");
        ASSERT_TRUE(platform::PumpUntil([&] { return !confirm->m_strFailure.IsEmpty(); }, kEventWaitMs));
        EXPECT_TRUE(session.switches.empty()) << "a refusal keeps the dialog open";
        TypeAndConfirm(*confirm, u"unified");
    });
    center.ShowBindDemoDialog(answer, u"86000020", answer.serverCode, session.m_hWnd);
    // One confirmation dialog takes both attempts; the wrong password does not open a second one.
    EXPECT_EQ(confirms, 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return !session.switches.empty(); }, kEventWaitMs));
    EXPECT_EQ(session.switches[0].real, 0);
    EXPECT_EQ(session.switches[0].account, CString(u"9000022"));
    // The switch carries the password that was accepted, not the refused "nope".
    EXPECT_EQ(session.switches[0].password, CString(u"unified"));
}

TEST_F(BindingOnBroker, DemoToRealSwitchBindsTheRealAccountWithItsPassword) {
    // The mirror case: the demo account is bound and 86000030 waits among the unbound real
    // accounts.
    sim::WebCustomer person{"13900000003", "real-3", "", "9000030", "uuid-0030", {"86000030"}, {}};
    server->AddCustomer(person);
    CConfig::GetInstance()->m_bDemo = true;
    SessionInbox session;
    CRealDemoCenter center(session.m_hWnd);
    // Filled by hand instead of by a query; this flow needs only the account to bind and the code.
    RealDemoAnswer answer;
    answer.account = u"86000030";
    answer.serverCode = 0;
    CRealDemoLogic::GetInstance()->SetLoginInfo(u"13900000003", u"9000030", u"x", 0, 1);
    CBindDlgBase::SetShowHook([&](CBindDlgBase& dlg) {
        auto* real = dynamic_cast<CDlgBindRealAccount*>(&dlg);
        ASSERT_TRUE(real);
        EXPECT_NE(BindingEndToEndU8(real->m_strPrompt).find("86000030"), std::string::npos);
        // Checked at once, without pumping: the dialog refuses blanks itself, with the same text
        // as for an empty field.
        TypeAndConfirm(*real, u"   ");
        EXPECT_EQ(real->m_strFailure, CTextRes::GetInstance()->LoadStringW(16416, 1)) << "spaces are no password";
        Render(*real, "bind-real");
        TypeAndConfirm(*real, u"real-3");
    });
    center.ShowBindRealDialog(answer, session.m_hWnd);
    ASSERT_TRUE(platform::PumpUntil([&] { return !session.switches.empty(); }, kEventWaitMs));
    EXPECT_EQ(session.switches[0].real, 1);
    EXPECT_EQ(session.switches[0].account, CString(u"86000030"));
}

// A real user switching to a demo account bound already while the real one is not (0x1007): the
// password confirmation opens on binding the real account first, with the summary code that makes
// it bind the demo account after it and log in to the demo account.
TEST_F(BindingOnBroker, RealToBoundDemoConfirmationCarriesTheSummaryCode) {
    CConfig::GetInstance()->m_bDemo = false;
    SessionInbox session;
    CRealDemoCenter center(session.m_hWnd);
    // Starts at -1 so that a hook that did not run cannot pass for the expected 0 in loginReal.
    int code = -1, bindReal = -1, loginReal = -1;
    CBindDlgBase::SetShowHook([&](CBindDlgBase& dlg) {
        auto* confirm = dynamic_cast<CDlgConfirmPwd*>(&dlg);
        ASSERT_TRUE(confirm);
        code = confirm->m_nCode;
        bindReal = confirm->m_bBindReal;
        loginReal = confirm->m_bLoginReal;
        // Cancelled before a password is typed, so no customer has to be set up on the server, and
        // ConfirmPassword returns false. The values are copied out first because the dialog is
        // gone when they are checked.
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(center.ConfirmPassword(u"confirm", u"86000050", u"9000050", 1, CBindDlgBase::kRealNoBindOneDemo, session.m_hWnd));
    EXPECT_EQ(code, CBindDlgBase::kRealNoBindOneDemo);
    EXPECT_EQ(bindReal, 1);
    EXPECT_EQ(loginReal, 0) << "the demo account is the one logged in to";
}

// A demo user asking for the real account whose mobile number has the real account and several
// demo accounts, none bound (0x100E): the typed password binds the real account, then the current
// demo account under the same password, and the switch that follows goes to the real account
// the person asked for.
TEST_F(BindingOnBroker, DemoToRealWithSeveralUnboundDemosBindsBothAndSwitchesToTheRealAccount) {
    // Nothing is bound yet, and there are two demo accounts, so the test can tell the current one
    // from the one that has to stay unbound.
    sim::WebCustomer person{"13900000004", "real-4", "", "", "uuid-0040", {"86000040"}, {"9000040", "9000041"}};
    server->AddCustomer(person);
    CConfig::GetInstance()->m_bDemo = true;
    SessionInbox session;
    CRealDemoCenter center(session.m_hWnd);
    RealDemoAnswer answer;
    answer.account = u"86000040";
    answer.serverCode = CBindDlgBase::kRealNoBindDemos;
    // The answer names only the real account; the demo account the dialog binds second comes from
    // this login information, so it has to be set before the dialog opens.
    CRealDemoLogic::GetInstance()->SetLoginInfo(u"13900000004", u"9000040", u"x", 0, 1);
    int shown = 0;
    CBindDlgBase::SetShowHook([&](CBindDlgBase& dlg) {
        ++shown;
        auto* real = dynamic_cast<CDlgBindRealAccount*>(&dlg);
        ASSERT_TRUE(real);
        EXPECT_EQ(real->m_strDemo, CString(u"9000040")) << "the demo account bound after the real one";
        TypeAndConfirm(*real, u"wrong");
        ASSERT_TRUE(platform::PumpUntil([&] { return !real->m_strFailure.IsEmpty(); }, kEventWaitMs));
        EXPECT_TRUE(session.switches.empty()) << "a refusal keeps the dialog open";
        TypeAndConfirm(*real, u"real-4");
    });
    center.ShowBindRealDialog(answer, session.m_hWnd);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return !session.switches.empty(); }, kEventWaitMs));
    // Pumps once more after the first switch, so that a second one already waiting in the queue
    // would be counted below.
    platform::PumpPending();
    ASSERT_EQ(session.switches.size(), 1u) << "one switch for the two bindings";
    EXPECT_EQ(session.switches[0].real, 1);
    EXPECT_EQ(session.switches[0].account, CString(u"86000040"));
    EXPECT_EQ(session.switches[0].password, CString(u"real-4"));
    // Read from the server's own record, which shows that both bindings were stored there and not
    // merely reported by the dialog.
    sim::WebCustomer now;
    ASSERT_TRUE(server->FindCustomer("13900000004", now));
    EXPECT_EQ(now.realAccount, "86000040") << "the real account is bound";
    EXPECT_EQ(now.demoAccount, "9000040") << "and the current demo account after it";
    // Only the current demo account leaves the unbound list; 9000041 remains.
    EXPECT_EQ(now.unboundDemos, std::vector<std::string>{"9000041"});
}

}  // namespace
