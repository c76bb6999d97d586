#include "controls/SkinButtonEx.h"

#include "controls/MemDCLy.h"
#include "platform/PaintDc.h"

CSkinButtonEx::CSkinButtonEx() { m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体"); }

CSkinButtonEx::~CSkinButtonEx() {
    DestroyWindow();
    m_icon.DeleteObject();
    m_font.DeleteObject();
}

BOOL CSkinButtonEx::Create(LPCWSTR text, const RECT& rect, CWnd* parent) {
    return CreateButton(text, rect, parent, 100002, 1127);
}

void CSkinButtonEx::SetImage(HBITMAP bitmap) {
    CBitmap* b = bitmap ? CBitmap::FromHandle(bitmap) : nullptr;
    BITMAP bm{};
    if (!b || !b->GetBitmap(&bm)) return;  // no bitmap: flat mode stays
    m_pImage = b;
    m_nLeftSlice = m_nRightSlice = 8;
    m_nImageWidth = bm.bmWidth;
    m_nStateHeight = bm.bmHeight / 4;
}

void CSkinButtonEx::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    const bool enabled = IsWindowEnabled() != FALSE;
    const int h = m_nStateHeight;
    COLORREF fill = 0x3C3C3C, frame = 0x9F9F9F;
    int sy = 0;
    if (!enabled) {
        fill = 0xF7F3F7;
        frame = 0xCECBCE;
        sy = 3 * h;
    } else if (m_bHover && m_bPressed) {
        fill = 0x282828;
        sy = 2 * h;
    } else if (m_bHover || m_bPressed) {
        fill = 0x5A5A5A;
        sy = h;
    }
    if (!m_pImage) {
        FillFace(dc, rc, frame, fill);
        if (m_bIcon) DrawFaceIcon(dc, rc, &m_icon);
    } else {
        CDC src;
        src.CreateCompatibleDC(&dc);
        CBitmap* old = src.SelectObject(m_pImage);
        if (m_nLeftSlice || m_nRightSlice) {
            dc.FillSolidRect(&rc, m_crSliceFill);
            dc.TransparentBlt(rc.left, rc.top, m_nLeftSlice, rc.Height(), &src, 0, sy, m_nLeftSlice, h, 0xFF00FF);
            dc.StretchBlt(rc.left + m_nLeftSlice, rc.top, rc.Width() - m_nLeftSlice - m_nRightSlice, rc.Height(), &src,
                          m_nLeftSlice, sy, 1, h, SRCCOPY);
            dc.TransparentBlt(rc.right - m_nRightSlice, rc.top, m_nRightSlice, rc.Height(), &src,
                              m_nImageWidth - m_nRightSlice, sy, m_nRightSlice, h, 0xFF00FF);
        } else {
            dc.FillSolidRect(&rc, m_crPlainFill);
            dc.BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &src, 0, sy, SRCCOPY);
        }
        src.SelectObject(old);
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(enabled ? m_crText : m_crDisabledText);
        CFont* old = dc.SelectObject(m_pFont ? m_pFont : &m_font);
        CRect tr = rc;
        UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        if (m_bLeftAlign) {
            format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
            tr.left += 10;
        }
        dc.DrawText(text, &tr, format);
        dc.SelectObject(old);
    }
}

void CSkinButtonEx::OnLButtonDown(UINT flags, CPoint point) {
    if (IsWindowEnabled()) BeginPress(false);
    CWnd::OnLButtonDown(flags, point);
}

void CSkinButtonEx::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed) {
        if (EndPress(point)) NotifyOwner(0);
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}
