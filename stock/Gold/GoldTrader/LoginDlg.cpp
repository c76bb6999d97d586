/*
 * Turns the trading login's progress into status texts and state messages for another window.
 * ShowLoginStatus picks the text or starts and stops the countdown, whose timer feeds its own
 * texts through the same SetStatusText. Each text is kept for GetStatusText and also posted to the
 * window given to SetNotifyTarget; until one is set, posts are dropped. The registered instance is
 * a plain pointer that the registry does not own.
 */
#include "Gold/GoldTrader/LoginDlg.h"

#include <cstdlib>
#include <memory>

#include "Gold/GoldTrader/RetCodeText.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"

namespace {
CLoginDlg*& LoginDlgInstance() {
    static CLoginDlg* p = nullptr;
    return p;
}
}  // namespace

CLoginDlg* CLoginDlg::GetInstance() { return LoginDlgInstance(); }
void CLoginDlg::SetInstance(CLoginDlg* dlg) { LoginDlgInstance() = dlg; }

CLoginDlg::CLoginDlg() : m_random([] { return std::rand(); }) {}

CLoginDlg::~CLoginDlg() {
    ClearPassword();
    // Unregisters only itself; another form registered in the meantime stays in place.
    if (LoginDlgInstance() == this) LoginDlgInstance() = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CLoginDlg::CreateHidden(CWnd* owner) {
    // The window has no size, but the countdown timer needs its handle: without it StartCountdown
    // sets the fields and no tick arrives.
    return CreateEx(WS_EX_TOOLWINDOW, u"KvzTradeLogin", u"", WS_POPUP, CRect(0, 0, 0, 0), owner, 0);
}

void CLoginDlg::SetNotifyTarget(HWND wnd, UINT message) {
    m_hNotify = wnd;
    m_uNotifyMsg = message;
}

void CLoginDlg::SetPassword(const CString& password) {
    // The old password is overwritten before the new one is assigned over it.
    ClearPassword();
    m_strPassword = password.Left(kPasswordLimit);
}

void CLoginDlg::ClearPassword() {
    // Overwrite before letting go, so the text does not linger in freed memory.
    for (int i = 0; i < m_strPassword.GetLength(); ++i) m_strPassword.SetAt(i, u'\0');
    m_strPassword.Empty();
}

void CLoginDlg::Post(int kind, LPARAM value) {
    if (m_hNotify) ::PostMessage(m_hNotify, m_uNotifyMsg, static_cast<WPARAM>(kind), value);
}

void CLoginDlg::PostText(int kind, const CString& text) {
    if (m_hNotify) platform::PostString(m_hNotify, m_uNotifyMsg, static_cast<WPARAM>(kind), text);
}

void CLoginDlg::SetStatusText(const CString& text, int failure) {
    // Drops an earlier maker, which GetStatusText would otherwise prefer to this fixed text.
    m_makeStatus = nullptr;
    m_strStatus = text;
    if (GetSafeHwnd()) Invalidate();
    PostText(failure ? TLN_STATUS_FAILURE : TLN_STATUS_TEXT, text);
}

void CLoginDlg::SetStatusText(std::function<CString()> make, int failure) {
    // Called before the move below empties make. An empty function gives an empty text.
    const CString text = make ? make() : CString();
    m_makeStatus = std::move(make);
    m_strStatus = text;
    if (GetSafeHwnd()) Invalidate();
    PostText(failure ? TLN_STATUS_FAILURE : TLN_STATUS_TEXT, text);
}

// State 2 announces the completed session before the logged-in state and leaves the busy flag and
// the controls as they were. State 3 frees the controls like state 0 but posts nothing.
void CLoginDlg::ShowConnectState(int state) {
    switch (state) {
    case 0:
        m_bBusy = 0;
        m_bControlsEnabled = true;
        Post(TLN_CONNECT_STATE, 0);
        break;
    case 1:
        m_bBusy = 1;
        m_bControlsEnabled = false;
        Post(TLN_CONNECT_STATE, 1);
        break;
    case 2:
        Post(TLN_SESSION_COMPLETE, 1);
        Post(TLN_CONNECT_STATE, 2);
        break;
    case 3:
        m_bBusy = 0;
        m_bControlsEnabled = true;
        break;
    default:
        break;
    }
}

void CLoginDlg::StartCountdown() {
    m_nCountdown = 10;
    // A non-negative draw gives 500 to 4999 milliseconds; a draw of 4600 gives 100 + 500 = 600.
    m_uCountdownInterval = static_cast<UINT>(m_random() % 4500 + 500);
    m_bCountdownRunning = true;
    if (GetSafeHwnd()) SetTimer(kCountdownTimer, m_uCountdownInterval);
}

void CLoginDlg::StopCountdown() {
    m_bCountdownRunning = false;
    if (GetSafeHwnd()) KillTimer(kCountdownTimer);
}

void CLoginDlg::OnTimer(UINT_PTR id) {
    if (id != kCountdownTimer) {
        CWnd::OnTimer(id);
        return;
    }
    // The text's own interval is not the session's second, so it can run past zero; it stops
    // at zero rather than showing negative seconds.
    if (m_nCountdown > 0) --m_nCountdown;
    // Counting starts at 10, so the first text appears on the fifth tick, with 5. At zero the
    // timer still runs and repeats the text until StopCountdown.
    if (m_nCountdown <= 5) {
        SetStatusText(
            [n = m_nCountdown] {
                CString text;
                text.Format(LANG_TEXT(8791), n);
                return text;
            },
            0);
    }
}

// Progress texts are shown for channel 0 only, while clearing and the countdown act for any
// channel. Without a registered form the call does nothing.
void ShowLoginStatus(int channel, int status, int value) {
    CLoginDlg* dlg = CLoginDlg::GetInstance();
    if (!dlg) return;
    switch (status) {
    case TLS_CLEAR:
    case TLS_CLEAR1:
        dlg->StopCountdown();
        dlg->SetStatusText(CString(), 0);
        break;
    case TLS_CONNECTING:
        if (channel == 0) dlg->SetStatusText([] { return LANG_TEXT(7012); }, 0);
        break;
    case TLS_TRANSFER_FAILED:
        // Here value is the failure flag, so zero posts a plain status; for TLS_RESULT_TEXT it is
        // the return code to be put into words.
        if (channel == 0) dlg->SetStatusText([] { return LANG_TEXT(7016); }, value);
        break;
    case TLS_AUTHENTICATING:
        if (channel == 0) dlg->SetStatusText([] { return LANG_TEXT(7028); }, 0);
        break;
    case TLS_RESULT_TEXT:
        if (channel == 0) dlg->SetStatusText([value] { return GetRetCodeText(value); }, 1);
        break;
    case TLS_LOGIN_TIMEOUT:
        if (channel == 0) dlg->SetStatusText([] { return LANG_TEXT(8815); }, 1);
        break;
    case TLS_COUNTDOWN:
        dlg->StartCountdown();
        break;
    default:
        break;  // 3 connected, 6 logged in, 11 kicked out: nothing to show while embedded
    }
}
