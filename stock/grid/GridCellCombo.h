// A grid cell edited through a drop-down list.
#pragma once

#include <vector>

#include "grid/GridCell.h"

class CGridCellCombo : public CGridCell {
public:
    CGridCellCombo();
    static CGridCellBase* CreateObject() { return new CGridCellCombo; }

    // Replaces the list entries by a copy of entries.
    void SetOptions(const std::vector<CString>& entries) { m_Strings = entries; }
    const std::vector<CString>& GetOptions() const { return m_Strings; }
    void SetStyle(DWORD style) { m_dwStyle = style; }
    DWORD GetStyle() const { return m_dwStyle; }

    BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT ch, UINT spinId) override;
    CWnd* GetEditWnd() const override;
    void EndEdit() override;
    CSize GetCellExtent(CDC* dc) override;
    BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBk = TRUE) override;
    ~CGridCellCombo() override;

private:
    std::vector<CString> m_Strings;
    DWORD m_dwStyle;
};
