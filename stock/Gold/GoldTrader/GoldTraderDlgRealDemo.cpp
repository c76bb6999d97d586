// Moving between the real and demo accounts of one person: the session window starts the
// account centre's requests, reads its answers, opens the binding or confirmation dialogs it
// needs and finally switches the account itself.
#include <cstdlib>
#include <memory>

#include "Gold/GoldTrader/ConfigCenterReply.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/RealDemoCenter.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/Utf.h"

namespace {

// The callers also ask for a matching password: a match with 4108 switches at once, while a match
// with any other code but 4114, or no match at all, goes through the password confirmation.
bool SwitchesWithoutAsking(int serverCode) { return serverCode == 4114 || serverCode == 4108; }

}  // namespace

// Empty when the login data holds no phone; SwitchRealDemo then learns the number through the web
// login.
CString CGoldTraderDlg::GetLoginPhone() const { return m_store->m_LoginInfo.Text[11]; }

// Keeps the flag, the shared picture and the hook in step. Requests switch it on, and the handler
// that ends the exchange must switch it off on its failure paths.
void CGoldTraderDlg::ShowWaiting(bool show) {
    m_bWaitingShown = show;
    // Only a session with its windows shows the waiting picture.
    if (GetSafeHwnd()) CDlgWaiting::ShowShared(show);
    m_hooks->ShowWaiting(show);
}

// First step when the person's mobile number has to be learned. The address is built from the
// account and password of the login form, and the reply comes to this window as the given message,
// which HandleRealDemoMessage passes to HandlerLoginConfigCenterResult with the same kind.
void CGoldTraderDlg::StartWebLogin(int flag, UINT message, int kind) {
    if (!m_pRealDemo) {
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg:: no account centre");
        return;
    }
    // The form given to this window goes before the shared one. Either can be absent, and then
    // empty credentials are used; the other handlers choose the same way.
    const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    const CString account = form ? form->GetAccount() : CString();
    const CString password = form ? form->GetPassword() : CString();
    const CString url = m_pRealDemo->GeneralLoginConfigCenterUrl(account, password, flag);
    // Shown once the account centre is known to exist, so the early return above cannot leave the
    // waiting picture standing.
    ShowWaiting(true);
    m_pRealDemo->StartWebLogin(url, GetSafeHwnd(), message, kind);
}

void CGoldTraderDlg::SwitchDemoToReal() {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::switchdemo2real userinfo.phone is NULL!");
    StartWebLogin(0, WM_REALDEMO_WEBLOGIN_DEMO2REAL, RDW_DEMO_TO_REAL);
}

// Differs from SwitchDemoToReal in message and kind. The message matters on failure: a
// registration then opens the client page, where the others show the error.
void CGoldTraderDlg::RegisterRealAccount() {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::toolbarClickRegisterRealAccount userinfo.phone is NULL!");
    StartWebLogin(0, WM_REALDEMO_WEBLOGIN_REGISTER, RDW_REGISTER);
}

// Takes one of two ways. Without a phone in the login data the web login runs first and its
// handler sends the account query; with a phone the query is sent directly.
void CGoldTraderDlg::SwitchRealDemo() {
    const CString phone = GetLoginPhone();
    if (phone.IsEmpty()) {
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg:: userinfo.phone is NULL!");
        StartWebLogin(1, WM_REALDEMO_WEBLOGIN_SWITCH, RDW_SWITCH);
        return;
    }
    if (!m_pRealDemo) return;
    const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    ShowWaiting(true);
    QueryBindAccount(phone, form ? form->GetPassword() : CString(), 1, GetSafeHwnd());
}

void CGoldTraderDlg::QueryBindAccount(const CString& phone, const CString& password, int type, HWND wnd) {
    CString number = phone;
    const CString prefix = CConfig::GetInstance()->GetPhonePrefix();
    // Cuts the configured prefix off once, at the start: with prefix 99 the number 991234 is
    // queried as 1234, while 123499 stays whole.
    if (!prefix.IsEmpty() && number.Left(prefix.GetLength()) == prefix) number = number.Mid(prefix.GetLength());
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::querybindaccount phone=%s,type=%d", number.GetString(), type);
    if (m_pRealDemo) m_pRealDemo->QueryCustomer(number, password, type, wnd);
}

// Ends the present session completely and leaves the user at the login dialog. The steps run much
// like those of DoSwitchLogin, but no new credentials are set and no link is started here.
void CGoldTraderDlg::EndSessionForNewLogin() {
    if (m_session) {
        CConfig::GetInstance()->Save();
        // Logs out while the session and the user id are still there, as Reset comes further down.
        // An account that is not in the store's list is sent as user 0.
        m_session->LogOut2(m_store->FindListedAccount(m_uLoginUserId) ? m_uLoginUserId : 0, m_uCompanyId);
    }
    CState::GetInstance()->SetTradeNetState(0);
    // Cleared before the channel is closed below. DoSwitchLogin sets it again when the new
    // credentials are in place; here it is left at 0.
    m_bReconnect = 0;
    CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    if (form) form->ShowConnectState(0);
    ShowLoginStatus(-1, TLS_CLEAR1, 0);
    Reset();
    StopTimer(TIMER_CONNECT_COUNTDOWN);
    // The channels only close: the user logs in again with the mobile number.
    CloseChannel(0);
    if (m_session) m_session->ResetListPaging();
    OnDisconnect(1, 0);
    // The feed is told to exit before the data it works with is cleared.
    CDataInterface::GetInstance()->InformExit();
    CData::GetInstance()->ClearData();
    m_hooks->ShowReLoginDialog(CString());
}

// Reads the web login's reply and picks the next step. A body that is not JSON or has no mobile
// number ends in a message; another linked account leads to a new login; status 200 goes on to the
// account query. The waiting picture is switched off on each path but the last, where the query is
// still running.
void CGoldTraderDlg::HandlerLoginConfigCenterResult(std::unique_ptr<RealDemoWebReply> reply, UINT message, int kind) {
    if (!reply) return;
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::_handlerloginconfigcenterresult ret=%d,querytype=%d,errmsg=%s",
             reply->httpStatus, kind, reply->error.GetString());
    // Status and error are copied, and the body parsed, before the reply is freed; the code below
    // must not touch reply again.
    const int status = reply->httpStatus;
    const CString error = reply->error;
    const ConfigCenterReply parsed = ParseConfigCenterReply(reply->body);
    reply.reset();
    if (!parsed.json) {
        ShowWaiting(false);
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::_handlerloginconfigcenterresult parse json error[%s]!",
                 error.GetString());
        if (m_pRealDemo)
            m_hooks->ShowMessage(m_pRealDemo->GetLoginErrorText(u"NOT JSON FORMAT DATA", error), MB_OK, CString());
        return;
    }
    const CString mobile = parsed.mobilePhone;
    if (mobile.IsEmpty()) {
        ShowWaiting(false);
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::_handlerloginconfigcenterresult mobilePhone is NULL!");
        const CString& code = parsed.errorCode;
        const CString& text = parsed.errorMessage;
        CString shown;
        if (!code.IsEmpty() || !text.IsEmpty()) {
            // Reads the number at the start of the code: "12ab" gives 12, "E12" gives 0. A number
            // other than 0 is looked up by the account centre; otherwise the server's text is
            // shown with the code behind it.
            const long long leading = std::strtoll(platform::Utf16ToUtf8(code.view()).c_str(), nullptr, 10);
            shown = leading != 0 && m_pRealDemo ? m_pRealDemo->GetLoginErrorText(code, text) : text + code;
        } else {
            // With neither code nor text from the server a fixed message is shown, so the box is
            // not empty.
            shown = LANG_TEXT(9530);
        }
        m_hooks->ShowMessage(shown, MB_OK, CString());
        return;
    }
    // Checked for moves to a real account and for registration, not for the plain switch. An empty
    // number, or one equal to the present login account, goes on to the query.
    const CString demoNumber = parsed.demoCustomerNumber;
    if ((kind == RDW_DEMO_TO_REAL || kind == RDW_REGISTER) && !demoNumber.IsEmpty() &&
        demoNumber != m_store->GetLoginAccount()) {
        // Another account of the person is linked already: a new login with the mobile number.
        ShowWaiting(false);
        if (m_hooks->ShowMessage(LANG_TEXT(13607), MB_OKCANCEL, CString()) == IDOK) EndSessionForNewLogin();
        return;
    }
    if (status == 200) {
        const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
        // The kind of the web login travels on as the type of the query, and the waiting picture
        // stays until that answer is handled.
        QueryBindAccount(mobile, form ? form->GetPassword() : CString(), kind, GetSafeHwnd());
        return;
    }
    ShowWaiting(false);
    if (message == WM_REALDEMO_WEBLOGIN_REGISTER) {
        if (m_pRealDemo) m_pRealDemo->OpenClientUrl(1);
    } else {
        m_hooks->ShowMessage(error, MB_OK, CString());
    }
}

// Chooses the text by what the answer holds. Code and message together give the binding text;
// failing that, a raw web result is reported as data that is not JSON; with neither, the binding
// text is asked for with whatever is there. Without an account centre, message and code are simply
// joined.
CString CGoldTraderDlg::AnswerErrorText(const RealDemoAnswer& a) const {
    if (!m_pRealDemo) return a.errorMessage + a.errorCode;
    if (!a.errorCode.IsEmpty() && !a.errorMessage.IsEmpty()) return m_pRealDemo->GetBindErrorText(a.errorCode, a.errorMessage);
    if (!a.webResult.IsEmpty()) return m_pRealDemo->GetLoginErrorText(u"NOT JSON FORMAT DATA", a.webError);
    return m_pRealDemo->GetBindErrorText(a.errorCode, a.errorMessage);
}

// Opens the centre's password dialog with a prompt naming the account. The waiting picture goes
// off if there is no centre or the dialog is not confirmed, and stays on after a confirmation,
// when the switch is still to come.
void CGoldTraderDlg::ConfirmPassword(int textId, const CString& shown, const CString& realAccount,
                                     const CString& demoAccount, int bindReal, int code) {
    CString prompt;
    // The language text serves as the format, so each translation of it needs exactly one string
    // place for the account.
    prompt.Format(LANG_TEXT(textId).GetString(), shown.GetString());
    const bool confirmed = m_pRealDemo && m_pRealDemo->ConfirmPassword(prompt, realAccount, demoAccount, bindReal, code, GetSafeHwnd());
    if (!confirmed) ShowWaiting(false);
}

// Acts on the answer to a move from demo to real. An error is shown before the status is looked
// at; after that, status 1 reports or offers registration, 2 and 3 open the binding dialog, and 4
// logs in to the real account, directly or after a password confirmation.
void CGoldTraderDlg::HandlerSwitchDemo2Real(std::unique_ptr<RealDemoAnswer> answer) {
    if (!answer) {
        ShowWaiting(false);
        return;
    }
    const RealDemoAnswer& a = *answer;
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::'demo->real' end:  status=%d", a.status);
    const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    // The password in the answer goes before the one in the login form; with neither, it is empty.
    const CString password = !a.password.IsEmpty() ? a.password : form ? form->GetPassword() : CString();
    if (a.error) {
        ShowWaiting(false);
        if (m_pRealDemo) m_hooks->ShowMessage(m_pRealDemo->GetBindErrorText(a.errorCode, a.errorMessage), MB_OK, CString());
        return;
    }
    switch (a.status) {
    case 1:
        ShowWaiting(false);
        if (!a.errorMessage.IsEmpty()) {
            m_hooks->ShowMessage(a.errorMessage + a.errorCode, MB_OK, CString());
        } else {
            // No message means there is simply no real account. The 0 says the user has not been
            // asked yet, so the question comes before the registration page.
            HandlerNoRealAccount(a.account, a.uuid, 0);
        }
        break;
    case 2:
    case 3:
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::_handlerloginconfigcenterresult show bind real dlg: acc=%s",
                 a.account.GetString());
        if (m_pRealDemo) m_pRealDemo->ShowBindRealDialog(a, GetSafeHwnd());
        break;
    case 4: {
        // Uses the answer's own account, then the first of its list, and stays empty if both are
        // missing. The match flag on the next line is read from that first list entry in either
        // case.
        const CString account = !a.account.IsEmpty() ? a.account : a.accounts.empty() ? CString() : a.accounts[0].account;
        const int match = a.accounts.empty() ? 0 : a.accounts[0].matchPassword;
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::_handlerloginconfigcenterresult start login real: acc=%s,bmatch=%d",
                 account.GetString(), match);
        if (match && SwitchesWithoutAsking(a.serverCode)) {
            SwitchLoginEx(1, account, password);
        } else {
            // The same account serves as the name in the prompt and as the real account; the one
            // in the login form is passed as the demo account.
            ConfirmPassword(13635, account, account, form ? form->GetAccount() : CString());
        }
        break;
    }
    default:
        break;
    }
}

// The counterpart for moving from real to demo, with its own meaning of the status numbers: 1
// creates a demo account, 2 lets the user bind one, 3 switches to a bound one, 4 and 5 ask for the
// password of the first listed one, and 6 just ends the waiting.
void CGoldTraderDlg::HandlerSwitchReal2Demo(std::unique_ptr<RealDemoAnswer> answer) {
    if (!answer) {
        ShowWaiting(false);
        return;
    }
    const RealDemoAnswer& a = *answer;
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::'real->demo' end: status=%d,demoacc=%s,uuid=%s", a.status,
             a.account.GetString(), a.uuid.GetString());
    const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    const CString formAccount = form ? form->GetAccount() : CString();
    if (a.error) {
        ShowWaiting(false);
        m_hooks->ShowMessage(AnswerErrorText(a), MB_OK, CString());
        return;
    }
    switch (a.status) {
    case 1:
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::handlerswitchreal2demo new one demoaccount: uuid=%s",
                 a.uuid.GetString());
        // The switch is not finished here. HandlerNewDemo takes the result when it arrives, so the
        // waiting picture stays on.
        if (m_pRealDemo) m_pRealDemo->NewDemoAccount(a.uuid, formAccount, GetLoginPhone());
        break;
    case 2:
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::handlerswitchreal2demo show bind one demo dlg: democount=%d",
                 static_cast<int>(a.accounts.size()));
        if (m_pRealDemo) m_pRealDemo->ShowBindDemoDialog(a, formAccount, a.serverCode, GetSafeHwnd());
        ShowWaiting(false);
        break;
    case 3: {
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::handlerswitchreal2demo start login demo: acc=%s",
                 a.account.GetString());
        const int match = a.accounts.empty() ? 0 : a.accounts[0].matchPassword;
        if (match && SwitchesWithoutAsking(a.serverCode)) {
            const CString password = !a.password.IsEmpty() ? a.password : form ? form->GetPassword() : CString();
            SwitchLoginEx(0, a.account, password);
        } else {
            // A demo account bound already: the real account is bound first, and the summary code
            // tells the dialog whether the demo account is bound after it.
            ConfirmPassword(13631, a.account, formAccount, a.account, 1, a.serverCode);
        }
        break;
    }
    case 4:
    case 5: {
        const CString first = a.accounts.empty() ? CString() : a.accounts[0].account;
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::handlerswitchreal2demo confirm pwd related : demoacc=%s",
                 first.GetString());
        CString prompt;
        prompt.Format(LANG_TEXT(13631).GetString(), first.GetString());
        // Called on the centre directly, with 0 for both the real binding and the code, unlike
        // status 3. The waiting picture goes off afterwards whatever the dialog returns.
        if (m_pRealDemo) m_pRealDemo->ConfirmPassword(prompt, formAccount, first, 0, 0, GetSafeHwnd());
        ShowWaiting(false);
        break;
    }
    case 6:
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::handlerswitchreal2demo ERROR!");
        ShowWaiting(false);
        break;
    default:
        break;
    }
}

// Status 0 is success here, unlike in the two switch handlers, where it matches no case. On
// failure the user sees a fixed text, and the server's code and message go to the log.
void CGoldTraderDlg::HandlerNewDemo(std::unique_ptr<RealDemoAnswer> answer) {
    if (!answer) {
        ShowWaiting(false);
        return;
    }
    const RealDemoAnswer& a = *answer;
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] maindlg::handlernewdemo code=%d, demoacc=%s, errcode=%s, errmsg=%s", a.status,
             a.account.GetString(), a.errorCode.GetString(), a.errorMessage.GetString());
    if (a.status != 0) {
        ShowWaiting(false);
        m_hooks->ShowMessage(LANG_TEXT(13643), MB_OK, CString());
        return;
    }
    // Uses the account and password from the answer and not those of the login form, which still
    // belong to the account being left.
    SwitchLoginEx(0, a.account, a.password);
}

// Acts on the result of a binding request. With status 0 the first listed account is switched to,
// at once or after a password confirmation; any other status is sorted by what the answer brought,
// from a listed account through an error message to the person's uuid.
void CGoldTraderDlg::HandlerBindCustomer(std::unique_ptr<RealDemoAnswer> answer) {
    if (!answer) {
        ShowWaiting(false);
        return;
    }
    const RealDemoAnswer& a = *answer;
    const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    const CString formAccount = form ? form->GetAccount() : CString();
    if (a.error) {
        ShowWaiting(false);
        m_hooks->ShowMessage(AnswerErrorText(a), MB_OK, CString());
        return;
    }
    const CString first = a.accounts.empty() ? CString() : a.accounts[0].account;
    const int match = a.accounts.empty() ? 0 : a.accounts[0].matchPassword;
    if (a.status != 0) {
        // Tested before the error message: if an account was found and just its password does not
        // match, the user can still confirm it, and the server's message is not shown.
        if (!first.IsEmpty() && !match) {
            ConfirmPassword(13635, first, first, formAccount);
            return;
        }
        if (!a.errorMessage.IsEmpty()) {
            ShowWaiting(false);
            CString text;
            text.Format(u"%s%s", a.errorMessage.GetString(), a.errorCode.GetString());
            m_hooks->ShowMessage(text, MB_OK, CString());
        } else if (!a.uuid.IsEmpty() && a.serverCode != 4109) {
            // The answer carries along whether the user has agreed to register already, so the
            // question is not put twice.
            HandlerNoRealAccount(a.account, a.uuid, a.asked);
        } else if (m_pRealDemo) {
            // Left over are answers without a uuid and those with code 4109: the binding is
            // requested again with the login form's credentials, and the waiting picture is not
            // touched.
            m_pRealDemo->BindCustomer(a.uuid, formAccount, form ? form->GetPassword() : CString(), GetSafeHwnd());
            WriteLog(LOG_LEVEL_EVENT, u"[realdemo]: post request BindCustomer %s acc=%s", u"demo", formAccount.GetString());
        }
        return;
    }
    if (match && SwitchesWithoutAsking(a.serverCode)) {
        SwitchLoginEx(1, first, a.password);
    } else {
        // Also reached when the list is empty: the match flag is then 0, and the prompt is built
        // with an empty account.
        ConfirmPassword(13635, first, first, formAccount);
    }
}

// Takes the user to the registration page for a real account. The waiting picture goes off first,
// since what follows is a question or a browser page and no further answer is awaited.
void CGoldTraderDlg::HandlerNoRealAccount(const CString& phone, const CString& uuid, int asked) {
    ShowWaiting(false);
    // Falls back to the number of the last query when the answer names no phone. A phone or uuid
    // that is still missing is logged and does not stop the registration.
    const CString usedPhone = !phone.IsEmpty() ? phone : m_pRealDemo ? m_pRealDemo->GetLastQueryPhone() : CString();
    if (usedPhone.IsEmpty() || uuid.IsEmpty())
        WriteLog(LOG_LEVEL_WARNING, u"_HandlerNoRealAccount: phone %s null, uuid %s null", usedPhone.IsEmpty() ? u"is" : u"not",
                 uuid.IsEmpty() ? u"is" : u"not");
    // With asked set the question is skipped and the page opens directly; otherwise anything but
    // Yes ends here.
    if (!asked && m_hooks->ShowMessage(LANG_TEXT(13603), MB_YESNO, LANG_TEXT(13599)) != IDYES) return;
    if (!m_pRealDemo) return;
    const CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    const CString url = m_pRealDemo->RealAccountRegisterUrl(m_uCompanyId, form ? form->GetAccount() : CString(), usedPhone,
                                                            CConfig::GetInstance()->GetPhonePrefix(), uuid);
    // Only web addresses reach the browser; the address names the person, so it is not logged.
    if (!platform::OpenWebLink(url)) WriteLog(LOG_LEVEL_WARNING, u"_HandlerNoRealAccount: registration page not opened");
}

// Sorts the account centre's messages to their handlers. Each payload is taken over from lParam at
// once, so it is freed even if the handler returns early, and a message must therefore be passed
// in here just once. True means the message was one of these, whether or not it carried a payload.
bool CGoldTraderDlg::HandleRealDemoMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_REALDEMO_WEBLOGIN_DEMO2REAL:
    case WM_REALDEMO_WEBLOGIN_SWITCH:
    case WM_REALDEMO_WEBLOGIN_REGISTER: {
        // Turns the message back into the kind that StartWebLogin was called with; what is neither
        // switch nor demo to real is a registration.
        const int kind = message == WM_REALDEMO_WEBLOGIN_SWITCH     ? RDW_SWITCH
                         : message == WM_REALDEMO_WEBLOGIN_DEMO2REAL ? RDW_DEMO_TO_REAL
                                                                     : RDW_REGISTER;
        HandlerLoginConfigCenterResult(platform::TakePayload<RealDemoWebReply>(lParam), message, kind);
        return true;
    }
    case WM_REALDEMO_DEMO2REAL_RESULT:
        HandlerSwitchDemo2Real(platform::TakePayload<RealDemoAnswer>(lParam));
        return true;
    case WM_REALDEMO_REAL2DEMO_RESULT:
        HandlerSwitchReal2Demo(platform::TakePayload<RealDemoAnswer>(lParam));
        return true;
    case WM_REALDEMO_NEWDEMO_RESULT:
        HandlerNewDemo(platform::TakePayload<RealDemoAnswer>(lParam));
        return true;
    case WM_REALDEMO_BIND_RESULT:
        HandlerBindCustomer(platform::TakePayload<RealDemoAnswer>(lParam));
        return true;
    case WM_REALDEMO_SWITCH_REAL: {
        const auto request = platform::TakePayload<RealDemoSwitchRequest>(lParam);
        if (request) SwitchLoginEx(request->real, request->account, request->password);
        // Cleared even if the request was empty, so that a message without data does not leave the
        // switch pending. The real direction clears 1, the demo direction 2.
        if (m_pRealDemo) m_pRealDemo->ClearPending(1);
        return true;
    }
    case WM_REALDEMO_SWITCH_DEMO: {
        const auto request = platform::TakePayload<RealDemoSwitchRequest>(lParam);
        // The centre's mark for a missing real account goes before the switch request:
        // registration is offered instead and no login is switched. The 1 skips the question in
        // HandlerNoRealAccount.
        if (m_pRealDemo && m_pRealDemo->NoRealAccount()) {
            HandlerNoRealAccount(request ? request->phone : CString(), request ? request->uuid : CString(), 1);
            // Reset after use, or the next message of this kind would lead to registration again
            // instead of switching.
            m_pRealDemo->ClearNoRealAccount();
        } else if (request) {
            SwitchLoginEx(request->real, request->account, request->password);
        }
        if (m_pRealDemo) m_pRealDemo->ClearPending(2);
        return true;
    }
    default:
        return false;
    }
}
