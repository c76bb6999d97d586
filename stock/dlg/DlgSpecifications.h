// A product's contract terms as a two-column table: contract size, currencies, decimals,
// spread, order sizes, stop distance, margins (flat or by volume level), hedged margin, swaps,
// trading hours by weekday, settlement time and, for contracts, the expiry. It shows the
// product sheet the trade store builds; a snapshot, never refreshed while open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid/GridCtrl.h"
#include "platform/Bitmap.h"
#include "platform/Dialog.h"

class CDlgSpecifications : public CDialog {
public:
    enum { IDD = 33800 };
    static constexpr UINT kGridId = 10001;
    static constexpr UINT kNameLabel = 33801;
    static constexpr UINT kNoteLabel = 2062;

    explicit CDlgSpecifications(CWnd* parent = nullptr);
    ~CDlgSpecifications() override;

    // Takes over a buffer made with new[]; its bytes are copied and the buffer freed.
    void SetSpecText(char* bytes, int count);
    // Builds the product's sheet and shows it modally; false (nothing shown) without a sheet.
    static bool ShowFor(std::int32_t productId, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

    // Rebuilds the table from the sheet text; an unparsable sheet leaves the header row only.
    void FillSheet();
    // Hides or shows the level rows under a level head row.
    void OnCellButton(int row, int col);

    CGridCtrl& Grid() { return m_grid; }
    // The label and value texts of every data row, for the checks of what a person reads.
    std::vector<std::pair<CString, CString>> Rows() const;

    bool m_bLevelMargin = false;

private:
    int AddRow(const CString& label, const CString& value, int row);
    void AddMarginRows(std::uint32_t symbolId, unsigned initial, unsigned holiday);
    void AddMarginLevelRows(std::uint32_t symbolId, int kind);

    CGridCtrl m_grid;
    std::string m_sheet;
    CBitmap m_bmpButton;
    CBrush m_brNote, m_brStatic;
};
