// The account summary window: the trading account's figures in a grid of five rows and four
// columns (account, currency, balance, equity, used margin, stop-out margin, free margin, net
// floating profit and margin level), kept current from the trade store's account notices.
#pragma once

#include "controls/BaseSkinDialog.h"
#include "outside/control/GridCtrl2.h"

class CTradeData;

class CDlgAccount : public IBaseSkinDialog {
public:
    static constexpr int kWidth = 550;  // at least; wider when a language's labels need it
    static constexpr int kHeight = 250;
    static constexpr int kLabelWidth = 120;  // label columns at least
    static constexpr int kValueWidth = 120;
    static constexpr UINT kGridId = 1806;

    // Tests hand their own store; null means the process-wide one.
    explicit CDlgAccount(CTradeData* store = nullptr);
    ~CDlgAccount() override;

    // Made on first use, then centred, shown and brought to the top.
    void ShowCentred(CWnd* over);
    void UpdateAccountInfo();
    void ChangeLanguage();
    void ChangeSkin();
    CString GetCell(int row, int col) const;
    COLORREF GetCellColour(int row, int col) const;
    COLORREF GetCellBackColour(int row, int col) const;
    // The grid as drawn (fonts, column widths), for tests.
    const CtrlDll::CGridCtrl2& Grid() const { return m_grid; }
    // The window's width: the grid's columns with their margins, at least kWidth.
    int WindowWidth() const;
    static bool MarginWarned();
    static void ResetMarginWarning();

    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CTradeData* Store() const;
    void FitLabels();
    CTradeData* m_store;
    CtrlDll::CGridCtrl2 m_grid;
};
