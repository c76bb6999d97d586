#include "web/DlgReportHtml.h"

#include "controls/FitToScreen.h"
#include "platform/Resource.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "Gold/GoldTrader/TradeData.h"
#include "controls/MemDCLy.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/RsaCipher.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/OpenLink.h"
#include "platform/PaintDc.h"
#include "platform/Static.h"
#include "web/DomainUpdateMgr.h"
#include "web/PortalLogin.h"
#include "web/WebMsgService.h"

namespace {

constexpr const char16_t* kRedirectFile = u"config/redirect.txt";
constexpr const char16_t* kRedirect1File = u"config/redirect1.txt";

CString DlgReportHtmlEnc(const CString& s) { return Utf8ToCString(UrlEncode(s).c_str()); }

// Reads the first line of a reply file and empties the file, so a repeated notice finds nothing.
std::string TakeFirstLine(const CString& path) {
    const std::string line = webmsg::ReadFirstLine(path);
    if (std::FILE* f = std::fopen(CStringToUtf8(platform::NativePath(path)).c_str(), "wb")) std::fclose(f);
    return line;
}

std::string Between(const std::string& line, const char* key) {
    const std::size_t k = line.find(key);
    if (k == std::string::npos) return std::string();
    const std::size_t start = k + std::strlen(key);
    const std::size_t end = line.find('"', start);
    return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

constexpr UINT_PTR kReportWaitTimer = 20250493;
// An opened window whose view has not shown a page within the wait shows as it is (a page engine
// that hangs): the view's own note, or the page as far as it came.
constexpr UINT_PTR kShowWaitTimer = 20250494;
constexpr UINT kShowWaitMs = 20000;
constexpr int kDefaultReportWaitMs = 20000;
std::atomic<int> g_reportWaitMs{kDefaultReportWaitMs};
// The statement could not be loaded / has not come in time; "Try again" as the message centre says it.
constexpr UINT kReportFailedText = 48620, kReportLateText = 48624, kRetryText = 47528;

std::function<void(int)>& AccountPageOpener() {
    static std::function<void(int)> opener;
    return opener;
}

}  // namespace

void CDlgReportHtml::SetAccountPageOpener(std::function<void(int)> opener) { AccountPageOpener() = std::move(opener); }

void CDlgReportHtml::SetReportWaitMs(int ms) { g_reportWaitMs = ms > 0 ? ms : kDefaultReportWaitMs; }

namespace {
// The dialog's own layout: the window alone, its controls made in code.
void RegisterDlgReportHtmlLayout() {
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 900 320 0x80C808C0\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgReportHtml::IDD, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

namespace {
// An icon file named by the client configuration's picture key (kind), or none.
HICON LoadPicIcon(const CString& path) {
    if (path.IsEmpty()) return nullptr;
    return static_cast<HICON>(::LoadImageW(path.GetString(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}
}  // namespace

CDlgReportHtml::CDlgReportHtml() : IBaseSkinDialog((RegisterDlgReportHtmlLayout(), IDD), nullptr) {
    CString logo = CClientConfig::GetPicPath(13);
    if (logo.IsEmpty()) logo = platform::PathJoin(GetAppDir(), u"img/html-logo.ico");
    m_hIcon = LoadPicIcon(logo);
    m_hNewsIcon = LoadPicIcon(CClientConfig::GetPicPath(14));
    m_hCalendarIcon = LoadPicIcon(CClientConfig::GetPicPath(15));
}

CDlgReportHtml::~CDlgReportHtml() {
    if (GetSafeHwnd()) DestroyWindow();
    for (HICON icon : {m_hIcon, m_hNewsIcon, m_hCalendarIcon})
        if (icon) ::DestroyIcon(icon);
}

void CDlgReportHtml::SetWindowIcon(HICON icon) {
    if (!icon || !GetSafeHwnd()) return;
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
}

BOOL CDlgReportHtml::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

CString CDlgReportHtml::GetBusyPage() const {
    // The page shows the text after the "#": "Loading data..." in the interface language.
    const CString file =
        platform::PathJoin(GetAppDir(), CConfig::GetInstance()->IsWhiteSkin() ? u"htmlpage/busy_white.html" : u"htmlpage/busy.html");
    return u"file://" + file + u"#" + DlgReportHtmlEnc(LANG_TEXT(26920));
}

BOOL CDlgReportHtml::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();
    LoadSharedResources();
    SetWindowText(LANG_TEXT(10763));
    SetWindowIcon(m_hIcon);
    MoveWindow(0, 0, 900, 320);
    CenterWindow();
    return TRUE;
}

CReportHtmlView* CDlgReportHtml::EnsureView() {
    if (m_pView && m_pView->GetSafeHwnd()) return m_pView.get();
    // The page's place: a placeholder the view takes over. Made when the dialog is first shown,
    // so a sign-on alone does not start the browser engine.
    CRect rc;
    GetClientRect(&rc);
    rc.top = kBand;
    auto placeholder = std::make_unique<CStatic>();
    placeholder->Create(u"", WS_CHILD, rc, this, kViewId);
    m_pView = std::make_unique<CReportHtmlView>();
    if (!m_pView->CreateFromCtrl(kViewId, this)) {
        m_pView.reset();
        return nullptr;
    }
    m_pView->m_strViewName = LANG_TEXT(10763);
    m_pView->onLoadFinished = [this](const CString& url, bool ok) { OnViewLoaded(url, ok); };
    m_pView->onElementClick = [this](const CString& id) { return OnViewClick(id); };
    m_bBusyShown = false;
    m_bViewLoaded = false;
    // The busy page's own background, so the first picture the engine draws is already its.
    m_pView->SetPageBackground(CConfig::GetInstance()->IsWhiteSkin() ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x22, 0x22, 0x22));
    Go(GetBusyPage());
    if (!m_strPagePending.IsEmpty()) {
        m_bPageAsked = m_bWaiting;
        Go(m_strPagePending);
        m_strPagePending.Empty();
        m_bReportLoaded = true;
    }
    return m_pView.get();
}

void CDlgReportHtml::ReleaseView() {
    m_pView.reset();
    m_bReportLoaded = false;
    // Nothing waits any more: answers still under way are taken and dropped.
    if (GetSafeHwnd()) KillTimer(kReportWaitTimer);
    m_bWaiting = m_bPageAsked = m_bBusyShown = m_bBusyAsked = m_bNotePending = false;
    m_bViewLoaded = m_bShowPending = false;
    m_strPagePending.Empty();
    if (GetSafeHwnd()) KillTimer(kShowWaitTimer);
    m_outage = Outage::None;
}

bool CDlgReportHtml::EndSession() {
    const bool statement = m_nPageKind == 0 && GetSafeHwnd() && (IsWindowVisible() || m_bShowPending);
    if (m_nAwaited > 0) m_bDropAwaited = true;
    // The next sign-on is another account's even with the same name: it waits for nothing of this.
    m_strSignOnKey.Empty();
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    ReleaseView();
    return statement;
}

void CDlgReportHtml::BeginReport(bool showBusy) {
    KillTimer(kReportWaitTimer);
    m_outage = Outage::None;
    m_bNotePending = m_bPageAsked = false;
    m_bWaiting = true;
    if (showBusy && m_pView) {
        // The busy page shown already (with a note on it) takes its wait back in place, and one on
        // its way is left to come: the same address asked for again would only move to its
        // fragment, and the page might never say it has loaded.
        if (m_bBusyShown)
            m_pView->SetElementHtml(u"busy", u"<span class=\"spin\"></span><span id=\"msg\">" + webmsg::HtmlEscape(LANG_TEXT(26920)) +
                                                 u"</span>");
        else if (!m_bBusyAsked)
            Go(GetBusyPage());
    }
    SetTimer(kReportWaitTimer, static_cast<UINT>(g_reportWaitMs.load()), nullptr);
    RequestLoginUrl(0);
}

void CDlgReportHtml::ReportFailed(const char16_t* why) {
    // Once the statement page is on its way, only its own loading decides.
    if (m_nPageKind != 0 || !m_bWaiting || m_nAwaited > 0 || m_bPageAsked) {
        WriteLog(LOG_LEVEL_WARNING, u"[report] %s", why);
        return;
    }
    // Told to the user: logged at the level every trace log keeps.
    WriteLog(LOG_LEVEL_EVENT, u"[report] the statement could not be loaded: %s", why);
    KillTimer(kReportWaitTimer);
    m_bWaiting = false;
    ShowOutage(Outage::Failed);
}

void CDlgReportHtml::ShowOutage(Outage outage) {
    m_outage = outage;
    if (outage == Outage::Late) WriteLog(LOG_LEVEL_EVENT, u"[report] the statement has not come within %d ms", g_reportWaitMs.load());
    m_strNote = webmsg::OutageNoteHtml(LANG_TEXT(outage == Outage::Late ? kReportLateText : kReportFailedText), LANG_TEXT(kRetryText));
    // A view still being made takes the note with its busy page.
    if (!m_pView || !m_pView->GetSafeHwnd()) {
        m_bNotePending = true;
        return;
    }
    // The note goes onto the busy page as it stands (a statement still on its way into the view
    // replaces it when it comes), or onto the busy page once it has loaded.
    if (m_bBusyShown) {
        m_pView->SetElementHtml(u"busy", m_strNote);
        return;
    }
    m_bNotePending = true;
    if (outage == Outage::Failed && !m_bBusyAsked) Go(GetBusyPage());
}

void CDlgReportHtml::OnViewLoaded(const CString& url, bool ok) {
    // The first page (loaded, or the view's note that it could not be) is something to show.
    m_bViewLoaded = true;
    if (m_bShowPending) ShowNow();
    if (IsBusyPage(url)) {
        m_bBusyAsked = false;
        m_bBusyShown = ok;
        if (ok && m_bNotePending && m_outage != Outage::None) {
            m_bNotePending = false;
            m_pView->SetElementHtml(u"busy", m_strNote);
        }
        return;
    }
    m_bBusyShown = false;
    if (m_nPageKind != 0 || !m_bWaiting || !m_bPageAsked) return;
    if (!ok) {
        m_bPageAsked = false;
        ReportFailed(u"the statement page did not load");
        return;
    }
    // The statement is shown, also after a note that it was late.
    KillTimer(kReportWaitTimer);
    m_bWaiting = false;
    m_bNotePending = false;
    m_outage = Outage::None;
}

bool CDlgReportHtml::OnViewClick(const CString& id) {
    if (id != u"ButtonRetry" || m_outage == Outage::None || m_nPageKind != 0) return false;
    BeginReport(true);
    return true;
}

void CDlgReportHtml::NoAddress(int urlKind) {
    CString why;
    why.Format(u"no address for client page %d", urlKind);
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->ShowLoadFailure(why);
}

bool CDlgReportHtml::IsBusyPage(const CString& url) { return url.Find(u"/htmlpage/busy") >= 0; }

void CDlgReportHtml::Go(const CString& url) {
    if (m_pView && m_pView->GetSafeHwnd() && m_pView->NavigateNoCache(url)) m_bBusyAsked = IsBusyPage(url);
}

CSize CDlgReportHtml::KindSize(int kind) {
    switch (kind) {
    case 0: return CSize(1242, 538);
    case 2:
    case 3:
    case 5:
    case 6: return CSize(1210, 628);
    case 4: return CSize(770, 628);
    default: return CSize(900, 320);
    }
}

void CDlgReportHtml::SizeAndShow(int kind) {
    const CSize size = KindSize(kind);
    CRect rc;
    GetWindowRect(&rc);
    SetWindowPos(nullptr, rc.left, rc.top, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    FitToWorkArea(this);
    // A page engine starting draws a blank window for seconds: the window waits for its view's
    // first page (the busy page, laid out at the window's size), unless the view has nothing to
    // wait for (no engine: it says so at once).
    if (m_pView && m_pView->GetSafeHwnd() && !m_bViewLoaded && !m_pView->ShowsLoadFailure() && !IsWindowVisible()) {
        if (!m_bShowPending) SetTimer(kShowWaitTimer, kShowWaitMs, nullptr);
        m_bShowPending = true;
        return;
    }
    ShowNow();
}

void CDlgReportHtml::ShowNow() {
    m_bShowPending = false;
    KillTimer(kShowWaitTimer);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
}

void CDlgReportHtml::OpenPage(int kind) {
    m_nPageKind = kind;
    // The statement's sign-on goes out before the view is made: starting the page engine can
    // take seconds, and the answer is then there to be told with the busy page.
    const bool begun = kind == 0 && !m_pView;
    if (begun) BeginReport(m_bBusyShown);
    EnsureView();
    const CString busy = GetBusyPage();
    CDomainUpdateMgr* domains = CDomainUpdateMgr::GetInstance();
    switch (kind) {
    case 0:
        SetWindowText(LANG_TEXT(8496));
        if (!begun) BeginReport(true);
        break;
    case 2: {
        SetWindowText(CClientConfig::GetText(5));
        SetWindowIcon(m_hNewsIcon);
        const CString url = domains->GetClientUrl(5);
        WriteLog(LOG_LEVEL_WARNING, u"[instant news] url=%s", url.GetString());
        if (CClientConfig::IsFuncEnabled(2)) Go(busy);
        if (!url.IsEmpty()) Go(url);
        break;
    }
    case 3: {
        SetWindowText(LANG_TEXT(11729));
        if (!CClientConfig::IsFuncEnabled(1)) return;
        const CString url = domains->GetClientUrl(6);
        if (!url.IsEmpty()) {
            Go(busy);
            Go(url);
        } else {
            NoAddress(6);
        }
        break;
    }
    case 4: {
        const int shell = CClientConfig::GetInt(u"CONFIGVALUE", u"calendar-shellopen", 0);
        if (shell == 0) {
            platform::OpenWebLink(domains->GetClientUrl(7));
            return;
        }
        if (shell == 1) {
            SetWindowIcon(m_hCalendarIcon);
            SetWindowText(LANG_TEXT(12902));
            const CString url = domains->GetClientUrl(7);
            WriteLog(LOG_LEVEL_WARNING, u"[cjrl news] url=%s", url.GetString());
            Go(busy);
            if (!url.IsEmpty()) Go(url);
        }
        break;
    }
    case 5: {
        SetWindowText(LANG_TEXT(11733));
        const CString url = domains->GetClientUrl(8);
        if (!url.IsEmpty()) Go(url);
        break;
    }
    case 6: {
        SetWindowText(LANG_TEXT(11737));
        if (!CClientConfig::IsFuncEnabled(1)) return;
        const CString url = domains->GetClientUrl(9);
        Go(busy);
        if (!url.IsEmpty()) Go(url);
        else NoAddress(9);
        break;
    }
    default: break;
    }
    SizeAndShow(kind);
}

void CDlgReportHtml::RefreshPage() {
    CDomainUpdateMgr* domains = CDomainUpdateMgr::GetInstance();
    int urlKind = 0;
    switch (m_nPageKind) {
    case 0:
        // The statement shown stays until the one asked for comes; the busy page's wait, or its
        // note and "try again", is told again in the new language (the note's outage is over: the
        // new sign-on has begun).
        SetWindowText(LANG_TEXT(8496));
        BeginReport(false);
        break;
    case 2: SetWindowText(LANG_TEXT(11665)); urlKind = 5; break;
    case 3:
        SetWindowText(LANG_TEXT(11729));
        if (!CClientConfig::IsFuncEnabled(1)) return;
        urlKind = 6;
        break;
    case 4: SetWindowText(LANG_TEXT(12902)); urlKind = 7; break;
    case 5: SetWindowText(LANG_TEXT(11733)); urlKind = 8; break;
    case 6:
        SetWindowText(LANG_TEXT(11737));
        if (!CClientConfig::IsFuncEnabled(1)) return;
        urlKind = 9;
        break;
    default: break;
    }
    if (urlKind) {
        const CString url = domains->GetClientUrl(urlKind);
        if (!url.IsEmpty()) Go(url);
    }
    Invalidate();
}

void CDlgReportHtml::Start(const CString& url, const char16_t* file, LPARAM code) {
    if (!m_request) m_request = std::make_unique<CHttpAsyncRequest>();
    const CString path = platform::PathJoin(GetAppDir(), file);
    if (code == 0 || code == 1) ++m_nAwaited;
    if (url.Find(u"http://") == 0) m_request->StartGet(url, path, code, GetSafeHwnd());
    else m_request->StartPost(url, path, code, 0, GetSafeHwnd());
}

CString CDlgReportHtml::RequestLoginUrl(int code) {
    CConfig* config = CConfig::GetInstance();
    CTradeData* trade = CTradeData::GetInstance();
    // One sign-on of the same account at a time: both would write the same reply files, and the
    // one that came second would find its file taken by the first (the sign-on after every login
    // meets the report window opened at once). The one under way brings the statement, in the
    // language and time zone of the moment its ticket comes.
    CString key;
    key.Format(u"%s|%d|%d|%s", trade ? trade->GetLoginAccount().GetString() : u"", CTextRes::GetInstance()->GetLangType(),
               config->m_bDemo ? 1 : 0, config->GetCompanyId().GetString());
    if (code == 0 && m_nAwaited > 0 && key == m_strSignOnKey) {
        WriteLog(LOG_LEVEL_REQUEST, u"[report] a sign-on is under way; its answer serves");
        return CString();
    }
    // Another account's or language's sign-on waits for the one under way: started beside it, both
    // wrote the same reply files, and two tickets sent the view to the statement twice, the first
    // load cut short and told as a failure. The one under way is dropped at its next answer.
    if (code == 0 && m_nAwaited > 0) {
        WriteLog(LOG_LEVEL_REQUEST, u"[report] a sign-on of another account or language is under way; this one follows it");
        m_bSignOnNext = true;
        return CString();
    }
    if (code == 0) m_strSignOnKey = key;
    config->SetWebSid(CString(), 0);
    config->SetWebValues(CString(), CString(), 0);
    CString user = CClientConfig::GetString(u"PhoneAccount", u"LoginName", u"");
    const CString keyFile = platform::PathJoin(GetAppDir(), user + u".pem");
    std::string text = webmsg::WebLoginText(trade ? trade->GetLoginAccount() : CString(),
                                            trade ? trade->GetLoginPassword() : CString(),
                                            CTextRes::GetInstance()->GetLangType(), config->m_bDemo, config->GetCompanyId(),
                                            static_cast<std::int64_t>(std::time(nullptr)));
    bool ok = false;
    const std::string keyPath = CStringToUtf8(keyFile);
    const std::string cipher =
        RsaEncryptLong(text, !user.IsEmpty() && PathFileExistsW(keyFile.GetString()) ? keyPath.c_str() : nullptr, &ok);
    std::fill(text.begin(), text.end(), '\0');
    if (!ok || cipher.empty()) {
        if (code == 0) ReportFailed(u"the sign-on parameter could not be made");
        return CString();
    }
    const CString b64 = Base64Encode(cipher);
    if (b64.GetLength() > 4095) {
        if (code == 0) ReportFailed(u"the sign-on parameter is too long");
        return CString();
    }
    const CString url = CDomainUpdateMgr::GetInstance()->GetRedirectUrl() + u"/loginApi?apiUser=" + user + u"&param=" + DlgReportHtmlEnc(b64);
    Start(url, kRedirectFile, code);
    return CString();
}

void CDlgReportHtml::OpenPortal(int code) { CPortalLogin::GetInstance()->Start(code, GetSafeHwnd()); }

std::string CDlgReportHtml::TicketOf(const std::string& line) {
    if (line.find("\"code\":\"success\"") == std::string::npos) return std::string();
    return Between(line, "\"data\":\"");
}

CString CDlgReportHtml::TimeZoneText(int hours) {
    CString text;
    text.Format(hours >= 0 ? u"GMT+%d" : u"GMT%d", hours);
    return text;
}

void CDlgReportHtml::OnHttpReply(WPARAM wParam, LPARAM code) {
    const bool statement = code == 0 || code == 1;
    if (statement && m_nAwaited > 0) --m_nAwaited;
    if (statement && (m_bSignOnNext || m_bDropAwaited)) {
        // The answer of a sign-on another one waits for, or of an ended session's: its reply file
        // is emptied, and the waiting one goes out.
        if (wParam) TakeFirstLine(platform::PathJoin(GetAppDir(), code == 0 ? kRedirectFile : kRedirect1File));
        if (m_nAwaited == 0) {
            m_bDropAwaited = false;
            if (m_bSignOnNext) {
                m_bSignOnNext = false;
                RequestLoginUrl(0);
            }
        }
        return;
    }
    if (wParam == 0) {
        if (statement) ReportFailed(code == 0 ? u"the sign-on request failed" : u"the ticket request failed");
        return;
    }
    CConfig* config = CConfig::GetInstance();
    CDomainUpdateMgr* domains = CDomainUpdateMgr::GetInstance();
    if (code == 0 || (code >= 100 && code % 100 == 0)) {
        const std::string line = TakeFirstLine(platform::PathJoin(GetAppDir(), kRedirectFile));
        if (line.find("\"code\":\"success\"") == std::string::npos) {
            if (statement) ReportFailed(u"the sign-on was refused or its reply could not be read");
            return;
        }
        const std::string token = Between(line, "\"token\":\"");
        const std::string sid = Between(line, "\"sid\":\"");
        long long customer = 0;
        const std::size_t k = line.find("\"kvz3CustomerId\":");
        if (k != std::string::npos) customer = std::strtoll(line.c_str() + k + 17, nullptr, 10);
        if (token.empty() || sid.empty()) {
            if (statement) ReportFailed(u"the sign-on reply has no session");
            return;
        }
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        config->SetWebSid(Utf8ToCString(sid.c_str()), now);
        config->SetWebValues(Utf8ToCString(token.c_str()), CString(), now);
        const CString base = domains->GetRedirectUrl();
        const CString url = base + u"/sso/register?_sid=" + DlgReportHtmlEnc(Utf8ToCString(sid.c_str())) + u"&loginname=" +
                            DlgReportHtmlEnc(CString(std::to_string(customer).c_str())) + u"&weblinkId=" + DlgReportHtmlEnc(CString(u"WMRV_REPORT")) +
                            u"&fromURL=" + DlgReportHtmlEnc(CString(u"WMRV")) + u"&toURL=" +
                            DlgReportHtmlEnc(domains->GetRedirectReportUrl() + u"/tradeRecord.do");
        Start(url, kRedirect1File, code == 0 ? 1 : code + 1);
        return;
    }
    if (code == 1 || (code > 100 && code % 100 != 0)) {
        const std::string ticket = TicketOf(TakeFirstLine(platform::PathJoin(GetAppDir(), kRedirect1File)));
        if (ticket.empty()) {
            if (statement) ReportFailed(u"the ticket was refused or its reply could not be read");
            return;
        }
        int time[2] = {0, 0};
        const CString session = config->GetWebSession(time);
        config->SetWebValues(session, Utf8ToCString(ticket.c_str()), static_cast<std::int64_t>(std::time(nullptr)));
        if (code > 100) {
            if (AccountPageOpener()) AccountPageOpener()(static_cast<int>(code));
            return;
        }
        if (m_nPageKind != 0) return;
        const CString report = domains->GetRedirectReportUrl();
        const CString service = DlgReportHtmlEnc(report + u"/tradeRecord.do?locale=zh_CN&timeZones=" + TimeZoneText(GetUserTimeZone()));
        const CString page = report + u"/rgsLogin.rgs?token=" + Utf8ToCString(ticket.c_str()) + u"&lang=" +
                             CString(webmsg::LangCode(CTextRes::GetInstance()->GetLangType())) +
                             u"&platform=KVZ3&service=" + service;
        // A view still being made opens it after its busy page.
        if (!m_pView || !m_pView->GetSafeHwnd()) {
            if (m_bWaiting) m_strPagePending = page;
            return;
        }
        // Also after the note that it is late: the statement that comes is shown.
        m_bPageAsked = m_bWaiting;
        Go(page);
        m_bReportLoaded = true;
    }
}

LRESULT CDlgReportHtml::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    ScreenToClient(&pt);
    // The Print button takes clicks; the rest of the band still moves the window.
    if (m_rcPrint.PtInRect(pt)) return HTCLIENT;
    return IBaseSkinDialog::OnNcHitTest(screenPoint);
}

void CDlgReportHtml::PlacePrintButton() {
    CRect rc;
    GetClientRect(&rc);
    const CString text = LANG_TEXT(19704);
    // Measured on a memory DC, which needs no window image.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* of = dc.SelectObject(&Resources().captionFont);
    const int width = dc.GetTextExtent(text).cx + 12;
    dc.SelectObject(of);
    m_rcPrint = CRect(m_rcClose.left - 6 - width, 2, m_rcClose.left - 6, 19);
}

LRESULT CDlgReportHtml::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        const bool hover = m_rcPrint.PtInRect(CPoint(lParam)) != FALSE;
        if (hover != m_bPrintHover) {
            m_bPrintHover = hover;
            InvalidateRect(&m_rcPrint, FALSE);
        }
    } else if (message == WM_MOUSELEAVE && m_bPrintHover) {
        m_bPrintHover = false;
        InvalidateRect(&m_rcPrint, FALSE);
    } else if (message == WM_LBUTTONUP && m_rcPrint.PtInRect(CPoint(lParam))) {
        // The page's print command: the printer dialog, then the page.
        if (m_pView && m_pView->GetSafeHwnd()) m_pView->SendMessage(WM_COMMAND, ID_FILE_PRINT_VIEW, 0);
        return 0;
    }
    // A closed (hidden) report window lets its page go once the closing handler has returned; the
    // next opening makes it again.
    if (message == WM_SHOWWINDOW && !wParam && m_pView) PostMessage(kReleaseView, 0, 0);
    if (message == WM_TIMER && wParam == kShowWaitTimer) {
        if (m_bShowPending) ShowNow();
        else KillTimer(kShowWaitTimer);
        return 0;
    }
    if (message == WM_TIMER && wParam == kReportWaitTimer) {
        KillTimer(kReportWaitTimer);
        // Opened and still waiting for its busy page, the window takes the note with that page.
        if (m_bWaiting && m_nPageKind == 0 && (IsWindowVisible() || m_bShowPending)) ShowOutage(Outage::Late);
        return 0;
    }
    if (message == kReleaseView) {
        if (!IsWindowVisible()) ReleaseView();
        return 0;
    }
    if (message == WM_HTTP_REPLY) {
        OnHttpReply(wParam, lParam);
        if (lParam > 100 && lParam % 100 != 0 && wParam) return 0;
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}

void CDlgReportHtml::OnOK() {
    if (m_nPageKind != 0) ShowWindow(SW_HIDE);
}

void CDlgReportHtml::OnCancel() {
    if (m_nPageKind != 0) ShowWindow(SW_HIDE);
}

void CDlgReportHtml::OnClose() {
    // Hidden, the window lets its page go (WindowProc).
    ShowWindow(SW_HIDE);
}

void CDlgReportHtml::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    PlacePrintButton();
    // The page fills the dialog under its caption band, which keeps the title and close button.
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->MoveWindow(0, kBand, cx, cy > kBand ? cy - kBand : 0);
    Invalidate();
}

void CDlgReportHtml::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, 0xC7D0D4, TRUE);
    PlacePrintButton();  // the text's width in the current language
    if (m_bPrintHover) dc.FillSolidRect(&m_rcPrint, 0x5A5A5A);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0xFFFFFF);
    CFont* of = dc.SelectObject(&Resources().captionFont);
    CRect text = m_rcPrint;
    dc.DrawText(LANG_TEXT(19704), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(of);
}
