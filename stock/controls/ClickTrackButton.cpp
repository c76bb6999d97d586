/*
 * Keeps the hover and press flags that the self-drawn buttons paint from, and asks for a repaint
 * as they change. A move over the button enters the hover state, and a leave notice or a move
 * outside ends it. BeginPress and EndPress enclose a press while the mouse is held, after which
 * the button may call NotifyOwner.
 */
#include "controls/ClickTrackButton.h"

#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Pen.h"

BOOL CClickTrackButton::CreateButton(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg) {
    m_nNotifyMsg = notifyMsg;
    // Cleared before the window exists, since creation can already send it messages.
    m_bPressed = 0;
    m_bHover = 0;
    if (!CWnd::Create(nullptr, text, 0x56002800, rect, parent, id)) return FALSE;
    SetWindowText(text);
    Invalidate(FALSE);
    return TRUE;
}

BOOL CClickTrackButton::PreTranslateMessage(MSG* msg) {
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

BOOL CClickTrackButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CClickTrackButton::EnterHover(BOOL erase) {
    if (m_bHover) return;
    // A leave request is spent once its notice arrives, so it is made anew at each entry.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&tme);
    m_bHover = 1;
    Invalidate(erase);
    if (m_tooltip.GetSafeHwnd()) {
        CString tip;
        m_tooltip.GetText(tip, this);
        m_tooltip.UpdateTipText(tip, this);
    }
}

bool CClickTrackButton::IsInside(CPoint point) {
    CRect rc;
    GetClientRect(&rc);
    return rc.PtInRect(point) != FALSE;
}

void CClickTrackButton::BeginPress(bool paintNow) {
    SetFocus();
    m_bPressed = 1;
    if (paintNow) RedrawWindow();
    else Invalidate(FALSE);
    SetCapture();
}

// Nothing is repainted here; the caller has to show the released face.
bool CClickTrackButton::EndPress(CPoint point) {
    ReleaseCapture();
    m_bPressed = 0;
    return IsInside(point);
}

void CClickTrackButton::NotifyOwner(WPARAM wParam) {
    CWnd* parent = GetParent();
    // Posted, not sent, so the parent acts after the button's handler has returned.
    if (parent && m_nNotifyMsg) parent->PostMessage(m_nNotifyMsg, wParam, 0);
}

void CClickTrackButton::OnMouseMove(UINT flags, CPoint point) {
    EnterHover(FALSE);
    // While the mouse is held, moves also come from outside; the hover set just above is then
    // taken back.
    if (!IsInside(point)) {
        m_bHover = 0;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CClickTrackButton::OnMouseLeave() {
    m_bHover = 0;
    Invalidate(FALSE);
    CWnd::OnMouseLeave();
}

void CClickTrackButton::FillFace(CDC& dc, const CRect& rc, COLORREF pen, COLORREF fill) {
    CPen p(PS_SOLID, 1, pen);
    CBrush b(fill);
    CPen* op = dc.SelectObject(&p);
    CBrush* ob = dc.SelectObject(&b);
    dc.Rectangle(&rc);
    // The old pen and brush return before p and b are destroyed, as GDI objects must not be
    // deleted while selected.
    dc.SelectObject(op);
    dc.SelectObject(ob);
}

void CClickTrackButton::DrawFaceIcon(CDC& dc, const CRect& rc, CBitmap* icon) {
    BITMAP bm{};
    if (!icon || !icon->GetSafeHandle() || !icon->GetBitmap(&bm)) return;
    CDC src;
    src.CreateCompatibleDC(&dc);
    CBitmap* old = src.SelectObject(icon);
    // With a right edge of 100 and a height of 30, a 16 x 16 icon goes to x 79, y 7.
    dc.TransparentBlt(rc.right - 5 - bm.bmWidth, rc.top + (rc.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
                      &src, 0, 0, bm.bmWidth, bm.bmHeight, 0x3C3C3C);
    src.SelectObject(old);
}
