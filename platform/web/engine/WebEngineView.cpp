// The web engine's side of the browser window, built as a module of its own (BrowserView.h):
// only this file includes Qt WebEngine, and the program opens it when the first page is shown.
#include <memory>
#include <mutex>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <QColor>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QSslCertificate>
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
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/detail/ControlClass.h"
#include "platform/web/BrowserView.h"
#include "platform/web/UrlPolicy.h"
#include "platform/web/WebBrowser.h"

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

// Chromium writes its own errors (a certificate it refused, a graphics context it tries again)
// straight to the standard error stream, the console of the person who started the program. What
// a page meets reaches the trace log through this view (a refused certificate, a failed load, an
// ended page process); Chromium keeps only its fatal lines, which come with a crash. A person who
// asks for the engine's own log (--log-level or --enable-logging in QTWEBENGINE_CHROMIUM_FLAGS)
// gets it. Read by the engine when it starts.
void QuietEngineConsole() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level") || flags.contains("--enable-logging")) return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
}

// The one profile of the program: nothing on disk, no cache, the request rules above.
QWebEngineProfile* Profile() {
    static QWebEngineProfile* profile = nullptr;
    if (profile) return profile;
    QuietEngineConsole();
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
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Escape' && !e.defaultPrevented) send('key', 27);
  });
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
    Q_INVOKABLE void key(int vk) {
        if (owner && owner->onKeyDown && vk == 0x1B) owner->onKeyDown(0x1B);  // VK_ESCAPE
    }
    Q_INVOKABLE void external(const QString& call);
};

// OpenSSL objects freed with their own functions.
struct FreeX509 {
    void operator()(X509* p) const { X509_free(p); }
};
struct FreeStore {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
struct FreeStoreCtx {
    void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};
struct FreeStack {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
struct FreeBio {
    void operator()(BIO* p) const { BIO_free(p); }
};

X509* FromDer(const QSslCertificate& cert) {
    const QByteArray der = cert.toDer();
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &p, der.size());
}

// Whether the presented chain leads to a certificate of the configured CA file and names the
// host. Only that file is trusted here: the engine has already checked the system's store. The
// file is read at each question, so a changed setting or file counts at once.
bool ChainsToConfiguredCa(const QList<QSslCertificate>& chain, const QString& host) {
    const QString file = ToQ(platform::web::TrustedCaFile());
    if (file.isEmpty() || chain.isEmpty() || host.isEmpty()) return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        Log(QStringLiteral("cannot read the CA file ") + file);
        return false;
    }
    const QByteArray pem = in.read(1 << 20);
    std::unique_ptr<BIO, FreeBio> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    std::unique_ptr<X509_STORE, FreeStore> store(X509_STORE_new());
    if (!bio || !store) return false;
    int authorities = 0;
    while (X509* ca = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store.get(), ca) == 1) ++authorities;
        X509_free(ca);
    }
    ERR_clear_error();
    if (authorities == 0) {
        Log(QStringLiteral("no CA certificate in ") + file);
        return false;
    }
    std::unique_ptr<X509, FreeX509> leaf(FromDer(chain.front()));
    std::unique_ptr<STACK_OF(X509), FreeStack> others(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, FreeStoreCtx> ctx(X509_STORE_CTX_new());
    if (!leaf || !others || !ctx) return false;
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (X509* c = FromDer(chain[i]); c && !sk_X509_push(others.get(), c)) X509_free(c);
    if (X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), others.get()) != 1) return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // A certificate of the file is an anchor even when it is not a root, as for the HTTP clients.
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const QByteArray name = host.toUtf8();
    if (X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) != 1) {
        ERR_clear_error();
        if (X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size())) != 1) return false;
    }
    const bool ok = X509_verify_cert(ctx.get()) == 1;
    ERR_clear_error();
    return ok;
}

// The engine asks only for a certificate it could not tie to the system's store. It is taken
// when its one fault is that: its authority is the configured one and it names the host. Any
// other fault (expired, another name, revoked) is refused as the engine found it.
void OnCertificateError(QWebEngineCertificateError error) {
    const bool trusted = error.isOverridable() && error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                         ChainsToConfiguredCa(error.certificateChain(), error.url().host(QUrl::FullyEncoded));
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

// The clipboard formats of dragged data, as the owner knows them.
std::vector<UINT> DragFormats(const QMimeData* data) {
    std::vector<UINT> out;
    if (!data) return out;
    bool files = false;
    for (const QUrl& u : data->urls()) files = files || u.isLocalFile();
    if (files) out.push_back(CF_HDROP);
    if (data->hasText()) out.push_back(13);  // CF_UNICODETEXT
    return out;
}

Qt::DropAction DropAction(DWORD effect) {
    if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

int g_liveViews = 0;

class View : public QWebEngineView {
public:
    View() { ++g_liveViews; }
    ~View() override {
        --g_liveViews;
        // A hidden window whose last page went lets its native window go once the page's own
        // clean-up has run: kept, it holds its graphics context and textures (tens of MB a window).
        if (auto* top = dynamic_cast<platform::detail::WndWidget*>(window())) {
            QTimer::singleShot(0, top, [top] {
                if (!top->isVisible() && !top->findChild<QWebEngineView*>()) top->ReleaseNativeWindow();
            });
        }
    }
    CWebBrowser* owner = nullptr;

protected:
    // Drags are answered by the owner, never by the page: a dropped file does not open in it.
    void dragEnterEvent(QDragEnterEvent* e) override { Answer(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { Answer(e); }
    void dragLeaveEvent(QDragLeaveEvent* e) override { e->accept(); }
    void dropEvent(QDropEvent* e) override {
        if (owner && owner->OnDrop(DragFormats(e->mimeData()))) {
            e->acceptProposedAction();
        } else {
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
        }
    }
    void Answer(QDragMoveEvent* e) {
        const Qt::DropAction action = DropAction(owner ? owner->OnDragOver(DragFormats(e->mimeData())) : DROPEFFECT_NONE);
        if (action == Qt::IgnoreAction || !(e->possibleActions() & action)) {
            e->setDropAction(Qt::IgnoreAction);
            e->ignore();
            return;
        }
        e->setDropAction(action);
        e->accept();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        const int m = owner ? owner->GetContextMenuMode() : 1;
        QWebEngineContextMenuRequest* r = lastContextMenuRequest();
        const bool selection = r && !r->selectedText().isEmpty();
        const bool editable = r && r->isContentEditable();
        if (!CWebBrowser::ContextMenuShows(m, selection, editable)) return;
        QWebEngineView::contextMenuEvent(e);
    }
};

}  // namespace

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

// The page of one browser window.
class EngineView : public platform::web::BrowserView {
public:
    explicit EngineView(CWebBrowser& owner) {
        RefreshRoots();
        auto* view = new View;
        view->owner = &owner;
        view->setAcceptDrops(true);
        auto* page = new Page(Profile(), view);
        page->owner = &owner;
        auto* bridge = new Bridge(page);
        bridge->owner = &owner;
        page->bridge = bridge;
        auto* channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("kvz3"), bridge);
        page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
        page->scripts().insert(MakeScript(QStringLiteral("kvz3-channel"), ChannelScript() + QString::fromUtf8(kHostScript),
                                          QWebEngineScript::ApplicationWorld, QWebEngineScript::DocumentCreation));
        page->setBackgroundColor(Qt::white);
        view->setPage(page);
        m_view = view;
        m_page = page;
        m_bridge = bridge;
        CWebBrowser* o = &owner;
        QObject::connect(page, &QWebEnginePage::loadStarted, view, [o] { LoadStarted(*o); });
        QObject::connect(page, &QWebEnginePage::loadFinished, view, [o](bool ok) { LoadFinished(*o, ok); });
        // A page that cannot load says so in the window; a load replaced by the next one (the busy
        // page before the real one) is no failure.
        QObject::connect(page, &QWebEnginePage::loadingChanged, view, [o](const QWebEngineLoadingInfo& info) {
            constexpr int kAborted = -3;
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
                LoadSucceeded(*o);
            } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != kAborted) {
                ShowFailure(*o, FromQ(QStringLiteral("cannot load ") + Loggable(info.url()) + QStringLiteral(": ") +
                                      info.errorString()));
            }
        });
        // The engine's page process ended (it could not start, crashed or was killed): the window
        // stays, with a note instead of the page.
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view,
                         [o](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                             if (status == QWebEnginePage::NormalTerminationStatus) return;
                             ShowFailure(*o, FromQ(QStringLiteral("page process ended (status %1, code %2)")
                                                       .arg(int(status))
                                                       .arg(code)));
                         });
    }

    ~EngineView() override {
        // The widgets belong to the window; they only forget the owner. Signals connected above
        // live as long as the view widget, so they are cut here too.
        if (m_page) {
            m_page->owner = nullptr;
            QObject::disconnect(m_page, nullptr, m_view, nullptr);
        }
        if (m_bridge) m_bridge->owner = nullptr;
        if (m_view) m_view->owner = nullptr;
    }

    QWidget* Widget() override { return m_view; }

    void SetExternalMethods(const std::vector<CString>& names) override {
        if (!m_page) return;
        QWebEngineScriptCollection& scripts = m_page->scripts();
        for (const QWebEngineScript& s : scripts.find(QStringLiteral("kvz3-external"))) scripts.remove(s);
        if (!names.empty())
            scripts.insert(MakeScript(QStringLiteral("kvz3-external"), ExternalShim(names), QWebEngineScript::MainWorld,
                                      QWebEngineScript::DocumentCreation));
    }

    void Load(const CString& url, bool takeOverLinks) override {
        if (!m_view) return;
        RefreshRoots();
        // Link take-over is decided per page: the flag lives in the host world of each document.
        if (takeOverLinks) {
            QWebEngineScriptCollection& scripts = m_page->scripts();
            if (scripts.find(QStringLiteral("kvz3-links")).isEmpty())
                scripts.insert(MakeScript(QStringLiteral("kvz3-links"), QStringLiteral("window.__kvz3Links=true;"),
                                          QWebEngineScript::ApplicationWorld, QWebEngineScript::DocumentCreation));
        }
        m_view->load(QUrl(ToQ(url)));
    }

    void Stop() override {
        if (m_view) m_view->stop();
    }

    void Reload() override {
        if (m_view) m_view->reload();
    }

    CString Url() const override { return m_view ? FromQ(m_view->url().toString(QUrl::FullyEncoded)) : CString(); }

    void RunScript(const CString& script) override {
        if (m_page) m_page->runJavaScript(ToQ(script), QWebEngineScript::MainWorld);
    }

    bool EvaluateScript(const CString& script, CString* result, int timeoutMs) override {
        if (!m_page) return false;
        QEventLoop loop;
        bool done = false;
        QString value;
        QPointer<QEventLoop> guard(&loop);
        auto alive = std::make_shared<bool>(true);
        m_page->runJavaScript(ToQ(script), QWebEngineScript::MainWorld, [&, alive, guard](const QVariant& v) {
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

    bool Print() override {
        if (!m_view) return false;
        // The program's print dialog: a printer and copies, or a PDF file.
        platform::PrintChoice choice;
        if (!platform::RunPrintDialog(m_view->owner ? m_view->owner->GetSafeHwnd() : nullptr, choice) || !m_view) return false;
        if (!choice.pdfPath.IsEmpty()) return PrintToPdf(choice.pdfPath, 120000);
        QPrinter printer;
        if (!choice.printer.IsEmpty()) printer.setPrinterName(ToQ(choice.printer));
        printer.setCopyCount(choice.copies > 0 ? choice.copies : 1);
        QEventLoop loop;
        bool finished = false, ok = false;
        QObject::connect(m_view, &QWebEngineView::printFinished, &loop, [&](bool success) {
            finished = true;
            ok = success;
            loop.quit();
        });
        m_view->print(&printer);
        if (!finished) loop.exec();
        return ok;
    }

    bool PrintToPdf(const CString& path, int timeoutMs) override {
        if (!m_page) return false;
        QEventLoop loop;
        bool finished = false, ok = false;
        auto alive = std::make_shared<bool>(true);
        QObject::connect(m_page, &QWebEnginePage::pdfPrintingFinished, &loop,
                         [&, alive](const QString&, bool success) {
                             if (!*alive) return;
                             finished = true;
                             ok = success;
                             loop.quit();
                         });
        m_page->printToPdf(ToQ(path));
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (!finished) loop.exec();
        *alive = false;
        return ok;
    }

    void SetBackground(std::uint32_t colour) override {
        if (m_page) m_page->setBackgroundColor(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    }

private:
    QPointer<View> m_view;
    QPointer<Page> m_page;
    QPointer<Bridge> m_bridge;
};

class Engine : public platform::web::BrowserEngine {
public:
    std::unique_ptr<platform::web::BrowserView> CreateView(CWebBrowser& owner) override {
        return std::make_unique<EngineView>(owner);
    }
    int LiveViews() const override { return g_liveViews; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) platform::web::BrowserEngine* kvz3_web_engine(int interfaceVersion) {
    if (interfaceVersion != platform::web::kEngineInterfaceVersion) return nullptr;
    static Engine engine;
    return &engine;
}

#include "WebEngineView.moc"
