// The main window: what a person sees in both skins and in more than one language, and the frame's
// own commands (language, skin, full screen, tool and status bars, exit with its question, tray).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MainFrm.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/ExitMarket.h"
#include "dlg/FullScreenTishi.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"

namespace {

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/mainframe";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

std::string MenuText(HMENU menu, UINT item, UINT flags) {
    char16_t buf[128] = {};
    GetMenuStringW(menu, item, buf, 128, flags);
    return platform::Utf16ToUtf8(buf);
}

std::vector<std::string> BarItems(CMainFrame& f) {
    std::vector<std::string> items;
    for (int i = 0; i < f.m_wndMenuBar.GetItemCount(); ++i) items.push_back(U8(f.m_wndMenuBar.GetItemText(i)));
    return items;
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        CDorvane::GetInstance()->SetBaseDir(dir_.path().string());
        CDorvane::GetInstance()->OpenDb(u"mainframe");
        CConfig::GetInstance()->m_bDemo = true;
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        SetSkin(0);
        frame_ = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->MoveWindow(0, 0, 1280, 800);
        frame_->ShowWindow(SW_SHOW);
        platform::PumpPending();
    }
    void TearDown() override {
        CDlgMessage::SetShowHook(nullptr);
        platform::SetPopupMenuHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        SetSkin(0);
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
    }
    static void SetSkin(int skin) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
    }
    void Command(UINT id) {
        frame_->SendMessage(WM_COMMAND, id, 0);
        platform::PumpPending();
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

// Title, menu bar, toolbar and status bar read as a person expects, in both skins and in Chinese
// and English, and the bars take the skin's colours.
TEST_F(MainFrameTest, ShowsTitleMenusToolbarAndStatusBarInBothSkinsAndLanguages) {
    struct Lang {
        int lang;
        const char* title;
        std::vector<std::string> menu;
        const char* firstButton;
        const char* connection;
    };
    const Lang langs[] = {
        {LANG_CHS, "KVZ3 交易终端", {"系统", "图表", "交易", "工具", "帮助"}, "新订单", "网络已断开"},
        {LANG_ENG, "KVZ3 Trading Terminal", {"System", "Chart", "Trade", "Tools", "Help"}, "New Order",
         "Network Disconnected"},
    };
    COLORREF titleColour[2] = {}, toolColour[2] = {};
    for (const Lang& l : langs) {
        frame_->SendMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(l.lang), 0);
        platform::PumpPending();
        for (int skin : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "language " << l.lang << " skin " << skin);
            Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
            CString title;
            frame_->GetWindowText(title);
            EXPECT_EQ(U8(title), l.title);
            EXPECT_EQ(BarItems(*frame_), l.menu);
            ASSERT_GT(frame_->m_wndToolBar.GetButtonCount(), 0);
            EXPECT_EQ(U8(frame_->m_wndToolBar.GetCaption(0)), l.firstButton);
            EXPECT_TRUE(frame_->m_wndToolBar.IsButtonVisible(0));
            // Before the first server time every clock field reads 00.
            EXPECT_EQ(U8(frame_->m_wndStatusBar.GetClockText()), "00-00-00 00:00:00");
            EXPECT_EQ(U8(frame_->m_wndStatusBar.GetConnectionTip()), l.connection);
            EXPECT_FALSE(frame_->m_wndStatusBar.GetTipText().IsEmpty());

            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(frame_->GetSafeHwnd(), image));
            EXPECT_EQ(image.width, 1280);
            platform::RenderWindowToPng(frame_->GetSafeHwnd(),
                                        Artefact(std::string("frame_") + (l.lang ? "en_" : "zh_") + (skin ? "white" : "black")));
            // The empty part of the title strip right of the menu, and the toolbar right of its buttons.
            const CRect top = frame_->m_wndTitleBar.m_rcTopLogo;
            titleColour[skin] = image.Pixel(top.left + 40, 15);
            toolColour[skin] = image.Pixel(1000, CTitlBar::kHeight + 15);
            EXPECT_EQ(titleColour[skin], CColorManager::GetInstance()->GetColor(8 - 2));
            EXPECT_EQ(toolColour[skin], CColorManager::GetInstance()->GetColor(11 - 2));
            // The status bar sits at the bottom, the page between.
            EXPECT_EQ(image.Pixel(640, 800 - CZPStatusBar::kHeight / 2 + 12), CColorManager::GetInstance()->GetColor(11 - 2));
        }
        EXPECT_NE(titleColour[0], titleColour[1]);
        EXPECT_NE(toolColour[0], toolColour[1]);
    }
}

// The language items: choosing one switches everything and ticks it; the item in force does
// nothing; simplified Chinese stays offered so a user can come back to it.
TEST_F(MainFrameTest, LanguageCommandSwitchesMenusAndTicksTheChoice) {
    Command(32862);
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_ENG);
    HMENU langMenu = frame_->m_wndView.GetLanguageMenu();
    ASSERT_NE(langMenu, nullptr);
    EXPECT_EQ(GetMenuState(langMenu, 32862, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(langMenu, 32860, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(MenuText(langMenu, 32860, MF_BYCOMMAND), "简体中文(&C)");
    EXPECT_EQ(BarItems(*frame_).front(), "System");

    Command(32863);
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_VIE);
    EXPECT_EQ(BarItems(*frame_).front(), "Hệ thống");
    EXPECT_EQ(U8(frame_->m_wndToolBar.GetCaption(0)), "Lệnh mới");

    Command(32860);
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_CHS);
    EXPECT_EQ(BarItems(*frame_).front(), "系统");
    // The demo account's trade menu has neither deposit nor customer centre; 33752 never shows.
    HMENU trade = GetSubMenu(frame_->m_wndView.GetMainMenu(), frame_->m_wndView.m_nTradePos);
    EXPECT_EQ(GetMenuState(trade, 33712, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(trade, 33780, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The exit item carries its accelerator.
    HMENU system = GetSubMenu(frame_->m_wndView.GetMainMenu(), 0);
    EXPECT_EQ(MenuText(system, 57665, MF_BYCOMMAND), "退出\tCtrl+Alt+X");
}

TEST_F(MainFrameTest, SkinCommandRecolorsAndTicksTheSkin) {
    Command(ID_SKIN_LAST);
    EXPECT_EQ(CColorManager::GetInstance()->m_nSkin, 1);
    EXPECT_TRUE(CConfig::GetInstance()->IsWhiteSkin());
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nTheme, 1);
    HMENU view = frame_->m_wndView.GetViewMenu();
    EXPECT_EQ(GetMenuState(view, ID_SKIN_LAST, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(view, ID_SKIN_FIRST, MF_BYCOMMAND) & MF_CHECKED, 0u);
    Command(ID_SKIN_FIRST);
    EXPECT_EQ(CColorManager::GetInstance()->m_nSkin, 0);
    EXPECT_EQ(GetMenuState(view, ID_SKIN_FIRST, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
}

// Full screen asks first (the tip), keeps "don't remind" in the settings database, and hides the
// title bar and toolbar; leaving brings them back.
TEST_F(MainFrameTest, FullScreenAsksOnceAndTogglesTheBars) {
    int asked = 0;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++asked;
        auto* tip = dynamic_cast<CFullScreenTishi*>(&dlg);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(U8(tip->m_strKey), "F11");
        tip->SetDontRemind(true);
        tip->EndDialog(IDOK);
    });
    Command(ID_VIEW_FULLSCREEN);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(frame_->m_bFullScreen);
    EXPECT_FALSE(frame_->m_wndTitleBar.IsWindowVisible());
    EXPECT_FALSE(frame_->m_wndToolBar.IsWindowVisible());
    EXPECT_TRUE(frame_->m_wndStatusBar.IsWindowVisible());
    HMENU view = frame_->m_wndView.GetViewMenu();
    EXPECT_EQ(GetMenuState(view, ID_VIEW_FULLSCREEN, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(view, ID_VIEW_TOOLBAR_CMD, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_FALSE(CFullScreenTishi::ShouldShow());

    Command(ID_VIEW_FULLSCREEN);
    EXPECT_FALSE(frame_->m_bFullScreen);
    EXPECT_TRUE(frame_->m_wndTitleBar.IsWindowVisible());
    EXPECT_TRUE(frame_->m_wndToolBar.IsWindowVisible());
    // The tip is not shown again.
    Command(ID_VIEW_FULLSCREEN);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(frame_->m_bFullScreen);
}

TEST_F(MainFrameTest, FullScreenTipCancelStoresNothingAndStaysNormal) {
    CDlgMessage::SetShowHook([](CDlgMessage& dlg) { dlg.EndDialog(IDCANCEL); });
    Command(ID_VIEW_FULLSCREEN);
    EXPECT_FALSE(frame_->m_bFullScreen);
    EXPECT_TRUE(frame_->m_wndToolBar.IsWindowVisible());
    EXPECT_TRUE(CFullScreenTishi::ShouldShow());
    int size = 0;
    EXPECT_EQ(CDorvane::GetInstance()->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, u"fullscreen", nullptr, size), 0);
}

// The stored mark: missing or "1" shows the tip, "0" does not; it is 128 bytes of text.
TEST_F(MainFrameTest, FullScreenMarkRoundTripsThroughTheSettingsDatabase) {
    EXPECT_TRUE(CFullScreenTishi::ShouldShow());
    for (int remind : {0, 1, 0}) {
        ASSERT_TRUE(CFullScreenTishi::StoreChoice(remind));
        EXPECT_EQ(CFullScreenTishi::ShouldShow(), remind == 1);
        int size = 0;
        ASSERT_NE(CDorvane::GetInstance()->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, u"fullscreen", nullptr, size), 0);
        EXPECT_EQ(size, 128);
    }
}

TEST_F(MainFrameTest, ToolAndStatusBarCommandsHideAndShowWithTheirTicks) {
    HMENU view = frame_->m_wndView.GetViewMenu();
    Command(ID_VIEW_TOOLBAR_CMD);
    EXPECT_FALSE(frame_->m_wndToolBar.IsWindowVisible());
    EXPECT_EQ(GetMenuState(view, ID_VIEW_TOOLBAR_CMD, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // A language switch keeps the tick off (the menu is built anew).
    Command(32862);
    view = frame_->m_wndView.GetViewMenu();
    EXPECT_EQ(GetMenuState(view, ID_VIEW_TOOLBAR_CMD, MF_BYCOMMAND) & MF_CHECKED, 0u);
    Command(ID_VIEW_STATUSBAR_CMD);
    EXPECT_FALSE(frame_->m_wndStatusBar.IsWindowVisible());
    Command(ID_VIEW_TOOLBAR_CMD);
    Command(ID_VIEW_STATUSBAR_CMD);
    EXPECT_TRUE(frame_->m_wndToolBar.IsWindowVisible());
    EXPECT_TRUE(frame_->m_wndStatusBar.IsWindowVisible());
}

// Closing asks "是否退出平台": Cancel keeps the program, OK ends it; Exit from the menu does not ask.
TEST_F(MainFrameTest, CloseAsksAndExitDoesNot) {
    int asked = 0;
    int answer = IDCANCEL;
    CString question;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++asked;
        EXPECT_TRUE(CExitMarket::IsExitQuestion(dlg));
        question = dlg.m_strText;
        dlg.EndDialog(answer);
    });
    frame_->SendMessage(WM_CLOSE);
    platform::PumpPending();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(U8(question), "是否退出平台");
    ASSERT_TRUE(IsWindow(frame_->GetSafeHwnd()));

    answer = IDOK;
    frame_->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    platform::PumpPending();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsWindow(frame_->GetSafeHwnd()));

    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->ShowWindow(SW_SHOW);
    Command(ID_APP_EXIT_CMD);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsWindow(frame_->GetSafeHwnd()));
}

TEST_F(MainFrameTest, CloseWithTheTraySettingHidesWithoutAsking) {
    CConfig::GetInstance()->SetTray(1);
    int asked = 0;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++asked;
        dlg.EndDialog(IDOK);
    });
    frame_->SendMessage(WM_CLOSE);
    platform::PumpPending();
    CConfig::GetInstance()->SetTray(0);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(IsWindow(frame_->GetSafeHwnd()));
    EXPECT_FALSE(frame_->IsWindowVisible());
    // The tray's Exit still quits without asking.
    Command(ID_TRAY_EXIT);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(IsWindow(frame_->GetSafeHwnd()));
}

TEST_F(MainFrameTest, TrayMenuHasTwoItemsForDemoAndFourForReal) {
    HMENU menu = frame_->BuildTrayMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 0), ID_TRAY_MAIN);
    EXPECT_EQ(GetMenuItemID(menu, 1), ID_TRAY_EXIT);
    EXPECT_EQ(MenuText(menu, 0, MF_BYPOSITION), "主界面");
    CConfig::GetInstance()->m_bDemo = false;
    menu = frame_->BuildTrayMenu();
    CConfig::GetInstance()->m_bDemo = true;
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(MenuText(menu, 1, MF_BYPOSITION), "客户中心");
    EXPECT_EQ(MenuText(menu, 2, MF_BYPOSITION), "存款");
}

// A narrow window moves the rightmost buttons into "More", listed by ascending command id; a wide
// one brings them back.
TEST_F(MainFrameTest, ToolbarOverflowGoesIntoTheMoreMenu) {
    CZPToolBar& bar = frame_->m_wndToolBar;
    const int count = bar.GetButtonCount();
    ASSERT_GE(count, 4);
    EXPECT_EQ(bar.GetButtonId(count - 1), ID_TOOLBAR_MORE);
    EXPECT_FALSE(bar.HasOverflow());
    bar.MoveWindow(0, 0, 420, CZPToolBar::kHeight);
    platform::PumpPending();
    ASSERT_TRUE(bar.HasOverflow());
    const std::vector<UINT> hidden = bar.GetOverflowIds();
    ASSERT_FALSE(hidden.empty());
    EXPECT_TRUE(std::is_sorted(hidden.begin(), hidden.end()));
    EXPECT_TRUE(bar.IsButtonVisible(0));
    EXPECT_FALSE(bar.IsButtonVisible(count - 2));
    EXPECT_TRUE(bar.IsButtonVisible(count - 1));
    std::vector<UINT> listed;
    platform::SetPopupMenuHook([&](HMENU m) {
        for (int i = 0; i < GetMenuItemCount(m); ++i) listed.push_back(GetMenuItemID(m, i));
        return 0u;
    });
    Command(ID_TOOLBAR_MORE);
    EXPECT_EQ(listed, hidden);
    bar.MoveWindow(0, 0, 1280, CZPToolBar::kHeight);
    platform::PumpPending();
    EXPECT_FALSE(bar.HasOverflow());
    EXPECT_FALSE(bar.IsButtonVisible(count - 1));
}

// A menu bar click opens the item's pop-up; the chosen command reaches the frame.
TEST_F(MainFrameTest, MenuBarRoutesTheChosenCommandToTheFrame) {
    platform::SetPopupMenuHook([](HMENU) { return static_cast<UINT>(ID_SKIN_LAST); });
    EXPECT_EQ(frame_->m_wndMenuBar.OpenItem(0), static_cast<UINT>(ID_SKIN_LAST));
    platform::PumpPending();
    EXPECT_EQ(CColorManager::GetInstance()->m_nSkin, 1);
}

TEST_F(MainFrameTest, StatusBarTimeZoneAndPageName) {
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    ASSERT_EQ(bar.TimeZoneBox().GetCount(), 25);
    CString text;
    bar.TimeZoneBox().GetLBText(20, text);
    EXPECT_EQ(U8(text), "GMT+8(北京,香港)");
    bar.TimeZoneBox().GetLBText(0, text);
    EXPECT_EQ(U8(text), "GMT-12");
    Command(32862);
    bar.SetPageName(u"最新頁面");
    EXPECT_EQ(U8(bar.GetPageName()), "Latest Layout");
    bar.TimeZoneBox().GetLBText(20, text);
    EXPECT_EQ(U8(text), "GMT+8(Beijing,Hong Kong)");
}

}  // namespace
