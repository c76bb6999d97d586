// Chooses the indicators the indicator tabs under a chart offer: in the favourites mode the
// favourite formulas, in the custom mode the user formulas shown in the custom tabs. The user
// moves formulas between all candidates and the shown ones; the store changes only at OK.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "controls/PngButtonEx.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/ListCtrl.h"

class CFormularContent;

class CDlgZhibiaoSetting : public CDialog {
public:
    enum { IDD = 735 };
    static constexpr UINT kNameLabelId = 736;
    static constexpr UINT kKeywordId = 737;
    static constexpr UINT kAllListId = 741;
    static constexpr UINT kShownListId = 742;
    static constexpr UINT kSearchId = 738;
    static constexpr UINT kShowAllId = 743;
    static constexpr UINT kShowId = 744;
    static constexpr UINT kHideId = 745;
    static constexpr UINT kHideAllId = 746;
    static constexpr UINT kRestoreId = 747;
    static constexpr COLORREF kShownTextColour = 0xFF9563;
    static constexpr int kShowAllLimit = 30;

    explicit CDlgZhibiaoSetting(CWnd* parent = nullptr);
    ~CDlgZhibiaoSetting() override;
    INT_PTR DoModal() override;

    bool m_bCustom = false;  // set by the caller

    // Runs the dialog in a mode; true when it ended with OK (the tabs' setup button).
    static bool Run(bool custom);

    CListCtrl m_listAll;
    CListCtrl m_listShown;
    std::map<UINT, CPngButtonEx> m_buttons;
    std::vector<std::unique_ptr<CFormularContent>> m_copies;
    std::vector<CFormularContent*> m_customCopies;

    static CString RowText(const CFormularContent* record);
    bool Flag(const CFormularContent* record) const;
    void SetFlag(CFormularContent* record, bool on) const;
    // The copies of the mode.
    const std::vector<CFormularContent*> ModeCopies() const;
    // The copy of the mode's list a row stands for (by the text before its first "(").
    CFormularContent* CopyOfRow(const CString& rowText) const;

    void LoadCopies(bool asLoaded);
    void FillLists();
    void Search();
    void ShowAll();
    void MoveSelected(bool show, bool firstOnly);
    void HideAll();
    void Restore();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void FitNameLabel();
    void SelectRowsStartingWith(CListCtrl& list, const CString& name, bool onlyFirst);
    CFont m_font;
    CBrush m_brBack;
    std::map<UINT, CRect> m_places;
};
