/*
 * Lays out a pool of tiles as a grid inside one real window and passes painting, mouse and timer
 * events on to them. RecalcLayout derives columns, rows and the scroll range from the client size
 * and m_nItemCount, then LayoutTiles places the tiles; a scroll changes m_nScrollPos and runs just
 * LayoutTiles. The mouse handlers share m_nHover, set by OnMouseMove, and m_nPressed, set when a
 * button goes down on the hovered tile; both index m_tiles, not the items. Nothing here watches
 * m_tiles, m_nItemCount or the tile size, so RecalcLayout has to be called after they change.
 */
#include "controls/TradeVirtualWnd.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "platform/PaintDc.h"

namespace {
// Both ids stay below 100, where m_nNextTimerId starts, so the host id of a tile timer cannot
// collide with them.
constexpr UINT_PTR kTimerNotify = 1;
constexpr UINT_PTR kTimerCombos = 2;
}  // namespace

CTradeVirtualWnd::CTradeVirtualWnd() = default;

// The window is destroyed while the object is still a CTradeVirtualWnd; in the base destructor,
// messages sent during destruction would no longer reach the overrides of this class.
CTradeVirtualWnd::~CTradeVirtualWnd() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CTradeVirtualWnd::Create(const RECT& rect, CWnd* parent) {
    if (!CreateEx(0, u"KvzTradeVirtualWnd", u"", 0x56002800, rect, parent, kId)) return FALSE;
    RecalcLayout();
    m_scrollBar.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 0, 0), this, kScrollBarId);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (m_scrollBar.GetSafeHwnd()) m_scrollBar.SetScrollInfo(&si, TRUE);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The first layout ran before the scroll bar had a window and so could not show it; this one
    // can.
    RecalcLayout();
    return TRUE;
}

CWnd* CTradeVirtualWnd::NotifyWnd() { return m_pNotifyWnd ? m_pNotifyWnd : GetParent(); }

// Posted, not sent: the owner handles it after the current scroll or resize handler has returned.
// The first parameter is 1 for scrolls and resizes; the second is 0 at once and 1 when
// kTimerNotify fires.
void CTradeVirtualWnd::Notify(WPARAM w, LPARAM l) {
    if (CWnd* n = NotifyWnd()) n->PostMessage(WM_TRADEVIRTUALWND_NOTIFY, w, l);
}

BOOL CTradeVirtualWnd::IsScrollBarShown() const { return m_scrollBar.GetSafeHwnd() && m_scrollBar.IsWindowVisible(); }

void CTradeVirtualWnd::ShowScrollBarCtl(BOOL show) {
    if (!m_scrollBar.GetSafeHwnd()) return;
    if (show) {
        CRect rc;
        GetClientRect(&rc);
        m_scrollBar.MoveWindow(rc.right - kScrollBarWidth, rc.top + m_nScrollBarTop, kScrollBarWidth,
                               rc.bottom - (rc.top + m_nScrollBarTop), TRUE);
        m_scrollBar.ShowWindow(SW_SHOW);
    } else {
        m_scrollBar.ShowWindow(SW_HIDE);
    }
}

// Works in pixels for the scroll range but in whole tiles for the grid. Does nothing without a
// window, so it may be called early.
void CTradeVirtualWnd::RecalcLayout() {
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int usable = rc.Width() - (IsScrollBarShown() ? kScrollBarWidth : 0);
    // One gap precedes each tile and one closes the row: 1000 usable pixels give (1000 - 6) / (242
    // + 6) = 4 columns. At least one column is kept, as the next line divides by it.
    m_nCols = std::max(1, (usable - 6) / (m_nTileWidth + 6));
    m_nRows = m_nItemCount / m_nCols + (m_nItemCount % m_nCols ? 1 : 0);
    // LayoutTiles rounds the position down to a whole row, so the range needs a spare row for the
    // last one to come fully into view. With 5 rows, step 166 and height 400, the greatest
    // position would be 836 - 400 = 436, row 2, and row 4 would end at 498, cut off. A sixth row
    // makes it 1002 - 400 = 602, row 3, and row 4 ends at 332.
    if (m_nRows * (m_nTileHeight + 6) + 6 > rc.Height() && (rc.Height() - 6) % (m_nTileHeight + 6) != 0) ++m_nRows;
    if (m_nRows * m_nTileHeight > rc.Height() && m_scrollBar.GetSafeHwnd()) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        // The write below uses SIF_ALL and so stores nPos too; without reading it first, each
        // layout would send the view back to the top.
        m_scrollBar.GetScrollInfo(&si, SIF_ALL);
        si.fMask = SIF_ALL;
        si.nMin = 0;
        si.nMax = m_nRows * (m_nTileHeight + 6) + 6;
        si.nPage = static_cast<UINT>(rc.Height());
        m_scrollBar.SetScrollInfo(&si, TRUE);
        // Read back because the bar limits the position to the new range, for example after the
        // window has grown.
        m_scrollBar.GetScrollInfo(&si, SIF_ALL);
        m_nVGap = 6;
        m_nScrollPos = std::max(0, si.nPos);
        m_nContentHeight = si.nMax;
        ShowScrollBarCtl(TRUE);
    } else {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        if (m_scrollBar.GetSafeHwnd()) m_scrollBar.SetScrollInfo(&si, TRUE);
        m_nScrollPos = 0;
        m_nContentHeight = rc.Height();
        m_nVGap = 6;
        ShowScrollBarCtl(FALSE);
    }
    // A single row has as many columns as items, so 3 items in a window 4 tiles wide make a grid
    // of 3.
    if (m_nRows == 1) m_nCols = m_nItemCount;
    if (m_nCols > 0) m_nHGap = 6;
    LayoutTiles();
    // OnTimer kills this timer on its first tick. Setting it again restarts the 20 ms, so a burst
    // of layouts ends in one reset of the combo boxes.
    SetTimer(kTimerCombos, 20);
    Invalidate(FALSE);
}

void CTradeVirtualWnd::LayoutTiles() {
    CRect rc(0, 0, 0, 0);
    if (GetSafeHwnd()) GetClientRect(&rc);
    const int step = m_nTileHeight + m_nVGap;
    // Integer division snaps to a whole row: position 400 with step 166 and 4 columns is row 2, so
    // the first item is 8.
    m_nFirstVisible = step > 0 ? m_nCols * (m_nScrollPos / step) : 0;
    std::size_t tile = 0;
    int item = m_nFirstVisible;
    // The column test is needed for the loop to end: with no columns the inner loop would place
    // nothing and tile and item would never advance.
    for (int row = 0; tile < m_tiles.size() && item < m_nItemCount && m_nCols > 0; ++row) {
        const int top = rc.top + m_nVGap + row * step;
        for (int col = 0; col < m_nCols && tile < m_tiles.size() && item < m_nItemCount; ++col, ++tile, ++item) {
            const int left = rc.left + m_nHGap + col * (m_nHGap + m_nTileWidth);
            CVirtualWndBase* t = m_tiles[tile];
            t->m_rect = RECT{left, top, left + m_nTileWidth, top + m_nTileHeight};
            t->OnSize(m_nTileWidth, m_nTileHeight);
            t->ShowWindow(TRUE, TRUE);
        }
    }
    const int placed = static_cast<int>(tile);
    for (; tile < m_tiles.size(); ++tile) {
        // Pool tiles without an item get an empty rectangle, which no point can hit in
        // OnMouseMove.
        m_tiles[tile]->m_rect = RECT{0, 0, 0, 0};
        m_tiles[tile]->ShowWindow(FALSE, TRUE);
    }
    // With nothing placed this is one less than m_nFirstVisible, an empty range.
    m_nLastVisible = m_nFirstVisible + placed - 1;
}

// A negative index clears the selection, while one past the end is ignored and leaves the current
// tile active. The old tile is deactivated before the new one is activated, also when both are the
// same.
void CTradeVirtualWnd::SetCurrentTile(int index) {
    if (index >= static_cast<int>(m_tiles.size())) return;
    if (ValidTile(m_nCurrent)) m_tiles[static_cast<std::size_t>(m_nCurrent)]->Deactivate();
    m_nCurrent = index;
    if (ValidTile(index)) m_tiles[static_cast<std::size_t>(index)]->Activate();
}

void CTradeVirtualWnd::ResetComboSelections() {
    for (CVirtualWndBase* t : m_tiles) {
        for (auto& rec : t->m_controls) {
            if (!rec->wnd || !rec->wnd->GetSafeHwnd() || !rec->shown) continue;
            if (rec->wnd->GetClassName().CompareNoCase(u"ComboBox") != 0) continue;
            // A start of -1 removes the selection from the edit field, which a combo box tends to
            // select when it is resized.
            rec->wnd->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(-1), static_cast<WORD>(-1)));
            rec->wnd->Invalidate(TRUE);
        }
    }
}

// The window has a single tool, id 1. The first call creates the tooltip, later ones replace its
// text, and both end by moving the tool to the given rectangle.
BOOL CTradeVirtualWnd::SetToolTip(const CString& text, const RECT& rect) {
    if (!GetSafeHwnd()) return FALSE;
    if (!m_tooltip.GetSafeHwnd()) {
        if (!m_tooltip.Create(this, TTS_ALWAYSTIP)) return FALSE;
        m_tooltip.AddTool(this, text.GetString(), &rect, 1);
        m_tooltip.SetMaxTipWidth(200);
        m_tooltip.Activate(TRUE);
    } else {
        m_tooltip.UpdateTipText(text.GetString(), this, 1);
    }
    m_tooltip.SetToolRect(this, 1, &rect);
    return TRUE;
}

BOOL CTradeVirtualWnd::ShowTips(BOOL show, const CString& text, const RECT& rect) {
    if (!GetSafeHwnd()) return FALSE;
    // The text is recorded even when there is no popup to show it; that case still returns TRUE.
    m_strTip = show ? text : CString();
    CWnd* popup = m_pTips ? m_pTips->PopupWnd() : nullptr;
    if (!popup || !popup->GetSafeHwnd()) return TRUE;
    if (show) {
        // The rectangle is in the host's client area; the popup is a top-level window.
        CRect r(rect);
        ClientToScreen(&r);
        popup->MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
    }
    m_pTips->ShowTip(show, text, 0);
    return TRUE;
}

// Tiles choose their ids independently, so each timer gets a host id of its own. If two tiles both
// ask for id 1, they get 100 and 101; once 100 is killed it is handed out again before a new
// number is used. m_tileTimers holds plain pointers, so a tile's timers must be killed before the
// tile is deleted.
UINT CTradeVirtualWnd::SetTileTimer(CVirtualWndBase* tile, int id, UINT elapse) {
    if (!tile || !GetSafeHwnd()) return 0;
    int hostId;
    if (!m_freeTimerIds.empty()) {
        hostId = m_freeTimerIds.front();
        m_freeTimerIds.pop_front();
    } else {
        hostId = m_nNextTimerId++;
    }
    tile->m_timers[id] = hostId;
    tile->m_hostTimers[hostId] = id;
    m_tileTimers[static_cast<UINT>(hostId)] = tile;
    SetTimer(static_cast<UINT_PTR>(hostId), elapse);
    return static_cast<UINT>(hostId);
}

void CTradeVirtualWnd::KillTileTimer(CVirtualWndBase* tile, int id) {
    if (!tile) return;
    auto it = tile->m_timers.find(id);
    if (it == tile->m_timers.end()) return;
    // Copied before the erase, which invalidates the iterator.
    const int hostId = it->second;
    tile->m_timers.erase(it);
    tile->m_hostTimers.erase(hostId);
    m_freeTimerIds.push_back(hostId);
    KillTimer(static_cast<UINT_PTR>(hostId));
    m_tileTimers.erase(static_cast<UINT>(hostId));
}

BOOL CTradeVirtualWnd::PreTranslateMessage(MSG* msg) {
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

LRESULT CTradeVirtualWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Inside a dialog this keeps arrow keys, Tab and Enter coming to this window instead of being
    // used for dialog navigation.
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == WM_USER + 100) {
        ResetComboSelections();
        return 0;
    }
    if (message == WM_NCLBUTTONDOWN && GetFocus() != this) SetFocus();
    return CWnd::WindowProc(message, wParam, lParam);
}

void CTradeVirtualWnd::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    if (IsScrollBarShown()) rc.right -= kScrollBarWidth;
    {
        // The strip under the scroll bar is left out of rc. The inner block ends the life of dc
        // before the child controls are repositioned.
        CMemDCLy dc(&paint, rc);
        dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(21));
        for (CVirtualWndBase* t : m_tiles) {
            if (!t->m_bVisible) continue;
            const CPoint saved = dc.GetViewportOrg();
            // With the origin at the tile's corner, Draw can work in tile coordinates; the old
            // origin is put back after each tile.
            dc.SetViewportOrg(t->GetAbsoluteOrigin());
            t->Draw(&dc);
            dc.SetViewportOrg(saved);
        }
    }
    for (CVirtualWndBase* t : m_tiles) t->RepositionChildCtrls();
}

void CTradeVirtualWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    RecalcLayout();
    Notify(1, 0);
    // Each further size or scroll restarts the second, so the delayed notice comes once, after the
    // movement has stopped.
    if (m_bNotifyOnScroll) SetTimer(kTimerNotify, 1000);
}

void CTradeVirtualWnd::SetScrollPosition(int pos) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = pos;
    if (m_scrollBar.GetSafeHwnd()) m_scrollBar.SetScrollInfo(&si, TRUE);
    // Just the lower end is limited here; callers apply the upper limit first.
    m_nScrollPos = std::max(0, pos);
}

void CTradeVirtualWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (!m_scrollBar.GetSafeHwnd()) return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    m_scrollBar.GetScrollInfo(&si, SIF_ALL);
    const int step = m_nTileHeight + m_nVGap;
    int next = si.nPos;
    switch (code) {
    case SB_LINEUP: next = si.nPos - step; break;
    case SB_LINEDOWN: next = si.nPos + step; break;
    case SB_PAGEUP: next = si.nPos - static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: next = si.nPos + static_cast<int>(si.nPage); break;
    case SB_THUMBPOSITION: next = si.nTrackPos; break;
    case SB_THUMBTRACK: next = static_cast<int>(pos); break;
    case SB_TOP: next = 0; break;
    case SB_BOTTOM: next = si.nMax - static_cast<int>(si.nPage); break;
    default: break;
    }
    next = std::max(0, next);
    // The last useful position leaves one full page in view: a range of 1002 with a page of 400
    // stops at 602. The inner max keeps the limit at 0 when the content is shorter than the page.
    next = std::min(next, std::max(0, si.nMax - static_cast<int>(si.nPage)));
    const int old = m_nScrollPos;
    SetScrollPosition(next);
    LayoutTiles();
    Invalidate(FALSE);
    // Shifts of less than 3 pixels are laid out but not reported.
    if (std::abs(m_nScrollPos - old) >= 3) {
        Notify(1, 0);
        if (m_bNotifyOnScroll) SetTimer(kTimerNotify, 1000);
    }
}

BOOL CTradeVirtualWnd::OnMouseWheel(UINT flags, short delta, CPoint screenPoint) {
    if (m_scrollBar.GetSafeHwnd()) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        m_scrollBar.GetScrollInfo(&si, SIF_ALL);
        // A wheel notch is 120 and positive when turned away from the user, so a delta of -120
        // moves one row down, from 166 to 332 at step 166.
        int next = si.nPos - (m_nTileHeight + m_nVGap) * (delta / 120);
        // The upper limit comes first: it is negative when the page exceeds the range, and the
        // lower limit then brings the result back to nMin.
        next = std::min(next, si.nMax - static_cast<int>(si.nPage));
        next = std::max(next, si.nMin);
        const int old = m_nScrollPos;
        SetScrollPosition(next);
        if (std::abs(m_nScrollPos - old) > 2) {
            LayoutTiles();
            Invalidate(FALSE);
            Notify(1, 0);
            if (m_bNotifyOnScroll) SetTimer(kTimerNotify, 1000);
        }
    }
    return CWnd::OnMouseWheel(flags, delta, screenPoint);
}

void CTradeVirtualWnd::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bTracking) {
        // Windows reports the mouse leaving once per request, so OnMouseLeave clears m_bTracking
        // and the next move asks again.
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    if (m_tiles.empty() || m_nCols <= 0) {
        CWnd::OnMouseMove(flags, point);
        return;
    }
    // The grid cell comes from division, and the rectangle test then rejects the gaps. With 4
    // columns, (520, 200) gives 4 * (200 / 166) + 520 / 248 = 6, whose tile spans 502 to 744
    // across, a hit. (500, 200) also gives 6 but lies left of 502, so hit becomes -1.
    int hit = m_nCols * (point.y / (m_nVGap + m_nTileHeight)) +
              std::min(point.x / (m_nTileWidth + m_nHGap), m_nCols - 1);
    if (!ValidTile(hit) || !PtInRect(&m_tiles[static_cast<std::size_t>(hit)]->m_rect, point)) hit = -1;
    if (hit != m_nHover) {
        const int old = m_nHover;
        m_nHover = hit;
        if (ValidTile(old)) {
            m_tiles[static_cast<std::size_t>(old)]->OnMouseLeave();
            if (ValidTile(hit)) m_tiles[static_cast<std::size_t>(hit)]->OnMouseEnter();
        }
    }
    if (ValidTile(m_nHover)) {
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nHover)];
        const POINT local = t->HostToLocal(point.x, point.y);
        t->OnMouseMove(local.x, local.y);
    }
    if (ValidTile(m_nPressed) && m_pDragHandler && m_pDragHandler->IsDragging()) {
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nPressed)];
        CRect r(t->m_rect);
        // The drag handler works in screen coordinates, so both the pressed tile's rectangle and
        // the point are converted.
        ClientToScreen(&r);
        r.DeflateRect(1, 1);
        CPoint screen = point;
        ClientToScreen(&screen);
        m_pDragHandler->MoveDrag(screen.x, screen.y, r);
    }
    CWnd::OnMouseMove(flags, point);
}

void CTradeVirtualWnd::OnMouseLeave() {
    m_bTracking = 0;
    if (ValidTile(m_nHover)) {
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nHover)];
        m_nHover = -1;
        t->OnMouseLeave();
    }
    m_nHover = -1;
}

// The tile comes from m_nHover, as the last move left it, not from the point. The capture makes
// the button-up arrive here even when the mouse has left the window.
void CTradeVirtualWnd::OnLButtonDown(UINT flags, CPoint point) {
    if (GetFocus() != this) SetFocus();
    if (ValidTile(m_nHover)) {
        SetCapture();
        m_nPressed = m_nHover;
        SetCurrentTile(m_nHover);
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nHover)];
        const POINT local = t->HostToLocal(point.x, point.y);
        t->OnLButtonDown(local.x, local.y);
        if (t->CanDragFrom(local.x, local.y) && m_pDragHandler) {
            CPoint screen = point;
            ClientToScreen(&screen);
            m_pDragHandler->BeginDrag(screen.x, screen.y, local.x, local.y);
        }
    }
    CWnd::OnLButtonDown(flags, point);
}

void CTradeVirtualWnd::OnLButtonUp(UINT flags, CPoint point) {
    if (ValidTile(m_nPressed)) {
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nPressed)];
        const POINT local = t->HostToLocal(point.x, point.y);
        t->OnLButtonUp(local.x, local.y);
        m_nPressed = -1;
        // The drag ends where the button came up, before the capture goes (losing it ends a drag
        // at the cursor).
        if (m_pDragHandler && m_pDragHandler->IsDragging()) {
            CPoint screen = point;
            ClientToScreen(&screen);
            m_pDragHandler->EndDrag(screen.x, screen.y, 0);
        }
        ::ReleaseCapture();
    }
    CWnd::OnLButtonUp(flags, point);
}

// Another window can take the capture with no button-up following. The message carries no point,
// so the cursor position is used.
void CTradeVirtualWnd::OnCaptureChanged(CWnd* wnd) {
    if (m_pDragHandler && m_pDragHandler->IsDragging()) {
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        m_pDragHandler->EndDrag(cursor.x, cursor.y, 0);
    }
    CWnd::OnCaptureChanged(wnd);
}

void CTradeVirtualWnd::OnRButtonDown(UINT flags, CPoint point) {
    // Refreshes m_nHover for this very point before the tile is chosen.
    OnMouseMove(flags, point);
    if (ValidTile(m_nHover)) {
        SetCapture();
        m_nPressed = m_nHover;
        SetCurrentTile(m_nHover);
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nHover)];
        const POINT local = t->HostToLocal(point.x, point.y);
        t->OnRButtonDown(local.x, local.y);
    }
    CRect rc;
    GetClientRect(&rc);
    if (IsScrollBarShown()) rc.right -= kScrollBarWidth;
    if (rc.PtInRect(point)) {
        NMHDR hdr{};
        hdr.hwndFrom = m_hWnd;
        hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        hdr.code = NM_RCLICK;
        // The parent is told of right clicks beside the tiles too. hdr lives on the stack, so this
        // has to be sent, not posted.
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&hdr));
    }
}

void CTradeVirtualWnd::OnRButtonUp(UINT flags, CPoint point) {
    if (ValidTile(m_nPressed)) {
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nPressed)];
        const POINT local = t->HostToLocal(point.x, point.y);
        t->OnRButtonUp(local.x, local.y);
        m_nPressed = -1;
        ::ReleaseCapture();
    }
    CWnd::OnRButtonUp(flags, point);
}

void CTradeVirtualWnd::OnLButtonDblClk(UINT flags, CPoint point) {
    if (ValidTile(m_nHover)) {
        SetCurrentTile(m_nHover);
        CVirtualWndBase* t = m_tiles[static_cast<std::size_t>(m_nHover)];
        const POINT local = t->HostToLocal(point.x, point.y);
        t->OnLButtonDblClk(local.x, local.y);
        // The receiver gets the address of the local pointer t, a CVirtualWndBase**, valid just
        // during this call; it must be sent and must not be kept.
        if (t->IsOnEmptyArea(local.x, local.y))
            if (CWnd* n = NotifyWnd()) n->SendMessage(WM_TRADEVIRTUALWND_NOTIFY, 0, reinterpret_cast<LPARAM>(&t));
    }
    CWnd::OnLButtonDblClk(flags, point);
}

BOOL CTradeVirtualWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (ValidTile(m_nHover) && m_tiles[static_cast<std::size_t>(m_nHover)]->OnSetCursor(wnd, hitTest, message)) return TRUE;
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CTradeVirtualWnd::OnTimer(UINT_PTR id) {
    if (id == kTimerNotify) {
        KillTimer(kTimerNotify);
        if (m_bNotifyOnScroll) Notify(1, 1);
        return;
    }
    if (id == kTimerCombos) {
        KillTimer(kTimerCombos);
        ResetComboSelections();
        return;
    }
    auto it = m_tileTimers.find(static_cast<UINT>(id));
    // A tick that was already queued when its timer was killed finds no entry and is dropped.
    if (it == m_tileTimers.end()) return;
    auto own = it->second->m_hostTimers.find(static_cast<int>(id));
    if (own != it->second->m_hostTimers.end()) it->second->OnTimer(static_cast<UINT>(own->second));
}
