// The drop-down list a combo cell opens over itself: a trade combo box in the skin's colours,
// whose edit part is a CComboEdit. It reports the final text to the grid with the end-of-edit
// notification (code -176) and destroys itself.
#pragma once

#include <vector>

#include "controls/TradeCombobox.h"
#include "grid/ComboEdit.h"

class CInPlaceList : public CTradeCombobox {
public:
    CInPlaceList(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col, COLORREF crFore,
                 COLORREF crBack, const std::vector<CString>& items, const CString& initText, UINT firstChar);
    ~CInPlaceList() override;

    void EndEdit();
    void Abandon();
    // The widest entry plus a scroll bar and one "0", at most 200 pixels.
    int GetCorrectDropWidth();
    UINT GetLastKey() const { return m_nLastChar; }
    // The edit part while it is open; null for a drop-list.
    CComboEdit* GetEdit() { return m_edit.GetSafeHwnd() ? &m_edit : nullptr; }

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT ch, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void PostNcDestroy() override;

private:
    void LeaveToGrid();
    bool IsDropList() const { return (GetStyle() & 0x3) == CBS_DROPDOWNLIST; }
    CComboEdit m_edit;
    int m_nNumLines = 4;
    CString m_sInitText;
    int m_nRow, m_nCol;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows = FALSE;
    bool m_bEnded = false;
};
