// The insert-function dialog: the formula language's functions by category (and all of them
// sorted), with the chosen function's help text.
#pragma once

#include "dlg/FormulaDialog.h"
#include "platform/TreeCtrl.h"

class CDialogEDITZBGSHS : public CFormulaDialog {
public:
    enum { IDD = 140 };
    static constexpr UINT kTreeId = 1001;
    static constexpr UINT kHelpId = 1000;

    explicit CDialogEDITZBGSHS(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    CString m_strChosen;  // the chosen function's name line
    CString m_strHelp;

    CTreeCtrl m_tree;

    void OnSelChanged();
    // OK when the OK button is enabled (a function is selected).
    void OkIfEnabled();

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
