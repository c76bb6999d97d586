// Mouse, keyboard, timers and the window procedure of the grid.
#include <algorithm>

#include "grid/DragShowWnd.h"
#include "grid/ExtraTextTip.h"
#include "grid/GridCtrl.h"
#include "grid/TitleTip.h"
#include "platform/ClipboardText.h"
#include "platform/Cursor.h"
#include "platform/Keyboard.h"
#include "platform/PaintDc.h"

namespace {

constexpr UINT kWmGetDlgCode = 0x0087;
constexpr UINT kWmImeChar = 0x0286;
constexpr UINT kDlgcWantArrows = 0x0001;
constexpr UINT kDlgcWantTab = 0x0002;
constexpr UINT kDlgcWantChars = 0x0080;

// The high bit of GetKeyState tells whether the key is down. The low toggle bit is masked out, so
// a key that was merely pressed earlier does not count.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// Cases that return consume the message, while those that break also pass it on to CWnd.
LRESULT CGridCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kWmGetDlgCode: return OnGetDlgCode();
    case 0x0015:  // WM_SYSCOLORCHANGE
        OnSysColorChange();
        break;
    case WM_SETFONT: {
        LOGFONT lf{};
        // The font is passed on as a LOGFONT description, not as the caller's handle. A handle
        // that yields no description leaves the current font in place.
        if (CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(wParam)); font && font->GetLogFont(&lf)) SetFont(&lf);
        return 0;
    }
    case WM_GETFONT: {
        CFont* font = GetDefaultCell(FALSE, FALSE)->GetFontObject();
        return font ? reinterpret_cast<LRESULT>(font->GetSafeHandle()) : 0;
    }
    case kWmImeChar:
        // An input method character opens the editor under nearly the same conditions as in
        // OnChar. The message is consumed because default processing would turn it into WM_CHAR,
        // and the same character would then arrive a second time.
        if (!KeyDown(VK_CONTROL) && m_nMouseMode == 0 && wParam != VK_ESCAPE)
            OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSELEAVE: {
        // A TrackMouseEvent request ends once the leave message is delivered. Clearing the flag
        // lets the next OnMouseMove ask for a new one.
        if (m_bTracking) m_bTracking = FALSE;
        if (IsValid(m_idHoverCell)) {
            CGridCellBase* cell = GetCell(m_idHoverCell.row, m_idHoverCell.col);
            CRect rect;
            // Only a cell with a skin background is told about the leave here, but the hover cell
            // is forgotten in either case, so the next entry counts as new.
            if (cell && cell->GetSkinBk() && GetCellRect(m_idHoverCell, &rect)) cell->OnMouseLeave(GetSafeHwnd(), &rect);
            m_idHoverCell = CCellID();
        }
        break;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CGridCtrl::PreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    // A visible title tip sees the message first and can swallow it, in which case neither the
    // extra tip nor the grid gets it.
    if (m_pTitleTip && m_pTitleTip->IsShown() && m_pTitleTip->FilterMessage(msg)) return TRUE;
    if (msg->hwnd == GetSafeHwnd() && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST && m_pExtraTip) {
        const CCellID cell = GetCellFromPt(CPoint(msg->lParam));
        const CGridCellBase* c = GetCell(cell.row, cell.col);
        // Mouse messages reach the extra tip only over a cell that has text for it.
        if (c && c->HasExtraText() && !c->GetExtraText().IsEmpty()) m_pExtraTip->RelayEvent(msg);
    }
    if (msg->hwnd == GetSafeHwnd() && msg->message == WM_MOUSELEAVE) {
        // The end of any drag when the mouse leaves the grid.
        CPoint p(msg->lParam);
        // Releasing the capture makes Windows send WM_CAPTURECHANGED at once, so OnCaptureChanged
        // may already have stopped the timer and the column drag. The tests that follow cover the
        // case where the grid did not hold the capture.
        if (GetCapture() == this) ReleaseCapture();
        if (m_nTimerID) {
            KillTimer(m_nTimerID);
            m_nTimerID = 0;
        }
        EndColumnDrag(p);
        if (m_pDragHandler && m_pDragHandler->IsDragging()) {
            CPoint s = p;
            ClientToScreen(&s);
            m_pDragHandler->EndDrag(s.x, s.y, FALSE);
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

void CGridCtrl::OnTimer(UINT_PTR id) {
    switch (id) {
    case GRID_TIMER_MARK: ClearMarks(); break;
    case GRID_TIMER_REQUEST:
        // The timer is stopped before the request, which makes it a one-shot. The row count leaves
        // out the fixed rows: 21 rows with 1 fixed row ask for 20.
        KillTimer(GRID_TIMER_REQUEST);
        RequestRows(m_nFirstRowNumber, m_nRows - m_nFixedRows);
        break;
    case GRID_TIMER_SELECT: OnSelectionTimer(); break;
    default: CWnd::OnTimer(id); break;
    }
}

// Keeps a selection growing while the button is held outside the scrolling area. A resting mouse
// sends no move messages, so the cursor position is polled. Each tick sends an arrow key to move
// and scroll by one step, then extends the selection to the cell at that edge. OnKeyDown leaves
// the selection alone while m_nMouseMode is not 0, so the two do not compete.
void CGridCtrl::OnSelectionTimer() {
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CRect client;
    GetClientRect(&client);
    const int fixedH = GetFixedRowHeight(), fixedW = GetFixedColumnWidth();
    // The mouse mode decides what grows: 1 selects all cells, 3 whole rows and 4 a block of cells.
    // In other modes the tick just moves and scrolls.
    const auto extend = [&](CPoint at) {
        const CCellID cell = GetCellFromPt(at);
        if (!IsValid(cell)) return;
        if (m_nMouseMode == 1)
            SelectAllCells();
        else if (m_nMouseMode == 3)
            SelectRows(cell);
        else if (m_nMouseMode == 4)
            SelectCells(cell);
    };
    // The vertical tests come first, so a cursor beyond a corner scrolls up or down and not
    // sideways.
    if (pt.y > client.bottom) {
        SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        // The point is pulled back inside the client area because a position outside it has no
        // cell to extend to. With a client area 300 wide and 200 high, a cursor at (340, 250) is
        // looked up at (299, 199).
        extend(CPoint(std::clamp<int>(pt.x, client.left, client.right - 1), client.bottom - 1));
    } else if (pt.y < fixedH) {
        SendMessage(WM_KEYDOWN, VK_UP, 0);
        // One pixel below the fixed rows lies in the first scrolling row in view, so the header
        // itself is not hit.
        extend(CPoint(std::clamp<int>(pt.x, client.left, client.right - 1), fixedH + 1));
    } else if (pt.x > client.right) {
        SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        extend(CPoint(client.right - 1, std::clamp<int>(pt.y, client.top, client.bottom - 1)));
    } else if (pt.x < fixedW) {
        SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        extend(CPoint(fixedW + 1, std::clamp<int>(pt.y, client.top, client.bottom - 1)));
    }
}

UINT CGridCtrl::OnGetDlgCode() {
    UINT code = kDlgcWantArrows | kDlgcWantChars;
    // Inside a dialog, Tab would normally move between controls. It is claimed only when the grid
    // handles it, and Ctrl+Tab stays with the dialog.
    if (m_bHandleTabKey && !KeyDown(VK_CONTROL)) code |= kDlgcWantTab;
    return code;
}

// ---- Mouse ---------------------------------------------------------------------------------

void CGridCtrl::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    m_ptClickDown = point;
    m_bLMouseButtonDown = TRUE;
    // The pressed cell is stored even when it is invalid, because OnLButtonUp and OnLButtonDblClk
    // test it to see whether the press hit a cell.
    m_idClickDown = GetCellFromPt(point);
    if (!IsValid(m_idClickDown)) return;
    const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;

    if (shift) {
        // Shift extends from the existing anchor, or from the current cell when there is none yet.
        // A plain press makes the pressed cell the new anchor.
        if (!IsValid(m_idSelectionStart)) m_idSelectionStart = m_idCurrentCell;
    } else {
        m_idSelectionStart = m_idClickDown;
    }

    // EndEditing works on m_idCurrentCell, so it has to run before SetFocusCell moves the focus to
    // the pressed cell.
    EndEditing();
    CGridCellBase* cell = GetCell(m_idClickDown.row, m_idClickDown.col);
    CRect cellRect;
    GetCellRect(m_idClickDown, &cellRect);
    bool onText = false;
    if (cell) {
        cell->OnClickDown(CPoint(point.x - cellRect.left, point.y - cellRect.top), GetSafeHwnd(), &cellRect);
        CRect textRect = cellRect;
        cell->GetTextRect(&textRect);
        onText = textRect.PtInRect(point) != FALSE;
    }

    // A press on the text of an editable cell selects it now and opens the editor on release. Mode
    // 3 or 4 is set for the OnSelecting call, then mode 10 tells OnLButtonUp what to do. This path
    // takes no capture and starts no timer, so no drag follows.
    if (!m_bEditNeedDblClick && !ctrl && onText && IsCellEditable(m_idClickDown)) {
        SetFocusCell(m_idClickDown);
        m_nMouseMode = m_bListMode ? 3 : 4;
        OnSelecting(m_idClickDown);
        m_nMouseMode = 10;
        return;
    }

    // Mode 8 was set by OnMouseMove while hovering. The hit test is repeated for a press that no
    // such move preceded.
    const bool overDivider = m_nMouseMode == 8 || (m_bAllowColumnResize && IsOverColumnDivider(point));
    if (IsCellSelected(m_idClickDown.row, m_idClickDown.col)) {
        SetFocusCell(m_idClickDown);
        // Ctrl on an already selected cell is finished here. Returning before SetCapture means
        // that no drag or selection timer starts from this press.
        if (ctrl) {
            if (m_bListMode)
                SelectRows(m_idClickDown, TRUE, FALSE);
            else
                SelectCells(m_idClickDown, TRUE, FALSE);
            return;
        }
    } else if (!overDivider && m_idClickDown.row < m_nFixedRows) {
        SetFocusCell(-1, -1);
    }

    // With the capture, moves and the release still arrive when the mouse is outside the window.
    SetCapture();
    if (m_nMouseMode == 8 || (m_nMouseMode == 0 && overDivider)) {
        // Column sizing (mode 9).
        m_nMouseMode = 9;
        CRect client;
        GetClientRect(&client);
        int col = m_idClickDown.col;
        CRect rect;
        GetCellRect(m_idClickDown, &rect);
        const int last = m_nCols - 1;
        CRect lastRect;
        // A last column narrower than the capture range would be hard to grab, so a press near its
        // right edge picks it directly.
        if (GetColumnWidth(last) < m_nResizeCaptureRange && GetCellRect(0, last, &lastRect) &&
            std::abs(point.x - lastRect.right) < m_nResizeCaptureRange) {
            col = last;
        } else if (point.x - rect.left < m_nResizeCaptureRange && col > 0) {
            // A press just right of a divider lies in the next column but sizes the one before it.
            // Hidden columns are passed over: a press at the left edge of column 4 with column 3
            // hidden sizes column 2.
            --col;
            while (col > 0 && GetColumnWidth(col) <= 0) --col;
        }
        m_nResizeCol = col;
        // m_nLastSizeX remembers where the sizing line was drawn. The line is painted by inverting
        // pixels, so inverting the same strip again removes it.
        m_nLastSizeX = point.x;
        CClientDC dc(this);
        CRect line(point.x, client.top, point.x + 2, client.bottom);
        dc.InvertRect(&line);
        CPoint origin;
        GetCellOrigin(0, col, &origin);
        // The clip keeps the cursor to the right of the column's left edge while sizing.
        // ClipCursor works in screen coordinates, hence the conversion, and OnLButtonUp lifts the
        // clip again.
        CRect clip(origin.x + 1, client.top, origin.x + client.Width() - GetFixedColumnWidth() + 1, client.bottom);
        ClientToScreen(&clip);
        ::ClipCursor(&clip);
        return;
    }

    SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_SELCHANGING);
    m_PrevSelectedCellMap.clear();
    // The selection so far is kept only for a Ctrl press. Otherwise the map stays empty and
    // nothing is carried over into the new selection.
    if (ctrl) m_PrevSelectedCellMap = m_SelectedCellMap;

    // The row is tested first, so the corner where fixed rows and columns meet counts as a header
    // row click.
    if (m_idClickDown.row < m_nFixedRows) {
        OnFixedRowClick(m_idClickDown);
    } else if (m_idClickDown.col < m_nFixedCols) {
        OnFixedColumnClick(m_idClickDown);
    } else {
        m_nMouseMode = m_bListMode ? 3 : 4;
        OnSelecting(m_idClickDown);
        // From here on OnSelectionTimer extends the selection whenever the cursor is held outside
        // the scrolling area.
        m_nTimerID = SetTimer(GRID_TIMER_SELECT, static_cast<UINT>(m_nSelectionTimerInterval));
    }

    // Column move, row move and drag-out starts.
    if (m_bAllowColumnMove && m_nMouseMode == 2 && m_idClickDown.row == 0) {
        m_idColDragStart = m_idSelectionStart;
        BeginColumnDrag(point);
    }
    if (m_bAllowRowMove && m_nMouseMode == 3) {
        // With a start row recorded, OnMouseMove tracks the target row and does not extend the
        // selection. OnLButtonUp reports the move.
        m_nRowMoveStart = m_nRowMoveCurrent = m_idSelectionStart.row;
        ::SetCursor(m_hRowMoveCursor ? m_hRowMoveCursor : ::LoadCursor(nullptr, IDC_SIZENS));
    }
    if (m_pDragHandler && m_idClickDown.row >= m_nFixedRows) {
        const CRect image = GetDragImageRect();
        CPoint s = point;
        ClientToScreen(&s);
        // The last two arguments give the position of the press inside the drag image. A press at
        // x 120 on an image starting at 100 passes 20, so the image can keep its place under the
        // cursor.
        m_pDragHandler->BeginDrag(s.x, s.y, point.x - image.left, point.y - image.top);
    }
    m_ptLastMouse = point;
}

void CGridCtrl::OnMouseMove(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);

    // Both the button flag and the grid's own record must be set for a drag. A button pressed
    // elsewhere and moved into the grid is treated as hovering.
    if (!(flags & MK_LBUTTON) || !m_bLMouseButtonDown) {
        // Divider cursor, hover and tips.
        if (m_nMouseMode == 0 || m_nMouseMode == 8) {
            const int mode = (m_bAllowColumnResize && IsOverColumnDivider(point)) ? 8 : 0;
            // The cursor is set here only when the mode changes, so moves along the same divider
            // cost nothing more.
            if (mode != m_nMouseMode) {
                m_nMouseMode = mode;
                ::SetCursor(::LoadCursor(nullptr, mode == 8 ? IDC_SIZEWE : IDC_ARROW));
            }
        }
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
            // The flag keeps one leave request open at a time. If the call fails it stays FALSE,
            // and the next move tries again.
            m_bTracking = ::TrackMouseEvent(&tme);
        }
        const CCellID prevCell = GetCellFromPt(m_ptLastMouse);
        if (const CGridCellBase* c = GetCell(prevCell.row, prevCell.col); c && c->IsHandCursor())
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        const CCellID cellId = GetCellFromPt(point);
        // The old hover cell gets its leave call before a new one is entered, so two cells are not
        // highlighted at once.
        if (IsValid(m_idHoverCell) && m_idHoverCell != cellId) {
            CRect rect;
            if (CGridCellBase* c = GetCell(m_idHoverCell.row, m_idHoverCell.col); c && GetCellRect(m_idHoverCell, &rect))
                c->OnMouseLeave(GetSafeHwnd(), &rect);
            m_idHoverCell = CCellID();
        }
        CGridCellBase* cell = GetCell(cellId.row, cellId.col);
        CRect rect;
        if (cell && GetCellRect(cellId, &rect)) {
            // Only a cell with a skin background becomes the hover cell, and moves within it do
            // not repeat the call.
            if (cell->GetSkinBk() && m_idHoverCell != cellId) {
                cell->OnMouseOver(GetSafeHwnd(), &rect);
                m_idHoverCell = cellId;
            }
            if (cell->HasExtraText()) {
                const CRect tipRect = cell->GetExtraTextRect(rect.left, rect.top, rect.right, rect.bottom);
                const CString extra = cell->GetExtraText();
                // The tip is shown again only when its rectangle differs from the last one, so
                // small moves within a cell do not restart the delay.
                if (!extra.IsEmpty() && !EqualRect(&tipRect, &m_rcLastTip)) {
                    ShowExtraTextTip(extra, tipRect, m_nExtraTipDelay);
                    m_rcLastTip = tipRect;
                }
            }
            // No title tip appears while the right button is down or over the cell's open editor,
            // where it would cover the text being typed.
            if (m_bTitleTips && !m_bRMouseButtonDown && !cell->IsEditing()) {
                const CString tip(cell->GetTipText());
                CRect textRect = rect;
                if (!tip.IsEmpty() && cell->GetTipTextRect(&textRect) && m_pTitleTip) {
                    m_pTitleTip->Create(this);
                    const LOGFONT* lf = cell->GetFont();
                    m_pTitleTip->Show(tip.GetString(), 0, &rect, lf, m_crTTipTextClr, m_crTTipBackClr, textRect);
                }
            }
        }
        m_ptLastMouse = point;
        return;
    }

    if (m_pDragHandler && m_pDragHandler->IsDragging()) {
        CRect image = GetDragImageRect();
        ClientToScreen(&image);
        CPoint s = point;
        ClientToScreen(&s);
        // When the handler takes the move, the selection timer is stopped so that the grid does
        // not scroll and select underneath the drag. Otherwise the move goes on to column dragging
        // and selection.
        if (m_pDragHandler->MoveDrag(s.x, s.y, image)) {
            m_ptLastMouse = point;
            if (m_nTimerID) {
                KillTimer(m_nTimerID);
                m_nTimerID = 0;
            }
            return;
        }
    }
    if (UpdateColumnDrag(point)) {
        m_ptLastMouse = point;
        return;
    }

    if (m_nMouseMode == 9) {
        CClientDC dc(this);
        // The strip at the old position is inverted back before the line is drawn at the new one.
        // m_nLastSizeX must follow each move, or a stale line would remain on screen.
        CRect old(m_nLastSizeX, client.top, m_nLastSizeX + 2, client.bottom);
        dc.InvertRect(&old);
        CRect line(point.x, client.top, point.x + 2, client.bottom);
        dc.InvertRect(&line);
        m_nLastSizeX = point.x;
    } else if (m_nMouseMode == 2 || m_nMouseMode == 3 || m_nMouseMode == 4) {
        const CCellID cell = GetCellFromPt(point);
        // Nothing happens until the mouse reaches a cell other than the current one, which avoids
        // repeated selection work for each pixel.
        if (IsValid(cell) && cell != m_idCurrentCell) {
            // During a row move in mode 3 only the target row is noted, so the selection keeps
            // showing the row being moved.
            if (!(m_bAllowRowMove && m_nMouseMode == 3)) OnSelecting(cell);
            if (m_bAllowRowMove && m_nMouseMode == 3) m_nRowMoveCurrent = cell.row;
            const bool fixed = cell.row < m_nFixedRows || cell.col < m_nFixedCols;
            // When selecting cells in mode 4, the focus stays out of fixed cells. Modes 2 and 3
            // let it follow there.
            if (!fixed || m_nMouseMode == 2 || m_nMouseMode == 3) SetFocusCell(cell);
        }
    }
    m_ptLastMouse = point;
}

void CGridCtrl::OnLButtonUp(UINT flags, CPoint point) {
    CWnd::OnLButtonUp(flags, point);
    ::ClipCursor(nullptr);
    // The mode is read once, so the steps below agree on what kind of press is ending even if a
    // call in between changes m_nMouseMode.
    const int mode = m_nMouseMode;
    bool sizedColumn = false;

    if (mode == 10) {
        CRect rect;
        GetCellRect(m_idCurrentCell, &rect);
        // The press is fully closed before the editor opens, so the grid is idle when the parent
        // receives GVN_BEGINLABELEDIT. The point passed on is relative to the cell.
        m_nMouseMode = 0;
        m_bLMouseButtonDown = FALSE;
        if (GetCapture() == this) ReleaseCapture();
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(point.x - rect.left, point.y - rect.top), VK_LBUTTON);
        return;
    }
    if (mode == 9) {
        CRect client;
        GetClientRect(&client);
        {
            // The sizing line is erased and the device context released before the columns change
            // and the grid repaints.
            CClientDC dc(this);
            CRect line(m_nLastSizeX, client.top, m_nLastSizeX + 2, client.bottom);
            dc.InvertRect(&line);
        }
        // A press released where it began keeps the old width, as does a column that
        // GetColumnExpand rejects.
        if ((point.x != m_ptClickDown.x || point.y != m_ptClickDown.y) && !(point.x == 0 && point.y == 0) &&
            GetColumnExpand(m_nResizeCol)) {
            CPoint origin;
            if (GetCellOrigin(0, m_nResizeCol, &origin)) {
                // The width runs from the column's left edge to the release point: a release at
                // 180 with the column starting at 100 gives 80. Zero hides the column and is
                // raised to 1 unless hiding is allowed.
                int w = std::max<int>(point.x - origin.x, 0);
                if (!m_bAllowColHide && w < 1) w = 1;
                SetColumnWidth(m_nResizeCol, w);
                ResetScrollBars();
                Invalidate();
            }
        }
        sizedColumn = true;
    } else if (m_bSortOnClick && m_bLMouseButtonDown && GetCellFromPt(point) == m_idClickDown &&
               m_idClickDown.row == m_nFixedRows - 1 && IsValid(m_idClickDown)) {
        // A click on a header cell.
        if (GetCapture() == this) ReleaseCapture();
        // A visible drag window means the column was being moved, so the release is not treated as
        // a header click. A real click reports GVN_CLICK and returns, which skips the selection
        // notice and the cell's OnClick below.
        const bool dragShowing = m_bAllowColumnMove && m_pDragWnd && m_pDragWnd->IsWindowVisible();
        const CGridCellBase* head = GetCell(m_idClickDown.row, m_idClickDown.col);
        if (!dragShowing && (!head || head->GetData() <= 26)) {
            SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_CLICK);
            if (m_pDragWnd) EndColumnDrag(point);
            m_nMouseMode = 0;
            m_bLMouseButtonDown = FALSE;
            return;
        }
    }

    // After sizing a column, neither the focus nor a check state changes.
    if (!sizedColumn && IsValid(m_idClickDown)) {
        if (m_idClickDown.row > 0) {
            SetFocusCell(m_idClickDown);
            SendMessageToParent(m_idClickDown.row, m_idClickDown.col, GVN_SELCHANGED);
        }
        CGridCellBase* cell = GetCell(m_idClickDown.row, m_idClickDown.col);
        // The check state flips only when the button is released over the cell it was pressed on,
        // so the user can cancel by moving away first.
        if (cell && cell->IsCheckCell() && !cell->IsCheckDisabled() && GetCellFromPt(point) == m_idClickDown) {
            cell->SetStateBit(GVIS_CHECKED, !(cell->GetState() & GVIS_CHECKED));
            PaintCell(m_idClickDown.row, m_idClickDown.col);
        }
    }

    // Row move end.
    if (m_bAllowRowMove && mode == 3 && m_nRowMoveStart >= 0) {
        // The owner gets the start and drop rows through SendMessage and has finished with them
        // before the drop cell is selected. Nothing is sent when both rows are equal, and -1
        // afterwards marks that no move is running.
        const CCellID drop = GetCellFromPt(point);
        m_nRowMoveCurrent = drop.row;
        if (m_nRowMoveCurrent != m_nRowMoveStart)
            if (CWnd* owner = GetOwner())
                owner->SendMessage(WM_GRID_ROWMOVED, static_cast<WPARAM>(m_nRowMoveStart), m_nRowMoveCurrent);
        if (IsValid(drop) && m_bEnableSelection) OnSelecting(drop);
        m_nRowMoveStart = m_nRowMoveCurrent = -1;
    }
    if (GetCapture() == this) {
        // This reaches OnCaptureChanged with no new window, which is why that method leaves an
        // active drag handler alone. The drag is ended below with the real release point.
        ReleaseCapture();
        if (m_nTimerID) {
            KillTimer(m_nTimerID);
            m_nTimerID = 0;
        }
        EndColumnDrag(point);
        if (m_pDragHandler && m_pDragHandler->IsDragging()) {
            CPoint s = point;
            ClientToScreen(&s);
            const CCellID at = GetCellFromPt(point);
            // The last argument is TRUE only for a row drag released on a valid cell below the
            // fixed rows, so other releases do not count as a drop.
            m_pDragHandler->EndDrag(s.x, s.y, mode == 3 && m_bAllowRowMove && at.row >= m_nFixedRows && IsValid(at));
        }
    } else {
        EndColumnDrag(point);
    }
    // The mode is cleared only after every drag has ended. OnKeyDown and OnChar need mode 0 to
    // select or to open an editor.
    m_nMouseMode = 0;
    m_bLMouseButtonDown = FALSE;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));

    if (IsValid(m_idClickDown)) {
        const CCellID under = GetCellFromPt(point);
        if (CGridCellBase* u = GetCell(under.row, under.col)) {
            int extra = 0;
            // The click is reported for the cell under the release point, which may differ from
            // the pressed one. It is left out when a header press in row 0 sized a column.
            if (u->IsPressed(&extra) && !(sizedColumn && m_idClickDown.row == 0))
                SendMessageToParent(under.row, under.col, GVN_CLICK, extra);
        }
        if (CGridCellBase* cell = GetCell(m_idClickDown.row, m_idClickDown.col)) {
            CRect rect;
            GetCellRect(m_idClickDown, &rect);
            cell->OnClick(CPoint(point.x - rect.left, point.y - rect.top), GetSafeHwnd(), &rect);
        }
        if (IsValid(under)) SetFocusCell(under);
        // The command is posted, not sent, so the owner handles it after this method has finished
        // with the grid's state.
        if (CWnd* owner = GetOwner())
            owner->PostMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
}

void CGridCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    const CCellID cell = GetCellFromPt(point);
    if (m_nMouseMode == 8) {
        // Double click on a divider: auto-size the column left of it.
        CRect rect;
        GetCellRect(cell, &rect);
        int col = cell.col;
        // As in OnLButtonDown, a hit near the left edge belongs to the nearest visible column
        // before it.
        if (point.x - rect.left < m_nResizeCaptureRange) {
            --col;
            while (col > 0 && GetColumnWidth(col) <= 0) --col;
        }
        if (GetColumnExpand(col)) AutoSizeColumn(col, static_cast<UINT>(m_nAutoSizeStyle), TRUE);
        Invalidate();
        CWnd::OnLButtonDblClk(flags, point);
        return;
    }
    if (m_nMouseMode != 0 || !IsValid(cell)) {
        CWnd::OnLButtonDblClk(flags, point);
        return;
    }
    CGridCellBase* c = GetCell(cell.row, cell.col);
    CRect rect;
    GetCellRect(cell, &rect);
    // Tests the point against the text area of a cell, not its whole rectangle, so a double click
    // on blank space opens no editor.
    const auto onText = [&](const CCellID& id) {
        CGridCellBase* x = GetCell(id.row, id.col);
        CRect r;
        if (!x || !GetCellRect(id, &r)) return false;
        CRect t = r;
        x->GetTextRect(&t);
        return t.PtInRect(point) != FALSE;
    };
    // Windows sends the second press as this message and not as OnLButtonDown, so m_idClickDown
    // still holds the cell of the first press. The editor opens only if the point is on that
    // cell's text.
    if (m_bEditNeedDblClick && cell.row >= m_nFixedRows && cell.col >= m_nFixedCols && IsValid(m_idClickDown) &&
        onText(m_idClickDown)) {
        OnEditCell(cell.row, cell.col, CPoint(point.x - rect.left, point.y - rect.top), VK_LBUTTON);
    } else if (m_bListMode && onText(cell)) {
        OnEditCell(cell.row, cell.col, CPoint(point.x - rect.left, point.y - rect.top), VK_LBUTTON);
    }
    if (cell.row == m_nFixedRows - 1 && m_bSortOnClick) {
        // The header's data in row 0 decides whether the column sorts: -1 or a missing cell means
        // no, and 26 sorts only when m_bSortId26 is set. The direction is the opposite of the
        // current m_bAscending.
        const CGridCellBase* head = GetCell(0, cell.col);
        const int id = head ? static_cast<int>(head->GetData()) : -1;
        if (id != -1 && (m_bSortId26 || id != 26)) {
            ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
            SortItems(cell.col, !m_bAscending, 0, TRUE);
            Invalidate();
        }
    }
    if (c) c->OnDblClick(CPoint(point.x - rect.left, point.y - rect.top));

    // Double-clicking a row checks its column-0 check cell.
    if (cell.row >= m_nFixedRows && cell.col != 0 && (!c || !c->IsCheckCell())) {
        CGridCellBase* check = GetCell(cell.row, 0);
        if (check && check->IsCheckCell() && !check->IsCheckDisabled()) {
            const bool nowChecked = !(check->GetState() & GVIS_CHECKED);
            check->SetStateBit(GVIS_CHECKED, nowChecked);
            if (nowChecked && m_bSingleCheck) {
                // With single check, the other rows are cleared from the first scrolling row on,
                // so the header's check cell is not touched by the loop.
                for (int r = m_nFixedRows; r < m_nRows; ++r)
                    if (CGridCellBase* other = GetCell(r, 0); r != cell.row && other && other->IsCheckCell())
                        other->SetStateBit(GVIS_CHECKED, FALSE);
                RedrawColumn(0);
            }
            PaintCell(cell.row, 0);
            if (m_nFixedRows > 0)
                if (CGridCellBase* head = GetCell(m_nFixedRows - 1, 0); head && head->IsCheckCell()) {
                    // The header state is worked out last, once the row and any cleared rows hold
                    // their final values.
                    head->SetStateBit(GVIS_CHECKED, AreAllChecked());
                    PaintCell(m_nFixedRows - 1, 0);
                }
        }
    }
    SendMessageToParent(cell.row, cell.col, GVN_DBLCLICK);
    CWnd::OnLButtonDblClk(flags, point);
}

void CGridCtrl::OnRButtonDown(UINT flags, CPoint point) {
    m_bRMouseButtonDown = TRUE;
    CCellID cell = GetCellFromPt(point);
    m_idSelectionStart = cell;
    if (cell.row < 1)
        OnFixedRowClick(cell);
    else
        OnFixedColumnClick(cell);
    // The click handlers above are shared with the left button. Whatever mode they set is dropped,
    // since no drag follows a right press and the keyboard needs mode 0.
    m_nMouseMode = 0;
    CWnd::OnRButtonDown(flags, point);
}

void CGridCtrl::OnRButtonUp(UINT flags, CPoint point) {
    m_bRMouseButtonDown = FALSE;
    // The edit is ended while m_idCurrentCell still names the edited cell, before the focus moves.
    EndEditing();
    CCellID cell = GetCellFromPt(point);
    if (IsValid(cell)) {
        // The focus is kept out of the fixed cells while the notification still names the cell
        // really clicked. With one fixed row, a right click on (0, 3) focuses (1, 3) and reports
        // (0, 3).
        SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
        if (CGridCellBase* c = GetCell(cell.row, cell.col)) {
            CRect rect;
            GetCellRect(cell, &rect);
            c->OnRClick(CPoint(point.x - rect.left, point.y - rect.top));
        }
        SendMessageToParent(cell.row, cell.col, GVN_RCLICK);
    } else {
        // Row and column -1 tell the parent that the click hit no cell.
        SendMessageToParent(-1, -1, GVN_RCLICK);
    }
    CWnd::OnRButtonUp(flags, point);
}

// Nothing is done here because WindowProc and PreTranslateMessage handle WM_MOUSELEAVE.
void CGridCtrl::OnMouseLeave() {}

void CGridCtrl::OnCaptureChanged(CWnd* wnd) {
    if (wnd != this) {
        if (m_nTimerID) {
            KillTimer(m_nTimerID);
            m_nTimerID = 0;
        }
        // The message carries no mouse position, so the last one seen by the mouse handlers is
        // used.
        EndColumnDrag(m_ptLastMouse);
        // The drag is cancelled only when another window took the capture. A plain release has no
        // new window, and OnLButtonUp then ends the drag itself.
        if (m_pDragHandler && m_pDragHandler->IsDragging() && wnd) {
            CPoint s = m_ptLastMouse;
            ClientToScreen(&s);
            m_pDragHandler->EndDrag(s.x, s.y, FALSE);
        }
    }
    CWnd::OnCaptureChanged(wnd);
}

BOOL CGridCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (hitTest != HTCLIENT) return CWnd::OnSetCursor(wnd, hitTest, message);
    // The cursor is requested again on each move, so without this test the cell's own cursor would
    // replace the sizing one over a divider.
    if (m_nMouseMode == 8) {
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    const CCellID cell = GetCellFromPt(p);
    if (CGridCellBase* c = GetCell(cell.row, cell.col)) return c->OnSetCursor();
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

// ---- Keyboard ------------------------------------------------------------------------------

void CGridCtrl::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (!IsValid(m_idCurrentCell)) {
        CWnd::OnKeyDown(ch, repeat, flags);
        return;
    }
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    // Ctrl keys not listed here go on to the navigation below, where Ctrl+Home and Ctrl+End also
    // change the row.
    if (ctrl) {
        switch (ch) {
        case 'A': OnEditSelectAll(); return;
        case 'X': OnEditCut(); return;
        case 'C':
        case VK_INSERT: OnEditCopy(); return;
        case 'V': OnEditPaste(); return;
        case VK_ADD:
            ExpandColumnsToFit();
            Invalidate();
            return;
        default: break;
        }
    }
    if (shift && ch == VK_INSERT) {
        OnEditPaste();
        return;
    }

    CCellID next = m_idCurrentCell;
    bool changed = false, wrap = false, isTab = false;
    // Steps before it tests, so the start itself is not a candidate and may lie outside the range.
    // Passing m_nCols with -1 finds the last visible column, and m_nFixedCols - 1 with 1 the
    // first. From column 2 with column 3 hidden, a step of 1 gives 4. The result is -1 when none
    // is left, and visibleRow works alike.
    const auto visibleCol = [&](int c, int step) {
        for (c += step; c >= m_nFixedCols && c < m_nCols; c += step)
            if (GetColumnWidth(c) > 0) return c;
        return -1;
    };
    const auto visibleRow = [&](int r, int step) {
        for (r += step; r >= m_nFixedRows && r < m_nRows; r += step)
            if (GetRowHeight(r) > 0) return r;
        return -1;
    };
    switch (ch) {
    case VK_LEFT:
        if (int c = visibleCol(next.col, -1); c >= 0) next.col = c;
        break;
    case VK_RIGHT:
        if (int c = visibleCol(next.col, 1); c >= 0) next.col = c;
        break;
    case VK_UP:
        if (int r = visibleRow(next.row, -1); r >= 0) next.row = r;
        break;
    case VK_DOWN:
        if (int r = visibleRow(next.row, 1); r >= 0) next.row = r;
        break;
    case VK_TAB:
        isTab = true;
        // Tab goes on in the next visible row when the current one is used up, and Shift+Tab does
        // the same backwards. On the very last or first cell nothing changes and the key has no
        // effect.
        if (shift) {
            if (int c = visibleCol(next.col, -1); c >= 0) {
                next.col = c;
            } else if (int r = visibleRow(next.row, -1); r >= 0) {
                next.row = r;
                next.col = visibleCol(m_nCols, -1);
                wrap = true;
            }
        } else {
            if (int c = visibleCol(next.col, 1); c >= 0) {
                next.col = c;
            } else if (int r = visibleRow(next.row, 1); r >= 0) {
                next.row = r;
                next.col = visibleCol(m_nFixedCols - 1, 1);
                wrap = true;
            }
        }
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        // The page scroll runs first and the current row moves by as many rows as the top row did.
        // If the top goes from 10 to 30, a current row of 12 becomes 32. When nothing scrolled,
        // the grid is at its end and the cursor jumps to the first or last row.
        const CCellID before = GetTopleftNonFixedCell();
        SendMessage(WM_VSCROLL, ch == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
        const CCellID after = GetTopleftNonFixedCell();
        if (after.row != before.row)
            next.row = std::clamp(next.row + after.row - before.row, m_nFixedRows, m_nRows - 1);
        else
            next.row = ch == VK_PRIOR ? m_nFixedRows : m_nRows - 1;
        break;
    }
    case VK_HOME:
    case VK_END:
        SendMessage(WM_HSCROLL, ch == VK_HOME ? SB_LEFT : SB_RIGHT, 0);
        next.col = ch == VK_HOME ? visibleCol(m_nFixedCols - 1, 1) : visibleCol(m_nCols, -1);
        if (ctrl) {
            SendMessage(WM_VSCROLL, ch == VK_HOME ? SB_TOP : SB_BOTTOM, 0);
            next.row = ch == VK_HOME ? visibleRow(m_nFixedRows - 1, 1) : visibleRow(m_nRows, -1);
        }
        // If every scrolling column or row is hidden the search gives -1, and the old position is
        // kept so that next stays valid.
        if (next.col < 0) next.col = m_idCurrentCell.col;
        if (next.row < 0) next.row = m_idCurrentCell.row;
        break;
    // Delete empties the selected cells as a cut does but leaves the clipboard alone.
    case VK_DELETE: CutSelectedText(); return;
    case 0x71 /* VK_F2 */: OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), VK_LBUTTON); return;
    default: CWnd::OnKeyDown(ch, repeat, flags); return;
    }

    changed = next != m_idCurrentCell;
    // A key that cannot move any further ends here, so the parent gets no selection messages for
    // it.
    if (!changed) return;
    // Outside mode 0 the mouse is selecting and the key may come from OnSelectionTimer, which
    // extends the selection itself. In that case only the focus and the scroll position follow.
    if (m_nMouseMode == 0) {
        m_PrevSelectedCellMap.clear();
        m_nMouseMode = m_bListMode ? 3 : 4;
        // Shift keeps the anchor so that the selection grows from it. Tab moves the anchor
        // regardless, because there Shift means going backwards.
        if (!shift || isTab) m_idSelectionStart = next;
        SetFocusCell(next);
        SendMessageToParent(next.row, next.col, GVN_SELCHANGING);
        OnSelecting(next);
        SendMessageToParent(next.row, next.col, GVN_SELCHANGED);
        m_nMouseMode = 0;
    }
    SetFocusCell(next);
    // The view first moves one line in the direction of the key, and EnsureVisible then covers
    // whatever is still missing. After a Tab wrap the horizontal position jumps to the other end,
    // since the new cell lies at the opposite side.
    if (!IsCellFullyVisible(next.row, next.col)) {
        switch (ch) {
        case VK_TAB:
            if (!wrap) {
                SendMessage(WM_HSCROLL, shift ? SB_LINELEFT : SB_LINERIGHT, 0);
            } else {
                SendMessage(WM_VSCROLL, shift ? SB_LINEUP : SB_LINEDOWN, 0);
                SetScrollPos32(SB_HORZ, shift ? m_nHScrollMax : 0);
            }
            break;
        case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT, 0); break;
        case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT, 0); break;
        case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP, 0); break;
        case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); break;
        default: break;
        }
        EnsureVisible(next);
        Invalidate();
    }
    EnsureVisible(next);
    // These close the scrolling with the same message that a scroll bar sends when it is released.
    SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
}

void CGridCtrl::OnChar(UINT ch, UINT repeat, UINT flags) {
    // Typing opens the editor and hands it the first character. Tab is left out when the grid
    // handles it, because OnKeyDown has already used it to move.
    if (!KeyDown(VK_CONTROL) && m_nMouseMode == 0 && ch != VK_ESCAPE && !(ch == VK_TAB && m_bHandleTabKey))
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), ch);
    CWnd::OnChar(ch, repeat, flags);
}

BOOL CGridCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A zero lParam marks a menu or accelerator command. Control notifications carry a window
    // handle there and go on to CWnd.
    if (lParam == 0) {
        switch (LOWORD(wParam)) {
        case ID_EDIT_COPY: OnEditCopy(); return TRUE;
        case ID_EDIT_CUT: OnEditCut(); return TRUE;
        case ID_EDIT_PASTE: OnEditPaste(); return TRUE;
        case ID_EDIT_SELECT_ALL: OnEditSelectAll(); return TRUE;
        default: break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CGridCtrl::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) {
    if (code == CN_UPDATE_COMMAND_UI && extra) {
        auto* ui = static_cast<CCmdUI*>(extra);
        switch (id) {
        case ID_EDIT_COPY: ui->Enable(GetSelectedCount() > 0); return TRUE;
        case ID_EDIT_CUT:
            // This is the same test as in OnEditCut plus a non-empty selection, so the command is
            // greyed out where it would do nothing.
            ui->Enable(m_bEditable && m_idCurrentCell.col == m_nEditableColumn && GetSelectedCount() > 0);
            return TRUE;
        case ID_EDIT_PASTE:
            ui->Enable(IsValid(m_idCurrentCell) && IsCellEditable(m_idCurrentCell) && platform::ClipboardHasText());
            return TRUE;
        case ID_EDIT_SELECT_ALL: ui->Enable(m_bEnableSelection); return TRUE;
        default: break;
        }
    }
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The control ID is checked before the header is treated as a GV_DISPINFO, since other
    // controls send different structures through the same message.
    if (hdr && hdr->idFrom == IDC_INPLACE_CONTROL) {
        auto* info = reinterpret_cast<GV_DISPINFO*>(lParam);
        if (static_cast<int>(hdr->code) == GVN_ENDLABELEDIT) {
            const LRESULT r = OnEndInPlaceEdit(info);
            if (result) *result = r;
            return TRUE;
        }
        if (static_cast<int>(hdr->code) == GVN_NUMERICCHECK) {
            const LRESULT r = OnNumericCheck(info);
            // The answer of the check goes back to the editor as the message result. TRUE just
            // means the notification was handled, even when the value was refused.
            if (result) *result = r;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}
