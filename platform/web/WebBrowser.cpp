#include "platform/web/WebBrowser.h"

#include <mutex>

#include <unistd.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "platform/DebugOutput.h"
#include "platform/Headless.h"
#include "platform/MessageBox.h"
#include "platform/detail/ControlClass.h"
#include "platform/web/UrlPolicy.h"

using platform::detail::FromQ;
using platform::detail::ToQ;
using platform::web::ClassifyUrl;
using platform::web::UrlClass;

namespace {

constexpr int kMaxIdLength = 64;
constexpr int kMaxIds = 32;
constexpr int kMaxHref = 8192;

void Log(const QString& text) { OutputDebugStringW(FromQ(QStringLiteral("web: ") + text + u'\n')); }

// Only the address's scheme, host and path go to the log: queries may carry tokens.
QString Loggable(const QUrl& url) { return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo); }

// The page folders of the program (they follow the program folder); read on the engine's threads.
std::mutex g_rootsMutex;
std::vector<CString> g_roots;

std::vector<CString> Roots() {
    std::lock_guard lock(g_rootsMutex);
    return g_roots;
}

void RefreshRoots() {
    std::vector<CString> roots = platform::web::ProgramPageRoots();
    std::lock_guard lock(g_rootsMutex);
    g_roots = std::move(roots);
}

// Sub-resources of every page: web, inline and blank content, and files of the page folders.
class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data") ||
            scheme == QLatin1String("blob") || scheme == QLatin1String("about") || scheme == QLatin1String("ws") ||
            scheme == QLatin1String("wss"))
            return;
        if (scheme == QLatin1String("file") && ClassifyUrl(FromQ(url.toString(QUrl::FullyEncoded)), Roots()) == UrlClass::Local)
            return;
        info.block(true);
        Log(QStringLiteral("refused request for ") + Loggable(url));
    }
};

// Chromium refuses to start its sandbox for root and ends the whole process: a person running
// the program as root gets the engine without its sandbox. Read by the engine when it starts,
// so this runs before the first profile.
void AllowRootEngine() {
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
    Log(QStringLiteral("running as root: the web engine starts without its sandbox"));
}

// The one profile of the program: nothing on disk, no cache, the request rules above.
QWebEngineProfile* Profile() {
    static QWebEngineProfile* profile = nullptr;
    if (profile) return profile;
    AllowRootEngine();
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new Interceptor);
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    return profile;
}

QString ChannelScript() {
    static QString text;
    if (text.isEmpty()) {
        QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
    }
    return text;
}

// Runs in a world of its own: the page's scripts cannot reach the channel. Clicks and links are
// reported from here; window.external of the page (below) hands its calls over through the DOM.
const char* const kHostScript = R"JS(
(function () {
  if (window.__kvz3Host) return;
  window.__kvz3Host = true;
  var pending = [], bridge = null;
  function send(f, a) { if (bridge) bridge[f](a); else pending.push([f, a]); }
  new QWebChannel(qt.webChannelTransport, function (ch) {
    bridge = ch.objects.kvz3;
    pending.forEach(function (p) { bridge[p[0]](p[1]); });
    pending = [];
  });
  document.addEventListener('click', function (e) {
    var ids = [], link = null;
    for (var n = e.target; n && n.nodeType === 1; n = n.parentElement) {
      if (n.id && ids.length < 32) ids.push(n.id);
      if (!link && n.tagName && n.tagName.toLowerCase() === 'a') link = n;
    }
    if (window.__kvz3Links && link) {
      e.preventDefault();
      send('link', link.getAttribute('href') || '');
    }
    if (ids.length) send('click', ids.join('\n'));
  }, true);
  document.addEventListener('kvz3-external', function () {
    var d = document.documentElement, v = d.getAttribute('data-kvz3-external') || '';
    d.removeAttribute('data-kvz3-external');
    send('external', v);
  });
})();
)JS";

class Page;

// What the isolated script may call.
class Bridge : public QObject {
    Q_OBJECT
public:
    explicit Bridge(QObject* parent) : QObject(parent) {}
    CWebBrowser* owner = nullptr;

    Q_INVOKABLE void click(const QString& ids) {
        if (!owner || !owner->onElementClick || ids.size() > kMaxIds * (kMaxIdLength + 1)) return;
        const QStringList list = ids.split(u'\n');
        for (int i = 0; i < list.size() && i < kMaxIds; ++i) {
            if (list[i].isEmpty() || list[i].size() > kMaxIdLength) continue;
            if (owner->onElementClick(FromQ(list[i]))) return;
            if (!owner) return;  // the handler closed the window
        }
    }
    Q_INVOKABLE void link(const QString& href) {
        if (!owner || !owner->onLinkClick) return;
        if (href.size() > kMaxHref) {
            Log(QStringLiteral("link address too long, dropped"));
            return;
        }
        owner->onLinkClick(FromQ(href));
    }
    Q_INVOKABLE void external(const QString& call);
};

// A certificate the engine does not trust is accepted only when it chains to the configured CA
// and names the host.
void OnCertificateError(QWebEngineCertificateError error) {
    const QList<QSslCertificate> chain = error.certificateChain();
    const bool trusted = error.isOverridable() && !chain.isEmpty() &&
                         QSslCertificate::verify(chain, error.url().host()).isEmpty();
    if (trusted) {
        error.acceptCertificate();
        return;
    }
    Log(QStringLiteral("refused certificate of ") + Loggable(error.url()) + QStringLiteral(": ") + error.description());
    error.rejectCertificate();
}

class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
        QObject::connect(this, &QWebEnginePage::certificateError, this, &OnCertificateError);
    }
    QPointer<Bridge> bridge;
    CWebBrowser* owner = nullptr;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const CString text = FromQ(url.toString(QUrl::FullyEncoded));
        if (ClassifyUrl(text, Roots()) == UrlClass::Refused) {
            Log(QStringLiteral("refused navigation to ") + Loggable(url));
            return false;
        }
        if (!owner || !owner->onBeforeNavigate) return true;
        return owner->onBeforeNavigate(text, isMainFrame, type == NavigationTypeLinkClicked);
    }
    void javaScriptAlert(const QUrl&, const QString& msg) override {
        if (owner && owner->onMessageBox) owner->onMessageBox(FromQ(msg), MB_OK);
    }
    bool javaScriptConfirm(const QUrl&, const QString& msg) override {
        return owner && owner->onMessageBox && owner->onMessageBox(FromQ(msg), MB_OKCANCEL) == IDOK;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    // Script errors stay quiet, as the page's own business.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// A page asked for a new window (a link with a target): no window is made; the address it would
// load is offered to the owner as a followed link of a frame, and the page goes away.
class PopupCatcher : public QWebEnginePage {
public:
    PopupCatcher(QWebEngineProfile* profile, QPointer<Page> from) : QWebEnginePage(profile), m_from(from) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (m_from && m_from->owner && m_from->owner->onBeforeNavigate &&
            ClassifyUrl(FromQ(url.toString(QUrl::FullyEncoded)), Roots()) == UrlClass::Remote)
            m_from->owner->onBeforeNavigate(FromQ(url.toString(QUrl::FullyEncoded)), false, true);
        deleteLater();
        return false;
    }

private:
    QPointer<Page> m_from;
};

QWebEnginePage* Page::createWindow(WebWindowType) {
    auto* catcher = new PopupCatcher(profile(), this);
    QTimer::singleShot(10000, catcher, [catcher] { catcher->deleteLater(); });
    return catcher;
}

class View : public QWebEngineView {
public:
    int* mode = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override {
        const int m = mode ? *mode : 1;
        QWebEngineContextMenuRequest* r = lastContextMenuRequest();
        const bool selection = r && !r->selectedText().isEmpty();
        const bool editable = r && r->isContentEditable();
        if (!CWebBrowser::ContextMenuShows(m, selection, editable)) return;
        QWebEngineView::contextMenuEvent(e);
    }
};

}  // namespace

// A note over the page when it cannot be shown: drawn by the window itself, so it shows even
// when the engine's page process is gone.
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

struct CWebBrowser::Impl {
    QPointer<View> view;
    QPointer<Page> page;
    QPointer<Bridge> bridge;
    QPointer<FailureNote> note;
    bool noteKept = false;  // shown by the owner: stays until its next navigation
    CWebBrowser* owner = nullptr;

    void ShowFailure(const QString& why) {
        if (!view) return;
        Log(why);
        if (!note) note = new FailureNote(view);
        const CString text = owner && owner->loadFailedText ? owner->loadFailedText() : CString(u"This page cannot be opened.");
        note->setText(ToQ(text));
        note->setGeometry(view->rect());
        note->raise();
        note->show();
        if (owner) owner->m_failed = true;
    }
    void HideFailure() {
        if (noteKept) return;
        if (note) note->hide();
        if (owner) owner->m_failed = false;
    }
};

void Bridge::external(const QString& call) {
    if (!owner || !owner->onExternal || call.size() > 200) return;
    const int colon = call.indexOf(u':');
    const QString method = colon < 0 ? call : call.left(colon);
    const QString arg = colon < 0 ? QString() : call.mid(colon + 1);
    bool allowed = false;
    for (const CString& name : owner->ExternalMethods()) allowed = allowed || name == FromQ(method);
    if (!allowed) {
        Log(QStringLiteral("window.external.") + method.left(40) + QStringLiteral(" is not offered"));
        return;
    }
    bool ok = false;
    const double n = arg.toDouble(&ok);
    const std::uint32_t value = ok && n >= 0 && n <= 4294967295.0 ? static_cast<std::uint32_t>(n) : 0u;
    owner->onExternal(FromQ(method), value);
}


namespace {

// window.external of the page: each offered method hands its call to the host world.
QString ExternalShim(const std::vector<CString>& names) {
    QStringList quoted;
    for (const CString& n : names) quoted << QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{ToQ(n)}).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function(){var names=[].concat(%1);var ext={};"
               "names.forEach(function(n){ext[n]=function(a){var d=document.documentElement;"
               "d.setAttribute('data-kvz3-external',n+':'+(a===undefined?'':String(a)));"
               "document.dispatchEvent(new Event('kvz3-external'));};});"
               "try{Object.defineProperty(window,'external',{value:ext,configurable:true});}catch(e){window.external=ext;}})();")
        .arg(quoted.join(u','));
}

QString JsString(const CString& text) {
    const QByteArray json = QJsonDocument::fromVariant(QVariantList{ToQ(text)}).toJson(QJsonDocument::Compact);
    // ["..."] -> "..."
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QWebEngineScript MakeScript(const QString& name, const QString& source, quint32 world,
                            QWebEngineScript::InjectionPoint point) {
    QWebEngineScript s;
    s.setName(name);
    s.setSourceCode(source);
    s.setWorldId(world);
    s.setInjectionPoint(point);
    s.setRunsOnSubFrames(false);
    return s;
}

}  // namespace

CWebBrowser::CWebBrowser() : m_impl(new Impl) { m_impl->owner = this; }

CWebBrowser::~CWebBrowser() {
    if (m_impl->page) m_impl->page->owner = nullptr;
    if (m_impl->bridge) m_impl->bridge->owner = nullptr;
    if (m_hWnd) DestroyWindow();
    delete m_impl;
}

BOOL CWebBrowser::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"KVZ3WebBrowser", u"", style | WS_CHILD, rect, parent, id);
}

platform::detail::WndWidget* CWebBrowser::CreateWidget(QWidget* parent) {
    RefreshRoots();
    QWebEngineProfile* profile = Profile();
    auto* view = new View;
    view->mode = &m_contextMenuMode;
    view->setAcceptDrops(false);
    auto* page = new Page(profile, view);
    page->owner = this;
    auto* bridge = new Bridge(page);
    bridge->owner = this;
    page->bridge = bridge;
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("kvz3"), bridge);
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    page->scripts().insert(MakeScript(QStringLiteral("kvz3-channel"), ChannelScript() + QString::fromUtf8(kHostScript),
                                      QWebEngineScript::ApplicationWorld, QWebEngineScript::DocumentCreation));
    page->setBackgroundColor(Qt::white);
    view->setPage(page);
    m_impl->view = view;
    m_impl->page = page;
    m_impl->bridge = bridge;
    QObject::connect(page, &QWebEnginePage::loadStarted, view, [this] { m_loading = true; });
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [this](bool ok) {
        m_loading = false;
        if (onLoadFinished) onLoadFinished(GetUrl(), ok);
    });
    // A page that cannot load says so in the window; a load replaced by the next one (the busy
    // page before the real one) is no failure.
    QObject::connect(page, &QWebEnginePage::loadingChanged, view, [this](const QWebEngineLoadingInfo& info) {
        constexpr int kAborted = -3;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            m_impl->HideFailure();
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != kAborted) {
            m_impl->ShowFailure(QStringLiteral("cannot load ") + Loggable(info.url()) + QStringLiteral(": ") + info.errorString());
        }
    });
    // The engine's page process ended (it could not start, crashed or was killed): the window
    // stays, with a note instead of the page.
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         if (status == QWebEnginePage::NormalTerminationStatus) return;
                         m_loading = false;
                         m_impl->ShowFailure(QStringLiteral("page process ended (status %1, code %2)").arg(int(status)).arg(code));
                     });
    SetExternalMethods(m_external);
    return platform::detail::MakeHost(m_hWnd, parent, view, 0);
}

void CWebBrowser::SetExternalMethods(const std::vector<CString>& names) {
    m_external = names;
    if (!m_impl->page) return;
    QWebEngineScriptCollection& scripts = m_impl->page->scripts();
    for (const QWebEngineScript& s : scripts.find(QStringLiteral("kvz3-external"))) scripts.remove(s);
    if (!names.empty())
        scripts.insert(MakeScript(QStringLiteral("kvz3-external"), ExternalShim(names), QWebEngineScript::MainWorld,
                                  QWebEngineScript::DocumentCreation));
}

void CWebBrowser::SetContextMenuMode(int mode) { m_contextMenuMode = mode; }

bool CWebBrowser::ContextMenuShows(int mode, bool selection, bool editable) {
    switch (mode) {
        case 0: return false;
        case 2: return selection || editable;
        case 3: return selection;
        default: return true;
    }
}

void CWebBrowser::SetTrustedCaFile(const CString& path) {
    static QString added;
    const QString file = ToQ(path);
    if (file.isEmpty() || file == added) return;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(file, QSsl::Pem);
    if (certs.isEmpty()) {
        Log(QStringLiteral("no CA certificate in ") + file);
        return;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(conf);
    added = file;
}

void CWebBrowser::ShowLoadFailure(const CString& why) {
    m_impl->ShowFailure(ToQ(why));
    m_impl->noteKept = m_impl->note != nullptr;
}

bool CWebBrowser::Navigate(const CString& address) {
    if (!m_impl->view) return false;
    RefreshRoots();
    const CString url = platform::web::ToUrl(address);
    if (ClassifyUrl(url, Roots()) == UrlClass::Refused) {
        Log(QStringLiteral("refused address ") + Loggable(QUrl(ToQ(url))));
        return false;
    }
    m_impl->noteKept = false;
    // Link take-over is decided per page: the flag lives in the host world of each document.
    if (onLinkClick) {
        QWebEngineScriptCollection& scripts = m_impl->page->scripts();
        if (scripts.find(QStringLiteral("kvz3-links")).isEmpty())
            scripts.insert(MakeScript(QStringLiteral("kvz3-links"), QStringLiteral("window.__kvz3Links=true;"),
                                      QWebEngineScript::ApplicationWorld, QWebEngineScript::DocumentCreation));
    }
    m_impl->view->load(QUrl(ToQ(url)));
    return true;
}

void CWebBrowser::Stop() {
    if (m_impl->view) m_impl->view->stop();
}

void CWebBrowser::Reload() {
    if (m_impl->view) m_impl->view->reload();
}

CString CWebBrowser::GetUrl() const {
    return m_impl->view ? FromQ(m_impl->view->url().toString(QUrl::FullyEncoded)) : CString();
}

void CWebBrowser::SetElementHtml(const CString& id, const CString& html) {
    RunScript(u"(function(){var e=document.getElementById(" + FromQ(JsString(id)) + u");if(e)e.innerHTML=" +
              FromQ(JsString(html)) + u";})();");
}

void CWebBrowser::RunScript(const CString& script) {
    if (m_impl->page) m_impl->page->runJavaScript(ToQ(script), QWebEngineScript::MainWorld);
}

bool CWebBrowser::EvaluateScript(const CString& script, CString* result, int timeoutMs) {
    if (!m_impl->page) return false;
    QEventLoop loop;
    bool done = false;
    QString value;
    QPointer<QEventLoop> guard(&loop);
    auto alive = std::make_shared<bool>(true);
    m_impl->page->runJavaScript(ToQ(script), QWebEngineScript::MainWorld, [&, alive, guard](const QVariant& v) {
        if (!*alive) return;
        value = v.toString();
        done = true;
        if (guard) guard->quit();
    });
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    *alive = false;
    if (done && result) *result = FromQ(value);
    return done;
}

bool CWebBrowser::Print() {
    if (!m_impl->view || platform::IsHeadless()) return false;
    QPrinter printer;
    QPrintDialog dialog(&printer, m_impl->view);
    if (dialog.exec() != QDialog::Accepted || !m_impl->view) return false;
    QEventLoop loop;
    bool finished = false, ok = false;
    QObject::connect(m_impl->view, &QWebEngineView::printFinished, &loop, [&](bool success) {
        finished = true;
        ok = success;
        loop.quit();
    });
    m_impl->view->print(&printer);
    if (!finished) loop.exec();
    return ok;
}

bool CWebBrowser::PrintToPdf(const CString& path, int timeoutMs) {
    if (!m_impl->page) return false;
    QEventLoop loop;
    bool finished = false, ok = false;
    auto alive = std::make_shared<bool>(true);
    QObject::connect(m_impl->page, &QWebEnginePage::pdfPrintingFinished, &loop,
                     [&, alive](const QString&, bool success) {
                         if (!*alive) return;
                         finished = true;
                         ok = success;
                         loop.quit();
                     });
    m_impl->page->printToPdf(ToQ(path));
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!finished) loop.exec();
    *alive = false;
    return ok;
}

#include "WebBrowser.moc"
