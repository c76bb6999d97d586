// Painting, geometry and scrolling of the grid.
#include <algorithm>
#include <climits>

#include "grid/GridCtrl.h"
#include "grid/GridScrollBar.h"
#include "grid/TitleTip.h"
#include "grid/XCMemDC.h"
#include "platform/DcBatch.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/SysColor.h"
#include "platform/UpdateRect.h"

namespace {
// Draws the grid, converts between cells and pixels, and scrolls. The geometry starts from the
// top-left scrollable cell, which GetTopleftNonFixedCell derives from the scroll positions and
// keeps until ResetTopLeft drops it, so a new position has to go through SetScrollPos32. Rows and
// columns of no size add nothing to the walks. A full paint runs from OnPaint through OnDraw to
// the cells and grid lines, whereas PaintCell draws one cell straight to the window and RedrawCell
// merely invalidates it. ResetScrollBars recomputes the ranges when the size or layout changes and
// then places the bars.
constexpr int kVBarWidth = 16;
}

void CGridCtrl::OnPaint() {
    CPaintDC dc(this);
    // OnDraw asks this DC which rectangles need painting, since a memory DC does not carry the
    // window's update region. The pointer refers to a local object and must be cleared before the
    // method returns.
    m_pUpdateDc = &dc;
    if (m_bDoubleBuffer) {
        XCMemDC mem(&dc);
        OnDraw(mem.Get());
    } else {
        OnDraw(&dc);
    }
    m_pUpdateDc = nullptr;
}

// Fills the parts of the clip box by region: the fixed corner, the fixed columns, the fixed rows,
// the data area, and the space past the last column and row. With cellsFillData set, the data area
// is left to the cells, so each pixel there is not painted twice.
void CGridCtrl::EraseBkgnd(CDC* dc, bool cellsFillData) {
    CRect c;
    dc->GetClipBox(&c);
    const int e = GetFixedColumnWidth();
    const int f = GetFixedRowHeight();
    CRect V;
    GetVisibleNonFixedCellRange(&V);
    const int Vr = V.right, Vb = V.bottom;
    const auto fill = [dc](int l, int t, int r, int b, COLORREF col) {
        // Regions outside the clip box come out with crossed edges; dropping them here spares the
        // calls below a full set of tests.
        if (r <= l || b <= t) return;
        dc->FillSolidRect(CRect(l, t, r, b), col);
    };
    const auto back = [](CGridDefaultCell* d) { return d->GetBackClr(); };
    if (c.left < e && c.top < f) fill(c.left, c.top, e, f, back(GetDefaultCell(TRUE, TRUE)));
    if (c.left < e && c.top < Vb) fill(c.left, c.top, e, Vb, back(GetDefaultCell(FALSE, TRUE)));
    if (c.top < f && e < c.right && c.left < Vr) fill(e - 1, c.top, Vr, f, back(GetDefaultCell(TRUE, FALSE)));
    CRect data;
    if (!cellsFillData && data.IntersectRect(&V, &c)) {
        // The visible rectangle starts at 0,0 and so includes the fixed cells; the data fill has
        // to be pushed past them or it would cover their background.
        data.left = std::max<LONG>(data.left, e);
        data.top = std::max<LONG>(data.top, f);
        fill(data.left, data.top, data.right, data.bottom, back(GetDefaultCell(FALSE, FALSE)));
    }
    if (Vr < c.right) fill(Vr, c.top, c.right, c.bottom, m_crGridBkColour);
    // Stops at Vr because the strip to the right, filled just above, already runs down to the
    // bottom of the clip box.
    if (Vb < c.bottom && c.left < Vr) fill(c.left, Vb, Vr, c.bottom, m_crGridBkColour);
}

void CGridCtrl::OnDraw(CDC* dc) {
    if (!m_bAllowDraw || !dc) return;
    CRect clip;
    if (dc->GetClipBox(&clip) == ERROR || clip.IsRectEmpty()) return;
    // The cells' texts share one painter.
    const platform::DcBatch batch(dc);
    // Forces the top-left cell to be worked out afresh, so that the calls below share one current
    // value for the whole paint.
    GetTopleftNonFixedCell(TRUE);

    CRect vis;
    const CCellRange V = GetVisibleNonFixedCellRange(&vis);
    // A cell fills its whole rectangle unless it is a single pixel wide or high (a line of no
    // size takes no room); then the data area is not filled beforehand as well.
    bool cellsFill = V.IsValid();
    for (int r = V.minRow; cellsFill && r <= V.maxRow; ++r) cellsFill = GetRowHeight(r) != 1;
    for (int c = V.minCol; cellsFill && c <= V.maxCol; ++c) cellsFill = GetColumnWidth(c) != 1;
    EraseBkgnd(dc, cellsFill);
    const COLORREF dataBack = GetDefaultCell(FALSE, FALSE)->GetBackClr();
    const auto drawCell = [&](int row, int col, const CRect& rect) {
        CRect test;
        // A cell one pixel wide or high has equal edges here, which IntersectRect treats as empty.
        // Such cells skip this test and are judged by RectVisible below.
        if (!test.IntersectRect(&rect, &clip) && !(rect.right == rect.left || rect.bottom == rect.top)) {
            // A cell that misses the clip box still counts when its grown edges reach it.
            CRect grown(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
            if (!test.IntersectRect(&grown, &clip)) return;
        }
        // The box holds every changed cell; only those in the update region itself are drawn.
        const CRect edges(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        if (!(m_pUpdateDc ? m_pUpdateDc : dc)->RectVisible(&edges)) return;
        if (CGridCellBase* cell = GetCell(row, col)) {
            // SwapColumns moves cell objects between columns, so the position is handed over again
            // before drawing.
            cell->SetCoords(row, col);
            cell->Draw(dc, row, col, rect, TRUE);
        } else if (cellsFill && row >= m_nFixedRows && col >= m_nFixedCols) {
            dc->FillSolidRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), dataBack);
        }
    };

    const int fixedW = GetFixedColumnWidth();
    const int fixedH = GetFixedRowHeight();
    // A block of cells laid out from (x0, y0); rows and columns of no size take no room.
    const auto drawBlock = [&](int y0, int firstRow, int lastRow, int x0, int firstCol, int lastCol) {
        int y = y0;
        for (int r = firstRow; r <= lastRow; ++r) {
            const int h = GetRowHeight(r);
            if (h <= 0) continue;
            int x = x0;
            for (int c = firstCol; c <= lastCol; ++c) {
                const int w = GetColumnWidth(c);
                if (w <= 0) continue;
                // The rectangle names the last pixel inside the cell: a column 50 wide at x = 100
                // gives 100 to 149, and the next one starts at 150.
                drawCell(r, c, CRect(x, y, x + w - 1, y + h - 1));
                x += w;
            }
            y += h;
        }
    };
    // Fixed row and column cells, the fixed-column cells of the visible rows, the header cells of
    // the visible columns.
    drawBlock(0, 0, m_nFixedRows - 1, 0, 0, m_nFixedCols - 1);
    if (V.IsValid()) drawBlock(fixedH, V.minRow, V.maxRow, 0, 0, m_nFixedCols - 1);
    // Tests the column alone rather than the whole range, so the headers do not depend on there
    // being visible data rows.
    if (V.minCol >= 0) drawBlock(0, 0, m_nFixedRows - 1, fixedW, V.minCol, V.maxCol);
    // Data cells.
    int y = fixedH;
    for (int r = V.minRow; V.IsValid() && r <= V.maxRow; ++r) {
        const int h = GetRowHeight(r);
        if (h <= 0) continue;
        if (y > clip.bottom) break;
        // A coarse filter that saves walking the columns of rows above the clip box; drawCell
        // makes the exact test. The row's height is still added to y below, or the later rows
        // would shift up.
        if (y + h >= clip.top) {
            int x = fixedW;
            for (int c = V.minCol; c <= V.maxCol; ++c) {
                const int w = GetColumnWidth(c);
                if (w <= 0) continue;
                if (x > clip.right) break;
                if (x + w >= clip.left) drawCell(r, c, CRect(x, y, x + w - 1, y + h - 1));
                x += w;
            }
        }
        y += h;
    }

    // Grid lines.
    // A kept pen, made again when its colour changed.
    const auto keptPen = [](CPen& pen, COLORREF& madeWith, COLORREF colour) -> CPen& {
        if (madeWith != colour || !pen.GetSafeHandle()) {
            pen.DeleteObject();
            pen.CreatePen(PS_SOLID, 1, colour);
            madeWith = colour;
        }
        return pen;
    };
    CPen& gridPen = keptPen(m_gridPen, m_gridPenColour, m_crGridLineColour);
    CPen& fixedPen = keptPen(m_fixedPen, m_fixedPenColour, m_crFixedLineColour);
    CPen* oldPen = dc->SelectObject(&gridPen);
    const int bottom = vis.bottom;
    int right = fixedW;
    // Unlike vis.right, this sum is not cut at the client edge; horizontal lines end where the
    // last visible column ends.
    for (int c = V.minCol; c >= 0 && c <= V.maxCol; ++c) right += std::max(GetColumnWidth(c), 0);
    // Lines that miss the update region are not drawn (a quote repaints a few cells).
    CDC* regionDc = m_pUpdateDc ? m_pUpdateDc : dc;
    const auto line = [&](int x0, int y0, int x1, int y1) {
        // A horizontal or vertical line has no thickness as a rectangle, so one is added to each
        // far edge to keep RectVisible from seeing an empty area.
        const CRect pixels(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1);
        if (!regionDc->RectVisible(&pixels)) return;
        dc->MoveTo(x0, y0);
        dc->LineTo(x1, y1);
    };
    if (m_nGridLines & GVL_VERT) {
        line(0, 0, 0, bottom);
        int x = fixedW;
        for (int c = V.minCol; c >= 0 && c <= V.maxCol; ++c) {
            const int w = GetColumnWidth(c);
            if (w <= 0) continue;
            x += w;
            // The line takes the last pixel of the column, the same one that rect.right names in
            // drawCell. It is drawn after the cells, which would otherwise paint over it.
            line(x - 1, fixedH, x - 1, bottom);
        }
    }
    if (m_nGridLines & GVL_FIXEDHORZ) {
        dc->SelectObject(&fixedPen);
        int yy = 0;
        for (int r = 0; r < m_nFixedRows; ++r) {
            const int h = GetRowHeight(r);
            if (h <= 0) continue;
            yy += h;
            line(0, yy - 1, right, yy - 1);
        }
        // The scrollable rows below use the normal grid colour, so the header pen is swapped back
        // here.
        dc->SelectObject(&gridPen);
    }
    if (m_nGridLines & GVL_HORZ) {
        int yy = fixedH;
        for (int r = V.minRow; V.IsValid() && r <= V.maxRow; ++r) {
            const int h = GetRowHeight(r);
            if (h <= 0) continue;
            yy += h;
            line(fixedW, yy - 1, right, yy - 1);
        }
    }
    // Takes the kept pen out of the DC. keptPen may delete it in a later paint when the colour
    // changes, and GDI does not delete a pen that is still selected.
    dc->SelectStockObject(NULL_PEN);
    (void)oldPen;
}

// Draws one cell at once, without waiting for a paint message, and adds the grid lines that OnDraw
// would put on a data cell. Returns FALSE when the cell is out of sight or has no object. Without
// a DC from the caller it opens its own, and if that fails it invalidates the rectangle instead.
BOOL CGridCtrl::PaintCell(int row, int col, CDC* dc) {
    if (!m_bAllowDraw || !GetSafeHwnd() || !IsValid(row, col)) return FALSE;
    // One walk finds the cell's place and tells whether it is in sight.
    CRect client;
    GetClientRect(&client);
    CPoint origin;
    if (!CellOriginWithin(row, col, client.right, client.bottom, &origin)) return FALSE;
    // The walk may have stopped early at a limit, in which case the origin is not exact. It may be
    // used for the rectangle only after this test has passed.
    if (origin.x >= client.right || origin.y >= client.bottom) return FALSE;
    CRect rect(origin.x, origin.y, origin.x + GetColumnWidth(col) - 1, origin.y + GetRowHeight(row) - 1);
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        if (!own->GetSafeHdc()) {
            InvalidateRect(&rect, TRUE);
            return TRUE;
        }
        dc = own.get();
    }
    CGridCellBase* cell = GetCell(row, col);
    if (!cell) return FALSE;
    cell->SetCoords(row, col);
    if (row < m_nFixedRows || col < m_nFixedCols) {
        cell->Draw(dc, row, col, rect, TRUE);
        return TRUE;
    }
    cell->Draw(dc, row, col, rect, TRUE);
    CPen pen(PS_SOLID, 1, m_crGridLineColour);
    CPen* old = dc->SelectObject(&pen);
    if (m_nGridLines & GVL_HORZ) {
        dc->MoveTo(rect.left, rect.bottom);
        // LineTo leaves out its end point, so one is added to reach the pixel at rect.right.
        dc->LineTo(rect.right + 1, rect.bottom);
    }
    if (m_nGridLines & GVL_VERT) {
        dc->MoveTo(rect.right, rect.top);
        dc->LineTo(rect.right, rect.bottom + 1);
    }
    // The pen is a local object and must be out of the DC before it is destroyed.
    if (old) dc->SelectObject(old);
    return TRUE;
}

// Marks the cell for the next paint message instead of drawing it; the DC argument is not used.
// Returns FALSE for a cell that is out of sight, where nothing is invalidated.
BOOL CGridCtrl::RedrawCell(int row, int col, CDC*) {
    if (!GetSafeHwnd() || !m_bAllowDraw || !IsValid(row, col) || !IsCellVisible(row, col)) return FALSE;
    CRect rect;
    if (!GetCellRect(row, col, &rect)) return FALSE;
    // GetCellRect gives the last pixel inside the cell, while InvalidateRect leaves out the right
    // and bottom edge. Without these steps the pixels that hold the grid lines would stay
    // unpainted.
    rect.right++;
    rect.bottom++;
    InvalidateRect(&rect, TRUE);
    return TRUE;
}

// Does the work of RedrawCell for a list of cells but hands the rectangles over in one call.
// Invalid and unseen cells are skipped, and the result counts the rectangles passed on, which can
// be less than n.
int CGridCtrl::RedrawCells(const CCellID* cells, std::size_t n) {
    if (!GetSafeHwnd() || !m_bAllowDraw || n == 0) return 0;
    std::vector<RECT> rects;
    rects.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int row = cells[i].row, col = cells[i].col;
        if (!IsValid(row, col) || !IsCellVisible(row, col)) continue;
        CRect rect;
        if (!GetCellRect(row, col, &rect)) continue;
        rect.right++;
        rect.bottom++;
        rects.push_back(rect);
    }
    if (!rects.empty()) ::InvalidateRects(GetSafeHwnd(), rects.data(), static_cast<int>(rects.size()));
    return static_cast<int>(rects.size());
}

void CGridCtrl::InvalidateCellRect(int row, int col) { RedrawCell(row, col); }

void CGridCtrl::InvalidateCellRect(const CCellRange& r) {
    // A range whose maximum lies below its minimum, as GetVisibleNonFixedCellRange returns for an
    // empty grid, runs no step.
    for (int row = r.minRow; row <= r.maxRow; ++row)
        for (int col = r.minCol; col <= r.maxCol; ++col) RedrawCell(row, col);
}

// Paints the cells of a row straight to the window through one shared DC. The result is TRUE only
// when every column was painted, so a column scrolled out of sight is enough for FALSE.
BOOL CGridCtrl::RedrawRow(int row) {
    if (!GetSafeHwnd() || row < 0 || row >= m_nRows) return FALSE;
    // A row out of sight is settled once, not cell by cell (a board updates every row on each quote).
    if (row >= m_nFixedRows) {
        const int top = GetTopleftNonFixedCell().row;
        if (row < top) return FALSE;
        CRect client;
        GetClientRect(&client);
        int y = GetFixedRowHeight();
        for (int r = top; r < row && y < client.bottom; ++r) y += std::max(GetRowHeight(r), 0);
        if (y >= client.bottom) return FALSE;
    }
    CClientDC dc(this);
    const platform::DcBatch batch(&dc);
    BOOL all = TRUE;
    // The &= does not cut the loop short: the columns after a failed one are still painted.
    for (int c = 0; c < m_nCols; ++c) all &= PaintCell(row, c, &dc);
    return all;
}

BOOL CGridCtrl::RedrawColumn(int col) {
    if (!GetSafeHwnd() || col < 0 || col >= m_nCols) return FALSE;
    CClientDC dc(this);
    const platform::DcBatch batch(&dc);
    BOOL all = TRUE;
    // Rows below the window cost little, because PaintCell stops its walk at the client edge.
    for (int r = 0; r < m_nRows; ++r) all &= PaintCell(r, col, &dc);
    return all;
}

// INT_MAX as the limit lets the walk run to the cell itself, so the origin is exact even beyond
// the right or bottom edge of the window. A cell scrolled off to the left or top has no origin and
// gives FALSE.
BOOL CGridCtrl::GetCellOrigin(int row, int col, LPPOINT p) {
    return CellOriginWithin(row, col, INT_MAX, INT_MAX, p);
}

// The walk over column widths and row heights stops once it passes limitX/limitY: a cell far below
// the window is found out of sight after a window's worth of rows, not after every row above it.
BOOL CGridCtrl::CellOriginWithin(int row, int col, int limitX, int limitY, LPPOINT p) {
    if (!IsValid(row, col) || !p) return FALSE;
    const CCellID tl = GetTopleftNonFixedCell();
    // Scrollable cells before the top-left cell are hidden under the fixed ones and have no place
    // on the screen. Fixed cells pass, since they do not scroll.
    if (col >= m_nFixedCols && col < tl.col) return FALSE;
    if (row >= m_nFixedRows && row < tl.row) return FALSE;
    int x = 0;
    if (col < m_nFixedCols) {
        for (int c = 0; c < col; ++c) x += std::max(GetColumnWidth(c), 0);
    } else {
        x = GetFixedColumnWidth();
        // With fixed columns 40 wide, a first visible column 2 and widths of 60, column 4 starts
        // at 40 + 60 + 60 = 160. Once x reaches limitX the loop ends, and x then says no more than
        // that the cell is out of sight.
        for (int c = tl.col; c < col && x < limitX; ++c) x += std::max(GetColumnWidth(c), 0);
    }
    int y = 0;
    if (row < m_nFixedRows) {
        for (int r = 0; r < row; ++r) y += std::max(GetRowHeight(r), 0);
    } else {
        y = GetFixedRowHeight();
        for (int r = tl.row; r < row && y < limitY; ++r) y += std::max(GetRowHeight(r), 0);
    }
    p->x = x;
    p->y = y;
    return TRUE;
}

// The rectangle includes its right and bottom pixel, unlike the usual Windows convention, so
// callers that invalidate or copy it add one to each. A column of width 0 gives right = left - 1.
BOOL CGridCtrl::GetCellRect(int row, int col, LPRECT rect) {
    CPoint origin;
    if (!rect || !GetCellOrigin(row, col, &origin)) return FALSE;
    rect->left = origin.x;
    rect->top = origin.y;
    rect->right = origin.x + GetColumnWidth(col) - 1;
    rect->bottom = origin.y + GetRowHeight(row) - 1;
    return TRUE;
}

namespace {
// The first line (column or row) of first..end-1 whose span, laid out from start, holds pos;
// lines of no size are skipped. -1 when none does.
template <class SizeOf>
int LineAt(int pos, int start, int first, int end, SizeOf sizeOf) {
    for (int i = first; i < end; ++i) {
        const int size = std::max(sizeOf(i), 0);
        // There is no test against the lower edge, so pos must not lie before start. With pos 130,
        // start 40 and sizes 50, 0 and 60, the spans end at 90 and 150, the hidden line is passed
        // over, and the result is first + 2.
        if (size > 0 && pos < start + size) return i;
        start += size;
    }
    return -1;
}
}  // namespace

CCellID CGridCtrl::GetCellFromPt(CPoint point, BOOL) {
    const CCellID tl = GetTopleftNonFixedCell();
    const auto width = [this](int c) { return GetColumnWidth(c); };
    const auto height = [this](int r) { return GetRowHeight(r); };
    CCellID cell;
    const int fixedW = GetFixedColumnWidth();
    if (point.x < 0 || (point.x < fixedW && m_nFixedCols == 0)) cell.col = -1;
    else if (point.x < fixedW) cell.col = LineAt(point.x, 0, 0, m_nFixedCols, width);
    else cell.col = LineAt(point.x, fixedW, std::max(tl.col, 0), m_nCols, width);
    const int fixedH = GetFixedRowHeight();
    if (point.y < 0) cell.row = -1;
    else if (point.y < fixedH) cell.row = LineAt(point.y, 0, 0, m_nFixedRows, height);
    else cell.row = LineAt(point.y, fixedH, std::max(tl.row, 0), m_nRows, height);
    return cell;
}

// Turns the scroll positions into the first scrollable row and column shown and keeps the answer.
// A kept row other than -1 is returned as it is unless force is set.
CCellID CGridCtrl::GetTopleftNonFixedCell(BOOL force) {
    if (m_idTopLeftCell.row != -1 && !force) return m_idTopLeftCell;
    const int h = m_bOwnHScrollBar ? m_nHPos : m_nOwnerHPos;
    int col = m_nFixedCols, sum = 0;
    // Stops at the last column even when the position lies further on, so at least one column
    // remains in view.
    while (h >= 1 && col < m_nCols - 1) {
        sum += std::max(GetColumnWidth(col), 0);
        ++col;
        if (sum >= h) break;
    }
    // With the owner's position, a column that is partly scrolled past stays the first one. With
    // one fixed column, widths of 60 and h = 70, the loop ends at column 3 and this steps back to
    // 2.
    if (!m_bOwnHScrollBar && h != 0 && sum >= h) col = std::max(col - 1, 0);
    const int v = m_vInfo.nPos;
    int row = m_nFixedRows;
    sum = 0;
    // Positions round up to whole rows: with rows of 18 and one fixed row, v = 20 passes two rows
    // (18, then 36) and shows row 3 first.
    while (v > 0 && row < m_nRows - 1) {
        sum += std::max(GetRowHeight(row), 0);
        ++row;
        if (sum >= v) break;
    }
    m_idTopLeftCell = CCellID(row, col);
    return m_idTopLeftCell;
}

// Collects rows and columns from the top-left cell until the client area is full, so the last ones
// may be cut off. When nothing fits or there is no window, the maximum ends up one below the
// minimum.
CCellRange CGridCtrl::GetVisibleNonFixedCellRange(LPRECT out, BOOL force) {
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    const CCellID tl = GetTopleftNonFixedCell(force);
    int bottom = GetFixedRowHeight();
    int maxRow = tl.row - 1;
    for (int r = tl.row; r < m_nRows; ++r) {
        if (bottom >= client.bottom) break;
        bottom += std::max(GetRowHeight(r), 0);
        maxRow = r;
    }
    int right = GetFixedColumnWidth();
    int maxCol = tl.col - 1;
    for (int c = tl.col; c < m_nCols; ++c) {
        if (right >= client.right) break;
        right += std::max(GetColumnWidth(c), 0);
        maxCol = c;
    }
    if (out) {
        out->left = 0;
        out->top = 0;
        out->right = std::min<LONG>(right, client.right);
        // While rows remain below, the used area reaches the bottom of the window. Otherwise it
        // ends with the last row, and EraseBkgnd fills the rest with the grid background.
        out->bottom = (maxRow < m_nRows - 1) ? std::max<LONG>(bottom, client.bottom) : bottom;
        if (maxRow < m_nRows - 1) out->bottom = client.bottom;
    }
    return CCellRange(tl.row, tl.col, std::min(maxRow, m_nRows - 1), std::min(maxCol, m_nCols - 1));
}

// Returns the fixed columns alongside the visible scrollable rows. The last column is -1 when no
// fixed column is in sight, and out receives the rectangle worked out for the scrollable range.
CCellRange CGridCtrl::GetVisibleFixedCellRange(LPRECT out, BOOL force) {
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    const CCellRange v = GetVisibleNonFixedCellRange(out, force);
    int lastFixed = -1, x = 0;
    for (int c = 0; c < m_nFixedCols; ++c) {
        if (x >= client.right) break;
        lastFixed = c;
        x += std::max(GetColumnWidth(c), 0);
    }
    return CCellRange(v.minRow, 0, v.maxRow, lastFixed);
}

// A cell counts as visible when its top-left corner is inside the window, even if the rest is cut
// off. Without a window the client area is empty and the answer is FALSE.
BOOL CGridCtrl::IsCellVisible(int row, int col) {
    if (!IsValid(row, col)) return FALSE;
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    CPoint origin;
    if (!CellOriginWithin(row, col, client.right, client.bottom, &origin)) return FALSE;
    return origin.x < client.right && origin.y < client.bottom;
}

BOOL CGridCtrl::IsCellFullyVisible(int row, int col) {
    CRect rect, client;
    if (!GetCellRect(row, col, &rect)) return FALSE;
    if (GetSafeHwnd()) GetClientRect(&client);
    // The right and bottom values are pixels inside the cell, so a cell ending at 199 in a client
    // area 200 wide is still fully visible.
    return rect.left < client.right && rect.top < client.bottom && rect.right < client.right &&
           rect.bottom < client.bottom;
}

// Scrolls by sending the grid its own line messages, one for each row or column of some size
// between the visible range and the target. The range is read once at the start, and the counts
// rest on it.
void CGridCtrl::EnsureVisible(int row, int col) {
    if (!GetSafeHwnd() || !IsValid(row, col)) return;
    CWnd* focus = GetFocus();
    const CCellRange v = GetVisibleNonFixedCellRange();
    for (int c = v.maxCol; c < col; ++c)
        if (GetColumnWidth(c + 1) > 0) SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    for (int c = col; c < v.minCol; ++c)
        if (GetColumnWidth(c) > 0) SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    for (int r = v.maxRow; r < row; ++r)
        if (GetRowHeight(r + 1) > 0) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    for (int r = row; r < v.minRow; ++r)
        if (GetRowHeight(r) > 0) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    CRect client, rect;
    GetClientRect(&client);
    // The target column may be in view but cut off on the right, so scrolling goes on until it
    // fits or reaches the fixed columns. The guard ends the loop when a message no longer moves
    // the grid, for example at the end of the range.
    int guard = m_nCols;
    while ((m_nBarState & 0x1) && GetCellRect(row, col, &rect) && rect.right > client.right &&
           rect.left > GetFixedColumnWidth() && guard-- > 0) {
        SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    }
    // Scrolling ends a running edit and may disturb the focus, so a focus held by another window
    // is given back.
    if (focus && focus != this && focus->GetSafeHwnd()) focus->SetFocus();
}

void CGridCtrl::SetGridLines(int bits) {
    m_nGridLines = bits;
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
}

void CGridCtrl::SetFont(const LOGFONT* lf) {
    if (!lf) return;
    // All four default cells get the same font, so data and headers match; GetFont reports the one
    // held by m_cellDefault.
    for (CGridDefaultCell* def : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef})
        def->SetFont(lf);
    ResetScrollBars();
    if (GetSafeHwnd()) Invalidate();
}

const LOGFONT* CGridCtrl::GetFont() const { return m_cellDefault.GetFont(); }

void CGridCtrl::OnSysColorChange() {
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT), window = ::GetSysColor(COLOR_WINDOW);
    for (CGridDefaultCell* def : {&m_cellDefault, &m_cellFixedColDef, &m_cellFixedRowDef, &m_cellFixedRowColDef}) {
        // A colour equal to the previous system colour is taken to follow the system and is
        // updated; a different one was set on purpose and stays. The remembered colours must be
        // replaced after these tests, or nothing would match.
        if (def->GetTextClr() == m_crWindowText) def->SetTextClr(text);
        if (def->GetBackClr() == m_crWindowColour) def->SetBackClr(window);
    }
    if (m_crGridBkColour == m_crShadow) m_crGridBkColour = ::GetSysColor(COLOR_3DSHADOW);
    m_crWindowText = text;
    m_crWindowColour = window;
    m_cr3DFace = ::GetSysColor(COLOR_3DFACE);
    m_crShadow = ::GetSysColor(COLOR_3DSHADOW);
}

// ---- Scroll ranges and scrolling ---------------------------------------------------------------

void CGridCtrl::SetupVScrollBar() {
    if (m_pVScroll) return;
    m_pVScroll = new CGridScrollBar();
    m_pVScroll->FollowSkin(m_bSkinnedScrollBars != FALSE);
    m_pVScroll->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, kVBarWidth, 10), this, IDC_GRID_VSCROLL);
    if (m_bOwnHScrollBar && !m_pHScroll) {
        m_pHScroll = new CGridScrollBar();
        m_pHScroll->FollowSkin(m_bSkinnedScrollBars != FALSE);
        // The horizontal bar is created hidden; PlaceVScrollBar shows it once m_nBarState says
        // that it is needed.
        m_pHScroll->Create(WS_CHILD | SBS_HORZ, CRect(0, 0, 10, kVBarWidth), this, IDC_GRID_VSCROLL + 1);
    }
}

void CGridCtrl::PlaceVScrollBar() {
    if (!GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // SetupVScrollBar returns at once when the vertical bar exists, so a horizontal bar that is
    // needed later is created here.
    if (m_bOwnHScrollBar && !m_pHScroll) {
        m_pHScroll = new CGridScrollBar();
        m_pHScroll->FollowSkin(m_bSkinnedScrollBars != FALSE);
        m_pHScroll->Create(WS_CHILD | SBS_HORZ, CRect(0, 0, 10, kVBarWidth), this, IDC_GRID_VSCROLL + 1);
    }
    const bool hBar = m_pHScroll && (m_nBarState & 0x1);
    if (m_pVScroll && m_pVScroll->GetSafeHwnd()) {
        const int top = client.top + (m_bScrollBarOverHeader ? 0 : GetFixedRowHeight());
        // The horizontal bar takes the full width, so the vertical one ends above it: in a client
        // area 300 high with a header of 20, it runs from 20 to 284.
        const int bottom = client.bottom - (hBar ? kVBarWidth : 0);
        m_pVScroll->MoveWindow(client.right - kVBarWidth, top, kVBarWidth, std::max(bottom - top, 0));
    }
    if (m_pHScroll && m_pHScroll->GetSafeHwnd()) {
        m_pHScroll->MoveWindow(0, client.bottom - kVBarWidth, client.Width(), kVBarWidth);
        m_pHScroll->ShowWindow(hBar ? SW_SHOWNA : SW_HIDE);
    }
}

// With track set, the position comes from the bar itself while its thumb is dragged; otherwise the
// stored position is returned. A grid scrolled by its owner has just the stored one.
int CGridCtrl::GetScrollPos32(int bar, BOOL track) {
    if (bar == SB_VERT) return track && m_pVScroll ? m_pVScroll->GetTrackPos() : m_vInfo.nPos;
    if (m_bOwnHScrollBar) return track && m_pHScroll ? m_pHScroll->GetTrackPos() : m_nHPos;
    return m_nOwnerHPos;
}

// Stores pos without limiting it to the range, so callers limit it where needed. It does not
// repaint either; the scroll handlers do that after comparing the top-left cells.
BOOL CGridCtrl::SetScrollPos32(int bar, int pos, BOOL) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    if (bar == SB_VERT) {
        m_vInfo.nPos = pos;
        if (m_pVScroll) m_pVScroll->SetScrollInfo(&si);
    } else if (m_bOwnHScrollBar) {
        m_nHPos = pos;
        m_hInfo.nPos = pos;
        if (m_pHScroll) m_pHScroll->SetScrollInfo(&si);
    } else {
        m_nOwnerHPos = pos;
    }
    // The kept top-left cell belongs to the old position. Without this call, painting and hit
    // tests would go on using it.
    ResetTopLeft();
    return TRUE;
}

void CGridCtrl::ResetScrollBars() {
    ResetTopLeft();
    if (!m_bAllowDraw || !GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;
    CRect r = client;
    r.left += GetFixedColumnWidth();
    r.top += GetFixedRowHeight();
    // The fixed cells fill the whole window and leave no room for data, so there is nothing to
    // scroll and the ranges are not worked out.
    if (r.IsRectEmpty()) {
        m_nBarState &= ~0x1u;
        if (m_pVScroll) m_pVScroll->EnableWindow(FALSE);
        return;
    }
    const int H = static_cast<int>(GetVirtualHeight()) - GetFixedRowHeight();
    const int W = static_cast<int>(GetVirtualWidth()) - GetFixedColumnWidth();
    if (m_bOwnHScrollBar) {
        // One bar can make the other necessary. With an area 200 wide, columns totalling 190 and a
        // vertical bar of 17, just 183 remain, so the horizontal bar is needed too. The tests
        // below use the reduced area.
        if (r.Height() < H) r.right -= ::GetSystemMetrics(SM_CXVSCROLL);
        if (r.Width() < W) r.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    }
    if (r.Height() < H) {
        // Scroll ranges include their last value, so H pixels run from 0 to H - 1. A maximum of 0
        // means that there is nothing to scroll.
        m_nVScrollMax = H - 1;
        if (m_pVScroll) {
            m_pVScroll->EnableWindow(TRUE);
            m_pVScroll->ShowWindow(SW_SHOWNA);
        }
    } else {
        m_nVScrollMax = 0;
        if (m_pVScroll) {
            m_pVScroll->EnableWindow(FALSE);
            m_pVScroll->ShowWindow(SW_HIDE);
        }
    }
    if (r.Width() < W) {
        m_nHScrollMax = W - 1;
        if (m_bOwnHScrollBar) m_nBarState |= 0x1;
    } else {
        m_nHScrollMax = 0;
        if (m_bOwnHScrollBar) m_nBarState &= ~0x1u;
    }
    if (m_bOwnHScrollBar) {
        m_hInfo.cbSize = sizeof(SCROLLINFO);
        m_hInfo.fMask = SIF_RANGE | SIF_PAGE;
        m_hInfo.nMin = 0;
        m_hInfo.nMax = m_nHScrollMax;
        m_hInfo.nPage = m_nHScrollMax < 1 ? 0 : static_cast<UINT>(std::max<LONG>(r.Width() - GetFixedColumnWidth(), 0));
        if (m_nHPos > m_nHScrollMax) m_nHPos = m_nHScrollMax;
        m_hInfo.nPos = m_nHPos;
        if (m_pHScroll) m_pHScroll->SetScrollInfo(&m_hInfo);
    } else if (CWnd* owner = GetOwner(); owner && owner->GetSafeHwnd()) {
        SCROLLINFO si{};
        si.cbSize = 28;
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        // With m_nHScrollMax 999, fixed columns of 100 and a client area 600 wide, this gives 999
        // + 100 - 600 + 180 = 679.
        si.nMax = std::max(0, m_nHScrollMax + GetFixedColumnWidth() - static_cast<int>(client.right) + 180);
        si.nPage = 100;
        owner->SendMessage(WM_GRID_HSCROLLINFO, reinterpret_cast<WPARAM>(&si), 0);
    }
    m_vInfo.cbSize = sizeof(SCROLLINFO);
    m_vInfo.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    m_vInfo.nMin = 0;
    m_vInfo.nMax = m_nVScrollMax;
    m_vInfo.nPage = m_nVScrollMax < 1 ? 0 : static_cast<UINT>(std::max(r.Height() - GetFixedRowHeight(), 0));
    // A position beyond the new range would show nothing but background.
    m_vInfo.nPos = std::clamp(m_vInfo.nPos, 0, m_nVScrollMax);
    if (m_pVScroll) {
        SCROLLINFO si = m_vInfo;
        // The position goes along in a copy, so the bar gets the limited value while the mask kept
        // in m_vInfo stays without SIF_POS.
        si.fMask |= SIF_POS;
        m_pVScroll->SetScrollInfo(&si);
    }
    // Comes last because the placing depends on the bar state set above.
    PlaceVScrollBar();
}

void CGridCtrl::OnSize(UINT type, int cx, int cy) {
    static bool s_inSize = false;
    // Moving and showing the bars may lead to another size message. Nested calls return at once,
    // and since the flag is static it covers every grid object.
    if (s_inSize) return;
    s_inSize = true;
    // An open edit is closed first, before the cell underneath it can move.
    EndEditing();
    CWnd::OnSize(type, cx, cy);
    ResetScrollBars();
    PlaceVScrollBar();
    s_inSize = false;
}

void CGridCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // Messages sent by EnsureVisible or the mouse wheel carry no bar and are accepted; those from
    // a different bar are ignored.
    if (bar && reinterpret_cast<CWnd*>(bar) != m_pVScroll) return;
    EndEditing();
    if (m_pTitleTip) m_pTitleTip->Hide();
    const int p = m_vInfo.nPos;
    const CCellID oldTl = GetTopleftNonFixedCell();
    CRect client;
    GetClientRect(&client);
    const int fixedH = GetFixedRowHeight();
    int np = p;
    bool invalidateAll = false, changed = false;
    switch (code) {
    case SB_LINEUP:
        if (p > 0 && oldTl.row > m_nFixedRows) {
            int r = oldTl.row - 1;
            while (r > m_nFixedRows && GetRowHeight(r) <= 0) --r;
            // Goes back by the height of the nearest row above that has a size, so the position
            // moves by a whole visible row: from 54 to 36 with rows of 18.
            np = std::max(0, p - std::max(GetRowHeight(r), 0));
            changed = true;
        }
        break;
    case SB_LINEDOWN:
        if (p < m_nVScrollMax) {
            int r = oldTl.row;
            while (r < m_nRows - 1 && GetRowHeight(r) <= 0) ++r;
            np = p + std::max(GetRowHeight(r), 0);
            // When the rows left below have no size, the position stays the same and no repaint is
            // asked for.
            changed = np != p;
        }
        break;
    case SB_PAGEUP:
        if (p > 0) {
            // A page is the client height without the header: from 500, with a window 300 high and
            // a header of 20, the position goes to 220, and a page down goes to 780.
            np = std::max(0, p + fixedH - static_cast<int>(client.bottom));
            changed = true;
        }
        break;
    case SB_PAGEDOWN:
        if (p < m_nVScrollMax) {
            np = std::min(m_nVScrollMax, p + static_cast<int>(client.bottom) - fixedH);
            changed = true;
        }
        break;
    case SB_TOP:
        if (p > 0) {
            np = 0;
            invalidateAll = changed = true;
        }
        break;
    case SB_BOTTOM:
        if (p < m_nVScrollMax) {
            np = m_nVScrollMax;
            invalidateAll = changed = true;
        }
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The bar's own track position: the 16-bit position of the message cannot hold tall grids.
        np = (bar || m_bOwnHScrollBar) && m_pVScroll ? m_pVScroll->GetTrackPos() : static_cast<int>(pos);
        np = std::clamp(np, 0, std::max(m_nVScrollMax, 0));
        changed = true;
        break;
    default: break;
    }
    if (changed) {
        SetScrollPos32(SB_VERT, np);
        const CCellID tl = GetTopleftNonFixedCell();
        const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
        if (invalidateAll) {
            Invalidate();
        } else if (!thumb || tl != oldTl) {
            CRect below = client;
            // Scrolling up or down does not move the header rows, so they are left out of the
            // repaint.
            below.top = fixedH;
            InvalidateRect(&below);
        }
    }
    // Setting a running timer with the same id restarts it, so while scrolling continues it keeps
    // being put off and fires one second after the last message.
    if (GetVisibleNonFixedCellRange().IsValid()) SetTimer(GRID_TIMER_REQUEST, 1000);
}

void CGridCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    EndEditing();
    if (m_pTitleTip) m_pTitleTip->Hide();
    // Reads the grid's own position or the owner's, depending on who has the horizontal bar;
    // SetScrollPos32 makes the same choice when it stores the new one.
    const int p = GetScrollPos32(SB_HORZ);
    const CCellID oldTl = GetTopleftNonFixedCell();
    CRect client;
    GetClientRect(&client);
    const int fixedW = GetFixedColumnWidth();
    int np = p;
    bool changed = false, all = false;
    switch (code) {
    case SB_LINELEFT:
        if (p >= 1 && oldTl.col > m_nFixedCols) {
            int c = oldTl.col - 1;
            while (c > m_nFixedCols && GetColumnWidth(c) <= 0) --c;
            np = std::max(0, p - std::max(GetColumnWidth(c), 0));
            changed = true;
        }
        break;
    case SB_LINERIGHT:
        if (p < m_nHScrollMax) {
            int c = std::max(oldTl.col, 0);
            while (c < m_nCols - 1 && GetColumnWidth(c) <= 0) ++c;
            // Steps by the width of the first shown column that has a size, since a hidden one
            // would leave the position where it was.
            np = p + std::max(GetColumnWidth(c), 0);
            changed = np != p;
        }
        break;
    case SB_PAGELEFT:
        np = std::max(0, p + fixedW - static_cast<int>(client.right));
        changed = np != p;
        break;
    case SB_PAGERIGHT:
        np = std::min(m_nHScrollMax, p + static_cast<int>(client.right) - fixedW);
        changed = np != p;
        break;
    case SB_LEFT:
        np = 0;
        changed = all = true;
        break;
    case SB_RIGHT:
        np = m_nHScrollMax;
        changed = all = true;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // With its own bar the position is read from there, otherwise from the message, whose
        // position holds just 16 bits.
        np = m_pHScroll ? m_pHScroll->GetTrackPos() : static_cast<int>(pos);
        changed = true;
        break;
    default: break;
    }
    if (!changed) return;
    SetScrollPos32(SB_HORZ, np);
    const CCellID tl = GetTopleftNonFixedCell();
    if (all) {
        Invalidate();
    } else if ((code != SB_THUMBTRACK && code != SB_THUMBPOSITION) || tl != oldTl) {
        CRect right = client;
        // The repaint covers the full height, because the column headers move sideways with the
        // data while the fixed columns stay.
        right.left = fixedW;
        InvalidateRect(&right);
    }
}

BOOL CGridCtrl::OnMouseWheel(UINT, short delta, CPoint) {
    if (m_nRowsPerWheelNotch == -1) {
        // A setting of -1 scrolls by pages, one for each full notch of 120.
        for (int n = std::abs(delta) / 120; n > 0; --n) PostMessage(WM_VSCROLL, delta > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    } else {
        // At 3 rows per notch, a delta of -240 gives -6 and so posts six line-down messages. They
        // are queued and handled by OnVScroll after this method has returned.
        const int n = delta * m_nRowsPerWheelNotch / 120;
        for (int i = 0; i < std::abs(n); ++i) PostMessage(WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    }
    return TRUE;
}
