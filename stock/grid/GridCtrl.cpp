// Data model of the grid: counts, rows, cell storage, sizes, and the cell content operations.
#include "grid/GridCtrl.h"

#include <algorithm>
#include <new>

#include "grid/DragShowWnd.h"
#include "grid/ExtraTextTip.h"
#include "grid/GridScrollBar.h"
#include "grid/TitleTip.h"
#include "platform/LayeredWindow.h"
#include "platform/SysColor.h"
#include "platform/PaintDc.h"

// The default cells get their owner and colours before the counts are set, because SetRowCount and
// SetColumnCount create cells and CreateCell reads the format of a default cell. The fixed counts
// come last, when the rows and columns they refer to exist.
CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols) : m_pfnCreateCell(&CGridCell::CreateObject) {
    m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = ::GetSysColor(COLOR_WINDOW);
    m_cr3DFace = ::GetSysColor(COLOR_3DFACE);
    m_crShadow = ::GetSysColor(COLOR_3DSHADOW);
    m_crGridBkColour = m_crShadow;
    UINT lines = 3;
    if (::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) m_nRowsPerWheelNotch = static_cast<int>(lines);

    for (CGridDefaultCell* def : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        def->SetGrid(this);
        def->SetTextClr(m_crWindowText);
        def->SetBackClr(m_cr3DFace);
    }
    // The loop gave all four default cells the face colour; ordinary cells use the window colour
    // instead.
    m_cellDefault.SetBackClr(m_crWindowColour);

    m_pTitleTip = std::make_unique<CTitleTip>();
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

CGridCtrl::~CGridCtrl() {
    m_bAllowDraw = FALSE;  // nothing to show while the cells go away
    // The cells go first, while the window, the tips and the scroll bars that the clean-up may
    // touch still exist.
    DeleteAllItems();
    if (m_pTitleTip && m_pTitleTip->GetSafeHwnd()) m_pTitleTip->DestroyWindow();
    m_pExtraTip.reset();
    if (GetSafeHwnd()) DestroyWindow();
    delete m_pVScroll;
    m_pVScroll = nullptr;
    delete m_pHScroll;
    m_pHScroll = nullptr;
    if (m_pDragWnd && m_pDragWnd->GetSafeHwnd()) m_pDragWnd->DestroyWindow();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD) {
    // Whatever style is asked for, the grid is a visible child tab stop.
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
    if (!CWnd::Create(u"MFCGridCtrl", u"", kStyle, rect, parent, id)) return FALSE;

    const int h = m_cellDefault.GetHeight(), w = m_cellDefault.GetWidth();
    // The arrays are filled afresh for the present counts, since rows and columns may have been
    // added before the window existed. Heights, widths, expand flags, compare kinds and row flags
    // set before Create are therefore replaced by the defaults.
    m_arRowHeights.assign(static_cast<std::size_t>(m_nRows), h);
    m_arColWidths.assign(static_cast<std::size_t>(m_nCols), w);
    m_arColExpand.assign(static_cast<std::size_t>(m_nCols), 1);
    m_arColCompare.assign(static_cast<std::size_t>(m_nCols), GVCMP_TEXT);
    m_arRowFlag.assign(static_cast<std::size_t>(m_nRows), 1);

    SetupVScrollBar();
    SetTimer(GRID_TIMER_MARK, 2000);

    m_pDragWnd = std::make_unique<CDragShowWnd>();
    // The drag window is made for this grid, so it follows the creation of the grid's own window.
    m_pDragWnd->CreateFor(this);

    ResetScrollBars();
    PlaceVScrollBar();
    return TRUE;
}

// ---- Counts ------------------------------------------------------------------------------------

BOOL CGridCtrl::SetRowCount(int n) {
    // An unchanged count is a success and a negative one a failure: with 5 rows, 5 returns TRUE
    // and -1 returns FALSE, both without touching anything.
    if (n < 0 || n == m_nRows) return n == m_nRows;
    ResetTopLeft();
    if (n < m_nFixedRows) m_nFixedRows = n;
    // The focus is dropped while its cell still exists, so the current cell never points past the
    // new end.
    if (m_idCurrentCell.row >= n) SetFocusCell(-1, -1);

    const int old = m_nRows;
    if (n < old) {
        for (int r = n; r < old; ++r) {
            // DestroyCell finds the cell through m_RowData, so the cells have to go before their
            // row is deleted and the vector is shortened.
            for (int c = 0; c < m_nCols; ++c) DestroyCell(r, c);
            delete m_RowData[static_cast<std::size_t>(r)];
        }
        m_RowData.resize(static_cast<std::size_t>(n));
        m_nRows = n;
    }
    m_arRowHeights.resize(static_cast<std::size_t>(n), m_cellDefault.GetHeight());
    m_arRowFlag.resize(static_cast<std::size_t>(n), 1);
    // An empty mark array means that no row has been marked since it was last cleared; it is made
    // on first use. Once it exists it must be as long as the row list, and m_nStaleRows must equal
    // its number of ones. Cutting marks 0, 1, 1 to two rows leaves 0, 1, so the count falls from 2
    // to 1.
    if (!m_arRowStale.empty()) {
        m_arRowStale.resize(static_cast<std::size_t>(n), 0);
        m_nStaleRows = static_cast<int>(std::count(m_arRowStale.begin(), m_arRowStale.end(), BYTE{1}));
    }
    try {
        for (int r = old; r < n; ++r) {
            // The row starts out full of null pointers. If memory runs out while its cells are
            // made, the rest stay null and GetCell reports them as missing.
            auto* row = new GridRow(static_cast<std::size_t>(m_nCols), nullptr);
            m_RowData.push_back(row);
            // Counted before its cells are made, so that the grid already covers the row if
            // CreateCell throws.
            m_nRows = r + 1;
            for (int c = 0; c < m_nCols; ++c) (*row)[static_cast<std::size_t>(c)] = CreateCell(r, c);
        }
    } catch (const std::bad_alloc&) {
        // The counts stay consistent with the rows that were made.
        m_arRowHeights.resize(static_cast<std::size_t>(m_nRows));
        m_arRowFlag.resize(static_cast<std::size_t>(m_nRows));
        if (!m_arRowStale.empty()) m_arRowStale.resize(static_cast<std::size_t>(m_nRows), 0);
    }
    SetModified();
    ResetScrollBars();
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
    return m_nRows == n;
}

BOOL CGridCtrl::SetColumnCount(int n) {
    if (n < 0 || n == m_nCols) return n == m_nCols;
    ResetTopLeft();
    if (n < m_nFixedCols) m_nFixedCols = n;
    // As with rows, the focus leaves a column that is about to vanish.
    if (m_idCurrentCell.col >= n) SetFocusCell(-1, -1);

    const int old = m_nCols;
    BOOL ok = TRUE;
    if (n < old)
        for (int r = 0; r < m_nRows; ++r)
            for (int c = n; c < old; ++c) DestroyCell(r, c);
    try {
        m_arColWidths.resize(static_cast<std::size_t>(n), m_cellFixedColDef.GetWidth());
        m_arColExpand.resize(static_cast<std::size_t>(n), 1);
        m_arColCompare.resize(static_cast<std::size_t>(n), GVCMP_TEXT);
        // A change of the column count puts the columns back in stored order: an order of 2, 0, 1
        // grown to four columns becomes 0, 1, 2, 3.
        m_arColOrder.resize(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) m_arColOrder[static_cast<std::size_t>(c)] = c;
        m_nCols = n;
        for (int r = 0; r < m_nRows; ++r) {
            GridRow* row = m_RowData[static_cast<std::size_t>(r)];
            // Every row must be as wide as the column count; new slots are null until CreateCell
            // fills them.
            row->resize(static_cast<std::size_t>(n), nullptr);
            for (int c = old; c < n; ++c) (*row)[static_cast<std::size_t>(c)] = CreateCell(r, c);
        }
    } catch (const std::bad_alloc&) {
        ok = FALSE;
    }
    // Repeated after the try block because a failure may have come before the order was filled.
    // The new count stands even then, and GetCell returns null for a row that was not widened,
    // since it checks the row's own size.
    m_arColOrder.resize(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) m_arColOrder[static_cast<std::size_t>(c)] = c;
    m_nCols = n;
    SetModified();
    ResetScrollBars();
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
    return ok;
}

BOOL CGridCtrl::SetFixedRowCount(int n) {
    if (n < 0 || n == m_nFixedRows) return n == m_nFixedRows;
    ResetSelectedRange();
    ResetTopLeft();
    // Asking for more fixed rows than there are rows makes the grid grow first; if that fails, the
    // fixed count stays as it was.
    if (n > m_nRows && !SetRowCount(n)) return FALSE;
    // The focus may not rest in a fixed row. Its row is cleared and its column kept.
    if (m_idCurrentCell.row < n) SetFocusCell(-1, m_idCurrentCell.col);

    if (n > m_nFixedRows) {
        // Just the rows between the old and the new count change: going from 1 to 3 marks rows 1
        // and 2. CLR_DEFAULT drops their own colours so that those of the default cell apply.
        for (int r = m_nFixedRows; r < n; ++r)
            for (int c = 0; c < m_nCols; ++c)
                if (CGridCellBase* cell = GetCell(r, c)) {
                    cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
                    cell->SetTextClr(CLR_DEFAULT);
                    cell->SetBackClr(CLR_DEFAULT);
                }
    } else {
        for (int r = n; r < m_nFixedRows; ++r)
            for (int c = 0; c < m_nCols; ++c)
                if (CGridCellBase* cell = GetCell(r, c)) {
                    // A cell that also lies in a fixed column remains fixed, so it loses the row
                    // bit alone and keeps its colours.
                    if (c < m_nFixedCols) {
                        cell->SetState(cell->GetState() & ~GVIS_FIXEDROW);
                    } else {
                        cell->SetState(cell->GetState() & ~(GVIS_FIXED | GVIS_FIXEDROW));
                        cell->SetTextClr(CLR_DEFAULT);
                        cell->SetBackClr(CLR_DEFAULT);
                    }
                }
    }
    // Written after the loops, which need the old count as their other limit.
    m_nFixedRows = n;
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int) {
    // The program keeps no fixed columns: whatever is asked, fixed columns go away.
    if (m_nFixedCols == 0) return TRUE;
    ResetSelectedRange();
    ResetTopLeft();
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nFixedCols && c < m_nCols; ++c)
            if (CGridCellBase* cell = GetCell(r, c)) {
                // The mirror image of the row case: a cell in a fixed row stays GVIS_FIXED and
                // keeps its colours.
                if (r < m_nFixedRows) {
                    cell->SetState(cell->GetState() & ~GVIS_FIXEDCOL);
                } else {
                    cell->SetState(cell->GetState() & ~(GVIS_FIXED | GVIS_FIXEDCOL));
                    cell->SetTextClr(CLR_DEFAULT);
                    cell->SetBackClr(CLR_DEFAULT);
                }
            }
    m_nFixedCols = 0;
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
    return TRUE;
}

// ---- Rows --------------------------------------------------------------------------------------

int CGridCtrl::InsertRow(LPCTSTR heading, int row) {
    // A negative row means append. Otherwise the new row must come after the fixed rows and at
    // most directly behind the last: with 10 rows and 1 fixed, 1 to 10 are accepted while 0 and 11
    // return -1.
    if (row >= 0 && (row < m_nFixedRows || row > m_nRows)) return -1;
    // Inserting behind the last row is the same as appending, and is treated as such when the rows
    // are coloured below.
    if (row == m_nRows) row = -1;
    ResetSelectedRange();
    ResetTopLeft();
    // The heading needs a cell in column 0, so a grid without columns gets one.
    if (m_nCols < 1) SetColumnCount(1);

    const int at = row < 0 ? m_nRows : row;
    try {
        auto* data = new GridRow(static_cast<std::size_t>(m_nCols), nullptr);
        // The row list, heights, colour flags and stale marks are parallel arrays and all take the
        // new entry at the same index. The marks are skipped while their array is empty.
        m_RowData.insert(m_RowData.begin() + at, data);
        m_arRowHeights.insert(m_arRowHeights.begin() + at, m_cellDefault.GetHeight());
        m_arRowFlag.insert(m_arRowFlag.begin() + at, 1);
        if (!m_arRowStale.empty()) m_arRowStale.insert(m_arRowStale.begin() + at, 0);
        ++m_nRows;
        for (int c = 0; c < m_nCols; ++c) (*data)[static_cast<std::size_t>(c)] = CreateCell(at, c);
    } catch (const std::bad_alloc&) {
        return -1;
    }

    // The heading goes into the first column and sets the row height: that of its text, or the
    // default height of a fixed row when the heading is null or empty.
    if (CGridCellBase* first = GetCell(at, 0)) {
        first->SetText(heading);
        SetModified(at, 0);
        const CString h(heading ? heading : u"");
        m_arRowHeights[static_cast<std::size_t>(at)] =
            h.IsEmpty() ? m_cellFixedRowDef.GetHeight() : first->GetTextExtent(h.GetString()).cy;
    }
    // The focus stays with its cell, not its index: with the focus in row 4, an insertion at 2
    // moves it to 5 and one at 6 leaves it.
    if (m_idCurrentCell.row != -1 && m_idCurrentCell.row >= at) m_idCurrentCell.row++;
    if (m_nEditableColumn >= 0 && m_bEditable)
        if (CGridCellBase* cell = GetCell(at, m_nEditableColumn)) cell->SetNumericEdit(TRUE, nullptr, FALSE, nullptr);
    // An appended row passes its own index; a row put between others passes -1, as DeleteRow does,
    // because the rows behind it have shifted.
    if (m_bAlternateRows) ApplyRowColours(row < 0 ? at : -1);
    ResetScrollBars();
    SetModified();
    return at;
}

BOOL CGridCtrl::DeleteRow(int row) {
    if (row < 0 || row >= m_nRows) return FALSE;
    GridRow* data = m_RowData[static_cast<std::size_t>(row)];
    if (!data) return FALSE;
    ResetSelectedRange();
    // The cells are destroyed while the row is still in the list, since DestroyCell looks it up by
    // index.
    for (int c = 0; c < m_nCols; ++c) DestroyCell(row, c);
    delete data;
    m_RowData.erase(m_RowData.begin() + row);
    m_arRowHeights.erase(m_arRowHeights.begin() + row);
    m_arRowFlag.erase(m_arRowFlag.begin() + row);
    if (row < static_cast<int>(m_arRowStale.size())) {
        // The count is corrected before the mark is erased, or it would stay one too high.
        if (m_arRowStale[static_cast<std::size_t>(row)]) --m_nStaleRows;
        m_arRowStale.erase(m_arRowStale.begin() + row);
    }
    m_nRows--;
    // Removing a fixed row leaves one fixed row fewer; the next ordinary row does not move up to
    // take its place.
    if (row < m_nFixedRows) m_nFixedRows--;
    // With the focus in row 5, deleting row 2 moves it to 4, deleting row 5 clears it, and
    // deleting row 7 changes nothing.
    if (row == m_idCurrentCell.row)
        m_idCurrentCell = CCellID();
    else if (row < m_idCurrentCell.row)
        m_idCurrentCell.row--;
    ResetTopLeft();
    ApplyRowColours(-1);
    ResetScrollBars();
    SetModified();
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows() {
    ResetSelectedRange();
    // DeleteRow asks for recolouring each time. The flag is off during the loop and gets its
    // former value back afterwards.
    const BOOL alternate = m_bAlternateRows;
    m_bAlternateRows = FALSE;
    // Runs from the last row upwards, so the remaining indexes stay valid and no entries have to
    // move up on each erase.
    for (int r = m_nRows - 1; r >= m_nFixedRows; --r) DeleteRow(r);
    m_bAlternateRows = alternate;
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems() {
    ResetSelectedRange();
    m_arColWidths.clear();
    m_arColExpand.clear();
    m_arColCompare.clear();
    m_arRowHeights.clear();
    m_arRowFlag.clear();
    m_arRowStale.clear();
    // With a count of 0, GetCell does not look into the mark array just cleared, although m_nRows
    // is still the old value here. Nor does the stale writer run for rows that are about to go.
    m_nStaleRows = 0;
    // The loops use the real sizes of the containers and not the counts, so rows shorter than the
    // column count are handled as well.
    for (int r = 0; r < static_cast<int>(m_RowData.size()); ++r) {
        GridRow* data = m_RowData[static_cast<std::size_t>(r)];
        if (!data) continue;
        for (int c = 0; c < static_cast<int>(data->size()); ++c) DestroyCell(r, c);
        delete data;
    }
    m_RowData.clear();
    m_arColOrder.clear();
    m_idCurrentCell = CCellID();
    // Zeroed before the scroll position and scroll bars are reset, so those see an empty grid.
    m_nRows = m_nCols = m_nFixedRows = m_nFixedCols = 0;
    ResetTopLeft();
    ResetScrollBars();
    SetModified();
    return TRUE;
}

// ---- Cells -------------------------------------------------------------------------------------

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const {
    // The method is const, yet callers get a default cell they may change. The test for both flags
    // comes first, or a corner cell would be taken for an ordinary fixed row.
    auto* self = const_cast<CGridCtrl*>(this);
    if (fixedRow && fixedCol) return &self->m_cellFixedRowColDef;
    if (fixedRow) return &self->m_cellFixedRowDef;
    if (fixedCol) return &self->m_cellFixedColDef;
    return &self->m_cellDefault;
}

CGridCellBase* CGridCtrl::GetCell(int row, int col) const {
    // Null is a normal answer, for a position outside the grid as well as for a cell that was not
    // made. Reading a stale row runs the writer first, so even this const call can change cells.
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return nullptr;
    // A stale row is written before anything of it is read.
    if (m_nStaleRows > 0 && m_arRowStale[static_cast<std::size_t>(row)]) const_cast<CGridCtrl*>(this)->WriteStaleRow(row);
    const GridRow* data = m_RowData[static_cast<std::size_t>(row)];
    if (!data || col >= static_cast<int>(m_arColOrder.size())) return nullptr;
    // Turns the displayed column into its stored slot: with an order of 2, 0, 1, column 0 reads
    // slot 2.
    const int stored = m_arColOrder[static_cast<std::size_t>(col)];
    if (stored < 0 || stored >= static_cast<int>(data->size())) return nullptr;
    return (*data)[static_cast<std::size_t>(stored)];
}

void CGridCtrl::MarkRowStale(int row) {
    // Without a writer nothing could bring the row up to date, so no mark is set.
    if (row < 0 || row >= m_nRows || !m_staleWriter) return;
    if (m_arRowStale.empty()) m_arRowStale.assign(static_cast<std::size_t>(m_nRows), 0);
    BYTE& mark = m_arRowStale[static_cast<std::size_t>(row)];
    // A row marked twice still counts once, which keeps m_nStaleRows equal to the number of marks.
    if (mark) return;
    mark = 1;
    ++m_nStaleRows;
}

void CGridCtrl::MarkRowsStale(int first, int last) {
    // The range is cut to existing ordinary rows: with 10 rows and 1 fixed, 0 to 20 becomes 1 to
    // 9. MarkRowStale, by contrast, accepts a fixed row too.
    first = std::max(first, m_nFixedRows);
    last = std::min(last, m_nRows - 1);
    if (first > last || !m_staleWriter) return;
    if (m_arRowStale.empty()) m_arRowStale.assign(static_cast<std::size_t>(m_nRows), 0);
    for (int r = first; r <= last; ++r) {
        BYTE& mark = m_arRowStale[static_cast<std::size_t>(r)];
        // Adds 1 for a clear mark and 0 for a set one; marks 0, 1, 0 raise the count by 2. This
        // relies on a mark being 0 or 1.
        m_nStaleRows += mark ^ 1;
        mark = 1;
    }
}

void CGridCtrl::WriteStaleRow(int row) {
    // The caller must have seen the mark set, since the count drops here without a check.
    m_arRowStale[static_cast<std::size_t>(row)] = 0;
    --m_nStaleRows;
    // The writer reads and writes the row's cells through GetCell: the mark is gone first.
    if (m_staleWriter) m_staleWriter(row);
}

void CGridCtrl::WriteStaleRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, m_nRows - 1);
    // Stops as soon as no mark is left. The count test also guards the index, because the mark
    // array may be empty while the count is 0.
    for (int r = first; r <= last && m_nStaleRows > 0; ++r)
        if (m_arRowStale[static_cast<std::size_t>(r)]) WriteStaleRow(r);
}

BOOL CGridCtrl::SetCell(int row, int col, CGridCellBase* cell) {
    // Swaps the pointer alone. The cell that was there is not deleted, so the caller has to take
    // care of it, and the new one gets neither its grid nor its coordinates here. From then on the
    // grid deletes the new cell with its row.
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return FALSE;
    GridRow* data = m_RowData[static_cast<std::size_t>(row)];
    if (!data) return FALSE;
    const int stored = m_arColOrder[static_cast<std::size_t>(col)];
    if (stored >= static_cast<int>(data->size())) return FALSE;
    (*data)[static_cast<std::size_t>(stored)] = cell;
    return TRUE;
}

BOOL CGridCtrl::IsValid(const CCellRange& r) const {
    // Both corners are inclusive, so with 10 rows a maxRow of 9 is valid and 10 is not. An empty
    // or reversed range fails as well.
    return r.minRow >= 0 && r.minCol >= 0 && r.maxRow >= 0 && r.maxCol >= 0 && r.maxRow < m_nRows &&
           r.maxCol < m_nCols && r.minRow <= r.maxRow && r.minCol <= r.maxCol;
}

CGridCellBase* CGridCtrl::CreateCell(int row, int col) {
    // Returns the cell without storing it; the caller puts it in its slot. Null, from a missing
    // factory or from the factory itself, leaves that slot empty.
    if (!m_pfnCreateCell) return nullptr;
    CGridCellBase* cell = m_pfnCreateCell();
    if (!cell) return nullptr;
    cell->SetGrid(this);
    cell->SetCoords(row, col);
    // The two tests are independent, so a cell in the corner gets both the row and the column bit.
    if (col < m_nFixedCols) cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDCOL);
    if (row < m_nFixedRows) cell->SetState(cell->GetState() | GVIS_FIXED | GVIS_FIXEDROW);
    if (CGridDefaultCell* def = cell->GetDefaultCell()) cell->SetFormat(def->GetFormat());
    return cell;
}

void CGridCtrl::DestroyCell(int row, int col) {
    // Here col is the stored slot, not the displayed column. The limits come from the containers
    // and not from the counts, because DeleteAllItems and SetRowCount call this while the two may
    // differ.
    if (row < 0 || row >= static_cast<int>(m_RowData.size())) return;
    GridRow* data = m_RowData[static_cast<std::size_t>(row)];
    if (!data || col < 0 || col >= static_cast<int>(data->size())) return;
    // A reference to the slot, so that the null written at the end lands in the row and a second
    // call finds nothing to delete.
    CGridCellBase*& cell = (*data)[static_cast<std::size_t>(col)];
    if (!cell) return;
    // The selection map must not keep a cell that is going away.
    m_SelectedCellMap.erase(SelKey(row, col));
    m_PrevSelectedCellMap.erase(SelKey(row, col));
    cell->SetState(0);
    delete cell;
    cell = nullptr;
}

// ---- Sizes -------------------------------------------------------------------------------------

int CGridCtrl::GetRowHeight(int row) const {
    // -1 marks an unknown row, as distinct from a height of 0. The totals below raise it to 0 so
    // that it cannot reduce a sum.
    if (row < 0 || row >= m_nRows || row >= static_cast<int>(m_arRowHeights.size())) return -1;
    return m_arRowHeights[static_cast<std::size_t>(row)];
}

int CGridCtrl::GetColumnWidth(int col) const {
    if (col < 0 || col >= m_nCols || col >= static_cast<int>(m_arColOrder.size())) return -1;
    // Widths are kept by stored slot and so travel with their column when the order changes.
    const int stored = m_arColOrder[static_cast<std::size_t>(col)];
    if (stored >= static_cast<int>(m_arColWidths.size())) return -1;
    return m_arColWidths[static_cast<std::size_t>(stored)];
}

BOOL CGridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= static_cast<int>(m_arRowHeights.size()) || height < 0) return FALSE;
    // Rows are re-sized on every quote; the scroll range (a walk over all rows) only moves on a change.
    if (m_arRowHeights[static_cast<std::size_t>(row)] == height) return TRUE;
    m_arRowHeights[static_cast<std::size_t>(row)] = height;
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= m_nCols || width < 0) return FALSE;
    const int stored = m_arColOrder[static_cast<std::size_t>(col)];
    if (stored >= static_cast<int>(m_arColWidths.size())) return FALSE;
    // As with the row height, an unchanged width skips the scroll bar update.
    if (m_arColWidths[static_cast<std::size_t>(stored)] == width) return TRUE;
    m_arColWidths[static_cast<std::size_t>(stored)] = width;
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const {
    int h = 0;
    for (int r = 0; r < m_nFixedRows; ++r) h += std::max(GetRowHeight(r), 0);
    return h;
}

int CGridCtrl::GetFixedColumnWidth() const {
    int w = 0;
    for (int c = 0; c < m_nFixedCols; ++c) w += std::max(GetColumnWidth(c), 0);
    return w;
}

long CGridCtrl::GetVirtualHeight() const {
    long h = 0;
    // A row of height 0 adds nothing to the total.
    for (int r = 0; r < m_nRows; ++r) h += std::max(GetRowHeight(r), 0);
    return h;
}

long CGridCtrl::GetVirtualWidth() const {
    long w = 0;
    for (int c = 0; c < m_nCols; ++c) w += std::max(GetColumnWidth(c), 0);
    return w;
}

void CGridCtrl::SetColumnExpand(int col, BOOL on) {
    if (col >= 0 && col < static_cast<int>(m_arColExpand.size())) m_arColExpand[static_cast<std::size_t>(col)] = on ? 1 : 0;
}

BOOL CGridCtrl::GetColumnExpand(int col) const {
    return col >= 0 && col < static_cast<int>(m_arColExpand.size()) && m_arColExpand[static_cast<std::size_t>(col)];
}

BOOL CGridCtrl::GetRowColourFlag(int row) const {
    return row >= 0 && row < static_cast<int>(m_arRowFlag.size()) && m_arRowFlag[static_cast<std::size_t>(row)];
}

void CGridCtrl::SetRowColourFlag(int row, BOOL on) {
    if (row >= 0 && row < static_cast<int>(m_arRowFlag.size())) m_arRowFlag[static_cast<std::size_t>(row)] = on ? 1 : 0;
}

void CGridCtrl::SetModified(int row, int col) {
    // One given index is enough to take this branch: row 3 with column -1 finds no cell and does
    // nothing. Both must be negative to reach the part for the whole grid.
    if (row >= 0 || col >= 0) {
        if (CGridCellBase* cell = GetCell(row, col)) cell->SetState(cell->GetState() | GVIS_MODIFIED);
        return;
    }
    // Without a cell: redraw the sort mark and refresh the sort column id from its header.
    if (m_nSortColumn >= 0 && m_nSortColumn < m_nCols && m_nRows > 0) {
        InvalidateCellRect(0, m_nSortColumn);
        if (CGridCellBase* head = GetCell(0, m_nSortColumn))
            if (head->GetData() != -1) m_nSortColumnId = static_cast<int>(head->GetData());
    }
}
