#include "platform/DisplayLoss.h"

#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/DebugOutput.h"
#include "platform/MessageQueue.h"

#ifdef KVZ3_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif
// Last: Xlib's macros (None, Bool, Status, …) reach every header after it.
#ifdef KVZ3_HAVE_XLIB
#include <X11/Xlib.h>
#endif

namespace {

std::function<void(const char*)> g_handler;
// Set once the end has begun: a second report of the loss (Xlib, then the toolkit) finds it.
std::atomic<bool> g_ending{false};
#ifdef KVZ3_HAVE_XCB
std::atomic<xcb_connection_t*> g_connection{nullptr};
#endif
#ifdef KVZ3_HAVE_XLIB
XIOErrorHandler g_toolkitIOHandler = nullptr;
bool g_xlibWatched = false;
#endif

[[noreturn]] void EndForLostDisplay(const char* how) {
    std::fprintf(stderr, "KVZ3: the connection to the display was lost (%s); the program ends.\n", how);
    std::fflush(stderr);
    if (g_handler) g_handler(how);
    // Not exit(): its handlers would destroy the windows, and the toolkit with them, on the dead
    // connection.
    std::fflush(nullptr);
    std::_Exit(platform::kDisplayLostExitCode);
}

#ifdef KVZ3_HAVE_XLIB
// Xlib found the connection broken. On the user-interface thread the program ends here. A loss
// met on another thread, or a call made while the program keeps its things, returns: the exit
// handler below returns too, and every later call on the display does nothing.
int OnXlibIOError(Display*) {
    if (!platform::IsUiThread() || g_ending.exchange(true)) return 0;
    EndForLostDisplay("the X server's connection broke");
}

void OnXlibIOErrorExit(Display*, void*) {}
#endif

}  // namespace

namespace platform {

void SetDisplayLostHandler(std::function<void(const char* how)> handler) { g_handler = std::move(handler); }

namespace detail {

void WatchDisplayConnection() {
#ifdef KVZ3_HAVE_XCB
    if (QGuiApplication::platformName() != u"xcb") return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    g_connection = x11->connection();
    // The toolkit tells a broken connection it finds as a warning, then calls exit().
    InstallToolkitMessageHandler();
#ifdef KVZ3_HAVE_XLIB
    // Xlib calls exit() from its handler of a broken connection (the toolkit's own handler only
    // adds a line before it), and exit() again when a handler returns, unless the display has an
    // exit handler that returns.
    if (Display* display = x11->display()) {
        g_toolkitIOHandler = XSetIOErrorHandler(&OnXlibIOError);
        XSetIOErrorExitHandler(display, &OnXlibIOErrorExit, nullptr);
        g_xlibWatched = true;
    }
#endif
#endif
}

void StopWatchingDisplay() {
#ifdef KVZ3_HAVE_XCB
    g_connection = nullptr;
#endif
#ifdef KVZ3_HAVE_XLIB
    if (g_xlibWatched) XSetIOErrorHandler(g_toolkitIOHandler);
    g_xlibWatched = false;
#endif
}

void NoteToolkitMessage() {
#ifdef KVZ3_HAVE_XCB
    xcb_connection_t* c = g_connection.load();
    if (!c || !IsUiThread() || !xcb_connection_has_error(c) || g_ending.exchange(true)) return;
    EndForLostDisplay("the X11 connection broke");
#endif
}

}  // namespace detail

}  // namespace platform
