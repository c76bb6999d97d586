// The chooser of the default watch-list: the products of one market at a time on the left (tabs
// of the configured product blocks), the chosen products (at most 20) on the right. OK writes the
// choice into the watch-list store, saves it and asks for the upload; Cancel drops it.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "controls/PngButtonEx.h"
#include "controls/TabCtlBarEx.h"
#include "grid/GridCtrl.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CDlgMiniProduct : public CDialog {
public:
    enum { IDD = 633 };
    static constexpr int kMaxChosen = 20;
    static constexpr UINT kTabId = 4080, kMarketGridId = 4081, kSelectedGridId = 4082;
    static constexpr UINT WM_TAB_CHANGED = WM_USER + 100;
    static constexpr UINT WM_OK_BUTTON = WM_USER + 111, WM_CANCEL_BUTTON = WM_USER + 112;
    static constexpr UINT WM_ADD_BUTTON = WM_USER + 113, WM_REMOVE_BUTTON = WM_USER + 114;

    explicit CDlgMiniProduct(CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void FillSelectedList();
    void FillMarketList();
    // Appends a chosen product; false when it is there already or 20 are chosen.
    bool AddSelectedRow(std::int32_t id);
    bool RemoveSelectedRow(std::int32_t id);
    void OnAddButton();
    void OnRemoveButton();
    void OnOkButton();
    void SelectTab(int index);

    std::vector<std::int32_t> MarketIds() const { return RowIds(m_gridMarket); }
    std::vector<std::int32_t> ChosenIds() const { return RowIds(m_gridSelected); }
    int TabCount() const { return static_cast<int>(m_keys.size()); }
    int KeptCount() const { return m_nKept; }
    int FailedCount() const { return m_nFailed; }

    CTabCtlBarEx m_tab;
    CGridCtrl m_gridMarket;
    CGridCtrl m_gridSelected;

private:
    static std::vector<std::int32_t> RowIds(const CGridCtrl& g);
    void InitPickerGrid(CGridCtrl& g);
    int AppendRow(CGridCtrl& g, std::int32_t id, const CString& code, const CString& name);
    void AddByRow(int row);
    void RemoveByRow(int row);

    CPngButtonEx m_btnAdd, m_btnRemove, m_btnOk, m_btnCancel;
    CFont m_font;
    CBrush m_brStatic;  // the label's ground, made at its first paint
    int m_nCurTab = 0;
    std::vector<std::uint32_t> m_keys;
    std::list<std::int32_t> m_selected;
    int m_nKept = 0, m_nFailed = 0;
    CRect m_rcMarket, m_rcSelected;
};
