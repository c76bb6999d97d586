// Offers the demo accounts registered for the mobile number and binds the chosen one (through the
// password confirmation).
#pragma once

#include <array>
#include <list>
#include <memory>
#include <vector>

#include "controls/MySkinRadioButton.h"
#include "dlg/BindDlgBase.h"

namespace Gdiplus {
class Image;
}
struct CustomerAccount;

class CDLgBindDemoAccount : public CBindDlgBase {
public:
    static constexpr UINT IDD = 124;
    static constexpr UINT kFirstRadioId = 1500;
    static constexpr UINT kRadioMsg = WM_USER + 580;
    static constexpr int kMaxRadios = 10;

    explicit CDLgBindDemoAccount(CWnd* parent = nullptr);
    ~CDLgBindDemoAccount() override;

    void SetAccounts(const std::list<CustomerAccount>& accounts);
    void SetAccounts(const std::vector<CString>& accounts);
    CString m_strLogin;  // the real account logged in
    std::vector<CString> m_accounts;
    int m_nCount = 0;
    std::vector<std::unique_ptr<CMySkinRadioButton>> m_radios;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SelectRadio(int index);
    // The first chosen account, empty when none is chosen.
    CString Chosen() const;

protected:
    void OnOkButton() override;
    void OnReply(UINT message, WPARAM status, std::unique_ptr<BindResult> record) override;
    void Layout(int w, int h) override;

private:
    std::array<Gdiplus::Image*, 4> m_images{};
};
