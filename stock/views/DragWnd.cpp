/*
 * Frames one hosted pane under a caption strip that this class paints itself. HostPane re-parents
 * the pane and sizes the window round it; ReleasePane saves the size, hides the window and hands
 * the pointer back, leaving the new parent to the caller. The buttons and WM_CLOSE do not touch
 * the pane: they post WM_SHOW_TRADE_PANE to the pane manager's window. Caption drags go through
 * the current CDragPaneHelper, or through the system when there is none.
 */
#include "views/DragWnd.h"

#include <algorithm>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "views/DragPaneHelper.h"

namespace {

COLORREF DragWndKind(int kind) { return CColorManager::GetInstance()->GetColor(kind); }

}  // namespace

CDragWnd::CDragWnd() {
    m_font.CreateFont(-13, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0, u"宋体");
    m_bmpPlate.LoadBitmap(507);
}

CDragWnd::~CDragWnd() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDragWnd::Create(CWnd* owner) {
    if (!CreateEx(0, u"KvzTradePaneFloat", u"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME,
                  CRect(0, 0, 1040, 420), owner, 0))
        return FALSE;
    // The rectangles given here are provisional; OnSize places both buttons from the right edge.
    m_btnDock.Create(u"▽", CRect(0, 5, 30, 25), this, 20002, kMsgDock);
    m_btnClose.Create(u"×", CRect(0, 0, 0, 0), this, 20003, kMsgClose);
    ApplySkin();
    return TRUE;
}

void CDragWnd::ApplySkin() {
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    // The white skin's plates are the colour manager's (kind 17), the black skin's the window's own.
    CBitmap* plate = white ? CColorManager::GetInstance()->GetSkinObject(17) : &m_bmpPlate;
    for (CSkinButton* b : {&m_btnDock, &m_btnClose}) {
        b->m_crText = DragWndKind(93);
        b->m_crRadioBack = white ? 0xDDDDDD : 0x1A1A1A;
        b->SetImage(plate ? static_cast<HBITMAP>(*plate) : nullptr, 8, 8, 0);
        // The plates' rounded corners show the caption's ground.
        b->m_crStateGround = DragWndKind(87);
        if (b->GetSafeHwnd()) b->Invalidate(FALSE);
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

CSize CDragWnd::GetFrameExtra() const {
    if (!GetSafeHwnd()) return CSize(0, 0);
    CRect w, c;
    GetWindowRect(&w);
    GetClientRect(&c);
    // A window of 1146 by 466 with a client area of 1130 by 450 gives 16 by 46, the 30 of the
    // caption included.
    return CSize(w.Width() - c.Width(), w.Height() - c.Height() + kCaptionHeight);
}

void CDragWnd::HostPane(CWnd* pane, CSize size) {
    // A second pane is refused until ReleasePane has cleared m_pPane; otherwise the first would
    // stay a child that is no longer laid out.
    if (!pane || !pane->GetSafeHwnd() || m_pPane || !GetSafeHwnd()) return;
    m_pPane = pane;
    pane->SetParent(this);
    const CSize extra = GetFrameExtra();
    CRect owner;
    if (CWnd* o = GetOwner(); o && o->GetSafeHwnd()) o->GetWindowRect(&owner);
    else owner = CRect(0, 0, size.cx, size.cy);
    // The minimums apply to the pane's area and the frame comes on top: 900 by 400 with an extra
    // of 16 by 46 gives a window of 1146 by 446.
    const int w = std::max(kMinWidth, static_cast<int>(size.cx)) + extra.cx;
    const int h = std::max(kMinHeight, static_cast<int>(size.cy)) + extra.cy;
    // Centred on the owner; when the window is larger than the owner, the clamp to 0 lines up
    // their top-left corners instead of going further out.
    MoveWindow(owner.left + std::max(0, (owner.Width() - w) / 2), owner.top + std::max(0, (owner.Height() - h) / 2), w, h);
    ShowWindow(SW_SHOW);
    CRect c;
    GetClientRect(&c);
    // Laid out by hand, because a window that already has this size need not get a size message,
    // and the new pane would keep its old place.
    OnSize(0, c.Width(), c.Height());
    pane->ShowWindow(SW_SHOW);
}

CWnd* CDragWnd::ReleasePane() {
    CWnd* pane = m_pPane;
    m_pPane = nullptr;
    // The size is saved before hiding, and just while visible, so a release of a window that was
    // never shown leaves the user's setting alone. The caption is taken off, since HostPane adds
    // it again.
    if (GetSafeHwnd() && IsWindowVisible()) {
        CRect c;
        GetClientRect(&c);
        CUserUsageHabit::GetInstance()->SetFloatSize(c.Width(), c.Height() - kCaptionHeight);
    }
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    return pane;
}

void CDragWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_pPane && m_pPane->GetSafeHwnd()) m_pPane->MoveWindow(3, kCaptionHeight, std::max(0, cx - 6), std::max(0, cy - kCaptionHeight));
    // In a client area 1130 wide the close button covers x 1099 to 1127 and the dock button 1066
    // to 1094.
    if (m_btnClose.GetSafeHwnd()) m_btnClose.MoveWindow(cx - 31, 6, 28, 22);
    if (m_btnDock.GetSafeHwnd()) m_btnDock.MoveWindow(cx - 64, 6, 28, 22);
    Invalidate(FALSE);
}

void CDragWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (info) {
        info->ptMinTrackSize.x = kMinWidth;
        info->ptMinTrackSize.y = kMinHeight;
    }
}

LRESULT CDragWnd::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    ScreenToClient(&pt);
    // With the main window's drag helper the caption is dragged by it (to dock over its target);
    // without one the system moves the window.
    if (pt.y >= 0 && pt.y < kCaptionHeight) {
        // A notice that asks again takes its click.
        auto* panel = dynamic_cast<CDlgIndent*>(m_pPane);
        // The notice must count as client area, or the click would arrive as a non-client message
        // and OnLButtonDown would not run.
        if (panel && panel->OffersRetry() && NoticeRect().PtInRect(pt)) return HTCLIENT;
        // HTCLIENT makes a caption press an ordinary WM_LBUTTONDOWN, which is what the helper
        // listens for; HTCAPTION would start the system's own move loop instead.
        return CDragPaneHelper::Current() ? HTCLIENT : HTCAPTION;
    }
    return CWnd::OnNcHitTest(screenPoint);
}

BOOL CDragWnd::PreTranslateMessage(MSG* msg) {
    if (CDragPaneHelper* helper = CDragPaneHelper::Current();
        helper && msg && (msg->message == WM_LBUTTONDOWN || msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONUP)) {
        // The pane is held as a plain CWnd. A different kind of pane, or none, gives a null strip,
        // and the helper then accepts presses on this window alone.
        auto* panel = dynamic_cast<CDlgIndent*>(m_pPane);
        CWnd* strip = panel ? panel->GetTopStrip() : nullptr;
        helper->OnMessage(msg, strip ? strip->GetSafeHwnd() : nullptr);
    }
    return CWnd::PreTranslateMessage(msg);
}

CRect CDragWnd::NoticeRect() const {
    CRect rc;
    GetClientRect(&rc);
    // The notice sits between the title and the buttons: 800 wide gives x 180 to 728. At 252 or
    // less there is no room, and the empty rectangle contains no point, so clicks miss it too.
    return rc.right - 72 > 180 ? CRect(180, 5, rc.right - 72, 25) : CRect();
}

void CDragWnd::OnLButtonDown(UINT flags, CPoint point) {
    if (auto* panel = dynamic_cast<CDlgIndent*>(m_pPane); panel && NoticeRect().PtInRect(point)) panel->RetryFromNotice();
    CWnd::OnLButtonDown(flags, point);
}

void CDragWnd::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, DragWndKind(87));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(DragWndKind(88));
    CFont* old = dc.SelectObject(&m_font);
    CRect text(10, 5, 170, 25);
    dc.DrawText(LANG_TEXT(13266), &text, DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(old);
    if (auto* panel = dynamic_cast<CDlgIndent*>(m_pPane)) panel->DrawLinkNotice(&dc, NoticeRect());
    CPen pen(PS_SOLID, 1, DragWndKind(166));
    CPen* op = dc.SelectObject(&pen);
    dc.MoveTo(0, kCaptionHeight - 1);
    dc.LineTo(rc.right, kCaptionHeight - 1);
    dc.MoveTo(0, rc.bottom - 1);
    dc.LineTo(rc.right, rc.bottom - 1);
    dc.SelectObject(op);
}

LRESULT CDragWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND pm = CDlgIndentTop::GetPaneManager();
    if (message == kMsgDock) {
        // Posted rather than sent, so the button's own message is finished before the pane changes
        // parents.
        if (pm && m_pPane) ::PostMessageW(pm, WM_SHOW_TRADE_PANE, 2, reinterpret_cast<LPARAM>(m_pPane->GetSafeHwnd()));
        return 0;
    }
    if (message == kMsgClose) {
        if (pm) ::PostMessageW(pm, WM_SHOW_TRADE_PANE, 3, 0);
        return 0;
    }
    if (message == WM_CLOSE) {
        // The system close of the floating window closes the pane the same way.
        if (pm) ::PostMessageW(pm, WM_SHOW_TRADE_PANE, 3, 0);
        // Returning without the base call keeps the default handling from destroying the window,
        // which is reused for the next float.
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
