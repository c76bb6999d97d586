/*
 * Fetches two product lists over HTTP, builds one watch-list block from them and uploads that
 * block as a JSON document after changes. StartLogin resets the state and starts the default
 * download, while the user's download waits for the token answer with cookie 1. Workers get copies
 * of the address, window and company id and post their results; the member lists change only back
 * in OnReply. BuildDefaultBlock needs both the completed login and the user's list, so each of
 * these two events calls it and the later one succeeds. An upload runs from RequestUpload through
 * the token answer with cookie 2 and a timer to OnUploadTimer, with m_bUploadDue marking it as
 * owed.
 */
#include "web/PortfolioSync.h"

#include <cjson/cJSON.h>

#include <set>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/State.h"
#include "data/SymbolInfo.h"
#include "data/ZiXuan.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "web/DlgDomainUpdateMgr.h"
#include "web/DomainUpdateMgr.h"
#include "web/LoginApi.h"
#include "core/WebJson.h"

namespace {

constexpr UINT kPortfolioSyncUnreadableReplyText = 41904;  // the status line: the watch-list service answered unreadably

// Without the encoding, a & or = inside the sid or the JSON document would end the form value
// early.
std::string PortfolioSyncEnc(const std::string& bytes) { return UrlEncode(Utf8StringToCString(bytes)); }

// An empty list is an answer too: the user has none saved (or the company offers none).
bool TakeItems(const Json::Value& array, int companyId, PortfolioList& out) {
    if (!array.isArray()) return false;
    // Filled aside and moved into out at the end, so a reply without an array leaves the caller's
    // list as it was.
    PortfolioList list;
    for (const Json::Value& item : array) {
        if (!item.isObject()) continue;
        PortfolioItem p;
        p.companyId = webjson::Int(item, "companyId");
        // companyId is a bit mask here: an item with 6 is kept for company 2 (6 & 2 = 2) and
        // dropped for company 1 (6 & 1 = 0). An item with 0 is dropped for every company.
        if ((p.companyId & companyId) == 0) continue;
        p.zoneId = webjson::Int(item, "zoneId");
        p.precise = webjson::Int(item, "precise");
        p.ushPips = webjson::Int(item, "ushPips");
        p.proId = webjson::Int(item, "proId");
        list.push_back(p);
    }
    out = std::move(list);
    return true;
}

bool IsSuccess(const Json::Value& root) { return webjson::String(root, "code") == "success"; }

// The watch-list block the login builds from the portfolio lists.
CString CustomBlockName() { return CTextRes::GetInstance()->LoadStringW(13764, 0); }

// A null list means the download failed and goes out as lParam 0. An empty list still travels as a
// payload, so the receiver can tell "none saved" from "no answer".
void PostList(HWND wnd, UINT message, std::unique_ptr<PortfolioList> list) {
    if (list) platform::PostPayload(wnd, message, 0, std::move(list));
    else PostMessage(wnd, message, 0, 0);
}

}  // namespace

CPortfolioSync* CPortfolioSync::GetInstance() {
    // Created on the first call and never deleted, so no static destructor takes it away while the
    // program exits.
    static CPortfolioSync* sync = new CPortfolioSync;
    return sync;
}

// The company id selects the list at the service, and TakeItems filters the answer by company once
// more.
std::string CPortfolioSync::DefaultUrl() const {
    return m_strBase + "/publicCollections/query?_collection=porfolio_default&companyId=" + std::to_string(m_nCompanyId);
}
std::string CPortfolioSync::UserUrl(const std::string& sid) const {
    return m_strBase + "/collections/findOne?_collection=portfolio&_sid=" + PortfolioSyncEnc(sid);
}
std::string CPortfolioSync::UploadUrl(const std::string& sid) const {
    return m_strBase + "/collections/update?_collection=portfolio&_sid=" + PortfolioSyncEnc(sid);
}

bool CPortfolioSync::ParseDefaultReply(const std::string& body, int companyId, PortfolioList& out) {
    Json::Value root;
    if (!webjson::Parse(body, root) || !IsSuccess(root)) return false;
    // The default reply carries its array directly under "data"; the user's reply nests it one
    // level deeper, in "productlist".
    return TakeItems(webjson::Member(root, "data"), companyId, out);
}

bool CPortfolioSync::ParseUserReply(const std::string& body, int companyId, PortfolioList& out) {
    Json::Value root;
    if (!webjson::Parse(body, root) || !IsSuccess(root)) return false;
    return TakeItems(webjson::Member(webjson::Member(root, "data"), "productlist"), companyId, out);
}

// Separates a refusal from a broken reply. {"code":"fail"} is readable and gives false;
// {"code":"success","data":{}} gives true for both kinds of list, because no array is found where
// one is due.
bool CPortfolioSync::IsUnreadableReply(const std::string& body, bool userList) {
    Json::Value root;
    if (!webjson::Parse(body, root) || !root.isObject()) return true;
    if (!IsSuccess(root)) return false;
    const Json::Value& data = webjson::Member(root, "data");
    return !(userList ? webjson::Member(data, "productlist") : data).isArray();
}

bool CPortfolioSync::ParseUploadReply(const std::string& body) {
    Json::Value root;
    return webjson::Parse(body, root) && IsSuccess(root);
}

// Writes one object per distinct id, in the order of ids, with as many fields as lookup can
// supply. The text is empty if cJSON cannot print the tree.
std::string CPortfolioSync::BuildUploadDocument(const std::vector<std::int32_t>& ids, int companyId,
                                                const std::function<PortfolioProductFacts(std::int32_t)>& lookup) {
    cJSON* root = cJSON_CreateObject();
    cJSON* list = cJSON_AddArrayToObject(root, "productlist");
    std::set<std::int32_t> seen;
    for (std::int32_t id : ids) {
        // The first occurrence wins: ids 5, 7, 5 give two items, 5 and then 7.
        if (!seen.insert(id).second) continue;
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "proId", id);
        cJSON_AddNumberToObject(item, "companyId", companyId);
        // With an empty lookup, or a product the trading side does not know, the item holds only
        // proId and companyId.
        const PortfolioProductFacts f = lookup ? lookup(id) : PortfolioProductFacts();
        if (f.tradeKnown) {
            // Names and zone need both flags; precise and ushPips need only tradeKnown and are
            // written without a dictionary entry too.
            if (f.inDictionary) {
                cJSON_AddStringToObject(item, "bigName", f.bigName.c_str());
                cJSON_AddStringToObject(item, "enName", f.enName.c_str());
                cJSON_AddStringToObject(item, "oilName", f.enName.c_str());
                cJSON_AddStringToObject(item, "gbName", f.gbName.c_str());
                cJSON_AddNumberToObject(item, "zoneId", f.zoneId);
            }
            cJSON_AddNumberToObject(item, "precise", f.precise);
            cJSON_AddNumberToObject(item, "ushPips", f.ushPips);
        }
        // The list takes ownership of item, so deleting root later frees the whole tree.
        cJSON_AddItemToArray(list, item);
    }
    // The printed text is a separate allocation that deleting root does not free; it is copied
    // into out and then released by itself.
    char* text = cJSON_PrintUnformatted(root);
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(root);
    return out;
}

// Goes from the id to the product code, then to the trade entry and its symbol. If a step fails,
// the facts return with both flags false, and the dictionary is not asked.
PortfolioProductFacts CPortfolioSync::LookupProduct(std::int32_t id) {
    PortfolioProductFacts f;
    CTradeData* trade = CTradeData::GetInstance();
    std::string code;
    if (!trade || !trade->ResolveProductCode(id, code)) return f;
    const TradeProductEntry* entry = trade->FindProduct(code);
    if (!entry || !entry->symbol) return f;
    f.tradeKnown = true;
    f.precise = entry->symbol->Digits;
    f.ushPips = static_cast<int>(entry->symbol->LargePipsRatio);
    SymbolInfo info;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) {
        f.inDictionary = true;
        f.bigName = CStringToUtf8(info.strNameCht);
        f.enName = CStringToUtf8(info.NameEng);
        f.gbName = CStringToUtf8(info.strNameChs);
        f.zoneId = info.marketKey[0];
    }
    return f;
}

// If the user's list is not here yet, the build returns without effect and OnReply calls it again
// when the list arrives.
void CPortfolioSync::OnLoginComplete() {
    m_bLoginComplete = true;
    BuildDefaultBlock();
}

void CPortfolioSync::StartLogin() {
    // An upload still owed belongs to the account of the last login: it is not sent under the
    // next one's session.
    if (m_bUploadDue && m_hNotify) ::KillTimer(m_hNotify, kPortfolioUploadTimer);
    m_bUploadDue = false;
    // Both lists and the flags are emptied before the new download starts, so the block of this
    // login cannot be built from the last account's products.
    m_default.clear();
    m_user.clear();
    m_bLoginComplete = m_bUserArrived = m_bBuiltWithoutDefaults = m_bBuilt = false;
    // Company and base address must be set before StartDefaultDownload, which copies both for its
    // worker.
    m_nCompanyId = CClientConfig::GetInstance()->GetConfigInt(CV_LOGIN_COMPANYID);
    m_strBase = CStringToString(CDomainUpdateMgr::GetInstance()->GetRedirectUrl());
    StartDefaultDownload();
}

void CPortfolioSync::RequestUpload() {
    // Owed from now on, even should the program leave before the token's answer comes.
    m_bUploadDue = true;
    // The answer comes back through OnGetTokenDo with cookie 2, which only arms the timer; the
    // document is built when that timer fires.
    CLoginApi::GetInstance()->GetToken(2);
}

void CPortfolioSync::StartDefaultDownload() {
    const std::string url = DefaultUrl();
    // Copied for the worker, because a new login may change the members while the request is still
    // running. The window must already be set here, or the reply has nowhere to go.
    const HWND wnd = m_hNotify;
    const int company = m_nCompanyId;
    platform::StartWorkerThread([url, wnd, company] {
        std::string body;
        int length = 0;
        const int rc = HttpRequest(nullptr, url.c_str(), nullptr, &body, &length, FALSE, TRUE);
        WriteLog(LOG_LEVEL_REQUEST, u"Thread_GetDefSelectInfo sUrl=%s, nRet=%d, sRet=%s", Utf8StringToCString(url), rc,
                 Utf8StringToCString(TruncateTo2572(body)));
        auto list = std::make_unique<PortfolioList>();
        if (rc != 0 || !ParseDefaultReply(body, company, *list)) {
            // rc 0 means the request itself went through, so the reply was refused or unreadable.
            // A failed request leaves only the request log line above.
            if (rc == 0) {
                WriteLogLimitedF(LOG_LEVEL_WARNING, "web: default portfolio", u"default portfolio reply refused (%d bytes)", static_cast<int>(body.size()));
                if (IsUnreadableReply(body, false)) CState::GetInstance()->Notify(DU_WEB_REPLY_REFUSED, kPortfolioSyncUnreadableReplyText);
            }
            // Dropping the list makes PostList send 0, so a failure is not taken for an empty
            // portfolio.
            list.reset();
        }
        PostList(wnd, WM_PORTFOLIO_DEFAULT_REPLY, std::move(list));
    });
}

// Needs m_strDownloadSid, which OnGetTokenDo sets just before the call. The address carries that
// sid, and the log line leaves the address out.
void CPortfolioSync::StartUserDownload() {
    const std::string url = UserUrl(m_strDownloadSid);
    const HWND wnd = m_hNotify;
    const int company = m_nCompanyId;
    platform::StartWorkerThread([url, wnd, company] {
        std::string body;
        int length = 0;
        const int rc = HttpRequest(nullptr, url.c_str(), nullptr, &body, &length, FALSE, TRUE);
        WriteLog(LOG_LEVEL_REQUEST, u"GetSelectInfo nRet=%d, sRet=%s", rc, Utf8StringToCString(TruncateTo2572(body)));
        auto list = std::make_unique<PortfolioList>();
        if (rc != 0 || !ParseUserReply(body, company, *list)) {
            if (rc == 0) {
                WriteLogLimitedF(LOG_LEVEL_WARNING, "web: user portfolio", u"user portfolio reply refused (%d bytes)", static_cast<int>(body.size()));
                if (IsUnreadableReply(body, true)) CState::GetInstance()->Notify(DU_WEB_REPLY_REFUSED, kPortfolioSyncUnreadableReplyText);
            }
            list.reset();
        }
        PostList(wnd, WM_PORTFOLIO_USER_REPLY, std::move(list));
    });
}

// The document is moved into the worker, which then owns it and reads no member.
void CPortfolioSync::StartUpload(std::string document) {
    const std::string url = UploadUrl(m_strUploadSid);
    const HWND wnd = m_hNotify;
    platform::StartWorkerThread([url, wnd, document = std::move(document)] {
        const std::string fields = "_doc=" + PortfolioSyncEnc(document);
        std::string body;
        int length = 0;
        const int rc = HttpRequest(nullptr, url.c_str(), fields.c_str(), &body, &length, TRUE, TRUE);
        WriteLog(LOG_LEVEL_REQUEST, u"Thread_PutSelectInfo nRet=%d, sRet=%s", rc, Utf8StringToCString(TruncateTo2572(body)));
        const bool accepted = rc == 0 && ParseUploadReply(body);
        if (rc == 0 && !accepted) WriteLogLimitedF(LOG_LEVEL_WARNING, "web: portfolio upload", u"portfolio upload refused (%d bytes)", static_cast<int>(body.size()));
        // A failed request and a refused one both post 0, and OnReply answers either with a later
        // retry.
        PostMessage(wnd, WM_PORTFOLIO_UPLOAD_REPLY, 0, accepted ? 1 : 0);
    });
}

void CPortfolioSync::OnGetTokenDo(WPARAM cookie, LPARAM available) {
    CLoginApi* api = CLoginApi::GetInstance();
    if (cookie == 1) {
        // Without a held token the user's list is not fetched, m_bUserArrived stays false and the
        // default block is not built.
        if (available && api->Token().held) {
            m_hNotify = api->GetNotifyWnd();
            m_strDownloadSid = api->Token().sid;
            StartUserDownload();
        }
    } else if (cookie == 2) {
        // Setting the same timer again restarts it, so several changes less than 2000 ms apart end
        // in one upload. When no token is available, the upload stays owed and UploadIfDue can
        // still send it.
        if (available) {
            ::SetTimer(m_hNotify, kPortfolioUploadTimer, kUploadSoonMs, nullptr);
            m_bUploadDue = true;
        }
    } else {
        // Other cookies leave before the log line.
        return;
    }
    WriteLog(LOG_LEVEL_EVENT, u"OnGetTokenDo nType=%d, bOK=%d", static_cast<int>(cookie), static_cast<int>(available));
}

void CPortfolioSync::UploadIfDue() {
    // Without a valid session the upload stays owed and its timer keeps running.
    if (!m_bUploadDue || !CLoginApi::GetInstance()->IsValid()) return;
    ::KillTimer(m_hNotify, kPortfolioUploadTimer);
    OnUploadTimer();
}

void CPortfolioSync::OnUploadTimer() {
    // Cleared before the checks, so an upload skipped below is no longer owed; the next
    // RequestUpload starts a new one.
    m_bUploadDue = false;
    CLoginApi* api = CLoginApi::GetInstance();
    if (!api->Token().held) return;
    // Lists cleared (a logout) or not yet the account's own: nothing to send, and an empty list
    // would replace the user's at the service.
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (!zx.BlockExists(CustomBlockName()) || zx.IsSavedCopyPending()) {
        WriteLog(LOG_LEVEL_EVENT, u"PutSelectInfo skipped: the watch-lists are not loaded");
        return;
    }
    // Window and sid are read now, not when the timer was armed, because the session may have
    // changed in between.
    m_hNotify = api->GetNotifyWnd();
    m_strUploadSid = api->Token().sid;
    std::list<std::int32_t> items;
    zx.GetBlockItems(CustomBlockName(), items);
    const std::vector<std::int32_t> ids(items.begin(), items.end());
    // The document is built before the worker starts, so the worker touches neither the watch-list
    // nor the trade store.
    StartUpload(BuildUploadDocument(ids, m_nCompanyId, &CPortfolioSync::LookupProduct));
    WriteLog(LOG_LEVEL_EVENT, u"PutSelectInfo lsZixuan=%d", static_cast<int>(ids.size()));
}

void CPortfolioSync::OnReply(UINT message, LPARAM lParam) {
    switch (message) {
    case WM_PORTFOLIO_USER_REPLY:
        // TakePayload turns lParam back into an owned list. On 0 nothing changes and the block
        // goes on waiting for the user's portfolio.
        if (auto list = platform::TakePayload<PortfolioList>(lParam)) {
            m_user = std::move(*list);
            m_bUserArrived = true;
            BuildDefaultBlock();
        }
        break;
    case WM_PORTFOLIO_DEFAULT_REPLY:
        if (auto list = platform::TakePayload<PortfolioList>(lParam)) {
            m_default = std::move(*list);
            // The user's list came first and found no company list to start a new account with.
            if (m_bBuiltWithoutDefaults && !m_default.empty()) BuildDefaultBlock();
        }
        break;
    case WM_PORTFOLIO_UPLOAD_REPLY:
        // The retry comes after 60000 ms and goes through OnUploadTimer, so it sends the block as
        // it is then, not the refused document.
        if (lParam == 0) {
            ::SetTimer(m_hNotify, kPortfolioUploadTimer, kUploadRetryMs, nullptr);
            m_bUploadDue = true;
        }
        break;
    default:
        break;
    }
}

void CPortfolioSync::BuildDefaultBlock() {
    // Only once the login has completed: the block keeps only products the trading side knows.
    CTradeData* trade = CTradeData::GetInstance();
    if (!m_bLoginComplete || !m_bUserArrived || !trade) return;
    std::vector<std::int32_t> defaults, selection;
    for (const PortfolioItem& p : m_default) defaults.push_back(p.proId);
    for (const PortfolioItem& p : m_user) selection.push_back(p.proId);
    bool upload = false;
    // selection goes in as the user's products and is read again below when upload comes back
    // true. The callback tells whether the trading side can resolve an id.
    CConfig::GetInstance()->InitDefaultZiXuan(
        defaults, selection,
        [trade](std::int32_t id) {
            std::string code;
            return trade->ResolveProductCode(id, code);
        },
        &upload);
    // Remembered so that a default list arriving later triggers a second build in OnReply.
    m_bBuiltWithoutDefaults = defaults.empty();
    m_bBuilt = true;
    if (upload) {
        // The company's list became the user's.
        m_user.clear();
        // For company 1, a selection of 5 and 7 becomes {5, 1, 0, 0, 0} and {7, 1, 0, 0, 0}. The
        // zeros do not reach the service, since the upload takes its facts from LookupProduct.
        for (std::int32_t id : selection) m_user.push_back(PortfolioItem{id, m_nCompanyId, 0, 0, 0});
        RequestUpload();
    }
}
