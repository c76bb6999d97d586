/*
 * Runs the version check from a hidden window and passes the other web clients' messages and
 * timers to the objects that handle them. A worker waits, then has QueryVersion run on the
 * user-interface thread; the reply lands in a file and is judged in OnVersionIniDownFinish. A
 * newer release goes through PromptUpdate to StartUpdater, which ends the terminal once the
 * updater runs. If the query fails, the release offered by the domain manager takes its place, or
 * the query is repeated once.
 */
#include "web/DlgDomainUpdateMgr.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "data/State.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DesktopIntegration.h"
#include "platform/MessageQueue.h"
#include "platform/StartProgram.h"
#include "platform/WorkerThread.h"
#include "web/DomainUpdateMgr.h"
#include "web/LoginApi.h"
#include "web/PortfolioSync.h"

bool CDlgDomainUpdateMgr::s_bRetryVersion = true;

namespace {

constexpr UINT kStyleOkCancel = 49;
constexpr UINT kDlgDomainUpdateMgrUnreadableReplyText = 41908;  // the status line: the version service answered unreadably
constexpr UINT kStyleOk = 48;

// False only when the file cannot be opened; an empty file gives true and an empty text.
bool ReadFile(const CString& path, std::string& out) {
    std::ifstream in(CStringToUtf8(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool WriteFile(const CString& path, const std::string& data) {
    std::ofstream out(CStringToUtf8(path), std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

}  // namespace

// The gate is shared with the workers, so it outlives this object while one of them still holds
// it.
CDlgDomainUpdateMgr::CDlgDomainUpdateMgr() : m_gate(std::make_shared<Gate>()) {
    m_versionRequest.m_bSaveFile = TRUE;
}

CDlgDomainUpdateMgr::~CDlgDomainUpdateMgr() {
    {
        // The flag is set under the mutex the worker waits with, so the wake-up that follows
        // cannot slip past it between its check and its sleep.
        std::lock_guard lock(m_gate->mutex);
        m_gate->closed = true;
    }
    m_gate->cv.notify_all();
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgDomainUpdateMgr::CreateHidden() {
    // A second call keeps the existing window and only registers it again with the two clients.
    if (!GetSafeHwnd() && !CreateEx(WS_EX_TOOLWINDOW, u"KvzDomainUpdate", u"", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0))
        return FALSE;
    CLoginApi::GetInstance()->SetNotifyWnd(m_hWnd);
    CPortfolioSync::GetInstance()->SetNotifyWnd(m_hWnd);
    return TRUE;
}

BOOL CDlgDomainUpdateMgr::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_DOMAIN_RESULT && pMsg->hwnd == m_hWnd) {
        // The text behind lParam changes owner here; lParam is cleared so that nothing later takes
        // the same payload again.
        std::unique_ptr<std::string> text = platform::TakePayload<std::string>(pMsg->lParam);
        pMsg->lParam = 0;
        if (text) CDomainUpdateMgr::GetInstance()->OnDomainResult(pMsg->wParam, *text);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CDlgDomainUpdateMgr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DOMAIN_RESULT:
        // Delivered without the pre-translation (sent): the same handling.
        if (auto text = platform::TakePayload<std::string>(lParam)) CDomainUpdateMgr::GetInstance()->OnDomainResult(wParam, *text);
        return 0;
    case WM_HTTP_REPLY:
        return OnVersionIniDownFinish(wParam, lParam);
    case WM_LOGINAPI_TOKEN:
        CLoginApi::GetInstance()->OnReply(wParam, lParam);
        return 0;
    case WM_LOGINAPI_TOKEN_READY:
        CPortfolioSync::GetInstance()->OnGetTokenDo(wParam, lParam);
        return 0;
    case WM_PORTFOLIO_USER_REPLY:
    case WM_PORTFOLIO_UPLOAD_REPLY:
    case WM_PORTFOLIO_DEFAULT_REPLY:
        CPortfolioSync::GetInstance()->OnReply(message, lParam);
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CDlgDomainUpdateMgr::OnTimer(UINT_PTR id) {
    if (id == kDomainCycleTimer) {
        CDomainUpdateMgr::GetInstance()->OnCycleTimer();
    } else if (id == kPortfolioUploadTimer) {
        // Window timers repeat, so this one is stopped at its first tick to make it fire once.
        KillTimer(id);
        CPortfolioSync::GetInstance()->OnUploadTimer();
    } else if (id == kVersionRetryTimer) {
        KillTimer(id);
        StartVersionQueryWorker();
    } else {
        CWnd::OnTimer(id);
    }
}

void CDlgDomainUpdateMgr::StartVersionQueryWorker() {
    // The worker gets copies and the shared gate, not this object, which may be destroyed while it
    // waits.
    const HWND wnd = m_hWnd;
    const int waitMs = m_nVersionWaitMs;
    auto gate = m_gate;
    platform::StartWorkerThread([wnd, waitMs, gate] {
        {
            std::unique_lock lock(gate->mutex);
            // The wait returns true once the gate is closed, which ends the worker; a false result
            // means the time has passed and the query is due.
            if (gate->cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return gate->closed; })) return;
        }
        platform::RunOnUiThread([wnd, gate] {
            // The window can go between the end of the wait and this call, so it is checked again.
            // The cast passes over a handle that now belongs to another kind of window.
            if (gate->closed || !IsWindow(wnd)) return;
            if (auto* self = dynamic_cast<CDlgDomainUpdateMgr*>(CWnd::FromHandle(wnd))) self->QueryVersion();
        });
    });
}

CString CDlgDomainUpdateMgr::GetVersionQueryUrl() const {
    CString redirect, company;
    GetRedirectAndCompany(&redirect, &company);
    CString url;
    // The redirect address passes through ReplaceDomain first, so the query goes to whichever
    // domain the manager currently substitutes.
    url.Format(u"%s/queryVersion?plat_type_key=wmrv2&company_id=%s", CDomainUpdateMgr::GetInstance()->ReplaceDomain(redirect),
               company);
    return url;
}

void CDlgDomainUpdateMgr::QueryVersion() {
    const CString file = platform::PathJoin(GetAppDir(), u"config/MsgVersion.txt");
    DeleteFileW(file);  // what a failed query leaves is no reply
    m_versionRequest.StartGet(GetVersionQueryUrl(), file, kVersionCookie, m_hWnd);
}

// Three outcomes are kept apart. A readable reply is final: it prompts if its version is newer
// than the local one and otherwise ends the check. An unreadable reply falls back to the domain
// manager's offer but is not repeated. A missing file (code 99) tries the offer too, and then the
// one retry.
LRESULT CDlgDomainUpdateMgr::OnVersionIniDownFinish(WPARAM, LPARAM lParam) {
    if (lParam == 0) return 0;
    CVersionReply reply;
    bool ok = false;
    int code = 0;
    if (lParam == kVersionCookie) {
        const CString file = platform::PathJoin(GetAppDir(), u"config/MsgVersion.txt");
        std::string body;
        // The request's status is not looked at: a missing file is what marks a failed query,
        // which is why QueryVersion deletes the old one before it starts.
        if (!ReadFile(file, body)) {
            code = 99;
        } else {
            DeleteFileW(file);
            ok = reply.Parse(body);
            if (!ok) {
                WriteLogLimitedF(LOG_LEVEL_WARNING, "web: version reply", u"version reply refused (%d bytes)", static_cast<int>(body.size()));
                CState::GetInstance()->Notify(DU_WEB_REPLY_REFUSED, kDlgDomainUpdateMgrUnreadableReplyText);
            }
        }
    }
    const std::uint32_t local = CVersionReply::LocalVersionNumber();
    if (ok) {
        WriteLog(LOG_LEVEL_EVENT, u"OnVersionIniDownFinish ok!");
        if (CVersionReply::VersionToNumber(reply.version) > local) PromptUpdate(reply.isForce, reply);
        return 0;
    }
    WriteLog(LOG_LEVEL_EVENT, u"OnVersionIniDownFinish error!");
    // A retry still pending from an earlier failure is dropped before a new decision is made.
    KillTimer(kVersionRetryTimer);
    const CDomainUpdateMgr::UpdateOffer offer = CDomainUpdateMgr::GetInstance()->GetUpdateOffer();
    if (offer.offered && CVersionReply::VersionToNumber(offer.version) > local) {
        CVersionReply fromOffer;
        // An offer from the domain manager is treated as compulsory. It has no comment, so no
        // notice page is written for it.
        fromOffer.isForce = 2;
        fromOffer.version = offer.version;
        fromOffer.url = offer.url;
        fromOffer.sha256 = offer.sha256;
        PromptUpdate(2, fromOffer);
    } else if (code == 99 && s_bRetryVersion) {
        // Cleared before the timer starts, so a second failure ends the matter. The timer starts
        // the waiting worker again, so with the default wait the repeat goes out about 10 + 3 = 13
        // seconds after the failure.
        s_bRetryVersion = false;
        SetTimer(kVersionRetryTimer, kVersionRetryMs);
    }
    return 0;
}

void CDlgDomainUpdateMgr::PromptUpdate(int mode, const CVersionReply& reply) {
    // A release the updater could not check is not offered at all.
    CString comment;
    if (!reply.comment.empty()) comment = u"updateInfo.html";
    // A trial run whose result is thrown away: language 0 and the fixed name only fill places,
    // while version, address and checksum meet the same tests as in StartUpdater. The user is thus
    // not asked about a release that would then be refused.
    if (BuildUpdaterArguments(0, reply.version, reply.url, u"KVZ3", comment, reply.sha256).empty()) {
        WriteLog(LOG_LEVEL_WARNING, u"update %S not offered: its version, address or checksum is unusable",
                 reply.version.c_str());
        return;
    }
    CTextRes* texts = CTextRes::GetInstance();
    const CString text = CClientConfig::GetText(TEXT_MAIN_TITLE) + u" " + texts->LoadStringW(mode == 2 ? 12794 : 12790);
    const CString caption = texts->LoadStringW(12786);
    const UINT style = mode == 2 ? kStyleOk : kStyleOkCancel;
    const int answer = m_promptHook ? m_promptHook(text, caption, style) : SkinMessageBoxEx(text, caption, style);
    // In mode 2 the answer does not count: closing the box goes on with the update as well.
    if (mode != 2 && answer != IDOK) return;
    if (!reply.comment.empty()) {
        // Written before the updater starts, since its name is passed on as the comment argument.
        // A failed write is logged and does not stop the update.
        const CString page = platform::PathJoin(GetAppDir(), u"updateInfo.html");
        if (!WriteFile(page, CVersionReply::MakeNoticePage(reply.version, reply.comment)))
            WriteLog(LOG_LEVEL_WARNING, u"updateInfo.html could not be written");
    }
    StartUpdater(reply, comment);
}

CString CDlgDomainUpdateMgr::UpdaterProgram() { return platform::PathJoin(GetAppDir(), u"update"); }

std::vector<CString> CDlgDomainUpdateMgr::BuildUpdaterArguments(int lang, const std::string& version, const std::string& url,
                                                                const CString& restartName, const CString& comment,
                                                                const std::string& sha256) {
    if (!CVersionReply::IsSafeVersion(version) || !CVersionReply::IsSafeUrl(url) || !CVersionReply::IsSha256(sha256))
        return {};
    // The restart name and the comment may hold no space, control character, slash or double
    // quote; "KVZ3 old" would refuse the whole list. Empty values pass: an empty name becomes
    // KVZ3, an empty comment leaves a bare "-comment:".
    for (const CString* v : {&restartName, &comment})
        for (int i = 0; i < v->GetLength(); ++i)
            if ((*v)[i] <= u' ' || (*v)[i] == u'/' || (*v)[i] == u'"') return {};
    CString langArg;
    langArg.Format(u"-lang:%d", lang);
    return {u"-first",
            langArg,
            CString(u"-version:") + Utf8StringToCString(version),
            CString(u"-url:") + Utf8StringToCString(url),
            CString(u"-restart_exe:") + (restartName.IsEmpty() ? CString(u"KVZ3") : restartName),
            CString(u"-comment:") + comment,
            CString(u"-sha256:") + Utf8StringToCString(sha256)};
}

bool CDlgDomainUpdateMgr::StartUpdater(const CVersionReply& reply, const CString& comment) {
    CString restart = platform::ProgramPath();
    const int slash = restart.ReverseFind(u'/');
    // Only the file name is kept, "/opt/app/KVZ3" giving "KVZ3", because BuildUpdaterArguments
    // refuses a value with a slash. A path without a file name falls back to KVZ3.
    restart = slash >= 0 ? restart.Mid(slash + 1) : CString(u"KVZ3");
    if (restart.IsEmpty()) restart = u"KVZ3";
    const std::vector<CString> args = BuildUpdaterArguments(CLangPublic::GetInstance()->GetLang(), reply.version, reply.url,
                                                            restart, comment, reply.sha256);
    if (args.empty()) {
        WriteLog(LOG_LEVEL_WARNING, u"updater not started: unusable release values");
        return false;
    }
    const CString program = UpdaterProgram();
    // The arguments go as a list, one entry each; a result of zero or less counts as not started,
    // from the test hook as well.
    const long long pid = m_startHook ? m_startHook(program, args) : platform::StartProgram(program, args, GetAppDir());
    if (pid <= 0) {
        // The terminal keeps running rather than ending with nothing to install its successor.
        WriteLog(LOG_LEVEL_WARNING, u"updater %s could not be started", program);
        return false;
    }
    WriteLog(LOG_LEVEL_EVENT, u"updater started for version %S", reply.version.c_str());
    // Reached only with the updater running. PostQuitMessage lets the message loop end by itself,
    // so the caller still returns normally.
    if (m_exitHook) m_exitHook();
    else PostQuitMessage(0);
    return true;
}
