// The export of formulas: the user ticks formulas in the formula tree (by group), may give every
// ticked formula without a password a new one, and writes them to a file.
#pragma once

#include "dlg/FormulaDialog.h"
#include "dlg/KlineTreeCtl.h"

class CExportFormular : public CFormulaDialog {
public:
    enum { IDD = 214 };
    static constexpr UINT kTreeId = 1001;
    static constexpr UINT kPasswordId = 1000;
    static constexpr UINT kDescriptionId = 1002;
    static constexpr UINT kExplanationId = 1230;
    static constexpr UINT kTextId = 1004;
    static constexpr UINT kSetPasswordId = 1086;
    static constexpr UINT kFullEncryptId = 1087;
    static constexpr UINT kSetPasswordLabelId = 1054;
    static constexpr UINT kFullEncryptLabelId = 1055;

    explicit CExportFormular(CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString m_strPassword;
    CString m_strDescription;
    CString m_strExplanation;
    CString m_strText;
    int m_bSetPassword = 0;
    int m_bFullEncrypt = 0;  // kept, without effect on the file

    CKlineTreeCtl m_tree;

    void OnTreeSelChanged();
    void OnTreeClick();
    // Ticks or clears every descendant of an item.
    void CheckDescendants(HTREEITEM item, BOOL check);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    // Widens the check boxes' labels to the column and lets a long one take more lines, moving
    // the controls below it down.
    void FitLabels();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
