/*
 * Creates the browser window, directly or in place of a dialog control, and routes clicked links
 * and page message boxes to virtual handlers. Creation sets the CA file, attaches the site, makes
 * the window and then runs OnInitialUpdate. A link travels as a message whose payload is taken by
 * PreTranslateMessage when posted or by WindowProc when sent, and both pass it to OpenUrl. The
 * message hook is shared by every view.
 */
#include "web/ZPHtmlView.h"

#include <algorithm>

#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "web/DocHostSite.h"

namespace {
std::function<int(const CString&, const CString&, UINT)>& MessageHook() {
    static std::function<int(const CString&, const CString&, UINT)> hook;
    return hook;
}
}  // namespace

void ApplyWebPageTrust() {
    // An emptied setting ends the trust as well.
    CString ca = CSecuritySettings::Instance().Get().caFile;
    // A relative setting such as certs/ca.pem is resolved against the program folder, while one
    // starting with a slash stays as it is.
    if (!ca.IsEmpty() && ca[0] != u'/') ca = platform::PathJoin(GetAppDir(), ca);
    CWebBrowser::SetTrustedCaFile(ca);
}

void CZPHtmlView::SetMessageHook(std::function<int(const CString&, const CString&, UINT)> hook) {
    MessageHook() = std::move(hook);
}

CZPHtmlView::CZPHtmlView() : m_pSite(std::make_unique<CDocHostSite>(this)) {
    // The text is looked up when the lambda runs, so it follows the language of that moment.
    loadFailedText = [] { return LANG_TEXT(kPageUnavailableText); };
}

// Defined here because the header only forward-declares CDocHostSite, and unique_ptr needs the
// complete type to delete it.
CZPHtmlView::~CZPHtmlView() = default;

BOOL CZPHtmlView::CreateView(const RECT& rect, CWnd* parent, UINT id) {
    ApplyWebPageTrust();
    m_pSite->Attach();
    if (!CWebBrowser::Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id)) return FALSE;
    OnInitialUpdate();
    return TRUE;
}

BOOL CZPHtmlView::CreateFromCtrl(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    CWnd* placeholder = parent->GetDlgItem(id);
    if (!placeholder) return FALSE;
    CRect rect;
    // The place must be read before the placeholder is destroyed. If CreateView then fails, the
    // dialog has neither control.
    placeholder->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    placeholder->DestroyWindow();
    if (!CreateView(rect, parent, id)) return FALSE;
    m_bFrameView = FALSE;
    return TRUE;
}

void CZPHtmlView::OnInitialUpdate() { SetContextMenuMode(m_nContextMenuMode); }

bool CZPHtmlView::OffersFiles(const std::vector<UINT>& formats) {
    return std::find(formats.begin(), formats.end(), CF_HDROP) != formats.end();
}

BOOL CZPHtmlView::PostOpenUrl(HWND target, const std::string& url) {
    if (!target || url.empty()) return FALSE;
    return platform::PostPayload(target, WM_HTMLVIEW_OPENURL, 0, std::make_unique<std::string>(url));
}

void CZPHtmlView::OpenUrl(const char* url) {
    if (!url) return;
    const std::string text(url);
    if (m_bOpenLinks && text.size() > 7 && text.compare(0, 4, "http") == 0) platform::OpenWebLink(StringToCString(text));
}

int CZPHtmlView::ShowMessage(const CString& text, UINT type) {
    // The page's own caption is not used: the view's name says where the message comes from.
    if (MessageHook()) return MessageHook()(m_strViewName, text, type);
    return SkinMessageBoxEx(text.GetString(), m_strViewName.GetString(), type);
}

BOOL CZPHtmlView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_HTMLVIEW_OPENURL && pMsg->hwnd == m_hWnd) {
        const std::unique_ptr<std::string> url = platform::TakePayload<std::string>(pMsg->lParam);
        if (url) OpenUrl(url->c_str());
        // Returning TRUE stops dispatch, so WindowProc does not take the same payload again.
        return TRUE;
    }
    return CWebBrowser::PreTranslateMessage(pMsg);
}

LRESULT CZPHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Reached when the message was sent rather than posted.
    if (message == WM_HTMLVIEW_OPENURL) {
        const std::unique_ptr<std::string> url = platform::TakePayload<std::string>(lParam);
        if (url) OpenUrl(url->c_str());
        return 0;
    }
    return CWebBrowser::WindowProc(message, wParam, lParam);
}
