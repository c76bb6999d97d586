// Confirms, with the real account's password, that a real and/or a demo account are bound under
// one password; binds them and hands the reply on to the opener.
#pragma once

#include "dlg/BindDlgBase.h"

class CDlgConfirmPwd : public CBindDlgBase {
public:
    static constexpr UINT IDD = 125;
    explicit CDlgConfirmPwd(CWnd* parent = nullptr);

    void SetRealAccount(const CString& account) { m_strReal = account; }
    void SetDemoAccount(const CString& account) { m_strDemo = account; }
    // 0: both accounts (13563), 1: the real one (13635), 2: the demo one (13631); others keep the
    // prompt.
    void SetPromptType(int type);

    CString m_strReal;
    CString m_strDemo;
    CString m_strPassword;
    int m_bBindReal = 0;
    int m_bLoginReal = 0;

protected:
    void OnOkButton() override;
    void OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) override;
    void Layout(int w, int h) override;
};
