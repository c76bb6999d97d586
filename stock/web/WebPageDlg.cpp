/*
 * Runs the notice window: an HTML page in a dialog, with a skip check box whose state is kept per
 * account. A request goes out through Send with a cookie and a reply file, and its end comes back
 * as WM_HTTP_REPLY carrying the same cookie, which tells OnHttpReply which file to read. A good
 * list reply replaces the stored notices and leads to a detail request for the first one. Clicks
 * and navigation in the page come back through the On... overrides.
 */
#include "web/WebPageDlg.h"

#include "platform/Resource.h"

#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/OpenLink.h"
#include "web/DomainUpdateMgr.h"
#include "web/ZPHtmlView.h"

namespace {
// The dialog's own layout: the window alone, its controls made in code.
void RegisterWebPageDlgLayout() {
    // The static's initializer runs once, so further windows do not register the layout again.
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 850 550 0x80C808C0\n";
        platform::Resource::Register(platform::ResType::Dialog, CWebPageDlg::IDD, std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}
}  // namespace

// The comma operator registers the layout before the base class is given IDD, so the template
// exists by the time Create looks for it.
CWebPageDlg::CWebPageDlg() : CDHtmlDialog((RegisterWebPageDlgLayout(), IDD), nullptr) {}

CWebPageDlg::~CWebPageDlg() {
    // Done here, while this class's members and overrides still exist for messages sent during
    // destruction.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWebPageDlg::Create(CWnd* parent) { return CDialog::Create(IDD, parent); }

BOOL CWebPageDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    ApplyWebPageTrust();
    SetPage(platform::PathJoin(GetAppDir(), u"webdlg/WebPageDlg.htm"));
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, 850, 550);
    SetWindowText(LANG_TEXT(13182));
    LoadReadMarks();
    return TRUE;
}

void CWebPageDlg::LoadReadMarks() {
    // Set first: both loads below, and the later save of the check box, use this account section.
    m_strSection = CConfig::GetInstance()->GetAccount();
    m_nSkip = webmsg::LoadSkipOldMsg(m_strSection);
    UpdateSkipCheckBox();
    m_strReadMarks = webmsg::LoadReadMarks(m_strSection);
}

void CWebPageDlg::UpdateSkipCheckBox() {
    const CString text = webmsg::HtmlEscape(LANG_TEXT(27000));
    CString html;
    // Any nonzero value shows as checked. The label is part of the markup, so a new language or
    // state means building the whole line again.
    if (m_nSkip)
        html = u"<div> <input type=\"checkbox\" class=\"vcen\" id=\"zp_chk1\" checked />" + text + u"</div>";
    else
        html = u"<div> <input type=\"checkbox\" class=\"vcen\" id=\"zp_chk1\" />" + text + u"</div>";
    SetElementHtml(u"zp_text1", html);
}

void CWebPageDlg::OnSkipOldMsgClick() {
    // Turns any nonzero value into 0 and 0 into 1, then saves at once; the page's markup is not
    // rebuilt here.
    m_nSkip = m_nSkip ? 0 : 1;
    webmsg::SaveSkipOldMsg(m_strSection, m_nSkip);
}

void CWebPageDlg::ApplyLanguage() {
    SetWindowText(LANG_TEXT(12533));
    UpdateSkipCheckBox();
}

bool CWebPageDlg::OnElementClick(const CString& id) {
    if (id == u"zp_chk1") {
        OnSkipOldMsgClick();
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

bool CWebPageDlg::OnBeforeNavigate(const CString& url, bool, bool userLink) {
    // Returning true stops the browser's own navigation, so an address opened outside does not
    // also replace the page.
    switch (webmsg::NoticeWindowNavigation(url, userLink)) {
    case webmsg::NavAction::Allow: return false;
    case webmsg::NavAction::OpenOutside: platform::OpenWebLink(url); return true;
    case webmsg::NavAction::CancelAndHide: ShowWindow(SW_HIDE); return true;
    case webmsg::NavAction::Cancel: return true;
    }
    return true;
}

void CWebPageDlg::OnDocumentComplete(const CString&) {
    RunScript(u"if(document.body)document.body.style.overflow='auto';");
}

void CWebPageDlg::OnCancel() {
    // Closing only hides: the window lives as long as the program.
    CWnd* owner = GetParent();
    // Brought forward before the hide, so that activation goes to the owner and not to whichever
    // window the system picks.
    if (owner && owner->GetSafeHwnd()) owner->SetForegroundWindow();
    ShowWindow(SW_HIDE);
}

void CWebPageDlg::Send(const CString& url, LPARAM cookie, const char16_t* file) {
    if (url.IsEmpty() || !GetSafeHwnd()) return;
    if (!m_request) m_request = std::make_unique<CHttpAsyncRequest>();
    m_sent.push_back(cookie);
    const CString path = platform::PathJoin(GetAppDir(), file);
    if (url.Left(7) == u"http://") m_request->StartGet(url, path, cookie, GetSafeHwnd());
    else m_request->StartPost(url, path, cookie, 0, GetSafeHwnd());
}

void CWebPageDlg::QueryNotices() {
    CConfig* config = CConfig::GetInstance();
    Send(webmsg::NoticeListUrl(CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), config->GetCompanyId(),
                               CTextRes::GetInstance()->GetLangType()),
         WRC_LIST, webmsg::kNoticeListFile);
}

void CWebPageDlg::QueryNoticeDetail(std::int64_t dataid) {
    Send(webmsg::NoticeDetailUrl(CDomainUpdateMgr::GetInstance()->GetRedirectUrl(), CConfig::GetInstance()->GetWebSid(),
                                 dataid),
         WRC_DETAIL, webmsg::kNoticeDetailFile);
}

void CWebPageDlg::OnHttpReply(WPARAM wParam, LPARAM cookie) {
    if (wParam == 0) return;
    if (cookie == WRC_LIST) {
        const std::string text = webmsg::ReadReplyFile(platform::PathJoin(GetAppDir(), webmsg::kNoticeListFile));
        // A missing or oversized file reads as empty text and fails here too, so the earlier
        // notices stay.
        if (!webmsg::IsSuccess(text)) return;
        std::vector<WebMsgItem> items;
        int elements = 0;
        // Parsed into a local list, so a failed parse leaves m_items untouched.
        if (!webmsg::ParseNotices(text, items, &elements)) return;
        m_items = std::move(items);
        // The count is of the elements in the reply's array, not of the parsed items: with
        // elements but no items, the detail is asked for with id 0.
        if (elements > 0) QueryNoticeDetail(m_items.empty() ? 0 : m_items.front().dataid);
        return;
    }
    if (webmsg::ClassifyCookie(cookie) == webmsg::ReplyKind::Detail) {
        // Only tested for success: the window shows no detail.
        webmsg::IsSuccess(webmsg::ReadReplyFile(platform::PathJoin(GetAppDir(), webmsg::kNoticeDetailFile)));
    }
}

LRESULT CWebPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is the cookie given to Send. The message still goes on to the base class afterwards.
    if (message == WM_HTTP_REPLY) OnHttpReply(wParam, lParam);
    return CDHtmlDialog::WindowProc(message, wParam, lParam);
}
