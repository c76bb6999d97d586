/*
 * Keeps a scroll range, page and position, draws them as track and thumb, and turns mouse input
 * into scroll messages for the parent. Paging and dragging do not change nPos here: the parent has
 * to answer with SetScrollInfo. During a drag the thumb follows nTrackPos instead, so the parent's
 * updates cannot pull it from under the mouse.
 */
#include "grid/GridScrollBar.h"

#include <algorithm>
#include <iterator>

#include "core/ColorManager.h"
#include "platform/PaintDc.h"

BOOL CGridScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The direction is remembered here because SBS_VERT is removed from the style passed on.
    m_bVertical = (style & SBS_VERT) != 0;
    return CWnd::Create(u"ScrollBar", u"", style & ~SBS_VERT, rect, parent, id);
}

BOOL CGridScrollBar::SetScrollInfo(LPCSCROLLINFO info, BOOL redraw) {
    if (!info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        m_info.nMin = info->nMin;
        m_info.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) m_info.nPage = info->nPage;
    if (info->fMask & SIF_POS) m_info.nPos = info->nPos;
    // The last position still shows a full page: with range 0 to 99 and page 10, top is 90, so a
    // request for 95 ends at 90.
    const int top = std::max(m_info.nMin, m_info.nMax - std::max(static_cast<int>(m_info.nPage) - 1, 0));
    m_info.nPos = std::clamp(m_info.nPos, m_info.nMin, std::max(m_info.nMin, top));
    if (!m_bDragging) m_info.nTrackPos = m_info.nPos;
    if (redraw && GetSafeHwnd()) Invalidate(FALSE);
    return TRUE;
}

BOOL CGridScrollBar::GetScrollInfo(LPSCROLLINFO info) const {
    if (!info) return FALSE;
    const UINT mask = info->fMask;
    *info = m_info;
    // The caller's mask is put back, but all other fields are filled whatever it asked for.
    info->fMask = mask;
    return TRUE;
}

// With a length of 200, range 0 to 99 and page 10, the thumb is 20 long, travel is 180 and span
// 90, so position 45 puts it at 90. A thumb never gets shorter than 12 pixels. A zero page or a
// range of one gives an empty rectangle, which painting and clicks take as no thumb.
CRect CGridScrollBar::GetThumbRect() const {
    CRect client;
    GetClientRect(&client);
    const int length = m_bVertical ? client.Height() : client.Width();
    const int range = m_info.nMax - m_info.nMin + 1;
    if (range <= 1 || length <= 0 || m_info.nPage == 0) return CRect();
    const int page = std::min<int>(static_cast<int>(m_info.nPage), range);
    const int thumb = std::max(12, length * page / range);
    const int travel = std::max(length - thumb, 0);
    const int span = std::max(range - page, 1);
    const int pos = m_bDragging ? m_info.nTrackPos : m_info.nPos;
    const int at = travel * (pos - m_info.nMin) / span;
    return m_bVertical ? CRect(client.left + 2, at, client.right - 2, at + thumb)
                       : CRect(at, client.top + 2, at + thumb, client.bottom - 2);
}

void CGridScrollBar::GetColours(COLORREF (&colour)[4]) const {
    const ScrollBarSkin& skin = GetScrollBarSkin();
    std::copy(std::begin(skin.colour), std::end(skin.colour), std::begin(colour));
    if (!m_bFollowSkin || CColorManager::GetInstance()->m_nSkin == 1) return;
    // On the black skin's lists: a dark track a shade above the list's ground, a grey thumb.
    const COLORREF dark[4] = {0x555555, 0x6E6E6E, 0x2A2A2A, 0x444444};
    std::copy(std::begin(dark), std::end(dark), std::begin(colour));
}

void CGridScrollBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    COLORREF colour[4];
    GetColours(colour);
    dc.FillSolidRect(&client, colour[2]);
    const CRect thumb = GetThumbRect();
    if (thumb.IsRectEmpty()) return;
    // The outline keeps the thumb apart from the track where the two faces share a colour (the
    // grey scheme).
    dc.FillSolidRect(&thumb, m_bDragging ? colour[1] : colour[0]);
    dc.Draw3dRect(&thumb, colour[3], colour[3]);
}

void CGridScrollBar::Notify(UINT code, int pos) {
    CWnd* parent = GetParent();
    if (!parent) return;
    // The message has room for only 16 bits of position; GetTrackPos gives the full value during a
    // drag.
    const WPARAM w = MAKEWPARAM(code, static_cast<WORD>(pos));
    parent->SendMessage(m_bVertical ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CGridScrollBar::OnLButtonDown(UINT, CPoint point) {
    if (!IsWindowEnabled()) return;
    const CRect thumb = GetThumbRect();
    if (thumb.IsRectEmpty()) return;
    if (thumb.PtInRect(point)) {
        m_bDragging = true;
        // Remembering where the thumb was grabbed keeps it from jumping to the pointer on the
        // first move.
        m_nDragOffset = m_bVertical ? point.y - thumb.top : point.x - thumb.left;
        m_info.nTrackPos = m_info.nPos;
        SetCapture();
        return;
    }
    const bool before = m_bVertical ? point.y < thumb.top : point.x < thumb.left;
    Notify(before ? SB_PAGEUP : SB_PAGEDOWN);
    Notify(SB_ENDSCROLL);
}

void CGridScrollBar::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) return;
    CRect client;
    GetClientRect(&client);
    const CRect thumb = GetThumbRect();
    const int length = m_bVertical ? client.Height() : client.Width();
    const int thumbLen = m_bVertical ? thumb.Height() : thumb.Width();
    // At least 1, as it is the divisor below.
    const int travel = std::max(length - thumbLen, 1);
    const int range = m_info.nMax - m_info.nMin + 1;
    const int span = std::max(range - static_cast<int>(m_info.nPage), 0);
    const int at = (m_bVertical ? point.y : point.x) - m_nDragOffset;
    // Reverses GetThumbRect: an offset of 90 with span 90 and travel 180 gives position 45.
    m_info.nTrackPos = m_info.nMin + std::clamp(at, 0, travel) * span / travel;
    Notify(SB_THUMBTRACK, m_info.nTrackPos);
    Invalidate(FALSE);
}

void CGridScrollBar::OnLButtonUp(UINT, CPoint) {
    if (!m_bDragging) return;
    // Cleared before the parent is told, so that its SetScrollInfo call also brings nTrackPos into
    // line and the thumb is drawn from nPos again.
    m_bDragging = false;
    ReleaseCapture();
    Notify(SB_THUMBPOSITION, m_info.nTrackPos);
    Notify(SB_ENDSCROLL);
    Invalidate(FALSE);
}
