// The account centre as the trading session window uses it: the program's CRealDemoLogic behind
// the session's interface, with the domain manager's registration page.
#pragma once

#include "Gold/GoldTrader/RealDemoCenter.h"

class CRealDemoCenterLink : public IRealDemoCenter {
public:
    // The process-wide link; the account centre's answers go to the window it is given.
    static CRealDemoCenterLink* GetInstance();
    // Installs the account centre's result slots for the session window.
    void AttachTradeWindow(HWND wnd);

    CString GeneralLoginConfigCenterUrl(const CString& account, const CString& password, int flag) override;
    void StartWebLogin(const CString& url, HWND wnd, UINT message, int kind) override;
    void QueryCustomer(const CString& phone, const CString& password, int type, HWND wnd) override;
    void NewDemoAccount(const CString& uuid, const CString& account, const CString& phone) override;
    void BindCustomer(const CString& uuid, const CString& account, const CString& password, HWND wnd) override;
    CString GetLoginErrorText(const CString& code, const CString& message) override;
    CString GetBindErrorText(const CString& code, const CString& message) override;
    CString GetLastQueryPhone() override;
    CString GetPhone() override;
    int GetLoginByPhone() override;
    void SetLoginInfo(const CString& phone, const CString& account, const CString& password, int real, int byPhone) override;
    CString RealAccountRegisterUrl(std::uint32_t companyId, const CString& account, const CString& phone,
                                   const CString& prefix, const CString& uuid) override;
    void OpenClientUrl(int kind) override;
    bool NoRealAccount() override;
    void ClearNoRealAccount() override;
    void ClearPending(int which) override;
    void ShowBindRealDialog(const RealDemoAnswer& answer, HWND wnd) override;
    void ShowBindDemoDialog(const RealDemoAnswer& answer, const CString& account, int serverCode, HWND wnd) override;
    bool ConfirmPassword(const CString& prompt, const CString& realAccount, const CString& demoAccount, HWND wnd) override;
};
