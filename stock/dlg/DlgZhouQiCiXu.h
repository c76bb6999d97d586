// The period cycle order: the chart periods in the order the next/previous period commands step
// through them, each ticked or skipped; OK writes the list back to the configuration.
#pragma once

#include <vector>

#include "core/Config.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/ListBox.h"

class CDlgZhouQiCiXu;

class CPeriodOrderList : public CListBox {
public:
    CDlgZhouQiCiXu* m_pOwner = nullptr;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
};

class CDlgZhouQiCiXu : public CDialog {
public:
    enum { IDD = 449 };
    static constexpr UINT kListId = 1014;
    static constexpr UINT kUpId = 1010;
    static constexpr UINT kDownId = 1011;
    static constexpr int kTickWidth = 13;      // one image of the tick strip
    static constexpr int kTickArea = 39 / 2 + 2;  // the row's part that flips the tick
    static constexpr int kMaxEntries = 15;

    explicit CDlgZhouQiCiXu(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    std::vector<PeriodItem> m_periods;  // the working copy
    CString m_strHotKey;
    CPeriodOrderList m_list;

    static CString NameOf(int code);
    void Move(int delta);
    // Flips the tick of a row when the point (list coordinates) lies in its tick area.
    void ToggleAt(int row, CPoint point);
    void DrawRow(CDC* dc, const CRect& rc, int row, bool selected);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CFont m_font;
};
