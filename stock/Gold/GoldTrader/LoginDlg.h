// The trade module's login form. It always runs embedded and hidden: it holds the trading
// credentials between the module start and the connect, and relays the trading channel's
// progress (status texts and connection states) to the program's login window.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/CString.h"
#include "platform/Wnd.h"

// Status numbers of the trading login display.
enum TradeLoginStatus : int {
    TLS_CLEAR = 0,
    TLS_CLEAR1 = 1,
    TLS_CONNECTING = 2,
    TLS_CONNECTED = 3,
    TLS_TRANSFER_FAILED = 4,
    TLS_AUTHENTICATING = 5,
    TLS_LOGGED_IN = 6,
    TLS_RESULT_TEXT = 7,
    TLS_LOGIN_TIMEOUT = 9,
    TLS_KICKED_OUT = 11,
    TLS_COUNTDOWN = 13,
};

// Notifications to the program login window (wParam values of WM_TRADE_LOGIN_NOTIFY).
constexpr UINT WM_TRADE_LOGIN_NOTIFY = WM_USER + 107;
enum TradeLoginNotify : int {
    TLN_STATUS_TEXT = 0,           // lParam: heap CString the receiver takes over
    TLN_STATUS_FAILURE = 1,        // the same, reporting a failure
    TLN_SESSION_COMPLETE = 2,      // lParam 1
    TLN_CONNECT_STATE = 3,         // lParam 0 idle, 1 connecting, 2 logged in
};

class CLoginDlg : public CWnd {
public:
    static constexpr int kPasswordLimit = 16;
    static constexpr UINT_PTR kCountdownTimer = 100;

    // The process-wide form (set by the trade-module start), null before and after.
    static CLoginDlg* GetInstance();
    static void SetInstance(CLoginDlg* dlg);

    CLoginDlg();
    ~CLoginDlg() override;

    BOOL CreateHidden(CWnd* owner);
    // Where the notifications go (the facade's notify window and message).
    void SetNotifyTarget(HWND wnd, UINT message);

    void SetAccount(const CString& account) { m_strAccount = account; }
    CString GetAccount() const { return m_strAccount; }
    // The typing limit of the password box holds for what is written into it too.
    void SetPassword(const CString& password);
    CString GetPassword() const { return m_strPassword; }
    void ClearPassword();

    void SetStatusText(const CString& text, int failure);
    // A status made from the text catalogue: read again, it speaks the interface language of then.
    void SetStatusText(std::function<CString()> make, int failure);
    CString GetStatusText() const { return m_makeStatus ? m_makeStatus() : m_strStatus; }
    void ShowConnectState(int state);
    bool IsBusy() const { return m_bBusy != 0; }
    bool ControlsEnabled() const { return m_bControlsEnabled; }
    int GetCountdown() const { return m_nCountdown; }

    // Status 13: the countdown text starts again at 10, with a timer interval drawn once.
    void StartCountdown();
    void StopCountdown();
    bool IsCountdownRunning() const { return m_bCountdownRunning; }
    UINT GetCountdownInterval() const { return m_uCountdownInterval; }
    void OnTimer(UINT_PTR id) override;

    // Draws the countdown interval (tests fix it).
    std::function<int()> m_random;

private:
    void Post(int kind, LPARAM value);
    void PostText(int kind, const CString& text);

    CString m_strAccount;
    CString m_strPassword;
    CString m_strStatus;
    std::function<CString()> m_makeStatus;
    int m_bBusy = 0;
    bool m_bControlsEnabled = true;
    int m_nCountdown = 0;
    bool m_bCountdownRunning = false;
    UINT m_uCountdownInterval = 0;
    HWND m_hNotify = nullptr;
    UINT m_uNotifyMsg = WM_TRADE_LOGIN_NOTIFY;
};

// The status display of the trading login: channel 0 trading, 1 message, -1 both (to clear).
void ShowLoginStatus(int channel, int status, int value);
