/*
 * Runs the message centre as a chain of web requests whose replies are saved to files and
 * announced by WM_HTTP_REPLY. Open sends the login, its reply asks for the private list, that
 * reply opens one message and starts a short timer, and the timer asks for the public list.
 * WindowProc drops replies of an earlier account turn; OnHttpReply reads the saved file and passes
 * it to the parser of its kind. The results go into two page elements, the list and the detail
 * pane. A count of awaited answers, one timer and m_bPaneWaits decide when the pane reports a
 * failure or a delay instead.
 */
#include "web/WebPageDlg1.h"

#include "controls/FitToScreen.h"
#include "platform/Resource.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/OpenLink.h"
#include "web/DomainUpdateMgr.h"
#include "web/ZPHtmlView.h"
#include "web/WebNoticeMgr.h"

namespace {

// Empty until SetClock fills it, and Now then uses the system time. As a function's static it is
// built on first use, whoever comes first.
std::function<std::int64_t()>& Clock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t Now() { return Clock() ? Clock()() : static_cast<std::int64_t>(std::time(nullptr)); }

// Now in the user's display zone, as the messages' own times are shown (not the machine's zone).
CString LocalNowText() { return webmsg::FormatMsgTime(Now() * 1000, GetUserTimeZone()); }

// A file that cannot be opened, an empty one and one longer than the limit all give an empty
// string. Reading stops once the limit is passed, so at most one buffer more than the limit is
// held.
std::string ReadWholeFile(const CString& path, std::size_t limit) {
    std::FILE* f = std::fopen(CStringToUtf8(platform::NativePath(path)).c_str(), "rb");
    if (!f) return std::string();
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out.size() <= limit) out.append(buf, n);
    std::fclose(f);
    return out.size() > limit ? std::string() : out;
}

// The text goes to a ".part" file first and takes the real name only when every byte was written
// and the close succeeded. A failure on the way removes the part file and leaves the earlier
// target as it was.
bool WriteWholeFile(const CString& path, const std::string& text) {
    const std::string native = CStringToUtf8(platform::NativePath(path));
    const std::string temp = native + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as much as that of
    // the write.
    if (f && std::fclose(f) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), native.c_str()) != 0) ok = false;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

void CWebPageDlg1::SetClock(std::function<std::int64_t()> clock) { Clock() = std::move(clock); }

namespace {

constexpr UINT_PTR kAnswerWaitTimer = 20151022;
// A request's cookie in the low bits, the account turn it was asked in above them.
constexpr int kTurnShift = 16;
// The low 16 bits, 65535. A cookie must fit in them, or it would run into the account turn.
constexpr LPARAM kCookieMask = (LPARAM{1} << kTurnShift) - 1;
constexpr int kDefaultAnswerWaitMs = 10000;
// Shared by all instances; Send reads it each time it starts the wait, so a change counts from the
// next request.
std::atomic<int> g_answerWaitMs{kDefaultAnswerWaitMs};

constexpr UINT kNoNewsText = 47516, kFailedText = 47520, kLateText = 47524, kRetryText = 47528;

// The pane's own short word, in the interface language, with a "try again" under it when given.
CString PaneNote(UINT text, bool retry) {
    CTextRes* texts = CTextRes::GetInstance();
    return webmsg::OutageNoteHtml(texts->LoadStringW(text, 1), retry ? texts->LoadStringW(kRetryText, 1) : CString());
}

// The requests whose answer the detail pane shows: the login, the private list and a detail.
bool PaneWaitsFor(LPARAM cookie) { return cookie != WRC_PUBLIC_LIST && webmsg::ClassifyCookie(cookie) != webmsg::ReplyKind::Ignore; }

}  // namespace

// Zero or a negative value brings the default of 10000 ms back.
void CWebPageDlg1::SetAnswerWaitMs(int ms) { g_answerWaitMs = ms > 0 ? ms : kDefaultAnswerWaitMs; }

namespace {
// The dialog's own layout: the window alone, its controls made in code.
void RegisterWebPageDlg1Layout() {
    // The static's initialiser runs once per process, so later dialogs do not register the layout
    // again.
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 1274 574 0x80C808C0\n";
        platform::Resource::Register(platform::ResType::Dialog, CWebPageDlg1::IDD, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

// The comma expression registers the layout before the base class is given the IDD that refers to
// it.
CWebPageDlg1::CWebPageDlg1() : CDHtmlDialog((RegisterWebPageDlg1Layout(), IDD), nullptr) {}

// Destroyed here, while the object is still a CWebPageDlg1, so that WM_DESTROY reaches this
// class's WindowProc and the window is taken off the three notification lists. In the base
// destructor the override would no longer be called.
CWebPageDlg1::~CWebPageDlg1() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWebPageDlg1::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

CString CWebPageDlg1::PageFile(const char16_t* black, const char16_t* white) const {
    const bool whiteTheme = CUserUsageHabit::GetInstance()->m_nTheme != 0;
    return platform::PathJoin(GetAppDir(), whiteTheme ? white : black);
}

BOOL CWebPageDlg1::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    ApplyWebPageTrust();
    SetPage(PageFile(u"webdlg/WebPageDlg1.htm", u"webdlg/WebPageDlg1_white.htm"));
    SetWindowText(LANG_TEXT(12533));
    MoveWindow(0, 0, kWidth, kHeight);
    CenterWindow();
    // These three registrations are undone one by one in WM_DESTROY; one added here needs its
    // counterpart there.
    CData::GetInstance()->AddWnd(m_hWnd);
    CUserUsageHabit::GetInstance()->AddWnd(m_hWnd);
    CConfig::GetInstance()->AddWnd(m_hWnd);
    LoadReadMarks();
    ResetList();
    return TRUE;
}

CString CWebPageDlg1::GetLangCode() const { return webmsg::CategoryLangCode(CTextRes::GetInstance()->GetLangType()); }

void CWebPageDlg1::LoadReadMarks() {
    // Read once per account: afterwards the held text only grows.
    const CString account = CConfig::GetInstance()->GetAccount();
    // Marks that are empty are read again at each call, since an empty text cannot be told from
    // one not loaded yet.
    if (!m_strReadMarks.empty() && account == m_strSection) return;
    m_strSection = account;
    m_strReadMarks = webmsg::LoadReadMarks(m_strSection);
}

void CWebPageDlg1::Open(int id) {
    // A language chosen while the centre was hidden is its title's too.
    SetWindowText(LANG_TEXT(12533));
    // Noted before the login, so a language notice for this same language does not start a second
    // round of requests.
    m_nListLang = CTextRes::GetInstance()->GetLangType();
    FitToWorkArea(this);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    LoadReadMarks();
    // Set before the login is sent: only with this flag does the login's reply go on to ask for
    // the private list. The window is already visible by now, which a failure inside
    // RequestWebLogin needs to be shown in the pane.
    m_bOpenRequest = 1;
    RequestWebLogin(id);
}

void CWebPageDlg1::Send(const CString& url, LPARAM cookie, const char16_t* file) {
    if (!GetSafeHwnd()) return;
    if (url.IsEmpty()) {
        // No address could be made: as good as a failed request.
        PaneRequestFailed(cookie);
        return;
    }
    // Made at the first request and kept for the later ones.
    if (!m_request) m_request = std::make_unique<CHttpAsyncRequest>();
    m_sent.push_back({cookie, url});
    if (PaneWaitsFor(cookie)) {
        ++m_nAwaited;
        // Setting a timer with the same id restarts it, so the wait is counted from the latest
        // pane request and not from the first.
        SetTimer(kAnswerWaitTimer, static_cast<UINT>(g_answerWaitMs.load()), nullptr);
    }
    const CString path = platform::PathJoin(GetAppDir(), file);
    // The reply message brings this value back as its lParam, where WindowProc splits it again.
    const LPARAM wire = cookie | (m_nAccountTurn << kTurnShift);
    if (url.Left(7) == u"http://") m_request->StartGet(url, path, wire, GetSafeHwnd());
    else m_request->StartPost(url, path, wire, 0, GetSafeHwnd());
}

void CWebPageDlg1::RequestWebLogin(int id) {
    m_nItemToOpen = 0;
    // Kept after the list has been read, because "try again" opens the centre with the same id.
    m_nAskedId = id;
    // The busy page also sets m_bPaneWaits, without which a failed login would not be told. It
    // must come before Send, which reports an empty address at once.
    ShowDetail(nullptr, false);
    CConfig* config = CConfig::GetInstance();
    int time[2] = {0, 0};
    config->GetWebToken(time);
    // Clears both token texts but puts the stored time back. The two halves pass through uint32_t
    // so that a low half with its top bit set is not sign-extended over the high one: {5, 1}
    // becomes 4294967301, and {-1, 0} becomes 4294967295, not -1.
    config->SetWebValues(CString(), CString(),
                         static_cast<std::int64_t>(static_cast<std::uint32_t>(time[0])) |
                             (static_cast<std::int64_t>(static_cast<std::uint32_t>(time[1])) << 32));
    CTradeData* trade = CTradeData::GetInstance();
    std::string text = webmsg::WebLoginText(trade ? trade->GetLoginAccount() : CString(),
                                            trade ? trade->GetLoginPassword() : CString(),
                                            CTextRes::GetInstance()->GetLangType(), config->m_bDemo, config->GetCompanyId(), Now());
    const CString url = webmsg::WebLoginUrl(CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), text);
    if (url.IsEmpty()) {
        // Only logged here; Send gets the empty address and tells the pane.
        WriteLog(LOG_LEVEL_WARNING, u"CWebPageDlg1::RequestWebLogin: the login parameter could not be made");
    }
    Send(url, WRC_LOGIN, webmsg::kLoginFile);
}

// Its reply is saved to the same file as the private list's, so it is asked for only after that
// one has been read. The pane does not wait for it, and its failure is only logged.
void CWebPageDlg1::QueryPublicList(int skip) {
    Send(webmsg::PublicListUrl(CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), skip, CConfig::GetInstance()->GetCompanyId(),
                               CTextRes::GetInstance()->GetLangType()),
         WRC_PUBLIC_LIST, webmsg::kListFile);
}

const WebMsgItem* CWebPageDlg1::ItemAt(int line) const {
    if (line < 1) return nullptr;
    const int count1 = static_cast<int>(m_list1.size());
    if (line <= count1) return &m_list1[static_cast<std::size_t>(line - 1)];
    const int index = line - count1;
    if (index < 1 || index > static_cast<int>(m_list2.size())) return nullptr;
    return &m_list2[static_cast<std::size_t>(index - 1)];
}

// The cast only takes off the const added by as_const on this same non-const object, so both
// overloads share one lookup.
WebMsgItem* CWebPageDlg1::ItemAt(int line) { return const_cast<WebMsgItem*>(std::as_const(*this).ItemAt(line)); }

void CWebPageDlg1::OpenItem(int line) {
    const WebMsgItem* item = ItemAt(line);
    if (!item) return;
    if (webmsg::IsSidValid(m_llExpiry, Now())) {
        // The message shown before stays until the answer comes, yet the pane counts as waiting,
        // so a failure or a delay of this request may replace it.
        m_bPaneWaits = true;
        Send(webmsg::ItemDetailUrl(CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), CConfig::GetInstance()->GetWebSid(),
                                   item->dataid, item->column),
             WRC_DETAIL, webmsg::kDetailFile);
        return;
    }
    RequestWebLogin(0);
}

// Rewrites the one line's element instead of the whole list. False means there is no such line or
// it was read already. The saved read marks are not touched; they are extended when a list is
// parsed.
bool CWebPageDlg1::MarkItemRead(int line) {
    WebMsgItem* item = ItemAt(line);
    if (!item || !item->isNew) return false;
    item->isNew = 0;
    CString id;
    id.Format(u"ButtonList%d", line);
    SetElementHtml(id, webmsg::ReadLineHtml(*item, GetLangCode()));
    return true;
}

// Without private messages a click brings the no-news note, whichever line it was on.
void CWebPageDlg1::OnButtonList(int line) {
    if (!m_list1.empty()) {
        MarkItemRead(line);
        OpenItem(line);
        return;
    }
    ShowDetail(nullptr, true);
}

void CWebPageDlg1::ShowOutage(Outage outage) {
    m_outage = outage;
    // After "late" the pane still waits, so a failure that follows can replace the note; after
    // "failed" it no longer does.
    m_bPaneWaits = outage == Outage::Late;
    m_strDetailPage.Empty();
    SetElementHtml(u"zp_right", PaneNote(outage == Outage::Late ? kLateText : kFailedText, true));
}

// The timer runs on until the last awaited answer is in. If a second opening overtakes the first
// login, two are awaited, and the first reply brings the count to 1 without stopping the wait.
void CWebPageDlg1::AnswerCame(LPARAM cookie) {
    if (!PaneWaitsFor(cookie) || m_nAwaited == 0) return;
    if (--m_nAwaited == 0) KillTimer(kAnswerWaitTimer);
}

// For a reply, AnswerCame must have run first, so that the request that failed is no longer
// counted. While another is awaited nothing is said, as that one may still fill the pane.
void CWebPageDlg1::PaneRequestFailed(LPARAM cookie) {
    if (PaneWaitsFor(cookie) && m_bPaneWaits && m_nAwaited == 0 && IsWindowVisible()) ShowOutage(Outage::Failed);
}

// An item with a positive dataid shows its message, one without shows the no-news note. With no
// item, noNews chooses between that note and the busy page, the only case that leaves the pane
// waiting.
void CWebPageDlg1::ShowDetail(const WebMsgItem* item, bool noNews) {
    m_outage = Outage::None;
    m_bPaneWaits = !item && !noNews;
    CString pane;
    if (item && item->dataid > 0) {
        if (item->content.compare(0, 7, "http://") != 0) {
            const CString templ = PageFile(u"webdlg/right_template.html", u"webdlg/right_template_white.html");
            const std::string text = ReadWholeFile(templ, webmsg::kMaxReplyBytes);
            if (text.empty()) return;
            const CString out = PageFile(u"webdlg/right.html", u"webdlg/right_white.html");
            // Written before the frame is set, since the frame loads this file. Each theme has one
            // such file, and every message overwrites the last.
            if (!WriteWholeFile(out, webmsg::FillDetailTemplate(text, *item))) return;
            m_strDetailPage = out;
            pane = webmsg::DetailFrameForFile(out);
        } else {
            m_strDetailPage = Utf8ToCString(item->content.c_str());
            pane = webmsg::DetailFrameForUrl(item->content);
        }
    } else if (noNews || item) {
        // Said in the interface language, not in the shipped page's fixed words.
        m_strDetailPage = PageFile(u"webdlg/right_noNews.html", u"webdlg/right_noNews_white.html");
        pane = PaneNote(kNoNewsText, false);
    } else {
        m_strDetailPage = PageFile(u"htmlpage/busy.html", u"htmlpage/busy_white.html");
        pane = webmsg::DetailFrameForFile(m_strDetailPage);
    }
    SetElementHtml(u"zp_right", pane);
}

namespace {
constexpr UINT kListRefusedText = 41916;  // the list reply could not be read; the one shown is older

// Under the list, one line saying the last reply could not be read.
CString RefusedLine(bool refused) {
    if (!refused) return CString();
    return u"<p id=\"list-refused\" class=\"time\">" + webmsg::HtmlEscape(CTextRes::GetInstance()->LoadStringW(kListRefusedText, 1)) +
           u"</p>";
}
}  // namespace

void CWebPageDlg1::BuildPrivateList() {
    SetElementHtml(u"content-i3",
                   webmsg::BuildListHtml(m_list1, nullptr, GetLangCode(), GetAppDir(), LocalNowText()) + RefusedLine(m_bListRefused));
}

// Returns the number of lines of both lists together; ParsePublicList saves new read marks only
// when it is above zero.
int CWebPageDlg1::BuildFullList() {
    SetElementHtml(u"content-i3",
                   webmsg::BuildListHtml(m_list1, &m_list2, GetLangCode(), GetAppDir(), LocalNowText()) + RefusedLine(m_bListRefused));
    return static_cast<int>(m_list1.size() + m_list2.size());
}

void CWebPageDlg1::ForgetAccount() {
    // From here on WindowProc no longer matches replies to requests already sent, which is why the
    // awaited count can go straight to zero.
    ++m_nAccountTurn;
    KillTimer(kAnswerWaitTimer);
    // A public list still due would otherwise be asked for after the account was left.
    KillTimer(webmsg::TIMER_PUBLIC_LIST);
    m_nAwaited = 0;
    m_bPaneWaits = false;
    m_outage = Outage::None;
    m_list1.clear();
    m_list2.clear();
    m_bListRefused = false;
    m_llExpiry = 0;
    m_nSkip = 0;
    m_nItemToOpen = -1;
    m_nAskedId = 0;
    m_bOpenRequest = 0;
    // Text and account are both emptied, so the next LoadReadMarks reads from storage even if the
    // same account comes back.
    m_strReadMarks.clear();
    m_strSection.Empty();
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
    SetElementHtml(u"content-i3", webmsg::PlaceholderListHtml(GetLangCode(), LocalNowText()));
    ShowDetail(nullptr, true);
}

void CWebPageDlg1::ResetList() {
    m_list1.clear();
    SetElementHtml(u"content-i3", webmsg::PlaceholderListHtml(GetLangCode(), LocalNowText()));
    if (IsWindowVisible()) ShowDetail(nullptr, true);
}

// An unreadable reply keeps the older m_list1, redraws it with the refusal line and returns 0.
// Otherwise the result is the reply's element count, which the caller keeps as the skip value for
// the public list.
int CWebPageDlg1::ParsePrivateList(const std::string& text) {
    webmsg::ListResult r = webmsg::ParseList(text, true, m_strReadMarks, m_nAskedId, GetUserTimeZone());
    m_bListRefused = !r.parsed;
    if (!r.parsed) {
        BuildPrivateList();
        return 0;
    }
    m_list1 = std::move(r.items);
    // Counted from 1. When the asked-for id is not found the earlier value stays, and one below 1
    // makes the caller open the first line.
    if (r.openIndex > 0) m_nItemToOpen = r.openIndex;
    BuildPrivateList();
    if (r.elements > 0 && !r.newEntries.empty()) {
        // New entries are added to the held text and the whole text is saved, not just the
        // addition.
        m_strReadMarks += r.newEntries;
        webmsg::SaveReadMarks(m_strSection, m_strReadMarks);
    }
    return r.elements;
}

void CWebPageDlg1::ParsePublicList(const std::string& text) {
    // The asked id is passed as 0: the public list never chooses the message to open.
    webmsg::ListResult r = webmsg::ParseList(text, false, m_strReadMarks, 0, GetUserTimeZone());
    m_bListRefused = !r.parsed;
    if (!r.parsed) {
        BuildFullList();
        return;
    }
    m_list2 = std::move(r.items);
    if (BuildFullList() > 0 && !r.newEntries.empty()) {
        m_strReadMarks += r.newEntries;
        webmsg::SaveReadMarks(m_strSection, m_strReadMarks);
    }
}

void CWebPageDlg1::ParseDetail(const std::string& text) {
    WebMsgItem item;
    webmsg::ParseDetail(text, item, GetUserTimeZone());
    // An item left without a positive dataid ends as the no-news note.
    ShowDetail(&item, false);
}

void CWebPageDlg1::OnHttpReply(WPARAM wParam, LPARAM cookie) {
    // Comes before every exit below, because PaneRequestFailed looks at the count without this
    // request.
    AnswerCame(cookie);
    if (wParam == 0) {
        // Refused, cut or timed out: the pane says so instead of waiting on.
        WriteLog(LOG_LEVEL_WARNING, u"CWebPageDlg1: request %d to the message service failed", static_cast<int>(cookie));
        PaneRequestFailed(cookie);
        return;
    }
    switch (webmsg::ClassifyCookie(cookie)) {
    case webmsg::ReplyKind::Login: {
        const webmsg::LoginReply reply = webmsg::ParseLoginReply(webmsg::ReadFirstLine(platform::PathJoin(GetAppDir(), webmsg::kLoginFile)));
        // All three are needed; a success without token or sid is handled as a failed login.
        if (!reply.success || reply.token.empty() || reply.sid.empty()) {
            PaneRequestFailed(cookie);
            return;
        }
        // A reply that names no expiry leaves the earlier one in force.
        if (reply.hasExpiry) m_llExpiry = reply.expiry;
        CConfig* config = CConfig::GetInstance();
        // The sid is stored first, since the address of the private list below is made from it.
        config->SetWebSid(Utf8ToCString(reply.sid.c_str()), Now());
        int time[2] = {0, 0};
        const CString token = config->GetWebToken(time);
        config->SetWebValues(Utf8ToCString(reply.token.c_str()), token, Now());
        if (m_bOpenRequest) {
            // Cleared at first use, so when two logins overlap only the first good reply asks for
            // the list.
            m_bOpenRequest = 0;
            Send(webmsg::PrivateListUrl(CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), config->GetWebSid(),
                                        CTextRes::GetInstance()->GetLangType()),
                 WRC_LIST, webmsg::kListFile);
        }
        return;
    }
    case webmsg::ReplyKind::List: {
        const std::string text = webmsg::ReadReplyFile(platform::PathJoin(GetAppDir(), webmsg::kListFile));
        if (!webmsg::IsSuccess(text)) {
            WriteLog(LOG_LEVEL_WARNING, u"CWebPageDlg1::LoginWeb ShowNotice2 type(%d) fail ！", static_cast<int>(cookie));
            PaneRequestFailed(cookie);
            return;
        }
        // Both lists arrive in the same file; only the cookie tells which one it holds.
        if (cookie == WRC_PUBLIC_LIST) {
            ParsePublicList(text);
            return;
        }
        m_nSkip = ParsePrivateList(text);
        if (!m_list1.empty()) {
            // The message shown at the opening keeps its "new" mark in the list until it is clicked.
            OpenItem(m_nItemToOpen < 1 ? 1 : m_nItemToOpen);
            // The public list follows 100 ms later, after the detail request has been sent.
            // Without private messages it is not asked for.
            SetTimer(webmsg::TIMER_PUBLIC_LIST, 100, nullptr);
            m_nItemToOpen = -1;
        } else {
            ShowDetail(nullptr, true);
        }
        return;
    }
    case webmsg::ReplyKind::Detail: {
        const std::string text = webmsg::ReadReplyFile(platform::PathJoin(GetAppDir(), webmsg::kDetailFile));
        if (!webmsg::IsSuccess(text)) {
            WriteLog(LOG_LEVEL_WARNING, u"CWebPageDlg1::LoginWeb ShowDetail type(%d) fail ！", static_cast<int>(cookie));
            PaneRequestFailed(cookie);
            return;
        }
        ParseDetail(text);
        return;
    }
    case webmsg::ReplyKind::Ignore: return;
    }
}

bool CWebPageDlg1::OnElementClick(const CString& id) {
    if (id.Left(10) == u"ButtonList") {
        const int line = std::atoi(CStringToUtf8(id.Mid(10)).c_str());
        if (line < 1 || line > kMaxLines || id.Mid(10) != CString(std::to_string(line).c_str())) return false;
        OnButtonList(line);
        return true;
    }
    if (id == u"ButtonType1") {
        SendMessage(WM_USER + 502, 0, 0);
        return true;
    }
    if (id == u"ButtonType2" || id == u"ButtonType3") return true;
    if (id == u"ButtonRetry") {
        // Works only while an outage note is shown, so a stray click elsewhere does not log in
        // again.
        if (m_outage != Outage::None) Open(m_nAskedId);
        return true;
    }
    if (id == u"ButtonOK") {
        OnOK();
        return true;
    }
    if (id == u"ButtonCancel") {
        OnCancel();
        return true;
    }
    return false;
}

// True stops the navigation and false lets it go on; a value outside the four cases is stopped as
// well.
bool CWebPageDlg1::OnBeforeNavigate(const CString& url, bool, bool userLink) {
    switch (webmsg::MessageCentreNavigation(url, userLink)) {
    case webmsg::NavAction::Allow: return false;
    case webmsg::NavAction::OpenOutside: platform::OpenWebLink(url); return true;
    case webmsg::NavAction::CancelAndHide: ShowWindow(SW_HIDE); return true;
    case webmsg::NavAction::Cancel: return true;
    }
    return true;
}

void CWebPageDlg1::OnCancel() {
    m_nItemToOpen = -1;
    CWnd* owner = GetParent();
    // Brought forward before the hiding; otherwise the system would choose which window becomes
    // active next.
    if (owner && owner->GetSafeHwnd()) owner->SetForegroundWindow();
    ShowWindow(SW_HIDE);
}

// A hidden centre is left alone, as each opening loads its lists afresh.
void CWebPageDlg1::RefreshIfVisible() {
    if (IsWindowVisible() && CWebNoticeMgr::GetInstance()) CWebNoticeMgr::GetInstance()->OpenMessageCenter(0);
}

void CWebPageDlg1::ApplyLanguage() {
    SetWindowText(LANG_TEXT(12533));
    // The language notification and the trade module's language change both come with one
    // switch: the lists are asked for once in the new language.
    const int lang = CTextRes::GetInstance()->GetLangType();
    if (lang == m_nListLang) return;
    m_nListLang = lang;
    RefreshIfVisible();
}

void CWebPageDlg1::ReloadSkinPage() {
    // Loading the other theme's page discards what was written into the list and pane elements, so
    // a visible centre is opened again to fill them.
    Navigate(PageFile(u"webdlg/WebPageDlg1.htm", u"webdlg/WebPageDlg1_white.htm"));
    RefreshIfVisible();
}

LRESULT CWebPageDlg1::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HTTP_REPLY:
        // With turn 2 and cookie 5 the value is 131077: shifted right by 16 it gives 2, masked it
        // gives 5. After ForgetAccount the turn is 3 and the reply is dropped, though its body is
        // still taken over from wParam.
        if ((lParam >> kTurnShift) != m_nAccountTurn) {
            CHttpAsyncRequest::TakeReplyBody(wParam);  // asked for by an account left
            break;
        }
        OnHttpReply(wParam, lParam & kCookieMask);
        break;
    case WM_TIMER:
        if (wParam == webmsg::TIMER_PUBLIC_LIST) {
            // Window timers repeat until killed; this one is meant for a single request.
            KillTimer(webmsg::TIMER_PUBLIC_LIST);
            QueryPublicList(m_nSkip);
            return 0;
        }
        if (wParam == kAnswerWaitTimer) {
            // Still waiting: told now; an answer that comes later is shown as usual.
            KillTimer(kAnswerWaitTimer);
            // The count is left as it is, since the requests are still running and their answers
            // will be taken off it.
            if (m_nAwaited > 0 && m_bPaneWaits && IsWindowVisible()) ShowOutage(Outage::Late);
            return 0;
        }
        break;
    case WM_DATA_UPDATE:
        if (wParam == DU_LANGUAGE) ApplyLanguage();
        else if (wParam == DU_DETAIL_RESET) RefreshIfVisible();
        else if (wParam == DU_USER_HABIT) ReloadSkinPage();
        return 0;
    case WM_DESTROY:
        CData::GetInstance()->RemoveWnd(m_hWnd);
        CUserUsageHabit::GetInstance()->RemoveWnd(m_hWnd);
        CConfig::GetInstance()->RemoveWnd(m_hWnd);
        break;
    default: break;
    }
    return CDHtmlDialog::WindowProc(message, wParam, lParam);
}
