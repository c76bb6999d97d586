/*
 * Adapts the login window's web calls to the program's singleton web clients, mostly by passing
 * them straight on. Login details are kept in CRealDemoLogic, not here. Two answers come back as
 * posted records: the mobile-number query and the account binding. The query has to come before
 * ConfirmPassword, because it stores the window handle that the binding reply is posted to.
 * Install puts this object into the ILoginWebServices slot, and Uninstall or the destructor takes
 * it out again.
 */
#include "VelmoraLoginWebServices.h"

#include <memory>

#include "core/TextConvert.h"
#include "dlg/DlgConfirmPwd.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "web/AdPictureMgr.h"
#include "web/BehaviorStats.h"
#include "web/DomainUpdateMgr.h"
#include "web/LoginApi.h"
#include "web/PortfolioSync.h"
#include "web/RealDemoLogic.h"

namespace {

// GetBindErrorText and SendEvent are given UTF-8 strings, while the login window works with UTF-16
// CString.
std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

}  // namespace

CVelmoraLoginWebServices::~CVelmoraLoginWebServices() { Uninstall(); }

// The three match flags become 0 or 1 for the login window. Note that real comes from envReal but
// hasReal from realMatch; they are separate answers and must not be swapped.
std::unique_ptr<MobileLoginResult> CVelmoraLoginWebServices::ToMobileResult(const PhoneLoginResult& r) {
    auto m = std::make_unique<MobileLoginResult>();
    m->real = r.envReal;
    m->byPhone = r.loginByPhone;
    m->account = r.account;
    m->password = r.password;
    m->status = r.status;
    m->confirmed = r.matchPassword ? 1 : 0;
    m->message = r.errMsg;
    m->errorCode = r.errCode;
    m->hasReal = r.realMatch ? 1 : 0;
    m->hasDemo = r.demoMatch ? 1 : 0;
    m->summary = r.accountsCode;
    m->realAccount = r.realAccount;
    m->demoAccount = r.demoAccount;
    return m;
}

void CVelmoraLoginWebServices::Install() { ILoginWebServices::Set(this); }

void CVelmoraLoginWebServices::Uninstall() {
    // Clears the slot only while it still holds this object, so a late destructor cannot remove
    // another one installed since. A second call changes nothing.
    if (ILoginWebServices::Get() == this) ILoginWebServices::Set(nullptr);
}

void CVelmoraLoginWebServices::SetLoginInfo(const CString& mobile, const CString& account, const CString& password,
                                            int real, int byPhone) {
    CRealDemoLogic::GetInstance()->SetLoginInfo(mobile, account, password, real, byPhone);
}

void CVelmoraLoginWebServices::GetLoginInfo(CString& mobile, CString& account, CString& password, int& real,
                                            int& byPhone) const {
    const CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    mobile = logic->loginPhone;
    account = logic->loginAccount;
    password = logic->loginPassword;
    real = logic->loginIsReal;
    byPhone = logic->loginByPhone;
}

void CVelmoraLoginWebServices::SetPhoneLogin(int byPhone, const CString& mobile) {
    CRealDemoLogic::GetInstance()->SetPhoneLogin(byPhone, mobile);
}

void CVelmoraLoginWebServices::SetCompanyId(int companyId) { CRealDemoLogic::GetInstance()->companyId = companyId; }

int CVelmoraLoginWebServices::IsDemoAccount(const CString& account) const {
    return CRealDemoLogic::GetInstance()->IsDemoAccount(account);
}

bool CVelmoraLoginWebServices::QueryCustomerByMobile(const CString& mobile, const CString& password, HWND notify) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    // The account centre's answer becomes the login window's record.
    logic->onLoginByPhone = [](HWND wnd, std::unique_ptr<PhoneLoginResult> r) -> int {
        // A null answer returns 0 and posts nothing, so the window gets no WM_MOBILE_LOGIN_RESULT
        // in that case.
        if (!r) return 0;
        auto m = ToMobileResult(*r);
        // The conversion has to come first: this loop overwrites the password in the answer, and
        // the posted record needs it.
        for (char& c : r->password) c = '\0';
        return platform::PostPayload(wnd, WM_MOBILE_LOGIN_RESULT, 0, std::move(m)) ? 1 : 0;
    };
    // Both handles are set before the query starts. The member outlives this call and serves
    // ConfirmPassword as dialog parent and reply target.
    logic->callbackContext = notify;
    m_hLoginWnd = notify;
    logic->StartPhoneLoginQuery(mobile, password, notify);
    // True means only that the query was handed over; its outcome arrives as
    // WM_MOBILE_LOGIN_RESULT.
    return true;
}

CString CVelmoraLoginWebServices::GetBindErrorText(const CString& code, const CString& message) const {
    return CRealDemoLogic::GetInstance()->GetBindErrorText(Narrow(code), Narrow(message));
}

// Returns the modal dialog's own result; a binding reply travels separately through m_relay.
// Without an earlier mobile query m_hLoginWnd is null and the dialog gets no parent.
int CVelmoraLoginWebServices::ConfirmPassword(const CString& realAccount, const CString& demoAccount, int promptType,
                                              int real, int confirm) {
    CDlgConfirmPwd dlg(m_hLoginWnd ? CWnd::FromHandle(m_hLoginWnd) : nullptr);
    dlg.SetRealAccount(realAccount);
    dlg.SetDemoAccount(demoAccount);
    dlg.SetPromptType(promptType);
    dlg.m_nCode = CRealDemoLogic::GetInstance()->GetAccountsCode();
    dlg.m_bBindReal = real;
    dlg.m_bLoginReal = confirm;
    // The login window logs in to the account the binding names.
    const HWND login = m_hLoginWnd;
    // Captures the handle by value instead of this, so a later change of m_hLoginWnd does not
    // redirect the reply. Ownership of the record moves into PostPayload.
    dlg.m_relay = [login](UINT message, const BindResult& r) {
        auto rec = std::make_unique<BindLoginResult>();
        rec->real = r.isReal ? 1 : 0;
        rec->account = r.account;
        rec->password = r.password;
        rec->errorCode = r.errCode;
        rec->errorMessage = r.errMsg;
        // Only WM_BIND_REAL_REPLY goes out as WM_LOGIN_BIND_REAL; any other message value is sent
        // as WM_LOGIN_BIND_DEMO.
        platform::PostPayload(login, message == WM_BIND_REAL_REPLY ? WM_LOGIN_BIND_REAL : WM_LOGIN_BIND_DEMO, 0,
                              std::move(rec));
    };
    return static_cast<int>(dlg.DoModal());
}

// Both arguments are ignored; the portfolio object starts its login step without them.
void CVelmoraLoginWebServices::StartPortfolioDownload(int, int) { CPortfolioSync::GetInstance()->StartLogin(); }

void CVelmoraLoginWebServices::RequestLoginApiToken() {
    // Each login fetches a fresh token; its answer (cookie 1) fetches the user's portfolio.
    CLoginApi* api = CLoginApi::GetInstance();
    api->SetHeld(false);
    api->GetToken(1);
}

void CVelmoraLoginWebServices::OnLoginCompleted() { CPortfolioSync::GetInstance()->OnLoginComplete(); }

void CVelmoraLoginWebServices::OpenPage(int kind) { CDomainUpdateMgr::GetInstance()->OpenClientUrl(kind); }

void CVelmoraLoginWebServices::ArmDomainTimer() { CDomainUpdateMgr::GetInstance()->ArmDomainTimer(); }

void CVelmoraLoginWebServices::StartAdvertisement(HWND notify) { CAdPictureMgr::GetInstance()->StartDownload(notify); }

bool CVelmoraLoginWebServices::GetLoginPicture(CString& title, CString& link, CString& file) const {
    return CAdPictureMgr::GetInstance()->GetPicture(100, 0, title, link, file);
}

void CVelmoraLoginWebServices::SendUsageEvent(const CString& category, const CString& action) {
    CBehaviorStats::GetInstance()->SendEvent(Narrow(category), Narrow(action), "", "");
}
