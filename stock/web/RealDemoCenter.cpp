/*
 * Connects the shared CRealDemoLogic object with the windows that wait for its results. The
 * constructor installs callbacks that turn each result into a message with a heap payload, posted
 * to the window that asked. A completed binding becomes a switch request for the real or the demo
 * account, either directly or through the relay of a binding dialog. Most other methods convert
 * strings and forward the call. The callbacks belong to the one shared logic object, so a second
 * center would replace those of the first, and destroying either clears them for both.
 */
#include "web/RealDemoCenter.h"

#include "dlg/BindDlgBase.h"
#include "dlg/DLgBindDemoAccount.h"
#include "dlg/DlgBindRealAccount.h"
#include "dlg/DlgConfirmPwd.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "web/DomainUpdateMgr.h"

namespace {

CString W(const std::string& s) { return StringToCString(s); }
std::string A(const CString& s) { return CStringToString(s); }

// Fills the fields that demo and account queries share. With ret 5 the error flag stays false;
// with any other value but 0 it is set. The accounts are copied in either case.
void FillCommon(RealDemoAnswer& a, int ret, const std::string& errCode, const std::string& errMsg, const std::string& retText,
                const std::string& transportText, int accountsCode, const std::list<CustomerAccount>& accounts) {
    a.errorCode = W(errCode);
    a.errorMessage = W(errMsg);
    // A failed request or a reply that could not be read; 5 is a reply that lists its accounts
    // beside a warning.
    a.error = ret != 0 && ret != 5;
    // The raw reply and the transport text are passed on only when the service gave no error code
    // of its own to show.
    if (ret != 0 && ret != 5 && errCode.empty()) {
        a.webResult = W(retText);
        a.webError = W(transportText);
    }
    a.serverCode = accountsCode;
    for (const CustomerAccount& c : accounts) a.accounts.push_back({W(c.customerNumber), c.matchPassword ? 1 : 0});
}

}  // namespace

CRealDemoCenter::CRealDemoCenter(HWND sessionWnd) : m_hSession(sessionWnd) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    logic->callbackContext = sessionWnd;
    // Each result becomes the session's answer, posted to the window that asked (the context).
    logic->onQueryDemoByReal = [](HWND wnd, std::unique_ptr<DemoQueryResult> r) {
        return static_cast<int>(platform::PostPayload(wnd, WM_REALDEMO_REAL2DEMO_RESULT, 0,
                                                      std::make_unique<RealDemoAnswer>(FromDemoQuery(*r))));
    };
    // This callback holds the center's own pointer, so it must not outlive the center; the
    // destructor removes it.
    logic->onQueryRealByDemo = [this](HWND wnd, std::unique_ptr<AccountQueryResult> r) {
        // Set before the answer is posted, so the window's handler already finds the new value. A
        // status other than 1 clears it again.
        m_bNoReal = r->status == 1;
        return static_cast<int>(platform::PostPayload(wnd, WM_REALDEMO_DEMO2REAL_RESULT, 0,
                                                      std::make_unique<RealDemoAnswer>(FromAccountQuery(*r))));
    };
    logic->onRealAccounts = [](HWND wnd, std::unique_ptr<AccountQueryResult> r) {
        return static_cast<int>(platform::PostPayload(wnd, WM_REALDEMO_BIND_RESULT, 0,
                                                      std::make_unique<RealDemoAnswer>(FromAccountQuery(*r))));
    };
    logic->onNewDemo = [](HWND wnd, std::unique_ptr<NewDemoResult> r) {
        return static_cast<int>(platform::PostPayload(wnd, WM_REALDEMO_NEWDEMO_RESULT, 0,
                                                      std::make_unique<RealDemoAnswer>(FromNewDemo(*r))));
    };
    logic->onBindResult = [](HWND wnd, int result, std::unique_ptr<BindResult> r) {
        // A binding dialog reads the reply itself.
        if (CBindDlgBase::IsBindDialog(wnd)) {
            // Read before r is moved into the payload. A missing result counts as a demo reply and
            // still reaches the dialog.
            const bool real = r && r->isReal;
            platform::PostPayload(wnd, real ? WM_BIND_REAL_REPLY : WM_BIND_DEMO_REPLY, static_cast<WPARAM>(result), std::move(r));
            return;
        }
        // Both must be 0: result for the call and status for the service's verdict. Anything else
        // ends in the message box below.
        if (result == 0 && r && r->status == 0) {
            auto request = std::make_unique<RealDemoSwitchRequest>();
            request->real = r->isReal ? 1 : 0;
            request->account = W(r->account);
            request->password = W(r->password);
            request->phone = W(r->mobilePhone);
            request->uuid = W(r->uuid);
            platform::PostPayload(wnd, r->isReal ? WM_REALDEMO_SWITCH_REAL : WM_REALDEMO_SWITCH_DEMO, 0, std::move(request));
            return;
        }
        // A refused binding is said to the person; the account stays as it is.
        const CString text = r ? CRealDemoLogic::GetInstance()->GetBindErrorText(r->errCode, r->errMsg)
                               : CTextRes::GetInstance()->LoadStringW(9530);
        // The text is captured by value because the box opens later, on the UI thread, when r is
        // already gone.
        platform::RunOnUiThread([text] { SkinMessageBoxEx(text.GetString(), LANG_TEXT(13547).GetString(), 48); });
    };
}

// The logic object outlives the center, so the callbacks are emptied here; otherwise the one
// holding this would be called on a destroyed object.
CRealDemoCenter::~CRealDemoCenter() {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    logic->onQueryDemoByReal = nullptr;
    logic->onQueryRealByDemo = nullptr;
    logic->onRealAccounts = nullptr;
    logic->onNewDemo = nullptr;
    logic->onBindResult = nullptr;
}

RealDemoAnswer CRealDemoCenter::FromDemoQuery(const DemoQueryResult& r) {
    RealDemoAnswer a;
    a.status = r.status;
    a.account = W(r.demoAccount);
    a.uuid = W(r.uuid);
    FillCommon(a, r.ret, r.errCode, r.errMsg, r.retText, r.transportText, r.accountsCode, r.accounts);
    // Status 3 with no account list still names one account, so it becomes a list of one. With
    // matchPassword true the entry is {account, 1}, and callers can read accounts alike in both
    // cases.
    if (r.status == 3 && a.accounts.empty()) a.accounts.push_back({a.account, r.matchPassword ? 1 : 0});
    return a;
}

RealDemoAnswer CRealDemoCenter::FromAccountQuery(const AccountQueryResult& r) {
    RealDemoAnswer a;
    a.status = r.status;
    a.account = W(r.account);
    a.password = W(r.password);
    a.uuid = W(r.uuid);
    a.asked = r.flag;
    FillCommon(a, r.ret, r.errCode, r.errMsg, r.retText, r.transportText, r.accountsCode, r.accounts);
    return a;
}

// Does not go through FillCommon: the error flag, the web texts and the account list keep their
// defaults, so status and errorCode carry the outcome.
RealDemoAnswer CRealDemoCenter::FromNewDemo(const NewDemoResult& r) {
    RealDemoAnswer a;
    a.status = r.status;
    a.account = W(r.demoAccount);
    a.password = W(r.password);
    a.errorCode = W(r.errCode);
    a.errorMessage = W(r.errMsg);
    return a;
}

// The last argument is ignored; the environment passed on is 0 for a demo login and 1 for a real
// one.
CString CRealDemoCenter::GeneralLoginConfigCenterUrl(const CString& account, const CString& password, int) {
    // The environment of the account that is logged in.
    return CRealDemoLogic::GetInstance()->GeneralLoginConfigCenterUrl(account, password,
                                                                      CConfig::GetInstance()->m_bDemo ? 0 : 1);
}

// Runs the request on a worker and posts one RealDemoWebReply to wnd, whether it succeeds or
// fails, so the caller can wait for the message.
void CRealDemoCenter::StartWebLogin(const CString& url, HWND wnd, UINT message, int kind) {
    const std::string address = A(url);
    platform::StartWorkerThread([address, wnd, message, kind] {
        std::string body;
        int length = 0;
        // An empty address sends no request; -10 takes it through the same error path as a failed
        // one.
        const int rc = address.empty() ? -10 : HttpRequest(nullptr, address.c_str(), "", &body, &length, FALSE, TRUE);
        auto reply = std::make_unique<RealDemoWebReply>();
        reply->target = wnd;
        reply->message = message;
        reply->kind = kind;
        // Not the server's own status: 200 stands for a finished request and 0 for a failed one.
        reply->httpStatus = rc == 0 ? 200 : 0;
        reply->body = std::move(body);
        if (rc != 0) {
            CString e;
            // The number shown is rc plus 3000, so the empty address (-10) appears as 2990.
            e.Format(u"%s(%d)", CTextRes::GetInstance()->LoadStringW(9806), rc + 3000);
            reply->error = e;
        }
        platform::PostPayload(wnd, message, static_cast<WPARAM>(kind), std::move(reply));
    });
}

void CRealDemoCenter::QueryCustomer(const CString& phone, const CString& password, int type, HWND wnd) {
    // Types 1, 2 and 4 pass through and everything else becomes 3, for instance 0 or 7.
    const int kind = type == 1 ? 1 : type == 2 ? 2 : type == 4 ? 4 : 3;
    CRealDemoLogic::GetInstance()->StartCustomerQuery(A(phone), A(password), kind, wnd);
}

void CRealDemoCenter::NewDemoAccount(const CString& uuid, const CString& account, const CString& phone) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    // StartNewDemoAccount is given no window, so the session window is set as the context again
    // before each start.
    logic->callbackContext = m_hSession;
    logic->StartNewDemoAccount(A(uuid), A(account), A(phone));
}

// The first argument is not used. The flag handed to StartBind is true when a real account is
// logged in.
void CRealDemoCenter::BindCustomer(const CString&, const CString& account, const CString& password, HWND wnd) {
    CRealDemoLogic::GetInstance()->StartBind(account, password, !CConfig::GetInstance()->m_bDemo, wnd);
}

CString CRealDemoCenter::GetLoginErrorText(const CString& code, const CString& message) {
    return CRealDemoLogic::GetInstance()->GetLoginErrorText(A(code), A(message));
}

CString CRealDemoCenter::GetBindErrorText(const CString& code, const CString& message) {
    return CRealDemoLogic::GetInstance()->GetBindErrorText(A(code), A(message));
}

CString CRealDemoCenter::GetLastQueryPhone() { return CRealDemoLogic::GetInstance()->queryPhone; }
CString CRealDemoCenter::GetPhone() { return CRealDemoLogic::GetInstance()->GetPhone(); }
int CRealDemoCenter::GetLoginByPhone() { return CRealDemoLogic::GetInstance()->loginByPhone; }

void CRealDemoCenter::SetLoginInfo(const CString& phone, const CString& account, const CString& password, int real,
                                   int byPhone) {
    CRealDemoLogic::GetInstance()->SetLoginInfo(phone, account, password, real, byPhone);
}

CString CRealDemoCenter::RealAccountRegisterUrl(std::uint32_t companyId, const CString& account, const CString& phone,
                                                const CString&, const CString& uuid) {
    const CString base = CDomainUpdateMgr::GetInstance()->GetClientUrl(URL_REG_REAL);
    // Without a base address the result is empty, not a bare query string that no browser could
    // open.
    if (base.IsEmpty()) return CString();
    return base + CRealDemoLogic::GetInstance()->BuildAccountPageQuery(static_cast<int>(companyId), A(account), A(phone), A(uuid));
}

void CRealDemoCenter::OpenClientUrl(int kind) { CDomainUpdateMgr::GetInstance()->OpenClientUrl(kind); }
// Holds the outcome of the last real-by-demo query until the next result or ClearNoRealAccount.
bool CRealDemoCenter::NoRealAccount() { return m_bNoReal; }
void CRealDemoCenter::ClearNoRealAccount() { m_bNoReal = false; }

// 1 clears the pending real binding and 2 the pending demo one; other values change nothing.
void CRealDemoCenter::ClearPending(int which) {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    if (which == 1) logic->realBindPending = 0;
    else if (which == 2) logic->demoBindPending = 0;
}

namespace {

// A completed binding becomes the session's switch request: log in to the account the reply names.
void RelayToSession(HWND session, UINT, const BindResult& r) {
    // The message number is ignored; r.isReal alone chooses between the real and the demo switch
    // message.
    auto request = std::make_unique<RealDemoSwitchRequest>();
    request->real = r.isReal ? 1 : 0;
    request->account = W(r.account);
    request->password = W(r.password);
    request->phone = W(r.mobilePhone);
    request->uuid = W(r.uuid);
    platform::PostPayload(session, r.isReal ? WM_REALDEMO_SWITCH_REAL : WM_REALDEMO_SWITCH_DEMO, 0, std::move(request));
}

// Without a window the dialog is created with no parent.
CWnd* Opener(HWND wnd) { return wnd ? CWnd::FromHandle(wnd) : nullptr; }

}  // namespace

// Blocks until the dialog closes. A completed binding does not come back as a return value but as
// a switch request posted to wnd through the relay.
void CRealDemoCenter::ShowBindRealDialog(const RealDemoAnswer& answer, HWND wnd) {
    CDlgBindRealAccount dlg(Opener(wnd));
    dlg.m_strReal = answer.account;
    dlg.m_strDemo = CRealDemoLogic::GetInstance()->GetAccount();
    dlg.m_nCode = answer.serverCode;
    // The account is filled into the localized prompt text, so each translation of it must keep
    // exactly one string placeholder.
    dlg.m_strPrompt.Format(LANG_TEXT(13635).GetString(), answer.account.GetString());
    dlg.m_relay = [wnd](UINT message, const BindResult& r) { RelayToSession(wnd, message, r); };
    dlg.DoModal();
}

void CRealDemoCenter::ShowBindDemoDialog(const RealDemoAnswer& answer, const CString& account, int serverCode, HWND wnd) {
    CDLgBindDemoAccount dlg(Opener(wnd));
    std::vector<CString> accounts;
    // Only the account names go to the dialog; the matchPassword marks of the entries are left
    // behind.
    for (const RealDemoAccountEntry& e : answer.accounts) accounts.push_back(e.account);
    dlg.SetAccounts(accounts);
    dlg.m_strLogin = account;
    dlg.m_nCode = serverCode;
    dlg.m_relay = [wnd](UINT message, const BindResult& r) { RelayToSession(wnd, message, r); };
    dlg.DoModal();
}

// Returns true only when the dialog ends with IDOK. The switch itself travels separately, as a
// message posted by the relay.
bool CRealDemoCenter::ConfirmPassword(const CString& prompt, const CString& realAccount, const CString& demoAccount,
                                      int bindReal, int code, HWND wnd) {
    CDlgConfirmPwd dlg(Opener(wnd));
    dlg.SetRealAccount(realAccount);
    dlg.SetDemoAccount(demoAccount);
    dlg.m_strPrompt = prompt;
    dlg.m_nCode = code;
    // From a demo account the person moves to the real one (log in real, bind the demo account
    // under the real password); from a real account to the demo one.
    const bool fromDemo = CConfig::GetInstance()->m_bDemo;
    // The direction comes from the current login and not from the caller: a demo login gives 1, a
    // real one 0. bindReal is passed on unchanged, so the caller must choose it to fit.
    dlg.m_bLoginReal = fromDemo ? 1 : 0;
    dlg.m_bBindReal = bindReal;
    dlg.m_relay = [wnd](UINT message, const BindResult& r) { RelayToSession(wnd, message, r); };
    return dlg.DoModal() == IDOK;
}
