// The process-wide client of the broker's account centre, the service that knows which real and
// demo trading accounts belong to a mobile number: the mobile-number login, binding an account to
// a mobile number, creating a demo account, the single-sign-on address of the account pages and
// their encrypted queries. Each request runs on a worker thread of its own and reports to a window
// by posted message (directly, or through a callback slot the window registered).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/CString.h"
#include "platform/MessageQueue.h"
#include "platform/WinUser.h"

constexpr UINT WM_PHONE_LOGIN_RESULT = WM_USER + 907;  // lParam PhoneLoginResult*
constexpr UINT WM_QUERY_REAL_BY_DEMO = WM_USER + 1008;  // lParam AccountQueryResult*
constexpr UINT WM_QUERY_DEMO_BY_REAL = WM_USER + 1009;  // lParam DemoQueryResult*
constexpr UINT WM_NEW_DEMO_RESULT = WM_USER + 1010;     // lParam NewDemoResult*
constexpr UINT WM_REAL_ACCOUNTS = WM_USER + 7703;       // lParam AccountQueryResult*
constexpr UINT WM_BIND_REAL_REPLY = WM_USER + 4301;     // wParam result, lParam BindResult*
constexpr UINT WM_BIND_DEMO_REPLY = WM_USER + 4302;

// One account the account centre knows.
struct CustomerAccount {
    int kind = 0;  // 0 real, 1 demo
    int companyId = 0;
    int kvz3CustomerId = 0;
    std::string customerNumber;
    std::string spare;
    bool isPrimary = false;
    std::string mobilePhone;
    std::string mobilePhonePrefix;
    std::string uuid;
    bool matchPassword = false;
};

struct BindResult {
    bool isReal = false;
    int status = 0;  // 0 success, -1 failure
    std::string account, password, errCode, errMsg, uuid, mobilePhone;
    bool matchPassword = false;
};

struct PhoneLoginResult {
    int envReal = 0;
    int loginByPhone = 0;
    std::string spare;
    std::string account;
    std::string password;
    int status = 0;
    bool matchPassword = false;
    int ret = 0;
    std::string errCode, errMsg;
    int transportCode = 0;
    std::string transportText;
    bool realMatch = false, demoMatch = false;
    int accountsCode = 0;
    std::string realAccount, demoAccount;
};

struct DemoQueryResult {
    int status = 0;
    std::string demoAccount, spare, uuid;
    int ret = 0;
    std::string errCode, errMsg;
    bool matchPassword = false;
    std::string retText, transportText;
    int accountsCode = 0;
    std::list<CustomerAccount> accounts;
};

struct AccountQueryResult {
    int status = 0;
    std::string account, password, uuid;
    int ret = 0;
    std::string errCode, errMsg;
    int flag = 0;
    std::string phone;
    int accountsCode = 0;
    std::string retText, transportText;
    std::list<CustomerAccount> accounts;
};

struct NewDemoResult {
    int status = 0;  // 0 success, -1 not JSON, -2 code error, -3 no account
    std::string demoAccount, password, errCode, errMsg;
};

struct WebLoginReply {
    HWND window = nullptr;
    int status = 0;  // 200 when the transfer succeeded
    UINT message = 0;
    WPARAM wParam = 0;
    std::string body;
    int length = 0;
    std::string spare;
};

class CRealDemoLogic {
public:
    template <class T>
    using Slot = std::function<int(HWND, std::unique_ptr<T>)>;

    static CRealDemoLogic* GetInstance();

    // ---- login information
    void SetLoginInfo(const CString& phone, const CString& account, const CString& password, int isReal, int loginByPhone);
    CString GetPhone() const { return loginPhone; }
    CString GetAccount() const { return loginAccount; }
    CString GetPassword() const { return loginPassword; }
    void SetPhoneLogin(int flag, const CString& phone);
    int IsDemoAccount(const CString& text) const;
    CString GetLoginErrorText(const std::string& code, const std::string& message) const;
    CString GetBindErrorText(const std::string& code, const std::string& message) const;
    static CString GetCenterUrl();
    static CString GetWebUrl();
    static CString GetLoginName();

    // ---- the account-centre request
    int PostCenter(const CString& param, std::string* reply, int* length);
    // The parameter cipher: RSA in equal chunks under <program>/<keyName>.pem (public.pem without
    // a name), Base64, form-encoded. Empty when any chunk fails or the text is longer than 23
    // blocks.
    static std::string EncryptCenterParam(const std::string& plain, const std::string& keyName);
    static std::string KeyFileFor(const std::string& keyName);
    static std::string UrlEncodeString(const std::string& text);
    static std::string SelectParamKey(int keyType);
    static std::string GetLoginInfoKey(int companyId);

    // ---- customer query by mobile number
    void StartPhoneLoginQuery(const CString& phone, const CString& password, HWND context);
    int StartCustomerQuery(const std::string& phone, const std::string& password, int kind, HWND context);
    static int CustomerQueryThread(CRealDemoLogic* client);
    void QueryCustomerByMobile(const std::string& phone, const std::string& password, int company);
    int ParsePhoneAccountJson(const std::string& reply);
    int GetAccountsCode();
    void OnLoginByPhone(int ret);
    void OnQueryDemoByReal(int ret);
    void OnQueryRealByDemo(int ret);
    void OnRealAccounts(int ret, int flag);
    int CountRealAccountsOfPhone() const;
    // The parameter text of the query (tests read it).
    std::string BuildCustomerQueryParam(const std::string& phone, const std::string& password, long long now) const;

    // ---- binding, demo accounts, web login
    // Fills the four binding fields and starts the binding thread (what the binding dialogs do).
    void StartBind(const CString& account, const CString& password, bool isReal, HWND wnd);
    static int BindThread(CRealDemoLogic* client);
    void BindCustomer(const std::string& account, const std::string& password, int isReal);
    int ParseBindReply(const std::string& reply);
    int StartNewDemoAccount(const std::string& uuid, const std::string& login, const std::string& mobile);
    static int NewDemoAccountThread(CRealDemoLogic* client);
    void NewDemoAccount(const std::string& uuid, int company, const std::string& login, const std::string& mobile);
    std::string BuildNewDemoParam(const std::string& uuid, int company, const std::string& login, const std::string& mobile) const;
    int ParseNewDemoJson1(const std::string& reply);
    int ParseNewDemoJson2(const std::string& reply);
    int ParseNewDemoJson8(const std::string& reply);
    int ParseNewDemoJson16(const std::string& reply);
    int ParseNewDemoReply(int company, const std::string& reply);
    // Empty when the parameter cannot be encrypted or would not fit.
    CString GeneralLoginConfigCenterUrl(const CString& account, const CString& password, int isReal);
    void StartWebLogin(const CString& url, HWND wnd, UINT message, WPARAM wParam);
    static int WebLoginThread(CRealDemoLogic* client);
    CString BuildAccountPageQuery(int pageType, const std::string& login, const std::string& mobile, const std::string& uuid) const;

    // Slots: the owner writes its callback before it starts a request; RegisterPosting makes one
    // that posts the record to the context window.
    void RegisterLoginByPhone(HWND wnd);
    void RegisterTradeWindow(HWND wnd);
    template <class T>
    static Slot<T> PostingSlot(UINT message) {
        return [message](HWND wnd, std::unique_ptr<T> record) {
            return static_cast<int>(platform::PostPayload(wnd, message, 0, std::move(record)));
        };
    }

    // ---- shared state (the worker threads read the request fields and write the results)
    int realBindPending = 0, demoBindPending = 0;
    int switchPending = 0, switchParam = 0;
    int phoneLogin = 0;
    CString phoneLoginNumber;
    CString loginPhone, loginAccount, loginPassword;
    int loginIsReal = 1;
    int loginByPhone = 0;
    CString webUrl;
    HWND webWnd = nullptr;
    UINT webMsg = 0;
    WPARAM webWParam = 0;
    CString queryPhone, queryPassword;
    int companyId = 1;
    int bindIsReal = 1;
    CString bindAccount, bindPassword;
    HWND bindWnd = nullptr;
    std::string errCode, errMsg;
    int transportCode = 3000;
    std::string transportText;
    int queryKind = 0;
    std::string loginPhoneA, loginPasswordA;
    std::list<CustomerAccount> primaryReal, primaryDemo, demoList, realList;
    std::string queryUuid;
    std::string newDemoLogin, newDemoMobile;
    CustomerAccount currentReal, currentDemo;
    BindResult bindResult;
    HWND callbackContext = nullptr;

    Slot<PhoneLoginResult> onLoginByPhone;
    Slot<AccountQueryResult> onQueryRealByDemo;
    Slot<DemoQueryResult> onQueryDemoByReal;
    Slot<NewDemoResult> onNewDemo;
    Slot<AccountQueryResult> onRealAccounts;
    // When set, a binding result goes here (on the binding thread) instead of being posted to
    // bindWnd.
    std::function<void(HWND wnd, int result, std::unique_ptr<BindResult>)> onBindResult;

    PhoneLoginResult phoneModel;
    DemoQueryResult demoQueryModel;
    AccountQueryResult realByDemoModel;
    NewDemoResult newDemoModel;
    AccountQueryResult realAccountsModel;

    // Tests replace the clock of the request timestamps.
    std::function<long long()> m_clock;

private:
    CRealDemoLogic() = default;
    long long Now() const;
};
