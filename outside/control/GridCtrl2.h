// The trade-list grid of the control library, standing on the program's grid: one fixed header
// row, per-cell colours, fonts, formats and pictures, automatic column widths, and the owner
// notifications the trade panel, dialogs and mini window listen to.
#pragma once

#include "grid/GridCtrl.h"

namespace CtrlDll {

// Posted to the owner when a cell edit ends; lParam is a heap record the receiver frees.
constexpr UINT WM_GRID2_EDITEND = 3033;
struct GridEditEnd {
    int row;
    int column;
};

// A cell of the trade lists: the grid cell plus the text colour it takes while selected.
class CGridCell2 : public CGridCell {
public:
    static CGridCellBase* CreateObject() { return new CGridCell2; }
    BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBk = TRUE) override;
    COLORREF m_crSelFg = CLR_DEFAULT;
    BOOL m_bCoverBk = FALSE;
    CBitmap* m_pLeftImage = nullptr;
    CBitmap* m_pRightImage = nullptr;
    BOOL m_bProductEnabled = TRUE;
    BOOL m_bMouseMovePic = FALSE;
    BOOL m_bCellButton = FALSE;
    LPARAM m_userData = 0;
};

class CGridCtrl2 : public CGridCtrl {
public:
    static constexpr DWORD kDefaultStyle = 0x56002800;

    CGridCtrl2(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    ~CGridCtrl2() override;

    using CGridCtrl::Create;
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, LPCWSTR windowName, DWORD style = kDefaultStyle);

    // Fits every column to its widest text plus `extra` pixels.
    void AutoSizeColumns(UINT flags = 0, int extra = 0);
    void EnableSelection(BOOL on = TRUE) { m_bEnableSelection = on; }
    BOOL IsSelectable() const { return m_bEnableSelection; }

    BOOL SetItemSelectedBkColour(int row, int col, COLORREF c);
    BOOL SetItemSelectedFgColour(int row, int col, COLORREF c);
    UINT GetItemFormat(int row, int col) const;
    int GetItemImage(int row, int col) const;
    BOOL SetItemUserData(int row, int col, LPARAM data);
    LPARAM GetItemUserData(int row, int col) const;
    BOOL SetItemEnableCoverBk(int row, int col, BOOL on);
    // Nonzero when a data row holds `text` in `col`.
    BOOL FindItem(int col, LPCTSTR text) const;
    int FindItemRow(int col, LPCTSTR text) const;

    // Picture cells.
    BOOL SetCellImage(int row, int col, CBitmap* picture, BOOL centred = TRUE);
    BOOL SetCellTextLeftRightImage(int row, int col, CBitmap* left, CBitmap* right);
    BOOL SetCellMouseMoveShowPic(int row, int col, BOOL on);
    BOOL SetCellProductStatusEnable(int row, int col, BOOL enabled);
    BOOL SetItemMouseOnAndClickFrame(int row, int col, CBitmap* skin, BOOL fourFrames);

    // Cell buttons: the list's picture (the colour key 0xFF00FF shows through) drawn at the right
    // end of every marked cell; a click released on it tells the owner with WM_NOTIFY code
    // kCellButtonNotify (row, column) after the click's own selection.
    static constexpr int kCellButtonNotify = 2126;
    void SetCellButtonBitmap(CBitmap* picture);
    CBitmap* GetCellButtonBitmap() const { return m_pCellButton; }
    BOOL SetCellButton(int row, int col, BOOL on);
    // The button's rectangle in client coordinates; false when the cell has none or is hidden.
    BOOL GetCellButtonRect(int row, int col, CRect* rect);
    static CRect ButtonRectIn(const CRect& cell, int w, int h);

    void SetRedraw(BOOL redraw = TRUE, BOOL resetScrollBars = FALSE);
    void Refresh();
    BOOL DeleteColumn(int col);

    void SetEditable(BOOL on) { m_bEditable = on; }
    BOOL IsEditable() const { return m_bEditable; }

    void OnEndEditCell(int row, int col, CString text) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CBitmap* m_pCellButton = nullptr;
    CCellID m_buttonDown{-1, -1};
};

}  // namespace CtrlDll
