// The quote board's column settings: one tab per page of the board's page strip, each with the
// columns it shows (in order) and the columns it may still add. Confirming stores every page's
// choice in the column store; the opener then has the boards reload their columns.
#pragma once

#include <map>
#include <vector>

#include "controls/PageWnd.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/ListCtrl.h"
#include "platform/TabCtrl.h"

class CEditColumn : public CDialog {
public:
    enum { IDD = 177 };
    static constexpr int kMaxTabs = 11;
    static constexpr int kAmountColumn = 30;

    CEditColumn(CWnd* parent, int currentPage);

    // The pages of the board's strip (index to page); copied, then every tab's lists are built.
    void SetPages(std::map<int, tagPAGEITEM> pages);
    // Stores every page's selected columns in the column store (after IDOK).
    void ApplyColumns();

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    void OnAddColumn();
    void OnRemoveColumn();
    void OnColumnUp();
    void OnColumnDown();
    void OnTabChanged(NMHDR* nm, LRESULT* result);
    void OnSelectedListClick(NMHDR* nm, LRESULT* result);
    void OnAvailableListClick(NMHDR* nm, LRESULT* result);
    void SelectTab(int index);

    // The captions a tab shows, for the checks.
    const std::vector<CString>& Selected(int tab) const { return m_selected[static_cast<std::size_t>(tab)]; }
    const std::vector<CString>& Available(int tab) const { return m_available[static_cast<std::size_t>(tab)]; }
    bool ButtonsEnabled() const;

    CTabCtrl m_tab;
    CListCtrl m_listSelected;
    CListCtrl m_listAvailable;
    CEdit m_editName;

private:
    void LoadAvailableCaptions();
    void LoadSelectedCaptions();
    void RemoveSelectedFromAvailable(int tab);
    void FillLists();
    void SaveListToArray();
    int CaptionToId(int tab, const CString& caption) const;
    bool IsAmount(int tab, const CString& caption) const { return CaptionToId(tab, caption) == kAmountColumn; }
    std::vector<int> SelectedRows(const CListCtrl& list) const;
    void EnableButtons(bool on);
    int PageKey(int tab) const;

    std::vector<CString> m_names = std::vector<CString>(kMaxTabs);
    std::vector<std::vector<CString>> m_selected = std::vector<std::vector<CString>>(kMaxTabs);
    std::vector<std::vector<CString>> m_available = std::vector<std::vector<CString>>(kMaxTabs);
    std::map<int, tagPAGEITEM> m_pages;
    int m_nCurrent = 0;
    CBrush m_brWhite;

    DECLARE_MESSAGE_MAP()
};
