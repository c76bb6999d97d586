// The account centre's answers to a mobile-number login as the login window takes them, the
// binding results, the re-login, and the disclaimer dialog of the menu.
#include "LoginTestUtil.h"
#include "VelmoraLoginWebServices.h"
#include "core/ColorManager.h"
#include "dlg/DialogMZSM.h"
#include "dlg/DlgConfirmPwd.h"
#include "dlg/DlgMessage.h"
#include "web/RealDemoLogic.h"

namespace {

// Checks how the login window reacts to result records that reach it as posted messages. Most
// tests build a record, post it to the window's handle and pump the queue, so the handler has
// finished before the checks run. The outcome is then read from the window's tip and running
// state, from the starts kept by the recording host and from the confirmations kept by the
// recording web services. The record conversion and the disclaimer dialog are checked without a
// login window.
class LoginWebAnswers : public LoginFixture {
protected:
    // Turns the progress state on first, so that a later IsLoginRunning of false shows the answer
    // ended the login. The record is moved into the message, so the caller can't use it
    // afterwards.
    void Answer(CDlgLogin& dlg, std::unique_ptr<MobileLoginResult> r) {
        dlg.ShowLoginProgress(TRUE);
        platform::PostPayload(dlg.GetSafeHwnd(), WM_MOBILE_LOGIN_RESULT, 0, std::move(r));
        platform::PumpPending();
    }
    // Defaults describe a demo account, d100, reached by phone. Only the status has to be given,
    // and tests change other fields before posting.
    static std::unique_ptr<MobileLoginResult> Result(int status, int real = 0, const char* account = "d100") {
        auto r = std::make_unique<MobileLoginResult>();
        r->status = status;
        r->real = real;
        r->byPhone = 1;
        r->account = account;
        r->password = "pw";
        r->message = "busy";
        return r;
    }
};

TEST_F(LoginWebAnswers, StatusesOfTheMobileLogin) {
    struct Case {
        int status;
        UINT tip;  // 0: the login starts
        bool withMessage;
    };
    // Status 2048 shows text 9534 followed by a space and the record's message, "busy"; 1 and 512
    // show their text alone. 0x1002 has tip 0 and so takes the branch that expects a start.
    const Case cases[] = {{2048, 9534, true}, {1, 7056, false}, {512, 13579, false}, {0x1002, 0, false}};
    WriteTradeServers("demo", 1);
    CDlgLogin& dlg = Make();
    // Stored as a real login with no account yet, the opposite of the record's real = 0. The
    // checks after the start show that the record replaces both values while the mobile number
    // stays.
    web.SetLoginInfo(u"861234567", CString(), u"pw", 1, 1);
    for (const Case& c : cases) {
        // One window and one host serve all the cases, so starts from an earlier case must not
        // count here.
        host.starts.clear();
        Answer(dlg, Result(c.status));
        if (c.tip) {
            const CString want = c.withMessage ? LANG_TEXT(c.tip) + u" busy" : LANG_TEXT(c.tip);
            EXPECT_EQ(dlg.GetTipText(), want) << c.status;
            EXPECT_FALSE(dlg.IsLoginRunning()) << c.status;
            EXPECT_TRUE(host.starts.empty()) << c.status;
        } else {
            ASSERT_EQ(host.starts.size(), 1u) << c.status;
            EXPECT_EQ(host.starts[0].account, u"d100");
            EXPECT_TRUE(CConfig::GetInstance()->m_bDemo) << "the record's real flag decides";
            CString mobile, account, password;
            int real = -1, byPhone = -1;
            web.GetLoginInfo(mobile, account, password, real, byPhone);
            EXPECT_EQ(mobile, u"861234567");
            EXPECT_EQ(account, u"d100");
            EXPECT_EQ(real, 0);
        }
    }
}

// A mobile number whose real and demo accounts are not yet under one password: the confirmation
// asks for the real account's password, naming the real account (prompt 13635), and the login
// waits for it.
TEST_F(LoginWebAnswers, UnconfirmedAccountsAskForTheRealAccountsPassword) {
    WriteTradeServers("demo", 1);
    CDlgLogin& dlg = Make();
    web.SetLoginInfo(u"861234567", CString(), u"pw", 1, 1);
    auto r = Result(1024, 1, "r200");
    r->realAccount = "r200";
    r->demoAccount = "d100";
    // This flag makes the difference: with status 1024, 0 leads to the password prompt, while 1
    // further down goes straight to the login.
    r->confirmed = 0;
    Answer(dlg, std::move(r));
    ASSERT_EQ(web.confirms.size(), 1u);
    EXPECT_EQ(web.confirms[0].real, u"r200");
    EXPECT_EQ(web.confirms[0].demo, u"d100");
    EXPECT_EQ(web.confirms[0].promptType, 1) << "prompt 13635 with the real account";
    EXPECT_EQ(web.confirms[0].bindReal, 1);
    EXPECT_TRUE(host.starts.empty());
    EXPECT_FALSE(dlg.IsLoginRunning());
    // The prompt the dialog shows for that type.
    CDlgConfirmPwd confirm(nullptr);
    // The prompt is read from the object alone; its window is never created.
    confirm.SetRealAccount(u"r200");
    confirm.SetDemoAccount(u"d100");
    confirm.SetPromptType(web.confirms[0].promptType);
    CString want;
    want.Format(LANG_TEXT(13635).GetString(), u"r200");
    EXPECT_EQ(confirm.m_strPrompt, want);
    // Once confirmed, the login goes on.
    auto again = Result(1024, 1, "r200");
    again->confirmed = 1;
    Answer(dlg, std::move(again));
    // Still one confirmation in total, so the second answer started the login without asking
    // again.
    EXPECT_EQ(web.confirms.size(), 1u);
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].account, u"r200");
}

TEST_F(LoginWebAnswers, SummaryCodesThatStopTheLogin) {
    CDlgLogin& dlg = Make();
    int boxes = 0;
    // The hook closes each message box itself, so nothing waits for a user. It captures a local by
    // reference and has to be removed before the test returns; an ASSERT placed in between could
    // leave it behind.
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        ++boxes;
        EXPECT_EQ(m.m_strText, LANG_TEXT(13611));
        m.EndDialog(IDOK);
    });
    for (int summary : {4110, 4112, 4113, 4108}) {
        // Status 0x1002 starts a login in StatusesOfTheMobileLogin, so here it is the summary code
        // that stops it.
        auto r = Result(0x1002);
        r->summary = summary;
        Answer(dlg, std::move(r));
        EXPECT_FALSE(dlg.IsLoginRunning()) << summary;
    }
    CDlgMessage::SetShowHook(nullptr);
    EXPECT_EQ(boxes, 4);
    EXPECT_TRUE(host.starts.empty());
}

TEST_F(LoginWebAnswers, BindingResults) {
    WriteTradeServers("real", 1);
    CDlgLogin& dlg = Make();
    auto failed = std::make_unique<BindLoginResult>();
    failed->errorMessage = "bound elsewhere ";
    failed->errorCode = "E12";
    dlg.ShowLoginProgress(TRUE);
    platform::PostPayload(dlg.GetSafeHwnd(), WM_LOGIN_BIND_REAL, 5, std::move(failed));
    platform::PumpPending();
    // The tip is message and code joined as they are; the space between them is the one that ends
    // the message.
    EXPECT_EQ(dlg.GetTipText(), u"bound elsewhere E12");
    EXPECT_FALSE(dlg.IsLoginRunning());
    auto ok = std::make_unique<BindLoginResult>();
    ok->real = 1;
    ok->account = "86001234";
    ok->password = "pw";
    platform::PostPayload(dlg.GetSafeHwnd(), WM_LOGIN_BIND_REAL, 0, std::move(ok));
    platform::PumpPending();
    // One start over both messages: the failure, posted with 5, started nothing, and the success,
    // posted with 0, started the bound account.
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].account, u"86001234");
    EXPECT_FALSE(CConfig::GetInstance()->m_bDemo);
}

TEST_F(LoginWebAnswers, AccountCentreAnswerBecomesTheWindowsRecord) {
    PhoneLoginResult r;
    r.envReal = 1;
    r.loginByPhone = 1;
    r.account = "86001234";
    r.password = "pw";
    r.status = 0x10;
    r.matchPassword = true;
    r.errMsg = "m";
    r.errCode = "c";
    r.realMatch = true;
    r.accountsCode = 4103;
    r.realAccount = "86001234";
    r.demoAccount = "d1";
    const auto m = CVelmoraLoginWebServices::ToMobileResult(r);
    EXPECT_EQ(m->real, 1);
    EXPECT_EQ(m->byPhone, 1);
    EXPECT_EQ(m->account, "86001234");
    EXPECT_EQ(m->status, 0x10);
    EXPECT_EQ(m->confirmed, 1);
    EXPECT_EQ(m->message, "m");
    EXPECT_EQ(m->errorCode, "c");
    EXPECT_EQ(m->hasReal, 1);
    // Nothing set above marks the demo side as matched, so this stays 0 although demoAccount is
    // filled in with "d1".
    EXPECT_EQ(m->hasDemo, 0);
    EXPECT_EQ(m->summary, 4103);
    EXPECT_EQ(m->demoAccount, "d1");
}

TEST_F(LoginWebAnswers, ReLoginShowsTheWindowWithItsReason) {
    CDlgLogin& dlg = Make(false);
    // Set after the window was created, so the demo choice is checked against the setting as it
    // stands at the re-login.
    CConfig::GetInstance()->m_bDemo = true;
    dlg.ShowLoginProgress(TRUE);
    dlg.ShowForReLogin(u"connection lost");
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(dlg.IsLoginRunning());
    EXPECT_EQ(dlg.GetTipText(), u"connection lost");
    EXPECT_EQ(dlg.GetTipKind(), 1);
    EXPECT_EQ(dlg.GetDemoChoice(), 1);
    EXPECT_TRUE(dlg.m_btnLogin.IsWindowEnabled());
}

TEST_F(LoginWebAnswers, MenuDisclaimerPageBySkinAndLanguage) {
    EXPECT_EQ(CDialogMZSM::PageFor(1, 3), GetAppDir() + u"htmlpage/Disclaimer_meg_vi_white.html");
    EXPECT_EQ(CDialogMZSM::PageFor(0, 2), GetAppDir() + u"htmlpage/Disclaimer_meg_en.html");
    // Language 9 has no page of its own and falls back to the name without a language suffix.
    EXPECT_EQ(CDialogMZSM::PageFor(0, 9), GetAppDir() + u"htmlpage/Disclaimer_meg.html");
    CDialogMZSM dlg;
    ASSERT_TRUE(dlg.Create(CDialogMZSM::IDD, nullptr));
    CString ok, title;
    dlg.m_btnOk.GetWindowText(ok);
    dlg.GetWindowText(title);
    EXPECT_EQ(ok, LANG_TEXT(15772));
    EXPECT_EQ(title, LANG_TEXT(18344));
    // Destroyed before the folder is checked, so anything written on closing would be noticed too.
    dlg.DestroyWindow();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "UserData")) << "the dialog stores nothing";
}

}  // namespace
