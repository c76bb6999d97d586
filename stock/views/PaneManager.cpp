/*
 * Hosts one pane in a band of the main window and moves it between docked, floating and closed.
 * Requests arrive through Show, directly or as WM_SHOW_TRADE_PANE; Show tells the pane its new
 * state, moves it between this band and the floating window, records the choice in the settings
 * and has the host lay itself out again. Attach reads those settings to pick the first state.
 * Create must come before Attach, since it makes both windows and stores the relayout callback.
 */
#include "views/PaneManager.h"

#include "data/State.h"

#include "Gold/GoldTrader/DlgIndentTop.h"
#include "core/ColorManager.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/DataBase.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"

namespace {

CPaneManager* g_instance = nullptr;

}  // namespace

CPaneManager* CPaneManager::GetInstance() { return g_instance; }

CPaneManager::CPaneManager() = default;

// The registered handle is compared before DestroyWindow, while m_hWnd still names this window.
// Both registrations are cleared only if they point here, so another dock's registration stays.
CPaneManager::~CPaneManager() {
    if (g_instance == this) g_instance = nullptr;
    if (CDlgIndentTop::GetPaneManager() == m_hWnd) CDlgIndentTop::SetPaneManager(nullptr);
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPaneManager::Create(CWnd* host, std::function<void()> relayout) {
    if (!CWnd::Create(u"KvzPaneManager", u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), host, 1)) return FALSE;
    m_relayout = std::move(relayout);
    m_float.Create(host);
    g_instance = this;
    CDlgIndentTop::SetPaneManager(m_hWnd);
    return TRUE;
}

// ClosePane is tested before FloatPane, so a pane that was floating when it was closed comes back
// closed.
void CPaneManager::Attach(CWnd* pane) {
    if (!pane || !pane->GetSafeHwnd()) return;
    m_pPane = pane;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    if (habit->ReadInt(u"IndentInfo", u"ClosePane", 0) == 1) {
        Show(STATE_CLOSED, pane);
    } else if (habit->ReadInt(u"IndentInfo", u"FloatPane", 0) == 1) {
        Show(STATE_FLOATING, pane);
    } else {
        Show(STATE_DOCKED, pane);
    }
}

int CPaneManager::GetDockHeight() const { return m_bDocked && m_pPane ? kDockHeight : 0; }

void CPaneManager::Tell(int state) {
    if (m_pPane && m_pPane->GetSafeHwnd()) m_pPane->SendMessage(WM_DATA_UPDATE, 133, state);
}

// A setting is written only when its value changes. Told STATE_CLOSED while the market is up, it
// leaves ClosePane 1 and FloatPane 0; while the market is down, ClosePane keeps its old value.
void CPaneManager::KeepToldState(int state) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const bool marketUp = CState::IsUp(CState::GetInstance()->m_nMarketState.load());
    const int closed = state == STATE_CLOSED ? 1 : 0;
    if (marketUp && habit->ReadInt(u"IndentInfo", u"ClosePane", 0) != closed) habit->WriteInt(u"IndentInfo", u"ClosePane", closed);
    const int floating = state == STATE_FLOATING ? 1 : 0;
    if (habit->ReadInt(u"IndentInfo", u"FloatPane", 0) != floating) habit->WriteInt(u"IndentInfo", u"FloatPane", floating);
}

// Both settings are read before the close and put back after it. The message is sent, not posted,
// so the close has finished by the time they are compared. A floating pane with ClosePane 0 may
// have 1 written by the close, and gets its 0 back here.
void CPaneManager::CloseForSessionEnd(HWND paneManager) {
    if (!paneManager || !::IsWindow(paneManager)) return;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int floating = habit->ReadInt(u"IndentInfo", u"FloatPane", 0);
    const int closed = habit->ReadInt(u"IndentInfo", u"ClosePane", 0);
    ::SendMessageW(paneManager, WM_SHOW_TRADE_PANE, STATE_CLOSED, 0);
    if (habit->ReadInt(u"IndentInfo", u"FloatPane", 0) != floating) habit->WriteInt(u"IndentInfo", u"FloatPane", floating);
    if (habit->ReadInt(u"IndentInfo", u"ClosePane", 0) != closed) habit->WriteInt(u"IndentInfo", u"ClosePane", closed);
}

void CPaneManager::Relayout() {
    if (m_relayout) m_relayout();
}

// Code 180 is no state: it repaints a visible floating window in the current skin and leaves the
// pane and both state fields alone.
void CPaneManager::Show(int code, CWnd* pane) {
    if (code == 180) {
        if (m_float.GetSafeHwnd() && m_float.IsWindowVisible()) m_float.ApplySkin();
        return;
    }
    if (pane && pane->GetSafeHwnd()) m_pPane = pane;
    m_nPrevState = m_nState;
    m_nState = code;
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    switch (code) {
    case STATE_FLOATING: {
        if (!m_pPane) return;
        Tell(STATE_FLOATING);
        m_bDocked = false;
        CSize size(habit->ReadInt(u"IndentInfo", u"FloatWidth", CDragWnd::kMinWidth),
                   habit->ReadInt(u"IndentInfo", u"FloatHeight", CDragWnd::kMinHeight));
        m_float.ReleasePane();
        m_float.HostPane(m_pPane, size);
        KeepToldState(STATE_FLOATING);
        break;
    }
    case STATE_DOCKED: {
        if (!m_pPane) return;
        // The floating window gives the pane up before the band becomes its parent, so the two
        // never both hold it.
        if (m_float.GetPane() == m_pPane) m_float.ReleasePane();
        m_pPane->SetParent(this);
        m_bDocked = true;
        ShowWindow(SW_SHOW);
        Tell(STATE_DOCKED);
        CRect rc;
        GetClientRect(&rc);
        // This uses the band's present size. When Relayout below changes the height, OnSize fits
        // the pane again.
        m_pPane->MoveWindow(0, 0, rc.Width(), rc.Height());
        m_pPane->ShowWindow(SW_SHOW);
        KeepToldState(STATE_DOCKED);
        break;
    }
    case STATE_CLOSED: {
        Tell(STATE_CLOSED);
        // A close while the market data are up is kept for the next start: the docked pane keeps
        // what it is told, the floating window (which hosts no docked pane) writes it itself.
        const bool floating = m_float.GetSafeHwnd() && m_float.IsWindowVisible();
        // Visibility is read before ReleasePane and the hiding below, which would change the
        // answer.
        if (floating) {
            if (habit->ReadInt(u"IndentInfo", u"ClosePane", 0) != 1 && CState::IsUp(CState::GetInstance()->m_nMarketState.load()))
                habit->WriteInt(u"IndentInfo", u"ClosePane", 1);
        } else if (m_bDocked && m_pPane) {
            KeepToldState(STATE_CLOSED);
        }
        if (m_float.GetPane()) m_float.ReleasePane();
        if (m_pPane && m_pPane->GetSafeHwnd()) m_pPane->ShowWindow(SW_HIDE);
        m_bDocked = false;
        ShowWindow(SW_HIDE);
        break;
    }
    default:
        WriteLog(LOG_LEVEL_WARNING, u"trade pane: unknown show code %d", code);
        // An unknown code puts the state back and returns before the relayout.
        m_nState = m_nPrevState;
        return;
    }
    // The floating window may have waited hidden through a skin switch.
    if (m_float.GetSafeHwnd() && m_float.IsWindowVisible()) m_float.ApplySkin();
    Relayout();
}

void CPaneManager::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_bDocked && m_pPane && m_pPane->GetSafeHwnd()) m_pPane->MoveWindow(0, 0, cx, cy);
}

void CPaneManager::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(2));
}

LRESULT CPaneManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOW_TRADE_PANE) {
        // An lParam of 0 means no new pane, and Show then goes on with the one it has.
        CWnd* pane = lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
        Show(static_cast<int>(wParam), pane);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
