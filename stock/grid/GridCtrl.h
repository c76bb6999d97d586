// The program's table window: a rectangular array of cells with fixed (header) rows at the top,
// scrolling, selection, sorting, in-place editing, clipboard, printing and the owner protocol of
// row requests and notifications.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "grid/CellRange.h"
#include "grid/GridCell.h"
#include "grid/GridDefaultCell.h"
#include "platform/Pen.h"
#include "platform/ScrollInfo.h"
#include "platform/Wnd.h"

class CGridScrollBar;
class CTitleTip;
class CDragShowWnd;
class CPrintInfo;
class CPdfPrintDC;
namespace platform {
class PrintJob;
}

// The owner's handler of rows dragged out of the grid.
class IDragMoveCellHander {
public:
    virtual ~IDragMoveCellHander() = default;
    virtual void BeginDrag(int screenX, int screenY, int offsetX, int offsetY) = 0;
    virtual BOOL MoveDrag(int screenX, int screenY, const RECT& imageRect) = 0;
    virtual void EndDrag(int screenX, int screenY, BOOL dropped) = 0;
    virtual BOOL IsDragging() const = 0;
};

class CImageList;

using PFNLVCOMPARE = int (*)(LPARAM cell1, LPARAM cell2, LPARAM lParam);

class CGridCtrl : public CWnd {
public:
    using GridRow = std::vector<CGridCellBase*>;

    CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    ~CGridCtrl() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = 0x56010000);

    // ---- Counts -------------------------------------------------------------------------------
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowCount(int n = 10);
    BOOL SetColumnCount(int n = 10);
    BOOL SetFixedRowCount(int n = 1);
    BOOL SetFixedColumnCount(int n = 1);

    // ---- Rows ---------------------------------------------------------------------------------
    int InsertRow(LPCTSTR heading, int row = -1);
    BOOL DeleteRow(int row);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllItems();

    // ---- Cells --------------------------------------------------------------------------------
    CGridDefaultCell* GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const;
    CGridCellBase* GetCell(int row, int col) const;
    BOOL SetCell(int row, int col, CGridCellBase* cell);
    BOOL IsValid(int row, int col) const { return row >= 0 && row < m_nRows && col >= 0 && col < m_nCols; }
    BOOL IsValid(const CCellID& c) const { return IsValid(c.row, c.col); }
    BOOL IsValid(const CCellRange& r) const;
    void SetDefaultCellType(GridCellFactory factory) { m_pfnCreateCell = factory; }

    // ---- Rows written when read ---------------------------------------------------------------
    // An owner whose figures change faster than anyone looks at them marks rows stale instead of
    // writing them; before any cell of a stale row is read (drawn, measured, sorted, copied,
    // printed, or asked for its text: everything goes through GetCell) the writer is called with
    // the row, which is no longer stale by then. Stale marks move with their rows.
    void SetStaleRowWriter(std::function<void(int row)> writer) { m_staleWriter = std::move(writer); }
    void MarkRowStale(int row);
    // Every row from `first` to `last` but the fixed ones (a burst of quotes that may move any).
    void MarkRowsStale(int first, int last);
    BOOL IsRowStale(int row) const {
        return row >= 0 && row < static_cast<int>(m_arRowStale.size()) && m_arRowStale[static_cast<std::size_t>(row)];
    }
    int GetStaleRowCount() const { return m_nStaleRows; }
    // Writes the stale rows among first..last now (the rows in sight, before a paint).
    void WriteStaleRows(int first, int last);
    virtual CGridCellBase* CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);

    // ---- Sizes --------------------------------------------------------------------------------
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    BOOL SetRowHeight(int row, int height);
    BOOL SetColumnWidth(int col, int width);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetVirtualHeight() const;
    long GetVirtualWidth() const;
    void SetColumnExpand(int col, BOOL on);
    BOOL GetColumnExpand(int col) const;
    BOOL GetRowColourFlag(int row) const;
    void SetRowColourFlag(int row, BOOL on);

    // ---- Drawing and geometry ----------------------------------------------------------------
    virtual void OnDraw(CDC* dc);
    // Fills what the cells do not; `cellsFillData`: the visible data cells fill their own
    // backgrounds, so the data area is left to them (a quote's few cells are filled once).
    void EraseBkgnd(CDC* dc, bool cellsFillData = false);
    BOOL PaintCell(int row, int col, CDC* dc = nullptr);
    BOOL RedrawCell(int row, int col, CDC* dc = nullptr);
    BOOL RedrawCell(const CCellID& c, CDC* dc = nullptr) { return RedrawCell(c.row, c.col, dc); }
    // RedrawCell for each of `n` cells, invalidated together; returns how many were in sight.
    int RedrawCells(const CCellID* cells, std::size_t n);
    BOOL RedrawRow(int row);
    BOOL RedrawColumn(int col);
    BOOL GetCellOrigin(int row, int col, LPPOINT p);
    BOOL CellOriginWithin(int row, int col, int limitX, int limitY, LPPOINT p);
    BOOL GetCellRect(int row, int col, LPRECT rect);
    BOOL GetCellRect(const CCellID& c, LPRECT rect) { return GetCellRect(c.row, c.col, rect); }
    CCellID GetCellFromPt(CPoint point, BOOL allowFixed = TRUE);
    CCellID GetTopleftNonFixedCell(BOOL force = FALSE);
    CCellRange GetVisibleNonFixedCellRange(LPRECT out = nullptr, BOOL force = FALSE);
    CCellRange GetVisibleFixedCellRange(LPRECT out = nullptr, BOOL force = FALSE);
    BOOL IsCellVisible(int row, int col);
    BOOL IsCellVisible(const CCellID& c) { return IsCellVisible(c.row, c.col); }
    BOOL IsCellFullyVisible(int row, int col);
    void EnsureVisible(int row, int col);
    void EnsureVisible(const CCellID& c) { EnsureVisible(c.row, c.col); }
    void ResetScrollBars();
    void ResetTopLeft() { m_idTopLeftCell.row = -1; }
    void SetGridLines(int bits);
    int GetGridLines() const { return m_nGridLines; }
    int GetScrollPos32(int bar, BOOL track = FALSE);
    BOOL SetScrollPos32(int bar, int pos, BOOL redraw = TRUE);
    int GetVScrollMax() const { return m_nVScrollMax; }
    int GetHScrollMax() const { return m_nHScrollMax; }
    const SCROLLINFO& GetVScrollInfo() const { return m_vInfo; }
    CGridScrollBar* GetVScrollBar() const { return m_pVScroll; }
    CGridScrollBar* GetHScrollBar() const { return m_pHScroll; }
    void SetOwnerHScrollPos(int pos) {
        m_nOwnerHPos = pos;
        ResetTopLeft();
    }
    int GetOwnerHScrollPos() const { return m_nOwnerHPos; }
    void SetFont(const LOGFONT* lf);
    const LOGFONT* GetFont() const;

    // The calls the shared skin set-up of the dialogs makes on any grid.
    BOOL SetItemBkBitmap(int row, int col, CBitmap* picture);
    void SetAlternateRowColors(BOOL on, COLORREF odd, COLORREF even) { SetAlternateRowColours(on, odd, even); }
    BOOL GetRedraw() const { return m_bAllowDraw; }
    void SetGridLineColor(COLORREF c) { m_crGridLineColour = c; }
    void SetGridLineColor2(COLORREF c) { m_crFixedLineColour = c; }
    void SetDefCellBkColor(COLORREF c) { m_cellDefault.SetBackClr(c); }
    void SetGridBkColor(COLORREF c) { m_crGridBkColour = c; }
    BOOL GetVirtualMode() const { return m_bVirtualMode; }
    void SetVirtualMode(BOOL on) { m_bVirtualMode = on; }
    void OnSysColorChange();

    // ---- Selection and focus ------------------------------------------------------------------
    CCellID GetFocusCell() const { return m_idCurrentCell; }
    CCellID SetFocusCell(int row, int col);
    CCellID SetFocusCell(const CCellID& c) { return SetFocusCell(c.row, c.col); }
    BOOL IsCellSelected(int row, int col) const;
    CCellRange GetSelectedCellRange() const;
    int GetSelectedCount() const { return static_cast<int>(m_SelectedCellMap.size()); }
    BOOL SetItemState(int row, int col, UINT state);
    UINT GetItemState(int row, int col) const;
    void SelectCellRange(int minRow, int minCol, int maxRow, int maxCol, BOOL paintNow, BOOL select = TRUE);
    void SelectAllCells();
    void SelectRows(CCellID cell, BOOL paintNow = FALSE, BOOL select = TRUE);
    void SelectCells(CCellID cell, BOOL paintNow = FALSE, BOOL select = TRUE);
    void OnSelecting(const CCellID& cell);
    void ResetSelectedRange();
    BOOL SelectRow(int row);
    virtual void OnFixedRowClick(CCellID& cell);
    virtual void OnFixedColumnClick(CCellID& cell);
    void SetListMode(BOOL on);
    BOOL GetListMode() const { return m_bListMode; }
    LRESULT SendMessageToParent(int row, int col, int code, int extra = 0) const;

    // ---- Sorting and row requests -------------------------------------------------------------
    BOOL SortItems(int col, BOOL ascending, LPARAM lParam = 0, BOOL notify = FALSE);
    BOOL SortRange(PFNLVCOMPARE compare, int col, BOOL ascending, LPARAM lParam, int low, int high);
    void SetSortColumn(int col, BOOL notify = FALSE);
    void SetSortColumnById(int id);
    int GetSortColumn() const { return m_nSortColumn; }
    int GetSortColumnId() const { return m_nSortColumnId; }
    BOOL GetSortAscending() const { return m_bAscending; }
    void SetSortAscending(BOOL on) { m_bAscending = on; }
    void SetColumnCompareKind(int col, int kind);
    int GetColumnCompareKind(int col) const;
    void SetCompareFunction(PFNLVCOMPARE fn) { m_pfnCompare = fn; }
    void Resort();
    void RequestRows(int first, int count);
    void ResetRequest();
    GridRowRequest* GetRequestRange();
    int GetLastVisibleRow();
    void ScrollToRow(int n);
    static int CompareText(LPARAM a, LPARAM b, LPARAM l);
    static int CompareInteger(LPARAM a, LPARAM b, LPARAM l);
    static int CompareReal(LPARAM a, LPARAM b, LPARAM l);
    static int CompareData(LPARAM a, LPARAM b, LPARAM l);
    // The single-precision comparison with a 0.0001 tolerance of sorting and numeric limits.
    static int CompareFloat(float a, float b);

    // ---- Content operations -------------------------------------------------------------------
    BOOL SetItem(const GV_ITEM* item);
    CString GetItemText(int row, int col) const;
    BOOL SetItemText(int row, int col, LPCTSTR text);
    void SetItemTextEdited(int row, int col, LPCTSTR text);
    BOOL SetItemData(int row, int col, LPARAM data);
    LPARAM GetItemData(int row, int col) const;
    BOOL SetItemImage(int row, int col, int image);
    void SetImageList(CImageList* list) { m_pImageList = list; }
    CImageList* GetImageList() const { return m_pImageList; }
    BOOL SetItemFormat(int row, int col, UINT format);
    COLORREF GetItemBkColour(int row, int col) const;
    COLORREF GetItemFgColour(int row, int col) const;
    BOOL SetItemBkColour(int row, int col, COLORREF c = CLR_DEFAULT);
    BOOL SetItemFgColour(int row, int col, COLORREF c = CLR_DEFAULT);
    BOOL SetItemFont(int row, int col, const LOGFONT* lf);
    BOOL SetItemSkinColour(int row, int col, COLORREF c);
    BOOL SetItemSkinBk(int row, int col);
    BOOL SetItemMarked(int row, int col);
    BOOL SetItemExtraText(int row, int col, BOOL showFlag, LPCTSTR text, int tipDelay);
    BOOL SetItemNoHighlight(int row, int col);
    BOOL SetRowPlaceholder(int row);
    void SetNumericEditColumn(int col);
    int GetNumericEditColumn() const { return m_nEditableColumn; }
    void InitCheckColumn(int col);
    BOOL SetItemCheck(int row, int col, BOOL checked);
    BOOL IsItemChecked(int row, int col) const;
    BOOL AreAllChecked() const;
    void SetAlternateRowColours(BOOL on, COLORREF odd, COLORREF even);
    BOOL GetAlternateRowColours() const { return m_bAlternateRows; }
    void ApplyRowColours(int row);
    BOOL AutoSizeColumn(int col, UINT style = 0, BOOL resetScrollBars = TRUE);
    BOOL AutoSizeRow(int row, BOOL resetScrollBars = TRUE);
    void AutoSizeRows();
    void ExpandColumnsToFit(BOOL expandFixed = TRUE);
    void SetModified(int row = -1, int col = -1);
    void ClearMarks();
    int GetExtraTipDelay() const { return m_nExtraTipDelay; }

    // ---- Editing and clipboard ----------------------------------------------------------------
    BOOL IsCellEditable(int row, int col) const;
    BOOL IsCellEditable(const CCellID& c) const { return IsCellEditable(c.row, c.col); }
    virtual void OnEditCell(int row, int col, CPoint point, UINT ch);
    virtual void OnEndEditCell(int row, int col, CString text);
    virtual BOOL ValidateEdit(int row, int col, LPCTSTR text);
    virtual void EndEditing();
    void SetNumericRange(float lower, float upper) {
        m_fNumericLower = lower;
        m_fNumericUpper = upper;
    }
    BOOL IsEditingCell() const { return m_bEditing; }
    CCellID GetEditCell() const { return m_idEditCell; }
    // The CF_TEXT bytes of the selection (ANSI code page, zero-terminated); empty when nothing.
    virtual std::string CopyTextFromGrid();
    virtual void CutSelectedText();
    virtual BOOL PasteTextToGrid(CCellID cell, const std::string& ansiText, BOOL selectPasted = TRUE);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    LRESULT OnEndInPlaceEdit(GV_DISPINFO* info);
    LRESULT OnNumericCheck(GV_DISPINFO* info);

    // ---- Dragging, hover and tips -------------------------------------------------------------
    BOOL IsOverColumnDivider(CPoint point);
    void BeginColumnDrag(CPoint point);
    BOOL UpdateColumnDrag(CPoint point);
    void EndColumnDrag(CPoint point);
    void SwapColumns(int a, int b);
    // The picture that follows a dragged header.
    CDragShowWnd* GetDragShowWnd() const { return m_pDragWnd.get(); }
    void MoveColumn(int from, int to);
    CRect GetDragImageRect();
    void DrawSelectionImage(CDC* target);
    void SetDragHandler(IDragMoveCellHander* handler) { m_pDragHandler = handler; }
    void SetRowMoveCursor(HCURSOR c) { m_hRowMoveCursor = c; }
    CCellID GetHoverCell() const { return m_idHoverCell; }
    void ShowExtraTextTip(const CString& text, const CRect& rect, int delay);
    CTitleTip* GetTitleTip() const { return m_pTitleTip.get(); }

    // ---- Printing -----------------------------------------------------------------------------
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    virtual void PrintFixedRowCells(int fromCol, int toCol, int& row, CRect& rect, CDC* dc, BOOL& first);
    virtual void PrintColumnHeadings(CDC* dc, CPrintInfo* info);
    virtual void PrintHeader(CDC* dc, CPrintInfo* info);
    virtual void PrintFooter(CDC* dc, CPrintInfo* info);
    virtual void PrintRowButtons(CDC* dc, CPrintInfo* info);
    // A print host over a PDF printer DC: every page through the steps above; the pages printed.
    int PrintToDC(CPdfPrintDC* printer);
    // Every page onto a started job (a printer or a PDF); the number of pages printed.
    int PrintToJob(platform::PrintJob* job);
    BOOL PrintToPdf(LPCWSTR path);
    // Prints to the default printer; FALSE (logged) when there is none or the job fails. With the
    // PDF printer standing in, `pdfPath` (when given) gets the file written.
    BOOL Print(CString* pdfPath = nullptr);
    int GetPageCount() const { return m_nNumPages; }

    // ---- Window messages ----------------------------------------------------------------------
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnMouseLeave() override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    UINT OnGetDlgCode();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Enables the edit commands by the state of the grid and the clipboard.
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

public:
    // ---- Members owners and the list set-up write directly -----------------------------------
    COLORREF m_crGridLineColour = 0xC0C0C0;
    COLORREF m_crFixedLineColour = 0xC0C0C0;
    COLORREF m_crGridBkColour;
    COLORREF m_crTTipBackClr = CLR_DEFAULT;
    COLORREF m_crTTipTextClr = CLR_DEFAULT;
    COLORREF m_crMarkColour = 0xFF6100;
    COLORREF m_crOddRowColour = 0xFFFFFF;
    COLORREF m_crEvenRowColour = 0xFFFFFF;
    BOOL m_bAlternateRows = FALSE;
    BOOL m_bEditable = TRUE;
    BOOL m_bEditNeedDblClick = TRUE;
    BOOL m_bListMode = FALSE;
    BOOL m_bSingleRowSelection = FALSE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = TRUE;
    BOOL m_bFixedColumnSelection = TRUE;
    BOOL m_bFixedRowSelection = TRUE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bHandleTabKey = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    // The window's paint DC while a paint runs: its clip is the update region, which the memory
    // DC of the double buffer does not carry (only the region's cells are drawn).
    CDC* m_pUpdateDc = nullptr;
    // The grid lines' pens, kept from paint to paint (a quote's repaint of a few cells made and
    // dropped both each time); made again when a line colour changes.
    CPen m_gridPen, m_fixedPen;
    COLORREF m_gridPenColour = CLR_INVALID, m_fixedPenColour = CLR_INVALID;
    BOOL m_bTitleTips = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    int m_nAutoSizeStyle = 3;
    BOOL m_bSingleCheck = FALSE;
    BOOL m_bSkinBkAvailable = FALSE;
    CBitmap* m_pSkinPicture = nullptr;
    CBitmap* m_pCheckPicture = nullptr;
    BYTE m_bSkinAlpha = 0;
    BOOL m_bSortById = FALSE;
    BOOL m_bSortId26 = FALSE;
    int m_nTotalRows = 0;
    int m_nFirstRowNumber = 0;
    BOOL m_bAllowColumnResize = TRUE;
    BOOL m_bAllowColHide = TRUE;
    int m_nResizeCaptureRange = 3;
    int m_nRowsPerWheelNotch = 3;
    int m_nSelectionTimerInterval = 25;
    BOOL m_bAllowRowMove = FALSE;
    BOOL m_bAllowColumnMove = FALSE;
    BOOL m_bRowSelectFromCol0 = FALSE;
    BOOL m_bOwnHScrollBar = FALSE;
    // The bars wear the skin of the moment (dark on the black skin), as the trade lists do.
    BOOL m_bSkinnedScrollBars = FALSE;
    BOOL m_bScrollBarOverHeader = FALSE;
    BOOL m_bPrintColour = TRUE;
    BOOL m_bWysiwygPrinting = FALSE;
    // The cells' pictures by index (SetItemImage); not owned. Null: no cell image draws.
    CImageList* m_pImageList = nullptr;
    // The owner keeps the rows and the grid shows a window of them (row requests).
    BOOL m_bVirtualMode = FALSE;

    // Row heights and the first row's entry are read by the skin set-up.
    std::vector<int> m_arRowHeights;
    std::vector<int> m_arColWidths;

protected:
    friend class CGridCellBase;
    void ResetGridArrays();
    void ClearSelectionMaps();
    void InvalidateCellRect(int row, int col);
    void InvalidateCellRect(const CCellRange& r);
    CCellID GetNextItem(CCellID cell, int flags) const;
    int MouseOverRowResizeArea(CPoint point);
    void HandleKeyMove(UINT ch, bool shift, bool ctrl);
    void OnSelectionTimer();
    void ShowTitleTipFor(CPoint point);
    void SetupVScrollBar();
    void PlaceVScrollBar();
    static unsigned long SelKey(int row, int col) {
        return (static_cast<unsigned long>(col) << 16) | (static_cast<unsigned long>(row) & 0xFFFF);
    }

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    std::vector<GridRow*> m_RowData;
    std::vector<int> m_arColOrder;
    std::vector<BYTE> m_arColExpand;
    std::vector<int> m_arColCompare;  // _GV_COL_DATA
    std::vector<BYTE> m_arRowFlag;    // _GV_ROW_DATA
    // Stale marks by row: empty until the first mark, then as long as the rows.
    std::vector<BYTE> m_arRowStale;
    int m_nStaleRows = 0;
    std::function<void(int row)> m_staleWriter;
    void WriteStaleRow(int row);
    GridCellFactory m_pfnCreateCell;
    CGridDefaultCell m_cellDefault;
    CGridDefaultCell m_cellFixedColDef;
    CGridDefaultCell m_cellFixedRowDef;
    CGridDefaultCell m_cellFixedRowColDef;
    COLORREF m_crWindowText;
    COLORREF m_crWindowColour;
    COLORREF m_cr3DFace;
    COLORREF m_crShadow;
    int m_nGridLines = GVL_BOTH;

    int m_nEditableColumn = -1;
    float m_fNumericLower = 0.0f;
    float m_fNumericUpper = 0.0f;
    int m_nExtraTipDelay = 500;
    int m_nSortColumn = -1;
    BOOL m_bAscending = TRUE;
    int m_nSortColumnId = 0;
    PFNLVCOMPARE m_pfnCompare = nullptr;
    std::unique_ptr<GridRowRequest> m_pRequest;

    IDragMoveCellHander* m_pDragHandler = nullptr;
    HCURSOR m_hRowMoveCursor = nullptr;
    CCellID m_idCurrentCell, m_idSelectionStart, m_idClickDown, m_idHoverCell, m_idEditCell, m_idTopLeftCell;
    CCellID m_idColDragStart;
    BOOL m_bEditing = FALSE;
    std::unordered_map<unsigned long, CCellID> m_SelectedCellMap;
    std::unordered_map<unsigned long, CCellID> m_PrevSelectedCellMap;
    int m_nMouseMode = 0;
    BOOL m_bLMouseButtonDown = FALSE;
    BOOL m_bRMouseButtonDown = FALSE;
    CPoint m_ptClickDown, m_ptLastMouse;
    UINT_PTR m_nTimerID = 0;
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;
    int m_nOwnerHPos = 0;
    int m_nHPos = 0;
    SCROLLINFO m_vInfo{};
    SCROLLINFO m_hInfo{};
    DWORD m_nBarState = 0;
    CGridScrollBar* m_pVScroll = nullptr;
    CGridScrollBar* m_pHScroll = nullptr;
    std::unique_ptr<CTitleTip> m_pTitleTip;
    std::unique_ptr<CDragShowWnd> m_pDragWnd;
    int m_nRowMoveStart = -1;
    int m_nRowMoveCurrent = -1;
    int m_nResizeCol = -1;
    int m_nLastSizeX = -1;
    BOOL m_bTracking = FALSE;
    CRect m_rcLastTip;
    std::unique_ptr<class CExtraTextTip> m_pExtraTip;

    // Printing state.
    std::unique_ptr<CFont> m_pPrinterFont;
    CSize m_CharSize;
    int m_nPageHeight = 0;
    CSize m_LogicalPageSize, m_PaperSize;
    int m_nPageWidth = 0;
    int m_nPrintColumn = 0;
    int m_nCurrPrintRow = 0;
    int m_nNumPages = 0;
    int m_nPageMultiplier = 1;
    int m_nHeaderHeight = 2, m_nFooterHeight = 2, m_nLeftMargin = 4, m_nRightMargin = 4, m_nTopMargin = 1,
        m_nBottomMargin = 1, m_nGap = 1;
};
