// Edits or shows one long text of a formula: its parameter guide or its explanation.
#pragma once

#include "dlg/FormulaDialog.h"

class CDialogLOGGSSM : public CFormulaDialog {
public:
    enum { IDD = 139 };
    static constexpr UINT kEditId = 1000;
    enum Mode { kParamGuide = 0, kExplanation = 1 };

    explicit CDialogLOGGSSM(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    int m_bReadOnly = 1;
    int m_nMode = kParamGuide;
    CString m_strText;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
