// The login window: account (or mobile number), password, remember choice, language, the links
// of the account pages, a progress animation and a one-line tip. It hands the account to the
// trade module, has the market-data client started on the servers the main frame found, waits
// for the symbol dictionary and the trade side, and then hands over to the application's second
// initialisation. Created once by CLoginWndHolder, hidden after the login, shown again for a
// re-login.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "controls/PngButton2.h"
#include "controls/PopMenuWnd.h"
#include "controls/SkinButtonEx.h"
#include "controls/SkinEdit.h"
#include "controls/SkinImage.h"
#include "core/Config.h"
#include "outside/control/NewComboBox.h"
#include "platform/Bitmap.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/ToolTipCtrl.h"
#include "dlg/LoginHost.h"
#include "platform/Brush.h"

// The login states; each is named by the word its log line carries.
enum E_TYPE_STATES : int {
    startlinksvr = 0,
    failConTradeSvr = 1,
    successConTradeSvr = 2,
    connectingTradeSvr = 3,
    loginTradeFail = 4,
    loginOverTime = 5,
    failConHQSvr = 6,
    initHQInfo = 7,
    linkHQSvrOverTime = 8,
    loadDictOverTime = 9,
    tradeSvrBreak = 10,
    HQSvrBreak = 11,
    gameTestSvr = 12,
    gameTestFail = 13,
};

// Messages of the login window.
constexpr UINT WM_LOGIN_CLICK = WM_USER + 102;
constexpr UINT WM_LOGIN_CANCEL = WM_USER + 103;
constexpr UINT WM_LOGIN_LANG = WM_USER + 105;
constexpr UINT WM_LOGIN_RETRY = WM_USER + 106;
constexpr UINT WM_LOGIN_TRADE_REPORT = WM_USER + 107;
constexpr UINT WM_SERVERLIST_TRADE = WM_USER + 2000;
constexpr UINT WM_SERVERLIST_MARKET = WM_USER + 2001;
constexpr UINT WM_SERVERLIST_ACCOUNT = WM_USER + 2002;
constexpr UINT WM_LOGIN_SHOW_INPUTS = 8812;
constexpr UINT WM_LOGIN_DELETE_ACCOUNT = 13524;
constexpr UINT WM_LOGIN_ACCOUNT_CHOSEN = 13525;

// Timers of the login window.
enum LoginTimer : UINT_PTR {
    TIMER_LOGIN_FADE = 102,
    TIMER_LOGIN_DICT = 103,
    TIMER_LOGIN_OVERTIME = 104,
    TIMER_LOGIN_MARKET = 105,
    TIMER_LOGIN_RETRY = 106,
    TIMER_DOMAIN_CYCLE = 8577,
};

class CDlgLogin : public CDialog {
public:
    enum { IDD = 231 };
    static constexpr int kRegionCount = 22;
    static constexpr UINT kDictTimeoutMs = 60000;
    static constexpr UINT kMarketTimeoutMs = 120000;
    static constexpr UINT kRetryDelayMs = 10000;
    static constexpr int kMaxRetries = 10;
    static constexpr int kNetBreakRetriesExhausted = 33730;

    explicit CDlgLogin(CWnd* parent = nullptr);
    ~CDlgLogin() override;

    // ---- Operations other windows use
    void ShowLoginProgress(BOOL show);
    void SetTipText(const CString& text, int kind);
    void ReloadTexts();
    void SetDemoChoice(BOOL demo);
    void ResetShowState();
    // The main frame's re-login: the window shown again, ready for the next login, with the
    // reason as its tip.
    void ShowForReLogin(const CString& message);
    void KillLoginTimers();
    void FocusAccountBox() {
        if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetFocus();
    }
    void SwitchMarketServer(const CString& host, int port);
    void SwitchTradeServer(const CString& host, int port);
    void SetRegisterLoginInfo(const CString& lang, const CString& accountType, const CString& loginName,
                              const CString& password);
    // Puts an account into the boxes and starts its login, as a click on the login button would
    // (the demo broker's account at an unattended start).
    void LoginWith(const CString& account, const CString& password, BOOL demo);
    // An account switch logged in with these: a later re-login offers them.
    void TakeSwitchedLogin(const CString& account, const CString& password, BOOL demo);

    // ---- The state machine
    int OnTypeStates(E_TYPE_STATES state, int value);
    LRESULT OnDataUpdate(WPARAM kind, LPARAM value);
    LRESULT OnTradeReport(WPARAM kind, LPARAM value);
    LRESULT OnRetryRequest(WPARAM, LPARAM);
    void OnRetryTimer();

    // ---- Login start
    LRESULT OnLoginClick(WPARAM = 0, LPARAM = 0);
    int CheckData();
    void StartLogin(int real, const CString& account, const CString& password);
    LRESULT OnPhoneLoginResult(WPARAM, LPARAM);
    LRESULT OnBindResult(WPARAM, LPARAM);

    // ---- Servers and data sources
    LRESULT OnServerReply(WPARAM, LPARAM);
    LRESULT OnServerListReply(UINT message, WPARAM text, LPARAM length);
    // 0 success, 1 unknown user, 2 another code, 3 no Result or no trade server, 4 no market server.
    int ParseServerList(const std::string& utf8, bool write);
    // The reading of a server-list reply alone: the trade and market servers in document order.
    static int ParseServerReply(const std::string& utf8, std::vector<TestedServer>& trade,
                                std::vector<TestedServer>& market);
    // The start argument of the market-data client: header and one entry per server.
    static std::vector<std::uint8_t> BuildServerBlock(const std::vector<TestedServer>& servers, int demo,
                                                      bool logHosts = false);

    // ---- Completion
    void CompleteLogin();

    // ---- Window
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    // Whether the point lies on a link: the three links, and the advertisement when it shows a
    // picture with a link.
    bool IsLinkAt(CPoint point) const;
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLangSelected(int index);
    void OnAccountSelected();
    void OnAccountEdited();
    void OnRememberClick();
    void LoadSavedAccounts();
    // The saved accounts read again into the box's list (newest first); the box's text and the
    // password are left as they are.
    void RefreshSavedAccountList();
    LRESULT OnDeleteAccount(WPARAM index, LPARAM);
    BOOL IsRememberChecked() const;

    // The region (0 to 21) a client point belongs to, or -1.
    int HitRegion(CPoint point) const;
    const CRect& GetRegion(int i) const { return m_rcRegions[i]; }
    void LayoutClassic();
    void LayoutNew();
    // The network settings mark left of the minimise region: it runs the proxy dialog of the
    // trading connection, which a user behind a proxy needs before any login can work.
    const CRect& GetNetSettingsRect() const { return m_rcNetSet; }
    void OpenNetworkSettings();

    // ---- State tests and the program read
    int IsLoginRunning() const { return m_bLoginRunning; }
    const CString& GetTipText() const { return m_strTip; }
    int GetTipKind() const { return m_nTipKind; }
    int GetDemoChoice() const { return m_nDemo; }
    int GetShownLanguage() const { return m_nLangShown; }
    int GetRetryCount() const { return m_nRetryCount; }
    int GetMarketRetryFlag() const { return m_bMarketTestRetry; }
    int GetTradeReconnectFlag() const { return m_nTradeReconnect; }
    bool HasDictionary() const { return m_bDictArrived; }
    void SetTradeServerRange(int count, int start) {
        m_nTradeServerCount = count;
        m_nTradeStart = start;
    }
    bool IsTimerArmed(UINT_PTR id) const;
    bool IsNewBackground() const { return m_bNewBk; }
    CString GetAccountText() const { return m_strAccount; }
    CString GetAccountLabel() const { return m_strAccountLabel; }
    // The link drawn in region 18 + i (0 demo, 1 real account, 2 forgotten password).
    const CString& GetLinkText(int i) const { return m_strLinks[i]; }

    CNewComboBox m_comboAccount;
    CSkinEdit m_editPassword;
    CButton m_checkRemember;
    CComboBox m_comboEnv;
    CPngButton2 m_btnLogin;
    CSkinButtonEx m_btnCancel;
    CPngButton2 m_btnMin;
    CPngButton2 m_btnClose;
    CPopMenuWnd m_popLang;
    // The progress animation: a picture window of its own, there while a login runs.
    CGifImage m_gif;

    // Tests replace the time source of the trade-server start index.
    static int (*s_random)();
    // -1: the background of the client file; 0 classic, 1 new (tests show both).
    static int s_newBackground;
    // Shows the first-start settings dialog (modal); null: none.
    static int (*s_firstStartDialog)();
    // The first-start dialog may show again (tests).
    static void ResetFirstStartShown();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void StartTimer(UINT_PTR id, UINT ms);
    void StopTimer(UINT_PTR id);
    void ResetLoginData();
    void LoadImages();
    void CreateFonts();
    void ApplyLayout();
    void PlaceControls();
    void LoadAccountLabel();
    void ApplyLanguage(int lang);
    // The three links' texts in the interface language of now.
    void LoadLinkTexts();
    void DrawClassic(CDC& dc, const CRect& client);
    void DrawNew(CDC& dc, const CRect& client);
    void DrawLinks(CDC& dc);
    void DrawWindowMarks(CDC& dc);
    void DrawLanguageArea(CDC& dc);
    void DrawTip(CDC& dc);
    // A picture of the image folder, whole or the part (srcTop, srcHeight), drawn into dest;
    // false when the file does not load.
    bool DrawPicture(CDC& dc, const char16_t* file, const CRect& dest, int srcTop = 0, int srcHeight = 0);
    CString ProgressFile() const;
    CPoint ProgressSpot() const;
    void InvalidateRegion(int i);
    void OnRegionClick(int region);
    void StartDataSources(const std::vector<std::uint8_t>& block);
    void SaveRememberMarks();
    void DrawStartIndex();
    static int DeleteItemCallback(CWnd* owner, CNewComboBox* box, int index, const CString& text, DWORD_PTR data);

    // Texts and choices.
    CString m_strAccount;
    CString m_strPassword;
    int m_nDemo = 0;
    int m_bLoginRunning = 0;
    CString m_strTip;
    int m_nTipKind = 0;
    int m_nLangShown = 0;
    int m_nHover = -1;
    int m_bRememberMark = 0;
    int m_nAccountStyle = 0;
    std::list<UserAccountInfo> m_accounts;
    CString m_strAccountLabel;
    CString m_strLinks[3];  // demo, real, forgotten password
    CString m_strAdTitle, m_strAdLink, m_strAdFile;
    bool m_bAdEnabled = false;
    bool m_bNewBk = false;
    bool m_bOnlySimplified = false;
    int m_nOsVersion = 0;

    // State machine.
    int m_nTradeServerCount = 0;
    int m_nTradeStart = 0;
    int m_bMarketTestRetry = 0;
    int m_nRetryCount = 0;
    int m_nFadeAlpha = 0;
    bool m_bDictArrived = false;
    // Set when the trading connection dropped to idle: the next completion report belongs to the
    // trade module's own reconnect, not to a login.
    int m_nTradeReconnect = 0;
    std::vector<UINT_PTR> m_timers;

    CRect m_rcRegions[kRegionCount];
    CRect m_rcNetSet;
    bool m_bNetHover = false;
    void DrawNetSettingsMark(CDC& dc);

    // Pictures, fonts, brushes.
    CBitmap m_bmpBack;
    CBitmap m_bmpMin, m_bmpClose;
    CBitmap m_bmpFlags[4];
    CBitmap m_bmpLangFrame;  // bitmap 358: the classic language area's frame, normal and hovered
    CString m_strImgDir;
    CFont m_fontBig, m_fontNewButton, m_fontNewDialog, m_fontNewPassword, m_fontButton, m_fontTip, m_fontText,
        m_fontTextBold;
    CBrush* m_pEditBrush = nullptr;
    HICON m_hMainIcon = nullptr;  // the window's icon on the desktop

public:
    // Texts that do not fit their regions in a language are drawn smaller (down to 9 px), and
    // cut with the full text as a tooltip when even that is too wide; the regions stay put.
    static constexpr int kSmallestFitSize = 9;
    // The smallest pixel height a long tip is drawn at before it is cut.
    static constexpr int kSmallestTipHeight = 11;
    int FitSize(const CString& text, int width, CFont& out);
    void FitRememberBox();
    CFont& RememberFont() { return m_fontRememberFit; }
    CToolTipCtrl& FitTooltip() { return m_tipFit; }
    // The size the language name was last drawn at in the language region (0: cut).
    int GetLanguageNameSize() const { return m_nLangNameSize; }

private:
    CFont m_fontRememberFit, m_fontLabelFit, m_fontLangFit;
    int m_nLangNameSize = 12;
    CToolTipCtrl m_tipFit;  // cut texts (ids 1, 2, 4) and the network mark (id 3)
    void SetFitTip(CWnd* owner, UINT_PTR id, const CRect* rect, const CString& text);
};
