// Asks for a formula's password before the formula can be opened for editing.
#pragma once

#include "platform/Dialog.h"

class CDialogGSGLMM : public CDialog {
public:
    enum { IDD = 154 };
    static constexpr UINT kEditId = 1000;

    explicit CDialogGSGLMM(CWnd* parent = nullptr);
    INT_PTR DoModal() override;

    CString m_strExpected;  // set by the opener; never logged
    CString m_strTyped;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
