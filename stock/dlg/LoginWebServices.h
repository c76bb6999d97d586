// The broker's web services as the login window uses them: the account centre (login record,
// account kind, customer query by mobile number, binding texts), the login-API token, the
// portfolio download, the service-domain pages and timer, the login picture and the usage
// events. The web clients install their implementation at start-up; the login record and the
// account-kind rule are shared by every implementation and live here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// The account centre's answer to a mobile-number login, posted to the login window with
// WM_MOBILE_LOGIN_RESULT (lParam: the record, which the window takes over).
struct MobileLoginResult {
    int real = 0;
    int byPhone = 0;
    std::string account;
    std::string password;
    int status = 0;
    std::uint8_t confirmed = 0;
    int severalAccounts = 0;
    std::string message;
    std::string errorCode;
    std::uint8_t hasReal = 0;
    std::uint8_t hasDemo = 0;
    int summary = 0;
    std::string realAccount;
    std::string demoAccount;

    ~MobileLoginResult();
};

// The result of an account binding, posted with WM_LOGIN_BIND_REAL / WM_LOGIN_BIND_DEMO.
struct BindLoginResult {
    std::uint8_t real = 0;
    std::string account;
    std::string password;
    std::string errorCode;
    std::string errorMessage;

    ~BindLoginResult();
};

constexpr UINT WM_MOBILE_LOGIN_RESULT = WM_USER + 907;
constexpr UINT WM_LOGIN_BIND_REAL = WM_USER + 4301;
constexpr UINT WM_LOGIN_BIND_DEMO = WM_USER + 4302;
constexpr UINT WM_LOGIN_AD_READY = WM_USER + 9400;

class ILoginWebServices {
public:
    virtual ~ILoginWebServices();

    // The installed services; never null: with none installed, services that log each request
    // as unavailable and answer "no" stand in.
    static ILoginWebServices* Get();
    static void Set(ILoginWebServices* services);

    // ---- Account centre: the record of the login in progress
    virtual void SetLoginInfo(const CString& mobile, const CString& account, const CString& password, int real,
                              int byPhone);
    virtual void GetLoginInfo(CString& mobile, CString& account, CString& password, int& real, int& byPhone) const;
    virtual void SetPhoneLogin(int byPhone, const CString& mobile);
    virtual void SetCompanyId(int companyId);
    // 1 when the trading account belongs to the demo environment.
    virtual int IsDemoAccount(const CString& account) const;
    // Starts the customer query of a mobile number; its answer reaches `notify` as
    // WM_MOBILE_LOGIN_RESULT. False when it could not be started.
    virtual bool QueryCustomerByMobile(const CString& mobile, const CString& password, HWND notify) = 0;
    // The text of a binding reply's error, empty when there is none to show.
    virtual CString GetBindErrorText(const CString& code, const CString& message) const = 0;
    // The unified-password confirmation of an account with a real and a demo number; IDOK when
    // it carried the binding on.
    virtual int ConfirmPassword(const CString& realAccount, const CString& demoAccount, int promptType, int real,
                                int confirm) = 0;

    // ---- Login side services
    virtual void StartPortfolioDownload(int demo, int companyId) = 0;
    virtual void RequestLoginApiToken() = 0;
    // Page kinds: 1 open a real account, 2 open a demo account, 3 forgotten password.
    virtual void OpenPage(int kind) = 0;
    // The service-domain manager's timer of the domain cycle, armed by the login window; it keeps
    // running after the window has gone.
    virtual void ArmDomainTimer() = 0;
    // The login picture: started for the window, read back when WM_LOGIN_AD_READY arrives.
    virtual void StartAdvertisement(HWND notify) = 0;
    virtual bool GetLoginPicture(CString& title, CString& link, CString& file) const = 0;
    virtual void SendUsageEvent(const CString& category, const CString& action) = 0;
    // The login has completed: the default watch-list block is built (by the portfolio when
    // there is one).
    virtual void OnLoginCompleted();

protected:
    CString m_strMobile, m_strAccount, m_strPassword;
    int m_nReal = 1;
    int m_nByPhone = 0;
    int m_nCompanyId = 1;
};
