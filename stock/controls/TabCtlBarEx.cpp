#include "controls/TabCtlBarEx.h"

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "platform/Brush.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/Rgn.h"

namespace {

int BitmapHeight(CBitmap* b) {
    BITMAP bm{};
    return (b && b->GetSafeHandle() && b->GetBitmap(&bm)) ? bm.bmHeight : 0;
}

// Edges copied at their own width (magenta left out), the one-pixel column after the left edge
// stretched over the middle; source rows from srcY, as many as the destination is high.
void DrawSliced(CDC& dc, CBitmap* bitmap, const CRect& to, int edge, int srcY) {
    BITMAP bm{};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetBitmap(&bm)) return;
    CDC src;
    src.CreateCompatibleDC(&dc);
    CBitmap* old = src.SelectObject(bitmap);
    const int h = to.Height();
    dc.TransparentBlt(to.left, to.top, edge, h, &src, 0, srcY, edge, h, 0xFF00FF);
    dc.StretchBlt(to.left + edge, to.top, to.Width() - 2 * edge, h, &src, edge, srcY, 1, h, SRCCOPY);
    dc.TransparentBlt(to.right - edge, to.top, edge, h, &src, bm.bmWidth - edge, srcY, edge, h, 0xFF00FF);
    src.SelectObject(old);
}

void DrawHalfStretched(CDC& dc, CBitmap* bitmap, bool upper, const CRect& to) {
    BITMAP bm{};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetBitmap(&bm)) return;
    CDC src;
    src.CreateCompatibleDC(&dc);
    CBitmap* old = src.SelectObject(bitmap);
    const int half = bm.bmHeight / 2;
    dc.StretchBlt(to.left, to.top, to.Width(), to.Height(), &src, 0, upper ? 0 : half, bm.bmWidth, half, SRCCOPY);
    src.SelectObject(old);
}

// The rounded tab of style 2: rounded top corners, square bottom.
void TabRegion(CRgn& rgn, const CRect& tab, int captionHeight) {
    CRgn round, square;
    round.CreateRoundRectRgn(tab.left, tab.top, tab.right + 1, tab.bottom, 3, 3);
    square.CreateRectRgn(tab.left, tab.top + captionHeight / 2, tab.right, tab.bottom);
    rgn.CreateRectRgn(0, 0, 0, 0);
    rgn.CombineRgn(&round, &square, RGN_OR);
}

}  // namespace

CTabCtlBarEx::CTabCtlBarEx() {
    m_titleFont.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_normalFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_boldFont.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_pTextFont = &m_normalFont;
    m_pSelFont = &m_boldFont;
}

CTabCtlBarEx::~CTabCtlBarEx() { DestroyWindow(); }

int CTabCtlBarEx::AddItem(LPCWSTR caption, BOOL relayout) {
    m_items.push_back(TabBarItem{caption ? caption : u"", CRect()});
    if (relayout) RecalcLayout();
    return static_cast<int>(m_items.size());
}

void CTabCtlBarEx::SetCurSel(int index) {
    if (index == -1 || index == m_nCurSel) return;
    m_nCurSel = index;
    Invalidate(FALSE);
    if (CWnd* parent = GetParent()) parent->PostMessage(m_nNotifyMsg, static_cast<WPARAM>(index), 0);
}

void CTabCtlBarEx::UseSkinColours(const SkinKinds& kinds) {
    CColorManager* cm = CColorManager::GetInstance();
    m_nStyle = 1;
    m_crText = cm->GetColor(151);
    m_crSelText = cm->GetColor(152);
    m_crBack = cm->GetColor(kinds.ground);
    m_crSelFill = cm->GetColor(kinds.chosenFill);
    m_crSelLine = cm->GetColor(kinds.chosenLine);
    m_crLine = cm->GetColor(kinds.bottomLine);
    m_bBottomLine = 1;
}

int CTabCtlBarEx::HitTest(CPoint point) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].rect.PtInRect(point)) return static_cast<int>(i);
    return -1;
}

void CTabCtlBarEx::RecalcLayout() {
    CRect rc;
    GetClientRect(&rc);
    rc.left += m_nLeftMargin;
    int top;
    if (CBitmap* b = m_pSelImage ? m_pSelImage : m_pTabImage) top = rc.bottom - BitmapHeight(b);
    else if (m_nTabHeight == -1) top = rc.bottom - (m_nStyle == 1 ? 24 : m_nStyle == 2 ? 22 : 20);
    else top = rc.bottom - m_nTabHeight;
    {
        // Only measures; released before the repaint is asked for.
        CClientDC dc(this);
        CFont* old = dc.SelectObject(&m_titleFont);
        int left = rc.left;
        for (TabBarItem& item : m_items) {
            SIZE size{};
            dc.GetTextExtentPoint32(item.caption.GetString(), item.caption.GetLength(), &size);
            const int width = m_nTabWidth == -1 ? size.cx + 10 : m_nTabWidth;
            item.rect = CRect(left, top, left + width, rc.bottom);
            left += width + m_nGap;
        }
        dc.SelectObject(old);
    }
    Invalidate(FALSE);
}

BOOL CTabCtlBarEx::OnEraseBkgnd(CDC*) { return TRUE; }

void CTabCtlBarEx::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CTabCtlBarEx::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    if (m_pBackImage) DrawSliced(dc, m_pBackImage, rc, 4, 0);
    else dc.FillSolidRect(&rc, m_crBack);
    if (m_bBottomLine) {
        CPen line(PS_SOLID, 1, m_crLine);
        CPen* op = dc.SelectObject(&line);
        dc.MoveTo(rc.left, rc.bottom - 1);
        dc.LineTo(rc.right, rc.bottom - 1);
        dc.SelectObject(op);
    }
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(m_pTextFont);
    const bool enabled = IsWindowEnabled() != FALSE;
    for (std::size_t n = 0; n < m_items.size(); ++n) {
        const int i = static_cast<int>(n);
        const CRect tab = m_items[n].rect;
        CRect caption = tab;
        caption.DeflateRect(1, 1);
        if (i == m_nCurSel) {
            if (m_pSelImage) {
                DrawSliced(dc, m_pSelImage, tab, 8, 0);
                dc.SelectObject(m_pSelFont);
            } else if (m_nStyle == 1) {
                CPen line(PS_SOLID, 1, m_crSelLine);
                CPen* op = dc.SelectObject(&line);
                dc.MoveTo(tab.left, tab.bottom - 1);
                dc.LineTo(tab.right, tab.bottom - 1);
                dc.SelectObject(op);
                dc.FillSolidRect(&caption, m_crSelFill);
            } else if (m_nStyle == 2) {
                CRgn rgn;
                TabRegion(rgn, tab, caption.Height());
                CBrush fill(m_crStyle2Fill);
                CBrush frame(m_crLine);
                dc.FillRgn(&rgn, &fill);
                dc.FrameRgn(&rgn, &frame, 1, 1);
                CPen open(PS_SOLID, 1, m_crStyle2Fill);
                CPen* op = dc.SelectObject(&open);
                dc.MoveTo(tab.left + 1, tab.bottom - 1);
                dc.LineTo(tab.right - 1, tab.bottom - 1);
                dc.SelectObject(op);
            } else {
                DrawHalfStretched(dc, m_pIconImage, true, CRect(tab.left, tab.top + 2, tab.left + 12, tab.top + 13));
                caption.left = tab.left + 14;
            }
        } else if (enabled) {
            if (m_pTabImage) {
                const int half = BitmapHeight(m_pTabImage) / 2;
                DrawSliced(dc, m_pTabImage, CRect(tab.left, tab.bottom - half, tab.right, tab.bottom), 8,
                           i == m_nHover ? half : 0);
                dc.SelectObject(m_pTextFont);
            } else if (m_nStyle == 1) {
                dc.FillSolidRect(&caption, m_crBack);
            } else if (m_nStyle == 2) {
                if (i == m_nHover) {
                    CRgn rgn;
                    TabRegion(rgn, tab, caption.Height());
                    CBrush frame(m_crLine);
                    dc.FrameRgn(&rgn, &frame, 1, 1);
                }
            } else {
                DrawHalfStretched(dc, m_pIconImage, false, CRect(tab.left, tab.top + 2, tab.left + 12, tab.top + 13));
                caption.left = tab.left + 14;
            }
        } else if (m_nStyle != 1 && m_nStyle != 2 && !m_pTabImage) {
            caption.left = tab.left + 14;
        }
        if (i != m_nCurSel && m_pTabImage) caption.top = caption.bottom - BitmapHeight(m_pTabImage) / 2 + 3;
        dc.SetTextColor(i == m_nCurSel ? m_crSelText : m_crText);
        dc.DrawText(m_items[n].caption, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc.SelectObject(oldFont);
}

void CTabCtlBarEx::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
        Invalidate(FALSE);
    }
    const int hit = HitTest(point);
    if (hit != m_nHover) {
        m_nHover = hit;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void CTabCtlBarEx::OnMouseLeave() {
    m_bTracking = 0;
    m_nHover = -1;
    Invalidate(FALSE);
    CWnd::OnMouseLeave();
}

void CTabCtlBarEx::OnLButtonDown(UINT flags, CPoint point) {
    if (!IsWindowEnabled()) return;  // a disabled bar ignores the click completely
    SetFocus();
    SetCurSel(m_nHover);
    CWnd::OnLButtonDown(flags, point);
}
