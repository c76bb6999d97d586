// Asks for the password of the real account that is to be bound to the mobile number (and binds
// the current demo account after it when the summary code says so).
#pragma once

#include <memory>

#include "dlg/BindDlgBase.h"
#include "web/RealDemoLogic.h"

class CDlgBindRealAccount : public CBindDlgBase {
public:
    static constexpr UINT IDD = 123;
    explicit CDlgBindRealAccount(CWnd* parent = nullptr);

    CString m_strReal;
    CString m_strDemo;

private:
    // The real account's reply while the demo account is bound after it: the opener logs in to
    // the real account, so this is the record handed on.
    std::unique_ptr<BindResult> m_realReply;

protected:
    void OnOkButton() override;
    void OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) override;
    void Layout(int w, int h) override;
};
