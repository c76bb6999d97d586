#include "controls/PngButton2.h"

#include <memory>

#include "platform/Font.h"
#include "platform/GdiPlus.h"
#include "platform/PaintDc.h"

BOOL CPngButton2::Create(LPCWSTR text, const RECT& rect, CWnd* parent) {
    m_nNotifyMsg = 1126;
    m_bPressed = 0;
    m_bHover = 0;
    if (!CWnd::Create(nullptr, text, 0x56002800, rect, parent, 100001)) return FALSE;
    SetWindowText(text);
    return TRUE;
}

void CPngButton2::SetImage(LPCWSTR path, int count, int vertical) {
    m_strImagePath = path ? path : u"";
    m_nStateCount = count < 1 ? 1 : count;
    m_bVertical = vertical;
    std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(m_strImagePath.GetString()));
    m_nImageWidth = img && img->GetLastStatus() == Gdiplus::Ok ? static_cast<int>(img->GetWidth()) : 0;
    m_nImageHeight = img && img->GetLastStatus() == Gdiplus::Ok ? static_cast<int>(img->GetHeight()) : 0;
}

BOOL CPngButton2::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CPngButton2::PreTranslateMessage(MSG* msg) {
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

void CPngButton2::OnPaint() {
    CPaintDC dc(this);
    int state = 0;
    if (!IsWindowEnabled()) state = m_nStateCount >= 4 ? 3 : 0;
    else if (m_bPressed) state = 2;
    else if (m_bHover) state = 1;
    if (state >= m_nStateCount) state = 0;
    std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(m_strImagePath.GetString()));
    if (img && img->GetLastStatus() == Gdiplus::Ok) {
        const int w = m_bVertical ? m_nImageWidth : m_nImageWidth / m_nStateCount;
        const int h = m_bVertical ? m_nImageHeight / m_nStateCount : m_nImageHeight;
        const int sx = m_bVertical ? 0 : state * w;
        const int sy = m_bVertical ? state * h : 0;
        Gdiplus::Graphics g(&dc);
        g.DrawImage(img.get(), Gdiplus::Rect(0, 0, w, h), sx, sy, w, h, Gdiplus::UnitPixel);
    }
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    CRect rc;
    GetClientRect(&rc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(IsWindowEnabled() ? m_crText : m_crDisabledText);
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    if (old) dc.SelectObject(old);
}

void CPngButton2::OnMouseMove(UINT flags, CPoint point) {
    if (IsWindowVisible()) {
        if (!m_bHover) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
            m_bHover = 1;
            Invalidate(TRUE);
            if (m_tooltip.GetSafeHwnd()) {
                CString tip;
                m_tooltip.GetText(tip, this);
                m_tooltip.UpdateTipText(tip, this);
            }
        }
        CRect rc;
        GetClientRect(&rc);
        if (!rc.PtInRect(point)) {
            // Leaving the button cancels the press; give the mouse back with it so it is not
            // held by a press that can no longer complete.
            if (m_bPressed && GetCapture() == this) ReleaseCapture();
            m_bHover = 0;
            m_bPressed = 0;
            Invalidate(TRUE);
        }
    }
    CWnd::OnMouseMove(flags, point);
}

void CPngButton2::OnLButtonDown(UINT flags, CPoint point) {
    if (IsWindowEnabled()) {
        SetFocus();
        m_bPressed = 1;
        RedrawWindow();
        SetCapture();
    }
    CWnd::OnLButtonDown(flags, point);
}

void CPngButton2::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed && IsWindowEnabled()) {
        ReleaseCapture();
        m_bPressed = 0;
        CRect rc;
        GetClientRect(&rc);
        if (rc.PtInRect(point))
            if (CWnd* parent = GetParent())
                parent->PostMessage(m_nNotifyMsg, static_cast<WPARAM>(GetDlgCtrlID()), 0);
        Invalidate(TRUE);
    }
    CWnd::OnLButtonUp(flags, point);
}

void CPngButton2::OnMouseLeave() {
    m_bHover = 0;
    m_bPressed = 0;
    RedrawWindow();
    CWnd::OnMouseLeave();
}
