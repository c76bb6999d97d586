// The account centre as the trading session window asks for it: the session's requests go to
// CRealDemoLogic, and its results come back to the session window as the session's own answer
// records and messages.
#pragma once

#include <memory>

#include "Gold/GoldTrader/RealDemoCenter.h"
#include "web/RealDemoLogic.h"

class CRealDemoCenter : public IRealDemoCenter {
public:
    // The session window that receives every answer (the account centre's callback context).
    explicit CRealDemoCenter(HWND sessionWnd);
    ~CRealDemoCenter() override;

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
    bool ConfirmPassword(const CString& prompt, const CString& realAccount, const CString& demoAccount, int bindReal,
                         int code, HWND wnd) override;

    // The answer records the session reads, made from the account centre's results.
    static RealDemoAnswer FromDemoQuery(const DemoQueryResult& r);
    static RealDemoAnswer FromAccountQuery(const AccountQueryResult& r);
    static RealDemoAnswer FromNewDemo(const NewDemoResult& r);


private:
    HWND m_hSession = nullptr;
    bool m_bNoReal = false;
};
