/*
 * Obtains and caches the sign-in token for the message service, and answers requesters by window
 * message. GetToken answers at once while the cached token is fresh; otherwise the request address
 * is built, a GET is started, and the reply comes back through OnReply, which parses it and posts
 * the outcome under the requester's cookie. The notify window must therefore be set before a token
 * is asked for. Freshness rests on two things stored together by ParseReply: the service's own
 * times and the local moment of receipt.
 */
#include "web/LoginApi.h"

#include <ctime>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/RsaCipher.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "web/DomainUpdateMgr.h"
#include "web/RealDemoLogic.h"
#include "core/WebJson.h"

namespace {

constexpr int kLoginApiMaxBase64 = 4095;  // 23 cipher blocks; a longer parameter is refused
constexpr UINT kLoginApiUnreadableReplyText = 41900;  // the status line: the web sign-in answered unreadably
constexpr UINT kLoginApiNoAnswerText = 41952;          // the status line: the web sign-in was not answered

// The configured login name, cut to 260 characters, or empty when none is set. BuildRequestUrl
// uses it twice, as the name of the key file and as the apiUser argument, so both always come from
// the same cut text.
CString ApiUser() {
    CString user = CClientConfig::GetString(u"PhoneAccount", u"LoginName", u"");
    if (user.GetLength() > 260) user = user.Left(260);
    return user;
}

}  // namespace

CLoginApi::CLoginApi() : m_receipt(std::chrono::steady_clock::now()) {
    // Replies must arrive under the message whose handler is OnReply, and in memory rather than in
    // a file, because OnReply takes the body out of wParam.
    m_request.m_nMsg = WM_LOGINAPI_TOKEN;
    m_request.m_bSaveFile = FALSE;
}

// Allocated once and not deleted, so a late reply or caller during exit still finds the object.
CLoginApi* CLoginApi::GetInstance() {
    static CLoginApi* api = new CLoginApi;
    return api;
}

// Compares on the service's clock: its time at the reply plus the milliseconds passed here since
// then. A wrong or changed PC clock has no effect, as the elapsed part comes from the steady
// clock. With systemTime 1000000 and expireTime 1060000 the token counts as valid while less than
// 59000 ms have passed, the last second being kept as a margin.
bool CLoginApi::IsValid() const {
    if (!m_token.held) return false;
    const std::int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_receipt).count();
    return elapsed + m_token.systemTime < m_token.expireTime - 1000;
}

void CLoginApi::GetToken(LPARAM cookie) {
    if (IsValid()) {
        PostMessage(m_hNotify, WM_LOGINAPI_TOKEN_READY, static_cast<WPARAM>(cookie), 1);
        return;
    }
    RequestToken(cookie);
}

// Account and password fall back to the trading login separately, so one may come from each
// source. The result holds the password in plain text, and a caller has to wipe it after use as
// BuildRequestUrl does.
std::string CLoginApi::BuildParamText() const {
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    CString user = logic->GetAccount(), password = logic->GetPassword();
    CTradeData* trade = CTradeData::GetInstance();
    if (user.IsEmpty() && trade) user = trade->GetLoginAccount();
    if (password.IsEmpty() && trade) password = trade->GetLoginPassword();
    const int lang = CTextRes::GetInstance()->GetLangType();
    // Language 0 is sent as zh_CN and every other one as zh_TW. The time stamp is whole seconds
    // with "000" appended, which gives milliseconds: 1700000000 becomes 1700000000000.
    std::string text = "userId=" + CStringToString(user) + "&password=" + CStringToString(password) +
                       "&lang=" + (lang == 0 ? "zh_CN" : "zh_TW") + "&userType=" +
                       (CConfig::GetInstance()->m_bDemo ? "demo" : "real") +
                       "&companyId=" + CStringToString(CConfig::GetInstance()->GetCompanyId()) +
                       "&platTypeKey=wmrv&timeStamp=" + std::to_string(static_cast<long long>(std::time(nullptr))) + "000";
    return text;
}

CString CLoginApi::BuildRequestUrl() const {
    const CString user = ApiUser();
    std::string text = BuildParamText();
    const CString keyFile = platform::PathJoin(GetAppDir(), user + u".pem");
    const std::string keyPath = CStringToUtf8(keyFile);
    bool ok = false;
    // The user's own key file is passed only if it exists and the name is not empty; without the
    // second test a file called just ".pem" would be taken for an unnamed user.
    const std::string cipher =
        RsaEncryptLong(text, PathFileExistsW(keyFile.GetString()) && !user.IsEmpty() ? keyPath.c_str() : nullptr, &ok);
    // The plain text holds the password: gone before anything else happens.
    std::fill(text.begin(), text.end(), '\0');
    if (!ok || cipher.empty()) {
        WriteLog(LOG_LEVEL_WARNING, u"loginApi: the parameter could not be encrypted");
        return CString();
    }
    const CString base64 = Base64Encode(cipher);
    if (base64.GetLength() > kLoginApiMaxBase64) {
        WriteLog(LOG_LEVEL_WARNING, u"loginApi: the parameter is too long");
        return CString();
    }
    // Base64 can contain '+', '/' and '=', which have their own meaning in a query, so the
    // parameter is escaped before it goes in.
    CString url;
    url.Format(u"%s/loginApi?apiUser=%s&param=%s", CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), user,
               Utf8StringToCString(UrlEncode(base64)));
    return url;
}

void CLoginApi::RequestToken(LPARAM cookie) {
    const CString url = BuildRequestUrl();
    if (url.IsEmpty()) return;  // no answer, as for a failed request
    m_request.StartGet(url, CString(), cookie, m_hNotify);
}

// The held flag is dropped first, so a refused reply also ends the use of an earlier token,
// although its texts stay in m_token. A refusal with a code, such as "fail", returns false but
// leaves m_bLastReadable true; OnReply relies on that difference.
bool CLoginApi::ParseReply(const std::string& body) {
    m_token.held = false;
    Json::Value root;
    // Unreadable: no JSON object, or no result code as text (a refusal still names its code).
    const bool readable = webjson::Parse(body, root) && root.isObject() && root.isMember("code") && root["code"].isString();
    m_bLastReadable = readable;
    if (!readable || webjson::String(root, "code") != "success") {
        WriteLogLimitedF(LOG_LEVEL_WARNING, "web: login API reply", u"loginApi reply refused (%d bytes)", static_cast<int>(body.size()));
        if (!readable) CState::GetInstance()->Notify(DU_WEB_REPLY_REFUSED, kLoginApiUnreadableReplyText);
        return false;
    }
    m_token.held = true;
    // Each present value is passed as its own default, so a member missing from the reply keeps
    // what an earlier one brought.
    m_token.sid = webjson::String(root, "sid", m_token.sid);
    m_token.token = webjson::String(root, "token", m_token.token);
    m_token.userId = webjson::String(root, "userId", m_token.userId);
    m_token.mobilePhone = webjson::String(root, "mobilePhone", m_token.mobilePhone);
    webjson::Int64(root, "expireTime", &m_token.expireTime);
    webjson::Int64(root, "systemTime", &m_token.systemTime);
    webjson::Int64(root, "kvz3CustomerId", &m_token.kvz3CustomerId);
    // Must be renewed together with systemTime: IsValid adds the time since this moment to it.
    m_receipt = std::chrono::steady_clock::now();
    return true;
}

void CLoginApi::OnReply(WPARAM wParam, LPARAM cookie) {
    // A note on the status line about an earlier unreadable reply gives way to this attempt's
    // outcome: not answered, or answered readably (the note goes).
    if (wParam == 0) {
        CState::GetInstance()->Notify(DU_WEB_REPLY_OUTCOME, MAKELPARAM(kLoginApiNoAnswerText, kLoginApiUnreadableReplyText));
        return;
    }
    const std::string body = CHttpAsyncRequest::TakeReplyBody(wParam);
    // ParseReply has to run first, since it sets m_bLastReadable. A readable refusal gives false
    // || true and still clears the note.
    if (ParseReply(body) || m_bLastReadable)
        CState::GetInstance()->Notify(DU_WEB_REPLY_OUTCOME, MAKELPARAM(0, kLoginApiUnreadableReplyText));
    // A refusal is answered too, with 0, so the requester is left waiting only when no reply came
    // at all.
    PostMessage(m_hNotify, WM_LOGINAPI_TOKEN_READY, static_cast<WPARAM>(cookie), m_token.held ? 1 : 0);
}
