/*
 * Draws a translucent bubble with one line each for the market, history and trade links. State
 * messages reach OnStateChanged, which sets the dot counters and starts the hide countdown once
 * all three links are up. Show starts kAnimTimer, whose ticks advance the counters and rebuild
 * m_lines through RefreshTexts; OnPaint draws from those lines. CreateTip has to run before Show,
 * as it makes the window and registers it with CState.
 */
#include "dlg/DlgNetTip.h"

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "controls/MemDCLy.h"
#include "controls/TextFitter.h"
#include "core/ColorManager.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"
#include "platform/Rgn.h"
#include "platform/WinApp.h"

namespace {
// The colour numbers used here are two above those of the colour manager: 21 asks for colour 19.
COLORREF DlgNetTipKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }
bool Up(int state) { return state == 1 || state == 3; }
}  // namespace

CDlgNetTip::CDlgNetTip() { m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体"); }

CDlgNetTip::~CDlgNetTip() {
    if (GetSafeHwnd()) {
        // Unregisters while the handle is still valid; after DestroyWindow there would be none
        // left to pass.
        CState::GetInstance()->RemoveWnd(GetSafeHwnd());
        DestroyWindow();
    }
}

BOOL CDlgNetTip::CreateTip(CWnd* owner) {
    m_pOwner = owner;
    // Created without WS_VISIBLE, so the tip stays hidden until Show.
    if (!CreateEx(WS_EX_LAYERED, u"KvzNetTip", u"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 500, 36),
                  owner, 0))
        return FALSE;
    // Pure magenta pixels become fully transparent and the rest are drawn at 200 of 255, about 78
    // percent opaque.
    SetLayeredWindowAttributes(GetSafeHwnd(), RGB(255, 0, 255), 200, LWA_COLORKEY | LWA_ALPHA);
    m_btnClose.Create(u"", CRect(0, 0, 0, 0), this, 20001, WM_USER + 101);
    // Three states of the close mark stacked (normal, hovered, pressed).
    if (platform::Resource::Exists(platform::ResType::Bitmap, 440) && m_bmpClose.LoadBitmap(440))
        m_btnClose.SetImage(static_cast<HBITMAP>(m_bmpClose.GetSafeHandle()), 0, 0, 0);
    CState::GetInstance()->AddWnd(GetSafeHwnd());
    return TRUE;
}

bool CDlgNetTip::AllConnected() const {
    CState* s = CState::GetInstance();
    return Up(s->m_nMarketState.load()) && Up(s->m_nHistoryState.load()) && CState::IsTradeUp(s->m_nTradeNetState.load());
}

void CDlgNetTip::RefreshTexts() {
    CState* s = CState::GetInstance();
    // Gives one dot fewer than the counter: 1 gives none, 4 gives three, and 0, a line at rest,
    // gives none as well.
    auto dots = [](int counter) {
        CString d;
        for (int i = 1; i < counter; ++i) d += u'.';
        return d;
    };
    m_lines[0] = Up(s->m_nMarketState.load()) ? LANG_TEXT(26516) : LANG_TEXT(26520) + dots(m_counters[0]);
    m_lines[1] = Up(s->m_nHistoryState.load()) ? LANG_TEXT(26524) : LANG_TEXT(26528) + dots(m_counters[1]);
    CGoldTraderDlg* trader = CGoldTraderDlg::GetInstance();
    // Stricter than AllConnected: where a trader window exists, its channel 0 must also be logged
    // in before the line reports the link as up.
    const bool tradeUp = CState::IsTradeUp(s->m_nTradeNetState.load()) && (!trader || trader->GetChannelState(0) == CS_LOGGEDIN);
    // While the link is down the session's status line tells where its reconnection stands.
    const CString status = tradeUp || !trader ? CString() : trader->GetStatusLineText();
    m_lines[2] = tradeUp ? LANG_TEXT(26296) : status.IsEmpty() ? LANG_TEXT(26512) : status;
    if (GetSafeHwnd()) Invalidate();
}

void CDlgNetTip::Show() {
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd() && main->IsIconic()) return;
    RefreshTexts();
    // Shows the tip without activating it, so keyboard input stays with the window the user is
    // working in.
    ShowWindow(SW_SHOWNOACTIVATE);
    // Cancels a countdown left from an earlier connection, which could otherwise close the tip
    // soon after it appears.
    KillTimer(kHideTimer);
    SetTimer(kAnimTimer, 500);
}

void CDlgNetTip::OnStateChanged() {
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd() && !main->IsWindowVisible()) {
        ShowWindow(SW_HIDE);
        return;
    }
    CState* s = CState::GetInstance();
    const bool up[3] = {Up(s->m_nMarketState.load()), Up(s->m_nHistoryState.load()), CState::IsTradeUp(s->m_nTradeNetState.load())};
    for (int i = 0; i < 3; ++i) {
        // A link that comes up stops its dots. One that is down starts at 1 only from 0, so
        // repeated messages do not restart a running sequence.
        if (up[i]) m_counters[i] = 0;
        else if (m_counters[i] == 0 && i < 2) m_counters[i] = 1;  // the trade line does not move
    }
    // Setting a running timer again restarts it, so the five seconds count from the latest state
    // message.
    if (AllConnected()) SetTimer(kHideTimer, 5000);
}

void CDlgNetTip::OnTimer(UINT_PTR id) {
    if (id == kHideTimer) {
        // Asked again because a link may have dropped during the countdown; the tip then stays up.
        // The timer is ended in both cases and fires once per countdown.
        if (AllConnected()) {
            ShowWindow(SW_HIDE);
            KillTimer(kAnimTimer);
        }
        KillTimer(kHideTimer);
        return;
    }
    if (id == kAnimTimer) {
        // Moving counters run 1, 2, 3, 4, 1, so the line shows none to three dots; a zero stays at
        // rest.
        for (int& c : m_counters)
            if (c) c = c % 4 + 1;
        RefreshTexts();
        return;
    }
    CWnd::OnTimer(id);
}

void CDlgNetTip::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!m_btnClose.GetSafeHwnd()) return;
    // The bitmap's width and a third of its height: one state.
    const int bw = m_btnClose.m_nBmpWidth, bh = m_btnClose.m_nBmpHeight / 3;
    // The button is placed only if one state fits with its 5 pixel margin. For a 12 x 36 bitmap in
    // a window 300 wide, the state is 12 x 12 and lands at x = 283.
    if (bw > 0 && bh > 0 && bw + 5 < cx && bh + 5 < cy) {
        m_btnClose.MoveWindow(cx - bw - 5, 5, bw, bh);
        m_btnClose.ShowWindow(SW_SHOW);
    }
}

// Reports the background as done, since OnPaint fills the whole client area; erasing first would
// only add flicker.
BOOL CDlgNetTip::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgNetTip::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDCLy dc(&paint, client);
    dc.SetBkMode(TRANSPARENT);
    const int w = client.Width(), h = client.Height();
    dc.FillSolidRect(&client, DlgNetTipKind(21));
    // The close mark's see-through corners show the bubble.
    if (m_btnClose.m_crStateGround != DlgNetTipKind(21)) {
        // Compared first, so the button is redrawn only after a colour change and not at every
        // animation tick.
        m_btnClose.m_crStateGround = DlgNetTipKind(21);
        m_btnClose.Invalidate(FALSE);
    }
    CRgn bubble, tail;
    bubble.CreateRoundRectRgn(0, 0, w, h - 20, 10, 10);
    // The tail's base lies 2 pixels inside the body, which ends at h - 20, so the union has one
    // outline with no line across the joint. At 300 x 110 the base runs from x 260 to 285 at y 88
    // and the point is at (300, 110).
    const POINT pts[3] = {{w - 40, h - 22}, {w - 15, h - 22}, {w, h}};
    tail.CreatePolygonRgn(pts, 3, ALTERNATE);
    bubble.CombineRgn(&bubble, &tail, RGN_OR);
    CBrush fill(DlgNetTipKind(21)), frame(DlgNetTipKind(22));
    dc.FillRgn(&bubble, &fill);
    dc.FrameRgn(&bubble, &frame, 1, 1);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetTextColor(DlgNetTipKind(83));
    for (int i = 0; i < 3; ++i) {
        // Left of the close button; a long line (Vietnamese) is drawn smaller.
        CRect r(10, 10 + 25 * i, w - 26, 30 + 25 * i);
        const int size = LineSize(dc, i, r.Width());
        CFont smaller;
        if (size < 12) {
            smaller.CreateFont(size, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
            dc.SelectObject(&smaller);
        }
        dc.DrawText(m_lines[i], &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        // Takes the smaller font out of the DC before it is destroyed at the end of this pass; GDI
        // should not delete a font that is still selected.
        dc.SelectObject(&m_font);
    }
    dc.SelectObject(old);
}

int CDlgNetTip::LineSize(CDC& dc, int i, int room) {
    // Measured with the most dots the line ever gets, so that its size holds while they move.
    CString text = m_lines[i];
    text.TrimRight(u'.');
    text += u"...";
    LOGFONTW lf{};
    m_font.GetLogFont(&lf);
    lf.lfHeight = 12;  // cell height, as the tip's font is made
    // A result of 0 means that no size down to kSmallestSize fits. The line is then drawn at that
    // smallest size, and DT_END_ELLIPSIS in OnPaint shortens it.
    const int size = CTextFitter::FittingSize(dc, text, room, lf, 12, kSmallestSize);
    m_fits[i] = size != 0;
    return m_fits[i] ? size : kSmallestSize;
}

LRESULT CDlgNetTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_NET_STATE || wParam == DU_TRADE_NET_STATE) OnStateChanged();
        return 0;
    }
    // Sent by the close button, which CreateTip gave this message. The tip is only hidden, so Show
    // can bring it back.
    if (message == WM_USER + 101) {
        ShowWindow(SW_HIDE);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
