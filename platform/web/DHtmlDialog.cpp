/*
 * Hosts a web page over a dialog's whole client area and lets the dialog fill the page's elements
 * by id. The browser is made when the dialog shows and released through a posted message after it
 * hides, while the page address and element contents stay in the dialog. Each successful load puts
 * those contents back before the dialog hears that the document is complete.
 */
#include "platform/web/DHtmlDialog.h"

#include "platform/WinUser.h"

namespace {
constexpr UINT kBrowserId = 0x7F01;
// Posted when the dialog is hidden: the browser goes once the handler that hid it has returned
// (a click in the page may be what closed it).
constexpr UINT kReleaseBrowser = WM_APP + 0x3F01;
}

CDHtmlDialog::CDHtmlDialog() = default;

CDHtmlDialog::CDHtmlDialog(UINT idTemplate, CWnd* parent) : CDialog(idTemplate, parent) {}

// The handlers capture this dialog, so they are cleared before its members are destroyed.
CDHtmlDialog::~CDHtmlDialog() { Unhook(); }

void CDHtmlDialog::Unhook() {
    if (!m_browser) return;
    m_browser->onBeforeNavigate = nullptr;
    m_browser->onLoadFinished = nullptr;
    m_browser->onElementClick = nullptr;
    m_browser->onKeyDown = nullptr;
}

void CDHtmlDialog::ReleaseBrowser() {
    Unhook();
    m_browser.reset();
    m_pageReady = false;
}

CWebBrowser* CDHtmlDialog::EnsureBrowser() {
    if (m_browser && m_browser->GetSafeHwnd()) return m_browser.get();
    if (!GetSafeHwnd()) return nullptr;
    m_browser = std::make_unique<CWebBrowser>();
    // The answer is inverted: false from OnBeforeNavigate, the default, reaches the browser as
    // true.
    m_browser->onBeforeNavigate = [this](const CString& url, bool mainFrame, bool userLink) {
        return !OnBeforeNavigate(url, mainFrame, userLink);
    };
    m_browser->onLoadFinished = [this](const CString& url, bool ok) {
        m_pageReady = ok;
        if (ok) {
            ApplyElements();
            OnDocumentComplete(url);
        }
    };
    m_browser->onElementClick = [this](const CString& id) { return OnElementClick(id); };
    // Esc in the page is the dialog's Esc: its Cancel.
    m_browser->onKeyDown = [this](UINT vk) {
        // Posted rather than called, so the key handler returns before the dialog acts on the
        // cancel.
        if (vk == VK_ESCAPE) PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
    CRect rc;
    GetClientRect(&rc);
    // A failed creation leaves no browser behind, so the next call starts afresh.
    if (!m_browser->Create(WS_CHILD | WS_VISIBLE, rc, this, kBrowserId)) {
        m_browser.reset();
        return nullptr;
    }
    if (!m_strPage.IsEmpty()) m_browser->Navigate(m_strPage);
    return m_browser.get();
}

// Only records the address: a browser already open keeps its page, and the next one made loads
// this.
void CDHtmlDialog::SetPage(const CString& url) { m_strPage = url; }

void CDHtmlDialog::Navigate(const CString& url) {
    m_strPage = url;
    m_pageReady = false;
    if (m_browser) m_browser->Navigate(url);
}

// Contents set before the page is ready wait in m_elements until ApplyElements; a later value for
// the same id replaces the earlier one.
void CDHtmlDialog::SetElementHtml(const CString& id, const CString& html) {
    m_elements[id] = html;
    if (m_browser && m_pageReady) m_browser->SetElementHtml(id, html);
}

CString CDHtmlDialog::GetElementHtml(const CString& id) const {
    const auto it = m_elements.find(id);
    return it == m_elements.end() ? CString() : it->second;
}

// Unlike element contents, a script sent before the page is ready is dropped, not kept.
void CDHtmlDialog::RunScript(const CString& script) {
    if (m_browser && m_pageReady) m_browser->RunScript(script);
}

void CDHtmlDialog::ApplyElements() {
    for (const auto& [id, html] : m_elements) m_browser->SetElementHtml(id, html);
}

bool CDHtmlDialog::OnBeforeNavigate(const CString&, bool, bool) { return false; }

void CDHtmlDialog::OnDocumentComplete(const CString&) {}

bool CDHtmlDialog::OnElementClick(const CString&) { return false; }

LRESULT CDHtmlDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kReleaseBrowser) {
        // The dialog may have been shown again before this message arrived; its browser then
        // stays.
        if (!IsWindowVisible()) ReleaseBrowser();
        return 0;
    }
    if (message == WM_SHOWWINDOW && wParam) EnsureBrowser();
    // A hidden dialog keeps its page address and element contents, not the engine's page: that
    // is made again, from them, when the dialog shows.
    if (message == WM_SHOWWINDOW && !wParam && m_browser) PostMessage(kReleaseBrowser, 0, 0);
    const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && m_browser && m_browser->GetSafeHwnd())
        m_browser->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    return r;
}
