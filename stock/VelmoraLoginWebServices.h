// The login window's web services on the program's web clients: the account centre's login
// record, account kind and mobile-number query (its answer turned into the login window's
// record), the login-API token, the company's default portfolio, the account pages and the
// domain cycle of the service-domain manager, the login picture and the usage events.
#pragma once

#include <memory>

#include "dlg/LoginWebServices.h"

struct PhoneLoginResult;

class CVelmoraLoginWebServices : public ILoginWebServices {
public:
    // The account centre's answer as the login window's record.
    static std::unique_ptr<MobileLoginResult> ToMobileResult(const PhoneLoginResult& r);

    ~CVelmoraLoginWebServices() override;

    // Installs itself as the login's web services.
    void Install();
    void Uninstall();

    void SetLoginInfo(const CString& mobile, const CString& account, const CString& password, int real,
                      int byPhone) override;
    void GetLoginInfo(CString& mobile, CString& account, CString& password, int& real, int& byPhone) const override;
    void SetPhoneLogin(int byPhone, const CString& mobile) override;
    void SetCompanyId(int companyId) override;
    int IsDemoAccount(const CString& account) const override;
    bool QueryCustomerByMobile(const CString& mobile, const CString& password, HWND notify) override;
    CString GetBindErrorText(const CString& code, const CString& message) const override;
    int ConfirmPassword(const CString& realAccount, const CString& demoAccount, int promptType, int real,
                        int confirm) override;

    void StartPortfolioDownload(int demo, int companyId) override;
    void RequestLoginApiToken() override;
    void OpenPage(int kind) override;
    void ArmDomainTimer() override;
    void StartAdvertisement(HWND notify) override;
    bool GetLoginPicture(CString& title, CString& link, CString& file) const override;
    void SendUsageEvent(const CString& category, const CString& action) override;
    void OnLoginCompleted() override;

private:
    HWND m_hLoginWnd = nullptr;  // the window of the mobile-number query, where bindings report
};
