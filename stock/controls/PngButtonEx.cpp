#include "controls/PngButtonEx.h"

#include <algorithm>
#include <cstdlib>

#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"
#include "platform/Rgn.h"

CImageObj* SkinHoverImage = nullptr;

namespace {
COLORREF Brighten(COLORREF c) {
    auto up = [](int v) { return static_cast<BYTE>(std::min(255, v + 50)); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}
}  // namespace

CPngButtonEx::CPngButtonEx() {
    m_frameBrush.CreateSolidBrush(0x4C4C4C);
    // Every desktop we run on is newer than the old systems that lacked the YaHei face.
    m_font.CreateFont(20, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"微软雅黑");
    m_pFont = &m_font;
}

CPngButtonEx::~CPngButtonEx() {
    DestroyWindow();
    m_image.Release();
}

BOOL CPngButtonEx::Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg) {
    return CreateButton(text, rect, parent, id, notifyMsg);
}

BOOL CPngButtonEx::EnableWindow(BOOL enable) {
    const BOOL previous = CWnd::EnableWindow(enable);
    if (enable && m_hWnd) {
        POINT pt{};
        ::GetCursorPos(&pt);
        if (::WindowFromPoint(pt) == m_hWnd) {
            ScreenToClient(&pt);
            PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        }
    }
    Invalidate(FALSE);
    return previous;
}

// A window of our own keeps a new text without repainting; the caption is drawn from it, so a
// button whose caption changes (an order window going back from its result) must repaint.
LRESULT CPngButtonEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CClickTrackButton::WindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT && m_hWnd) Invalidate(FALSE);
    return result;
}

BOOL CPngButtonEx::SetToolTip(LPCWSTR text, int delay) {
    if (!m_hWnd) return FALSE;
    m_bOwnerTip = true;
    ShowTip(text, delay);
    return TRUE;
}

void CPngButtonEx::ShowTip(LPCWSTR text, int delay) {
    if (!m_tooltip.GetSafeHwnd()) {
        m_tooltip.Create(this, TTS_ALWAYSTIP);
        m_tooltip.AddTool(this, text ? text : u"");
        m_tooltip.SetMaxTipWidth(200);
        m_tooltip.Activate(TRUE);
    } else {
        m_tooltip.UpdateTipText(text ? text : u"", this);
    }
    m_tooltip.SetDelayTime(TTDT_AUTOMATIC, delay);
}

void CPngButtonEx::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    const bool enabled = IsWindowEnabled() != FALSE;
    dc.FillSolidRect(&rc, (m_bFrame && m_bPressed) ? m_crPressedBack : m_crBack);
    if (m_bSwatch) {
        CRect sw = rc;
        sw.right -= 12;
        sw.DeflateRect(3, 3);
        dc.FillSolidRect(&sw, m_crSwatch);
    } else {
        int state = PIC_NORMAL;
        if (!enabled) state = PIC_DISABLED;
        else if (m_bToggle) state = m_bOn ? PIC_PRESSED : PIC_NORMAL;
        else if (m_bPressed) state = PIC_PRESSED;
        else if (m_bHover) state = PIC_HOVER;
        m_image.DrawPng(&dc, rc, state);
    }
    if (m_bFrame) dc.FrameRect(&rc, &m_frameBrush);
    if (m_bArrow) {
        const int m = rc.top + (rc.Height() - 4) / 2;
        const int l = rc.right - 12, r = rc.right - 4;
        POINT pts[3] = {{l, m}, {r, m}, {(l + r) / 2, m + 4}};
        CRgn rgn;
        rgn.CreatePolygonRgn(pts, 3, ALTERNATE);
        CBrush fill(m_bHover ? Brighten(m_crArrowFill) : m_crArrowFill);
        CBrush outline(m_bHover ? Brighten(m_crArrowOutline) : m_crArrowOutline);
        dc.FillRgn(&rgn, &fill);
        dc.FrameRgn(&rgn, &outline, 1, 1);
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty() && !m_bSwatch) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(enabled ? m_crText : m_crDisabledText);
        CFont* old = dc.SelectObject(m_pFont ? m_pFont : &m_font);
        dc.SetTextCharacterExtra(m_nCharExtra);
        CRect tr = rc;
        UINT format;
        if (m_bLeftAlign) {
            tr.left += 10;
            format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        } else {
            format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        }
        // The caption stops where the arrow begins.
        if (m_bArrow) tr.right -= 12;
        // A caption too long for the button in this language ends in "…" at the button's own size;
        // the whole text is the tooltip.
        const bool cut = dc.GetTextExtent(text).cx > tr.Width();
        if (!m_bOwnerTip && cut != m_bCaptionCut) ShowTip(cut ? text.GetString() : u"", 500);
        m_bCaptionCut = cut;
        dc.DrawText(text, &tr, format);
        dc.SelectObject(old);
    }
    if (m_bHoverOverlay && m_bHover && SkinHoverImage && SkinHoverImage->IsValid()) {
        CRect ov = rc;
        ov.right -= 1;
        SkinHoverImage->DrawPng(&dc, ov, PIC_NORMAL);
    }
}

void CPngButtonEx::OnLButtonDown(UINT flags, CPoint point) {
    if (IsWindowEnabled()) BeginPress(true);
    CWnd::OnLButtonDown(flags, point);
}

void CPngButtonEx::OnClickCompleted() { m_bOn = !m_bOn; }

void CPngButtonEx::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed && IsWindowEnabled()) {
        // Only a click that ends over the control counts: a release outside cancels it and
        // changes nothing.
        if (EndPress(point)) {
            OnClickCompleted();
            NotifyOwner(static_cast<WPARAM>(GetDlgCtrlID()));
        }
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}

// A disabled button takes no hover; leaving the face clears the hover without a repaint.
void CPngButtonEx::OnMouseMove(UINT flags, CPoint point) {
    if (IsWindowEnabled()) {
        EnterHover(TRUE);
        if (!IsInside(point)) m_bHover = 0;
    }
    CWnd::OnMouseMove(flags, point);
}

void CPngButtonEx::OnMouseLeave() {
    m_bHover = 0;
    Invalidate(TRUE);
    CWnd::OnMouseLeave();
}
