// What the session window asks of the account centre when a person moves between the real and
// demo accounts: the web login of the configuration centre, the customer query by mobile
// number, new demo accounts, binding, the error texts and the binding and password dialogs. The
// account centre does the network work on its own threads and posts each answer to the window
// it was given as one of the messages below, with a heap record the window takes over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr UINT WM_REALDEMO_DEMO2REAL_RESULT = WM_USER + 1008;   // RealDemoAnswer, customer query type 2
constexpr UINT WM_REALDEMO_REAL2DEMO_RESULT = WM_USER + 1009;   // RealDemoAnswer, customer query type 1
constexpr UINT WM_REALDEMO_NEWDEMO_RESULT = WM_USER + 1010;     // RealDemoAnswer of a new demo account
constexpr UINT WM_REALDEMO_SWITCH_REAL = WM_USER + 4301;        // RealDemoSwitchRequest
constexpr UINT WM_REALDEMO_SWITCH_DEMO = WM_USER + 4302;        // RealDemoSwitchRequest
constexpr UINT WM_REALDEMO_WEBLOGIN_DEMO2REAL = WM_USER + 7701; // RealDemoWebReply, kind 2
constexpr UINT WM_REALDEMO_WEBLOGIN_SWITCH = WM_USER + 7702;    // RealDemoWebReply, kind 1
constexpr UINT WM_REALDEMO_BIND_RESULT = WM_USER + 7703;        // RealDemoAnswer, the query before a binding
constexpr UINT WM_REALDEMO_WEBLOGIN_REGISTER = WM_USER + 7704;  // RealDemoWebReply, kind 4

// Kinds of a configuration-centre web login.
enum RealDemoWebKind : int { RDW_SWITCH = 1, RDW_DEMO_TO_REAL = 2, RDW_REGISTER = 4 };

// The reply of a configuration-centre web login.
struct RealDemoWebReply {
    HWND target = nullptr;
    int httpStatus = 0;     // 200 on success, else 0
    UINT message = 0;
    int kind = 0;
    std::string body;       // UTF-8 JSON
    CString error;
};

// One account the account centre knows for the person.
struct RealDemoAccountEntry {
    CString account;
    int matchPassword = 0;  // the account's password is the one given
};

// An answer of the account centre (customer query, binding query, new demo account).
struct RealDemoAnswer {
    int status = 0;         // per answer; for a new demo account the result code (0 success)
    CString account;        // an account number, or the mobile number when there is no real account
    CString password;
    CString uuid;
    bool error = false;
    CString errorCode;
    CString errorMessage;
    CString webResult;      // result number of the underlying web request, as text
    CString webError;
    int serverCode = 0;     // 4108, 4109 and 4114 matter
    int asked = 0;          // binding answer: the person was already asked about a real account
    std::vector<RealDemoAccountEntry> accounts;
};

// A switch the binding dialogs or the binding thread ask for, or the report that the person has
// no real account (phone and uuid).
struct RealDemoSwitchRequest {
    int real = 0;
    CString account;
    CString password;
    CString phone;
    CString uuid;
};

class IRealDemoCenter {
public:
    virtual ~IRealDemoCenter() = default;
    // The configuration-centre login address of an account (flag 1 for the toolbar switch).
    virtual CString GeneralLoginConfigCenterUrl(const CString& account, const CString& password, int flag) = 0;
    // Starts the web login; the reply comes as `message` with a RealDemoWebReply.
    virtual void StartWebLogin(const CString& url, HWND wnd, UINT message, int kind) = 0;
    // Looks the person up by mobile number: type 1 answers WM_REALDEMO_REAL2DEMO_RESULT, type 2
    // WM_REALDEMO_DEMO2REAL_RESULT, any other WM_REALDEMO_BIND_RESULT.
    virtual void QueryCustomer(const CString& phone, const CString& password, int type, HWND wnd) = 0;
    // Opens a demo account for the person; the answer comes as WM_REALDEMO_NEWDEMO_RESULT.
    virtual void NewDemoAccount(const CString& uuid, const CString& account, const CString& phone) = 0;
    // Binds the account to the person; the result comes as WM_REALDEMO_SWITCH_REAL or _DEMO.
    virtual void BindCustomer(const CString& uuid, const CString& account, const CString& password, HWND wnd) = 0;
    virtual CString GetLoginErrorText(const CString& code, const CString& message) = 0;
    virtual CString GetBindErrorText(const CString& code, const CString& message) = 0;
    // The phone of the last customer query.
    virtual CString GetLastQueryPhone() = 0;
    virtual CString GetPhone() = 0;
    virtual int GetLoginByPhone() = 0;
    virtual void SetLoginInfo(const CString& phone, const CString& account, const CString& password, int real,
                              int byPhone) = 0;
    // The full address of the real-account registration page for the person.
    virtual CString RealAccountRegisterUrl(std::uint32_t companyId, const CString& account, const CString& phone,
                                           const CString& prefix, const CString& uuid) = 0;
    // Opens a client address (1: the real-account registration page) in the browser.
    virtual void OpenClientUrl(int kind) = 0;
    // The binding thread found no real account for the person (and its pending flags).
    virtual bool NoRealAccount() = 0;
    virtual void ClearNoRealAccount() = 0;
    virtual void ClearPending(int which) = 0;
    // Dialogs: the binding dialogs post WM_REALDEMO_SWITCH_REAL / _DEMO when completed; the
    // password confirmation is modal and true when the user confirmed (binding then runs);
    // bindReal: the real account is bound first (a demo account already bound elsewhere); code:
    // the account centre's summary code, which decides whether the demo account is bound after it.
    virtual void ShowBindRealDialog(const RealDemoAnswer& answer, HWND wnd) = 0;
    virtual void ShowBindDemoDialog(const RealDemoAnswer& answer, const CString& account, int serverCode, HWND wnd) = 0;
    virtual bool ConfirmPassword(const CString& prompt, const CString& realAccount, const CString& demoAccount,
                                 int bindReal, int code, HWND wnd) = 0;
};
