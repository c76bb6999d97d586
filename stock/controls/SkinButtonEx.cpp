#include "controls/SkinButtonEx.h"

#include "controls/MemDCLy.h"
#include "platform/Brush.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"

CSkinButtonEx::CSkinButtonEx() { m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体"); }

CSkinButtonEx::~CSkinButtonEx() {
    DestroyWindow();
    m_icon.DeleteObject();
    m_font.DeleteObject();
}

BOOL CSkinButtonEx::Create(LPCWSTR text, const RECT& rect, CWnd* parent) {
    m_nNotifyMsg = 1127;
    m_bPressed = 0;
    m_bHover = 0;
    if (!CWnd::Create(nullptr, text, 0x56002800, rect, parent, 100002)) return 0;
    SetWindowText(text);
    Invalidate(FALSE);
    return 1;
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

BOOL CSkinButtonEx::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CSkinButtonEx::PreTranslateMessage(MSG* msg) {
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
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
        CBrush b(fill);
        CPen p(PS_SOLID, 1, frame);
        CBrush* ob = dc.SelectObject(&b);
        CPen* op = dc.SelectObject(&p);
        dc.Rectangle(&rc);
        dc.SelectObject(ob);
        dc.SelectObject(op);
        BITMAP bm{};
        if (m_bIcon && m_icon.GetSafeHandle() && m_icon.GetBitmap(&bm)) {
            CDC src;
            src.CreateCompatibleDC(&dc);
            CBitmap* old = src.SelectObject(&m_icon);
            dc.TransparentBlt(rc.right - bm.bmWidth - 5, (rc.top + rc.bottom - bm.bmHeight) / 2, bm.bmWidth,
                              bm.bmHeight, &src, 0, 0, bm.bmWidth, bm.bmHeight, 0x3C3C3C);
            src.SelectObject(old);
        }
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
    if (IsWindowEnabled()) {
        SetFocus();
        m_bPressed = 1;
        SetCapture();
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(flags, point);
}

void CSkinButtonEx::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed) {
        ReleaseCapture();
        m_bPressed = 0;
        CRect rc;
        GetClientRect(&rc);
        if (rc.PtInRect(point))
            if (CWnd* parent = GetParent()) parent->PostMessage(m_nNotifyMsg, 0, 0);
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}

void CSkinButtonEx::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bHover) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bHover = 1;
        Invalidate(FALSE);
        if (m_tooltip.GetSafeHwnd()) {
            CString tip;
            m_tooltip.GetText(tip, this);
            m_tooltip.UpdateTipText(tip, this);
        }
    }
    CRect rc;
    GetClientRect(&rc);
    if (!rc.PtInRect(point)) {
        m_bHover = 0;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CSkinButtonEx::OnMouseLeave() {
    m_bHover = 0;
    Invalidate(FALSE);
    CWnd::OnMouseLeave();
}
