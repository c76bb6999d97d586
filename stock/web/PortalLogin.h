// Opens the broker's customer portal in the browser without typing the credentials again: the
// portal's account API is asked for a one-time token with the running login's account and
// password, and the report page is opened with that token.
#pragma once

#include <memory>
#include <string>

#include "platform/CString.h"
#include "platform/WinUser.h"

class CPortalLogin;

struct PortalRequest {
    HWND window = nullptr;
    std::string portalUrl;
    std::string reportUrl;
    std::string locale;  // "vn" or "en"
    std::string account;
    std::string password;
    int pageType = 0;
    CPortalLogin* owner = nullptr;
};

class CPortalLogin {
public:
    static CPortalLogin* GetInstance();

    void Start(int pageType, HWND window);
    static int Thread(std::unique_ptr<PortalRequest> request);
    // Reads the token and opens the page; false when nothing was opened.
    static bool OnReply(std::unique_ptr<PortalRequest> request, const std::string& body);

    // The request of a start, and the two addresses (values form-encoded).
    PortalRequest MakeRequest(int pageType, HWND window);
    static std::string ApiUrl(const PortalRequest& request);
    // The portal's secure address: zpclt.ini [PhoneAccount] PortalUrl (https only).
    static std::string PortalBase();
    static std::string PageUrl(const PortalRequest& request, const std::string& token);

private:
    CPortalLogin() = default;
};
