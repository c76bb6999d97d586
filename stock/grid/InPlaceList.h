// The drop-down list a combo cell opens over itself: a trade combo box in the skin's colours. It
// reports the final text to the grid with the end-of-edit notification (code -176) and destroys
// itself.
#pragma once

#include <vector>

#include "grid/NumericEditRules.h"
#include "controls/TradeCombobox.h"

class CInPlaceList : public CTradeCombobox {
public:
    CInPlaceList(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col, COLORREF crFore,
                 COLORREF crBack, const std::vector<CString>& items, const CString& initText, UINT firstChar);
    ~CInPlaceList() override;

    void EndEdit();
    void Abandon();
    // The widest entry plus a scroll bar and one "0", at most 200 pixels.
    int GetCorrectDropWidth();
    // Numeric entry of the edit part (a price: 2 decimals from 0 to 9999 unless the cell says).
    CNumericEditRules::Options m_options;
    UINT GetLastKey() const { return m_nLastChar; }

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void PostNcDestroy() override;

private:
    void LeaveToGrid();
    void TypeFirstKey(UINT ch);
    int m_nNumLines = 4;
    CString m_sInitText;
    int m_nRow, m_nCol;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows = FALSE;
    bool m_bEnded = false;
};
