// Focus cell, selection and the notifications to the owner.
#include <algorithm>

#include "grid/GridCtrl.h"
#include "platform/PaintDc.h"

// Moves the focus cell, keeps the set of selected cells and reports to the owner window through
// WM_NOTIFY. Clicks on fixed cells set m_nMouseMode, and OnSelecting turns that mode into a call
// for all cells, rows or a block, which ends in SelectCellRange. That method changes cells through
// SetItemState, which keeps each cell's GVIS_SELECTED flag and m_SelectedCellMap in step. Focus is
// separate: m_idCurrentCell and the GVIS_FOCUSED flag, both changed by SetFocusCell.
LRESULT CGridCtrl::SendMessageToParent(int row, int col, int code, int extra) const {
    if (!GetSafeHwnd()) return 0;
    CWnd* owner = GetOwner();
    if (!owner || !owner->GetSafeHwnd()) return 0;
    // The structure lives on the stack, which works because SendMessage returns only after the
    // owner has handled it. The owner must not keep the pointer.
    GV_NOTIFY nm{};
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = static_cast<UINT>(code);
    nm.iRow = row;
    nm.iColumn = col;
    nm.iExtra = extra;
    return owner->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Returns the cell that had the focus before. Asking for the current cell again changes and
// repaints nothing.
CCellID CGridCtrl::SetFocusCell(int row, int col) {
    CCellID cell(row, col);
    if (cell == m_idCurrentCell) return m_idCurrentCell;
    const CCellID prev = m_idCurrentCell;
    // A target in the fixed area moves to the first data row or column: with one fixed row, (0, 3)
    // becomes (1, 3). The value -1 passes unchanged and stands for no focus.
    if (cell.row != -1 && cell.row < m_nFixedRows) cell.row = m_nFixedRows;
    if (cell.col != -1 && cell.col < m_nFixedCols) cell.col = m_nFixedCols;
    m_idCurrentCell = cell;

    if (IsValid(prev)) {
        if (CGridCellBase* c = GetCell(prev.row, prev.col)) c->SetState(c->GetState() & ~GVIS_FOCUSED);
        if (m_bEnableSelection) {
            PaintCell(prev.row, prev.col);
            // With focus tracking on, the fixed cells heading the old column and row are repainted
            // too, but only for the direction that changed. The same is done below for the new
            // cell.
            if (m_bTrackFocusCell) {
                if (prev.col != cell.col)
                    for (int r = 0; r < m_nFixedRows; ++r) PaintCell(r, prev.col);
                if (prev.row != cell.row)
                    for (int c = 0; c < m_nFixedCols; ++c) PaintCell(prev.row, c);
            }
        }
    }
    if (IsValid(cell)) {
        if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->SetState(c->GetState() | GVIS_FOCUSED);
        PaintCell(cell.row, cell.col);
        if (m_bTrackFocusCell) {
            if (prev.col != cell.col)
                for (int r = 0; r < m_nFixedRows; ++r) PaintCell(r, cell.col);
            if (prev.row != cell.row)
                for (int c = 0; c < m_nFixedCols; ++c) PaintCell(cell.row, c);
        }
    }
    return prev;
}

BOOL CGridCtrl::IsCellSelected(int row, int col) const {
    if (!m_bEnableSelection) return FALSE;
    const CGridCellBase* cell = GetCell(row, col);
    return cell && (cell->GetState() & GVIS_SELECTED);
}

CCellRange CGridCtrl::GetSelectedCellRange() const {
    // Starts inside out, so an empty selection returns minimums above the maximums of -1. Cells
    // (2, 5) and (4, 1) give rows 2 to 4 and columns 1 to 5, which can include cells that are not
    // selected.
    CCellRange r(m_nRows, m_nCols, -1, -1);
    for (const auto& [key, cell] : m_SelectedCellMap) {
        r.minRow = std::min(r.minRow, cell.row);
        r.minCol = std::min(r.minCol, cell.col);
        r.maxRow = std::max(r.maxRow, cell.row);
        r.maxCol = std::max(r.maxCol, cell.col);
    }
    return r;
}

// Replaces the whole state, so callers must pass on the flags they want to keep. Selection changes
// belong here, since setting the flag directly on the cell would leave the map behind.
BOOL CGridCtrl::SetItemState(int row, int col, UINT state) {
    CGridCellBase* cell = GetCell(row, col);
    if (!cell) return FALSE;
    const unsigned long key = SelKey(row, col);
    if (state & GVIS_SELECTED)
        m_SelectedCellMap[key] = CCellID(row, col);
    else
        m_SelectedCellMap.erase(key);
    cell->SetState(state);
    return TRUE;
}

// With select set, the range replaces the current selection; without it, only cells in the range
// are deselected. A negative minRow is left as it is and serves to clear everything, as
// ResetSelectedRange does.
void CGridCtrl::SelectCellRange(int minRow, int minCol, int maxRow, int maxCol, BOOL paintNow, BOOL select) {
    if (!m_bEnableSelection) return;
    if (minRow >= 0 && minRow < m_nFixedRows) minRow = m_nFixedRows;
    if (minCol >= 0 && minCol < m_nFixedCols && !m_bRowSelectFromCol0) minCol = m_nFixedCols;
    std::unique_ptr<CClientDC> dc;
    if (paintNow && GetSafeHwnd()) dc = std::make_unique<CClientDC>(this);
    const CCellRange range(minRow, minCol, maxRow, maxCol);
    const CCellRange V = GetVisibleNonFixedCellRange();
    const CCellRange F = GetVisibleFixedCellRange();
    const auto repaint = [&](int r, int c) {
        // Cells out of view get their new state but no repaint. Visible ones are painted at once
        // if a DC was made, otherwise only invalidated.
        if (!V.InRange(r, c) && !F.InRange(r, c)) return;
        if (dc)
            PaintCell(r, c, dc.get());
        else
            InvalidateCellRect(r, c);
    };

    if (select) {
        // Loops over a copy because SetItemState erases from m_SelectedCellMap, which would
        // invalidate the iterator.
        const auto selected = m_SelectedCellMap;
        for (const auto& [key, cell] : selected) {
            if (!IsValid(cell)) continue;
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
            // Cells inside the range are left to the last loop, which selects and repaints them,
            // so they are not painted twice.
            if (!range.InRange(cell)) repaint(cell.row, cell.col);
        }
        if (!(m_bSingleRowSelection && m_bListMode)) {
            if (minRow < 0) return;
            // Brings back the remembered cells, so a new range adds to them. Single row selection
            // in list mode skips this to keep one row.
            for (const auto& [key, cell] : m_PrevSelectedCellMap) {
                if (!IsValid(cell)) continue;
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
                repaint(cell.row, cell.col);
            }
        }
    }
    if (IsValid(range)) {
        for (int r = minRow; r <= maxRow; ++r)
            for (int c = minCol; c <= maxCol; ++c) {
                CGridCellBase* cell = GetCell(r, c);
                if (!cell) continue;
                const bool isSel = (cell->GetState() & GVIS_SELECTED) != 0;
                if (isSel == (select != FALSE)) continue;
                SetItemState(r, c, select ? (cell->GetState() | GVIS_SELECTED) : (cell->GetState() & ~GVIS_SELECTED));
                repaint(r, c);
            }
    }
}

void CGridCtrl::SelectAllCells() {
    if (!m_bEnableSelection) return;
    SelectCellRange(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1, FALSE, TRUE);
}

void CGridCtrl::SelectRows(CCellID cell, BOOL paintNow, BOOL select) {
    if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows) return;
    const int firstCol = m_bRowSelectFromCol0 ? 0 : m_nFixedCols;
    if (m_bSingleRowSelection && m_bListMode) {
        SelectCellRange(cell.row, firstCol, cell.row, m_nCols - 1, paintNow, select);
        return;
    }
    // The block runs from the row where selecting began, in either direction: start 5 and cell row
    // 2 select rows 2 to 5. Without a start row, only the cell's own row is taken.
    const int start = m_idSelectionStart.row < 0 ? cell.row : m_idSelectionStart.row;
    SelectCellRange(std::min(start, cell.row), firstCol, std::max(start, cell.row), m_nCols - 1, paintNow, select);
}

void CGridCtrl::SelectCells(CCellID cell, BOOL paintNow, BOOL select) {
    if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows || cell.col < m_nFixedCols) return;
    // The start cell and the given cell are opposite corners: (5, 2) and (3, 4) select rows 3 to 5
    // and columns 2 to 4.
    const CCellID s = IsValid(m_idSelectionStart) ? m_idSelectionStart : cell;
    SelectCellRange(std::min(s.row, cell.row), std::min(s.col, cell.col), std::max(s.row, cell.row),
                    std::max(s.col, cell.col), paintNow, select);
}

void CGridCtrl::OnSelecting(const CCellID& cell) {
    switch (m_nMouseMode) {
    case 1: SelectAllCells(); break;
    case 3: SelectRows(cell); break;
    case 4: SelectCells(cell); break;
    default: break;
    }
}

void CGridCtrl::ResetSelectedRange() {
    // Emptied so that a later SelectCellRange does not bring the old cells back.
    m_PrevSelectedCellMap.clear();
    SelectCellRange(-1, -1, -1, -1, FALSE, TRUE);
    const CCellID focus = m_idCurrentCell;
    if (IsValid(focus)) {
        // SetFocusCell returns early for the current cell, so the focus is cleared first to make
        // it set the flag and repaint.
        m_idCurrentCell = CCellID();
        SetFocusCell(focus);
    }
}

BOOL CGridCtrl::SelectRow(int row) {
    if (m_nRows <= m_nFixedRows || row < m_nFixedRows) return FALSE;
    // A row past the end falls back to the first data row instead of failing.
    if (row >= m_nRows) row = m_nFixedRows;
    SelectRows(CCellID(row, 0));
    SetFocusCell(row, 0);
    return TRUE;
}

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
    if (!m_bFixedRowSelection || !IsValid(cell)) return;
    if (cell.col < m_nFixedCols) {
        // The mode must be set before OnSelecting, which reads it. The corner selects everything;
        // other column headings get mode 2, for which OnSelecting does nothing.
        m_nMouseMode = 1;
        OnSelecting(cell);
    } else {
        m_nMouseMode = 2;
    }
}

void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
    if (!m_bFixedColumnSelection || !IsValid(cell)) return;
    m_nMouseMode = cell.row < m_nFixedRows ? 1 : 3;
    OnSelecting(cell);
}

void CGridCtrl::SetListMode(BOOL on) {
    ResetSelectedRange();
    SetSortColumn(0, FALSE);
    m_bListMode = on;
    // Switched off whether list mode is turned on or off, so OnFixedColumnClick does nothing until
    // the flag is set again.
    m_bFixedColumnSelection = FALSE;
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
}
