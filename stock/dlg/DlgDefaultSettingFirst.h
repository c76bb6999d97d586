// The display defaults as the popup of an account's first login (see CDlgDefaultSetting).
#pragma once

#include "dlg/DlgDefaultSetting.h"

class CDlgDefaultSettingFirst : public CDlgDefaultSetting {
public:
    enum { IDD = 646 };

    explicit CDlgDefaultSettingFirst(CWnd* parent = nullptr);

    // The login completion's call: shown modally once (not in a run without a screen, where
    // nobody could answer it); IDOK when the choices were stored.
    static int ShowForLogin();

    int PickWidth(int lang) const override;
    INT_PTR DoModal() override;

protected:
    void Layout(int w, int h) override;
};
