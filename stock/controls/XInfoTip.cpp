/*
 * Drives the tip from two timers. Show stores text and anchor and arms the show timer; when it
 * fires, OnTimer measures the text, cuts the window to the balloon region, places it at the anchor
 * and starts polling the cursor. OnPaint fills and frames that same region from m_rgn, so text,
 * icon and font should be set before the show timer fires: the shape is not rebuilt until the next
 * Show.
 */
#include "controls/XInfoTip.h"

#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Font.h"
#include "platform/PaintDc.h"
#include "platform/SysColor.h"
#include "platform/WindowRgn.h"

namespace {
constexpr UINT_PTR kShowTimer = 100;
constexpr UINT_PTR kWatchTimer = 101;
}  // namespace

CXInfoTip::CXInfoTip() = default;
CXInfoTip::~CXInfoTip() { DestroyWindow(); }

BOOL CXInfoTip::Create(CWnd* parent) {
    if (!CreateEx(0, u"XInfoTip", u"", WS_POPUP, CRect(0, 0, 0, 0), parent, 0)) return FALSE;
    m_pFont = CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    return TRUE;
}

void CXInfoTip::SetIcon(HICON icon) {
    m_hIcon = icon;
    BITMAP bm{};
    CBitmap* b = icon ? CBitmap::FromHandle(reinterpret_cast<HBITMAP>(icon)) : nullptr;
    if (b && b->GetBitmap(&bm)) {
        m_nIconWidth = bm.bmWidth & 0xFF;
        m_nIconHeight = bm.bmHeight & 0xFF;
        if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    } else {
        m_nIconWidth = m_nIconHeight = 0;
    }
}

void CXInfoTip::Show(const CString& text, POINT anchor) {
    m_strText = text;
    m_ptAnchor = anchor;
    // Setting a running timer id again restarts it, so with repeated calls the delay starts over
    // and the last text and anchor win.
    m_nTimer = SetTimer(kShowTimer, static_cast<UINT>(m_nShowDelay));
}

void CXInfoTip::AddTool(HWND window, const CString& text, HICON icon) { m_tools[window] = TipToolInfo{text, icon}; }

// A text of 100 x 16 without icon gives a body of 124 x 36 and a pointer with its tip at (112,
// 51). A 32 x 32 icon widens the body to 161 and leaves the height at 36.
void CXInfoTip::BuildRegion(CDC* dc, CRgn& rgn, CSize& body) const {
    CRect rc(0, 0, 0, 0);
    CFont* old = (dc && m_pFont) ? dc->SelectObject(m_pFont) : nullptr;
    if (dc && !m_strText.IsEmpty()) dc->DrawText(m_strText, &rc, DT_CALCRECT);
    if (old) dc->SelectObject(old);
    rc.InflateRect(12, 10);
    if (m_hIcon) {
        rc.right += m_nIconWidth + 5;
        if (rc.Height() < m_nIconHeight) rc.bottom = rc.top + m_nIconHeight;
    }
    const int w = rc.Width(), h = rc.Height();
    CRgn round, pointer;
    round.CreateRoundRectRgn(0, 0, w, h, 12, 10);
    // The pointer's upper edge lies 10 pixels inside the body, so the union is one connected
    // shape.
    const POINT tri[3] = {{w - 12, h - 10}, {w - 12, h + 15}, {w - 37, h - 10}};
    pointer.CreatePolygonRgn(tri, 3, ALTERNATE);
    rgn.DeleteObject();
    // CombineRgn needs an existing destination region, hence the empty one.
    rgn.CreateRectRgn(0, 0, 0, 0);
    rgn.CombineRgn(&round, &pointer, RGN_OR);
    body = CSize(w, h);
}

void CXInfoTip::OnTimer(UINT_PTR id) {
    if (id == kShowTimer) {
        KillTimer(kShowTimer);
        CSize body;
        {
            CClientDC dc(this);
            BuildRegion(&dc, m_rgn, body);
        }
        // The window gets a copy because OnPaint still needs m_rgn.
        CRgn shape;
        shape.CreateRectRgn(0, 0, 0, 0);
        shape.CopyRgn(&m_rgn);
        SetWindowRgn(m_hWnd, shape, TRUE);
        // The pointer's tip, (w - 12, h + 15) in the window, goes exactly on the anchor.
        SetWindowPos(nullptr, m_ptAnchor.x - body.cx + 12, m_ptAnchor.y - body.cy - 15, body.cx, body.cy + 25,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_nTimer = SetTimer(kWatchTimer, 500);
        return;
    }
    if (id == kWatchTimer) {
        POINT pt{};
        ::GetCursorPos(&pt);
        // One pixel of movement is enough to hide the tip, noticed at the next 500 ms tick.
        if (pt.x != m_ptAnchor.x || pt.y != m_ptAnchor.y) {
            KillTimer(kWatchTimer);
            m_nTimer = 0;
            ShowWindow(SW_HIDE);
        }
        return;
    }
    CWnd::OnTimer(id);
}

void CXInfoTip::OnPaint() {
    CPaintDC dc(this);
    CBrush window(GetSysColor(COLOR_WINDOW));
    CBrush scroll(GetSysColor(COLOR_SCROLLBAR));
    CBrush text(GetSysColor(COLOR_WINDOWTEXT));
    if (m_rgn.GetSafeHandle()) {
        dc.FillRgn(&m_rgn, &window);
        // The wide frame goes first; the thin one then covers its outer edge.
        dc.FrameRgn(&m_rgn, &scroll, 3, 3);
        dc.FrameRgn(&m_rgn, &text, 1, 1);
    }
    CRect rc;
    GetClientRect(&rc);
    rc.top += 10;
    // With an icon: 12 margin, icon width and 5 gap, matching the extra width in BuildRegion.
    rc.left += m_hIcon ? m_nIconWidth + 17 : 12;
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_strText, &rc, 0);
    if (old) dc.SelectObject(old);
    if (m_hIcon) dc.DrawIcon(12, 10, m_hIcon);
}

void CXInfoTip::OnDestroy() {
    KillTimer(kShowTimer);
    KillTimer(kWatchTimer);
    m_nTimer = 0;
    CWnd::OnDestroy();
}
