// Column sizing and moving, and the drag image of the selected rows.
#include <algorithm>

#include "grid/DragShowWnd.h"
#include "grid/GridCtrl.h"
#include "grid/GridScrollBar.h"
#include "platform/PaintDc.h"

// Finds the column divider under the mouse, moves columns by dragging their headers, and paints a
// picture of the selected row. A column move works on the header cell in m_idClickDown:
// BeginColumnDrag arms the drag window, UpdateColumnDrag hands it an image of that cell once the
// threshold is passed, and EndColumnDrag carries out the move. The move itself is a chain of
// neighbour swaps, in which SwapColumns keeps the per-column state in step with the cells.
// DrawSelectionImage stands apart and renders through OnDraw.
BOOL CGridCtrl::IsOverColumnDivider(CPoint point) {
    if (!(point.y > 0 && point.y < GetFixedRowHeight())) return FALSE;
    const CCellID cell = GetCellFromPt(point);
    CPoint origin;
    if (!IsValid(cell) || !GetCellOrigin(cell.row, cell.col, &origin)) return FALSE;
    const int L = origin.x, w = GetColumnWidth(cell.col);
    // The first pixels of a cell belong to the divider of the column before it. With a capture
    // range of 3 and a cell starting at x = 100, x = 102 asks whether the previous column may be
    // sized.
    if (point.x - L < m_nResizeCaptureRange && cell.col != 0) return cell.col - 1 < 0 || GetColumnExpand(cell.col - 1);
    if (L + w - point.x < m_nResizeCaptureRange) return GetColumnExpand(cell.col);
    return FALSE;
}

void CGridCtrl::BeginColumnDrag(CPoint point) {
    if (!m_pDragWnd || !m_pDragWnd->GetSafeHwnd()) return;
    CRect rect;
    GetCellRect(m_idClickDown, &rect);
    CPoint screen = point;
    ClientToScreen(&screen);
    // The first point is the grab offset inside the header cell, the second the mouse position on
    // the screen.
    m_pDragWnd->BeginDrag(CPoint(point.x - rect.left, point.y - rect.top), screen);
}

BOOL CGridCtrl::UpdateColumnDrag(CPoint point) {
    if (!m_pDragWnd || !m_pDragWnd->IsArmed() || !IsValid(m_idClickDown)) return FALSE;
    CPoint screen = point;
    ClientToScreen(&screen);
    if (!m_pDragWnd->PassThreshold(screen)) return FALSE;
    CRect client, rect;
    GetClientRect(&client);
    if (!GetCellRect(m_idClickDown, &rect)) return FALSE;
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&mem, std::max<LONG>(client.Width(), 1), std::max<LONG>(client.Height(), 1));
    CBitmap* old = mem.SelectObject(&bmp);
    if (CGridCellBase* cell = GetCell(m_idClickDown.row, m_idClickDown.col)) cell->Draw(&mem, m_idClickDown.row, m_idClickDown.col, rect, TRUE);
    // GetCellRect returns the last pixel inside the cell, so one is added to get an exclusive
    // right and bottom edge.
    CRect imageRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    m_pDragWnd->SetImage(&mem, imageRect);
    // The bitmap must leave the DC before its destructor runs, because GDI does not delete a
    // selected bitmap.
    mem.SelectObject(old);
    return m_pDragWnd->MoveTo(screen);
}

void CGridCtrl::EndColumnDrag(CPoint point) {
    const bool dragging = m_pDragWnd && m_pDragWnd->IsArmed();
    // Only a drag that went past the threshold moves a column: a header click sorts.
    const bool started = dragging && m_pDragWnd->HasStarted();
    if (dragging) m_pDragWnd->Finish();
    // Button up, capture loss and mouse leave all end the drag: the column moves once.
    if (m_nMouseMode == 2 && m_bAllowColumnMove && IsValid(m_idColDragStart) && IsValid(m_idClickDown) &&
        m_idClickDown.row < m_nFixedRows) {
        // Clearing the start cell makes the test above fail when a second event ends the same
        // drag.
        m_idColDragStart = CCellID();
        const CCellID target = GetCellFromPt(point);
        if (started && IsValid(target) && target.col != m_idClickDown.col) {
            MoveColumn(m_idClickDown.col, target.col);
            SendMessageToParent(0, target.col, GVN_COLUMNMOVED);
        }
    }
}

// Moves a column step by step, so the columns in between keep their order: moving 1 to 3 in A B C
// D swaps (1,2) and (2,3) and gives A C D B. SwapColumns refuses a step left into the fixed
// columns.
void CGridCtrl::MoveColumn(int from, int to) {
    if (to < from)
        for (int c = from; c > to; --c) SwapColumns(c, c - 1);
    else if (to > from)
        for (int c = from; c < to; ++c) SwapColumns(c, c + 1);
}

void CGridCtrl::SwapColumns(int a, int b) {
    if (a < 0 || b < 0 || a >= m_nCols || b >= m_nCols || a == b || b < m_nFixedCols || !m_bAllowColumnMove) return;
    for (int r = 0; r < m_nRows; ++r) {
        CGridCellBase* ca = GetCell(r, a);
        CGridCellBase* cb = GetCell(r, b);
        SetCell(r, a, cb);
        SetCell(r, b, ca);
        SetModified(r, a);
        SetModified(r, b);
        if (cb) cb->SetState(cb->GetState() & ~GVIS_FOCUSED);
    }
    if (m_nEditableColumn == a)
        SetNumericEditColumn(b);
    else if (m_nEditableColumn == b)
        SetNumericEditColumn(a);
    // Widths are stored under the index held in m_arColOrder, so both positions are translated
    // first; the compare entries below are indexed by position directly.
    const int sa = m_arColOrder[static_cast<std::size_t>(a)], sb = m_arColOrder[static_cast<std::size_t>(b)];
    std::swap(m_arColWidths[static_cast<std::size_t>(sa)], m_arColWidths[static_cast<std::size_t>(sb)]);
    if (m_nSortColumn == a)
        SetSortColumn(b, FALSE);
    else if (m_nSortColumn == b)
        SetSortColumn(a, FALSE);
    std::swap(m_arColCompare[static_cast<std::size_t>(a)], m_arColCompare[static_cast<std::size_t>(b)]);
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
}

CRect CGridCtrl::GetDragImageRect() {
    const CCellRange sel = GetSelectedCellRange();
    const CCellRange vis = GetVisibleNonFixedCellRange();
    if (!IsValid(sel) || !vis.IsValid()) return CRect();
    CRect client;
    GetClientRect(&client);
    const int h = GetRowHeight(sel.minRow);
    // With a header of 20, rows of 18, first visible row 4 and selected row 7, top is 20 + 3 * 18
    // = 74 and the strip runs from 73 to 92.
    const int top = GetFixedRowHeight() + (sel.minRow - vis.minRow) * h;
    int total = 0;
    for (int c = 0; c < m_nCols; ++c) total += std::max(GetColumnWidth(c), 0);
    int right = total;
    if (total >= client.Width()) {
        right = client.right;
        if (m_pVScroll && m_pVScroll->GetSafeHwnd() && m_pVScroll->IsWindowVisible()) right -= 16;
    }
    return CRect(client.left, top - 1, right, top + h);
}

void CGridCtrl::DrawSelectionImage(CDC* target) {
    if (!target || !GetSafeHwnd()) return;
    const CRect image = GetDragImageRect();
    if (image.IsRectEmpty()) return;
    CRect client;
    GetClientRect(&client);
    // The strip may reach below the client area, so the bitmap is made tall enough to hold it.
    const int height = std::max<int>(client.bottom, image.bottom);
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&mem, std::max<LONG>(client.Width(), 1), std::max(height, 1));
    CBitmap* old = mem.SelectObject(&bmp);
    OnDraw(&mem);
    target->StretchBlt(0, 0, image.Width(), image.Height(), &mem, image.left, image.top, image.Width(), image.Height(),
                       SRCCOPY);
    mem.SelectObject(old);
}
