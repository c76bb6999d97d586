// The program's single top-level window: a frame without a system caption whose title bar holds
// the logo, the menu bar and the window boxes, with the main toolbar below it, the page (the main
// view) in the middle and the status bar at the bottom. It owns the skins, full-screen mode, the
// tray icon, the quote pacing timer and the re-login; it is created hidden at start-up and shown
// maximised once the user is logged in.
#pragma once

#include <memory>
#include <vector>

#include "DLGKeyAngel.h"
#include "DrawToolBar.h"
#include "FloatingToolbar.h"
#include "HotKeys.h"
#include "MainView.h"
#include "TitlBar.h"
#include "ZPStatusBar.h"
#include "ZPToolBar.h"
#include "controls/MenuBar.h"
#include "controls/PngMenu.h"
#include "platform/TrayIcon.h"
#include "platform/Wnd.h"
#include "views/DragPaneHelper.h"

class CReportView;
class IPingrove;

constexpr UINT WM_QUOTETEST_RESULT = WM_USER + 100;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_NET_BREAK = WM_USER + 445;
constexpr UINT WM_MINIMODE_SWITCH = WM_USER + 446;
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 7500;
constexpr UINT WM_LOGIN_SERVERS_READY = WM_USER + 101;

// Frame commands.
constexpr UINT ID_APP_EXIT_CMD = 57665;
constexpr UINT ID_VIEW_FULLSCREEN = 33226;
constexpr UINT ID_VIEW_TOOLBAR_CMD = 33221;
constexpr UINT ID_VIEW_STATUSBAR_CMD = 33222;
// The kit styles of the View menu.
constexpr UINT ID_KIT_STYLE_FIRST = 33447;
constexpr UINT ID_KIT_STYLE_LAST = 33453;
constexpr UINT ID_TRAY_MAIN = 8525;
constexpr UINT ID_TRAY_CENTER = 8526;
constexpr UINT ID_TRAY_DEPOSIT = 8527;
constexpr UINT ID_TRAY_EXIT = 8528;

class CMainFrame : public CWnd, public IHotKeyHost {
public:
    enum MainFrameTimer : UINT_PTR { TIMER_KEEPALIVE = 204, TIMER_CLOCK = 206, TIMER_RETEST = 207, TIMER_QUOTES = 208 };

    // One server of a speed test: address, port, whether it answered.
    struct QuoteServerResult {
        CString host;
        int port = 0;
        int latency = 0;
        int connected = 0;
    };
    struct QuoteServer {
        int kind = 1;
        CString ip;
        int port = 0;
    };

    CMainFrame();
    ~CMainFrame() override;

    // Creates the hidden frame with the main window's class name; FALSE when a step fails.
    BOOL LoadFrame();

    // Operations other parts call.
    int ShowMenuBar(int reserved);
    void ApplyTheme();
    int ApplyChartMode();
    void SetColourScheme(int skin);
    // Every quote board of the page (a skin or language switch reaches each).
    std::vector<CReportView*> PageBoards();
    void ToggleFullScreen();
    void FitToScreen(bool fullScreen);
    void PositionNetTip();
    void RecalcLayout();
    void ResetData();
    void ShowReLoginDlg(const CString& message);
    // The display went away: what a quit keeps that needs no window (the page and its list, the
    // watch-lists and formulas, the settings) is saved, and no window is touched. Nothing once
    // a quit has begun (it kept them).
    void KeepWithoutDisplay();
    void TestQuoteServers(int param);
    void TestQuoteServersForLogin(int param);
    void CloseOtherPopups(bool keepTradeWindows);
    // The second phase of the start once the user is logged in: shows the frame maximised.
    // The main window after a login: theme, menus and bars; shown maximised unless show is false
    // (mini mode keeps it hidden).
    void ShowAfterLogin(bool show = true);
    // Takes a finished speed test of a kind (what WM_QUOTETEST_RESULT fetches from the tester).
    void OnQuoteTestResults(int kind, const std::vector<QuoteServerResult>& results);
    // The tray icon's restore.
    void RestoreFromTray();
    // The trade module is in mini mode (the mini window stands in for the frame).
    bool InMiniMode() const;
    // Closing before a started login completed: the frame and the trade window hide, the login
    // is dropped and the login window comes back.
    void BackToLoginWindow();
    bool LoginWindowVisible() const;
    void SlideInFloatingToolbar();
    // A restore from the system menu or the task bar ends the trade module's waiting window.
    void CloseWaitingOnRestore(UINT command);
    // Builds (or keeps) the tray menu; its commands in order.
    HMENU BuildTrayMenu();

    // The speed-test interface (the application's); the frame receives its results.
    void SetPingrove(IPingrove* pingrove);
    IPingrove* GetPingrove() const { return m_pPingrove; }
    // The login window: chosen market servers are announced to it (WM_USER+101, wParam 2), and a
    // finished test drives its login states (0 start the trade link, 6 no market server, 13 no
    // trade server of the backup list).
    using LoginStateHandler = std::function<void(int state)>;
    static void SetLoginWindow(HWND login, LoginStateHandler onState);

    // Puts the K-line view's "Analysis" menu into the menu bar (in the interface language) or takes
    // it out; the main view fills its indicator lists.
    void ShowAnalysisMenu(bool show);
    // The floating drawing-tool bar; closing it by its box clears the main view's bar flag.
    CDrawToolBar m_wndDrawToolBar;
    // Drags of the trade pane by its caption: floats it from the dock, docks it over the target.
    CDragPaneHelper m_dragHelper;
    void ShowDrawToolBar(bool show);
    bool IsDrawToolBarVisible() const;

    // Where re-login sends the user (the login window registers itself); without one the frame
    // logs the request and stays.
    using ReLoginHandler = std::function<void(const CString& message)>;
    static void SetReLoginHandler(ReLoginHandler handler);

    // Members, in the order of their roles.
    CZPStatusBar m_wndStatusBar;
    CZPToolBar m_wndToolBar;
    CTitlBar m_wndTitleBar;
    CMainView m_wndView;
    CMenuBar m_wndMenuBar;
    CMenuBar* m_pTitleMenuBar = nullptr;
    CMenuBar* m_pMenuBar = nullptr;
    int m_nSkinStyleCmd = 0;
    int m_nSkin = 0;
    int m_nLang = 0;
    int m_bFirstStartDialog = 0;
    // Hidden by the close box to the tray (not by a re-login): a second start brings it back.
    int m_bHiddenInTray = 0;
    NOTIFYICONDATAW m_tray{};
    HICON m_hIcon = nullptr;      // icon 128: the tray's
    HICON m_hMainIcon = nullptr;  // the program's icon file: the window's on the desktop
    CPngMenu m_trayMenu;
    int m_nTrayMenuDemo = -1;
    int m_bExitApp = 0;
    int m_bFullScreen = 0;
    RECT m_rcNormal{};
    int m_bNormalZoomed = 0;
    HMENU m_hIndicatorMenu = nullptr;
    int m_nKeepAliveTicks = 0;
    int m_bClosing = 0;
    std::vector<QuoteServer> m_vecQuoteServers;
    int m_nTestResults = 0;
    bool m_bRetryTest = false;
    CString m_strMarketServerIp;
    CString m_strMarketServerIp2;
    int m_bAllowSysCommand = 1;
    int m_bPreviewMode = 0;
    int m_nLastTestParam = 0;
    bool m_bToolBarVisible = true;
    bool m_bStatusBarVisible = true;
    bool m_bTitleBarVisible = true;
    // The trading session's login information has arrived (cleared by a data reset).
    int m_bLoginInfo = 0;
    // After a login or an account switch: the flag set, the toolbar's buttons and the time-zone
    // box follow the account.
    void OnTradeLoginInfo();

    // What the hot keys need of the frame. The page is the active window until business windows
    // exist, so the full-screen key and the other frame keys work on the empty page.
    CWnd* GetMainWnd() override { return this; }
    CWnd* GetFloatingToolbar() override { return m_wndFloatingToolbar.GetSafeHwnd() ? &m_wndFloatingToolbar : nullptr; }
    CFloatingToolbar m_wndFloatingToolbar;
    void CenterFloatingToolbar();
    CWnd* GetActiveBusinessWnd(int* kind) override;
    bool IsBusinessInput(CWnd* business, int kind, HWND target) override;
    CWnd* GetKeyWizard() override;
    int* GetKeyWizardEnterFlag() override { return &m_nWizardEnter; }
    void OpenKeyWizard(wchar_t ch) override;
    // The keyboard wizard lives from the login to the exit.
    void CreateKeyWizard();
    CDLGKeyAngel* GetKeyAngel() { return m_pKeyAngel.get(); }
    std::unique_ptr<CDLGKeyAngel> m_pKeyAngel;
    // A K-line view's chart layout is its chart type (4: the full tick list).
    int GetChartLayout(CWnd* view) override;
    void SetChartLayout(CWnd* view, int layout) override;
    void RunMainViewCommand(UINT id) override;
    // A command chosen where the frame's routing does not pass (the floating toolbar's menus, which
    // reach the main view): the frame's own handlers, then the application's; false when none
    // takes it. The view is not asked again.
    bool RunFrameCommand(UINT id);
    // The command of a key of the accelerator table, 0 for none.
    static UINT AcceleratorCommand(UINT vk, bool ctrl, bool alt, bool shift);
    int m_nWizardEnter = 0;
    IPingrove* m_pPingrove = nullptr;

    // Handlers.
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnNcDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMove(int x, int y) override;
    void OnTimer(UINT_PTR id) override;
    void OnClose() override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void OnMeasureItem(int id, MEASUREITEMSTRUCT* mis) override;
    void OnDrawItem(int id, DRAWITEMSTRUCT* dis) override;

    afx_msg void OnAppExit();
    afx_msg void OnLanguage(UINT id);
    afx_msg void OnSkin(UINT id);
    afx_msg void OnFullScreen();
    afx_msg void OnViewToolBar();
    afx_msg void OnViewStatusBar();
    afx_msg void OnTrayCommand(UINT id);
    afx_msg void OnMoreButtons();
    afx_msg void OnSystemSettings();
    afx_msg void OnSystemSettingsNoOwner();
    afx_msg void OnCalculator();
    afx_msg void OnHotKeySettings();
    afx_msg void OnSpeedTest();
    afx_msg void OnNetworkSettings();
    afx_msg void OnDisclaimer();
    afx_msg void OnTradeCommand(UINT id);
    afx_msg void OnActivePaneCommand();
    afx_msg void OnSkinStyle(UINT id);
    afx_msg void OnUserGuide();
    afx_msg void OnClientUrl(UINT id);
    afx_msg void OnWebMenu(UINT id);
    afx_msg void OnNoAction(UINT id);
    afx_msg void OnNewOrder();
    afx_msg void OnDataRefresh();
    afx_msg void OnSaveImage();
    afx_msg void OnUpdateEditColumns(CCmdUI* ui);
    afx_msg void OnUpdateClosePane(CCmdUI* ui);
    // Runs the update handlers of every command item of a menu that is about to open.
    void UpdateMenuStates(HMENU menu);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Loads a kit style file's colour set; a refused one is logged and the look stays.
    bool LoadKitSkin(const CString& path, const CString& ini);
    void ApplyMenuBarColours();
    // Draws every kit part of the frame again with the kit's current colours.
    void RedrawKitParts();
    void OnDataUpdate(int kind, LPARAM lParam);
    void OnLanguageChanged();
    void UpdateViewMenuChecks();
    void InitTray();
    void RemoveTray();
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnActiveShow(WPARAM wParam);
    LRESULT OnNetBreak(WPARAM wParam);
    LRESULT OnMiniModeSwitch(WPARAM wParam);
    afx_msg void OnProductTable();
    afx_msg void OnIndicatorManager(UINT id);
    void ClearQuoteServers();
    void ServerClockTick();
    void FlushQuotes();
};

// The process's main frame, null when there is none.
CMainFrame* GetMainFrame();
