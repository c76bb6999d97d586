// Cell content operations: item values, colours, fonts, marks, check cells, alternating row
// colours and automatic sizing.
#include <algorithm>
#include <memory>

#include "grid/ExtraTextTip.h"
#include "grid/GridCtrl.h"
#include "platform/PaintDc.h"

namespace {

// Applies op to one cell; FALSE when there is no such cell.
template <typename Op>
BOOL ForCell(CGridCtrl* grid, int row, int col, Op op) {
    // Operations through here do not null-check: op is only called with an existing cell, so the
    // SetModified calls placed inside the setters' lambdas are skipped for a missing one.
    CGridCellBase* cell = grid->GetCell(row, col);
    if (!cell) return FALSE;
    op(cell);
    return TRUE;
}

// Applies op to one cell, or to every cell of the row for col -1 (stopping at a missing cell).
template <typename Op>
BOOL ForCellOrRow(CGridCtrl* grid, int row, int col, Op op) {
    // Any negative col selects the whole row, while a col past the last column is refused here
    // before a cell is touched. A grid with rows but no columns returns TRUE for a whole-row call,
    // since nothing failed.
    if (row < 0 || row >= grid->GetRowCount() || col >= grid->GetColumnCount()) return FALSE;
    if (col >= 0) return ForCell(grid, row, col, op);
    // A FALSE from the row loop does not mean nothing changed: cells left of the missing one keep
    // what op did to them.
    for (int c = 0; c < grid->GetColumnCount(); ++c)
        if (!ForCell(grid, row, c, op)) return FALSE;
    return TRUE;
}

// A DC to measure cells with. Measuring needs the fonts only, never the window's image (a
// window DC would make and fill the whole image of a window that may not even be shown yet).
class MeasureDc {
public:
    explicit MeasureDc(CWnd*) {
        // On failure m_dc stays null, and the autosize methods return FALSE before changing a
        // size.
        if (m_mem.CreateCompatibleDC(nullptr)) m_dc = &m_mem;
    }
    // The pointer refers to a member of this object, so keep the MeasureDc alive for as long as
    // the DC is used.
    CDC* Get() const { return m_dc; }

private:
    CDC m_mem;
    CDC* m_dc = nullptr;
};

}  // namespace

// Only fields whose mask bit is set are applied; the rest of the cell stays as it was. State goes
// through SetItemState instead of straight to the cell, unlike the other fields.
BOOL CGridCtrl::SetItem(const GV_ITEM* item) {
    if (!item) return FALSE;
    CGridCellBase* cell = GetCell(item->row, item->col);
    if (!cell) return FALSE;
    SetModified(item->row, item->col);
    if (item->mask & GVIF_TEXT) cell->SetText(item->strText.GetString());
    if (item->mask & GVIF_PARAM) cell->SetData(item->lParam);
    if (item->mask & GVIF_IMAGE) cell->SetImage(item->iImage);
    if (item->mask & GVIF_STATE) SetItemState(item->row, item->col, item->state);
    if (item->mask & GVIF_FORMAT) cell->SetFormat(item->nFormat);
    if (item->mask & GVIF_BKCLR) cell->SetBackClr(item->crBkClr);
    if (item->mask & GVIF_FGCLR) cell->SetTextClr(item->crFgClr);
    if (item->mask & GVIF_FONT) cell->SetFont(&item->lfFont);
    if (item->mask & GVIF_MARGIN) cell->SetMargin(item->nMargin);
    return TRUE;
}

CString CGridCtrl::GetItemText(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? CString(cell->GetText()) : CString();
}

BOOL CGridCtrl::SetItemText(int row, int col, LPCTSTR text) {
    return ForCell(this, row, col, [&](CGridCellBase* cell) {
        cell->SetText(text);
        SetModified(row, col);
    });
}

BOOL CGridCtrl::SetItemData(int row, int col, LPARAM data) {
    return ForCell(this, row, col, [&](CGridCellBase* cell) {
        cell->SetData(data);
        SetModified(row, col);
    });
}

LPARAM CGridCtrl::GetItemData(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetData() : 0;
}

BOOL CGridCtrl::SetItemImage(int row, int col, int image) {
    return ForCell(this, row, col, [&](CGridCellBase* cell) {
        cell->SetImage(image);
        SetModified(row, col);
    });
}

BOOL CGridCtrl::SetItemFormat(int row, int col, UINT format) {
    return ForCell(this, row, col, [format](CGridCellBase* cell) { cell->SetFormat(format); });
}

UINT CGridCtrl::GetItemState(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetState() : 0;
}

COLORREF CGridCtrl::GetItemBkColour(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    // A missing cell gives CLR_DEFAULT and not 0, because 0 is a real colour, black.
    return cell ? cell->GetBackClr() : CLR_DEFAULT;
}

COLORREF CGridCtrl::GetItemFgColour(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetTextClr() : CLR_DEFAULT;
}

BOOL CGridCtrl::SetItemBkColour(int row, int col, COLORREF c) {
    return ForCellOrRow(this, row, col, [c](CGridCellBase* cell) { cell->SetBackClr(c); });
}

BOOL CGridCtrl::SetItemFgColour(int row, int col, COLORREF c) {
    return ForCellOrRow(this, row, col, [c](CGridCellBase* cell) { cell->SetTextClr(c); });
}

BOOL CGridCtrl::SetItemFont(int row, int col, const LOGFONT* lf) {
    return ForCellOrRow(this, row, col, [lf](CGridCellBase* cell) { cell->SetFont(lf); });
}

BOOL CGridCtrl::SetItemSkinColour(int row, int col, COLORREF c) {
    return ForCellOrRow(this, row, col, [c](CGridCellBase* cell) { cell->SetSelBackClr(c); });
}

BOOL CGridCtrl::SetItemSkinBk(int row, int col) {
    // Refused for the whole grid until m_bSkinBkAvailable is set, so set that member before
    // marking cells.
    if (!m_bSkinBkAvailable) return FALSE;
    return ForCell(this, row, col, [&](CGridCellBase* cell) {
        cell->SetSkinBk(TRUE);
        SetModified(row, col);
    });
}

BOOL CGridCtrl::SetItemMarked(int row, int col) {
    return ForCell(this, row, col, [](CGridCellBase* cell) { cell->SetMarked(TRUE); });
}

BOOL CGridCtrl::SetItemExtraText(int row, int col, BOOL showFlag, LPCTSTR text, int tipDelay) {
    const auto setExtra = [&](CGridCellBase* cell) {
        cell->SetExtraTextFlag(showFlag);
        cell->SetExtraText(text);
    };
    // Row -1 stands for every non-fixed row of the column. A missing cell ends the loop with
    // FALSE, leaving the rows above it changed and the tip delay untouched.
    if (row == -1) {
        for (int r = m_nFixedRows; r < m_nRows; ++r)
            if (!ForCell(this, r, col, setExtra)) return FALSE;
    } else if (!ForCell(this, row, col, setExtra)) {
        return FALSE;
    }
    // There is one delay for the whole grid, not one per cell, so the last successful call decides
    // it for all tips that read GetExtraTipDelay.
    m_nExtraTipDelay = tipDelay;
    return TRUE;
}

BOOL CGridCtrl::SetItemNoHighlight(int row, int col) {
    if (row < 0 || row >= m_nRows) return FALSE;
    // The whole-row case skips missing cells and still returns TRUE, where ForCellOrRow would stop
    // with FALSE. It also makes no SetModified call, which the single-cell case does.
    if (col < 0) {
        for (int c = 0; c < m_nCols; ++c)
            if (CGridCellBase* cell = GetCell(row, c)) cell->SetSelHighlight(FALSE);
        return TRUE;
    }
    return ForCell(this, row, col, [&](CGridCellBase* cell) {
        cell->SetSelHighlight(FALSE);
        SetModified(row, col);
    });
}

BOOL CGridCtrl::SetRowPlaceholder(int row) {
    if (row < 0 || row >= m_nRows) return FALSE;
    for (int c = 0; c < m_nCols; ++c)
        if (CGridCellBase* cell = GetCell(row, c)) {
            cell->SetText(u"---");
            SetModified(row, c);
        }
    RedrawRow(row);
    return TRUE;
}

// Does nothing on a grid that is not editable, so m_bEditable has to be set first. Only the data
// rows present at the time of the call are visited.
void CGridCtrl::SetNumericEditColumn(int col) {
    if (!m_bEditable || col < 0 || col >= m_nCols) return;
    m_nEditableColumn = col;
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (CGridCellBase* cell = GetCell(r, col)) cell->SetNumericEdit(TRUE, nullptr, FALSE, nullptr);
}

void CGridCtrl::InitCheckColumn(int col) {
    m_bSingleCheck = TRUE;
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (CGridCellBase* cell = GetCell(r, col)) {
            cell->SetCheckCell(TRUE);
            // Clears the check bit alone, so selection and other state bits of the cell survive.
            cell->SetState(cell->GetState() & ~GVIS_CHECKED);
            SetModified(r, col);
        }
}

BOOL CGridCtrl::SetItemCheck(int row, int col, BOOL checked) {
    CGridCellBase* cell = GetCell(row, col);
    // A cell must already be a check cell, for example through InitCheckColumn. A disabled check
    // cell is accepted and its bit changes, yet IsItemChecked keeps reporting it as unchecked.
    if (!cell || !cell->IsCheckCell()) return FALSE;
    cell->SetStateBit(GVIS_CHECKED, checked);
    SetModified(row, col);
    return TRUE;
}

BOOL CGridCtrl::IsItemChecked(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell && cell->IsCheckCell() && !cell->IsCheckDisabled() && (cell->GetState() & GVIS_CHECKED);
}

// Looks at column 0 only. Disabled check cells are passed over, but a missing or ordinary cell
// makes the answer FALSE. Rows checked, disabled, checked give a count of 2 and TRUE.
BOOL CGridCtrl::AreAllChecked() const {
    int counted = 0;
    for (int r = m_nFixedRows; r < m_nRows; ++r) {
        const CGridCellBase* cell = GetCell(r, 0);
        if (cell && cell->IsCheckCell() && cell->IsCheckDisabled()) continue;
        if (!cell || !cell->IsCheckCell() || !(cell->GetState() & GVIS_CHECKED)) return FALSE;
        ++counted;
    }
    // Without the count, a grid with no data rows, or with disabled check cells only, would pass
    // as all checked.
    return counted > 0;
}

// Only stores the settings; ApplyRowColours writes them into the cells. Switching off does not
// restore backgrounds already written, because ApplyRowColours then returns at once.
void CGridCtrl::SetAlternateRowColours(BOOL on, COLORREF odd, COLORREF even) {
    m_bAlternateRows = on;
    m_crOddRowColour = odd;
    m_crEvenRowColour = even;
}

void CGridCtrl::ApplyRowColours(int row) {
    if (!m_bAlternateRows) return;
    if (row >= 0) {
        if (!GetRowColourFlag(row)) return;
        // The parity is that of the grid row index, fixed rows included: with one header row the
        // first data row is row 1 and gets the odd colour, the next the even one.
        SetItemBkColour(row, -1, (row % 2 == 0) ? m_crEvenRowColour : m_crOddRowColour);
        RedrawRow(row);
        return;
    }
    // A negative row means all rows. Row 0 is left out here, and a row whose colour flag is off
    // keeps its background.
    for (int r = 1; r < m_nRows; ++r)
        if (GetRowColourFlag(r)) SetItemBkColour(r, -1, (r % 2 == 0) ? m_crEvenRowColour : m_crOddRowColour);
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
}

void CGridCtrl::ClearMarks() {
    int markCol = -1;
    for (int c = 0; c < m_nCols; ++c)
        if (CGridCellBase* head = GetCell(0, c); head && head->GetData() == 1) {
            markCol = c;
            break;
        }
    if (markCol < 0) return;
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (CGridCellBase* cell = GetCell(r, markCol); cell && cell->IsMarked()) {
            cell->SetMarked(FALSE);
            InvalidateCellRect(r, markCol);
        }
}

BOOL CGridCtrl::AutoSizeColumn(int col, UINT style, BOOL resetScrollBars) {
    // A width of 0 counts as hidden, so sizing never brings a hidden column back. Non-expanding
    // columns keep their width too.
    if (col < 0 || col >= m_nCols || GetColumnWidth(col) <= 0 || !GetColumnExpand(col)) return FALSE;
    if (style == 0) style = static_cast<UINT>(m_nAutoSizeStyle);
    MeasureDc measure(this);
    CDC* dc = measure.Get();
    if (!dc) return FALSE;
    int width = 0;
    // Bit 1 takes in the fixed rows and bit 2 the data rows. With 1 fixed row of 10, style 1
    // measures row 0, style 2 rows 1 to 9, and style 3 all ten.
    const int startRow = (style & 0x1) ? 0 : m_nFixedRows;
    const int endRow = (style & 0x2) ? m_nRows : m_nFixedRows;
    for (int r = startRow; r < endRow; ++r) {
        CGridCellBase* cell = GetCell(r, col);
        if (!cell) continue;
        int w = cell->GetCellExtent(dc).cx;
        if (r == 0 && m_bSortOnClick && col == m_nSortColumn) w += 5;
        // The comparison is with a width that already holds the 5 of padding, so the widest cell
        // fits with 0 to 5 to spare. Extents 40, 43 and 46 give 45, still 45, then 51.
        if (w > width) width = w + 5;
    }
    // Widths are kept by stored index, not by position. If m_arColOrder[0] is 2, sizing position 0
    // must write m_arColWidths[2]; using the position directly would resize another column once
    // columns have been moved.
    const int stored = m_arColOrder[static_cast<std::size_t>(col)];
    m_arColWidths[static_cast<std::size_t>(stored)] = width;
    // Callers that size many columns pass FALSE and reset the bars once at the end.
    if (resetScrollBars) ResetScrollBars();
    return TRUE;
}

// Replaces the height with the tallest need found, so a row can shrink as well as grow. Row
// heights are indexed by row directly, with no order table as for columns.
BOOL CGridCtrl::AutoSizeRow(int row, BOOL resetScrollBars) {
    if (row < 0 || row >= m_nRows || GetRowHeight(row) <= 0) return FALSE;
    MeasureDc measure(this);
    CDC* dc = measure.Get();
    if (!dc) return FALSE;
    int height = 0;
    for (int c = 0; c < m_nCols; ++c) {
        CGridCellBase* cell = GetCell(row, c);
        if (!cell) continue;
        height = std::max<int>(height, cell->GetCellExtent(dc).cy);
        if (CBitmap* skin = cell->GetSkinPicture(); HasBitmap(skin)) {
            BITMAP bm{};
            skin->GetBitmap(&bm);
            // A third of the skin picture's height plus 2 is what the row must hold: a picture 60
            // high asks for 22.
            height = std::max<int>(height, bm.bmHeight / 3 + 2);
        }
    }
    m_arRowHeights[static_cast<std::size_t>(row)] = height;
    if (resetScrollBars) ResetScrollBars();
    return TRUE;
}

void CGridCtrl::AutoSizeRows() {
    for (int r = 0; r < m_nRows; ++r)
        if (GetRowHeight(r) > 0) AutoSizeRow(r, FALSE);
    ResetScrollBars();
}

void CGridCtrl::ExpandColumnsToFit(BOOL) {
    int fixedWidth = 0;
    // n ends up as the number of expanding columns, and the loops below treat the first n
    // positions as those columns, so non-expanding ones are expected at the right end. Hidden
    // expanding columns still count in n, and their share stays unused.
    int n = m_nCols;
    for (int c = 0; c < m_nCols; ++c)
        if (!GetColumnExpand(c)) --n;
    // Going back to content widths first keeps repeated calls from adding the extra space on top
    // of the last result.
    for (int c = 0; c < n; ++c)
        if (GetColumnWidth(c) > 0) AutoSizeColumn(c, 0, FALSE);
    int total = 0;
    for (int c = 0; c < m_nCols; ++c) {
        const int w = GetColumnWidth(c);
        if (w <= 0) continue;
        total += w;
        if (!GetColumnExpand(c)) fixedWidth += w;
    }
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    const int W = client.Width();
    if (n > 0 && total - fixedWidth < W) {
        // Each column gets an equal share of the spare width, less 20. With a client width of 500
        // and three expanding columns of 100, e is (500 - 300 - 20) / 3 + 1 = 61, so they become
        // 161 each and fill 483.
        const int e = (W + fixedWidth - total - 20) / n + 1;
        for (int c = 0; c < n; ++c)
            if (GetColumnWidth(c) > 0 && GetColumnExpand(c)) SetColumnWidth(c, GetColumnWidth(c) + e);
    }
    ResetScrollBars();
}

void CGridCtrl::ShowExtraTextTip(const CString& text, const CRect& rect, int delay) {
    if (!GetSafeHwnd()) return;
    // The tip is created on first use and then reused, each call replacing its text, rectangle and
    // delay.
    if (!m_pExtraTip) {
        m_pExtraTip = std::make_unique<CExtraTextTip>();
        m_pExtraTip->CreateFor(this, 200);
    }
    m_pExtraTip->SetTool(text, rect);
    m_pExtraTip->SetDelay(delay);
}

BOOL CGridCtrl::SetItemBkBitmap(int row, int col, CBitmap* picture) {
    // With a negative col every cell of the row is handed the same picture pointer.
    return ForCellOrRow(this, row, col, [picture](CGridCellBase* cell) { cell->SetBackPicture(picture, FALSE); });
}
