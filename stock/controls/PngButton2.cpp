#include "controls/PngButton2.h"

#include <memory>

#include "platform/Font.h"
#include "platform/GdiPlus.h"
#include "platform/PaintDc.h"

BOOL CPngButton2::Create(LPCWSTR text, const RECT& rect, CWnd* parent) {
    return CreateButton(text, rect, parent, 100001, 1126);
}

void CPngButton2::SetImage(LPCWSTR path, int count, int vertical) {
    m_strImagePath = path ? path : u"";
    m_nStateCount = count < 1 ? 1 : count;
    m_bVertical = vertical;
    std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(m_strImagePath.GetString()));
    m_nImageWidth = img && img->GetLastStatus() == Gdiplus::Ok ? static_cast<int>(img->GetWidth()) : 0;
    m_nImageHeight = img && img->GetLastStatus() == Gdiplus::Ok ? static_cast<int>(img->GetHeight()) : 0;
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
        EnterHover(TRUE);
        if (!IsInside(point)) {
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
    if (IsWindowEnabled()) BeginPress(true);
    CWnd::OnLButtonDown(flags, point);
}

void CPngButton2::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed && IsWindowEnabled()) {
        if (EndPress(point)) NotifyOwner(static_cast<WPARAM>(GetDlgCtrlID()));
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
