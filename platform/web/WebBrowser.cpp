/*
 * Puts a browser page into a child window by forwarding calls to a view that the web engine
 * supplies. CreateWidget obtains the view and hosts its widget; the view reports back through the
 * static BrowserView functions, which update the loading and failure flags and call the owner's
 * handlers. Without a view, forwarded calls do nothing or return false or empty. External methods
 * and the page background are stored as well, so they can be set before the view exists.
 */
#include "platform/web/WebBrowser.h"

#include <QEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include "platform/DebugOutput.h"
#include "platform/Headless.h"
#include "platform/detail/ControlClass.h"
#include "platform/web/BrowserView.h"
#include "platform/web/UrlPolicy.h"

using platform::detail::FromQ;
using platform::detail::ToQ;
using platform::web::ClassifyUrl;
using platform::web::UrlClass;

namespace {

void Log(const QString& text) { OutputDebugStringW(FromQ(QStringLiteral("web: ") + text + u'\n')); }

// Only the address's scheme, host and path go to the log: queries may carry tokens.
QString Loggable(const QUrl& url) { return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo); }

// JSON supplies the escaping, and the one-item list is needed because a JSON document in Qt holds
// an array or object, not a bare string. For a"b the array is ["a\"b"], 8 characters; dropping the
// first and last leaves the quoted literal of 6.
QString JsString(const CString& text) {
    const QByteArray json = QJsonDocument::fromVariant(QVariantList{ToQ(text)}).toJson(QJsonDocument::Compact);
    // ["..."] -> "..."
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// A note over the page when it cannot be shown: drawn by the window itself, so it shows even
// when the engine's page process is gone or the engine never came.
class FailureNote : public QLabel {
public:
    explicit FailureNote(QWidget* over) : QLabel(over) {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setAutoFillBackground(true);
        setStyleSheet(QStringLiteral("QLabel { background: #f4f4f4; color: #333333; padding: 12px; }"));
        over->installEventFilter(this);
        setGeometry(over->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
};

}  // namespace

struct CWebBrowser::Impl {
    std::unique_ptr<platform::web::BrowserView> view;
    QPointer<QWidget> inner;  // the engine's view, or a plain widget when there is no engine
    QPointer<FailureNote> note;
    bool noteKept = false;  // shown by the owner: stays until its next navigation
    CWebBrowser* owner = nullptr;

    // Without an inner widget nothing is shown or logged, and m_failed stays as it was. The text
    // is asked for each time, so a reused note follows a change of language.
    void ShowFailure(const QString& why) {
        if (!inner) return;
        Log(why);
        if (!note) note = new FailureNote(inner);
        const CString text = owner && owner->loadFailedText ? owner->loadFailedText() : CString(u"This page cannot be opened.");
        note->setText(ToQ(text));
        note->setGeometry(inner->rect());
        note->raise();
        note->show();
        if (owner) owner->m_failed = true;
    }
    void HideFailure() {
        // A kept note outlasts a load that was still running when the owner asked for it. Navigate
        // clears the flag, and the next successful load then hides the note.
        if (noteKept) return;
        if (note) note->hide();
        if (owner) owner->m_failed = false;
    }
};

namespace platform::web {

// View subclasses reach the private state through these static functions: CWebBrowser befriends
// BrowserView, and friendship is not inherited.
void BrowserView::LoadStarted(CWebBrowser& owner) { owner.m_loading = true; }

void BrowserView::LoadFinished(CWebBrowser& owner, bool ok) {
    // Cleared before the handler runs, so IsLoading is already false inside it.
    owner.m_loading = false;
    if (owner.onLoadFinished) owner.onLoadFinished(owner.GetUrl(), ok);
}

void BrowserView::LoadSucceeded(CWebBrowser& owner) { owner.m_impl->HideFailure(); }

void BrowserView::ShowFailure(CWebBrowser& owner, const CString& why) {
    owner.m_loading = false;
    owner.m_impl->ShowFailure(ToQ(why));
}

}  // namespace platform::web

CWebBrowser::CWebBrowser() : m_impl(new Impl) { m_impl->owner = this; }

CWebBrowser::~CWebBrowser() {
    // The page forgets its owner first: nothing the engine still reports reaches this object.
    m_impl->view.reset();
    if (m_hWnd) DestroyWindow();
    delete m_impl;
}

BOOL CWebBrowser::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"KVZ3WebBrowser", u"", style | WS_CHILD, rect, parent, id);
}

platform::detail::WndWidget* CWebBrowser::CreateWidget(QWidget* parent) {
    // A window created again starts afresh: the old view lets go of this owner before a new one is
    // made, and the earlier page's flags are dropped.
    m_impl->view.reset();
    m_impl->noteKept = false;
    m_failed = false;
    m_loading = false;
    platform::web::BrowserEngine* engine = platform::web::Engine();
    if (engine) m_impl->view = engine->CreateView(*this);
    QWidget* inner = m_impl->view ? m_impl->view->Widget() : new QWidget;
    m_impl->inner = inner;
    platform::detail::WndWidget* host = platform::detail::MakeHost(m_hWnd, parent, inner, 0);
    if (m_impl->view) {
        m_impl->view->SetExternalMethods(m_external);
        m_impl->view->SetBackground(m_pageBackground);
    } else {
        // No engine: the window stays, saying its page cannot be opened.
        m_impl->ShowFailure(QStringLiteral("no web engine, the page cannot be shown"));
        // Navigate returns before clearing this flag when there is no view, so the note stays for
        // as long as the widget does.
        m_impl->noteKept = true;
    }
    return host;
}

void CWebBrowser::SetExternalMethods(const std::vector<CString>& names) {
    m_external = names;
    if (m_impl->view) m_impl->view->SetExternalMethods(names);
}

void CWebBrowser::SetContextMenuMode(int mode) { m_contextMenuMode = mode; }

void CWebBrowser::SetPageBackground(COLORREF colour) {
    m_pageBackground = colour;
    if (m_impl->view) m_impl->view->SetBackground(colour);
}

DWORD CWebBrowser::OnDragOver(const std::vector<UINT>&) { return DROPEFFECT_NONE; }

BOOL CWebBrowser::OnDrop(const std::vector<UINT>&) { return FALSE; }

// Modes other than 0, 2 and 3 show the menu. An editable field with nothing selected gets it in
// mode 2 but not in mode 3.
bool CWebBrowser::ContextMenuShows(int mode, bool selection, bool editable) {
    switch (mode) {
        case 0: return false;
        case 2: return selection || editable;
        case 3: return selection;
        default: return true;
    }
}

void CWebBrowser::SetTrustedCaFile(const CString& path) { platform::web::SetTrustedCaFile(path); }

int CWebBrowser::LivePageViews() {
    // Asks for the engine already opened, not through Engine() as CreateWidget does; null counts
    // as zero views.
    const platform::web::BrowserEngine* engine = platform::web::OpenedEngine();
    return engine ? engine->LiveViews() : 0;
}

void CWebBrowser::ShowLoadFailure(const CString& why) {
    m_impl->ShowFailure(ToQ(why));
    m_impl->noteKept = m_impl->note != nullptr;
}

bool CWebBrowser::Navigate(const CString& address) {
    if (!m_impl->view) return false;
    const CString url = platform::web::ToUrl(address);
    if (ClassifyUrl(url, platform::web::ProgramPageRoots()) == UrlClass::Refused) {
        Log(QStringLiteral("refused address ") + Loggable(QUrl(ToQ(url))));
        return false;
    }
    m_impl->noteKept = false;
    // Link handling is passed along with the load, so onLinkClick has to be set before Navigate
    // for clicked links to reach it.
    m_impl->view->Load(url, static_cast<bool>(onLinkClick));
    return true;
}

void CWebBrowser::Stop() {
    if (m_impl->view) m_impl->view->Stop();
}

void CWebBrowser::Reload() {
    if (m_impl->view) m_impl->view->Reload();
}

CString CWebBrowser::GetUrl() const { return m_impl->view ? m_impl->view->Url() : CString(); }

// Both texts become script literals, so quotes and line breaks in them do not end the string. An
// id the current page lacks changes nothing, and nothing is remembered for a later page.
void CWebBrowser::SetElementHtml(const CString& id, const CString& html) {
    RunScript(u"(function(){var e=document.getElementById(" + FromQ(JsString(id)) + u");if(e)e.innerHTML=" +
              FromQ(JsString(html)) + u";})();");
}

void CWebBrowser::RunScript(const CString& script) {
    if (m_impl->view) m_impl->view->RunScript(script);
}

bool CWebBrowser::EvaluateScript(const CString& script, CString* result, int timeoutMs) {
    return m_impl->view && m_impl->view->EvaluateScript(script, result, timeoutMs);
}

bool CWebBrowser::Print() {
    // The print dialog answers for a machine without a screen (its hook, or no printing).
    if (!m_impl->view) return false;
    return m_impl->view->Print();
}

bool CWebBrowser::PrintToPdf(const CString& path, int timeoutMs) {
    return m_impl->view && m_impl->view->PrintToPdf(path, timeoutMs);
}
