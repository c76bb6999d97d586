// The ordinary grid cell: its own values, each falling back to the grid's default cell while
// left at its default.
#pragma once

#include <memory>

#include "grid/GridCellBase.h"

// Holds one cell's own values and marks those left unset: -1 for format and margin, CLR_DEFAULT
// for the text and back colours, null for the font. The getters of format, font and margin look up
// the grid's default cell at each call, so later changes there show at once, while the colour
// getters return the mark itself and leave the choice to the drawing code. Edit opens an editor
// window and keeps a pointer to it, which OnEndEdit clears.
class CGridCell : public CGridCellBase {
public:
    CGridCell();
    ~CGridCell() override;
    static CGridCellBase* CreateObject() { return new CGridCell; }

    // Null is stored as an empty text.
    void SetText(LPCTSTR text) override { m_strText = text ? text : u""; }
    void SetImage(int image) override { m_nImage = image; }
    void SetData(LPARAM data) override { m_lParam = data; }
    void SetFormat(DWORD format) override { m_nFormat = format; }
    void SetTextClr(COLORREF c) override { m_crFgClr = c; }
    void SetBackClr(COLORREF c) override { m_crBkClr = c; }
    void SetSelBackClr(COLORREF c) override { m_crSelBkClr = c; }
    void SetFont(const LOGFONT* lf) override;
    void SetMargin(UINT margin) override { m_nMargin = margin; }
    void SetGrid(CGridCtrl* grid) override { m_pGrid = grid; }
    void SetCoords(int row, int col) override {
        m_nRow = row;
        m_nCol = col;
    }
    int GetRow() const override { return m_nRow; }
    int GetCol() const override { return m_nCol; }

    void SetNumericEdit(BOOL editable, const NumericEditRecord* numeric, BOOL spin, const SpinRangeRecord* range) override;
    BOOL IsEditable() const override { return m_bEditable != 0; }
    BOOL HasSpin() const { return m_bSpin != 0; }
    // Null until SetNumericEdit has been given a record; Edit then leaves the editor's numeric
    // options alone.
    const NumericEditRecord* GetNumericRecord() const { return m_pNumeric.get(); }
    const SpinRangeRecord* GetSpinRecord() const { return m_pSpinRange.get(); }

    // Points into the cell's own string, so it must not be kept across a change of the text.
    LPCTSTR GetText() const override { return m_strText.GetString(); }
    int GetImage() const override { return m_nImage; }
    LPARAM GetData() const override { return m_lParam; }
    DWORD GetFormat() const override;
    COLORREF GetTextClr() const override { return m_crFgClr; }
    COLORREF GetBackClr() const override { return m_crBkClr; }
    COLORREF GetSelBackClr() const override { return m_crSelBkClr; }
    const LOGFONT* GetFont() const override;
    CFont* GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    CWnd* GetEditWnd() const override { return m_pEditWnd; }
    UINT GetMargin() const override;
    BOOL IsDefaultFont() const override { return m_pFont == nullptr; }
    BOOL IsEditing() const override { return m_bEditing; }

    void Reset() override;
    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT ch, UINT spinId) override;
    void EndEdit() override;
    void OnEndEdit() override;

    virtual BOOL IsCheckCell2() const { return m_bCheckCell; }
    virtual void SetNoSort(BOOL on) { m_bNoSort = on; }
    virtual BOOL IsNoSort() const { return m_bNoSort; }

protected:
    BOOL m_bNoSort = FALSE;
    CString m_strText;
    LPARAM m_lParam = 0;
    int m_nImage = -1;
    DWORD m_nFormat = static_cast<DWORD>(-1);
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    COLORREF m_crSelBkClr = RGB(32, 32, 32);
    std::unique_ptr<LOGFONT> m_pFont;
    UINT m_nMargin = static_cast<UINT>(-1);
    // Reset leaves the coordinates and the grid pointer alone: a cleared cell keeps its place in
    // the grid.
    int m_nRow = -1;
    int m_nCol = -1;
    BOOL m_bEditing = FALSE;
    CGridCtrl* m_pGrid = nullptr;
    // Set once the editor has its window; the destructor uses it to abandon an editor still open.
    CWnd* m_pEditWnd = nullptr;
    BYTE m_bEditable = 0;
    BYTE m_bSpin = 0;
    std::unique_ptr<SpinRangeRecord> m_pSpinRange;
    std::unique_ptr<NumericEditRecord> m_pNumeric;
};
