#include "MainFrm.h"

#include "DamagedFileNotices.h"
#include "dlg/MainIcon.h"
#include "dlg/DlgMiniMode.h"
#include "StockDoc.h"

#include <algorithm>

#include "FrameSkin.h"
#include "GoldTrade.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "TradePaneDock.h"
#include "VelmoraApp.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/DisplayModeHook.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketClock.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "dlg/DlgProduct.h"
#include "dlg/EditBlockStock.h"
#include "dlg/KlineIndicatorsManage.h"
#include "formula/FormularGroup.h"
#include "dlg/DlgUserGuide.h"
#include "dlg/ExitMarket.h"
#include "dlg/FullScreenTishi.h"
#include "dlg/DlgSysSetting.h"
#include "DlgHotKey.h"
#include "dlg/DlgNetTip.h"
#include "dlg/DlgDrawTool.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "controls/SkinImages.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/LoginWndHolder.h"
#include "dlg/DialogMZSM.h"
#include "dlg/DlgSetWeb.h"
#include "dlg/DlgTestServerSpeed.h"
#include "web/PortfolioSync.h"
#include "web/BehaviorStats.h"
#include "dlg/SkinMessageBox.h"
#include "Gold/GoldTrader/TradeData.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/pingrove/Pingrove.h"
#include "web/DomainUpdateMgr.h"
#include "web/WebNoticeMgr.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "platform/Keyboard.h"
#include "platform/LayeredWindow.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/StartProgram.h"
#include "controls/ImageHelpers.h"
#include "DamagedFileNotices.h"
#include "platform/AppDir.h"
#include "platform/Bitmap.h"
#include "platform/ShellExecute.h"
#include "platform/SysColor.h"
#include "platform/XTPSkinManager.h"
#include "views/KLineView.h"
#include "views/PaneManager.h"
#include "views/ReportPane.h"
#include "views/ReportView.h"

namespace {
CMainFrame* g_pMainFrame = nullptr;
CMainFrame::ReLoginHandler g_reLoginHandler;
HWND g_hLoginWnd = nullptr;
CMainFrame::LoginStateHandler g_loginState;

constexpr UINT kViewId = 0xE900;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 580;

bool IsDemoAccount() { return CConfig::GetInstance()->m_bDemo; }
}  // namespace

CMainFrame* GetMainFrame() { return g_pMainFrame; }

void CMainFrame::SetReLoginHandler(ReLoginHandler handler) { g_reLoginHandler = std::move(handler); }

void CMainFrame::SetLoginWindow(HWND login, LoginStateHandler onState) {
    g_hLoginWnd = login;
    g_loginState = std::move(onState);
}

void CMainFrame::SetPingrove(IPingrove* pingrove) {
    m_pPingrove = pingrove;
    if (m_pPingrove && GetSafeHwnd()) m_pPingrove->SetNotify(m_hWnd, WM_QUOTETEST_RESULT);
}

BEGIN_MESSAGE_MAP(CMainFrame, CWnd)
ON_COMMAND(ID_APP_EXIT_CMD, &CMainFrame::OnAppExit)
ON_COMMAND_RANGE(ID_LANG_FIRST, ID_LANG_LAST, &CMainFrame::OnLanguage)
ON_COMMAND_RANGE(ID_SKIN_FIRST, ID_SKIN_LAST, &CMainFrame::OnSkin)
ON_COMMAND(ID_VIEW_FULLSCREEN, &CMainFrame::OnFullScreen)
ON_COMMAND(ID_VIEW_TOOLBAR_CMD, &CMainFrame::OnViewToolBar)
ON_COMMAND(ID_VIEW_STATUSBAR_CMD, &CMainFrame::OnViewStatusBar)
ON_COMMAND_RANGE(ID_TRAY_MAIN, ID_TRAY_EXIT, &CMainFrame::OnTrayCommand)
ON_COMMAND(ID_TOOLBAR_MORE, &CMainFrame::OnMoreButtons)
ON_COMMAND(32933, &CMainFrame::OnSystemSettings)
ON_COMMAND(51062, &CMainFrame::OnSystemSettingsNoOwner)
ON_COMMAND(33773, &CMainFrame::OnSystemSettingsNoOwner)
ON_COMMAND(33454, &CMainFrame::OnCalculator)
ON_COMMAND(32965, &CMainFrame::OnUserGuide)
ON_COMMAND_RANGE(33752, 33753, &CMainFrame::OnClientUrl)
ON_COMMAND_RANGE(33765, 33765, &CMainFrame::OnClientUrl)
ON_COMMAND_RANGE(33428, 33428, &CMainFrame::OnClientUrl)
ON_COMMAND_RANGE(51058, 51058, &CMainFrame::OnClientUrl)
ON_COMMAND_RANGE(33778, 33778, &CMainFrame::OnClientUrl)
ON_COMMAND_RANGE(33712, 33712, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(51056, 51056, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(33780, 33780, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(51063, 51063, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(51053, 51053, &CMainFrame::OnWebMenu)
ON_COMMAND(33738, &CMainFrame::OnSpeedTest)
ON_COMMAND(33791, &CMainFrame::OnNetworkSettings)
ON_COMMAND(32936, &CMainFrame::OnHotKeySettings)
ON_COMMAND_RANGE(33333, 33333, &CMainFrame::OnIndicatorManager)
ON_COMMAND_RANGE(51061, 51061, &CMainFrame::OnIndicatorManager)
ON_COMMAND_RANGE(33265, 33266, &CMainFrame::OnIndicatorManager)
ON_COMMAND(32967, &CMainFrame::OnProductTable)
ON_COMMAND(32932, &CMainFrame::OnDisclaimer)
ON_COMMAND(32978, &CMainFrame::OnActivePaneCommand)
ON_COMMAND_RANGE(33429, 33429, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(51054, 51054, &CMainFrame::OnTradeCommand)
ON_COMMAND_RANGE(51055, 51055, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(33723, 33723, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(51060, 51060, &CMainFrame::OnWebMenu)
ON_COMMAND_RANGE(51064, 51065, &CMainFrame::OnTradeCommand)
ON_COMMAND_RANGE(ID_KIT_STYLE_FIRST, ID_KIT_STYLE_LAST, &CMainFrame::OnSkinStyle)
ON_COMMAND_RANGE(33722, 33722, &CMainFrame::OnTradeCommand)
ON_COMMAND_RANGE(33790, 33790, &CMainFrame::OnTradeCommand)
ON_COMMAND_RANGE(33690, 33690, &CMainFrame::OnNoAction)
ON_COMMAND_RANGE(32968, 32968, &CMainFrame::OnNoAction)
ON_COMMAND_RANGE(51052, 51052, &CMainFrame::OnNoAction)
ON_COMMAND(50900, &CMainFrame::OnNewOrder)
ON_COMMAND(33774, &CMainFrame::OnDataRefresh)
ON_COMMAND(33775, &CMainFrame::OnSaveImage)
ON_UPDATE_COMMAND_UI(32935, &CMainFrame::OnUpdateEditColumns)
ON_UPDATE_COMMAND_UI(33210, &CMainFrame::OnUpdateClosePane)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {
    // The kit skin of index 0 is named in the log as the frame is built.
    CString display, file, ini;
    CClientConfig::GetSkinInfo(0, display, file, ini);
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe loadskin<%s\\%s>...", CClientConfig::GetSkinDir().GetString(),
             file.GetString());
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe construct...");
    m_nLang = CLangPublic::GetInstance()->GetLang();
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe construct end...");
}

CMainFrame::~CMainFrame() {
    if (GetSafeHwnd()) DestroyWindow();
    if (m_hIcon) ::DestroyIcon(m_hIcon);
    if (m_hMainIcon) ::DestroyIcon(m_hMainIcon);
    if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

BOOL CMainFrame::LoadFrame() {
    const CString title = CClientConfig::GetText(TEXT_MAIN_TITLE);
    return CreateEx(0, GetMainWndClassName(), title, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_MINIMIZEBOX |
                                                         WS_MAXIMIZEBOX | WS_SYSMENU,
                    CRect(0, 0, kDefaultWidth, kDefaultHeight), nullptr, 0);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 1...");
    if (CWnd::OnCreate(cs) == -1) return -1;
    g_pMainFrame = this;
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 2...");
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.Init()) {
        WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate create statusbar fail...");
        return -1;
    }
    // A notice names its product in the script the name display asks for (from the trade store).
    CZPStatusBar::SetNameLookup(&CZPStatusBar::StoreNames);
    // A new watch list may not take the name of a tab of the board in view.
    CDlgEditBlockName::SetPageNameCheck([this](const CString& name) {
        int kind = 0;
        CWnd* active = GetActiveBusinessWnd(&kind);
        auto* pane = kind == BUSINESS_QUOTE_BOARD ? dynamic_cast<CReportPane*>(active) : nullptr;
        CReportView* board = pane ? pane->GetBoard() : nullptr;
        CPageWnd* tabs = board ? board->GetTabStrip() : nullptr;
        return tabs && tabs->GetSafeHwnd() && tabs->HasPage(name);
    });
    SetDisplayModeHook([this] {
        if (g_pZPStatusBar) g_pZPStatusBar->RefreshNoticeNames();
        // The boards write every row's name again; the charts' strips and title bars draw theirs
        // at their next paint.
        for (CReportView* board : PageBoards()) board->RefreshData(false);
        // The trade panel's rows name their products the same way.
        if (CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel(); panel && panel->GetSafeHwnd())
            panel->RefillFromStore();
        if (m_wndView.GetSafeHwnd()) m_wndView.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    });
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 3...");
    if (!m_wndTitleBar.Create(this)) {
        WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate create toolbar fail...");
        return -1;
    }
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 4...");
    if (!m_wndView.Create(this, kViewId)) {
        WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate create view fail...");
        return -1;
    }
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 5...");
    if (ShowMenuBar(0) != 0) {
        WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate create commandbars fail...");
        return -1;
    }
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 7...");
    if (!m_wndToolBar.Create(this)) {
        WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate toolbar fail...");
        return -1;
    }
    if (!m_wndFloatingToolbar.CreateBar(&m_wndView, this)) GENERAL_LOG("[mainframe] floating toolbar could not be made");
    // A missing drawing-tool bar is logged by the bar and tolerated.
    m_wndDrawToolBar.CreateBar(this, [this] { m_wndView.m_bDrawToolBar = false; });
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 10...");
    CreateTradePaneDock(this, [](CWnd* frame) { static_cast<CMainFrame*>(frame)->RecalcLayout(); });
    m_dragHelper.Init(this, CPaneManager::GetInstance());
    RecalcLayout();
    SetTimer(TIMER_CLOCK, 60000);
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 13...");
    CState::GetInstance()->AddWnd(m_hWnd);
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    CConfig::GetInstance()->AddWnd(m_hWnd);
    CTradeData::GetInstance()->AddWnd(m_hWnd);
    if (CVelmoraApp* app = GetVelmoraApp()) SetPingrove(app->GetPingrove());
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate 15...");
    SetWindowText(CClientConfig::GetText(TEXT_MAIN_TITLE));
    GENERAL_LOG("[mainframe] OnCreate inittray");
    InitTray();
    GENERAL_LOG("[mainframe] OnCreate inittray end");
    PositionNetTip();
    SetTimer(TIMER_QUOTES, 500);
    SetHotKeyHost(this);
    // A lost gateway session asks the frame for the re-login.
    ::SetReLoginHandler([this](const CString& reason) {
        if (GetSafeHwnd()) ShowReLoginDlg(reason);
    });
    GENERAL_LOG("[mainframe] OnCreate end");
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe oncreate end...");
    return 0;
}

int CMainFrame::ShowMenuBar(int) {
    GENERAL_LOG("[mainframe] start");
    if (!m_wndMenuBar.GetSafeHwnd() && !m_wndMenuBar.Create(&m_wndTitleBar, 0xE802)) {
        GENERAL_LOG("[mainframe] 2");
        return -1;
    }
    GENERAL_LOG("[mainframe] 1");
    m_pMenuBar = &m_wndMenuBar;
    m_pTitleMenuBar = &m_wndMenuBar;
    m_wndMenuBar.SetCommandTarget(m_hWnd);
    ApplyMenuBarColours();
    m_wndMenuBar.LoadMenu(m_wndView.GetMainMenu());
    m_wndTitleBar.SetMenuBar(&m_wndMenuBar);
    GENERAL_LOG("[mainframe] end");
    return 0;
}

void CMainFrame::OnDestroy() {
    KillTimer(TIMER_CLOCK);
    KillTimer(TIMER_QUOTES);
    KillTimer(TIMER_RETEST);
    KillTimer(TIMER_KEEPALIVE);
    RemoveTray();
    CState::GetInstance()->RemoveWnd(m_hWnd);
    CState::GetInstance()->m_bMainWndShown = 0;
    CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    CConfig::GetInstance()->RemoveWnd(m_hWnd);
    ::SetReLoginHandler(nullptr);
    SetDisplayModeHook(nullptr);
    CZPStatusBar::SetNameLookup(nullptr);
    CDlgEditBlockName::SetPageNameCheck(nullptr);
    if (GetHotKeyHost() == this) SetHotKeyHost(nullptr);
    m_dragHelper.Release();
    DestroyTradePaneDock();
    if (m_pKeyAngel && m_pKeyAngel->GetSafeHwnd()) m_pKeyAngel->DestroyWindow();
    CDlgUserGuide::Release();
    CWnd::OnDestroy();
}

void CMainFrame::OnNcDestroy() {
    CWinApp* app = AfxGetApp();
    const bool wasMain = app && app->m_pMainWnd == this;
    if (wasMain) app->m_pMainWnd = nullptr;
    CWnd::OnNcDestroy();
    // The main window's end is the program's end.
    if (wasMain) PostQuitMessage(0);
}

void CMainFrame::RecalcLayout() {
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    int top = rc.top;
    int bottom = rc.bottom;
    if (m_wndTitleBar.GetSafeHwnd()) {
        m_wndTitleBar.ShowWindow(m_bTitleBarVisible ? SW_SHOW : SW_HIDE);
        if (m_bTitleBarVisible) {
            m_wndTitleBar.MoveWindow(rc.left, top, rc.Width(), CTitlBar::kHeight);
            top += CTitlBar::kHeight;
        }
        m_wndTitleBar.RecalcLayout();
    }
    if (m_wndToolBar.GetSafeHwnd()) {
        m_wndToolBar.ShowWindow(m_bToolBarVisible ? SW_SHOW : SW_HIDE);
        if (m_bToolBarVisible) {
            m_wndToolBar.MoveWindow(rc.left, top, rc.Width(), CZPToolBar::kHeight);
            top += CZPToolBar::kHeight;
        }
    }
    if (m_wndStatusBar.GetSafeHwnd()) {
        m_wndStatusBar.ShowWindow(m_bStatusBarVisible ? SW_SHOW : SW_HIDE);
        if (m_bStatusBarVisible) {
            m_wndStatusBar.MoveWindow(rc.left, bottom - CZPStatusBar::kHeight, rc.Width(), CZPStatusBar::kHeight);
            bottom -= CZPStatusBar::kHeight;
        }
    }
    bottom = LayoutTradePaneDock(rc.left, top, bottom, rc.Width());
    if (m_wndView.GetSafeHwnd()) m_wndView.MoveWindow(rc.left, top, rc.Width(), std::max(0, bottom - top));
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (type == SIZE_MAXIMIZED) FitToScreen(m_bFullScreen != 0);
    RecalcLayout();
    PositionNetTip();
    CenterFloatingToolbar();
    m_dragHelper.FitToHost();
}

void CMainFrame::OnMove(int x, int y) {
    CWnd::OnMove(x, y);
    PositionNetTip();
    CenterFloatingToolbar();
    m_dragHelper.FitToHost();
}

void CMainFrame::CenterFloatingToolbar() {
    if (!m_wndFloatingToolbar.GetSafeHwnd()) return;
    CRect rc;
    GetWindowRect(&rc);
    m_wndFloatingToolbar.CenterOn(rc.left, rc.right);
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (info) {
        info->ptMinTrackSize.x = kMinWidth;
        info->ptMinTrackSize.y = kMinHeight;
    }
}

void CMainFrame::OnShowWindow(BOOL show, UINT status) {
    CWnd::OnShowWindow(show, status);
    CState::GetInstance()->m_bMainWndShown = show ? 1 : 0;
    if (show) {
        CDamagedFileNotices::MainWindowShown();
        return;
    }
    // The charts' floating drawing palettes do not stay on screen without their window.
    std::vector<IBusinessWnd*> charts;
    m_wndView.FindKLineViews(charts);
    for (IBusinessWnd* chart : charts)
        if (auto* view = dynamic_cast<CKLineView*>(chart))
            if (CDlgDrawTool* palette = view->GetDrawPalette(); palette && palette->GetSafeHwnd())
                palette->ShowWindow(SW_HIDE);
}

void CMainFrame::CloseWaitingOnRestore(UINT command) {
    if ((command & 0xFFF0) != SC_RESTORE) return;
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    if (!trader || !trader->GetSafeHwnd()) return;
    if (CDlgWaiting* waiting = CDlgWaiting::Shared(); waiting && waiting->GetSafeHwnd()) waiting->PostMessage(WM_CLOSE);
}

// The network tip belongs to the login's side of the program; the frame has nothing to place yet.
// The network tip sits above the status bar's connection lamp: 290 x 108, its right edge 315 and
// its bottom edge 35 pixels inside the frame's bottom-right corner.
void CMainFrame::PositionNetTip() {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgNetTip* tip = holder ? holder->PeekNetTip() : nullptr;
    if (!tip || !tip->GetSafeHwnd()) return;
    CRect rc;
    GetWindowRect(&rc);
    if (rc.Width() < CDlgNetTip::kWidth + 1 || rc.Height() < CDlgNetTip::kHeight + 1) return;
    tip->SetWindowPos(nullptr, rc.right - 315 - CDlgNetTip::kWidth, rc.bottom - 35 - CDlgNetTip::kHeight, CDlgNetTip::kWidth,
                      CDlgNetTip::kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- skins and themes ------------------------------------------------------------------------

// Every quote board of the page: in the page's board panes, and the board placed on the page
// directly.
std::vector<CReportView*> CMainFrame::PageBoards() {
    std::vector<CReportView*> boards;
    std::vector<IBusinessWnd*> panes;
    if (m_wndView.GetSafeHwnd()) CMainView::FindBusinessWnds(m_wndView.GetRoot(), BUSINESS_QUOTE_BOARD, panes);
    for (IBusinessWnd* pane : panes)
        if (auto* rp = dynamic_cast<CReportPane*>(pane); rp && rp->GetBoard() && rp->GetBoard()->GetSafeHwnd())
            boards.push_back(rp->GetBoard());
    if (CReportView* board = GetPageBoard(); board && board->GetSafeHwnd()) boards.push_back(board);
    return boards;
}

void CMainFrame::ApplyTheme() {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int theme = habit->m_nTheme != 0 ? 1 : 0;
    habit->SetTheme(theme);
    CColorManager::GetInstance()->SetRiseFallColors(theme);
    SetColourScheme(theme);
}

int CMainFrame::ApplyChartMode() {
    // The chart mode of the settings: one, two or four charts on the page. The page is laid out
    // again only when its number of charts differs, so the other charts keep their products and
    // periods through every OK of the settings and every account switch.
    CLayoutManager& layout = m_wndView.GetLayoutManager();
    const int count = static_cast<int>(layout.RegisteredViews().size());
    if (!layout.GetPrimary()) return count;
    const int mode = CUserUsageHabit::GetInstance()->m_nChartMode;
    const int wanted = mode == 0 ? 1 : mode == 1 ? 2 : mode == 2 ? 4 : count;
    if (wanted == count) return count;
    switch (mode) {
        case 1: layout.LayoutTwoCharts(); break;
        case 2: layout.LayoutFourCharts(); break;
        default: layout.KeepPrimaryOnly(); break;
    }
    layout.RecalcLayout(nullptr);
    return static_cast<int>(layout.RegisteredViews().size());
}

void CMainFrame::SetColourScheme(int skin) {
    skin = skin == 1 ? 1 : 0;
    CConfig* config = CConfig::GetInstance();
    config->m_nSkin = skin;
    m_nSkin = skin;
    // The scheme's sixty colours: the user's schemes when there are, else the defaults; the black
    // skin takes the first record, the white one the third.
    const auto& schemes = !config->m_listUserSchemes.empty() ? config->m_listUserSchemes : config->m_listDefaultSchemes;
    const std::size_t want = skin == 0 ? 0 : 2;
    if (schemes.size() > want) {
        auto it = schemes.begin();
        std::advance(it, static_cast<long>(want));
        std::copy(std::begin(it->colours), std::end(it->colours), std::begin(config->m_aColours));
    }
    // The kit skin the settings name for this skin, when they name one; without it the kit keeps
    // the style it has.
    CString display, file, ini;
    CClientConfig::GetSkinInfo(skin, display, file, ini);
    if (!file.IsEmpty()) {
        const CString dir = platform::PathJoin(GetAppDir(), CClientConfig::GetSkinDir());
        LoadKitSkin(platform::PathJoin(dir, file), ini);
    }
    CColorManager::GetInstance()->m_nSkin = skin;
    config->NotifySettingsChanged();
    ApplyMenuBarColours();
    m_wndView.RefreshMenuBar();
    m_wndToolBar.ApplySkin(skin == 1);
    m_wndDrawToolBar.ApplySkin();
    for (CReportView* board : PageBoards()) board->OnSkinChanged();
    if (m_wndTitleBar.m_wndTopLogo.GetSafeHwnd()) m_wndTitleBar.m_wndTopLogo.ApplySkin(skin == 1);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    if (HMENU view = m_wndView.GetViewMenu())
        for (UINT id = ID_SKIN_FIRST; id <= ID_SKIN_LAST; ++id)
            CheckMenuItem(view, id, MF_BYCOMMAND | (id == ID_SKIN_FIRST + static_cast<UINT>(skin) ? MF_CHECKED : MF_UNCHECKED));
}

void CMainFrame::OnSkin(UINT id) {
    const int skin = static_cast<int>(id - ID_SKIN_FIRST);
    // The choice is the user's theme: it is kept for the next start.
    CUserUsageHabit::GetInstance()->m_nTheme = skin;
    ApplyTheme();
}

// ---- full screen -----------------------------------------------------------------------------

void CMainFrame::UpdateViewMenuChecks() {
    HMENU view = m_wndView.GetViewMenu();
    if (!view) return;
    CheckMenuItem(view, ID_VIEW_TOOLBAR_CMD, MF_BYCOMMAND | (m_bToolBarVisible ? MF_CHECKED : MF_UNCHECKED));
    EnableMenuItem(view, ID_VIEW_TOOLBAR_CMD, MF_BYCOMMAND | (m_bFullScreen ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(view, ID_VIEW_STATUSBAR_CMD, MF_BYCOMMAND | (m_bStatusBarVisible ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(view, ID_VIEW_FULLSCREEN, MF_BYCOMMAND | (m_bFullScreen ? MF_CHECKED : MF_UNCHECKED));
    for (UINT id = ID_SKIN_FIRST; id <= ID_SKIN_LAST; ++id)
        CheckMenuItem(view, id, MF_BYCOMMAND | (id == ID_SKIN_FIRST + static_cast<UINT>(m_nSkin) ? MF_CHECKED : MF_UNCHECKED));
    for (UINT id = ID_KIT_STYLE_FIRST; id <= ID_KIT_STYLE_LAST; ++id)
        CheckMenuItem(view, id, MF_BYCOMMAND | (id == static_cast<UINT>(m_nSkinStyleCmd) ? MF_CHECKED : MF_UNCHECKED));
}

void CMainFrame::SlideInFloatingToolbar() {
    // The floating bar hangs from the top of the screen and slides into view.
    if (!m_wndFloatingToolbar.GetSafeHwnd()) return;
    CRect rc;
    GetWindowRect(&rc);
    ::SetWindowPos(m_wndFloatingToolbar.GetSafeHwnd(), HWND_TOPMOST, (rc.left + rc.right - CFloatingToolbar::kWidth) / 2,
                   5 - CFloatingToolbar::kHeight, CFloatingToolbar::kWidth, CFloatingToolbar::kHeight,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_wndFloatingToolbar.Slide(true);
}

void CMainFrame::ToggleFullScreen() {
    if (!m_bFullScreen) {
        if (!CFullScreenTishi::AskBeforeFullScreen(this)) return;
        m_bFullScreen = 1;
        GetWindowRect(&m_rcNormal);
        m_bNormalZoomed = IsZoomed() ? 1 : 0;
        ModifyStyleEx(0, WS_EX_TOPMOST);
        m_bTitleBarVisible = false;
        m_bToolBarVisible = false;
        ShowWindow(SW_MAXIMIZE);
        FitToScreen(true);
        // The floating bar shows at the top of the screen and slides out of sight, leaving its
        // 5-pixel strip over the page: it comes down when the mouse touches the strip.
        if (m_wndFloatingToolbar.GetSafeHwnd()) {
            CRect rc;
            GetWindowRect(&rc);
            ::SetWindowPos(m_wndFloatingToolbar.GetSafeHwnd(), HWND_TOPMOST, (rc.left + rc.right - CFloatingToolbar::kWidth) / 2,
                                              0, CFloatingToolbar::kWidth, CFloatingToolbar::kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
            m_wndFloatingToolbar.Slide(false);
        }
    } else {
        m_bFullScreen = 0;
        if (m_wndFloatingToolbar.GetSafeHwnd()) m_wndFloatingToolbar.ShowWindow(SW_HIDE);
        ModifyStyleEx(WS_EX_TOPMOST, 0);
        m_bTitleBarVisible = true;
        m_bToolBarVisible = true;
        if (m_bNormalZoomed) {
            ShowWindow(SW_MAXIMIZE);
            FitToScreen(false);
        } else {
            ShowWindow(SW_RESTORE);
            MoveWindow(&m_rcNormal);
        }
    }
    RecalcLayout();
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
    // The window changed its kind (top-most or not) and was shown again: the keyboard stays the
    // page's, so F11 and the other keys work at once.
    if (IsWindowVisible()) {
        SetForegroundWindow();
        if (IBusinessWnd* pane = m_wndView.GetSafeHwnd() ? m_wndView.GetActivePane() : nullptr; pane && pane->GetSafeHwnd())
            pane->SetFocus();
        else if (m_wndView.GetSafeHwnd())
            m_wndView.SetFocus();
    }
}

void CMainFrame::FitToScreen(bool fullScreen) {
    if (!IsZoomed() && !fullScreen) return;
    RECT area{};
    if (fullScreen) {
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    } else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return;
    }
    if (area.right <= area.left || area.bottom <= area.top) return;
    CRect now;
    GetWindowRect(&now);
    if (now.left == area.left && now.top == area.top && now.right == area.right && now.bottom == area.bottom) return;
    SetWindowPos(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainFrame::OnFullScreen() { ToggleFullScreen(); }

void CMainFrame::OnViewToolBar() {
    if (m_bFullScreen) return;
    m_bToolBarVisible = !m_bToolBarVisible;
    RecalcLayout();
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
}

void CMainFrame::OnViewStatusBar() {
    m_bStatusBarVisible = !m_bStatusBarVisible;
    RecalcLayout();
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
}

// ---- language --------------------------------------------------------------------------------

void CMainFrame::OnLanguage(UINT id) {
    const int lang = static_cast<int>(id - ID_LANG_FIRST);
    if (lang == CLangPublic::GetInstance()->GetLang()) return;
    CLangPublic::GetInstance()->ChooseLang(lang);
}

void CMainFrame::OnLanguageChanged() {
    // Formula groups, descriptions and notes take the new language before any menu reads them.
    UpdateFormularLanguage();
    // The last trade notice names its product in the new language's script.
    if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.RefreshNoticeNames();
    // Column captions follow the language. The board heard the change before the frame (it
    // registered first, while the frame was being made), so its headers are retitled again now.
    CStockPublic::GetInstance()->LoadColumnCaptions();
    for (CReportView* board : PageBoards()) board->GetGridManager().RetitleColumns();
    SetWindowText(CClientConfig::GetText(TEXT_MAIN_TITLE));
    m_nLang = CLangPublic::GetInstance()->GetLang();
    CGoldTrade::GetInstance()->ChangeLanguage(m_nLang);
    // The hot keys are named in the new language before the menu labels are looked up by name.
    CConfig::GetInstance()->RefreshTexts();
    m_wndView.ReloadLangMainMenu();
    m_wndDrawToolBar.ReloadTexts();
    if (IBusinessWnd* active = m_wndView.GetActivePane()) m_wndView.UpdateMenusForPane(active);
    m_wndView.PostPageName();
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
    m_wndToolBar.ReloadTexts();
    if (m_pKeyAngel) m_pKeyAngel->RefreshTitle();
    if (m_tray.hWnd) {
        const CString tip = CClientConfig::GetText(TEXT_MAIN_TITLE).Left(127);
        std::fill(std::begin(m_tray.szTip), std::end(m_tray.szTip), u'\0');
        std::copy(tip.GetString(), tip.GetString() + tip.GetLength(), m_tray.szTip);
        Shell_NotifyIconW(NIM_MODIFY, &m_tray);
    }
    if (m_trayMenu.m_hMenu) m_trayMenu.Clear();
    if (CWebNoticeMgr* notices = CWebNoticeMgr::GetInstance()) notices->ChangeLanguage();
    // The floating trade pane's frame draws the pane's title itself and, a window of its own, is
    // repainted by nothing else.
    if (CPaneManager* dock = CPaneManager::GetInstance(); dock && dock->GetFloatWnd().GetSafeHwnd())
        dock->GetFloatWnd().Invalidate(FALSE);
}

// ---- notifications and timers ----------------------------------------------------------------

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DATA_UPDATE: OnDataUpdate(static_cast<int>(wParam), lParam); return 0;
    case WM_QUOTETEST_RESULT: {
        std::vector<QuoteServerResult> results;
        if (m_pPingrove) {
            std::list<TestServerResult> got;
            m_pPingrove->Test(0, static_cast<int>(lParam), got);
            for (const TestServerResult& r : got) results.push_back({r.host, r.port, r.latency, r.connected});
        }
        OnQuoteTestResults(static_cast<int>(lParam), results);
        return 0;
    }
    case WM_ACTIVE_SHOW: return OnActiveShow(wParam);
    case WM_NET_BREAK: return OnNetBreak(wParam);
    case WM_MINIMODE_SWITCH: return OnMiniModeSwitch(wParam);
    case WM_TRAY_NOTIFY: return OnTrayNotify(wParam, lParam);
    case WM_QUERYOPEN: return m_bAllowSysCommand ? CWnd::WindowProc(message, wParam, lParam) : FALSE;
    case WM_INITMENUPOPUP: UpdateMenuStates(reinterpret_cast<HMENU>(wParam)); return 0;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnDataUpdate(int kind, LPARAM lParam) {
    switch (kind) {
    case DU_CONFIG:
        KillTimer(TIMER_QUOTES);
        SetTimer(TIMER_QUOTES, 500);
        break;
    case DU_NET_STATE: {
        const int state = CState::GetInstance()->m_nMarketState;
        // The market link is logged in: its server is the one a lost data source is left for
        // another (the retry below reconnects only while a market server is in use).
        if (state == 3) m_strMarketServerIp = CDataInterface::GetInstance()->MarketServer();
        CVelmoraApp* app = GetVelmoraApp();
        if (state == 4 || (state == 2 && !(app && app->m_bMainWndShown))) {
            KillTimer(TIMER_KEEPALIVE);
            // The login window on screen reports its own failures.
            if (!LoginWindowVisible()) PostMessage(WM_NET_BREAK, 33725, 0);
        }
        break;
    }
    case DU_LANGUAGE: OnLanguageChanged(); break;
    case DU_DATASRC_LOST:
        WriteLog(LOG_LEVEL_REQUEST, u"data src state disconnected from(%d).", static_cast<int>(lParam));
        m_bRetryTest = true;
        TestQuoteServers(m_nLastTestParam);
        break;
    case 172:
    case 173:
        if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.PostMessage(WM_STATUSBAR_TRADEKIND, 0, 0);
        break;
    default: break;
    }
}

void CMainFrame::OnTimer(UINT_PTR id) {
    switch (id) {
    case TIMER_CLOCK: ServerClockTick(); break;
    case TIMER_RETEST:
        m_bRetryTest = true;
        TestQuoteServers(m_nLastTestParam);
        break;
    case TIMER_QUOTES: FlushQuotes(); break;
    case TIMER_KEEPALIVE:
        if (++m_nKeepAliveTicks >= 11) {
            WriteLog(LOG_LEVEL_EVENT, u"OnTimer keepalive timeout.count=%d", m_nKeepAliveTicks);
            m_nKeepAliveTicks = 0;
            KillTimer(TIMER_KEEPALIVE);
            ShowReLoginDlg(CTextRes::GetInstance()->LoadStringW(23944, 1));
        }
        break;
    default: CWnd::OnTimer(id); break;
    }
}

void CMainFrame::ServerClockTick() {
    const std::uint32_t now = GetMarketServerTime() ? GetMarketTime() : 0;
    if (!now) return;
    TimeParts parts;
    if (SplitUserTime(now, &parts) && parts.hour == 4 && parts.minute == 5) CData::GetInstance()->ClearBourseData(4);
}

void CMainFrame::FlushQuotes() { CData::GetInstance()->GetMarketData().FlushChanges(); }

// ---- speed test and re-login -----------------------------------------------------------------

void CMainFrame::ClearQuoteServers() {
    m_nTestResults = 0;
    m_vecQuoteServers.clear();
    if (m_pPingrove) m_pPingrove->Reset();
}

void CMainFrame::TestQuoteServers(int param) {
    ClearQuoteServers();
    m_nLastTestParam = param;
    if (!m_pPingrove) {
        GENERAL_LOG("[mainframe] market server speed test: no speed-test interface");
        return;
    }
    // The speed-test interface is the program's one: the login's own tests point it at the
    // login host, so the frame's test is reported to the frame, where the retry is decided.
    if (GetSafeHwnd()) m_pPingrove->SetNotify(m_hWnd, WM_QUOTETEST_RESULT);
    m_pPingrove->SetParam(param);
    const int demo = CConfig::GetInstance()->m_bDemo ? 1 : 0;
    m_pPingrove->SetEnvironment(demo);
    m_pPingrove->SetEnvironment(demo);
    m_pPingrove->SetUser(CString());
    std::list<TestServerResult> none;
    m_pPingrove->Test(1, PINGROVE_QUOTE, none);
}

void CMainFrame::TestQuoteServersForLogin(int param) {
    ClearQuoteServers();
    if (!m_pPingrove) {
        GENERAL_LOG("[mainframe] trade server speed test: no speed-test interface");
        return;
    }
    m_pPingrove->SetParam(param);
    m_pPingrove->SetOption(1);
    m_pPingrove->SetUser(CString());
    std::list<TestServerResult> none;
    m_pPingrove->Test(1, PINGROVE_TRADE, none);
}

void CMainFrame::OnQuoteTestResults(int kind, const std::vector<QuoteServerResult>& results) {
    ++m_nTestResults;
    WriteLog(LOG_LEVEL_REQUEST, u"OnPingrove lParam(%d) size(%d).", kind, static_cast<int>(results.size()));
    if (kind == 1) {
        std::vector<QuoteServer> failed;
        for (const QuoteServerResult& r : results) {
            if (r.connected == 1) {
                m_vecQuoteServers.push_back({1, r.host, r.port});
            } else {
                failed.push_back({1, r.host, r.port});
                WriteLog(LOG_LEVEL_EVENT, u"ERR: DataSource ip(%s) port(%d).", r.host.GetString(), r.port);
            }
        }
        // With no server answering all are still offered, in the order given.
        if (m_vecQuoteServers.empty()) m_vecQuoteServers = failed;
        if (results.empty() && m_bRetryTest) {
            SetTimer(TIMER_RETEST, 20000);
            return;
        }
        if (m_bRetryTest) {
            KillTimer(TIMER_RETEST);
            if (CState::GetInstance()->m_bDataSrcConnected || m_strMarketServerIp.IsEmpty()) return;
            const ServerStateRecord reconnecting{5, 1, 0};
            CState::GetInstance()->OnNetStateChange(&reconnecting);
            WriteLog(LOG_LEVEL_EVENT, u"Test speed over, begin connect server!");
            // The link is left on purpose; the next one that logs in names its server again.
            m_strMarketServerIp.Empty();
            CDataInterface::GetInstance()->InformExit();
        }
        if (!results.empty()) {
            if (g_hLoginWnd) {
                // The login window starts the market-data client on the servers its host holds.
                std::vector<TestedServer> servers;
                for (const QuoteServer& q : m_vecQuoteServers) servers.push_back({q.kind, q.ip, q.port});
                if (ILoginHost* host = ILoginHost::Get()) host->SetTestedServers(std::move(servers));
                ::PostMessage(g_hLoginWnd, WM_LOGIN_SERVERS_READY, 2, 0);
            }
        } else {
            if (g_loginState) g_loginState(6);
            KillTimer(TIMER_QUOTES);
        }
    } else if (kind == 0) {
        // The fastest server that answered; one that did not answer is no server to log in to.
        const QuoteServerResult* best = nullptr;
        for (const QuoteServerResult& r : results)
            if (r.connected == 1) {
                best = &r;
                break;
            }
        if (best) {
            CConfig::GetInstance()->m_strServerHost = best->host;
            CConfig::GetInstance()->m_wTradePort = static_cast<WORD>(best->port);
            if (CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance()) {
                const CConfig* config = CConfig::GetInstance();
                trader->SetBackupList(config->m_nConnFlags[0] != 0, config->m_nConnFlags[1] != 0);
                trader->LoadServerList();
            }
            if (g_loginState) g_loginState(0);
            WriteLog(LOG_LEVEL_EVENT, u"Test speed over, begin connect server!");
        } else if (g_loginState) {
            g_loginState(13);
        }
    }
}

void CMainFrame::ResetData() {
    WriteLog(LOG_LEVEL_DETAIL, u"CMainFrame::ResetData()");
    KillTimer(TIMER_KEEPALIVE);
    m_nKeepAliveTicks = 0;
    m_bLoginInfo = 0;
    KillTimer(TIMER_CLOCK);
    m_wndStatusBar.ResetConnection();
    // The notice of the session's last trade goes with it: the next login, of this account or
    // another, starts without it.
    m_wndStatusBar.ClearNotice();
    // The session window's own reset: the facade's also tells the login window of a failed
    // transfer, which would stand over the reason the session ended.
    if (CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg()) trader->Reset();
    CState::GetInstance()->ClearData();
    CPortfolioSync::GetInstance()->UploadIfDue();
    CData::GetInstance()->ClearData();
    CDataInterface::GetInstance()->InformExit();
    KillTimer(TIMER_RETEST);
    ClearQuoteServers();
    m_strMarketServerIp.Empty();
    // The clock keeps running for the next login (it is not restarted by anything else).
    SetTimer(TIMER_CLOCK, 60000);
}

void CMainFrame::ShowReLoginDlg(const CString& message) {
    WriteLog(LOG_LEVEL_DETAIL, u"ShowReLoginDlg %s", message.GetString());
    CConfig::GetInstance()->SaveSettingsVersion();
    ResetData();
    m_bAllowSysCommand = 0;
    m_bHiddenInTray = 0;
    if (m_bFullScreen) ToggleFullScreen();
    ShowWindow(SW_HIDE);
    CloseOtherPopups(false);
    // The disclaimer of the session that ended is not left over the login window, and the login
    // it asked about was never agreed to: the next one asks again.
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    if (holder && holder->HasLoginSMDlg() && holder->GetLoginSMDlg()->EndWithSession()) {
        if (ILoginHost* host = ILoginHost::Get()) host->ClearLoggedIn();
        if (CVelmoraApp* app = GetVelmoraApp()) app->m_bLoginDone = 0;
        m_bLoginInfo = 0;
    }
    if (CTradeWindowHost* trade = CTradeWindowHost::Current()) trade->EndForLogin();
    if (g_reLoginHandler) {
        g_reLoginHandler(message);
        return;
    }
    // Only a frame without the program's login host (a test) gets here.
    GENERAL_LOG(CString(u"[mainframe] re-login asked with no login host: ") + message);
}

void CMainFrame::CloseOtherPopups(bool keepTradeWindows) {
    if (m_bPreviewMode) SendMessage(WM_COMMAND, 0xE300, 0);
    // A re-login closes the trade pane; the user's choice for it stays as it was.
    if (!keepTradeWindows)
        if (CPaneManager* dock = CPaneManager::GetInstance(); dock && dock->GetSafeHwnd())
            CPaneManager::CloseForSessionEnd(dock->GetSafeHwnd());
    // The program's own pop-ups: modal ones end with 1013, others are hidden; modeless dialogs stay.
    std::vector<HWND> tops;
    EnumWindows([&](HWND h) {
        tops.push_back(h);
        return TRUE;
    });
    const bool minimised = IsIconic() != FALSE;
    for (HWND h : tops) {
        if (h == m_hWnd || !IsWindow(h)) continue;
        CWnd* w = CWnd::FromHandle(h);
        if (!w || !(w->GetStyle() & WS_POPUP)) continue;
        if (!w->IsWindowVisible() && !minimised) continue;
        // Entering mini mode keeps the trade windows (every dialog and the floating trade pane).
        if (keepTradeWindows && CGoldTrade::IsTradeWindow(w)) continue;
        if (w->IsInModalLoop()) {
            w->EndModalLoop(1013);
            continue;
        }
        if (w->GetClassName() != u"#32770") w->ShowWindow(SW_HIDE);
    }
}

void CMainFrame::ShowAfterLogin(bool show) {
    m_bAllowSysCommand = 1;
    // The user's saved theme (black when there is none).
    int theme = 0, chartMode = 0, colorMode = 0;
    CUserUsageHabit::GetInstance()->ReadDefaultMode(&theme, &chartMode, &colorMode);
    CUserUsageHabit::GetInstance()->m_nTheme = theme;
    ApplyTheme();
    if (show) {
        ShowWindow(SW_SHOWNORMAL);
        ShowWindow(SW_SHOWMAXIMIZED);
        FitToScreen(false);
    }
    RecalcLayout();
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
    m_wndView.PostPageName();
    m_wndStatusBar.SyncTimeZone();
}

LRESULT CMainFrame::OnActiveShow(WPARAM wParam) {
    CVelmoraApp* app = GetVelmoraApp();
    if (wParam == 100) {
        // A second start: only a finished login brings this one to the front.
        if (!app || !app->m_bLoginDone) return 0;
        WriteLog(LOG_LEVEL_EVENT, u"recv active [%s]...m_bExitApp=%d", GetMainWndClassName().GetString(), m_bExitApp);
        // A window hidden to the tray comes back as a click on the tray brings it.
        if (m_bHiddenInTray) RestoreFromTray();
        if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance(); mini && mini->GetSafeHwnd() && IsMiniModeShown()) {
            if (mini->IsIconic()) mini->ShowWindow(SW_RESTORE);
            mini->SetForegroundWindow();
            WriteLog(LOG_LEVEL_EVENT, u"recv active end...");
            return 0;
        }
        if (IsIconic()) ShowWindow(SW_RESTORE);
        SetForegroundWindow();
        WriteLog(LOG_LEVEL_EVENT, u"recv active end...");
        return 0;
    }
    if (IsWindowVisible()) {
        if (IsIconic()) ShowWindow(SW_RESTORE);
        SetForegroundWindow();
        return 0;
    }
    WriteLog(LOG_LEVEL_EVENT, u"MainFrm OnActiveShow.");
    ShowReLoginDlg(CString());
    return 0;
}

LRESULT CMainFrame::OnNetBreak(WPARAM wParam) {
    WriteLog(LOG_LEVEL_DETAIL, u"OnNetBreakProcess");
    ReleaseCapture();
    CString text = CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(wParam), 1);
    // The two break reasons carry command ids that have no text of their own: the user is told the
    // connection was lost.
    if (text.IsEmpty() && (wParam == 33725 || wParam == 33730)) text = CTextRes::GetInstance()->LoadStringW(18300, 1);
    CloseOtherPopups(false);
    CGoldTrade::GetInstance()->Logout();
    WriteLog(LOG_LEVEL_EVENT, u"MainFrm NetBreakProcess ");
    ShowReLoginDlg(text);
    return 0;
}

void CMainFrame::OnProductTable() {
    CDlgProduct dlg(this);
    dlg.m_nPickMode = -1;
    dlg.DoModal();
}

// The formula manager; 33265 and 33266 open it in its add- and delete-favourite modes.
void CMainFrame::OnIndicatorManager(UINT id) {
    CKlineTreeCtl::SetSharedImages(&CStockDoc::SharedImageList());
    CKlineIndicatorsManage dlg(this);
    if (id == 33265) dlg.m_strCaption = LANG_TEXT(16396);
    if (id == 33266) dlg.m_strCaption = LANG_TEXT(16408);
    dlg.DoModal();
    IBusinessWnd* active = m_wndView.GetActivePane();
    if (!active) return;
    if (active->GetViewKind() == BUSINESS_KLINE_VIEW) {
        // The library may have changed: the Analysis menu is built again from it.
        ShowAnalysisMenu(false);
        active->Activate();
    } else if (CWnd* w = dynamic_cast<CWnd*>(active)) {
        w->Invalidate();
    }
}

int CMainFrame::GetChartLayout(CWnd* view) {
    auto* k = dynamic_cast<CKLineView*>(view);
    return k ? k->GetChartType() : -1;
}

void CMainFrame::SetChartLayout(CWnd* view, int layout) {
    if (auto* k = dynamic_cast<CKLineView*>(view)) k->SwitchChartType(layout);
}

void CMainFrame::ShowDrawToolBar(bool show) {
    if (!m_wndDrawToolBar.GetSafeHwnd()) return;
    m_wndDrawToolBar.ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool CMainFrame::IsDrawToolBarVisible() const {
    return m_wndDrawToolBar.GetSafeHwnd() && m_wndDrawToolBar.IsWindowVisible();
}

void CMainFrame::ShowAnalysisMenu(bool show) {
    if (!show) {
        ShowDrawToolBar(false);
        if (m_wndView.m_nAnalysisPos == -1) return;
        // The pop-up belongs to the main menu, which destroys it with the item.
        m_wndView.RemoveAnalysisMenu();
        m_hIndicatorMenu = nullptr;
        m_wndView.ForgetAnalysisOwner();
        m_wndView.RefreshMenuBar();
        return;
    }
    if (m_wndView.m_nAnalysisPos != -1) return;
    static const UINT kMenus[4] = {178, 441, 1428, 1430};
    const int lang = std::clamp(CTextRes::GetInstance()->GetLangType(), 0, 3);
    HMENU bar = CTextRes::GetInstance()->LoadMenuFromId(kMenus[lang], 0);
    HMENU popup = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!popup) {
        if (bar) DestroyMenu(bar);
        WriteLog(LOG_LEVEL_WARNING, u"analysis menu %u not loaded", kMenus[lang]);
        return;
    }
    if (GetMenuItemCount(bar) > 1) EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);
    RemoveMenu(bar, 0, MF_BYPOSITION);
    DestroyMenu(bar);
    if (!m_wndView.InsertAnalysisMenu(popup, LANG_TEXT(16464))) {
        DestroyMenu(popup);
        return;
    }
    m_hIndicatorMenu = popup;
    m_wndView.RefreshMenuBar();
}

LRESULT CMainFrame::OnMiniModeSwitch(WPARAM wParam) {
    if (wParam == 0) CloseOtherPopups(true);
    // Back from mini mode in full screen: the floating bar the switch hid comes back.
    else if (wParam == 1 && m_bFullScreen) SlideInFloatingToolbar();
    return 1;
}

// ---- tray, close and exit --------------------------------------------------------------------

void CMainFrame::InitTray() {
    RegisterSkinImages();  // the icon is drawn with the skin images
    if (!m_hIcon) m_hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
    // The window's own icon is the program's icon file, as the login window's: the picture the
    // configuration names, else img/main.ico; the tray keeps icon 128.
    if (!m_hMainIcon) m_hMainIcon = LoadMainIcon();
    const HICON windowIcon = m_hMainIcon ? m_hMainIcon : m_hIcon;
    SetIcon(windowIcon, TRUE);
    SetIcon(windowIcon, FALSE);
    m_tray = NOTIFYICONDATAW{};
    m_tray.cbSize = 952;
    m_tray.hWnd = m_hWnd;
    m_tray.uID = 128;
    m_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_tray.uCallbackMessage = WM_TRAY_NOTIFY;
    m_tray.hIcon = m_hIcon;
    const CString tip = CClientConfig::GetText(TEXT_MAIN_TITLE).Left(127);
    std::copy(tip.GetString(), tip.GetString() + tip.GetLength(), m_tray.szTip);
    Shell_NotifyIconW(NIM_ADD, &m_tray);
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe inittray ...");
}

void CMainFrame::RemoveTray() {
    if (!m_tray.hWnd) return;
    Shell_NotifyIconW(NIM_DELETE, &m_tray);
    m_tray.hWnd = nullptr;
}

HMENU CMainFrame::BuildTrayMenu() {
    const int demo = IsDemoAccount() ? 1 : 0;
    if (m_trayMenu.m_hMenu && m_nTrayMenuDemo != demo) m_trayMenu.Clear();
    m_nTrayMenuDemo = demo;
    if (m_trayMenu.m_hMenu) return m_trayMenu.m_hMenu;
    m_trayMenu.Clear();
    if (!m_trayMenu.CreatePopupMenu()) return nullptr;
    CTextRes* res = CTextRes::GetInstance();
    struct Item {
        UINT id, text;
        const char16_t* picture;
        bool realOnly;
    };
    static const Item kItems[] = {{ID_TRAY_MAIN, 26984, u"img/main_icon.png", false},
                                  {ID_TRAY_CENTER, 10759, u"img/contact_icon.png", true},
                                  {ID_TRAY_DEPOSIT, 7096, u"img/deposit_icon.png", true},
                                  {ID_TRAY_EXIT, 16404, u"img/exit_icon.png", false}};
    UINT position = 0;
    for (const Item& item : kItems) {
        if (item.realOnly && demo) continue;
        if (!m_trayMenu.InsertItem(position, MF_BYPOSITION | MF_STRING, item.id, res->LoadStringW(item.text, 1))) continue;
        if (tagPNGMENUITEM* added = m_trayMenu.m_items.empty() ? nullptr : m_trayMenu.m_items.back()) {
            Gdiplus::Image* icon = nullptr;
            if (LoadImageFromFile(GetAppDir() + item.picture, &icon) && icon && icon->GetLastStatus() == Gdiplus::Ok)
                added->icon = icon;
            else
                delete icon;
        }
        ++position;
    }
    m_trayMenu.m_pFirstItem = m_trayMenu.m_items.empty() ? nullptr : m_trayMenu.m_items.front();
    m_trayMenu.m_pLastItem = m_trayMenu.m_items.empty() ? nullptr : m_trayMenu.m_items.back();
    return m_trayMenu.m_hMenu;
}

void CMainFrame::OnMeasureItem(int id, MEASUREITEMSTRUCT* mis) {
    if (mis && mis->CtlType == ODT_MENU && m_trayMenu.m_hMenu) {
        m_trayMenu.MeasureItem(mis);
        mis->itemWidth = 150;
        mis->itemHeight = 36;
        return;
    }
    CWnd::OnMeasureItem(id, mis);
}

void CMainFrame::OnDrawItem(int id, DRAWITEMSTRUCT* dis) {
    if (dis && dis->CtlType == ODT_MENU && m_trayMenu.m_hMenu) {
        m_trayMenu.DrawItem(dis);
        return;
    }
    CWnd::OnDrawItem(id, dis);
}

LRESULT CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam != 128) return 1;
    if (lParam == WM_LBUTTONUP) {
        RestoreFromTray();
    } else if (lParam == WM_RBUTTONUP) {
        HMENU menu = BuildTrayMenu();
        CPoint at;
        GetCursorPos(&at);
        SetForegroundWindow();
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    }
    return 0;
}

void CMainFrame::RestoreFromTray() {
    if (m_bFirstStartDialog) return;
    CVelmoraApp* app = GetVelmoraApp();
    if (!app || !app->m_bMainWndShown) {
        // Before the login the login window comes back as it is: a login under way goes on, and
        // the disclaimer, when it shows, stays the window in front.
        CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
        if (!holder) return;
        if (CDlgLoginSM* sm = holder->HasLoginSMDlg() ? holder->GetLoginSMDlg() : nullptr;
            sm && sm->GetSafeHwnd() && sm->IsWindowVisible())
            return;
        CDlgLogin* login = holder->HasLoginDlg() ? holder->GetLoginDlg() : nullptr;
        if (!login || !login->GetSafeHwnd()) return;
        login->ShowWindow(SW_RESTORE);
        login->SetForegroundWindow();
        return;
    }
    // In mini mode the mini window is the one that comes back, never the full window beside it.
    const bool mini = InMiniMode();
    CDlgMiniMode* miniWnd = CDlgMiniMode::GetInstance();
    const bool miniExists = miniWnd && miniWnd->GetSafeHwnd();
    if (IsIconic()) {
        m_bHiddenInTray = 0;
        if (mini && miniExists) {
            ShowMiniMode(true);
            return;
        }
        ShowWindow(SW_RESTORE);
        SetForegroundWindow();
        BringWindowToTop();
        return;
    }
    if (IsWindowVisible()) return;
    if (mini && miniExists && miniWnd->IsWindowVisible()) return;
    if (!CConfig::GetInstance()->GetTrayFlag()) return;
    m_bHiddenInTray = 0;
    if (mini) {
        if (miniExists) ShowMiniMode(true);
        return;
    }
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
}

bool CMainFrame::InMiniMode() const {
    if (IsMiniModeShown()) return true;
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    return trader && trader->GetSafeHwnd() && trader->IsMiniMode();
}

bool CMainFrame::LoginWindowVisible() const {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgLogin* login = holder && holder->HasLoginDlg() ? holder->GetLoginDlg() : nullptr;
    return login && login->GetSafeHwnd() && login->IsWindowVisible();
}

void CMainFrame::BackToLoginWindow() {
    WriteLog(LOG_LEVEL_EVENT, u"MainFrm: closed before the login completed, back to the login window.");
    if (CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance(); trader && trader->GetSafeHwnd())
        trader->ShowWindow(SW_HIDE);
    ShowWindow(SW_HIDE);
    CGoldTrade::GetInstance()->Logout();
    CTradeData::GetInstance()->m_byLoginFlags[0] = 0;
    // The next login is a first login again: it shows the disclaimer that was just refused.
    if (ILoginHost* host = ILoginHost::Get()) host->ClearLoggedIn();
    if (CVelmoraApp* app = GetVelmoraApp()) app->m_bLoginDone = 0;
    m_bLoginInfo = 0;
    CDataInterface::GetInstance()->InformExit();
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    CDlgLogin* login = holder ? holder->GetLoginDlg() : nullptr;
    if (!login || !login->GetSafeHwnd()) return;
    login->KillLoginTimers();
    login->SetTipText(CString(), 0);
    login->ShowLoginProgress(FALSE);
    login->UpdateData(FALSE);
    login->ShowWindow(SW_RESTORE);
    login->FocusAccountBox();
}

void CMainFrame::OnTrayCommand(UINT id) {
    switch (id) {
    case ID_TRAY_MAIN: RestoreFromTray(); break;
    case ID_TRAY_CENTER:
    case ID_TRAY_DEPOSIT: OnWebMenu(id == ID_TRAY_CENTER ? 33780 : 33712); break;
    case ID_TRAY_EXIT:
        if (m_trayMenu.m_hMenu) m_trayMenu.Clear();
        m_bExitApp = 1;
        PostMessage(WM_CLOSE);
        break;
    default: break;
    }
}

void CMainFrame::OnAppExit() {
    m_bExitApp = 1;
    OnClose();
}

void CMainFrame::OnSysCommand(UINT id, LPARAM lParam) {
    const UINT cmd = id & 0xFFF0;
    CloseWaitingOnRestore(cmd);
    if ((cmd == SC_MAXIMIZE || cmd == SC_MINIMIZE || cmd == SC_RESTORE) && !m_bAllowSysCommand) return;
    if (cmd == SC_MAXIMIZE) {
        ShowWindow(SW_MAXIMIZE);
        FitToScreen(m_bFullScreen != 0);
        return;
    }
    CWnd::OnSysCommand(id, lParam);
}

// The frame's accelerator table: exit, close pane, next and previous pane, new, open, print.
UINT CMainFrame::AcceleratorCommand(UINT vk, bool ctrl, bool alt, bool shift) {
    if (ctrl && alt && !shift && vk == 'X') return ID_APP_EXIT_CMD;
    if (alt || (ctrl && shift)) return 0;
    if (ctrl) {
        switch (vk) {
        case (VK_F1 + 3): return 33210;
        case 'N': return 57600;
        case 'O': return 57601;
        case 'P': return 57607;
        default: return 0;
        }
    }
    if (vk == (VK_F1 + 5)) return shift ? 57681 : 57680;
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    if (!pMsg) return FALSE;
    if (pMsg->message == WM_SYSCOMMAND && pMsg->hwnd == m_hWnd) {
        const UINT cmd = static_cast<UINT>(pMsg->wParam) & 0xFFF0;
        if ((cmd == SC_MAXIMIZE || cmd == SC_MINIMIZE || cmd == SC_RESTORE) && !m_bAllowSysCommand) {
            CloseWaitingOnRestore(cmd);
            return TRUE;
        }
    }
    if ((pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_RBUTTONDOWN) && m_pKeyAngel &&
        m_pKeyAngel->GetSafeHwnd() && !m_pKeyAngel->IsHiddenFlag() && pMsg->hwnd != m_pKeyAngel->GetSafeHwnd() &&
        !::IsChild(m_pKeyAngel->GetSafeHwnd(), pMsg->hwnd))
        m_pKeyAngel->SendMessage(WM_ACTIVATE, 0, 0);  // a click elsewhere takes the activation away
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
        const UINT cmd = AcceleratorCommand(static_cast<UINT>(pMsg->wParam), ::GetKeyState(VK_CONTROL) < 0,
                                            ::GetKeyState(VK_MENU) < 0, ::GetKeyState(VK_SHIFT) < 0);
        if (cmd) {
            PostMessage(WM_COMMAND, cmd, 0);
            return TRUE;
        }
    }
    if (pMsg->message == WM_MOUSEMOVE && m_wndView.GetSafeHwnd()) {
        POINT at{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
        ::ClientToScreen(pMsg->hwnd, &at);
        m_wndView.TrackToolStripHover(at);
    }
    if (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_LBUTTONUP)
        m_dragHelper.OnMessage(pMsg, TradePaneCaption());
    return CWnd::PreTranslateMessage(pMsg);
}

void CMainFrame::OnClose() {
    CVelmoraApp* app = GetVelmoraApp();
    const bool loggedIn = app && app->m_bMainWndShown;
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    const bool traderExists = trader && trader->GetSafeHwnd();
    // 1. A login that started the trade module but did not complete: back to the login window.
    if (!loggedIn && !m_bExitApp && traderExists) {
        BackToLoginWindow();
        return;
    }
    // 2. Hide to the tray, or ask; in mini mode the mini window is the one shown.
    const bool mini = InMiniMode();
    if ((IsWindowVisible() || mini) && !m_bExitApp) {
        if (CConfig::GetInstance()->GetTrayFlag()) {
            CDlgMiniMode* miniWnd = CDlgMiniMode::GetInstance();
            if (!platform::IsTrayIconReachable(m_hWnd, m_tray.uID)) {
                // No notification area to come back from: a hidden window would be out of reach
                // for good, so the window only goes down to the task bar.
                WriteLog(LOG_LEVEL_EVENT, u"MainFrm: OnClose. no notification area, minimised instead of hidden.");
                if (mini && miniWnd && miniWnd->GetSafeHwnd()) miniWnd->ShowWindow(SW_MINIMIZE);
                else ShowWindow(SW_MINIMIZE);
                return;
            }
            ShowWindow(SW_HIDE);
            if (miniWnd && miniWnd->GetSafeHwnd()) miniWnd->ShowWindow(SW_HIDE);
            m_bHiddenInTray = 1;
            CState::GetInstance()->m_bLoginProgress = 0;
            return;
        }
        CExitMarket ask(mini ? static_cast<CWnd*>(traderExists ? trader : nullptr) : this);
        if (ask.DoModal() != IDOK) return;
    }
    // 3-4. Tray icon, market data.
    RemoveTray();
    CDataInterface::GetInstance()->InformExit();
    CState::GetInstance()->m_bRunning = 0;
    // 5. The page is kept under "最新页面" once a login has completed, unless it was kept for an
    // account left already (another account's database is open now).
    if (loggedIn && !app->PageLeft()) m_wndView.SaveLatestPage();
    // 7-9. Stores, trade module, the user's settings.
    CPortfolioSync::GetInstance()->UploadIfDue();
    CData::GetInstance()->ClearData();
    CGoldTrade::GetInstance()->Release();
    if (loggedIn) CConfig::GetInstance()->Save();
    // A file these could not write is told now, while the window is still there to stand over.
    CDamagedFileNotices::ShowNow();
    m_bClosing = 1;
    WriteLog(LOG_LEVEL_EVENT, u"MainFrm: OnClose.");
    DestroyWindow();
}

void CMainFrame::KeepWithoutDisplay() {
    if (m_bClosing) return;
    m_bClosing = 1;
    CVelmoraApp* app = GetVelmoraApp();
    const bool loggedIn = app && app->m_bMainWndShown;
    CDataInterface::GetInstance()->InformExit();
    CState::GetInstance()->m_bRunning = 0;
    // As the quit: the latest page, then the page list (which the view writes as it goes).
    if (loggedIn && m_wndView.GetSafeHwnd()) {
        m_wndView.SaveLatestPage();
        m_wndView.SavePageList();
    }
    CPortfolioSync::GetInstance()->UploadIfDue();
    CData::GetInstance()->ClearData();
    if (loggedIn) CConfig::GetInstance()->Save();
    WriteLog(LOG_LEVEL_EVENT, u"MainFrm: kept without the display.");
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (nCode == CN_COMMAND && HandleTradePaneCommand(nID, this)) return TRUE;
    // Commands the frame does not handle go on to the view, then to the application (About,
    // printer set-up).
    if (m_wndView.GetSafeHwnd() && m_wndView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

bool CMainFrame::RunFrameCommand(UINT id) {
    if (CWnd::OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) return true;
    if (HandleTradePaneCommand(id, this)) return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

// ---- menu and toolbar commands ---------------------------------------------------------------

void CMainFrame::OnMoreButtons() { m_wndToolBar.ShowMoreMenu(this); }

void CMainFrame::OnSystemSettings() {
    CDlgSysSetting dlg(this);
    if (dlg.DoModal() == IDOK) {
        ApplyTheme();
        ApplyChartMode();
    }
}

void CMainFrame::OnSystemSettingsNoOwner() {
    CDlgSysSetting dlg(nullptr);
    if (dlg.DoModal() == IDOK) {
        ApplyTheme();
        ApplyChartMode();
    }
}

void CMainFrame::OnHotKeySettings() {
    CDlgHotKey dlg(this);
    dlg.DoModal();
    // Whatever the answer, the menus show the keys as they now are.
    m_wndView.ReloadLangMainMenu();
    // The reloaded menu has no Analysis menu yet: the active chart's comes back.
    if (IBusinessWnd* active = m_wndView.GetActivePane()) m_wndView.UpdateMenusForPane(active);
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
}

void CMainFrame::OnCalculator() {
    // The desktop's calculator, the first one installed of the usual ones.
    static const char16_t* const kCalculators[] = {u"gnome-calculator", u"kcalc", u"galculator", u"mate-calc",
                                                   u"qalculate-gtk", u"xcalc"};
    for (const char16_t* name : kCalculators)
        for (const char16_t* dir : {u"/usr/bin/", u"/usr/local/bin/", u"/bin/"}) {
            const CString path = CString(dir) + name;
            if (PathFileExistsW(path) && platform::StartProgram(path, {}) > 0) return;
        }
    GENERAL_LOG("[mainframe] calculator: no calculator program installed");
}

void CMainFrame::OnUserGuide() {
    const CString value = CClientConfig::GetInstance()->GetConfigString(CV_HELP_PDF, CTextRes::GetInstance()->GetLangType());
    if (value.IsEmpty()) return;
    if (value.Left(4) == u"http") {
        ShellExecuteW(m_hWnd, u"open", value, nullptr, nullptr, SW_SHOW);
        return;
    }
    // Any other value names a guide of the program folder, opened by the desktop; a desktop with
    // no program for a web page gets it in the program's own view. A guide that is missing, or
    // that nothing opens, is said so rather than nothing happening.
    const CString path = platform::PathJoin(GetAppDir(), value);
    if (platform::OpenProgramDocument(path)) return;
    CString lower = path;
    lower.MakeLower();
    const bool page = lower.Right(5) == u".html" || lower.Right(4) == u".htm";
    if (platform::IsProgramDocument(path) && page) {
        GENERAL_LOG(CString(u"[mainframe] no desktop program for the user guide; shown in the program: ") + value);
        if (CDlgUserGuide::Show(path, this)) return;
    }
    GENERAL_LOG(CString(u"[mainframe] user guide could not be opened: ") + value);
    CString text;
    text.Format(LANG_TEXT(41996).GetString(), path.GetString());
    SkinMessageBox(text, 0, m_hWnd);
}

void CMainFrame::OnClientUrl(UINT id) {
    const CClientConfig* client = CClientConfig::GetInstance();
    const int lang = CTextRes::GetInstance()->GetLangType();
    int kind = 0;
    switch (id) {
    case 33752: kind = 10; break;
    case 33753:
    case 33428: kind = 12; break;
    case 33765: kind = 13; break;
    case 51058:
    case 33778: kind = 11; break;
    default: return;
    }
    CString url = client->GetUrl(kind, lang);
    if (kind == 12 && !url.IsEmpty()) url.Replace(u"vister_type=V", IsDemoAccount() ? u"vister_type=D" : u"vister_type=A");
    if (!url.IsEmpty()) ShellExecuteW(m_hWnd, u"open", url, nullptr, nullptr, SW_SHOWNORMAL);
    if (kind == 12 || kind == 13) CBehaviorStats::GetInstance()->SendEvent("Advisory", "Begin", kind == 12 ? "Live800" : "QQ", "");
}

void CMainFrame::OnWebMenu(UINT id) {
    CGoldTrade* trade = CGoldTrade::GetInstance();
    if (id == 51060) {
        CWebNoticeMgr::Ensure()->OpenMessageCenter(0);
        return;
    }
    // Hot key F3 ("Reports") opens the same trade-record report as the toolbar's report button.
    if (id == 51055 || id == 33723) {
        if (CTradeWindowHost* host = CTradeWindowHost::Current()) host->OpenReportPage(0);
        return;
    }
    CGoldTraderDlg* trader = trade->GetTraderDlg();
    if (id == 51053 && IsDemoAccount()) {
        // A demo account's home is the registration of a real one.
        const CString url = CDomainUpdateMgr::GetInstance()->GetClientUrl(1);
        if (!url.IsEmpty()) platform::OpenWebLink(url);
        return;
    }
    // The account pages sign on with the running login.
    if (!trader) {
        GENERAL_LOG("[mainframe] command " + std::to_string(id) + ": account web page needs a login");
        return;
    }
    switch (id) {
    case 33712:
    case 51056: trader->OpenWebPage(100); break;  // deposit
    case 33780:
    case 51063:
    case 51053: trader->OpenWebPage(500); break;  // customer centre, a real account's home
    case 33429: trader->OpenWebPage(4); break;    // financial calendar
    default: break;
    }
}


void CMainFrame::OnNoAction(UINT) {}

void CMainFrame::UpdateMenuStates(HMENU menu) {
    // A pop-up opens with its sub-menus filled at once, so every level is brought up to date now.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            UpdateMenuStates(sub);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_hMenu = menu;
        ui.DoUpdate(this);
    }
}

void CMainFrame::OnUpdateEditColumns(CCmdUI* ui) {
    const IBusinessWnd* active = m_wndView.GetSafeHwnd() ? m_wndView.GetActivePane() : nullptr;
    ui->Enable(!active || active->GetViewKind() == BUSINESS_QUOTE_BOARD);
}

void CMainFrame::OnUpdateClosePane(CCmdUI* ui) {
    // Only a pane that shares the page with another can be closed: the last one has no split above it.
    const IBusinessWnd* active = m_wndView.GetSafeHwnd() ? m_wndView.GetActivePane() : nullptr;
    ui->Enable(!active || active->m_pParent != nullptr);
}

void CMainFrame::OnNewOrder() { m_wndView.OnCmdMsg(33763, CN_COMMAND, nullptr, nullptr); }

// Every business window of the page reloads its data: the boards, the tick views and every chart,
// the ones a pane change made as well as the page's own.
void CMainFrame::OnDataRefresh() {
    std::vector<IBusinessWnd*> panes;
    for (int kind : {BUSINESS_QUOTE_BOARD, BUSINESS_KLINE_VIEW, BUSINESS_TICK_VIEW})
        CMainView::FindBusinessWnds(m_wndView.GetRoot(), kind, panes);
    for (IBusinessWnd* pane : panes) pane->RefreshData();
}

void CMainFrame::OnSpeedTest() {
    CDlgTestServerSpeed dlg(this);
    dlg.DoModal();
}

// The proxy counts from the gateway's next connect (a reconnect or the next login).
void CMainFrame::OnNetworkSettings() { CDlgSetWeb::Open(this); }

void CMainFrame::OnDisclaimer() {
    CDialogMZSM dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnTradeCommand(UINT id) {
    // The swap history asks the report service for the logged-in account by itself.
    if (id == 33790) {
        CGoldTrade::GetInstance()->GetWindowHost().ShowSwapHistory();
        return;
    }
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    if (!trader) return;
    switch (id) {
    case 33722:
    case 51054: trader->ShowTradePane(); break;
    case 51064: trader->RegisterRealAccount(); break;
    case 51065: trader->OpenServiceUrl(); break;
    default: break;
    }
}

void CMainFrame::OnActivePaneCommand() {
    int kind = 0;
    CWnd* active = GetActiveBusinessWnd(&kind);
    if (active && active != &m_wndView && active->GetSafeHwnd()) active->PostMessage(WM_COMMAND, 33228, 0);
}

namespace {
// The kit styles of the View menu, in command order: style file and the colour set it offers.
constexpr const char16_t* kKitStyles[][2] = {
    {u"DeepBeaut.cjstyles", u"Normalorange.ini"}, {u"LiveXP.cjstyles", u"NormalDefault.ini"},
    {u"DzVista.cjstyles", u"NormalDzVista.ini"},  {u"Aquanox.cjstyles", u"NormalShallow.ini"},
    {u"Vista.cjstyles", u"NormalBlack2.ini"},     {u"market_Pink.cjstyles", u"NormalBlue.ini"},
    {u"market_green.cjstyles", u"NormalBlue.ini"}};
}  // namespace

void CMainFrame::OnSkinStyle(UINT id) {
    if (id < ID_KIT_STYLE_FIRST || id > ID_KIT_STYLE_LAST) return;
    const auto& style = kKitStyles[id - ID_KIT_STYLE_FIRST];
    const CString path = platform::PathJoin(GetAppDir(), CString(u"toolkit/styles/") + style[0]);
    // A style that cannot be loaded leaves the look and the tick where they were, so the menu
    // never claims a look the window does not have.
    if (!LoadKitSkin(path, CString(style[1]))) return;
    m_nSkinStyleCmd = static_cast<int>(id);
    UpdateViewMenuChecks();
    m_wndView.RefreshMenuBar();
    RedrawKitParts();
}

bool CMainFrame::LoadKitSkin(const CString& path, const CString& ini) {
    CXTPSkinManager* kit = XTPSkinManager();
    if (!kit->LoadSkin(path, ini)) {
        WriteLog(LOG_LEVEL_WARNING, u"cmainframe kit style %s (%s) refused: %s; the look stays", path.GetString(), ini.GetString(),
                 kit->GetLoadError().GetString());
        GENERAL_LOG(CString(u"[mainframe] kit style refused: ") + path + u" " + ini + u": " + kit->GetLoadError());
        return false;
    }
    WriteLog(LOG_LEVEL_EVENT, u"cmainframe kit style %s (%s) loaded", path.GetString(), ini.GetString());
    return true;
}

void CMainFrame::ApplyMenuBarColours() {
    if (const XTPSkinColours* kit = FrameKitStyle()) {
        m_wndMenuBar.SetColours(kit->menuBarBack, kit->menuBarText, kit->menuBarHot);
        return;
    }
    const bool white = FrameWhiteSkin();
    m_wndMenuBar.SetColours(FrameColour(8), white ? 0x333333 : 0xE0E0E0, white ? 0xD8D8D8 : 0x505050);
}

void CMainFrame::RedrawKitParts() {
    // Every part the kit draws takes the new colours: the menu bar, the caption strip with its
    // boxes and the command bar; then the whole frame is drawn again.
    ApplyMenuBarColours();
    if (m_wndTitleBar.m_wndTopLogo.GetSafeHwnd()) m_wndTitleBar.m_wndTopLogo.ApplySkin(m_nSkin == 1);
    if (m_wndToolBar.GetSafeHwnd()) m_wndToolBar.ApplySkin(m_nSkin == 1);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// "Save image to file": the user picks the part of the page and names the file.
void CMainFrame::OnSaveImage() { m_wndView.StartScreenCapture(); }

CWnd* CMainFrame::GetActiveBusinessWnd(int* kind) {
    IBusinessWnd* pane = m_wndView.GetSafeHwnd() ? m_wndView.GetActivePane() : nullptr;
    if (kind) *kind = pane ? pane->GetViewKind() : 0;
    // Without an active pane the page itself takes the keys, so the frame's keys still work.
    if (!pane) return m_wndView.GetSafeHwnd() ? &m_wndView : nullptr;
    return pane;
}

void CMainFrame::RunMainViewCommand(UINT id) { m_wndView.SendMessage(WM_COMMAND, id, 0); }

void CMainFrame::OnTradeLoginInfo() {
    // Login information for a session already under way (an account switch, a re-login) passes
    // the login disclaimer by; the first login's does not, so the disclaimer can show.
    if (CVelmoraApp* app = GetVelmoraApp(); app && app->m_bLoginDone) m_bLoginInfo = 1;
    if (!GetSafeHwnd()) return;
    m_wndTitleBar.m_wndTopLogo.UpdateAccountButtonText();
    m_wndTitleBar.m_wndTopLogo.UpdateAdPicture();
    // The buttons of the logged-in environment, in the skin in force.
    if (m_wndToolBar.GetSafeHwnd()) m_wndToolBar.ReloadAll();
    if (m_wndStatusBar.GetSafeHwnd()) m_wndStatusBar.SyncTimeZone();
}

void CMainFrame::CreateKeyWizard() {
    if (m_pKeyAngel && m_pKeyAngel->GetSafeHwnd()) return;
    m_pKeyAngel = std::make_unique<CDLGKeyAngel>();
    if (!m_pKeyAngel->CreateWizard(this)) {
        GENERAL_LOG("[mainframe] keyboard wizard could not be made");
        m_pKeyAngel.reset();
    }
}

bool CMainFrame::IsBusinessInput(CWnd* business, int kind, HWND target) {
    if (!target) return false;
    // The active view's own fields first, then those of the pane the key is aimed at: clicking a
    // lots box does not always make its pane the active one.
    if (kind != 0)
        if (auto* pane = dynamic_cast<IBusinessWnd*>(business); pane && pane->IsInputChild(target)) return true;
    IBusinessWnd* owner = IBusinessWnd::FromPaneHandle(target);
    return owner && owner != business && owner->IsInputChild(target);
}

CWnd* CMainFrame::GetKeyWizard() { return m_pKeyAngel && m_pKeyAngel->GetSafeHwnd() ? m_pKeyAngel.get() : nullptr; }

void CMainFrame::OpenKeyWizard(wchar_t ch) {
    if (m_pKeyAngel && m_pKeyAngel->GetSafeHwnd()) m_pKeyAngel->ShowWithChar(ch);
}
