// The quote board as a pane of the page: a business window of kind 1 that holds one quote board
// over its client area and keeps the board's state in its pane record.
#pragma once

#include <memory>

#include "views/BusinessWnd.h"
#include "views/ReportView.h"

class CReportPane : public IBusinessWnd {
public:
    static constexpr int kMinWidth = 300;

    CReportPane();
    ~CReportPane() override;

    int GetViewKind() const override { return BUSINESS_QUOTE_BOARD; }
    PaneRecord* SavePaneRecord() const override;
    void RestorePaneRecord(const PaneRecord* record) override;
    bool RefreshData() override;
    void UpdateMaxButton() override;
    // A depth tile's lots box and the board's in-place editors.
    bool IsInputChild(HWND target) const override;

    CReportView* GetBoard() const { return m_pBoard.get(); }
    // The board's selected product (0 without one).
    std::int32_t SelectedProduct() const;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<CReportView> m_pBoard;
};
