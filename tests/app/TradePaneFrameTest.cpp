// The main window with the trade pane: the panel sits docked under the page, the page gives up the
// dock's height, floating or closing the pane gives it back, and the account summary command opens
// its window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgAccount.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/DlgIntrest.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "FrameFixture.h"
#include "MainFrm.h"
#include "MainView.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "config/OwnUserFolder.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "data/DataTradeBridge.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgMiniMode.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/WinApp.h"
#include "views/PaneManager.h"

namespace {

class TradePaneFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::OpenFrameStore(dir_.path().string(), u"tradepane");
        kvz3test::UseOwnUserFolder("tradepane");
        CLangPublic::GetInstance()->SetLang(LANG_ENG);
        CUserUsageHabit::GetInstance()->WriteInt(u"IndentInfo", u"FloatPane", 0);
        CUserUsageHabit::GetInstance()->WriteInt(u"IndentInfo", u"ClosePane", 0);
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        CUserUsageHabit::GetInstance()->WriteInt(u"IndentInfo", u"FloatPane", 0);
        CUserUsageHabit::GetInstance()->WriteInt(u"IndentInfo", u"ClosePane", 0);
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
    }
    CRect ViewRect() const {
        CRect rc;
        frame_->m_wndView.GetWindowRect(&rc);
        return rc;
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(TradePaneFrameTest, ThePanelIsDockedUnderThePageAndGivesItsHeightBackWhenFloatedOrClosed) {
    CPaneManager* dock = CPaneManager::GetInstance();
    ASSERT_TRUE(dock);
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(panel && panel->GetSafeHwnd());
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    EXPECT_TRUE(panel->IsWindowVisible());
    CRect band, view;
    dock->GetWindowRect(&band);
    view = ViewRect();
    EXPECT_EQ(band.Height(), CPaneManager::kDockHeight);
    EXPECT_EQ(view.bottom, band.top) << "the page ends where the dock begins";
    EXPECT_EQ(panel->GetPaneState(), PANE_DOCKED);

    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::RenderWindowToPng(frame_->GetSafeHwnd(), folder + "/main-window-docked.png"));

    const int docked = ViewRect().Height();
    dock->Show(CPaneManager::STATE_FLOATING, panel);
    platform::PumpPending();
    EXPECT_EQ(ViewRect().Height(), docked + CPaneManager::kDockHeight);
    EXPECT_EQ(panel->GetPaneState(), PANE_FLOATING);
    EXPECT_TRUE(dock->GetFloatWnd().IsWindowVisible());
    EXPECT_TRUE(platform::RenderWindowToPng(dock->GetFloatWnd().GetSafeHwnd(), folder + "/floating-window.png"));

    dock->Show(CPaneManager::STATE_DOCKED, panel);
    platform::PumpPending();
    EXPECT_EQ(ViewRect().Height(), docked);
    dock->Show(CPaneManager::STATE_CLOSED, nullptr);
    platform::PumpPending();
    EXPECT_EQ(ViewRect().Height(), docked + CPaneManager::kDockHeight);
    EXPECT_FALSE(panel->IsWindowVisible());
}

// The pane dragged by its caption strip with the mouse: three pixels leave it docked, four float it;
// carried over the dock target at the bottom of the main window a preview shows and releasing there
// docks it again; released elsewhere it stays afloat.
TEST_F(TradePaneFrameTest, DraggingTheCaptionFloatsThePaneAndDropsItBackOnTheDockTarget) {
    using namespace platform::testinput;
    CPaneManager* dock = CPaneManager::GetInstance();
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(dock && panel && panel->GetTopStrip());
    CDragPaneHelper& helper = frame_->m_dragHelper;
    ASSERT_TRUE(helper.Strip().GetSafeHwnd() && helper.Preview().GetSafeHwnd());
    const HWND strip = panel->GetTopStrip()->GetSafeHwnd();
    CWnd& floating = dock->GetFloatWnd();
    // A point given on the screen, sent to whichever window holds the mouse (the capture).
    auto send = [](HWND to, Mouse action, POINT screen, UINT held) {
        const HWND target = ::GetCapture() ? ::GetCapture() : to;
        POINT p = screen;
        ::ScreenToClient(target, &p);
        SendMouse(target, action, action == Mouse::Move ? Button::None : Button::Left, p, held);
        platform::PumpPending();
    };
    CPoint start(40, 8);
    ::ClientToScreen(strip, &start);

    send(strip, Mouse::Press, start, MK_LBUTTON);
    send(strip, Mouse::Move, CPoint(start.x + 3, start.y - 3), MK_LBUTTON);
    send(strip, Mouse::Release, CPoint(start.x + 3, start.y - 3), 0);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED) << "three pixels are not a drag";

    send(strip, Mouse::Press, start, MK_LBUTTON);
    send(strip, Mouse::Move, CPoint(start.x + 4, start.y), MK_LBUTTON);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_FLOATING);
    send(strip, Mouse::Move, CPoint(start.x + 20, start.y - 200), MK_LBUTTON);
    EXPECT_TRUE(floating.IsWindowVisible());
    EXPECT_TRUE(helper.Strip().IsWindowVisible()) << "the dock target shows while the pane is carried";
    EXPECT_FALSE(helper.Preview().IsWindowVisible());
    CRect target;
    helper.Strip().GetWindowRect(&target);
    send(strip, Mouse::Move, target.CenterPoint(), MK_LBUTTON);
    EXPECT_TRUE(helper.Preview().IsWindowVisible());
    send(strip, Mouse::Release, target.CenterPoint(), 0);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    EXPECT_FALSE(helper.Strip().IsWindowVisible());
    EXPECT_FALSE(helper.Preview().IsWindowVisible());
    EXPECT_FALSE(helper.IsDragging());

    // Floating, dragged by the floating window's caption and let go away from the target.
    dock->Show(CPaneManager::STATE_FLOATING, panel);
    platform::PumpPending();
    CRect before;
    floating.GetWindowRect(&before);
    const CPoint grab(before.left + 200, before.top + 8);
    send(floating.GetSafeHwnd(), Mouse::Press, grab, MK_LBUTTON);
    send(floating.GetSafeHwnd(), Mouse::Move, CPoint(grab.x + 30, grab.y + 20), MK_LBUTTON);
    send(floating.GetSafeHwnd(), Mouse::Release, CPoint(grab.x + 30, grab.y + 20), 0);
    CRect after;
    floating.GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), CPoint(before.left + 30, before.top + 20)) << "the window follows the grab point";
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_FLOATING);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(TradePaneFrameTest, TheAccountSummaryCommandOpensItsWindow) {
    frame_->SendMessage(WM_COMMAND, 33732, 0);
    platform::PumpPending();
    CDlgAccount* summary = CGoldTrade::GetInstance()->GetWindowHost().AccountSummary();
    ASSERT_TRUE(summary && summary->GetSafeHwnd());
    EXPECT_TRUE(summary->IsWindowVisible());
    summary->OnCancel();
}

// The trade pane's dock and close buttons, on the docked strip and on the floating window, wear
// the skin's plate pictures (the colour manager's kind 17 on the white skin, bitmap 507 on the
// black one) in their states, their rounded corners on the caption's ground; the floating window
// switched while hidden takes the skin of the moment when it shows.
TEST_F(TradePaneFrameTest, ThePanesDockAndCloseButtonsWearTheSkinOfTheMoment) {
    using namespace platform::testinput;
    CPaneManager* dock = CPaneManager::GetInstance();
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(dock && panel && panel->GetSafeHwnd());
    CColorManager* colours = CColorManager::GetInstance();
    // A state's face in the skin's own picture: the middle row of its 30 x 20 plate, inside the edge.
    auto plateFace = [&](bool white, int state) -> COLORREF {
        const UINT id = white ? colours->GetBitmapResourceId(17) : 507;
        CBitmap plate;
        if (!id || !plate.LoadBitmap(id)) return CLR_INVALID;
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&plate);
        const COLORREF c = dc.GetPixel(4, state * 20 + 10);
        dc.SelectObject(old);
        return c;
    };
    // The pane as drawn, at one of its buttons: its face left of the mark, and its top-left corner.
    struct Look {
        COLORREF face = CLR_INVALID, corner = CLR_INVALID;
    };
    auto look = [](CWnd* pane, int id) {
        Look out;
        CWnd* button = pane ? pane->GetDlgItem(id) : nullptr;
        platform::WindowImage image;
        if (!button || !button->IsWindowVisible() || !platform::RenderWindow(pane->GetSafeHwnd(), image)) return out;
        CRect rc;
        button->GetWindowRect(&rc);
        pane->ScreenToClient(&rc);
        out.face = image.Pixel(rc.left + 4, rc.top + rc.Height() / 2);
        out.corner = image.Pixel(rc.left, rc.top);
        return out;
    };
    auto hover = [](CWnd* pane, int id, bool over) {
        CWnd* button = pane->GetDlgItem(id);
        CRect rc;
        button->GetClientRect(&rc);
        SendMouse(button->GetSafeHwnd(), Mouse::Move, Button::None, over ? rc.CenterPoint() : CPoint(rc.right + 20, rc.bottom + 20));
        platform::PumpPending();
    };
    auto check = [&](CWnd* pane, bool white, const char* where) {
        SCOPED_TRACE(where);
        const COLORREF ground = colours->GetColor(87);
        for (int id : {20002, 20003}) {
            SCOPED_TRACE(id);
            const Look idle = look(pane, id);
            EXPECT_EQ(idle.face, plateFace(white, 0)) << "the plate of the skin";
            EXPECT_EQ(idle.corner, ground) << "the corner shows the caption's ground";
            hover(pane, id, true);
            EXPECT_EQ(look(pane, id).face, plateFace(white, 1)) << "the hovered plate";
            hover(pane, id, false);
            EXPECT_EQ(look(pane, id).face, plateFace(white, 0));
        }
    };
    ASSERT_NE(plateFace(true, 0), plateFace(false, 0));
    ASSERT_NE(plateFace(true, 0), plateFace(true, 1));
    for (UINT skin : {ID_SKIN_FIRST + 1, ID_SKIN_FIRST, ID_SKIN_FIRST + 1}) {
        SCOPED_TRACE(skin);
        const bool white = skin != ID_SKIN_FIRST;
        dock->Show(CPaneManager::STATE_DOCKED, panel);
        platform::PumpPending();
        frame_->SendMessage(WM_COMMAND, skin, 0);
        platform::PumpPending();
        check(panel->GetTopStrip(), white, "the docked strip");
        dock->Show(CPaneManager::STATE_FLOATING, panel);
        platform::PumpPending();
        ASSERT_TRUE(dock->GetFloatWnd().IsWindowVisible());
        check(&dock->GetFloatWnd(), white, "the floating window");
        // Switched while it floats: it follows at once.
        frame_->SendMessage(WM_COMMAND, white ? ID_SKIN_FIRST : ID_SKIN_FIRST + 1, 0);
        platform::PumpPending();
        check(&dock->GetFloatWnd(), !white, "switched while floating");
        frame_->SendMessage(WM_COMMAND, skin, 0);
        platform::PumpPending();
    }
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::RenderWindowToPng(dock->GetFloatWnd().GetSafeHwnd(), folder + "/floating-window-white.png"));
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
    platform::PumpPending();
    EXPECT_TRUE(platform::RenderWindowToPng(panel->GetTopStrip()->GetSafeHwnd(), folder + "/docked-strip-black.png"));
}

// The Trade menu's "Rate History", next to the account summary, opens the swap history.
TEST_F(TradePaneFrameTest, TheRateHistoryCommandOpensTheSwapHistory) {
    HMENU bar = CTextRes::GetInstance()->LoadMenuFromId(1427, 0);
    ASSERT_NE(bar, nullptr);
    HMENU trade = GetSubMenu(bar, 2);
    ASSERT_NE(trade, nullptr);
    int summaryAt = -1, historyAt = -1;
    for (int i = 0; i < GetMenuItemCount(trade); ++i) {
        if (GetMenuItemID(trade, i) == 33722) summaryAt = i;
        if (GetMenuItemID(trade, i) == 33790) historyAt = i;
    }
    DestroyMenu(bar);
    EXPECT_GE(summaryAt, 0);
    EXPECT_EQ(historyAt, summaryAt + 1);
    frame_->SendMessage(WM_COMMAND, 33790, 0);
    platform::PumpPending();
    CDlgIntrest* swaps = CGoldTrade::GetInstance()->GetWindowHost().SwapHistory();
    ASSERT_TRUE(swaps && swaps->GetSafeHwnd());
    EXPECT_TRUE(swaps->IsWindowVisible());
    swaps->ShowWindow(SW_HIDE);
}

// Mini mode keeps the trade windows of their own above the others and lets them go after; the
// docked panel, a child of the page, is left alone.
TEST_F(TradePaneFrameTest, MiniModeKeepsTheTradeWindowsOnTop) {
    CTradeWindowHost& host = CGoldTrade::GetInstance()->GetWindowHost();
    frame_->SendMessage(WM_COMMAND, 33732, 0);
    frame_->SendMessage(WM_COMMAND, 33790, 0);
    platform::PumpPending();
    ASSERT_TRUE(host.AccountSummary() && host.SwapHistory());
    auto topmost = [](CWnd* w) { return (w->GetExStyle() & WS_EX_TOPMOST) != 0; };
    host.SetTradeWindowsTopmost(true);
    EXPECT_TRUE(topmost(host.AccountSummary()));
    EXPECT_TRUE(topmost(host.SwapHistory()));
    ASSERT_TRUE(host.Panel());
    EXPECT_FALSE(topmost(host.Panel()));
    host.SetTradeWindowsTopmost(false);
    EXPECT_FALSE(topmost(host.AccountSummary()));
    EXPECT_FALSE(topmost(host.SwapHistory()));
    host.AccountSummary()->OnCancel();
    host.SwapHistory()->ShowWindow(SW_HIDE);
}

// In mini mode the main window is hidden, and the panel docked in it: the positions page (as a close
// that went through asks for it) brings the panel up afloat, on its positions tab.
TEST_F(TradePaneFrameTest, InMiniModeThePositionsPageShowsTheHiddenPanelAfloat) {
    CPaneManager* dock = CPaneManager::GetInstance();
    CTradeWindowHost& host = CGoldTrade::GetInstance()->GetWindowHost();
    CDlgIndent* panel = host.Panel();
    ASSERT_TRUE(dock && panel && panel->GetSafeHwnd());
    ASSERT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    panel->SelectTab(CDlgIndent::TAB_EVENTS);
    // The mini window stands in for the program's main window, which it hides.
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = frame_.get();
    ShowMiniMode(true);
    platform::PumpPending();
    ASSERT_TRUE(IsMiniModeShown());
    ASSERT_FALSE(panel->IsWindowVisible()) << "docked in the hidden main window";
    host.ShowTradePanePage(CDlgIndent::TAB_POSITIONS);
    platform::PumpPending();
    EXPECT_TRUE(panel->IsWindowVisible());
    EXPECT_EQ(panel->GetPaneState(), PANE_FLOATING);
    EXPECT_EQ(panel->GetCurTab(), CDlgIndent::TAB_POSITIONS);
    ShowMiniMode(false);
    CDlgMiniMode::Destroy();
    AfxGetApp()->m_pMainWnd = savedMain;
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    platform::PumpPending();
}

// The summary beside the positions keeps its state across a restart: opened or closed by its
// button, the state is written at exit and read by the next panel.
TEST_F(TradePaneFrameTest, TheSummaryStateSurvivesARestart) {
    CConfig* config = CConfig::GetInstance();
    config->SetMainWndShown(true);
    const auto panel = [] { return CGoldTrade::GetInstance()->GetWindowHost().Panel(); };
    const auto click = [&] {
        CWnd* button = panel()->SummaryButton();
        ASSERT_TRUE(button && button->GetSafeHwnd() && button->IsWindowVisible());
        CRect rc;
        button->GetClientRect(&rc);
        using namespace platform::testinput;
        SendMouse(button->GetSafeHwnd(), Mouse::Move, Button::None, rc.CenterPoint());
        SendClick(button->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    // A restart: the exit saves the configuration; the next start reads a new one from disk,
    // builds the frame and its panel before the login, and the login then names the account.
    const CString account = config->GetAccount();
    InstallDataTradeServices();  // the store's notices reach the windows, as in the program
    const auto restart = [&] {
        frame_->DestroyWindow();
        frame_.reset();
        CConfig::GetInstance()->Save();
        CConfig::ReleaseInstance();
        platform::PumpPending();
        config = CConfig::GetInstance();
        config->SetMainWndShown(true);
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
        ASSERT_TRUE(panel() && panel()->GetSafeHwnd());
        EXPECT_TRUE(panel()->IsSummaryExpanded()) << "before the login no account's state is known";
        config->SetLoginInfo(account, CString(), 0, CString());
        CTradeData::GetInstance()->Notify(DU_TRADE_ACCOUNT, 0);
        platform::PumpPending();
    };
    ASSERT_TRUE(panel() && panel()->GetSafeHwnd());
    if (panel()->IsSummaryExpanded()) click();
    ASSERT_FALSE(panel()->IsSummaryExpanded());
    restart();
    EXPECT_FALSE(panel()->IsSummaryExpanded());
    click();
    ASSERT_TRUE(panel()->IsSummaryExpanded());
    restart();
    EXPECT_TRUE(panel()->IsSummaryExpanded()) << "the summary opened before the exit stays open";
    EXPECT_EQ(CConfig::GetInstance()->m_bIndentExpanded, 1);
    CConfig::GetInstance()->SetMainWndShown(false);
}

// A language chosen in the frame's menu reaches the trade module: its own language code (held
// for Vietnamese) and the trade windows' texts, the panel's deviation button among them.
TEST_F(TradePaneFrameTest, AMenuLanguageSwitchReachesTheTradeModule) {
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(panel && panel->DeviationButton());
    const struct {
        int lang, tradeCode;
    } steps[] = {{LANG_CHT, 3}, {LANG_ENG, 1}, {LANG_CHS, 2}, {LANG_VIE, 2}, {LANG_ENG, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.lang);
        kvz3test::ChooseLanguage(*frame_, step.lang);
        platform::PumpPending();
        EXPECT_EQ(CGoldTrade::GetInstance()->GetTradeLanguage(), step.tradeCode);
        CString text;
        panel->DeviationButton()->GetWindowText(text);
        EXPECT_EQ(text, LANG_TEXT(7547));
    }
}

// The floating pane's frame draws the pane's title itself, in a window of its own: a language
// chosen in the main window's menu shows there at once, as it does on the docked pane's strip.
TEST_F(TradePaneFrameTest, AFloatingPanesTitleTakesTheMenusLanguageAtOnce) {
    CPaneManager* dock = CPaneManager::GetInstance();
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(dock && panel && panel->GetSafeHwnd());
    dock->Show(CPaneManager::STATE_FLOATING, panel);
    platform::PumpPending();
    CWnd& floating = dock->GetFloatWnd();
    ASSERT_TRUE(floating.IsWindowVisible());
    // The title's pixels as the screen keeps them, or as a fresh paint draws them now.
    const auto title = [&](bool kept) {
        platform::WindowImage img;
        EXPECT_TRUE(kept ? platform::KeptWindowImage(floating.GetSafeHwnd(), img)
                         : platform::RenderWindow(floating.GetSafeHwnd(), img));
        std::vector<std::uint32_t> px;
        for (int y = 5; y < 25 && y < img.height; ++y)
            for (int x = 10; x < 170 && x < img.width; ++x) px.push_back(img.pixels[static_cast<std::size_t>(y * img.width + x)]);
        return px;
    };
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    for (int lang : {LANG_VIE, LANG_ENG, LANG_CHT, LANG_VIE}) {
        SCOPED_TRACE(lang);
        const std::vector<std::uint32_t> before = title(true);
        kvz3test::ChooseLanguage(*frame_, lang);
        platform::PumpPending();
        ASSERT_EQ(CLangPublic::GetInstance()->GetLang(), lang);
        const std::vector<std::uint32_t> shown = title(true);
        EXPECT_TRUE(shown != before) << "the title drawn again in the new language";
        EXPECT_TRUE(shown == title(false)) << "the screen shows what the frame draws now";
        EXPECT_TRUE(platform::RenderWindowToPng(floating.GetSafeHwnd(), folder + "/floating-title-" + std::to_string(lang) + ".png"));
    }
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    platform::PumpPending();
}

// A session that ends (a reset, an account switch) takes a floating panel back into its dock; the
// user's choice to float it stays saved for the next login, and a closed panel stays closed.
TEST_F(TradePaneFrameTest, TheEndOfASessionDocksAFloatingPanelAndKeepsTheUsersChoice) {
    CPaneManager* dock = CPaneManager::GetInstance();
    CTradeWindowHost& host = CGoldTrade::GetInstance()->GetWindowHost();
    CDlgIndent* panel = host.Panel();
    ASSERT_TRUE(dock && panel && panel->GetSafeHwnd());
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    dock->Show(CPaneManager::STATE_FLOATING, panel);
    platform::PumpPending();
    ASSERT_EQ(panel->GetPaneState(), PANE_FLOATING);
    host.EndTradeWindows();
    platform::PumpPending();
    EXPECT_EQ(panel->GetPaneState(), PANE_DOCKED);
    EXPECT_FALSE(dock->GetFloatWnd().IsWindowVisible());
    EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"FloatPane", 0), 1) << "the next login floats it again";
    dock->Show(CPaneManager::STATE_CLOSED, nullptr);
    platform::PumpPending();
    host.EndTradeWindows();
    platform::PumpPending();
    EXPECT_FALSE(panel->IsWindowVisible());
    dock->Show(CPaneManager::STATE_DOCKED, panel);
    platform::PumpPending();
}

}  // namespace
