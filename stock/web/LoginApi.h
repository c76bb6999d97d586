// The login-API token: the collection service behind the portfolio sync accepts only calls that
// carry a sid issued by the message service's loginApi call. The client asks for one with the
// user's credentials RSA-encrypted, keeps it until shortly before it expires, and tells each
// requester (by cookie: 1 download the portfolio, 2 upload the watch-list) when one is at hand.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/HttpAsyncRequest.h"
#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr UINT WM_LOGINAPI_TOKEN = WM_USER + 6724;        // reply of the request (wParam body, lParam cookie)
constexpr UINT WM_LOGINAPI_TOKEN_READY = WM_USER + 6725;  // answer to a requester (wParam cookie, lParam held)

struct LoginApiToken {
    bool held = false;
    std::int64_t systemTime = 0;  // ms, the service's clock when it answered
    std::int64_t expireTime = 0;  // ms
    std::string sid, token, userId, mobilePhone;
    std::int64_t kvz3CustomerId = 0;
};

class CLoginApi {
public:
    static CLoginApi* GetInstance();

    void SetNotifyWnd(HWND wnd) { m_hNotify = wnd; }
    HWND GetNotifyWnd() const { return m_hNotify; }

    // A valid token answers at once (WM_LOGINAPI_TOKEN_READY, cookie, 1); otherwise a request.
    void GetToken(LPARAM cookie);
    void RequestToken(LPARAM cookie);
    bool IsValid() const;

    // The parameter text and the request address; empty when the parameter cannot be encrypted
    // or would not fit.
    std::string BuildParamText() const;
    CString BuildRequestUrl() const;

    // The hidden window's handler of WM_LOGINAPI_TOKEN: wParam the body buffer (0: the request
    // failed, nothing is answered), lParam the cookie.
    void OnReply(WPARAM wParam, LPARAM cookie);
    // Reads a reply into the token; held only when code is "success". Members of another type
    // keep their previous values.
    bool ParseReply(const std::string& body);

    const LoginApiToken& Token() const { return m_token; }
    void SetHeld(bool held) { m_token.held = held; }
    // Tests move the receipt time into the past.
    void SetReceiptTime(std::chrono::steady_clock::time_point t) { m_receipt = t; }

private:
    CLoginApi();

    HWND m_hNotify = nullptr;
    std::chrono::steady_clock::time_point m_receipt;
    LoginApiToken m_token;
    bool m_bLastReadable = false;  // the last reply was one the sign-in could read
    CHttpAsyncRequest m_request;
};
