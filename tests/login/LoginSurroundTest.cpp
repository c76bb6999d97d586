// The windows around the login: the holder, the login disclaimer, the network tip and the
// display-defaults dialogs.
#include <fstream>

#include "LoginTestUtil.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "dlg/DlgDefaultSetting.h"
#include "dlg/DlgDefaultSettingFirst.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/DlgNetTip.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// These tests cover the windows that stand beside the login window, reached through
// CLoginWndHolder or made directly on a plain owner window. LoginAs picks the account, the windows
// store their choices in that account's setting file, and Setting reads them back. Skin, text
// language and connection states are shared singletons: a test sets them before it asks a window
// to refresh, and several put them back at the end. Colours and positions are checked on rendered
// pictures or in client coordinates.
class LoginSurround : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        RegisterSkinImages();
    }
    // The path is fixed to acc1, so the answer means something only after LoginAs(u"acc1"). A key
    // that was never written reads as an empty string.
    CString Setting(const char16_t* section, const char16_t* key) {
        return platform::ProfileString(CString((dir.path() / "UserData/acc1/setting.ini").string()), section, key);
    }
    void LoginAs(const CString& account) { CConfig::GetInstance()->SetLoginInfo(account, CString(), 0); }
};

TEST_F(LoginSurround, HolderMakesEachWindowOnceAndNothingAfterItsEnd) {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    ASSERT_TRUE(holder);
    CDlgLogin* login = holder->GetLoginDlg();
    ASSERT_TRUE(login && login->GetSafeHwnd());
    // The holder makes a window on the first request and returns the same pointer afterwards.
    EXPECT_EQ(holder->GetLoginDlg(), login);
    CDlgLoginSM* sm = holder->GetLoginSMDlg();
    ASSERT_TRUE(sm && sm->GetSafeHwnd());
    EXPECT_FALSE(sm->IsWindowVisible());
    EXPECT_EQ(holder->GetNetTip(), nullptr) << "no tip without a main window";
    CLoginWndHolder::DestroyInstance();
    // After DestroyInstance the holder is not made again: GetInstance stays null, on the second
    // call too. Code that runs during shutdown has to expect a null holder.
    EXPECT_EQ(CLoginWndHolder::GetInstance(), nullptr);
    EXPECT_EQ(CLoginWndHolder::GetInstance(), nullptr);
}

TEST_F(LoginSurround, DisclaimerPageBySkinAndLanguage) {
    struct Case {
        int skin, lang;
        const char* page;
    };
    // The name is built from a language suffix and then the skin: 1 adds _tr, 2 adds _en, 3 adds
    // _vi, and skin 1 adds _white after that. Skin 1 with language 2 gives
    // Disclaimer_en_white.html. Language 0 and unknown numbers such as 7 and -1 get no suffix.
    const Case cases[] = {{0, 0, "htmlpage/Disclaimer.html"},          {1, 0, "htmlpage/Disclaimer_white.html"},
                          {0, 1, "htmlpage/Disclaimer_tr.html"},       {1, 2, "htmlpage/Disclaimer_en_white.html"},
                          {0, 3, "htmlpage/Disclaimer_vi.html"},       {1, 3, "htmlpage/Disclaimer_vi_white.html"},
                          {0, 7, "htmlpage/Disclaimer.html"},          {1, -1, "htmlpage/Disclaimer_white.html"}};
    for (const Case& c : cases)
        EXPECT_EQ(CDlgLoginSM::PageFor(c.skin, c.lang), GetAppDir() + CString(c.page)) << c.skin << " " << c.lang;
}

TEST_F(LoginSurround, AgreeingStoresTheChoiceAndHandsOver) {
    LoginAs(u"acc1");
    std::filesystem::create_directories(dir.path() / "htmlpage");
    {
        // The unnamed stream is destroyed at the end of the statement, so the page is written and
        // closed before it is loaded. Its text holds an entity, which must come out decoded, and a
        // script, which must not show up.
        std::ofstream(dir.path() / "htmlpage/Disclaimer.html") << "<html><body><h1>Risk</h1><p>Trading &amp; risk</p>"
                                                                  "<script>x()</script></body></html>";
    }
    CDlgLoginSM* sm = CLoginWndHolder::GetInstance()->GetLoginSMDlg();
    CColorManager::GetInstance()->m_nSkin = 0;
    sm->ApplySkinAndPage();
    const CString text = sm->m_page.GetPlainText();
    EXPECT_NE(text.Find(u"Trading & risk"), -1);
    EXPECT_EQ(text.Find(u"x()"), -1);
    // Agree acts only on a visible window, so the window is shown first.
    sm->ShowWindow(SW_SHOW);
    CString agree;
    sm->m_btnAgree.GetWindowText(agree);
    EXPECT_EQ(agree, LANG_TEXT(23544));
    sm->Agree();
    EXPECT_EQ(Setting(u"MZSM", u"NotShowAgain"), u"0");
    EXPECT_FALSE(Setting(u"MZSM", u"LastTime").IsEmpty());
    EXPECT_EQ(host.secondInits, 1);
    EXPECT_FALSE(sm->IsWindowVisible());
    // An Agree that comes once the disclaimer has gone (its session ended) hands nothing over.
    sm->m_checkNoMore.SetCheck(TRUE);
    sm->Agree();
    EXPECT_EQ(host.secondInits, 1);
    EXPECT_EQ(Setting(u"MZSM", u"NotShowAgain"), u"0");
    sm->ShowWindow(SW_SHOW);
    sm->Agree();
    EXPECT_EQ(Setting(u"MZSM", u"NotShowAgain"), u"1");
    EXPECT_EQ(host.secondInits, 2);
}

TEST_F(LoginSurround, NetTipLinesFollowTheConnections) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"KvzTipOwner", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CDlgNetTip tip;
    ASSERT_TRUE(tip.CreateTip(&owner));
    CState* state = CState::GetInstance();
    state->m_nMarketState = 2;
    state->m_nHistoryState = 3;
    state->m_nTradeNetState = 0;
    // The notice says only that something changed, so the states are stored first. SendMessage
    // returns after the handler has run, so nothing has to be pumped.
    tip.SendMessage(WM_DATA_UPDATE, DU_NET_STATE, 0);
    tip.RefreshTexts();
    EXPECT_EQ(tip.GetLine(0), LANG_TEXT(26520));
    EXPECT_EQ(tip.GetLine(1), LANG_TEXT(26524));
    EXPECT_EQ(tip.GetLine(2), LANG_TEXT(26512));
    // The reconnecting line gains a dot every half second, up to three.
    for (const char16_t* dots : {u".", u"..", u"...", u""}) {
        tip.SendMessage(WM_TIMER, CDlgNetTip::kAnimTimer, 0);
        EXPECT_EQ(tip.GetLine(0), LANG_TEXT(26520) + dots);
    }
    EXPECT_EQ(tip.GetCounter(2), 0) << "the trade line never animates";
    state->m_nMarketState = 1;
    state->m_nTradeNetState = 2;
    tip.SendMessage(WM_DATA_UPDATE, DU_TRADE_NET_STATE, 0);
    tip.RefreshTexts();
    EXPECT_EQ(tip.GetLine(0), LANG_TEXT(26516));
    EXPECT_EQ(tip.GetLine(2), LANG_TEXT(26296));
    // Market 1, history 3 and trade 2 together count as connected; each connection has its own
    // numbering.
    EXPECT_TRUE(tip.AllConnected());
    tip.DestroyWindow();
    owner.DestroyWindow();
    // The states are shared by the whole program, so they are cleared for whatever runs next.
    state->ClearData();
}

// The tip's close button is bitmap 440 at its size, one of its three states stacked: a grey cross
// on the bubble in each skin, lit red under the pointer; its click hides the tip.
TEST_F(LoginSurround, NetTipCloseButtonShowsItsPictureInBothSkins) {
    using namespace platform::testinput;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"KvzTipOwner", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    for (int skin : {0, 1}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        CColorManager::GetInstance()->m_nSkin = skin;
        CDlgNetTip tip;
        ASSERT_TRUE(tip.CreateTip(&owner));
        tip.MoveWindow(0, 0, 300, 104);
        tip.ShowWindow(SW_SHOWNOACTIVATE);
        platform::PumpPending();
        CWnd* close = tip.GetDlgItem(20001);
        ASSERT_TRUE(close && close->IsWindowVisible());
        CRect rc;
        close->GetWindowRect(&rc);
        tip.ScreenToClient(&rc);
        // With a width of 300 the button runs from 300 - 16 - 5 = 279 to 295 and from 5 to 21, a
        // square of 16 pixels that keeps 5 pixels from the top and right edges.
        EXPECT_EQ(rc, CRect(300 - 16 - 5, 5, 300 - 5, 21)) << "the bitmap's width and a third of its height";
        // Each call renders the window again, so it sees the button's state of that moment. A
        // pixel counts when every colour channel is less than 12 away from the wanted one, which
        // leaves room for smoothed edges.
        const auto count = [&](COLORREF want) {
            platform::WindowImage img;
            EXPECT_TRUE(platform::RenderWindow(tip.GetSafeHwnd(), img));
            int n = 0;
            for (int y = rc.top; y < rc.bottom; ++y)
                for (int x = rc.left; x < rc.right; ++x) {
                    const COLORREF c = img.Pixel(x, y);
                    n += std::abs(GetRValue(c) - GetRValue(want)) < 12 && std::abs(GetGValue(c) - GetGValue(want)) < 12 &&
                         std::abs(GetBValue(c) - GetBValue(want)) < 12;
                }
            return n;
        };
        EXPECT_GT(count(RGB(0x88, 0x88, 0x88)), 10) << "the grey cross";
        {
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(tip.GetSafeHwnd(), img));
            EXPECT_EQ(img.Pixel(rc.left, rc.top), CColorManager::GetInstance()->GetColor(21 - 2)) << "corners show the bubble";
        }
        // No red may be there before the pointer arrives, otherwise the count after the move would
        // prove nothing.
        EXPECT_EQ(count(RGB(0xE0, 0x50, 0x40)), 0);
        SendMouse(close->GetSafeHwnd(), Mouse::Move, Button::None, {8, 8}, 0);
        platform::PumpPending();
        EXPECT_GT(count(RGB(0xE0, 0x50, 0x40)), 40) << "lit under the pointer";
        // The picture is saved for a person to look at and nothing is compared with it. The
        // environment variable names the folder, with artefacts as the default.
        const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::filesystem::path folder = std::filesystem::path(art ? art : "artefacts") / "login";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(tip.GetSafeHwnd(), (folder / ("net_tip_" + std::to_string(skin) + ".png")).string());
        SendClick(close->GetSafeHwnd(), {8, 8});
        platform::PumpPending();
        EXPECT_FALSE(tip.IsWindowVisible());
        tip.DestroyWindow();
    }
    CColorManager::GetInstance()->m_nSkin = 0;
    owner.DestroyWindow();
}

TEST_F(LoginSurround, DisplayDefaultsReadAndWriteTheAccountsHabits) {
    LoginAs(u"acc1");
    CWnd settings;
    ASSERT_TRUE(settings.CreateEx(0, u"KvzSettingsHost", u"", WS_POPUP, CRect(0, 0, 500, 300), nullptr, 0));
    {
        // The inner block ends this page before a second one reads the same account's settings.
        CDlgDefaultSetting page;
        ASSERT_TRUE(page.Create(CDlgDefaultSetting::IDD, &settings));
        // An account without a folder: black, one chart, green rises.
        EXPECT_TRUE(page.IsPicked(1));
        EXPECT_TRUE(page.IsPicked(2));
        EXPECT_TRUE(page.IsPicked(6));
        EXPECT_FALSE(page.m_btnOk.GetStyle() & WS_VISIBLE);
        page.Pick(0);
        // Picks behave like radio buttons: choosing 0 twice does not switch it off, and it takes
        // the mark from 1.
        page.Pick(0);
        EXPECT_TRUE(page.IsPicked(0)) << "a pick chosen again stays chosen";
        EXPECT_FALSE(page.IsPicked(1));
        page.Pick(4);
        page.ApplyChoices();
        // A pick's index is not always the stored value. Pick 0 is stored as theme 1 and sets skin
        // 1 at once, while layout pick 4 is stored as 4.
        EXPECT_EQ(Setting(u"DefaultMode", u"Theme"), u"1");
        EXPECT_EQ(Setting(u"DefaultMode", u"ChartMode"), u"4");
        EXPECT_EQ(Setting(u"DefaultMode", u"UpDownColorMode"), u"0") << "the hidden colour pick is written back";
        EXPECT_EQ(CColorManager::GetInstance()->m_nSkin, 1);
        CColorManager::GetInstance()->m_nSkin = 0;
    }
    WritePrivateProfileStringW(u"DefaultMode", u"ChartMode", u"3",
                               CString((dir.path() / "UserData/acc1/setting.ini").string()));
    CDlgDefaultSetting again;
    ASSERT_TRUE(again.Create(CDlgDefaultSetting::IDD, &settings));
    EXPECT_TRUE(again.IsPicked(2)) << "an unknown chart mode reads as one chart";
    // With no layout pick the stored mode stays.
    WritePrivateProfileStringW(u"DefaultMode", u"ChartMode", u"2",
                               CString((dir.path() / "UserData/acc1/setting.ini").string()));
    // Pick never leaves a group without a choice, so the marks of the three layout picks are
    // cleared directly to reach the case without one.
    for (int i = 2; i <= 4; ++i) again.m_picks[i].m_bChecked = 0;
    again.ApplyChoices();
    EXPECT_EQ(Setting(u"DefaultMode", u"ChartMode"), u"2");
    again.DestroyWindow();
    settings.DestroyWindow();
}

TEST_F(LoginSurround, FirstStartPopupSpacesTheLayoutPicksEvenly) {
    // The captions differ in width from language to language, so equal gaps in one of them would
    // not prove the others.
    for (int lang : {0, 2, 3}) {
        CTextRes::GetInstance()->SetLangType(lang);
        CDlgDefaultSettingFirst dlg;
        ASSERT_TRUE(dlg.Create(CDlgDefaultSettingFirst::IDD, nullptr));
        EXPECT_TRUE(dlg.IsFirstStart());
        // The popup has its own OK button, which the settings page built from the same choices
        // keeps hidden.
        EXPECT_TRUE(dlg.m_btnOk.GetStyle() & WS_VISIBLE);
        CString ok;
        dlg.m_btnOk.GetWindowText(ok);
        EXPECT_EQ(ok, LANG_TEXT(9230));
        const CRect& a = dlg.GetLayoutRect(2);
        const CRect& b = dlg.GetLayoutRect(3);
        const CRect& c = dlg.GetLayoutRect(4);
        // The gaps between the rectangles are compared, not their left edges, because the picks
        // may differ in width.
        EXPECT_EQ(b.left - a.right, c.left - b.right) << lang;
        EXPECT_EQ(a.Width(), dlg.PickWidth(lang));
        dlg.DestroyWindow();
    }
    CTextRes::GetInstance()->SetLangType(0);
}

}  // namespace

namespace {

// The dialog comes from a template of its final size, so its buttons must be placed without a
// size change: a person sees Agree and Disagree at the bottom, inside the window.
TEST_F(LoginSurround, DisclaimerButtonsArePlacedInsideTheWindow) {
    CDlgLoginSM* sm = CLoginWndHolder::GetInstance()->GetLoginSMDlg();
    CColorManager::GetInstance()->m_nSkin = 0;
    sm->ApplySkinAndPage();
    sm->ShowWindow(SW_SHOW);
    CRect client;
    sm->GetClientRect(&client);
    // Window rectangles are in screen coordinates and are converted before they are compared with
    // the client area.
    for (CWnd* b : {static_cast<CWnd*>(&sm->m_btnAgree), static_cast<CWnd*>(&sm->m_btnDisagree)}) {
        CRect r;
        b->GetWindowRect(&r);
        sm->ScreenToClient(&r);
        EXPECT_EQ(r.Width(), 130);
        EXPECT_EQ(r.Height(), 28);
        // The lower edge lies 65 - 28 = 37 pixels above the bottom of the client area.
        EXPECT_EQ(r.bottom, client.bottom - 65 + 28);
        // The right and bottom edges lie outside a rectangle, so the last pixel that belongs to
        // the button is one less in each direction.
        EXPECT_TRUE(client.PtInRect(r.TopLeft()) && client.PtInRect(CPoint(r.right - 1, r.bottom - 1)));
    }
}

// The heading 23540 is drawn in its own rectangle at (40, 65), where the page lies over it: the
// band above the page stays the background's, and with the page taken away the heading shows there.
TEST_F(LoginSurround, DisclaimerHeadingLiesUnderThePage) {
    CDlgLoginSM* sm = CLoginWndHolder::GetInstance()->GetLoginSMDlg();
    for (int skin : {0, 1}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        CColorManager::GetInstance()->m_nSkin = skin;
        sm->ApplySkinAndPage();
        sm->ShowWindow(SW_SHOW);
        platform::PumpPending();
        const COLORREF ink = CColorManager::GetInstance()->GetColor(177 - 2);
        // The window is rendered again on each call, so the count follows the page being hidden
        // and shown.
        const auto inked = [&](const CRect& area) {
            platform::WindowImage img;
            EXPECT_TRUE(platform::RenderWindow(sm->GetSafeHwnd(), img));
            return img.CountColour(area, ink);
        };
        EXPECT_EQ(inked(CRect(40, 41, 200, 65)), 0) << "nothing drawn above the page";
        // The page covers the heading's place, so it is hidden to let the heading be seen. It is
        // shown again afterwards because both passes use the same window from the holder.
        sm->m_page.ShowWindow(SW_HIDE);
        sm->Invalidate();
        platform::PumpPending();
        EXPECT_GT(inked(CRect(40, 65, 200, 90)), 10) << "the heading at (40, 65)";
        sm->m_page.ShowWindow(SW_SHOW);
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

}  // namespace
