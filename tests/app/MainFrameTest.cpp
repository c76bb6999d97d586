// The main window: what a person sees in both skins and in more than one language, and the frame's
// own commands (language, skin, full screen, tool and status bars, exit with its question, tray).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "EventWait.h"
#include "outside/tessfeed/FeedProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "MainView.h"
#include "MiniModeHost.h"
#include "GoldTrade.h"
#include "TopLogoWnd.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/PushNotice.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "views/PaneManager.h"
#include "platform/SysColor.h"
#include "web/DlgLiveRoom.h"
#include "web/NewPopDlg.h"
#include "TradeSessionHooks.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWndHolder.h"
#include "TitlBar.h"
#include "dlg/DlgLoginSM.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "VelmoraApp.h"
#include "ShippedConfig.h"
#include "config/TestDirs.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "controls/TradeDraw.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/MarketClock.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "dlg/DialogShowHook.h"
#include "views/KLineView.h"
#include "dlg/RenYiZhouqi.h"
#include "dlg/DlgSetWeb.h"
#include "dlg/SkinMessageBox.h"
#include "dlg/ExitMarket.h"
#include "dlg/DlgSysSetting.h"
#include "dlg/FullScreenTishi.h"
#include "lang/TextRes.h"
#include "platform/ToolkitLanguage.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/pingrove/Pingrove.h"
#include "platform/AppDir.h"
#include "platform/Bitmap.h"
#include "platform/DesktopIntegration.h"
#include "platform/Menu.h"
#include "platform/MenuImage.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/MessageQueue.h"
#include "platform/MessageWatch.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

std::string MainFrameArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/mainframe";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string MainFrameU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

std::string MainFrameMenuText(HMENU menu, UINT item, UINT flags) {
    char16_t buf[128] = {};
    GetMenuStringW(menu, item, buf, 128, flags);
    return platform::Utf16ToUtf8(buf);
}

std::vector<std::string> BarItems(CMainFrame& f) {
    std::vector<std::string> items;
    for (int i = 0; i < f.m_wndMenuBar.GetItemCount(); ++i) items.push_back(MainFrameU8(f.m_wndMenuBar.GetItemText(i)));
    return items;
}

// The command of the item that reads `text` in a menu or any of its sub-menus, 0 when none does.
UINT MainFrameFindItem(HMENU menu, const std::string& text) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (UINT id = MainFrameFindItem(sub, text)) return id;
        } else if (MainFrameMenuText(menu, static_cast<UINT>(i), MF_BYPOSITION) == text) {
            return GetMenuItemID(menu, i);
        }
    }
    return 0;
}

// The commands of the language sub-menu in their order.
std::vector<UINT> LanguageItems(CMainFrame& f) {
    std::vector<UINT> ids;
    HMENU langMenu = f.m_wndView.GetLanguageMenu();
    for (int i = 0; langMenu && i < GetMenuItemCount(langMenu); ++i) ids.push_back(GetMenuItemID(langMenu, i));
    return ids;
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The title, the toolbar and the menus come from the shipped configuration.
        kvz3test::MakeProgramFolder(AppDir());
        platform::SetAppDirOverride(CString(AppDir().string() + "/"));
        kvz3test::OpenFrameStore(dir_.path().string(), u"mainframe");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        SetSkin(0);
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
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
        // A test that ends the program leaves its quit posted: the next test's dialogs would end
        // as soon as they open.
        platform::ResetMessageQueue();
        platform::SetAppDirOverride(CString());
    }
    std::filesystem::path AppDir() const { return dir_.path() / "app"; }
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
    // The toolbar made the trade windows' shared fonts and pictures (the speed test's tip uses them).
    ASSERT_NE(CTradeDraw::GetInstance(), nullptr);
    EXPECT_NE(CTradeDraw::GetInstance()->GetFont(nullptr, 2), nullptr);
    COLORREF titleColour[2] = {}, toolColour[2] = {};
    for (const Lang& l : langs) {
        kvz3test::ChooseLanguage(*frame_, l.lang);
        platform::PumpPending();
        for (int skin : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "language " << l.lang << " skin " << skin);
            Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
            CString title;
            frame_->GetWindowText(title);
            EXPECT_EQ(MainFrameU8(title), l.title);
            EXPECT_EQ(BarItems(*frame_), l.menu);
            ASSERT_GT(frame_->m_wndToolBar.GetButtonCount(), 0);
            EXPECT_EQ(MainFrameU8(frame_->m_wndToolBar.GetCaption(0)), l.firstButton);
            EXPECT_TRUE(frame_->m_wndToolBar.IsButtonVisible(0));
            // Before the first server time every clock field reads 00.
            EXPECT_EQ(MainFrameU8(frame_->m_wndStatusBar.GetClockText()), "00-00-00 00:00:00");
            EXPECT_EQ(MainFrameU8(frame_->m_wndStatusBar.GetConnectionTip()), l.connection);
            EXPECT_FALSE(frame_->m_wndStatusBar.GetTipText().IsEmpty());

            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(frame_->GetSafeHwnd(), image));
            EXPECT_EQ(image.width, 1280);
            platform::RenderWindowToPng(frame_->GetSafeHwnd(),
                                        MainFrameArtefact(std::string("frame_") + (l.lang ? "en_" : "zh_") + (skin ? "white" : "black")));
            // The empty part of the title strip right of the menu, and the toolbar right of its buttons.
            const CRect top = frame_->m_wndTitleBar.m_rcTopLogo;
            titleColour[skin] = image.Pixel(top.left + 40, 15);
            toolColour[skin] = image.Pixel(1000, CTitlBar::kHeight + 15);
            EXPECT_EQ(titleColour[skin], CColorManager::GetInstance()->GetColor(8 - 2));
            EXPECT_EQ(toolColour[skin], CColorManager::GetInstance()->GetColor(11 - 2));
            // The status bar sits at the bottom, the page between.
            EXPECT_EQ(image.Pixel(640, 800 - CZPStatusBar::kHeight / 2 + 12), CColorManager::GetInstance()->GetColor(11 - 2));
            // The status bar draws the disclaimer link's icon and the mark at its right end.
            platform::WindowImage bar;
            ASSERT_TRUE(platform::RenderWindow(frame_->m_wndStatusBar.GetSafeHwnd(), bar));
            EXPECT_GT(bar.CountColour(CRect(0, 0, bar.width, bar.height), RGB(0xE9, 0x9A, 0x25)), 100) << "the disclaimer icon";
            EXPECT_GE(bar.CountColour(CRect(bar.width - 10, 0, bar.width, bar.height), RGB(0x80, 0x80, 0x80)), 24) << "the end mark";
        }
        EXPECT_NE(titleColour[0], titleColour[1]);
        EXPECT_NE(toolColour[0], toolColour[1]);
    }
}

// The language items: choosing one switches everything and ticks it; the item in force does
// nothing; simplified Chinese is never among them.
TEST_F(MainFrameTest, LanguageCommandSwitchesMenusAndTicksTheChoice) {
    Command(32862);
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_ENG);
    HMENU langMenu = frame_->m_wndView.GetLanguageMenu();
    ASSERT_NE(langMenu, nullptr);
    EXPECT_EQ(GetMenuState(langMenu, 32862, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(langMenu, 32860, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(BarItems(*frame_).front(), "System");

    Command(32863);
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_VIE);
    EXPECT_EQ(BarItems(*frame_).front(), "Hệ thống");
    EXPECT_EQ(MainFrameU8(frame_->m_wndToolBar.GetCaption(0)), "Lệnh mới");

    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_CHS);
    EXPECT_EQ(BarItems(*frame_).front(), "系统");
    // The demo account's trade menu has neither deposit nor customer centre; 33752 never shows.
    HMENU trade = GetSubMenu(frame_->m_wndView.GetMainMenu(), frame_->m_wndView.m_nTradePos);
    EXPECT_EQ(GetMenuState(trade, 33712, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(trade, 33780, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The exit item carries its accelerator.
    HMENU system = GetSubMenu(frame_->m_wndView.GetMainMenu(), 0);
    EXPECT_EQ(MainFrameMenuText(system, 57665, MF_BYCOMMAND), "退出\tCtrl+Alt+X");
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

// Full screen asks first (the tip: "After switching to full screen, press F11 to return to the
// normal window", the key in red, "Always remind" ticked), keeps the cleared box in the settings
// database, and hides the title bar and toolbar; leaving brings them back.
TEST_F(MainFrameTest, FullScreenAsksOnceAndTogglesTheBars) {
    int asked = 0;
    COLORREF checkGround = CLR_INVALID;
    int redInKey = -1, redElsewhere = -1;
    std::string sentence, box;
    int ticked = -1;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++asked;
        auto* tip = dynamic_cast<CFullScreenTishi*>(&dlg);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(MainFrameU8(tip->m_strKey), "F11");
        // Once the tip has its controls: the check box stands on the message's body, not on a
        // white strip, and only the key reads red.
        const HWND self = tip->GetSafeHwnd();
        platform::SetMessageWatch([&, tip, self](HWND h, UINT, WPARAM, LPARAM) {
            if (h != self || checkGround != CLR_INVALID || !tip->m_chkAlwaysRemind.GetSafeHwnd()) return;
            CString a, k, b, c;
            tip->m_firstHalf.GetWindowText(a);
            tip->m_key.GetWindowText(k);
            tip->m_secondHalf.GetWindowText(b);
            tip->m_chkAlwaysRemind.GetWindowText(c);
            sentence = MainFrameU8(a) + "|" + MainFrameU8(k) + "|" + MainFrameU8(b);
            box = MainFrameU8(c);
            ticked = tip->m_chkAlwaysRemind.GetCheck();
            platform::WindowImage whole;
            CRect check, key;
            tip->m_chkAlwaysRemind.GetWindowRect(&check);
            tip->ScreenToClient(&check);
            tip->m_key.GetWindowRect(&key);
            tip->ScreenToClient(&key);
            if (platform::RenderWindow(self, whole)) {
                checkGround = whole.Pixel(check.right - 3, check.CenterPoint().y);
                redInKey = redElsewhere = 0;
                for (int y = 0; y < whole.height; ++y)
                    for (int x = 0; x < whole.width; ++x) {
                        const COLORREF p = whole.Pixel(x, y);
                        if (GetRValue(p) > 180 && GetGValue(p) < 90 && GetBValue(p) < 90)
                            ++(key.PtInRect(CPoint(x, y)) ? redInKey : redElsewhere);
                    }
            }
            tip->SetAlwaysRemind(false);
            tip->EndDialog(IDOK);
        });
    });
    CLangPublic::GetInstance()->SetLang(LANG_ENG);
    Command(ID_VIEW_FULLSCREEN);
    platform::SetMessageWatch(nullptr);
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
    EXPECT_EQ(sentence, "After switching to full screen, press|F11|to return to the normal window");
    EXPECT_EQ(box, "Always remind");
    EXPECT_EQ(ticked, 1) << "ticked until the user clears it";
    EXPECT_GT(redInKey, 0) << "the key reads red";
    EXPECT_EQ(redElsewhere, 0);
    EXPECT_EQ(checkGround, CColorManager::GetInstance()->GetColor(48)) << "the message's body (colour kind 50)";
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
    EXPECT_EQ(MainFrameU8(question), "是否退出平台");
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

// The main window shows the program's icon file on the desktop, as the login window does: the
// picture zpclt.ini [PIC] main-ico names (a smaller one here), else img/main.ico beside the program.
TEST_F(MainFrameTest, TheWindowsIconIsTheConfiguredPictureElseTheShippedOne) {
    const std::filesystem::path ini = AppDir() / "config/zpclt.ini";
    const std::string shipped = kvz3test::ReadFile(ini);
    const struct {
        const char* more;
        int width;
    } cases[] = {{"\n[PIC]\nmain-ico=html-logo.ico\n", 32}, {"", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more);
        frame_->DestroyWindow();
        frame_.reset();
        kvz3test::WriteFile(ini, shipped + c.more);
        CClientConfig::ReleaseInstance();
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
        for (BOOL big : {TRUE, FALSE}) {
            const HICON icon = frame_->GetIcon(big);
            ASSERT_TRUE(icon);
            BITMAP bm{};
            ASSERT_EQ(GetObject(static_cast<HGDIOBJ>(icon), sizeof bm, &bm), static_cast<int>(sizeof bm));
            EXPECT_EQ(bm.bmWidth, c.width);
        }
    }
    kvz3test::WriteFile(ini, shipped);
    CClientConfig::ReleaseInstance();
}

// With the tray setting on, the title bar's close box hides the window to the tray, whose icon
// shows the program's picture; a click on the icon and a second start each bring the hidden
// window back, the full one or the mini one. Where the desktop has no tray the close box only
// minimises, so the window never ends out of reach.
TEST_F(MainFrameTest, TheTrayIconShowsTheProgramAndBringsTheHiddenWindowBack) {
    using namespace platform::testinput;
    CVelmoraApp app;
    app.m_pMainWnd = frame_.get();
    app.m_bMainWndShown = 1;
    app.m_bLoginDone = 1;
    InstallMiniModeHooks();
    int asked = 0;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++asked;
        dlg.EndDialog(IDCANCEL);
    });
    const HWND hwnd = frame_->GetSafeHwnd();
    platform::TrayIconInfo tray;
    ASSERT_TRUE(platform::GetTrayIconInfo(hwnd, 128, &tray));
    // The icon's picture is the program's icon 128, the window's own.
    HICON program = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_TRUE(program);
    CBitmap* programPicture = CBitmap::FromHandle(reinterpret_cast<HBITMAP>(program));
    const CSize size = programPicture->GetBitmapDimension();
    EXPECT_GE(size.cx, 32);
    EXPECT_EQ(tray.pictureWidth, size.cx);
    EXPECT_EQ(tray.pictureHeight, size.cy);
    ASSERT_EQ(tray.picture.size(), static_cast<std::size_t>(size.cx * size.cy));
    std::vector<std::uint32_t> programPixels(tray.picture.size());
    programPicture->GetBitmapBits(static_cast<DWORD>(programPixels.size() * 4), programPixels.data());
    EXPECT_TRUE(tray.picture == programPixels) << "the tray shows icon 128";
    EXPECT_EQ(tray.picture[0] >> 24, 0u) << "see-through corners";
    EXPECT_EQ(tray.picture[tray.picture.size() / 2] >> 24, 0xFFu);
    EXPECT_TRUE(frame_->GetIcon(TRUE) && frame_->GetIcon(FALSE)) << "the task bar shows the program's picture";
    ::DestroyIcon(program);
    EXPECT_TRUE(platform::IsTrayIconReachable(hwnd, 128));

    const auto clickClose = [&] {
        CTitlBar& bar = frame_->m_wndTitleBar;
        const CPoint at = bar.BoxRect(CTitlBar::BOX_CLOSE).CenterPoint();
        SendMouse(bar.GetSafeHwnd(), Mouse::Move, Button::None, at);
        SendClick(bar.GetSafeHwnd(), at);
        platform::PumpPending();
    };
    const auto secondStart = [&] {
        // What the single-instance socket hands over when KVZ3 is started again.
        ::PostMessage(hwnd, WM_ACTIVE_SHOW, ACTIVE_SHOW_REQUEST, 0);
        platform::PumpPending();
    };
    const auto clickTray = [&] {
        ASSERT_TRUE(platform::ClickTrayIconForTest(hwnd, 128, 0));
        platform::PumpPending();
    };
    CConfig::GetInstance()->SetTray(1);
    struct Case {
        const char* what;
        bool mini;
        bool bySecondStart;
    };
    for (const Case& c : {Case{"full window, tray click", false, false}, Case{"full window, second start", false, true},
                          Case{"mini window, tray click", true, false}, Case{"mini window, second start", true, true}}) {
        ShowMiniMode(c.mini);
        platform::PumpPending();
        CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
        ASSERT_TRUE(mini);
        CWnd* shown = c.mini ? static_cast<CWnd*>(mini) : frame_.get();
        ASSERT_TRUE(shown->IsWindowVisible()) << c.what;
        if (c.mini) {
            CWnd* close = mini->GetDlgItem(6500);
            ASSERT_TRUE(close);
            CRect rc;
            close->GetClientRect(&rc);
            SendClick(close->GetSafeHwnd(), rc.CenterPoint());
            platform::PumpPending();
        } else {
            clickClose();
        }
        EXPECT_FALSE(frame_->IsWindowVisible()) << c.what;
        EXPECT_FALSE(mini->IsWindowVisible()) << c.what;
        if (c.bySecondStart) secondStart();
        else clickTray();
        EXPECT_TRUE(shown->IsWindowVisible()) << c.what << ": back";
        EXPECT_FALSE(shown->IsIconic()) << c.what;
        EXPECT_FALSE((c.mini ? static_cast<CWnd*>(frame_.get()) : mini)->IsWindowVisible()) << c.what << ": and not the other one";
    }
    ShowMiniMode(false);
    platform::PumpPending();

    // A desktop without a tray: the close box minimises; a second start brings the window back.
    platform::SetSystemTrayForTest(false);
    EXPECT_FALSE(platform::IsTrayIconReachable(hwnd, 128));
    clickClose();
    EXPECT_TRUE(frame_->IsWindowVisible()) << "not hidden out of reach";
    EXPECT_TRUE(frame_->IsIconic());
    secondStart();
    EXPECT_FALSE(frame_->IsIconic());
    EXPECT_TRUE(frame_->IsWindowVisible());
    platform::SetSystemTrayForTest(true);
    CConfig::GetInstance()->SetTray(0);
    EXPECT_EQ(asked, 0) << "the tray setting never asks";
    CDlgMiniMode::Destroy();
    CDlgMiniMode::GetHooks() = CDlgMiniMode::Hooks{};
    app.m_pMainWnd = nullptr;
}

// The mini window takes the skin of the moment each time it shows: made in one skin, left, and
// shown again after a switch, its title strip and the buttons on it wear the new skin's colour.
TEST_F(MainFrameTest, TheMiniWindowWearsTheSkinOfTheMoment) {
    InstallMiniModeHooks();
    for (UINT skin : {ID_SKIN_FIRST, ID_SKIN_LAST, ID_SKIN_FIRST}) {
        SCOPED_TRACE(skin);
        Command(skin);
        platform::PumpPending();
        ShowMiniMode(true);
        platform::PumpPending();
        CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
        ASSERT_TRUE(mini && mini->IsWindowVisible());
        const COLORREF title = CColorManager::GetInstance()->GetColor(6);
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(mini->GetSafeHwnd(), image));
        EXPECT_EQ(image.Pixel(3, 3), title) << "the title strip";
        for (int id : {6500, 6501, 6502, 6507}) {
            auto* button = dynamic_cast<CPngButtonEx*>(mini->GetDlgItem(id));
            ASSERT_TRUE(button) << id;
            EXPECT_EQ(button->m_crBack, title) << "button " << id << " stands on the strip";
        }
        ShowMiniMode(false);
        platform::PumpPending();
    }
    CDlgMiniMode::Destroy();
    CDlgMiniMode::GetHooks() = CDlgMiniMode::Hooks{};
}

// A click on the tray icon during a login brings the login window back as it is: the login goes
// on (progress, a disabled Login button, the tip), and while the login disclaimer shows the
// click leaves the login window hidden behind it.
TEST_F(MainFrameTest, ATrayClickDuringALoginLeavesTheLoginAlone) {
    CVelmoraApp app;
    app.m_pMainWnd = frame_.get();
    frame_->ShowWindow(SW_HIDE);
    // The login host's re-login, as the program installs it.
    CMainFrame::SetReLoginHandler([](const CString& message) {
        if (CDlgLogin* l = CLoginWndHolder::GetInstance()->GetLoginDlg()) l->ShowForReLogin(message);
    });
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgLogin* login = holder->GetLoginDlg();
    ASSERT_TRUE(login && login->GetSafeHwnd());
    login->ShowWindow(SW_SHOW);
    login->ShowLoginProgress(TRUE);
    login->SetTipText(u"正在连接行情服务器", 0);
    login->ShowWindow(SW_MINIMIZE);
    platform::PumpPending();
    ASSERT_TRUE(platform::ClickTrayIconForTest(frame_->GetSafeHwnd(), 128, 0));
    platform::PumpPending();
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_FALSE(login->IsIconic());
    EXPECT_EQ(login->IsLoginRunning(), 1) << "the login goes on";
    EXPECT_FALSE(login->m_btnLogin.IsWindowEnabled());
    EXPECT_EQ(MainFrameU8(login->GetTipText()), "正在连接行情服务器");
    EXPECT_FALSE(frame_->IsWindowVisible());

    // The login succeeded and its disclaimer asks: the tray does not put the login window over it.
    login->ShowLoginProgress(FALSE);
    login->ShowWindow(SW_HIDE);
    CDlgLoginSM* disclaimer = holder->GetLoginSMDlg();
    ASSERT_TRUE(disclaimer && disclaimer->GetSafeHwnd());
    disclaimer->ShowWindow(SW_SHOW);
    platform::PumpPending();
    ASSERT_TRUE(platform::ClickTrayIconForTest(frame_->GetSafeHwnd(), 128, 0));
    platform::PumpPending();
    EXPECT_FALSE(login->IsWindowVisible());
    EXPECT_TRUE(disclaimer->IsWindowVisible());
    disclaimer->ShowWindow(SW_HIDE);
    CMainFrame::SetReLoginHandler(nullptr);
    CLoginWndHolder::ResetForTests();
    app.m_pMainWnd = nullptr;
}

TEST_F(MainFrameTest, TrayMenuHasTwoItemsForDemoAndFourForReal) {
    HMENU menu = frame_->BuildTrayMenu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 0), ID_TRAY_MAIN);
    EXPECT_EQ(GetMenuItemID(menu, 1), ID_TRAY_EXIT);
    // The items are drawn by the picture menu, which keeps their texts.
    ASSERT_EQ(frame_->m_trayMenu.m_items.size(), 2u);
    EXPECT_EQ(MainFrameU8(frame_->m_trayMenu.m_items[0]->text), "主界面");
    CConfig::GetInstance()->m_bDemo = false;
    menu = frame_->BuildTrayMenu();
    CConfig::GetInstance()->m_bDemo = true;
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    ASSERT_EQ(frame_->m_trayMenu.m_items.size(), 4u);
    EXPECT_EQ(MainFrameU8(frame_->m_trayMenu.m_items[1]->text), "客户中心");
    EXPECT_EQ(MainFrameU8(frame_->m_trayMenu.m_items[2]->text), "存款");
}

// The tray's menu as it shows: every item drawn by the frame with its text whole in the current
// language and its picture beside it (the items once showed as empty white rows).
TEST_F(MainFrameTest, TrayMenuItemsShowTheirTextsAndPicturesInTheLanguage) {
    for (const int lang : {LANG_ENG, LANG_VIE, LANG_CHS}) {
        CLangPublic::GetInstance()->SetLang(lang);
        platform::PumpPending();
        HMENU menu = frame_->BuildTrayMenu();
        ASSERT_EQ(GetMenuItemCount(menu), 2);
        platform::TextWatch watch;
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderMenu(menu, image, frame_->GetSafeHwnd()));
        platform::RenderMenuToPng(menu, MainFrameArtefact("tray_menu_" + std::to_string(lang)), frame_->GetSafeHwnd());
        const std::vector<platform::DrawnLine> lines = watch.Take();
        for (const UINT text : {26984u, 16404u}) {
            const std::u16string want(CTextRes::GetInstance()->LoadStringW(text, 1).GetString());
            const auto drawn = std::find_if(lines.begin(), lines.end(), [&](const platform::DrawnLine& l) { return l.text == want; });
            ASSERT_NE(drawn, lines.end()) << "language " << lang << ": item " << text << " not drawn";
            EXPECT_FALSE(drawn->cut) << "language " << lang << ": item " << text << " cut";
        }
        // Each row (half the menu, whatever frame the toolkit puts round it): dark text right of
        // the picture strip, and a picture in the strip.
        ASSERT_GE(image.height, 2 * 36);
        for (int row = 0; row < 2; ++row) {
            const int top = row * image.height / 2, bottom = (row + 1) * image.height / 2;
            int dark = 0, picture = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width; ++x) {
                    const COLORREF c = image.Pixel(x, y);
                    if (x >= 44 && GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80) ++dark;
                    if (x >= 6 && x < 36 && c != 0xE6E6E6 && c != 0xFFFFFF && GetRValue(c) != GetGValue(c)) ++picture;
                }
            EXPECT_GT(dark, 20) << "language " << lang << " row " << row << ": no text";
            EXPECT_GT(picture, 30) << "language " << lang << " row " << row << ": no picture";
        }
    }
}

// A narrow window moves the rightmost buttons into "More", listed by ascending command id; a wide
// one brings them back.
TEST_F(MainFrameTest, ToolbarOverflowGoesIntoTheMoreMenu) {
    // The environment's buttons with pictures (the shipped ones have none), read again.
    {
        std::ofstream demo(AppDir() / "config/zpsvrdemo.ini", std::ios::app);
        for (int key = 1; key <= 6; ++key)
            demo << "\nbuttonimage_black" << key << "=deposit_icon.png\nbuttonimage_white" << key << "=deposit_icon.png";
        demo << "\n";
    }
    frame_->OnTradeLoginInfo();
    platform::PumpPending();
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
    // Clicked as a person clicks it: each entry shows its button's picture.
    listed.clear();
    std::vector<UINT> pictured;
    platform::SetPopupMenuHook([&](HMENU m) {
        platform::RenderMenuToPng(m, MainFrameArtefact("more_menu"), frame_->GetSafeHwnd());
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            const UINT id = GetMenuItemID(m, i);
            listed.push_back(id);
            HBITMAP unchecked = nullptr, checked = nullptr;
            if (platform::GetMenuItemBitmaps(m, static_cast<UINT>(i), MF_BYPOSITION, &unchecked, &checked) && unchecked && checked)
                pictured.push_back(id);
        }
        return 0u;
    });
    const CPoint more = bar.GetButtonRect(count - 1).CenterPoint();
    platform::testinput::SendMouse(bar.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, more);
    platform::testinput::SendClick(bar.GetSafeHwnd(), more);
    ASSERT_TRUE(platform::PumpUntil([&] { return !listed.empty(); }, kEventWaitMs)) << "the More menu opens on a click";
    platform::SetPopupMenuHook(nullptr);
    EXPECT_EQ(listed, hidden);
    EXPECT_EQ(pictured, hidden) << "every entry with its button's picture";
    bar.MoveWindow(0, 0, 1280, CZPToolBar::kHeight);
    platform::PumpPending();
    EXPECT_FALSE(bar.HasOverflow());
    EXPECT_FALSE(bar.IsButtonVisible(count - 1));
}

// The toolbar of the environment logged in to, read again at the login, may carry period buttons
// (the real environment's here; the shipped ones carry none). A period given to the chart, by a
// click on such a button or by the chart's own commands, marks that button, which shows pressed;
// a period without a button clears the mark. A click on the custom period's button marks it at
// once; its dialog cancelled, the mark goes back to the chart's period.
TEST_F(MainFrameTest, ToolbarMarksTheChartsPeriod) {
    std::ofstream real(AppDir() / "config/zpsvrreal.ini", std::ios::app);
    const struct {
        UINT id;
        const char* names[4];
    } periods[] = {{32891, {"1分钟", "1分鐘", "1 Min", "1 phút"}},     {32890, {"5分钟", "5分鐘", "5 Min", "5 phút"}},
                   {32889, {"15分钟", "15分鐘", "15 Min", "15 phút"}}, {32888, {"30分钟", "30分鐘", "30 Min", "30 phút"}},
                   {32892, {"60分钟", "60分鐘", "60 Min", "60 phút"}}, {32896, {"日线", "日線", "Daily", "Ngày"}},
                   {32899, {"自定义", "自訂", "Custom", "Tùy chỉnh"}},   {32897, {"周线", "週線", "Weekly", "Tuần"}}};
    int key = 7;
    for (const auto& p : periods) {
        real << "\nbuttonid" << key << "=" << p.id << "\nbuttonshow" << key << "=1";
        for (int lang = 0; lang < 4; ++lang) real << "\nbuttonname" << lang << key << "=" << p.names[lang];
        ++key;
    }
    real << "\n";
    real.close();
    CZPToolBar& bar = frame_->m_wndToolBar;
    EXPECT_LT(bar.FindButton(32896), 0) << "the demo environment's buttons";
    CConfig::GetInstance()->m_bDemo = false;
    frame_->OnTradeLoginInfo();
    platform::PumpPending();
    for (const auto& p : periods) ASSERT_GE(bar.FindButton(p.id), 0) << "the buttons of the environment logged in to: " << p.id;
    const int day = bar.FindButton(32896), week = bar.FindButton(32897), custom = bar.FindButton(32899);
    ASSERT_GE(custom, 12) << "the custom period's button is one a click marks at once";
    ASSERT_LE(custom, 17);
    frame_->m_wndView.InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_NE(chart, nullptr);
    IBusinessWnd::Activate(chart);
    platform::PumpPending();
    // A button shows pressed where its face, left of its picture, has the pressed colour.
    const auto pressed = [&](int index) {
        platform::WindowImage image;
        EXPECT_TRUE(platform::RenderWindow(bar.GetSafeHwnd(), image));
        const CRect r = bar.GetButtonRect(index);
        return image.Pixel(r.left + 2, r.CenterPoint().y) == (CConfig::GetInstance()->m_nSkin == 1 ? 0xD9D9D9u : 0x3A3A3Au);
    };
    const auto onlyPressed = [&](int index) {
        for (const auto& p : periods) {
            const int i = bar.FindButton(p.id);
            if (pressed(i) != (i == index)) return false;
        }
        return true;
    };
    using namespace platform::testinput;
    const auto click = [&](int index) {
        const CPoint at = bar.GetButtonRect(index).CenterPoint();
        SendMouse(bar.GetSafeHwnd(), Mouse::Move, Button::None, at, 0);
        SendMouse(bar.GetSafeHwnd(), Mouse::Press, Button::Left, at, MK_LBUTTON);
        SendMouse(bar.GetSafeHwnd(), Mouse::Release, Button::Left, at, 0);
    };
    for (int skin : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
        ASSERT_TRUE(bar.IsButtonVisible(week));
        // A click on the toolbar's week button: the chart shows weeks, the button is marked.
        click(week);
        ASSERT_TRUE(platform::PumpUntil([&] { return chart->GetKLineWnd().m_nPeriod == 6; }, kEventWaitMs));
        EXPECT_EQ(bar.GetSelectedIndex(), week);
        // The pointer goes on past the buttons.
        SendMouse(bar.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(bar.GetButtonRect(week).right + 60, 10), 0);
        platform::PumpPending();
        EXPECT_TRUE(onlyPressed(week));
        platform::RenderWindowToPng(bar.GetSafeHwnd(), MainFrameArtefact(std::string("toolbar_week_") + (skin ? "white" : "black")));
        // The chart's own period commands move the mark, or clear it for a period with no button.
        for (UINT command : {32891u, 50243u, 32890u, 32889u, 32888u, 32892u, 50244u, 50245u, 32898u, 32896u}) {
            chart->SendMessage(WM_COMMAND, command, 0);
            platform::PumpPending();
            const int marked = bar.FindButton(command);
            EXPECT_EQ(bar.GetSelectedIndex(), marked) << command;
            EXPECT_TRUE(onlyPressed(marked)) << command;
        }
        // The custom period's button: marked by the click, back on the day once its dialog is
        // cancelled.
        int shownWithMark = -1;
        DialogShowHook<CRenYiZhouqi>::Set([&](CRenYiZhouqi& dlg) {
            shownWithMark = bar.GetSelectedIndex();
            dlg.EndDialog(IDCANCEL);
        });
        click(custom);
        ASSERT_TRUE(platform::PumpUntil([&] { return shownWithMark != -1; }, kEventWaitMs));
        platform::PumpPending();
        DialogShowHook<CRenYiZhouqi>::Set(nullptr);
        EXPECT_EQ(shownWithMark, custom);
        EXPECT_EQ(chart->GetKLineWnd().m_nPeriod, 5) << "still days";
        EXPECT_EQ(bar.GetSelectedIndex(), day) << "the cancelled custom period gives the mark back";
        SendMouse(bar.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(bar.GetButtonRect(week).right + 60, 10), 0);
        platform::PumpPending();
        EXPECT_TRUE(onlyPressed(day));
        // The chart's own Customize (its title bar's period menu posts the command to the chart),
        // the dialog confirmed: the chart on the custom period and the custom button marked, the
        // mark kept when the custom dialog is opened again from the toolbar and cancelled.
        DialogShowHook<CRenYiZhouqi>::Set([](CRenYiZhouqi& dlg) {
            if (CWnd* count = dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId))) count->SetWindowText(u"10");
            dlg.SendMessage(WM_USER + 111, 0, 0);
        });
        chart->PostMessage(WM_COMMAND, 32899, 0);
        ASSERT_TRUE(platform::PumpUntil([&] { return chart->GetKLineWnd().m_nPeriod == 16; }, kEventWaitMs));
        platform::PumpPending();
        DialogShowHook<CRenYiZhouqi>::Set(nullptr);
        EXPECT_EQ(bar.GetSelectedIndex(), custom) << "the confirmed custom period is not marked";
        EXPECT_TRUE(onlyPressed(custom));
        bool cancelled = false;
        DialogShowHook<CRenYiZhouqi>::Set([&](CRenYiZhouqi& dlg) {
            cancelled = true;
            dlg.EndDialog(IDCANCEL);
        });
        click(custom);
        ASSERT_TRUE(platform::PumpUntil([&] { return cancelled; }, kEventWaitMs));
        platform::PumpPending();
        DialogShowHook<CRenYiZhouqi>::Set(nullptr);
        EXPECT_EQ(bar.GetSelectedIndex(), custom) << "the cancel gave the mark to an earlier period";
        chart->SendMessage(WM_COMMAND, 32896, 0);
        platform::PumpPending();
    }
    CConfig::GetInstance()->m_bDemo = true;
}

// The picture button laid over toolbar button 51052 shows its tooltip under the pointer: the
// configuration's scan text (the second text outside simplified Chinese) beside the picture,
// "demo" in the demo environment and the shipped "wx2" picture in the real one.
TEST_F(MainFrameTest, PictureButtonShowsItsTooltipUnderThePointer) {
    frame_->DestroyWindow();
    frame_.reset();
    std::ofstream(AppDir() / "config/zpsvrdemo.ini", std::ios::app)
        << "\nbuttonid7=51052\nbuttonshow7=1\nbuttonname07=扫码\nbuttonname17=掃碼\nbuttonname27=Scan\nbuttonname37=Quét mã\n";
    std::ofstream(AppDir() / "config/zpclt.ini", std::ios::app)
        << "\n[wx]\ntooltip-text=扫码绑定微信\ntooltip-text2=Scan to bind WeChat\n";
    frame_ = kvz3test::ShowMainFrame();
    ASSERT_TRUE(frame_);
    CZPToolBar& bar = frame_->m_wndToolBar;
    const int index = bar.FindButton(51052);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(bar.IsButtonVisible(index));
    ASSERT_TRUE(bar.m_btnPicture.IsWindowVisible());
    const auto moveTo = [&](POINT client) {
        POINT screen = client;
        bar.ClientToScreen(&screen);
        const HWND under = ::WindowFromPoint(screen);
        ASSERT_TRUE(under);
        POINT local = screen;
        ::ScreenToClient(under, &local);
        platform::testinput::SendMouse(under, platform::testinput::Mouse::Move, platform::testinput::Button::None, local);
        platform::PumpPending();
    };
    // The buttons' places change with the language of their captions.
    const auto hover = [&] {
        const CRect button = bar.GetButtonRect(bar.FindButton(51052));
        const CRect other = bar.GetButtonRect(0);
        moveTo(POINT{other.CenterPoint().x, other.CenterPoint().y});
        EXPECT_FALSE(bar.m_htmlTip.IsWindowVisible());
        moveTo(POINT{button.CenterPoint().x, button.CenterPoint().y});
        EXPECT_TRUE(bar.m_htmlTip.IsWindowVisible());
        EXPECT_EQ(bar.m_htmlTip.GetShownTool(), bar.m_btnPicture.GetSafeHwnd());
        return MainFrameU8(bar.m_htmlTip.GetShownHtml());
    };
    std::string html = hover();
    EXPECT_NE(html.find("扫码绑定微信"), std::string::npos) << html;
    EXPECT_NE(html.find("demo.bmp"), std::string::npos) << html;
    EXPECT_TRUE(platform::RenderWindowToPng(bar.m_htmlTip.GetSafeHwnd(), MainFrameArtefact("picture-tip")));
    moveTo(POINT{bar.GetButtonRect(0).CenterPoint().x, bar.GetButtonRect(0).CenterPoint().y});
    EXPECT_FALSE(bar.m_htmlTip.IsWindowVisible()) << "the tip goes with the pointer";

    Command(ID_LANG_FIRST + LANG_ENG);
    html = hover();
    EXPECT_NE(html.find("Scan to bind WeChat"), std::string::npos) << html;

    std::ofstream(AppDir() / "wx2.bmp") << "BM";
    CConfig::GetInstance()->m_bDemo = false;
    html = hover();
    CConfig::GetInstance()->m_bDemo = true;
    EXPECT_NE(html.find("wx2.bmp"), std::string::npos) << html;
}

// A menu bar click opens the item's pop-up; the chosen command reaches the frame.
TEST_F(MainFrameTest, MenuBarRoutesTheChosenCommandToTheFrame) {
    platform::SetPopupMenuHook([](HMENU) { return static_cast<UINT>(ID_SKIN_LAST); });
    EXPECT_EQ(frame_->m_wndMenuBar.OpenItem(0), static_cast<UINT>(ID_SKIN_LAST));
    platform::PumpPending();
    EXPECT_EQ(CColorManager::GetInstance()->m_nSkin, 1);
}

// The language menu offers traditional Chinese, English and Vietnamese whatever the language
// shown, never simplified Chinese (the saved language or the configuration sets that one); traditional Chinese
// is chosen like any other, through the menu bar, and only the "only simplified Chinese"
// configuration takes it away.
TEST_F(MainFrameTest, LanguageMenuOffersTraditionalChineseEnglishAndVietnamese) {
    const std::vector<UINT> offered{32861, 32862, 32863};
    for (int lang : {LANG_CHS, LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        EXPECT_EQ(LanguageItems(*frame_), offered) << "language " << lang;
    }
    platform::SetPopupMenuHook([](HMENU menu) { return MainFrameFindItem(menu, "繁體中文(&T)"); });
    EXPECT_EQ(frame_->m_wndMenuBar.OpenItem(0), 32861u);
    platform::PumpPending();
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_CHT);
    EXPECT_EQ(BarItems(*frame_).front(), "系統");
    EXPECT_EQ(LanguageItems(*frame_), offered);
    HMENU langMenu = frame_->m_wndView.GetLanguageMenu();
    EXPECT_EQ(GetMenuState(langMenu, 32861, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(MainFrameU8(frame_->m_wndToolBar.GetCaption(0)), "新訂單");
    // Simplified Chinese is not among the traditional menu's items either.
    platform::SetPopupMenuHook([](HMENU menu) { return MainFrameFindItem(menu, "簡體中文(&C)"); });
    EXPECT_EQ(frame_->m_wndMenuBar.OpenItem(0), 0u);
    platform::PumpPending();
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), LANG_CHT);
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
    EXPECT_EQ(BarItems(*frame_).front(), "系统");
    EXPECT_EQ(LanguageItems(*frame_), offered);

    TempDir onlySimplified;
    std::filesystem::create_directories(onlySimplified.path() / "config");
    std::ofstream(onlySimplified.path() / "config/zpclt.ini") << "[FUNCCTL]\nonlychsimple=1\n";
    platform::SetAppDirOverride(CString(onlySimplified.path().string() + "/"));
    frame_->m_wndView.ReloadLangMainMenu();
    platform::SetAppDirOverride(CString(AppDir().string() + "/"));
    EXPECT_EQ(LanguageItems(*frame_), (std::vector<UINT>{32862, 32863}));
    frame_->m_wndView.ReloadLangMainMenu();
}

// Network settings are in the System menu for a user who is logged in already.
TEST_F(MainFrameTest, SystemMenuOpensTheNetworkSettings) {
    const char* names[] = {"网络设置", "網路設定", "Network Settings", "Cài đặt mạng"};
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        int opened = 0;
        DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& dlg) {
            ++opened;
            EXPECT_EQ(dlg.GetParent(), frame_.get());
            EXPECT_TRUE(dlg.IsWindowEnabled());
            EXPECT_TRUE(dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_CANCEL)->IsWindowEnabled());
            EXPECT_TRUE(::IsWindowEnabled(dlg.GetDlgItem(CDlgSetWeb::IDC_BTN_CANCEL)->GetSafeHwnd()));
            dlg.OnBtnCancel();
        });
        const std::string name = names[lang];
        platform::SetPopupMenuHook([name](HMENU menu) { return MainFrameFindItem(menu, name); });
        EXPECT_EQ(frame_->m_wndMenuBar.OpenItem(0), 33791u) << name;
        platform::PumpPending();
        DialogShowHook<CDlgSetWeb>::Set(nullptr);
        EXPECT_EQ(opened, 1) << name;
    }
}

TEST_F(MainFrameTest, TheTitleBarsWindowMenuSpeaksTheInterfacesLanguage) {
    const char* names[][4] = {{"还原", "最小化", "最大化", "关闭\tAlt+F4"},
                              {"還原", "最小化", "最大化", "關閉\tAlt+F4"},
                              {"Restore", "Minimize", "Maximize", "Close\tAlt+F4"},
                              {"Khôi phục", "Thu nhỏ", "Phóng to", "Đóng\tAlt+F4"}};
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        platform::PumpPending();
        std::vector<std::string> shown;
        platform::SetPopupMenuHook([&](HMENU menu) {
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) != 0) shown.push_back(MainFrameMenuText(menu, static_cast<UINT>(i), MF_BYPOSITION));
            return 0u;
        });
        CTitlBar& bar = frame_->m_wndTitleBar;
        ASSERT_FALSE(bar.m_rcSysMenu.IsRectEmpty());
        platform::testinput::SendClick(bar.GetSafeHwnd(), bar.m_rcSysMenu.CenterPoint());
        platform::PumpPending();
        platform::SetPopupMenuHook(nullptr);
        EXPECT_EQ(shown, (std::vector<std::string>{names[lang][0], names[lang][1], names[lang][2], names[lang][3]})) << lang;
    }
}

TEST_F(MainFrameTest, StatusBarTimeZoneAndPageName) {
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    ASSERT_EQ(bar.TimeZoneBox().GetCount(), 25);
    CString text;
    bar.TimeZoneBox().GetLBText(20, text);
    EXPECT_EQ(MainFrameU8(text), "GMT+8(北京,香港)");
    bar.TimeZoneBox().GetLBText(0, text);
    EXPECT_EQ(MainFrameU8(text), "GMT-12");
    Command(32862);
    bar.SetPageName(u"最新頁面");
    EXPECT_EQ(MainFrameU8(bar.GetPageName()), "Latest Layout");
    bar.TimeZoneBox().GetLBText(20, text);
    EXPECT_EQ(MainFrameU8(text), "GMT+8(Beijing,Hong Kong)");
}

// The accelerator table, and two keys on the empty page: Ctrl+F4 asks for a pane first,
// Ctrl+Alt+X quits without the question.
TEST_F(MainFrameTest, AcceleratorKeysRunTheirCommands) {
    struct Case {
        UINT vk;
        bool ctrl, alt, shift;
        UINT command;
    };
    const Case cases[] = {{'X', true, true, false, ID_APP_EXIT_CMD}, {'X', true, false, false, 0},
                          {(VK_F1 + 3), true, false, false, 33210},        {(VK_F1 + 3), false, true, false, 0},
                          {(VK_F1 + 5), false, false, false, 57680},       {(VK_F1 + 5), false, false, true, 57681},
                          {'P', true, false, false, 57607},          {'C', true, false, false, 0},
                          {'N', false, false, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::AcceleratorCommand(c.vk, c.ctrl, c.alt, c.shift), c.command) << c.vk;

    using namespace platform::testinput;
    std::vector<std::string> shown;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        shown.push_back(MainFrameU8(dlg.m_strText));
        dlg.EndDialog(IDOK);
    });
    const HWND view = frame_->m_wndView.GetSafeHwnd();
    TypeKey(view, (VK_F1 + 3), nullptr, kCtrl);
    platform::PumpPending();
    EXPECT_EQ(shown, std::vector<std::string>{"请先选中一个子窗口，再关闭！"});
    TypeKey(view, 'X', nullptr, kCtrl | kAlt);
    platform::PumpPending();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(IsWindow(frame_->GetSafeHwnd()));
}

// A window that records the messages it gets (the login window's place).
class RecordingWnd : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER) got.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The server clock's minute timer clears the day's stock-data bourse at 04:05 in the display time
// zone, also after a re-login has reset the data; other minutes leave it.
TEST_F(MainFrameTest, ClockTimerClearsTheBourseAtFourFive) {
    RecordingWnd market;
    ASSERT_TRUE(market.CreateEx(0, u"KvzMarketStandIn", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    CData::GetInstance()->GetMarketData().AddWnd(market.GetSafeHwnd());
    auto cleared = [&] {
        int n = 0;
        for (const auto& m : market.got)
            if (m.first == WM_DATA_UPDATE && m.second == DU_BOURSE_CLEARED) ++n;
        return n;
    };
    const int zone = CurrentUserTimeZone();
    // 04:05:30 and 04:06:30 in the display zone.
    const std::uint32_t at0405 = static_cast<std::uint32_t>(86400 * 20000 + 4 * 3600 + 5 * 60 + 30 - zone * 3600);
    struct Case {
        std::uint32_t time;
        bool reset;
        int want;
    };
    const Case cases[] = {{at0405, false, 1}, {at0405 + 60, false, 0}, {at0405, true, 1}};
    for (const Case& c : cases) {
        market.got.clear();
        if (c.reset) frame_->ResetData();
        SetMarketServerTime(c.time);
        frame_->SendMessage(WM_TIMER, CMainFrame::TIMER_CLOCK, 0);
        platform::PumpPending();
        EXPECT_EQ(cleared(), c.want) << c.time;
    }
    CData::GetInstance()->GetMarketData().RemoveWnd(market.GetSafeHwnd());
    ResetClocks();
    market.DestroyWindow();
}

TEST_F(MainFrameTest, YesNoQuestionsReadYesAndNo) {
    CString first, second;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        dlg.m_btnFirst.GetWindowText(first);
        dlg.m_btnSecond.GetWindowText(second);
        dlg.EndDialog(IDNO);
    });
    EXPECT_EQ(SkinMessageBox(u"?", MB_YESNO), IDNO);
    EXPECT_EQ(MainFrameU8(first), "是");
    EXPECT_EQ(MainFrameU8(second), "否");
    SkinMessageBoxButtons(u"?", u"t", nullptr, u"Agree", u"Disagree");
    EXPECT_EQ(MainFrameU8(first), "Agree");
    EXPECT_EQ(MainFrameU8(second), "Disagree");
}

// A finished speed test: servers that answered go to the market-data start in the order given;
// with none answering all are offered; none at all stops the login (state 6). Trade servers: the
// fastest that answered becomes the gateway; none that answered stops the login (state 13).
TEST_F(MainFrameTest, SpeedTestResultsChooseTheServers) {
    RecordingWnd login;
    ASSERT_TRUE(login.CreateEx(0, u"KvzLoginStandIn", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    std::vector<int> states;
    CMainFrame::SetLoginWindow(login.GetSafeHwnd(), [&](int s) { states.push_back(s); });
    using R = CMainFrame::QuoteServerResult;
    struct Case {
        std::vector<R> results;
        std::vector<std::string> servers;
        bool announced;
        std::vector<int> states;
    };
    const Case cases[] = {
        {{{u"a", 1, -1, 0}, {u"b", 2, 9, 1}, {u"c", 3, 20, 1}}, {"b", "c"}, true, {}},
        {{{u"a", 1, -1, 0}, {u"b", 2, -1, 0}}, {"a", "b"}, true, {}},
        {{}, {}, false, {6}},
    };
    for (const Case& c : cases) {
        login.got.clear();
        states.clear();
        frame_->m_vecQuoteServers.clear();
        frame_->OnQuoteTestResults(1, c.results);
        platform::PumpPending();
        std::vector<std::string> servers;
        for (const auto& s : frame_->m_vecQuoteServers) servers.push_back(MainFrameU8(s.ip));
        EXPECT_EQ(servers, c.servers);
        const bool announced = !login.got.empty() && login.got.front() == std::make_pair(WM_LOGIN_SERVERS_READY, WPARAM(2));
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(states, c.states);
    }
    states.clear();
    frame_->OnQuoteTestResults(0, {{u"10.0.0.1", 80, -1, 0}, {u"10.0.0.2", 81, 30, 1}});
    EXPECT_EQ(MainFrameU8(CConfig::GetInstance()->m_strServerHost), "10.0.0.2");
    EXPECT_EQ(CConfig::GetInstance()->m_wTradePort, 81);
    frame_->OnQuoteTestResults(0, {{u"10.0.0.3", 80, -1, 0}});
    EXPECT_EQ(MainFrameU8(CConfig::GetInstance()->m_strServerHost), "10.0.0.2");
    EXPECT_EQ(states, (std::vector<int>{0, 13}));
    CMainFrame::SetLoginWindow(nullptr, nullptr);
    login.DestroyWindow();
}

// A re-test after a lost data source: it reconnects only while the source is still down and a
// market server is in use (the link logged in names it); then the link shows as reconnecting, the
// server is let go and the login window gets the servers that answered. A market link dropped on
// purpose (the session's reset) names none.
TEST_F(MainFrameTest, ARetestAfterALostSourceLeavesTheServerInUse) {
    RecordingWnd login;
    ASSERT_TRUE(login.CreateEx(0, u"KvzLoginStandIn", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    CMainFrame::SetLoginWindow(login.GetSafeHwnd(), nullptr);
    CState* state = CState::GetInstance();
    const int marketBefore = state->m_nMarketState.load();
    struct Case {
        const char* name;
        bool sourceUp;
        const char16_t* inUse;
        bool reconnects;
    };
    const Case cases[] = {
        {"source back", true, u"10.0.0.9", false},
        {"no server in use", false, u"", false},
        {"source still down", false, u"10.0.0.9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login.got.clear();
        ILoginHost::Get()->SetTestedServers({});
        frame_->m_vecQuoteServers.clear();
        state->m_bDataSrcConnected = c.sourceUp ? 1 : 0;
        state->m_nMarketState = 3;
        frame_->m_strMarketServerIp = c.inUse;
        frame_->m_bRetryTest = true;
        frame_->OnQuoteTestResults(1, {{u"10.0.0.9", 1, -1, 0}, {u"10.0.0.8", 2, 9, 1}});
        platform::PumpPending();
        const bool announced = !login.got.empty() && login.got.front() == std::make_pair(WM_LOGIN_SERVERS_READY, WPARAM(2));
        EXPECT_EQ(announced, c.reconnects);
        EXPECT_EQ(state->m_nMarketState.load(), c.reconnects ? 5 : 3);
        EXPECT_EQ(frame_->m_strMarketServerIp.IsEmpty(), c.reconnects || *c.inUse == 0);
        const std::vector<TestedServer> handed = ILoginHost::Get()->GetTestedServers();
        ASSERT_EQ(handed.size(), c.reconnects ? 1u : 0u);
        if (c.reconnects) {
            EXPECT_EQ(MainFrameU8(handed.front().host), "10.0.0.8");
        }
    }
    frame_->m_strMarketServerIp = u"10.0.0.9";
    frame_->ResetData();
    EXPECT_TRUE(frame_->m_strMarketServerIp.IsEmpty());
    frame_->m_bRetryTest = false;
    state->m_nMarketState = marketBefore;
    state->m_bDataSrcConnected = 0;
    ILoginHost::Get()->SetTestedServers({});
    CMainFrame::SetLoginWindow(nullptr, nullptr);
    login.DestroyWindow();
}

// The whole road with the real speed test: a listening server on loopback and a closed port; the
// one that answers is offered first.
TEST_F(MainFrameTest, MarketServerTestMeasuresRealServers) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const int openPort = ntohs(addr.sin_port);
    // The open server answers as a market server does: its load, its quote source up.
    std::thread answerer([listener] {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return;
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        std::uint8_t question[sizeof(tessfeed::FrameHeader)];
        std::size_t got = 0;
        pollfd q{c, POLLIN, 0};
        while (got < sizeof question && ::poll(&q, 1, 10000) > 0) {
            const ssize_t n = ::recv(c, question + got, sizeof question - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        std::vector<std::uint8_t> out;
        const tessfeed::ProbeRecord r{1, 32, 1};
        tessfeed::AppendFrame(out, tessfeed::S_PROBE, 1, &r, sizeof r);
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        ::poll(&q, 1, 10000);  // until the tester has read it and closed
        ::close(c);
    });
    const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in caddr{};
    caddr.sin_family = AF_INET;
    caddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(closed, reinterpret_cast<sockaddr*>(&caddr), sizeof caddr);
    len = sizeof caddr;
    ::getsockname(closed, reinterpret_cast<sockaddr*>(&caddr), &len);
    const int closedPort = ntohs(caddr.sin_port);
    ::close(closed);

    IPingrove* pingrove = GetPingroveInterface();
    ASSERT_NE(pingrove, nullptr);
    pingrove->Init();
    pingrove->SetTimeout(1000);
    pingrove->SetServers(PINGROVE_QUOTE, {{u"127.0.0.1", closedPort}, {u"127.0.0.1", openPort}});
    frame_->SetPingrove(pingrove);
    frame_->TestQuoteServers(0);
    EXPECT_TRUE(platform::PumpUntil([&] { return frame_->m_nTestResults > 0; }, kEventWaitMs));
    ASSERT_FALSE(frame_->m_vecQuoteServers.empty());
    EXPECT_EQ(frame_->m_vecQuoteServers.front().port, openPort);
    EXPECT_EQ(frame_->m_vecQuoteServers.size(), 1u);
    frame_->SetPingrove(nullptr);
    ReleasePingroveInterface(pingrove);
    answerer.join();
    ::close(listener);
}

// A lost connection sends the user back to the login: the settings version is kept, the frame
// hides and cannot be brought back from the task bar until the next login; the reason is shown.
// In mini mode the mini window stands in for the frame: its close button asks the exit question
// (Cancel keeps both windows as they are, OK ends the program) or, with the tray setting, hides
// it to the tray; a click on the tray icon then brings the mini window back, not the full one.
TEST_F(MainFrameTest, MiniWindowCloseAndTrayFollowTheFrame) {
    using namespace platform::testinput;
    CVelmoraApp app;
    app.m_pMainWnd = frame_.get();
    app.m_bMainWndShown = 1;
    InstallMiniModeHooks();
    int asked = 0;
    int answer = IDCANCEL;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++asked;
        EXPECT_TRUE(CExitMarket::IsExitQuestion(dlg));
        dlg.EndDialog(answer);
    });
    // The session is told whether the frame shows, whichever way it comes and goes.
    const auto frameShown = [] { return CState::GetInstance()->m_bMainWndShown.load(); };
    EXPECT_EQ(frameShown(), 1);
    ShowMiniMode(true);
    platform::PumpPending();
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_TRUE(mini && mini->IsWindowVisible());
    ASSERT_FALSE(frame_->IsWindowVisible());
    EXPECT_EQ(frameShown(), 0);
    const auto clickClose = [&] {
        CWnd* close = mini->GetDlgItem(6500);
        ASSERT_TRUE(close && close->IsWindowVisible());
        CRect rc;
        close->GetClientRect(&rc);
        SendClick(close->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    clickClose();
    EXPECT_EQ(asked, 1) << "the mini window's close asks as the frame's does";
    ASSERT_TRUE(IsWindow(frame_->GetSafeHwnd()));
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_FALSE(frame_->IsWindowVisible());

    CConfig::GetInstance()->SetTray(1);
    clickClose();
    EXPECT_EQ(asked, 1) << "hidden to the tray without a question";
    ASSERT_TRUE(IsWindow(frame_->GetSafeHwnd()));
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_FALSE(frame_->IsWindowVisible());
    frame_->SendMessage(WM_TRAY_NOTIFY, 128, WM_LBUTTONUP);
    platform::PumpPending();
    EXPECT_TRUE(mini->IsWindowVisible()) << "the tray brings the mini window back";
    EXPECT_FALSE(frame_->IsWindowVisible()) << "and not the full window beside it";
    // Back to the full window: hidden to the tray, the tray brings the full window.
    ShowMiniMode(false);
    platform::PumpPending();
    ASSERT_TRUE(frame_->IsWindowVisible());
    EXPECT_EQ(frameShown(), 1);
    frame_->SendMessage(WM_CLOSE);
    platform::PumpPending();
    EXPECT_FALSE(frame_->IsWindowVisible());
    EXPECT_EQ(frameShown(), 0) << "hidden to the tray";
    frame_->SendMessage(WM_TRAY_NOTIFY, 128, WM_LBUTTONUP);
    platform::PumpPending();
    EXPECT_TRUE(frame_->IsWindowVisible());
    EXPECT_EQ(frameShown(), 1) << "back from the tray";
    EXPECT_FALSE(mini->IsWindowVisible());
    CConfig::GetInstance()->SetTray(0);

    ShowMiniMode(true);
    platform::PumpPending();
    answer = IDOK;
    clickClose();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsWindow(frame_->GetSafeHwnd())) << "OK ends the program from the mini window";
    CDlgMiniMode::Destroy();
    CDlgMiniMode::GetHooks() = CDlgMiniMode::Hooks{};
    app.m_pMainWnd = nullptr;
}

// Entering mini mode by the title bar's button hides the program's own pop-ups but keeps the trade
// windows: the floating trade pane, a notice pop-up, the live room and the trade dialogs. In full
// screen (where the title bar is away and the trade panel's item switches), the floating bar goes
// with the frame and, back by the mini window's button, slides in again.
TEST_F(MainFrameTest, MiniModeSwitchKeepsTheTradeWindowsAndBringsBackTheFloatingBar) {
    using namespace platform::testinput;
    CVelmoraApp app;
    app.m_pMainWnd = frame_.get();
    app.m_bMainWndShown = 1;
    InstallMiniModeHooks();
    CDlgMessage::SetShowHook([](CDlgMessage& dlg) {
        if (auto* tip = dynamic_cast<CFullScreenTishi*>(&dlg)) tip->SetAlwaysRemind(false);
        dlg.EndDialog(IDOK);
    });
    const auto click = [](CWnd* button) {
        ASSERT_TRUE(button && button->GetSafeHwnd() && button->IsWindowVisible());
        CRect rc;
        button->GetClientRect(&rc);
        SendMouse(button->GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
        SendClick(button->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    // The program's own pop-up, which mini mode puts away.
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, u"KvzTestPopup", u"", WS_POPUP | WS_VISIBLE, CRect(10, 10, 60, 60), frame_.get(), 0));
    // The trade windows: the trade pane floated off the main window, a pushed notice, the live
    // room with no session on the schedule, the session's waiting window.
    CPaneManager* dock = CPaneManager::GetInstance();
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(dock && panel);
    dock->Show(CPaneManager::STATE_FLOATING, panel);
    platform::PumpPending();
    CWnd& floating = dock->GetFloatWnd();
    ASSERT_TRUE(floating.IsWindowVisible());
    PushNotice notice;
    notice.dataId = 4711;
    notice.subColumn = 8;
    notice.title = u"Gold opens late";
    notice.description = u"<p>The gold market opens one hour late.</p>";
    ShowPushNoticePopup(notice);
    CNewPopDlg* pop = FindOldestNoticePopup();
    ASSERT_TRUE(pop && pop->IsWindowVisible());
    CDlgLiveRoom room;
    ASSERT_TRUE(room.Create(nullptr));
    room.ApplySchedule(10 * 60);
    ASSERT_TRUE(room.IsWindowVisible());
    CDlgWaiting::ShowShared(true);
    CDlgWaiting* waiting = CDlgWaiting::Shared();
    ASSERT_TRUE(waiting && waiting->IsWindowVisible());

    click(&frame_->m_wndTitleBar.m_wndTopLogo.m_buttons[CTopLogoWnd::BTN_MINI]);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_TRUE(mini && mini->IsWindowVisible());
    EXPECT_FALSE(frame_->IsWindowVisible());
    EXPECT_FALSE(popup.IsWindowVisible());
    EXPECT_TRUE(floating.IsWindowVisible()) << "the floating trade pane stays in mini mode";
    EXPECT_TRUE(pop->IsWindowVisible()) << "the notice pop-up stays";
    EXPECT_TRUE(room.IsWindowVisible()) << "the live room stays";
    EXPECT_TRUE(waiting->IsWindowVisible()) << "the trade dialogs stay";
    click(mini->GetDlgItem(6502));
    EXPECT_TRUE(frame_->IsWindowVisible());
    EXPECT_FALSE(mini->IsWindowVisible());

    Command(ID_VIEW_FULLSCREEN);
    ASSERT_TRUE(frame_->m_bFullScreen);
    CWnd& bar = frame_->m_wndFloatingToolbar;
    ASSERT_TRUE(bar.GetSafeHwnd());
    EXPECT_TRUE(bar.IsWindowVisible());
    EnterMiniMode();
    platform::PumpPending();
    ASSERT_TRUE(mini->IsWindowVisible());
    EXPECT_FALSE(bar.IsWindowVisible());
    click(mini->GetDlgItem(6502));
    EXPECT_TRUE(bar.IsWindowVisible()) << "back in full screen: the floating bar comes back";

    Command(ID_VIEW_FULLSCREEN);
    DestroyAllNoticePopups();
    room.DestroyWindow();
    CDlgWaiting::ReleaseShared();
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    popup.DestroyWindow();
    CDlgMiniMode::Destroy();
    CDlgMiniMode::GetHooks() = CDlgMiniMode::Hooks{};
    app.m_pMainWnd = nullptr;
}

// The mini window's trade-pane button shows the pane docked in the main window where the user
// sees it: floating, in view and above the mini window, not in the hidden main window.
TEST_F(MainFrameTest, TheMiniWindowsTradePaneButtonShowsThePaneWhereItIsSeen) {
    using namespace platform::testinput;
    CVelmoraApp app;
    app.m_pMainWnd = frame_.get();
    app.m_bMainWndShown = 1;
    InstallMiniModeHooks();
    const auto click = [](CWnd* button) {
        ASSERT_TRUE(button && button->GetSafeHwnd() && button->IsWindowVisible());
        CRect rc;
        button->GetClientRect(&rc);
        SendMouse(button->GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
        SendClick(button->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    CPaneManager* dock = CPaneManager::GetInstance();
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(dock && panel && panel->GetSafeHwnd());
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    platform::PumpPending();
    ASSERT_EQ(panel->GetTopLevelParent(), frame_.get());

    click(&frame_->m_wndTitleBar.m_wndTopLogo.m_buttons[CTopLogoWnd::BTN_MINI]);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_TRUE(mini && mini->IsWindowVisible());
    ASSERT_FALSE(frame_->IsWindowVisible());
    click(mini->GetDlgItem(6507));
    CWnd* shown = panel->GetTopLevelParent();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, frame_.get()) << "not in the hidden main window";
    EXPECT_TRUE(shown->IsWindowVisible());
    EXPECT_TRUE(panel->IsWindowVisible());
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_FLOATING);
    EXPECT_TRUE(shown->GetExStyle() & WS_EX_TOPMOST) << "above the mini window, which stays on top";
    CRect rc, screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    shown->GetWindowRect(&rc);
    EXPECT_TRUE(CRect().IntersectRect(&rc, &screen)) << "on the screen";

    // Back to the main window: the pane keeps floating, no longer above every window.
    click(mini->GetDlgItem(6502));
    EXPECT_TRUE(frame_->IsWindowVisible());
    EXPECT_FALSE(shown->GetExStyle() & WS_EX_TOPMOST);
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    platform::PumpPending();
    CDlgMiniMode::Destroy();
    CDlgMiniMode::GetHooks() = CDlgMiniMode::Hooks{};
    app.m_pMainWnd = nullptr;
}

TEST_F(MainFrameTest, NetBreakHidesTheFrameAndHandsOverToTheLogin) {
    CConfig::GetInstance()->m_nSettingsVersion = 9;
    CString reason = u"unset";
    int calls = 0;
    CMainFrame::SetReLoginHandler([&](const CString& r) {
        ++calls;
        reason = r;
    });
    frame_->SendMessage(WM_NET_BREAK, 33725, 0);
    platform::PumpPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(MainFrameU8(reason), "网络已断开");
    EXPECT_FALSE(frame_->IsWindowVisible());
    EXPECT_EQ(frame_->m_bAllowSysCommand, 0);
    frame_->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    frame_->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    platform::PumpPending();
    EXPECT_FALSE(frame_->IsWindowVisible());
    int size = 0;
    EXPECT_NE(CDorvane::GetInstance()->LoadUserConfigParamBlobInfo(DB_CONFIG_VERSION, nullptr, size), 0);
    ASSERT_EQ(size, 4);
    unsigned char version[4] = {};
    CDorvane::GetInstance()->LoadUserConfigParamBlobInfo(DB_CONFIG_VERSION, version, size);
    EXPECT_EQ(version[0], 9);
    // A second start before the login has completed changes nothing.
    frame_->SendMessage(WM_ACTIVE_SHOW, 100, 0);
    EXPECT_FALSE(frame_->IsWindowVisible());
    CMainFrame::SetReLoginHandler(nullptr);
}

// The quote feed's client says "not connected" (2) while it connects again after a drop and
// "down" (4) when no server answers. Once the main window is up, a drop that comes back keeps the
// session; a server that is gone brings the login window back.
TEST_F(MainFrameTest, QuoteLinkThatComesBackKeepsTheSessionAndOneThatIsGoneEndsIt) {
    CVelmoraApp app;
    app.m_bMainWndShown = 1;
    int calls = 0;
    CMainFrame::SetReLoginHandler([&](const CString&) { ++calls; });
    struct Case {
        const char* what;
        std::vector<int> states;
        int reLogins;
    };
    const Case cases[] = {
        {"a drop that comes back", {2, 1, 3}, 0},
        {"two drops in a row", {2, 1, 3, 2, 1, 3}, 0},
        {"a drop, then no server answers", {2, 4}, 1},
        {"down at once", {4}, 1},
    };
    CState* st = CState::GetInstance();
    for (const Case& c : cases) {
        calls = 0;
        st->m_nMarketState = 3;
        for (int s : c.states) {
            const ServerStateRecord rec{s, 1, 0};
            st->OnNetStateChange(&rec);
            platform::PumpPending();
        }
        EXPECT_EQ(calls, c.reLogins) << c.what;
    }
    CMainFrame::SetReLoginHandler(nullptr);
    st->ClearData();
}

// A feed reported down while the login window shows is the login window's to report: the frame
// does not take the user through a re-login on top of it.
TEST_F(MainFrameTest, AFeedDownWhileTheLoginWindowShowsIsLeftToIt) {
    CVelmoraApp app;
    app.m_bMainWndShown = 1;
    int calls = 0;
    CMainFrame::SetReLoginHandler([&](const CString&) { ++calls; });
    CDlgLogin* login = CLoginWndHolder::GetInstance()->GetLoginDlg();
    ASSERT_TRUE(login && login->GetSafeHwnd());
    CState* st = CState::GetInstance();
    for (bool shown : {true, false}) {
        calls = 0;
        login->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        st->m_nMarketState = 3;
        const ServerStateRecord down{4, 1, 0};
        st->OnNetStateChange(&down);
        platform::PumpPending();
        EXPECT_EQ(calls, shown ? 0 : 1) << "login window shown " << shown;
    }
    login->ShowWindow(SW_HIDE);
    CMainFrame::SetReLoginHandler(nullptr);
    CLoginWndHolder::ResetForTests();
    st->ClearData();
}

// The second initialisation after a login shows the main window only with the feed connected
// (1) or logged in (3); a feed that is reconnecting (2) or down (4) brings the login back.
TEST_F(MainFrameTest, SecondInitialisationNeedsTheFeedUp) {
    CVelmoraApp app;
    app.m_pMainWnd = frame_.get();
    int calls = 0;
    CMainFrame::SetReLoginHandler([&](const CString&) { ++calls; });
    struct Case {
        int market;
        int reLogins;
        int shown;
    };
    const Case cases[] = {{3, 0, 1}, {1, 0, 1}, {2, 1, 0}, {4, 1, 0}};
    for (const Case& c : cases) {
        calls = 0;
        app.m_bMainWndShown = 0;
        CState::GetInstance()->m_nMarketState = c.market;
        app.InitOtherInformation();
        platform::PumpPending();
        EXPECT_EQ(calls, c.reLogins) << "market state " << c.market;
        EXPECT_EQ(app.m_bMainWndShown, c.shown) << "market state " << c.market;
    }
    app.m_pMainWnd = nullptr;
    CMainFrame::SetReLoginHandler(nullptr);
    CState::GetInstance()->ClearData();
}

// A trade notice starts with the product's name; the bar shows the name in the script the
// configuration's name display asks for, and leaves other texts as they are.
TEST_F(MainFrameTest, StatusBarNoticeTakesTheConfiguredProductName) {
    CZPStatusBar::SetNameLookup([](const std::string& code, int lang) {
        if (code != "XAUUSD" || lang < 0 || lang > 2) return CString();
        return lang == 2 ? CString(u"Gold") : (lang == 1 ? CString(u"黃金") : CString(u"黄金"));
    });
    struct Case {
        int displayMode;
        const char16_t* text;
        const char* code;
        const char* shown;
    };
    const Case cases[] = {
        {0, u"Gold buy 1.00 filled", "XAUUSD", "黄金 buy 1.00 filled"},
        {2, u"黄金 sell 2.00 filled", "XAUUSD", "Gold sell 2.00 filled"},
        {0, u"黄金 already Chinese", "XAUUSD", "黄金 already Chinese"},
        {0, u"Silver buy", "XAGUSD", "Silver buy"},
        {0, u"Gold without a code", "", "Gold without a code"},
    };
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    const int lang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(0);
    for (const Case& c : cases) {
        CConfig::GetInstance()->m_nDisplayMode = c.displayMode;
        TradeEventNotice n;
        n.time = 1700000000;
        n.text = c.text;
        n.productCode = c.code;
        bar.SetLatestNotice(&n);
        EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), c.shown) << c.shown;
        EXPECT_EQ(bar.GetNoticeTime().GetLength(), 19);
    }
    bar.SetLatestNotice(nullptr);  // ignored
    EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), "Gold without a code");
    // The name the notice shows is the one the board shows for the language and the name form,
    // whichever script the line was written in.
    struct LangCase {
        int lang;
        int displayMode;
        const char* shown;
    };
    const LangCase langCases[] = {
        {0, 0, "黄金"}, {0, 1, "黃金"}, {0, 2, "Gold"}, {1, 1, "黃金"}, {1, 0, "黄金"}, {1, 2, "Gold"},
        {2, 0, "Gold"}, {2, 1, "黃金"}, {2, 2, "Gold"}, {3, 0, "Gold"}, {3, 1, "黃金"}, {3, 2, "Gold"},
    };
    for (const LangCase& c : langCases) {
        CTextRes::GetInstance()->SetLangType(c.lang);
        CConfig::GetInstance()->m_nDisplayMode = c.displayMode;
        const CString board = CConfig::GetInstance()->ProductNameByMode(u"黄金", u"黃金", u"Gold");
        EXPECT_EQ(MainFrameU8(board), c.shown) << "board, language " << c.lang << " form " << c.displayMode;
        for (const char16_t* written : {u"黄金 buy 1.00", u"黃金 buy 1.00", u"Gold buy 1.00"}) {
            TradeEventNotice n;
            n.time = 1700000000;
            n.text = written;
            n.textTw = written;
            n.productCode = "XAUUSD";
            bar.SetLatestNotice(&n);
            EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), std::string(c.shown) + " buy 1.00")
                << "language " << c.lang << " form " << c.displayMode << " written " << MainFrameU8(CString(written));
        }
    }
    CTextRes::GetInstance()->SetLangType(lang);
    CConfig::GetInstance()->m_nDisplayMode = mode;
    CZPStatusBar::SetNameLookup(nullptr);
}

// A product list that arrives after a notice (the trade session's symbols, read again after a
// change) names the notice's product anew.
TEST_F(MainFrameTest, StatusBarNoticeIsRenamedWhenTheProductListChanges) {
    bool listed = false;
    CZPStatusBar::SetNameLookup([&listed](const std::string& code, int lang) {
        if (!listed || code != "XAGUSD" || lang < 0 || lang > 2) return CString();
        return lang == 2 ? CString(u"Silver") : CString(u"白银");
    });
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    CConfig::GetInstance()->m_nDisplayMode = 0;
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    TradeEventNotice n;
    n.time = 1700000000;
    n.text = u"Silver buy 1.00 filled";
    n.productCode = "XAGUSD";
    bar.SetLatestNotice(&n);
    EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), "Silver buy 1.00 filled");
    listed = true;
    CTradeSessionHooks hooks;
    hooks.InitDataHub();
    EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), "白银 buy 1.00 filled");
    CConfig::GetInstance()->m_nDisplayMode = mode;
    CZPStatusBar::SetNameLookup(nullptr);
}

// A trade notice is written in the interface language and again in the new one after a switch:
// a stop-loss change notice in English reads in Vietnamese and Chinese once the user switches.
TEST_F(MainFrameTest, StatusBarTradeNoticeFollowsTheLanguage) {
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    KVZ3_CHICANG_INDENT row{};
    std::strncpy(row.Code, "XAUUSD", sizeof row.Code - 1);
    row.Key = u"200001";
    _st_Data2_Pos update{};
    update.StopLoss = 2220.0;
    CLangPublic::GetInstance()->SetLang(LANG_ENG);
    platform::PumpPending();
    CTradeEventText::GetInstance()->UpdatePosInfo(row, update, TRUE);
    const auto expected = [&] {
        CTextRes* tr = CTextRes::GetInstance();
        return MainFrameU8(tr->LoadStringW(9938, 1) + u"\uFF1A " + tr->LoadStringW(11485, 1) + u" --> 2220");
    };
    ASSERT_NE(MainFrameU8(bar.GetNoticeText()).find(expected()), std::string::npos) << MainFrameU8(bar.GetNoticeText());
    for (int lang : {LANG_VIE, LANG_CHS, LANG_ENG}) {
        CLangPublic::GetInstance()->SetLang(lang);
        platform::PumpPending();
        const std::string shown = MainFrameU8(bar.GetNoticeText());
        EXPECT_NE(shown.find(expected()), std::string::npos) << lang << ": " << shown;
        EXPECT_NE(shown.find("#200001"), std::string::npos) << lang << ": " << shown;
        if (lang != LANG_ENG) {
            EXPECT_EQ(shown.find("None"), std::string::npos) << lang << ": " << shown;
        }
    }
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
    platform::PumpPending();
}

// The standard dialogs (print, open, save) speak the interface language where the system has the
// toolkit's translation (both Chinese scripts); without one (Vietnamese) they stay in English.
TEST_F(MainFrameTest, StandardDialogTextsFollowTheLanguage) {
    const struct {
        int lang;
        bool translated;
    } cases[] = {{LANG_CHS, true}, {LANG_VIE, false}, {LANG_CHT, true}, {LANG_ENG, false}, {LANG_CHS, true}};
    for (const auto& c : cases) {
        CLangPublic::GetInstance()->SetLang(c.lang);
        platform::PumpPending();
        for (const auto& [context, text] : {std::pair{"QPrintDialog", "Print"}, {"QPlatformTheme", "Open"}, {"QPlatformTheme", "Save"}}) {
            const CString shown = platform::ToolkitText(context, text);
            const bool chinese = std::any_of(shown.GetString(), shown.GetString() + shown.GetLength(),
                                             [](char16_t ch) { return ch >= 0x4E00 && ch <= 0x9FFF; });
            EXPECT_EQ(chinese, c.translated) << c.lang << " " << text << ": " << MainFrameU8(shown);
            if (!c.translated) {
                EXPECT_EQ(MainFrameU8(shown), text) << c.lang;
            }
        }
    }
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
    platform::PumpPending();
}

// The last trade notice's time is shown in the display time zone and follows a zone the user
// picks in the status bar's box, on the bar as painted.
TEST_F(MainFrameTest, StatusBarNoticeTimeFollowsTheDisplayZone) {
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    const int saved = CurrentUserTimeZone();
    SetUserTimeZone(8);
    bar.SyncTimeZone();
    TradeEventNotice n;
    n.time = 1700000000;  // 2023-11-14 22:13:20 UTC
    n.text = u"Gold buy 1.00 filled";
    bar.SetLatestNotice(&n);
    EXPECT_EQ(MainFrameU8(bar.GetNoticeTime()), "2023-11-15 06:13:20");
    auto painted = [&] {
        platform::TextWatch watch;
        platform::WindowImage image;
        platform::RenderWindow(bar.GetSafeHwnd(), image);
        for (const platform::DrawnLine& l : watch.Take())
            if (l.text.rfind(u"2023-", 0) == 0) return platform::Utf16ToUtf8(l.text);
        return std::string();
    };
    EXPECT_EQ(painted(), "2023-11-15 06:13:20");
    // One zone down with the box's arrow key, as a person steps it.
    CComboBox& zoneBox = bar.TimeZoneBox();
    zoneBox.SetFocus();
    platform::testinput::TypeKey(zoneBox.GetSafeHwnd(), VK_UP);
    platform::PumpPending();
    ASSERT_EQ(CurrentUserTimeZone(), 7);
    EXPECT_EQ(MainFrameU8(bar.GetNoticeTime()), "2023-11-15 05:13:20");
    EXPECT_EQ(painted(), "2023-11-15 05:13:20");
    SetUserTimeZone(0);
    bar.SyncTimeZone();
    EXPECT_EQ(painted(), "2023-11-14 22:13:20");
    SetUserTimeZone(saved);
    bar.SyncTimeZone();
}

// A switch sets the name form as a start in that language does: traditional names for
// traditional Chinese, the plain form (English names in English and Vietnamese) for the others;
// the English form a user chose stays.
TEST_F(MainFrameTest, LanguageSwitchCarriesTheNameDisplayToTheNewScript) {
    CConfig* config = CConfig::GetInstance();
    const int mode = config->m_nDisplayMode;
    struct Case {
        int from, lang, to;
    };
    for (const Case& c : {Case{0, LANG_CHT, 1}, Case{1, LANG_ENG, 0}, Case{1, LANG_VIE, 0}, Case{0, LANG_ENG, 0},
                        Case{1, LANG_CHS, 0}, Case{2, LANG_CHT, 2}, Case{2, LANG_CHS, 2}}) {
        kvz3test::ChooseLanguage(*frame_, c.lang == LANG_ENG ? LANG_VIE : LANG_ENG);
        config->m_nDisplayMode = c.from;
        kvz3test::ChooseLanguage(*frame_, c.lang);
        EXPECT_EQ(config->m_nDisplayMode, c.to) << c.from << " " << c.lang;
    }
    config->m_nDisplayMode = mode;
}

// A web service's unreadable reply puts that service's line on the status bar, in the current
// language and following a language switch, until the next trade notice.
TEST_F(MainFrameTest, StatusBarSaysWhichWebServiceAnsweredUnreadably) {
    CZPStatusBar& bar = frame_->m_wndStatusBar;
    CTextRes* texts = CTextRes::GetInstance();
    for (const UINT id : {41900u, 41904u, 41908u, 41912u}) {
        CState::GetInstance()->Notify(DU_WEB_REPLY_REFUSED, id);
        platform::PumpPending();
        EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), MainFrameU8(texts->LoadStringW(id, 1))) << id;
        EXPECT_FALSE(bar.GetNoticeText().IsEmpty()) << id;
        EXPECT_EQ(bar.GetNoticeTime().GetLength(), 19);
    }
    kvz3test::ChooseLanguage(*frame_, LANG_ENG);
    platform::PumpPending();
    EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), "Service addresses: reply unreadable, old kept");
    kvz3test::ChooseLanguage(*frame_, LANG_VIE);
    platform::PumpPending();
    EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), MainFrameU8(texts->LoadStringW(41912, 1)));
    EXPECT_NE(MainFrameU8(bar.GetNoticeText()).find("dịch vụ"), std::string::npos);
    for (int skin : {0, 1}) {
        Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
        platform::RenderWindowToPng(frame_->GetSafeHwnd(), MainFrameArtefact(std::string("statusbar_service_notice_vi_") + (skin ? "white" : "black")));
    }
    TradeEventNotice n;
    n.time = 1700000000;
    n.text = u"Silver buy";
    bar.SetLatestNotice(&n);
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
    EXPECT_EQ(MainFrameU8(bar.GetNoticeText()), "Silver buy") << "a trade notice takes the line";
}

// The system settings dialog over a program folder and desktop of its own.
class SysSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        oldXdg_ = xdg ? xdg : "";
        hadXdg_ = xdg != nullptr;
        std::filesystem::create_directories(dir_.path() / "cfg");
        std::filesystem::create_directories(dir_.path() / "app/config");
        ::setenv("XDG_CONFIG_HOME", (dir_.path() / "cfg").c_str(), 1);
        ini_ = dir_.path() / "app/config/syssetting.ini";
        std::ofstream(ini_) << "[system]\nautorun=1\ntray=0\nautorun_name=KVZ3SettingsTest\n";
        platform::SetAppDirOverride(CString((dir_.path() / "app").string() + "/"));
    }
    void TearDown() override {
        CDlgSysSetting::SetShowHook(nullptr);
        platform::SetAppDirOverride(CString());
        if (hadXdg_) ::setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        platform::PumpPending();
    }
    int Ini(const char16_t* key) {
        return static_cast<int>(GetPrivateProfileIntW(u"system", key, -1, CString(ini_.string())));
    }
    bool AutostartEntry() { return std::filesystem::exists(std::string(platform::Utf16ToUtf8(GetRunKeyPath(u"KVZ3SettingsTest").view()))); }
    TempDir dir_;
    std::filesystem::path ini_;
    std::string oldXdg_;
    bool hadXdg_ = false;
};

TEST_F(SysSettingTest, ShowsTheRealStartAtLogonAndCancelWritesNothing) {
    bool seen = false;
    CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
        seen = true;
        // The ini says on, but nothing starts the program: the box shows off.
        EXPECT_EQ(dlg.m_chkAutoRun.GetCheck(), 0);
        EXPECT_EQ(dlg.m_chkTray.GetCheck(), 0);
        EXPECT_EQ(dlg.m_chkAutoRun.GetStyle() & WS_VISIBLE, 0u);
        dlg.SelectTab(1);
        EXPECT_NE(dlg.m_chkAutoRun.GetStyle() & WS_VISIBLE, 0u);
        dlg.m_chkAutoRun.SetCheck(1);
        dlg.m_chkTray.SetCheck(1);
        dlg.EndDialog(IDCANCEL);
    });
    CDlgSysSetting dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(seen);
    EXPECT_EQ(Ini(u"autorun"), 0);  // corrected to what the desktop does
    EXPECT_EQ(Ini(u"tray"), 0);
    EXPECT_FALSE(AutostartEntry());
}

TEST_F(SysSettingTest, OkWritesBothSwitchesAndTheAutostartEntry) {
    auto run = [&](int autoRun, int tray) {
        CDlgSysSetting::SetShowHook([=](CDlgSysSetting& dlg) {
            dlg.SelectTab(1);
            dlg.m_chkAutoRun.SetCheck(autoRun);
            dlg.m_chkTray.SetCheck(tray);
            dlg.OnOK();
        });
        CDlgSysSetting dlg;
        return dlg.DoModal();
    };
    EXPECT_EQ(run(1, 1), IDOK);
    EXPECT_EQ(Ini(u"autorun"), 1);
    EXPECT_EQ(Ini(u"tray"), 1);
    EXPECT_TRUE(AutostartEntry());
    EXPECT_TRUE(CConfig::GetInstance()->GetTrayFlag());
    EXPECT_EQ(run(0, 0), IDOK);
    EXPECT_EQ(Ini(u"autorun"), 0);
    EXPECT_EQ(Ini(u"tray"), 0);
    EXPECT_FALSE(AutostartEntry());
}

// A region chosen with the screen capture is written at 24 bits whatever the display's depth,
// pixel for pixel, bottom row first.
TEST(ScreenCaptureFile, ARegionIsSavedAtTwentyFourBits) {
    const std::uint32_t pixels[6] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0, 0x00010203};
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateBitmap(3, 2, 1, 32, pixels));
    TempDir dir;
    const std::filesystem::path file = dir.path() / "region.bmp";
    ASSERT_TRUE(CMainView::SaveCaptureBitmap(static_cast<HBITMAP>(bmp.GetSafeHandle()), CString(file.u16string().c_str())));
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 54u + 2u * 12u) << "rows of 9 bytes padded to 12";
    EXPECT_EQ(b[28] | b[29] << 8, 24) << "bits per pixel";
    // The bottom row (pixels 3-5) comes first, blue, green, red.
    EXPECT_EQ(b[54], 0xC0);
    EXPECT_EQ(b[55], 0xB0);
    EXPECT_EQ(b[56], 0xA0);
    EXPECT_EQ(b[54 + 12], 0x30) << "the top row follows";
}

}  // namespace
