#include "platform/web/BrowserView.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include "platform/AppDir.h"

#include "platform/DebugOutput.h"
#include "platform/Utf.h"

// Qt's own setter of the context every OpenGL context shares with (exported by Qt GUI).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace platform::web {

namespace {

constexpr const char* kModuleFile = "libplatform_webengine.so";

struct Loader {
    std::mutex mutex;
    std::string path;  // empty: beside this library
    BrowserEngine* engine = nullptr;
    CString trustedCa;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

std::string DefaultPath() { return platform::PlatformLibraryDir() + kModuleFile; }

// The engine draws through an OpenGL context shared with the application's, which it makes itself
// only when it is linked into the program (before the application object exists). Opened later,
// it finds the context made here, as the engine would have made it, before its libraries load.
QOpenGLContext* g_sharedContext = nullptr;

void DropSharedContext() {
    if (qt_gl_global_share_context() == g_sharedContext) qt_gl_set_global_share_context(nullptr);
    delete g_sharedContext;
    g_sharedContext = nullptr;
}

void Log(const std::string& text) { OutputDebugStringW(CString(Utf8ToUtf16("web: " + text + "\n"))); }

// The name of the renderer behind a context, empty when it cannot be made current.
std::string RendererOf(QOpenGLContext& context) {
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    context.doneCurrent();
    return renderer;
}

void PrepareSharedContext() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || app->thread() != QThread::currentThread() || qt_gl_global_share_context()) return;
    g_sharedContext = new QOpenGLContext;
    g_sharedContext->setFormat(QSurfaceFormat::defaultFormat());
    g_sharedContext->create();
    qAddPostRoutine(DropSharedContext);
    qt_gl_set_global_share_context(g_sharedContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // On a display whose OpenGL runs on the processor (a virtual display, a machine without a
    // graphics driver) composing pages through it costs more memory and time than the engine's
    // own software compositor, and each window's buffers and compiled shaders stay behind it.
    // The engine composes in software there, as Chromium itself does on such a renderer; a
    // person who names a scene graph backend keeps it.
    if (!g_sharedContext->isValid() || qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    const std::string renderer = RendererOf(*g_sharedContext);
    if (!IsProcessorRenderer(renderer)) return;
    qputenv("QT_QUICK_BACKEND", "software");
    Log("OpenGL draws on the processor here (" + renderer + "): pages compose in software");
}

}  // namespace

bool IsProcessorRenderer(const std::string& renderer) {
    // Mesa's processor drivers; a hardware driver built with LLVM names "LLVM" too.
    const QString name = QString::fromStdString(renderer).toLower();
    return name.startsWith(QLatin1String("llvmpipe")) || name.startsWith(QLatin1String("softpipe")) ||
           name.contains(QLatin1String("software rasterizer")) || name.startsWith(QLatin1String("swr"));
}

// Out of line: the interfaces' type information lives in this library alone, shared with the module.
BrowserView::~BrowserView() = default;
BrowserEngine::~BrowserEngine() = default;

BrowserEngine* Engine() {
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    if (l.engine) return l.engine;
    const std::string path = l.path.empty() ? DefaultPath() : l.path;
    PrepareSharedContext();
    // Bound lazily: the engine's libraries are large, and only what a page uses gets resolved.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        Log("the web engine cannot be opened (" + std::string(why ? why : path) + ")");
        return nullptr;
    }
    auto entry = reinterpret_cast<EngineEntry>(::dlsym(handle, kEngineEntryName));
    BrowserEngine* engine = entry ? entry(kEngineInterfaceVersion) : nullptr;
    if (!engine) {
        // The module stays open: engine code may already have registered itself with Qt.
        Log("the web engine module " + path + " offers no engine of this version");
        return nullptr;
    }
    l.engine = engine;
    return engine;
}

BrowserEngine* OpenedEngine() {
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    return l.engine;
}

void SetEngineModulePath(const CString& path) {
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    l.path = Utf16ToUtf8(path.GetString());
    l.engine = nullptr;
}

CString TrustedCaFile() {
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    return l.trustedCa;
}

void SetTrustedCaFile(const CString& path) {
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    l.trustedCa = path;
}

CString EngineModulePath() {
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    return CString(Utf8ToUtf16(l.path.empty() ? DefaultPath() : l.path));
}

}  // namespace platform::web
