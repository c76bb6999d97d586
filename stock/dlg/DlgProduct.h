// The product code table: the broker's products block by block (one tab per configured product
// block), searched by code or pinyin initials, a hundred rows a page. It also picks a product for
// the chart views (choose product, overlay), told apart by the pick mode.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/PngButtonEx.h"
#include "controls/TabCtlBarEx.h"
#include "data/SymbolInfo.h"
#include "grid/GridCtrl.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Font.h"

class CDlgProduct : public CDialog {
public:
    enum { IDD = 181 };
    static constexpr int kPageRows = 100;
    static constexpr UINT kTabId = 1025, kGridId = 1026, kSearchEdit = 1047;
    static constexpr UINT WM_TAB_CHANGED = WM_USER + 100;
    static constexpr UINT WM_OK_BUTTON = WM_USER + 111, WM_PREV_BUTTON = WM_USER + 112;
    static constexpr UINT WM_NEXT_BUTTON = WM_USER + 113, WM_SEARCH_BUTTON = WM_USER + 114;

    explicit CDlgProduct(CWnd* parent = nullptr);
    ~CDlgProduct() override;

    int m_nPickMode = -1;  // -1 code table, 2 choose product, 3 overlay
    // The picked product (modes 2 and 3, after IDOK).
    const SymbolInfo& Picked() const { return m_picked; }

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;

    void ShowPage();
    void NextPage();
    void PrevPage();
    void OnSearch();
    void Search(const CString& text);
    void OnPick();
    void SelectTab(int index);

    std::vector<CString> Codes() const;
    int TabCount() const { return static_cast<int>(m_keys.size()); }
    bool NextEnabled() const;
    bool PrevEnabled() const;
    int PageStart() const { return m_nPageStart; }

    CTabCtlBarEx m_tab;
    CGridCtrl m_grid;
    CEdit m_editSearch;

private:
    void ClearRows();
    void AddProductRow(const SymbolInfo& info);
    void ListPage();
    std::uint32_t CurrentKey() const;

    CPngButtonEx m_btnOk, m_btnSearch, m_btnPrev, m_btnNext;
    CFont m_font;
    int m_nCurTab = 0;
    std::vector<std::uint32_t> m_keys;
    int m_nPageStart = 0;
    SymbolInfo m_picked;
    std::vector<std::unique_ptr<SymbolInfo>> m_rows;
    CRect m_rcGrid;
};
