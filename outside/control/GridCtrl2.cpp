/*
 * Extends the program's grid with per-cell pictures, buttons, selection colours and user data.
 * Most cell setters go through one helper that applies an operation to a single cell or a whole
 * row; it needs cells of the derived type, which the constructor arranges before any exist.
 * Drawing reads that state back, and one function places a cell button both for drawing and for
 * the mouse test. The end of an edit is posted to the owner as a message, while a button click is
 * reported to the parent once the base grid has handled the release.
 */
#include "outside/control/GridCtrl2.h"

#include <algorithm>

#include "platform/PaintDc.h"

namespace CtrlDll {

BOOL CGridCell2::Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBk) {
    // The selected text colour stands in for the cell's own while it is selected.
    const COLORREF own = GetTextClr();
    const bool swap = IsSelected() && m_crSelFg != CLR_DEFAULT;
    if (swap) SetTextClr(m_crSelFg);
    // m_bCoverBk makes the base erase the background even where the caller asked it not to.
    const BOOL drawn = CGridCell::Draw(dc, row, col, rect, eraseBk || m_bCoverBk);
    if (swap) SetTextClr(own);
    auto* grid = dynamic_cast<CGridCtrl2*>(GetGrid());
    if (drawn && m_bCellButton && grid && grid->GetCellButtonBitmap()) {
        CBitmap* pic = grid->GetCellButtonBitmap();
        BITMAP bm{};
        if (pic->GetBitmap(&bm)) {
            const CRect target = CGridCtrl2::ButtonRectIn(rect, bm.bmWidth, bm.bmHeight);
            const CRect source(0, 0, bm.bmWidth, bm.bmHeight);
            DrawBitmapTransparent(dc, pic, &target, &source, FALSE, 0, 0, TRUE, 0xFF00FF);
        }
    }
    return drawn;
}

namespace {

CGridCell2* Cell2(CGridCtrl* g, int row, int col) { return dynamic_cast<CGridCell2*>(g->GetCell(row, col)); }

template <typename Op>
BOOL ForCells(CGridCtrl* g, int row, int col, Op op) {
    // A negative col means the whole row, so only the upper column limit is checked. The loop
    // stops at the first cell that is missing or not a CGridCell2 and returns FALSE, with the
    // cells before it already changed.
    if (row < 0 || row >= g->GetRowCount() || col >= g->GetColumnCount()) return FALSE;
    const int first = col < 0 ? 0 : col, last = col < 0 ? g->GetColumnCount() - 1 : col;
    for (int c = first; c <= last; ++c) {
        CGridCell2* cell = Cell2(g, row, c);
        if (!cell) return FALSE;
        op(cell);
    }
    return TRUE;
}

}  // namespace

// The base starts with no rows or columns, because cells made before SetDefaultCellType would have
// the base's type and the casts to CGridCell2 would fail. Keep the type first and the sizes after
// it.
CGridCtrl2::CGridCtrl2(int rows, int cols, int fixedRows, int fixedCols) : CGridCtrl(0, 0, 0, 0) {
    SetDefaultCellType(&CGridCell2::CreateObject);
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
    m_bListMode = TRUE;
    m_bSingleRowSelection = TRUE;
    m_bEditable = FALSE;
    m_bTitleTips = FALSE;
    m_bOwnHScrollBar = TRUE;
    m_bSkinnedScrollBars = TRUE;
}

CGridCtrl2::~CGridCtrl2() = default;

BOOL CGridCtrl2::Create(const RECT& rect, CWnd* parent, UINT id, LPCWSTR windowName, DWORD) {
    if (!CGridCtrl::Create(rect, parent, id)) return FALSE;
    if (windowName) SetWindowText(windowName);
    return TRUE;
}

void CGridCtrl2::AutoSizeColumns(UINT, int extra) {
    // Measuring needs the fonts only: a memory DC, not the window's DC, which would make and
    // fill the grid's whole image (often of a window not shown yet).
    CDC mem;
    if (!mem.CreateCompatibleDC(nullptr)) return;
    CDC* dc = &mem;
    for (int c = 0; c < m_nCols; ++c) {
        int width = 0;
        // Header rows count towards the width too, and a column without cells ends up just extra
        // pixels wide.
        for (int r = 0; r < m_nRows; ++r)
            if (CGridCellBase* cell = GetCell(r, c)) width = std::max<int>(width, cell->GetCellExtent(dc).cx);
        SetColumnWidth(c, width + extra);
    }
    ResetScrollBars();
    if (GetSafeHwnd() && m_bAllowDraw) Invalidate();
}

BOOL CGridCtrl2::SetItemSelectedBkColour(int row, int col, COLORREF c) { return SetItemSkinColour(row, col, c); }

BOOL CGridCtrl2::SetItemSelectedFgColour(int row, int col, COLORREF c) {
    return ForCells(this, row, col, [c](CGridCell2* cell) { cell->m_crSelFg = c; });
}

UINT CGridCtrl2::GetItemFormat(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetFormat() : 0;
}

int CGridCtrl2::GetItemImage(int row, int col) const {
    const CGridCellBase* cell = GetCell(row, col);
    return cell ? cell->GetImage() : -1;
}

BOOL CGridCtrl2::SetItemUserData(int row, int col, LPARAM data) {
    return ForCells(this, row, col, [data](CGridCell2* cell) { cell->m_userData = data; });
}

LPARAM CGridCtrl2::GetItemUserData(int row, int col) const {
    const auto* cell = dynamic_cast<const CGridCell2*>(GetCell(row, col));
    return cell ? cell->m_userData : 0;
}

BOOL CGridCtrl2::SetItemEnableCoverBk(int row, int col, BOOL on) {
    return ForCells(this, row, col, [on](CGridCell2* cell) { cell->m_bCoverBk = on; });
}

int CGridCtrl2::FindItemRow(int col, LPCTSTR text) const {
    const CString want(text ? text : u"");
    // Fixed rows are skipped but still counted in the result: with one header row, a hit in the
    // first data row returns 1.
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (GetItemText(r, col) == want) return r;
    return -1;
}

BOOL CGridCtrl2::FindItem(int col, LPCTSTR text) const { return FindItemRow(col, text) >= 0; }

BOOL CGridCtrl2::SetCellImage(int row, int col, CBitmap* picture, BOOL centred) {
    return ForCells(this, row, col, [&](CGridCell2* cell) { cell->SetBackPicture(picture, centred); });
}

namespace {
// A cell with both pictures shows the left one while its product status is enabled and the right
// one otherwise, before the text; a cell with one picture shows it on its own side.
void PickInlinePicture(CGridCell2* cell) {
    // A cell without either picture falls to the last branch, which hands over null.
    if (cell->m_pLeftImage && cell->m_pRightImage)
        cell->SetInlinePicture(cell->m_bProductEnabled ? cell->m_pLeftImage : cell->m_pRightImage, TRUE);
    else if (cell->m_pLeftImage)
        cell->SetInlinePicture(cell->m_pLeftImage, TRUE);
    else
        cell->SetInlinePicture(cell->m_pRightImage, FALSE);
}
}  // namespace

BOOL CGridCtrl2::SetCellTextLeftRightImage(int row, int col, CBitmap* left, CBitmap* right) {
    return ForCells(this, row, col, [&](CGridCell2* cell) {
        cell->m_pLeftImage = left;
        cell->m_pRightImage = right;
        PickInlinePicture(cell);
    });
}

BOOL CGridCtrl2::SetCellMouseMoveShowPic(int row, int col, BOOL on) {
    return ForCells(this, row, col, [on](CGridCell2* cell) {
        cell->m_bMouseMovePic = on;
        cell->SetHandCursor(on);
    });
}

BOOL CGridCtrl2::SetCellProductStatusEnable(int row, int col, BOOL enabled) {
    return ForCells(this, row, col, [enabled](CGridCell2* cell) {
        cell->m_bProductEnabled = enabled;
        // The picture is picked when the state changes, not while drawing, so a change of status
        // has to pick again.
        PickInlinePicture(cell);
    });
}

BOOL CGridCtrl2::SetItemMouseOnAndClickFrame(int row, int col, CBitmap* skin, BOOL fourFrames) {
    return ForCells(this, row, col, [&](CGridCell2* cell) {
        cell->SetSkinPicture(skin, 0, fourFrames);
        cell->SetSkinBk(skin != nullptr);
    });
}

CRect CGridCtrl2::ButtonRectIn(const CRect& cell, int w, int h) {
    // A 16 by 16 picture in a cell spanning 100 to 200 across and 20 to 40 down gets left 200 - 16
    // - 3 = 181 and top 20 + 4 / 2 = 22.
    const int left = cell.right - w - 3;
    const int top = cell.top + (cell.Height() - h) / 2;
    return CRect(left, top, left + w, top + h);
}

void CGridCtrl2::SetCellButtonBitmap(CBitmap* picture) {
    m_pCellButton = picture;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

BOOL CGridCtrl2::SetCellButton(int row, int col, BOOL on) {
    return ForCells(this, row, col, [on](CGridCell2* cell) { cell->m_bCellButton = on; });
}

BOOL CGridCtrl2::GetCellButtonRect(int row, int col, CRect* rect) {
    const auto* cell = dynamic_cast<const CGridCell2*>(GetCell(row, col));
    BITMAP bm{};
    if (!cell || !cell->m_bCellButton || !m_pCellButton || !m_pCellButton->GetBitmap(&bm)) return FALSE;
    CRect r;
    if (!GetCellRect(row, col, &r)) return FALSE;
    if (rect) *rect = ButtonRectIn(r, bm.bmWidth, bm.bmHeight);
    return TRUE;
}

void CGridCtrl2::SetRedraw(BOOL redraw, BOOL resetScrollBars) {
    m_bAllowDraw = redraw;
    if (!redraw) return;
    if (resetScrollBars) ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
}

void CGridCtrl2::Refresh() {
    // While drawing is switched off nothing is invalidated here; SetRedraw(TRUE) repaints the
    // whole window later.
    if (GetSafeHwnd() && m_bAllowDraw) Invalidate();
}

BOOL CGridCtrl2::DeleteColumn(int col) {
    if (col < 0 || col >= m_nCols) return FALSE;
    // Shift the later columns' cells and sizes left, then drop the last column.
    for (int r = 0; r < m_nRows; ++r) {
        // The row holds bare pointers, so the cell is destroyed before its slot is erased. The
        // null added at the end keeps the row at its old length until SetColumnCount takes the
        // last column away.
        DestroyCell(r, m_arColOrder[static_cast<std::size_t>(col)]);
        GridRow* row = m_RowData[static_cast<std::size_t>(r)];
        row->erase(row->begin() + m_arColOrder[static_cast<std::size_t>(col)]);
        row->push_back(nullptr);
    }
    const auto stored = static_cast<std::size_t>(m_arColOrder[static_cast<std::size_t>(col)]);
    m_arColWidths.erase(m_arColWidths.begin() + static_cast<std::ptrdiff_t>(stored));
    m_arColWidths.push_back(0);
    m_arColExpand.erase(m_arColExpand.begin() + static_cast<std::ptrdiff_t>(stored));
    m_arColExpand.push_back(1);
    m_arColCompare.erase(m_arColCompare.begin() + static_cast<std::ptrdiff_t>(stored));
    m_arColCompare.push_back(GVCMP_TEXT);
    // The sort column follows its data: deleting column 2 moves sort column 4 to 3, and deleting
    // the sort column itself leaves -1.
    if (m_nSortColumn == col) m_nSortColumn = -1;
    else if (m_nSortColumn > col) --m_nSortColumn;
    return SetColumnCount(m_nCols - 1);
}

void CGridCtrl2::OnEndEditCell(int row, int col, CString text) {
    CGridCtrl::OnEndEditCell(row, col, text);
    if (CWnd* owner = GetOwner(); owner && owner->GetSafeHwnd()) {
        auto* rec = new GridEditEnd{row, col};
        // A posted record belongs to the receiver; if posting fails nobody will get it, so it is
        // freed here.
        if (!owner->PostMessage(WM_GRID2_EDITEND, 0, reinterpret_cast<LPARAM>(rec))) delete rec;
    }
}

LRESULT CGridCtrl2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A cell button counts when the press and the release both land on it.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        // The casts keep the sign: a release just left of the window, under mouse capture, comes
        // as 0xFFFF and has to read as -1, not 65535.
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        CCellID at = GetCellFromPt(pt, FALSE);
        CRect button;
        const bool onButton = at.row >= m_nFixedRows && GetCellButtonRect(at.row, at.col, &button) && button.PtInRect(pt);
        if (!onButton) at = CCellID(-1, -1);
        if (message == WM_LBUTTONDOWN) {
            m_buttonDown = at;
            return CGridCtrl::WindowProc(message, wParam, lParam);
        }
        const CCellID down = m_buttonDown;
        // A release ends the press, and the record is cleared before the base runs, since its
        // handlers may bring further mouse messages.
        m_buttonDown = CCellID(-1, -1);
        const LRESULT r = CGridCtrl::WindowProc(message, wParam, lParam);
        // Handlers run by the base may have destroyed the window, so its handle is checked before
        // notifying. Comparing the cells is not enough without onButton: two misses are both (-1,
        // -1) and would compare equal.
        if (onButton && down == at && GetSafeHwnd()) SendMessageToParent(at.row, at.col, kCellButtonNotify);
        return r;
    }
    // Owners scroll the lists home by posting SB_LEFT / SB_TOP.
    return CGridCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace CtrlDll
