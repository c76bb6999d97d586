/*
 * Passes the session window's account requests on to the CRealDemoLogic singleton, and its page
 * requests to the domain manager. Text is turned from UTF-16 into UTF-8 where the logic takes
 * narrow strings. The link keeps no state: phone numbers, the pending marks and the uuid of a
 * binding live in the logic object, so other users of that object see the same values. The dialog
 * requests at the end only write to the log.
 */
#include "RealDemoCenterLink.h"

#include "core/TraceLog.h"
#include "platform/Utf.h"
#include "web/DomainUpdateMgr.h"
#include "web/RealDemoLogic.h"

namespace {

std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

CRealDemoLogic* Logic() { return CRealDemoLogic::GetInstance(); }

}  // namespace

CRealDemoCenterLink* CRealDemoCenterLink::GetInstance() {
    // Made on the first call and kept until the program ends, so callers must not delete the
    // pointer.
    static CRealDemoCenterLink link;
    return &link;
}

void CRealDemoCenterLink::AttachTradeWindow(HWND wnd) { Logic()->RegisterTradeWindow(wnd); }

CString CRealDemoCenterLink::GeneralLoginConfigCenterUrl(const CString& account, const CString& password, int flag) {
    return Logic()->GeneralLoginConfigCenterUrl(account, password, flag);
}

void CRealDemoCenterLink::StartWebLogin(const CString& url, HWND wnd, UINT message, int kind) {
    Logic()->StartWebLogin(url, wnd, message, static_cast<WPARAM>(kind));
}

void CRealDemoCenterLink::QueryCustomer(const CString& phone, const CString& password, int type, HWND wnd) {
    Logic()->StartCustomerQuery(Narrow(phone), Narrow(password), type, wnd);
}

void CRealDemoCenterLink::NewDemoAccount(const CString& uuid, const CString& account, const CString& phone) {
    Logic()->StartNewDemoAccount(Narrow(uuid), Narrow(account), Narrow(phone));
}

void CRealDemoCenterLink::BindCustomer(const CString& uuid, const CString& account, const CString& password, HWND wnd) {
    // StartBind is not given the uuid, so it has to be stored in the logic before the call.
    Logic()->queryUuid = Narrow(uuid);
    Logic()->StartBind(account, password, false, wnd);
}

CString CRealDemoCenterLink::GetLoginErrorText(const CString& code, const CString& message) {
    return Logic()->GetLoginErrorText(Narrow(code), Narrow(message));
}

CString CRealDemoCenterLink::GetBindErrorText(const CString& code, const CString& message) {
    return Logic()->GetBindErrorText(Narrow(code), Narrow(message));
}

CString CRealDemoCenterLink::GetLastQueryPhone() { return Logic()->queryPhone; }
CString CRealDemoCenterLink::GetPhone() { return Logic()->GetPhone(); }
int CRealDemoCenterLink::GetLoginByPhone() { return Logic()->loginByPhone; }

void CRealDemoCenterLink::SetLoginInfo(const CString& phone, const CString& account, const CString& password, int real,
                                       int byPhone) {
    Logic()->SetLoginInfo(phone, account, password, real, byPhone);
}

CString CRealDemoCenterLink::RealAccountRegisterUrl(std::uint32_t companyId, const CString& account, const CString& phone,
                                                    const CString& prefix, const CString& uuid) {
    CString mobile = phone;
    // The prefix is cut off once, and only when the number begins with it: prefix "86" turns
    // "8613800000000" into "13800000000", while "13800000000" stays whole. An empty prefix leaves
    // the number alone.
    if (!prefix.IsEmpty() && mobile.Left(prefix.GetLength()) == prefix) mobile = mobile.Mid(prefix.GetLength());
    // Company 0 falls back to page type 1; another id is itself the page type, so 7 gives 7.
    const int pageType = companyId == 0 ? 1 : static_cast<int>(companyId);
    return CDomainUpdateMgr::GetInstance()->GetClientUrl(1) +
           Logic()->BuildAccountPageQuery(pageType, Narrow(account), Narrow(mobile), Narrow(uuid));
}

void CRealDemoCenterLink::OpenClientUrl(int kind) { CDomainUpdateMgr::GetInstance()->OpenClientUrl(kind); }

// The binding thread reports a missing real account through its answer, not a flag.
bool CRealDemoCenterLink::NoRealAccount() { return false; }
// Nothing to reset, since NoRealAccount answers with a constant.
void CRealDemoCenterLink::ClearNoRealAccount() {}

// 1 clears the real account's mark; every other value clears the demo one.
void CRealDemoCenterLink::ClearPending(int which) { (which == 1 ? Logic()->realBindPending : Logic()->demoBindPending) = 0; }

// The binding and password dialogs belong to the login window; until they exist the switch
// stops at this point, with a line in the log.
void CRealDemoCenterLink::ShowBindRealDialog(const RealDemoAnswer& answer, HWND) {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] binding dialog not available (%d accounts)", static_cast<int>(answer.accounts.size()));
}

void CRealDemoCenterLink::ShowBindDemoDialog(const RealDemoAnswer& answer, const CString&, int, HWND) {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] binding dialog not available (%d accounts)", static_cast<int>(answer.accounts.size()));
}

bool CRealDemoCenterLink::ConfirmPassword(const CString&, const CString&, const CString&, HWND) {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] password confirmation not available");
    // The caller gets a refusal without the user being asked.
    return false;
}
