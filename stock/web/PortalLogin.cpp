/*
 * Signs the user in to the web portal and opens the portal page in the browser with the token
 * received. Start collects the request on the calling thread and hands it to a worker, which calls
 * the login address and passes the body to OnReply. Message boxes and the browser are sent back to
 * the user-interface thread. An empty string stands for failure along the whole path: no usable
 * address, no body or no token.
 */
#include "web/PortalLogin.h"

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/WorkerThread.h"
#include "web/DomainUpdateMgr.h"
#include "core/WebJson.h"
#include "dlg/SkinMessageBox.h"
#include "platform/MessageBox.h"

namespace {
constexpr UINT kNoPortalAddressText = 49620;
}  // namespace

// Created once and not deleted, so the owner pointer carried by a request stays valid while a
// worker runs.
CPortalLogin* CPortalLogin::GetInstance() {
    static CPortalLogin* portal = new CPortalLogin;
    return portal;
}

// The rfind from position 0 is a test for the beginning of the text, and it is case-sensitive. An
// unset address and one that is not https both come back empty. ApiUrl appends a path starting
// with '/', so the setting is expected without a final slash.
std::string CPortalLogin::PortalBase() {
    const std::string base = CStringToString(CClientConfig::GetString(u"PhoneAccount", u"PortalUrl", u""));
    // The credentials travel in this address: never over plain HTTP.
    return base.rfind("https://", 0) == 0 ? base : std::string();
}

// Copies the login and the redirect addresses before the worker starts, so a later change of
// account or live domain does not affect a request under way. Without trade data the account and
// password are left unset.
PortalRequest CPortalLogin::MakeRequest(int pageType, HWND window) {
    PortalRequest r;
    r.window = window;
    r.pageType = pageType;
    r.owner = this;
    r.locale = CTextRes::GetInstance()->GetLangType() == 3 ? "vn" : "en";
    if (CTradeData* trade = CTradeData::GetInstance()) {
        r.account = CStringToString(trade->GetLoginAccount());
        r.password = CStringToString(trade->GetLoginPassword());
    }
    r.reportUrl = CStringToString(CDomainUpdateMgr::GetInstance()->GetRedirectReportNewUrl());
    r.portalUrl = CStringToString(CDomainUpdateMgr::GetInstance()->GetRedirectNewUrl());
    return r;
}

void CPortalLogin::Start(int pageType, HWND window) {
    auto request = std::make_unique<PortalRequest>(MakeRequest(pageType, window));
    // A lambda holding a unique_ptr could not be copied; the shared_ptr keeps it copyable. The
    // contents are moved out when it runs, so it may run only once.
    std::shared_ptr<PortalRequest> held(request.release());
    platform::StartWorkerThread([held]() mutable { Thread(std::make_unique<PortalRequest>(std::move(*held))); });
}

// Account and password are escaped because they sit in a query: a password "a&b" would otherwise
// end at "a".
std::string CPortalLogin::ApiUrl(const PortalRequest& r) {
    const std::string base = PortalBase();
    if (base.empty()) return std::string();
    return base + "/api/account/login?customerNumber=" + UrlEncode(Utf8StringToCString(r.account)) +
           "&password=" + UrlEncode(Utf8StringToCString(r.password)) + "&pageType=wmrv";
}

std::string CPortalLogin::PageUrl(const PortalRequest& r, const std::string& token) {
    return r.reportUrl + "?token=" + UrlEncode(Utf8StringToCString(token)) + "&locale=" + r.locale + "&pageType=wmrv";
}

// Returns 1 only for a request without content or owner. A failed login also returns 0, so the
// result does not tell whether a page was opened.
int CPortalLogin::Thread(std::unique_ptr<PortalRequest> request) {
    if (!request || !request->owner) return 1;
    const std::string url = ApiUrl(*request);
    std::string body;
    // Stays -1 when no address was available, so that case reaches OnReply as an empty body, just
    // like a failed transfer.
    int rc = -1;
    if (url.empty()) {
        // Told, not left to silence: the menu the user chose would otherwise do nothing at all.
        WriteLog(LOG_LEVEL_WARNING, u"portal: no https address configured");
        platform::RunOnUiThread([] { SkinMessageBox(LANG_TEXT(kNoPortalAddressText).GetString(), MB_OK | MB_ICONWARNING, nullptr); });
    } else {
        int length = 0;
        rc = HttpRequest(nullptr, url.c_str(), "", &body, &length, FALSE, TRUE);
    }
    // The address carries the password: only its masked form reaches the log, and no reply body
    // (it carries the token).
    WriteLog(LOG_LEVEL_REQUEST, u"sUrl=%s, nRet=%d, sRet=%d bytes", MaskSecretsForLog(Utf8StringToCString(url)), rc,
             static_cast<int>(body.size()));
    OnReply(std::move(request), rc == 0 ? body : std::string());
    return 0;
}

// Expects the token at data.token. Text that is not JSON and a missing token end the same way,
// with a log line that gives only the size.
bool CPortalLogin::OnReply(std::unique_ptr<PortalRequest> request, const std::string& body) {
    Json::Value root;
    if (!request) return false;
    const std::string token = webjson::Parse(body, root) ? webjson::String(webjson::Member(root, "data"), "token") : std::string();
    if (token.empty()) {
        WriteLog(LOG_LEVEL_WARNING, u"portal reply without a token (%d bytes)", static_cast<int>(body.size()));
        return false;
    }
    // Built while the request still exists; the lambda takes its own copy, as it may run after the
    // request has been freed.
    const CString page = Utf8StringToCString(PageUrl(*request, token));
    platform::RunOnUiThread([page] { platform::OpenWebLink(page); });
    return true;
}
