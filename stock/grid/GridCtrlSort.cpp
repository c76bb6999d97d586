// Sorting of the data rows and the owner's row requests.
#include <algorithm>
#include <cstdlib>

#include "grid/GridCtrl.h"
#include "platform/Cursor.h"

namespace {

const CGridCellBase* CellOf(LPARAM p) { return reinterpret_cast<const CGridCellBase*>(p); }

// The id is the item data of the column's row 0 cell; a missing cell gives -1, which callers treat
// as no id.
int HeaderId(const CGridCtrl* grid, int col) {
    const CGridCellBase* head = grid->GetCell(0, col);
    return head ? static_cast<int>(head->GetData()) : -1;
}

}  // namespace

int CGridCtrl::CompareFloat(float a, float b) {
    const float d = a - b;
    if (d > 0.0001f) return 1;
    if (d < -0.0001f) return -1;
    return 0;
}

// Both arguments are cell pointers packed as LPARAM, and a null one makes the pair tie. Order
// follows the characters, so "10" comes before "9".
int CGridCtrl::CompareText(LPARAM a, LPARAM b, LPARAM) {
    const CGridCellBase* c1 = CellOf(a);
    const CGridCellBase* c2 = CellOf(b);
    if (!c1 || !c2) return 0;
    const std::u16string_view s1(c1->GetText()), s2(c2->GetText());
    const int r = s1.compare(s2);  // code unit by code unit, unsigned
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CGridCtrl::CompareInteger(LPARAM a, LPARAM b, LPARAM) {
    const CGridCellBase* c1 = CellOf(a);
    const CGridCellBase* c2 = CellOf(b);
    if (!c1 || !c2) return 0;
    // strtoll stops at the first character that does not fit: "12 pcs" counts as 12, empty or
    // non-numeric text as 0.
    const long long v1 = std::strtoll(CStringA(c1->GetText()).GetString(), nullptr, 10);
    const long long v2 = std::strtoll(CStringA(c2->GetText()).GetString(), nullptr, 10);
    return v1 < v2 ? -1 : (v1 > v2 ? 1 : 0);
}

int CGridCtrl::CompareReal(LPARAM a, LPARAM b, LPARAM) {
    const CGridCellBase* c1 = CellOf(a);
    const CGridCellBase* c2 = CellOf(b);
    if (!c1 || !c2) return 0;
    const float v1 = static_cast<float>(std::strtod(CStringA(c1->GetText()).GetString(), nullptr));
    const float v2 = static_cast<float>(std::strtod(CStringA(c2->GetText()).GetString(), nullptr));
    return CompareFloat(v1, v2);
}

int CGridCtrl::CompareData(LPARAM a, LPARAM b, LPARAM) {
    const CGridCellBase* c1 = CellOf(a);
    const CGridCellBase* c2 = CellOf(b);
    if (!c1 || !c2) return 0;
    // Only the low 32 bits count, read as unsigned, so a stored -1 becomes 4294967295 and ranks
    // highest.
    const auto v1 = static_cast<std::uint32_t>(c1->GetData());
    const auto v2 = static_cast<std::uint32_t>(c2->GetData());
    return v1 < v2 ? -1 : (v1 > v2 ? 1 : 0);
}

void CGridCtrl::SetColumnCompareKind(int col, int kind) {
    if (col >= 0 && col < static_cast<int>(m_arColCompare.size())) m_arColCompare[static_cast<std::size_t>(col)] = kind;
}

int CGridCtrl::GetColumnCompareKind(int col) const {
    if (col < 0 || col >= static_cast<int>(m_arColCompare.size())) return 0;
    return m_arColCompare[static_cast<std::size_t>(col)];
}

// Invalidates the old header cell before the column changes, then the new one. Passing -1 sends no
// request and leaves m_nSortColumnId at its last value, as does a header without an id.
void CGridCtrl::SetSortColumn(int col, BOOL notify) {
    if (m_nSortColumn >= 0) InvalidateCellRect(0, m_nSortColumn);
    m_nSortColumn = col;
    if (col >= 0) {
        InvalidateCellRect(0, col);
        const int id = HeaderId(this, col);
        if (id != -1) m_nSortColumnId = id;
    }
    if (col != -1 && notify) RequestRows(m_nFirstRowNumber, m_nRows - m_nFixedRows);
}

// The id is stored even if no header carries it; m_nSortColumn is then -1. With duplicate ids the
// lowest column wins.
void CGridCtrl::SetSortColumnById(int id) {
    m_nSortColumnId = id;
    if (m_nSortColumn >= 0) InvalidateCellRect(0, m_nSortColumn);
    m_nSortColumn = -1;
    for (int c = 0; c < m_nCols; ++c)
        if (HeaderId(this, c) == id) {
            m_nSortColumn = c;
            break;
        }
    if (m_nSortColumn >= 0) InvalidateCellRect(0, m_nSortColumn);
}

BOOL CGridCtrl::SortItems(int col, BOOL ascending, LPARAM lParam, BOOL notify) {
    if (col >= 0 && col < m_nCols) {
        if (auto* head = dynamic_cast<CGridCell*>(GetCell(0, col)); head && head->IsNoSort()) return FALSE;
    }
    if (m_bSortById) {
        // The owner sorts on its side and sends the rows again.
        m_bAscending = ascending;
        // The direction is stored first because SetSortColumn may send a row request that carries
        // it.
        SetSortColumn(col, notify);
        ResetSelectedRange();
        SetFocusCell(-1, -1);
        return TRUE;
    }
    // A grid-wide m_pfnCompare takes precedence over the column's kind. If neither yields a
    // function, the sort column, direction and focus stay as they were.
    PFNLVCOMPARE compare = m_pfnCompare;
    if (!compare) {
        switch (GetColumnCompareKind(col)) {
        case GVCMP_TEXT: compare = &CompareText; break;
        case GVCMP_INTEGER: compare = &CompareInteger; break;
        case GVCMP_REAL: compare = &CompareReal; break;
        case GVCMP_DATA: compare = &CompareData; break;
        default:
            ApplyRowColours(-1);
            return FALSE;
        }
    }
    m_bAscending = ascending;
    SetSortColumn(col, notify);
    ResetSelectedRange();
    SetFocusCell(-1, -1);
    // Starts below the fixed rows; -1 stands for the last row. With fewer than two data rows this
    // gives FALSE, although sort column and direction have already changed.
    const BOOL done = SortRange(compare, col, ascending, lParam, m_nFixedRows, -1);
    ApplyRowColours(-1);
    return done;
}

// Recursive quicksort over rows low to high, both included. With integers 3, 1, 2 in rows 1 to 3,
// the pivot is row 2, value 1; rows 1 and 2 swap to give 1, 3, 2, and the recursion on rows 2 and
// 3 completes the order. Tied rows may change their relative order.
BOOL CGridCtrl::SortRange(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM lParam, int low, int high) {
    if (!compare || col < 0 || col >= m_nCols) return FALSE;
    if (high == -1) high = m_nRows - 1;
    if (low < 0 || high >= m_nRows || low >= high) return FALSE;
    const auto cell = [&](int r) { return reinterpret_cast<LPARAM>(GetCell(r, col)); };
    // The pivot is held as a cell pointer, not a row number, so it stays the same value when its
    // row is swapped. The swaps must therefore leave the cell objects in place in memory.
    const LPARAM pivot = cell((low + high) / 2);
    int lo = low, hi = high;
    while (lo <= hi) {
        if (ascending) {
            while (lo < high && compare(cell(lo), pivot, lParam) < 0) ++lo;
            while (hi > low && compare(cell(hi), pivot, lParam) > 0) --hi;
        } else {
            while (lo < high && compare(cell(lo), pivot, lParam) > 0) ++lo;
            while (hi > low && compare(cell(hi), pivot, lParam) < 0) --hi;
        }
        if (hi < lo) break;
        // Everything kept per row has to move together, or heights and flags would end up on
        // another row's data.
        if (compare(cell(lo), cell(hi), lParam) != 0) {
            std::swap(m_RowData[static_cast<std::size_t>(lo)], m_RowData[static_cast<std::size_t>(hi)]);
            std::swap(m_arRowHeights[static_cast<std::size_t>(lo)], m_arRowHeights[static_cast<std::size_t>(hi)]);
            std::swap(m_arRowFlag[static_cast<std::size_t>(lo)], m_arRowFlag[static_cast<std::size_t>(hi)]);
            if (!m_arRowStale.empty())
                std::swap(m_arRowStale[static_cast<std::size_t>(lo)], m_arRowStale[static_cast<std::size_t>(hi)]);
        }
        ++lo;
        --hi;
    }
    if (low < hi) SortRange(compare, col, ascending, lParam, low, hi);
    if (lo < high) SortRange(compare, col, ascending, lParam, lo, high);
    return TRUE;
}

// Sorts ascending without a row request. Column 0 is the default, m_bSortId26 prefers the first
// column with id 26, and a column without an id is skipped.
void CGridCtrl::Resort() {
    if (!m_bSortOnClick) return;
    int col = 0;
    if (m_bSortId26)
        for (int c = 0; c < m_nCols; ++c)
            if (HeaderId(this, c) == 26) {
                col = c;
                break;
            }
    if (HeaderId(this, col) != -1) {
        SortItems(col, TRUE, 0, FALSE);
        if (GetSafeHwnd()) Invalidate();
    }
}

void CGridCtrl::RequestRows(int first, int count) {
    if (!GetSafeHwnd()) return;
    CWnd* owner = GetOwner();
    if (!owner || !owner->GetSafeHwnd()) return;
    if (!m_pRequest) m_pRequest = std::make_unique<GridRowRequest>();
    *m_pRequest = {m_nFirstRowNumber, m_nRows - m_nFixedRows, 0, 1};
    *m_pRequest = {first, count, m_nSortColumnId, m_bAscending ? 1 : 2};
    // SendMessage returns only after the owner has handled the message, so the record can stay
    // owned by the grid and be refilled by the next request.
    if (m_nSortColumnId != -1)
        owner->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(m_pRequest.get()), 0);
}

void CGridCtrl::ResetRequest() {
    if (m_pRequest) *m_pRequest = {m_nFirstRowNumber, m_nRows - m_nFixedRows, 0, 1};
}

// Visible rows 5 to 24 give first 5 and count 20. Without a valid range, or before any record
// exists, the answer is 1 and 1024. The grid keeps ownership, and later requests overwrite the
// record.
GridRowRequest* CGridCtrl::GetRequestRange() {
    const CCellRange v = GetVisibleNonFixedCellRange();
    if (v.IsValid() && m_pRequest) {
        int id = m_nSortColumnId;
        if (id == -1 || (id == 26 && !m_bSortId26)) id = 0;
        *m_pRequest = {v.minRow, v.maxRow - v.minRow + 1, id, m_bAscending ? 1 : 2};
    } else {
        if (!m_pRequest) m_pRequest = std::make_unique<GridRowRequest>();
        *m_pRequest = {1, 1024, 0, 1};
    }
    return m_pRequest.get();
}

// Takes the first data row's height for all of them and leaves out a partly visible row. With one
// fixed row of 25, many data rows of 20 and a client height of 450, 425 / 20 gives 21, so row 21
// is returned.
int CGridCtrl::GetLastVisibleRow() {
    const int n = m_nRows - m_nFixedRows;
    if (n < 1) return m_nFixedRows - 1;
    const int h = GetRowHeight(m_nFixedRows);
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    const int room = client.Height() - GetFixedRowHeight();
    if (h <= 0 || room >= n * h) return m_nRows - 1;
    int m = std::max(0, room / h);
    if (m >= n) m = n - 1;
    return m_nFixedRows + m - 1;
}

// Here n counts rows of the whole list, while the grid's row 1 shows number m_nFirstRowNumber.
// Going from first number 40 to n = 10 makes e 10, scrolls to 9 row heights and selects row 1. An
// n beyond m_nTotalRows falls back to 1.
void CGridCtrl::ScrollToRow(int n) {
    if (!m_bEnableSelection || n < m_nFixedRows) return;
    const int c = GetLastVisibleRow();
    if (c < 1) return;
    const int t = n > m_nTotalRows ? 1 : n;
    const int f = m_nFirstRowNumber;
    int e;
    if (c + f < t)
        e = t - c;
    else if (t < f)
        e = t;
    else
        e = f;
    const int pos = GetRowHeight(m_nFixedRows) * (e - 1);
    SetScrollPos32(SB_VERT, pos);
    SetFocusCell(t - e + 1, 0);
    SelectRow(t - e + 1);
    if (e != f) {
        m_nFirstRowNumber = e;
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_GRID_FIRSTROWCHANGED, 1, 0);
        // Setting the same timer id again restarts the wait, so quick successive scrolls lead to
        // one timer tick after the last.
        if (GetSafeHwnd()) SetTimer(GRID_TIMER_REQUEST, 1000);
    }
}
