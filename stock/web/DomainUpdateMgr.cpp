/*
 * Keeps the client's web addresses on a domain that answers. A worker thread runs one cycle: it
 * downloads a domain list, checks its entries, probes them in order and posts the results to a
 * target window. OnDomainResult takes such a result and stores it. The address getters apply the
 * stored domain when they are called, so a change shows in the next address asked for. A mutex
 * guards the state shared between the cycle and its readers, and it is released before the HTTP
 * requests and the posts.
 */
#include "web/DomainUpdateMgr.h"

#include <cctype>
#include <cstring>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/Profile.h"
#include "platform/WorkerThread.h"
#include "web/DlgDomainUpdateMgr.h"
#include "core/WebJson.h"

namespace {

constexpr UINT kDomainUpdateMgrUnreadableReplyText = 41912;  // the status line: the domain list came back unreadable

// Hands out the pointer's own slot by reference, so GetInstance can fill it and ReleaseInstance
// can clear it.
CDomainUpdateMgr*& Instance() {
    static CDomainUpdateMgr* mgr = nullptr;
    return mgr;
}

CString DomainIni() { return platform::PathJoin(GetAppDir(), u"config/zpclt.ini"); }

CString DomainValue(const char16_t* key) {
    CString v = platform::ProfileString(DomainIni(), u"domain", key);
    // A longer value is cut, not refused: 300 characters keep their first 259.
    if (v.GetLength() > 259) v = v.Left(259);
    return v;
}

CString NewsValue(const char16_t* key) {
    return platform::ProfileString(CConfig::GetInstance()->GetEnvServerIni(), u"NEWS", key);
}

}  // namespace

// The colon lets a port through, as in "example.com:8443". A slash, space or comma is refused, so
// the text cannot add a path to an address built from it.
bool IsBareDomain(const std::string& text) {
    if (text.empty() || text.size() > 253) return false;
    // Read as unsigned char because isalnum is undefined for the negative values a plain char may
    // hold.
    for (unsigned char c : text)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':')) return false;
    return true;
}

// Splits "a.com,b.com" at its first comma into "a.com" and "b.com". A second comma falls into the
// new half and is refused there. On false the outputs are untouched, so the caller's earlier pair
// stays in force.
bool SplitDomainPair(const std::string& text, CString& oldText, CString& newText) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= text.size()) return false;
    const std::string after = text.substr(comma + 1);
    // The new text becomes part of a host name (the gateway's among them).
    if (!IsBareDomain(after)) {
        WriteLogLimitedF(LOG_LEVEL_WARNING, "web: domain replacement", u"[domain] replacement refused: %s", Utf8StringToCString(text));
        return false;
    }
    oldText = Utf8StringToCString(text.substr(0, comma));
    newText = Utf8StringToCString(after);
    return true;
}

// Only a body that is not a JSON object fails as a whole; a bad list entry is just skipped. The
// result is built aside and moved out at the end, so a refused body leaves the caller's reply as
// it was.
bool ParseDomainListReply(const std::string& body, bool readUpdate, DomainListReply& reply) {
    Json::Value root;
    if (!webjson::Parse(body, root) || !root.isObject()) {
        WriteLogLimitedF(LOG_LEVEL_WARNING, "web: domain list", u"[domain] domain list reply refused (%d bytes): not a JSON object",
                 static_cast<int>(body.size()));
        CState::GetInstance()->Notify(DU_WEB_REPLY_REFUSED, kDomainUpdateMgrUnreadableReplyText);
        return false;
    }
    DomainListReply r;
    const Json::Value& loop = webjson::Member(root, "LoopDomainCount");
    if (loop.isInt()) {
        // Tells a reply without a count from one that says 0, which matters because 0 stops the
        // timer's cycles.
        r.hasLoopCount = true;
        r.loopCount = loop.asInt();
    }
    r.marketPair = webjson::String(root, "MDomainRP");
    r.tradePair = webjson::String(root, "TDomainRP");
    r.updatePair = webjson::String(root, "UDomainRP");
    const Json::Value& list = webjson::Member(root, "listDomain");
    if (list.isArray()) {
        for (const Json::Value& d : list) {
            if (!d.isString()) continue;
            const std::string name = d.asString();
            if (name.empty()) {
                r.domains.push_back(name);  // skipped when probing, as the list gives it
                continue;
            }
            if (!IsBareDomain(name)) {
                WriteLogLimitedF(LOG_LEVEL_WARNING, "web: domain candidate", u"[domain] candidate refused: %s", Utf8StringToCString(name));
                continue;
            }
            r.domains.push_back(name);
        }
    }
    if (readUpdate) {
        const Json::Value& update = webjson::Member(root, "update");
        if (update.isObject()) {
            r.hasUpdate = true;
            r.updateVersion = webjson::String(update, "version");
            r.updateCpId = webjson::String(update, "cpID");
            r.updateUrl = webjson::String(update, "url");
            r.updateSha256 = webjson::String(update, "sha256");
        }
    }
    reply = std::move(r);
    return true;
}

CDomainUpdateMgr::CDomainUpdateMgr() {
    m_strListUrl = CStringToString(DomainValue(u"list-url"));
    m_pWnd = std::make_unique<CDlgDomainUpdateMgr>();
}

CDomainUpdateMgr::~CDomainUpdateMgr() {
    // The window goes while its object is still whole; in the base destructor the derived
    // overrides would no longer be reached.
    if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
}

CDomainUpdateMgr* CDomainUpdateMgr::GetInstance() {
    CDomainUpdateMgr*& mgr = Instance();
    if (!mgr) {
        mgr = new CDomainUpdateMgr;
        // The window needs the instance in place: its creation wires the token and portfolio clients.
        mgr->m_pWnd->CreateHidden();
        mgr->m_hTarget = mgr->m_pWnd->GetSafeHwnd();
    }
    return mgr;
}

void CDomainUpdateMgr::ReleaseInstance() {
    // The slot still holds the pointer while the destructor runs, so a GetInstance call made from
    // there does not build a second manager.
    delete Instance();
    Instance() = nullptr;
}

HWND CDomainUpdateMgr::GetHwnd() const { return m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr; }

// Post reads the target each time, so a change made during a cycle applies to that cycle's
// remaining results.
void CDomainUpdateMgr::SetTargetWnd(HWND wnd) {
    std::lock_guard lock(m_mutex);
    m_hTarget = wnd;
}

// A cycle already running keeps the address it copied at its start.
void CDomainUpdateMgr::ReloadListUrl() {
    const std::string url = CStringToString(DomainValue(u"list-url"));
    std::lock_guard lock(m_mutex);
    m_strListUrl = url;
}

void CDomainUpdateMgr::LoadDefaultDomain() {
    CString dec = DomainValue(u"domain-dec");
    dec.Trim();
    if (!dec.IsEmpty()) SetLiveDomain(dec);
}

CString CDomainUpdateMgr::GetLiveDomain() const {
    std::lock_guard lock(m_mutex);
    return m_strLiveDomain;
}

void CDomainUpdateMgr::SetLiveDomain(const CString& domain) {
    std::lock_guard lock(m_mutex);
    m_strLiveDomain = domain;
}

int CDomainUpdateMgr::GetCyclesLeft() const {
    std::lock_guard lock(m_mutex);
    return m_nCyclesLeft;
}

int CDomainUpdateMgr::GetLoopCount() const {
    std::lock_guard lock(m_mutex);
    return m_nLoopCount;
}

bool CDomainUpdateMgr::IsFirstCycle() const {
    std::lock_guard lock(m_mutex);
    return m_bFirstCycle;
}

// Returns a copy made under the lock, so the fields come from one and the same reply.
CDomainUpdateMgr::UpdateOffer CDomainUpdateMgr::GetUpdateOffer() const {
    std::lock_guard lock(m_mutex);
    return m_offer;
}

CString CDomainUpdateMgr::ReplaceDomain(const CString& text) const {
    const CString live = GetLiveDomain();
    if (live.IsEmpty()) return text;
    const CString src = DomainValue(u"domain-src");
    if (src.IsEmpty()) return text;
    CString out = text;
    out.Replace(src, live);
    return out;
}

// Uses the pair stored by OnDomainResult for kind 1; until one has been stored, the text passes
// unchanged.
CString CDomainUpdateMgr::ReplaceTradeDomain(const CString& text) const {
    std::lock_guard lock(m_mutex);
    if (m_tradeOld.IsEmpty() || m_tradeNew.IsEmpty()) return text;
    CString out = text;
    out.Replace(m_tradeOld, m_tradeNew);
    return out;
}

CString CDomainUpdateMgr::GetClientUrl(int kind) const {
    return ReplaceDomain(CClientConfig::GetInstance()->GetUrl(kind, CTextRes::GetInstance()->GetLangType()));
}
CString CDomainUpdateMgr::GetRedirectUrl() const { return ReplaceDomain(NewsValue(u"redirect")); }
CString CDomainUpdateMgr::GetRedirectReportUrl() const { return ReplaceDomain(NewsValue(u"redirectReport")); }
CString CDomainUpdateMgr::GetRedirectNewUrl() const { return ReplaceDomain(NewsValue(u"redirectNew")); }
CString CDomainUpdateMgr::GetRedirectReportNewUrl() const { return ReplaceDomain(NewsValue(u"redirectReportNew")); }
CString CDomainUpdateMgr::GetWebIndexUrl() const { return ReplaceDomain(DomainValue(u"web-index")); }

void CDomainUpdateMgr::OpenClientUrl(int kind) const {
    CString url = GetClientUrl(kind);
    if (url.IsEmpty()) return;
    // The configured address carries V as a placeholder; it becomes D in demo mode and A
    // otherwise.
    if (kind == URL_ONLINE_SERVICE)
        url.Replace(u"vister_type=V", CConfig::GetInstance()->m_bDemo ? u"vister_type=D" : u"vister_type=A");
    platform::OpenWebLink(url);
}

void CDomainUpdateMgr::ArmDomainTimer() {
    if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->SetTimer(kDomainCycleTimer, kDomainCycleMs);
}

void CDomainUpdateMgr::OnCycleTimer() {
    {
        std::lock_guard lock(m_mutex);
        // A loop count of -1 means no limit. Otherwise ticks start cycles only while some are
        // left.
        if (m_nLoopCount != -1 && m_nCyclesLeft <= 0) return;
    }
    WriteLog(LOG_LEVEL_EVENT, u"timer: start domain request");
    StartRequest();
}

// Runs on a worker because the requests block. The cycle count is not looked at here, only in
// OnCycleTimer, so a direct call starts a cycle even at 0.
void CDomainUpdateMgr::StartRequest() {
    if (!platform::StartWorkerThread([this] { RunCycle(); }))
        WriteLog(LOG_LEVEL_WARNING, u"[domain] no worker thread for the domain cycle");
}

void CDomainUpdateMgr::Post(WPARAM kind, const std::string& text) const {
    // An empty result is not sent, so what was stored before stays.
    if (text.empty()) return;
    HWND target;
    {
        std::lock_guard lock(m_mutex);
        target = m_hTarget;
    }
    platform::PostPayload(target, WM_DOMAIN_RESULT, kind, std::make_unique<std::string>(text));
}

// The flag is set under the lock before the worker starts, so of two callers at once only one
// starts it.
void CDomainUpdateMgr::StartVersionQueryOnce() {
    {
        std::lock_guard lock(m_mutex);
        if (m_bVersionQueryStarted) return;
        m_bVersionQueryStarted = true;
    }
    if (m_pWnd) m_pWnd->StartVersionQueryWorker();
}

void CDomainUpdateMgr::RunCycle() {
    std::string listUrl;
    {
        std::lock_guard lock(m_mutex);
        listUrl = m_strListUrl;
    }
    std::string market, trade, live;
    // The steps sit in a lambda called on the spot: each early return leaves only the lambda, and
    // the version query and the posts below still run.
    [&] {
        if (listUrl.empty()) {
            WriteLog(LOG_LEVEL_EVENT, u"[domain]  request url is EMPTY");
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            // Counted before the request, so a failed download uses up a cycle too.
            --m_nCyclesLeft;
        }
        std::string body;
        int length = 0;
        const int rc = HttpRequest(nullptr, listUrl.c_str(), nullptr, &body, &length, FALSE, TRUE);
        if (rc != 0) {
            WriteLog(LOG_LEVEL_EVENT, u"[domain] post url error. code=%d", rc);
            return;
        }
        DomainListReply reply;
        bool readUpdate;
        {
            std::lock_guard lock(m_mutex);
            readUpdate = m_bFirstCycle;
        }
        ParseDomainListReply(body, readUpdate, reply);  // a refused reply leaves an empty list
        market = reply.marketPair;
        trade = reply.tradePair;
        bool startVersion = false;
        {
            std::lock_guard lock(m_mutex);
            // A reply with a count refills the cycles. With 3, the number falls to 2, 1 and 0 only
            // over cycles whose reply brings no count, and then the timer stops starting them.
            if (reply.hasLoopCount) m_nCyclesLeft = m_nLoopCount = reply.loopCount;
            if (reply.hasUpdate) {
                m_offer.offered = true;
                m_offer.version = reply.updateVersion;
                m_offer.cpId = reply.updateCpId;
                m_offer.url = reply.updateUrl;
                m_offer.sha256 = reply.updateSha256;
            }
            // The first cycle lasts until a reply brings an update pair; until then each cycle
            // reads the update block again.
            if (m_bFirstCycle && !reply.updatePair.empty()) {
                m_bFirstCycle = false;
                SplitDomainPair(reply.updatePair, m_updateOld, m_updateNew);
                startVersion = !m_bVersionQueryStarted;
            }
        }
        // Called after the block because it takes the lock itself, and before the probes so the
        // version query need not wait for them. The offer and update pair are already stored.
        if (startVersion) StartVersionQueryOnce();
        if (reply.domains.empty()) {
            WriteLog(LOG_LEVEL_EVENT, u"[domain] parse domain list is empty");
            return;
        }
        // The first entry serves provisionally while the probes run. If "a.com" fails and "b.com"
        // answers, "a.com" is posted now and "b.com" at the end; if none answers, "a.com" stays.
        Post(0, reply.domains.front());
        const int count = static_cast<int>(reply.domains.size());
        for (int i = 0; i < count; ++i) {
            const std::string& d = reply.domains[static_cast<std::size_t>(i)];
            if (d.empty()) continue;
            const std::string probe = "https://www." + d;
            std::string probeBody;
            int probeLength = 0;
            const int ret = HttpRequest(nullptr, probe.c_str(), nullptr, &probeBody, &probeLength, FALSE, TRUE);
            WriteLog(LOG_LEVEL_EVENT, u"[domain] [%d/%d] host=%s, ret=%d\n", i, count,
                     Utf8StringToCString(probe.substr(0, 3024)), ret);
            if (ret == 0) {
                live = d;
                break;
            }
        }
        if (live.empty()) WriteLog(LOG_LEVEL_EVENT, u"[domain] dest is null");
    }();
    // Covers cycles that ended early, such as a failed download; it does nothing if the query was
    // already started.
    StartVersionQueryOnce();
    Post(2, market);
    Post(1, trade);
    Post(0, live);
}

void CDomainUpdateMgr::OnDomainResult(WPARAM kind, const std::string& text) {
    WriteLog(LOG_LEVEL_EVENT, u"DomainUpdate wParam=%d, sTmp=%s", static_cast<int>(kind), Utf8StringToCString(text));
    switch (kind) {
    case 0:
        // No lock is held here because SetLiveDomain takes it.
        if (IsBareDomain(text)) SetLiveDomain(Utf8StringToCString(text));
        break;
    case 1: {
        std::lock_guard lock(m_mutex);
        // The lock spans the split because it writes straight into the members, and a reader must
        // not see a new old-text with a stale replacement.
        SplitDomainPair(text, m_tradeOld, m_tradeNew);
        break;
    }
    case 2: {
        std::lock_guard lock(m_mutex);
        SplitDomainPair(text, m_marketOld, m_marketNew);
        break;
    }
    default:
        break;
    }
}
