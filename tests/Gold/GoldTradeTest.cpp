// The trade facade's start of the trade module, and the demo start-up login's account file.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DemoAutoLogin.h"
#include "GoldTestUtil.h"
#include "GoldTrade.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/DataBase.h"
#include "dlg/DlgMiniMode.h"
#include "platform/AppDir.h"
#include "platform/OpenLink.h"

namespace {

// Each test gets its own facade whose session links are fakes, so a connect or an order becomes an
// entry in a call log instead of network traffic. The links vector holds plain pointers for
// inspection only; the facade's side owns the fakes, so an entry may be used only while that
// session lives.
class GoldTradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        trade = std::make_unique<CGoldTrade>();
        // The factory has to be in place before Start, which asks it for a link. The pointer is
        // noted before ownership moves out with the return, and links.size() therefore counts how
        // many sessions were made.
        trade->SetSessionFactory([this] {
            auto fake = std::make_unique<FakeSessionLink>();
            links.push_back(fake.get());
            return fake;
        });
        trade->SetHooks(&hooks);
        ASSERT_TRUE(notify.CreateEx(0, u"KvzTest", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        std::ofstream(dir.Utf8("zpsvrdemo.ini")) << "[ZPGAMESVR]\ncount=1\nhost1=127.0.0.1\nport1=7001\n";
    }
    // The order matters: members are destroyed in reverse order of declaration, so without the
    // explicit reset the hooks and the window would go before the facade that was given them.
    // Pumping and then resetting the queue keeps messages posted by this test from reaching the
    // next one.
    void TearDown() override {
        trade.reset();
        notify.DestroyWindow();
        platform::PumpPending();
        platform::ResetMessageQueue();
    }
    TempDir dir;
    std::unique_ptr<CGoldTrade> trade;
    std::vector<FakeSessionLink*> links;
    RecordingHooks hooks;
    NoticeWnd notify;
};

// The return value is the part of the notice that was not delivered: the same flag comes back
// without a mini window, and 0 once one exists. The first Destroy removes a window an earlier test
// may have left.
TEST(GoldTradeMiniMode, NoticesReachTheMiniWindowOnlyWhenItExists) {
    CDlgMiniMode::Destroy();
    EXPECT_EQ(CGoldTrade::GetInstance()->NotifyMiniMode(DU_ZIXUAN_ITEMS), DU_ZIXUAN_ITEMS);
    ASSERT_TRUE(CDlgMiniMode::Create(nullptr));
    EXPECT_EQ(CGoldTrade::GetInstance()->NotifyMiniMode(DU_ZIXUAN_ITEMS), 0);
    CDlgMiniMode::Destroy();
    platform::PumpPending();
}

TEST_F(GoldTradeTest, StartConnectsOnceAndASecondStartReusesTheWindows) {
    const HWND first = trade->Start(notify.GetSafeHwnd(), 0, u"81234567", u"pw", nullptr, 1);
    ASSERT_TRUE(first);
    ASSERT_EQ(links.size(), 1u);
    CGoldTraderDlg* dlg = trade->GetTraderDlg();
    // Start only posts the connect, so the server file can still be swapped here. It must happen
    // before the pump below, or the connect would not use host1 and port1 of the temporary file.
    dlg->SetServerFile(dir.File("zpsvrdemo.ini"));
    dlg->LoadServerList();
    EXPECT_EQ(CGoldTraderDlg::GetInstance(), dlg);
    EXPECT_EQ(trade->GetLoginDlg()->GetAccount(), CString(u"81234567"));
    EXPECT_EQ(trade->GetUserName(), CString(u"81234567"));
    platform::PumpPending();  // the posted connect
    EXPECT_EQ(links[0]->Count("Connect 0 127.0.0.1:7001"), 1);
    EXPECT_EQ(dlg->GetChannelState(0), CS_CONNECTING);
    EXPECT_TRUE(trade->IsNotLoggedIn());

    // A second login attempt: the same windows, the session reset first.
    const HWND second = trade->Start(notify.GetSafeHwnd(), 0, u"81234567", u"pw", nullptr, 0);
    // The same handle and a link count still at 1 show that neither the window nor the session was
    // built again. The idle state is read without pumping, so it shows the reset made inside Start
    // itself.
    EXPECT_EQ(second, first);
    EXPECT_EQ(links.size(), 1u);
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);

    trade->Release();
    EXPECT_EQ(CGoldTraderDlg::GetInstance(), nullptr);
    EXPECT_EQ(trade->GetTraderDlg(), nullptr);
}

TEST_F(GoldTradeTest, LanguageCodesOfTheTradeModule) {
    const struct {
        int lang;
        int code;
    } cases[] = {{0, 2}, {1, 3}, {2, 1}, {3, 1}};  // Vietnamese keeps the code it had
    for (const auto& c : cases) {
        CLangPublic::GetInstance()->SetLang(c.lang);
        // The language is set before Start and the module's code read after it. Languages 2 and 3
        // both give 1, so the code cannot be mapped back to a language.
        trade->Start(notify.GetSafeHwnd(), 0, u"a", u"b", nullptr, 0);
        EXPECT_EQ(trade->GetTradeLanguage(), c.code) << c.lang;
    }
    // The language belongs to a shared instance, so it goes back to 0 for the tests that follow.
    CLangPublic::GetInstance()->SetLang(0);
}

TEST(DemoAccountFile, ReadOnlyWhenComplete) {
    TempDir dir;
    // Each refused row breaks one condition of the accepted first row: the file mode, the password
    // entry, or the section name.
    const struct {
        const char* text;
        int mode;
        bool ok;
    } cases[] = {
        {"[account]\nname=demo01\npassword=s3cret\n", 0600, true},
        {"[account]\nname=demo01\npassword=s3cret\n", 0644, false},  // others could read it
        {"[account]\nname=demo01\n", 0600, false},
        {"[other]\nname=demo01\npassword=s3cret\n", 0600, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Utf8("demoaccount.ini");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the file is read. The mode is set for every row because rewriting an existing file keeps
        // its old mode: the 0644 of the second row would otherwise carry over to the third.
        std::ofstream(path, std::ios::trunc) << c.text;
        ::chmod(path.c_str(), static_cast<mode_t>(c.mode));
        CString name, password, reason;
        EXPECT_EQ(CDemoAutoLogin::ReadDemoAccount(dir.File("demoaccount.ini"), name, password, reason), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(name, CString(u"demo01"));
            EXPECT_EQ(password, CString(u"s3cret"));
        } else {
            EXPECT_FALSE(reason.IsEmpty());
            // This matters most for the 0644 row, whose file does hold a full password: a refusal
            // must not hand it out.
            EXPECT_TRUE(password.IsEmpty());
        }
    }
    CString name, password, reason;
    EXPECT_FALSE(CDemoAutoLogin::ReadDemoAccount(dir.File("missing.ini"), name, password, reason));
}

}  // namespace

namespace {

TEST(AccountPage, BareBaseWithoutATokenAndALoggedInAddressWithOne) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "config");
    std::ofstream(dir.Utf8("config/zpsvrdemo.ini")) << "[NEWS]\nredirectReport=http://127.0.0.1:1/report\n";
    const CString oldDir = GetAppDir();
    platform::SetAppDirOverride(CString(dir.path().string() + "/"));
    CConfig* config = CConfig::GetInstance();
    const bool oldDemo = config->m_bDemo;
    config->m_bDemo = true;
    config->SetLoginInfo(u"demo", CString(), 0);
    CLangPublic::GetInstance()->SetLang(2);
    std::vector<CString> opened;
    // The hook captures the local vector by reference, so it has to be removed before the test
    // returns.
    platform::SetOpenWebLinkHook([&](const CString& url) { opened.push_back(url); });

    config->SetWebValues(CString(), CString(), 0);
    CGoldTrade::GetInstance()->OpenAccountPage(201);
    // The token contains a space and an ampersand on purpose: they must arrive as + and %26, or
    // the ampersand would end the token parameter early.
    config->SetWebValues(u"sid", u"t k&n", 0);
    CGoldTrade::GetInstance()->OpenAccountPage(301);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], CString(u"http://127.0.0.1:1/report"));
    // Find returning 0 means the address starts with this text; whatever follows is not checked.
    // The en_US part comes from language 2 set above.
    EXPECT_EQ(opened[1].Find(u"http://127.0.0.1:1/report/rgsLogin.rgs?lang=en_US&platform=KVZ3&pageType=normal&token=t+k%26n&service=http://127.0.0.1:1/report/updatePassWord.do"), 0)
        << platform::Utf16ToUtf8(opened[1].view());

    platform::SetOpenWebLinkHook(nullptr);
    config->SetWebValues(CString(), CString(), 0);
    config->m_bDemo = oldDemo;
    CLangPublic::GetInstance()->SetLang(0);
    platform::SetAppDirOverride(oldDir);
}

}  // namespace

namespace {

TEST_F(GoldTradeTest, OrdersForProductsOutsideTheDictionaryGoNowhere) {
    trade->Start(notify.GetSafeHwnd(), 0, u"81234567", u"pw", nullptr, 0);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_FALSE(trade->AddTrade(0x7A7A7A, 0, 0, 1));
    // OpenOrderWindow's result is not looked at, so the fake's call log is what proves that no
    // order left.
    trade->OpenOrderWindow(0x7A7A7A, 1, 1);
    EXPECT_EQ(links[0]->Count("PendOrder"), 0);
}

}  // namespace
