#include "dlg/LoginWebServices.h"

#include <vector>

#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "lang/TextRes.h"

namespace {

ILoginWebServices*& LoginWebServicesInstalled() {
    static ILoginWebServices* services = nullptr;
    return services;
}

void LoginWebServicesAbsent(const char* what) {
    GENERAL_LOG(std::string("[login] not available: ") + what);
    WriteLog(LOG_LEVEL_EVENT, u"login: %S not available", what);
}

// Overwrites each character before clearing, because clear() by itself need not erase what the
// buffer held.
void LoginWebServicesWipe(std::string& s) {
    for (char& c : s) c = '\0';
    s.clear();
}

void LoginWebServicesWipe(CString& s) {
    for (int i = 0; i < s.GetLength(); ++i) s.SetAt(i, u'\0');
    s.Empty();
}

}  // namespace

// Wiping in the destructor covers whichever path deletes the record, early returns included. The
// other strings are released as usual.
MobileLoginResult::~MobileLoginResult() { LoginWebServicesWipe(password); }

BindLoginResult::~BindLoginResult() { LoginWebServicesWipe(password); }

ILoginWebServices::~ILoginWebServices() { LoginWebServicesWipe(m_strPassword); }

// The services that answer while none is installed: each request is logged as unavailable and
// answered "no", so a login with a trading account still works against the trading gateway alone.
class AbsentLoginWebServices final : public ILoginWebServices {
public:
    bool QueryCustomerByMobile(const CString&, const CString&, HWND) override {
        LoginWebServicesAbsent("account centre (login by mobile number)");
        return false;
    }
    CString GetBindErrorText(const CString&, const CString&) const override { return CString(); }
    int ConfirmPassword(const CString&, const CString&, int, int, int) override {
        LoginWebServicesAbsent("password confirmation of bound accounts");
        // Only IDOK means that the binding was carried on, so the caller treats this like a user's
        // cancel.
        return IDCANCEL;
    }
    void StartPortfolioDownload(int, int) override { LoginWebServicesAbsent("portfolio download"); }
    void RequestLoginApiToken() override { LoginWebServicesAbsent("login-API token"); }
    void OpenPage(int kind) override {
        GENERAL_LOG("[login] not available: account page " + std::to_string(kind));
        WriteLog(LOG_LEVEL_EVENT, u"login: account page %d not available", kind);
    }
    void ArmDomainTimer() override { LoginWebServicesAbsent("service-domain manager"); }
    void StartAdvertisement(HWND) override { LoginWebServicesAbsent("login picture"); }
    // False leaves the three output strings as the caller passed them.
    bool GetLoginPicture(CString&, CString&, CString&) const override { return false; }
    void SendUsageEvent(const CString& category, const CString& action) override {
        GENERAL_LOG(CString(u"[login] usage event not sent (no statistics service): ") + category + u"/" + action);
    }
};

ILoginWebServices* ILoginWebServices::Get() {
    static AbsentLoginWebServices fallback;
    ILoginWebServices* s = LoginWebServicesInstalled();
    return s ? s : &fallback;
}

void ILoginWebServices::Set(ILoginWebServices* services) { LoginWebServicesInstalled() = services; }

void ILoginWebServices::SetLoginInfo(const CString& mobile, const CString& account, const CString& password, int real,
                                     int byPhone) {
    m_strMobile = mobile;
    m_strAccount = account;
    // The old password is overwritten before the new one is assigned, since assignment alone could
    // leave its characters in memory.
    LoginWebServicesWipe(m_strPassword);
    m_strPassword = password;
    m_nReal = real;
    m_nByPhone = byPhone;
}

// Before any SetLoginInfo the strings come back empty, with real 1 and byPhone 0 from the member
// defaults.
void ILoginWebServices::GetLoginInfo(CString& mobile, CString& account, CString& password, int& real,
                                     int& byPhone) const {
    mobile = m_strMobile;
    account = m_strAccount;
    password = m_strPassword;
    real = m_nReal;
    byPhone = m_nByPhone;
}

void ILoginWebServices::SetPhoneLogin(int byPhone, const CString& mobile) {
    m_nByPhone = byPhone;
    // An empty number keeps the stored one, so the login kind can change without losing the mobile
    // number.
    if (!mobile.IsEmpty()) m_strMobile = mobile;
}

void ILoginWebServices::SetCompanyId(int companyId) { m_nCompanyId = companyId; }

// With company 1, "86123456" has 8 characters and the right prefix, so the result is 0; "8612345"
// is too short and gives 1. Under company 16 the first number gives 1 as well, because "84" is
// expected there. For any other company id each account counts as demo.
int ILoginWebServices::IsDemoAccount(const CString& account) const {
    // Real numbers of company 1 begin with "86", those of company 16 with "84", with 8 or 9
    // characters; anything else is a demo account.
    const int n = account.GetLength();
    if (n == 8 || n == 9) {
        if (m_nCompanyId == 16 && account.Left(2) == u"84") return 0;
        if (m_nCompanyId == 1 && account.Left(2) == u"86") return 0;
    }
    return 1;
}

void ILoginWebServices::OnLoginCompleted() {
    // No portfolio to build it from: the default block stays as the saved copy left it.
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString name = CTextRes::GetInstance()->LoadStringW(13764, 0);
    // The block is looked up by its name, so a repeated login does not add a second one.
    if (!zx.BlockExists(name)) zx.AddBlock(name);
}
