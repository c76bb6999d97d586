// The trade facade: what the program login hands over to the trade module, and the small
// operations the rest of the program asks of the single session window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Gold/GoldTrader/RealDemoCenter.h"
#include "Gold/GoldTrader/TradeSessionLink.h"
#include "TradeWindowHost.h"
#include "platform/CString.h"
#include "platform/Wnd.h"

class CGoldTraderDlg;
class CLoginDlg;
class IGoldTraderHooks;
class ITradeWindows;

class CGoldTrade {
public:
    static constexpr UINT kNotifyMessage = WM_USER + 107;

    static CGoldTrade* GetInstance();

    CGoldTrade();
    ~CGoldTrade();

    CString GetUserName() const { return m_strUserName; }
    void SetEnvironmentText(const CString& env) { m_strEnv = env; }
    CString GetEnvironmentText() const { return m_strEnv; }

    // Starts the trade module for the account; with the connect flag set the session connects at
    // once. The password is handed to the trade-login form and not kept here. Returns the
    // session window.
    HWND Start(HWND notify, int unused, const CString& account, const CString& password, CWnd* owner, int connect);
    void Release();
    void Logout();
    bool IsNotLoggedIn() const;
    void InitSession();
    void Reset();
    // Opens an account web page (101 deposit, 201 withdrawal, 301 password, 401 personal data,
    // anything else the account centre) in the browser, logged in with the web token when there
    // is one.
    void OpenAccountPage(int code);
    // The address OpenAccountPage opens.
    static CString AccountPageUrl(int code);
    // An account-menu text: "存款", "取款", "更改密码", "更改个人资料" and "客户中心" open their
    // account page through the session window, "在线客服" the service page; others nothing.
    void OpenWebMenu(const CString& text);
    // True for the trade module's windows: every dialog, the trade panel and its title strip,
    // and the trade pane's dock.
    static bool IsTradeWindow(const CWnd* wnd);
    // A data-update kind handed straight to the mini window (it drops posted ones of kind 13);
    // its answer, or the kind itself when there is no mini window.
    LRESULT NotifyMiniMode(int code);

    // Opens the order window for a product of the dictionary (direction 0 buy, 1 sell).
    void OpenOrderWindow(std::int32_t productId, int direction, int orderKind);
    // A one-click market order (direction 0 buy, 1 sell); true when it was sent.
    bool AddTrade(std::int32_t productId, int direction, int range, double lots);
    // The trade windows the session drives; installed before Start (null: the logging defaults).
    void SetTradeWindows(ITradeWindows* windows);
    // The program's own trade windows (the order windows and the trade panel).
    CTradeWindowHost& GetWindowHost() { return m_defaultWindows; }

    // Where the session window's gateway session comes from (tests hand their own).
    void SetSessionFactory(std::function<std::unique_ptr<ITradeSessionLink>()> factory);
    // The windows the session drives; installed before Start.
    void SetHooks(IGoldTraderHooks* hooks) { m_pHooks = hooks; }
    CGoldTraderDlg* GetTraderDlg() const { return m_pTraderDlg.get(); }
    CLoginDlg* GetLoginDlg() const { return m_pLoginDlg.get(); }
    int GetTradeLanguage() const { return m_nTradeLang; }
    // The trade module takes the interface language (its own numbering; Vietnamese keeps the
    // one it had).
    void FollowLanguage(int language);
    // A language chosen in the menu: the trade language code and every trade window follow.
    void ChangeLanguage(int language);
    // Trade sounds: the switch (on at start) and the last sound played by the trade windows.
    int GetSoundSwitch() const { return m_nSound; }
    void SetSoundSwitch(int on) { m_nSound = on; }
    int GetLastSound() const { return m_nLastSound; }
    void SetLastSound(int sound) { m_nLastSound = sound; }
    HWND GetNotifyWnd() const { return m_hNotify; }

private:
    HWND StartTradeModule(CWnd* owner, const CString& account, const CString& password, int language, int connect,
                          const CString& env);

    HWND m_hNotify = nullptr;
    UINT m_uNotifyMsg = kNotifyMessage;
    CString m_strUserName;
    CString m_strEnv = u"Demo";
    int m_nSound = 1;
    int m_nLastSound = -1;
    int m_nTradeLang = 2;
    std::unique_ptr<CLoginDlg> m_pLoginDlg;
    std::unique_ptr<CGoldTraderDlg> m_pTraderDlg;
    std::unique_ptr<IRealDemoCenter> m_pRealDemoCenter;
    IGoldTraderHooks* m_pHooks = nullptr;
    ITradeWindows* m_pWindows = nullptr;
    CTradeWindowHost m_defaultWindows;
    std::function<std::unique_ptr<ITradeSessionLink>()> m_factory;
};

// The configured gold and silver product codes.
CString GetXauusdCode();
CString GetXagusdCode();
