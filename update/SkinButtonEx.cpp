/*
 * Draws a skinned push button and turns mouse input into one message to its parent. The mouse
 * handlers change only the hover and pressed flags and ask for a repaint; OnPaint then picks the
 * skin band through StateIndex. The skin stays the owner's and must live as long as the button can
 * paint.
 */
#include "update/SkinButtonEx.h"

#include "platform/PaintDc.h"
#include "update/MemDCLy.h"

namespace updater {

void CreateUpdaterFont(CFont& font, int height, LPCWSTR face) {
    // A negative height asks for the height of the characters, not of the whole line cell.
    font.CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 136, 0, 0, PROOF_QUALITY, FF_SWISS | DEFAULT_PITCH, face);
}

CSkinButtonEx::CSkinButtonEx() { CreateUpdaterFont(m_font, 20, u"微软雅黑"); }

CSkinButtonEx::~CSkinButtonEx() {
    DestroyWindow();
    m_font.DeleteObject();
}

BOOL CSkinButtonEx::Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT message) {
    m_nMessage = message;
    m_bPressed = false;
    m_bHover = false;
    if (!CWnd::Create(nullptr, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | 0x2800, rect, parent, id))
        return FALSE;
    SetWindowText(text);
    Invalidate(FALSE);
    return TRUE;
}

void CSkinButtonEx::SetText(LPCWSTR text) {
    SetWindowText(text);
    Invalidate(FALSE);
}

int CSkinButtonEx::StateIndex() const {
    if (!IsWindowEnabled()) return 3;
    // A press dragged off the button loses its hover and falls back to state 1.
    if (m_bHover && m_bPressed) return 2;
    if (m_bHover || m_bPressed) return 1;
    return 0;
}

void CSkinButtonEx::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after paint, so it is destroyed first and copies its bitmap while the paint DC
    // still exists.
    CMemDCLy dc(&paint, rc);
    // With bands 30 high, state 2 starts at row 60 of the skin.
    const int band = StateIndex() * m_nStateHeight;
    if (m_pSkin && m_pSkin->GetSafeHandle()) {
        CDC src;
        src.CreateCompatibleDC(&dc);
        CBitmap* old = src.SelectObject(m_pSkin);
        if (m_nLeftMargin || m_nRightMargin) {
            dc.FillSolidRect(&rc, m_crFill);
            dc.TransparentBlt(rc.left, rc.top, m_nLeftMargin, rc.Height(), &src, 0, band, m_nLeftMargin, m_nStateHeight,
                              RGB(255, 0, 255));
            // One pixel column is stretched over the middle: at width 200 with margins of 10,
            // column 10 fills 180 pixels. The ends treat magenta as transparent and show the fill
            // colour there.
            dc.StretchBlt(rc.left + m_nLeftMargin, rc.top, rc.Width() - m_nLeftMargin - m_nRightMargin, rc.Height(), &src,
                          m_nLeftMargin, band, 1, m_nStateHeight, SRCCOPY);
            dc.TransparentBlt(rc.right - m_nRightMargin, rc.top, m_nRightMargin, rc.Height(), &src,
                              m_nImageWidth - m_nRightMargin, band, m_nRightMargin, m_nStateHeight, RGB(255, 0, 255));
        } else {
            dc.BitBlt(0, 0, m_nImageWidth, m_nStateHeight, &src, 0, band, SRCCOPY);
        }
        // The skin is selected out again before src goes, so the owner's bitmap is not left tied
        // to it.
        src.SelectObject(old);
    } else {
        dc.FillSolidRect(&rc, m_crFill);
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(IsWindowEnabled() ? m_crText : m_crDisabledText);
        CFont* old = dc.SelectObject(&m_font);
        CRect tr = rc;
        dc.DrawText(text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        dc.SelectObject(old);
    }
}

void CSkinButtonEx::OnMouseMove(UINT flags, CPoint point) {
    // A leave request is used up once it fires, so it is made anew on each entry.
    if (!m_bHover) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        TrackMouseEvent(&tme);
        m_bHover = true;
        Invalidate(FALSE);
    }
    CRect rc;
    GetClientRect(&rc);
    // During a press the capture also delivers moves from outside, so leaving is noticed here.
    if (!rc.PtInRect(point)) {
        m_bHover = false;
        Invalidate(FALSE);
    }
}

void CSkinButtonEx::OnMouseLeave() {
    m_bHover = false;
    Invalidate(FALSE);
}

void CSkinButtonEx::OnLButtonDown(UINT flags, CPoint point) {
    if (!IsWindowEnabled()) return;
    SetFocus();
    m_bPressed = true;
    // Brings the release here even when the mouse has left the button.
    SetCapture();
    Invalidate(FALSE);
}

void CSkinButtonEx::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed) {
        ReleaseCapture();
        m_bPressed = false;
        CRect rc;
        GetClientRect(&rc);
        if (rc.PtInRect(point)) {
            // Posted, not sent, so the parent acts after this handler has returned; a release
            // outside posts nothing.
            if (CWnd* parent = GetParent()) parent->PostMessage(m_nMessage, 0, 0);
        }
    }
    Invalidate(FALSE);
}

}  // namespace updater
