#include "platform/Wnd.h"
#include "platform/UpdateRect.h"
#include "platform/WndBusy.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/Headless.h"
#include "platform/Menu.h"
#include "platform/OwnerDraw.h"
#include "platform/MessageQueue.h"
#include "platform/MessageWatch.h"
#include "platform/detail/ControlClass.h"
#include "platform/detail/HandleTable.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/GdiData.h"

#ifdef KVZ3_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

using platform::detail::WndState;
using platform::detail::WndWidget;

namespace {

platform::detail::HandleTable<HWND, WndState>& WindowTable() {
    static auto* table = new platform::detail::HandleTable<HWND, WndState>(0x10000);
    return *table;
}

std::vector<HWND>& TopLevels() {
    static std::vector<HWND> v;
    return v;
}

HWND g_capture = nullptr;

using platform::detail::ToQ;

// An open drop-down list closes when another window takes the activation or the focus, as its
// box loses the focus on Windows. `to` is the widget that takes it.
void CloseDropDownsFor(const QWidget* to) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!platform::detail::IsComboPopup(popup) || (to && (popup == to || popup->isAncestorOf(to)))) return;
    auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
    if (box && to && box->window() == to && to->isWindow()) return;  // its own window coming forward
    if (box) box->hidePopup();
    else popup->close();
}

// Owned windows stay above their owner, as Windows keeps them: raising a top-level window raises
// the visible windows it owns after it, and theirs after them. The list of top-level windows
// keeps the same order (bottom first), which is the stacking where there is no window system.
// Moves a top-level window in the stacking: above `below` (nullptr: to the top), or to the bottom.
void Restack(HWND h, bool toBottom, HWND below = nullptr) {
    auto& tops = TopLevels();
    auto it = std::find(tops.begin(), tops.end(), h);
    if (it == tops.end()) return;
    tops.erase(it);
    if (toBottom) {
        tops.insert(tops.begin(), h);
    } else if (auto at = below ? std::find(tops.begin(), tops.end(), below) : tops.end(); at != tops.end()) {
        tops.insert(at, h);
    } else {
        tops.push_back(h);
    }
}

void RaiseWithOwned(QWidget* win) {
    win->raise();
    if (const HWND h = platform::detail::HwndOfWidget(win)) Restack(h, false);
    std::vector<QWidget*> owned;
    for (QObject* o : win->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && w->isVisible() && platform::detail::HwndOfWidget(w))
            owned.push_back(w);
    for (QWidget* w : owned) RaiseWithOwned(w);
}

// The window that takes the keyboard when `win` is brought forward: a window held by a modal
// dialog hands it to the enabled window it owns on top (the dialog), as a click on it would.
QWidget* ActivationTarget(QWidget* win) {
    if (win->isEnabled()) return win;
    const auto& tops = TopLevels();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        QWidget* w = platform::detail::WidgetOf(*it);
        if (!w || w == win || !w->isVisible() || !w->isEnabled()) continue;
        for (QWidget* o = w->parentWidget(); o; o = o->parentWidget())
            if (o == win) return w;
    }
    return win;
}

// The window the platform made active last.
QPointer<QWidget>& LastActivated() {
    static QPointer<QWidget> w;
    return w;
}

// A window made active is the last active popup of every window that owns it, as Win32 keeps
// it: a box asked for without an owner goes to the window the user is in.
void NoteActivated(const QWidget* win) {
    const HWND h = platform::detail::HwndOfWidget(win);
    WndState* st = platform::detail::StateOf(h);
    if (!st || st->widget != win || (st->style & WS_CHILD)) return;
    for (int depth = 0; st && depth < 32; ++depth) {
        st->lastActivePopup = h;
        st = (st->style & WS_CHILD) ? nullptr : platform::detail::StateOf(st->parent);
    }
}

// Win32 moves the activation at once, for the keys typed next too; the toolkit waits for the
// window system's word (on X, a round trip later), so a key that opened a window still counted
// the window behind as the active one.
//
// The request goes to the window system even when the toolkit still counts the window as active:
// a press on another of our windows has asked the window system to focus that one before the
// toolkit heard of it, and when the press hides that window at once (a palette's close box), the
// X server hands its focus to the root window, not back; no window then took the keys.
void Activate(QWidget* win) {
    if (QWindow* handle = win->windowHandle(); handle && win->isVisible() && !(handle->flags() & Qt::WindowDoesNotAcceptFocus))
        handle->requestActivate();
    else
        win->activateWindow();
    if (!win->isVisible()) return;
    QApplication::setActiveWindow(win);
    LastActivated() = win;
    NoteActivated(win);
}

// A window held by a modal box takes no activation, as on Windows: a click on it (or the window
// manager's activation) brings the box forward with the keyboard. The window system heard of the
// held window's activation, or is about to, so the box's is asked of it again.
void KeepWithBox(QWidget* held) {
    QWidget* box = ActivationTarget(held);
    if (box == held) return;
    RaiseWithOwned(held);
    Activate(box);
}

// The activation of a window hidden (or destroyed) while active goes to its owner, as on Win32.
// The toolkit leaves that to the window manager: without one (an X server on its own) no window
// was active after a dialog closed, and the main window's hot keys stopped until it was clicked.
class OwnerTakesActivation : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The window manager's activation (a click on a window) counts as the platform's does.
        // A window held by a modal box hands it to the box, as Windows does.
        if (e->type() == QEvent::WindowActivate && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            auto* win = static_cast<QWidget*>(o);
            if (win->isEnabled()) NoteActivated(win);
            else KeepWithBox(win);
        }
        // A press in a window that is not the focused one: the toolkit has asked the window system
        // to activate that window before handing the press over. A window that hides at that
        // press (a palette's close box) was the active one for the keys that follow. A press on a
        // window held by a modal box leaves the keys with the box (a window manager may have
        // focused the held window already).
        if (e->type() == QEvent::MouseButtonPress && o->isWidgetType()) {
            QWidget* win = static_cast<QWidget*>(o)->window();
            QWindow* handle = win ? win->windowHandle() : nullptr;
            if (handle && win->windowType() != Qt::Popup && win->windowType() != Qt::ToolTip &&
                !(handle->flags() & Qt::WindowDoesNotAcceptFocus)) {
                if (!win->isEnabled()) KeepWithBox(win);
                else if (handle != QGuiApplication::focusWindow()) LastActivated() = win;
            }
        }
        if (e->type() != QEvent::Hide || e->spontaneous() || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return false;
        // Active in the window system's word, or by the platform's, which it has not had yet.
        const bool active = (w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle()) || LastActivated() == w;
        if (!active) return false;
        LastActivated() = nullptr;
        QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        while (owner && (!owner->isVisible() || owner->isMinimized()))
            owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
        if (owner) Activate(ActivationTarget(owner));
        return false;
    }
};

// The kind of top-level window the toolkit makes. An owned window is a dialog to the window
// system: an X window manager keeps a window above the one it is transient for only when it is a
// dialog (or a tool window), the way Windows keeps an owned window above its owner; a normal
// window gets no WM_TRANSIENT_FOR at all, so a click on the owner covered its boxes. An
// application window is a window of its own whoever owns it (the mini window, the disclaimer);
// a tool window is a utility window.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle, bool owned) {
    const bool app = (exStyle & WS_EX_APPWINDOW) != 0;
    Qt::WindowFlags flags = app ? Qt::Window : (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : owned ? Qt::Dialog : Qt::Window;
    const bool frameless = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
    if (frameless) flags |= Qt::FramelessWindowHint;
    // A frame has the buttons its styles ask for and no others (the toolkit would give a window
    // of its own all three): the window manager reads them from the hints the toolkit writes.
    if (!frameless) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Whether a taskbar lists the window, by the rules of the Windows taskbar: an application window
// always, a tool window never, any other window when nobody owns it.
bool HasTaskbarButton(DWORD exStyle, bool owned) {
    if (exStyle & WS_EX_APPWINDOW) return true;
    if (exStyle & WS_EX_TOOLWINDOW) return false;
    return !owned;
}

#ifdef KVZ3_HAVE_XCB
xcb_atom_t XAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The X connection a window with a native window lives on; null off X (offscreen, Wayland).
xcb_connection_t* XConnectionOf(const QWidget* w) {
    if (QGuiApplication::platformName() != u"xcb" || !w->windowHandle()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A window a window manager frames and lists: neither a popup, a tip nor the desktop.
bool FramedByTheWindowManager(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}
#endif

// A taskbar of the X desktop leaves out a window whose _NET_WM_STATE holds
// _NET_WM_STATE_SKIP_TASKBAR; the toolkit names no such state itself. It is written on the window
// before it maps (the toolkit keeps states it does not know when it maps the window), and asked of
// the window manager while it shows.
void TellTaskbar(QWidget* w, bool listed) {
    w->setProperty("kvz3SkipTaskbar", !listed);
#ifdef KVZ3_HAVE_XCB
    xcb_connection_t* c = XConnectionOf(w);
    if (!c) return;
    const xcb_atom_t state = XAtom(c, "_NET_WM_STATE"), skip = XAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
    const auto window = static_cast<xcb_window_t>(w->windowHandle()->winId());
    if (w->isVisible()) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = state;
        ev.data.data32[0] = listed ? 0 : 1;  // _NET_WM_STATE_REMOVE, _NET_WM_STATE_ADD
        ev.data.data32[1] = skip;
        ev.data.data32[3] = 1;  // a normal application asks
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    } else {
        std::vector<xcb_atom_t> atoms;
        if (xcb_get_property_reply_t* reply =
                xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
            if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
                const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        const bool had = std::find(atoms.begin(), atoms.end(), skip) != atoms.end();
        if (had == !listed) return;
        if (listed) atoms.erase(std::remove(atoms.begin(), atoms.end(), skip), atoms.end());
        else atoms.push_back(skip);
        if (atoms.empty()) xcb_delete_property(c, window, state);
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                                atoms.data());
    }
    xcb_flush(c);
#endif
}

// What a window manager lets the user do with the window (_MOTIF_WM_HINTS on X): a window without a
// sizing frame is not resized by it, and one without a maximise box is not maximised (a box made
// as large as the screen, empty around its few controls). A window that can be maximised keeps its
// resizing, which maximising needs. A box or dialog without a minimise box is not minimised on its
// own (it goes with its owner); a window of its own keeps what the toolkit chose, as it may be
// minimised by its own drawn button. The frame's other decorations stay the toolkit's.
void TellWindowFunctions(QWidget* w, DWORD style, DWORD exStyle) {
#ifdef KVZ3_HAVE_XCB
    xcb_connection_t* c = FramedByTheWindowManager(w) ? XConnectionOf(w) : nullptr;
    if (!c) return;
    const xcb_atom_t hints = XAtom(c, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE) return;
    enum : std::uint32_t { kFunctions = 1, kDecorations = 2 };
    enum : std::uint32_t { kFuncAll = 1, kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32 };
    enum : std::uint32_t { kDecorAll = 1, kDecorResizeH = 4, kDecorMinimize = 32, kDecorMaximize = 64 };
    std::uint32_t data[5] = {0, 0, 0, 0, 0};
    const auto window = static_cast<xcb_window_t>(w->windowHandle()->winId());
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, hints, hints, 0, 5), nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 20)
            std::memcpy(data, xcb_get_property_value(reply), sizeof data);
        std::free(reply);
    }
    const bool maximise = (style & WS_MAXIMIZEBOX) != 0;
    const bool resize = maximise || (style & WS_THICKFRAME) != 0;
    const bool box = w->parentWidget() && !(exStyle & WS_EX_APPWINDOW);
    const bool minimise = (style & WS_MINIMIZEBOX) != 0;
    std::uint32_t functions = (data[0] & kFunctions) ? data[1] : kFuncAll;
    if (functions & kFuncAll) functions = kFuncResize | kFuncMove | kFuncMinimize | kFuncMaximize | kFuncClose;
    functions &= ~(kFuncResize | kFuncMaximize);
    if (resize) functions |= kFuncResize;
    if (maximise) functions |= kFuncMaximize;
    if (box) functions = minimise ? functions | kFuncMinimize : functions & ~kFuncMinimize;
    std::uint32_t decorations = data[2];
    if ((data[0] & kDecorations) && !(decorations & kDecorAll)) {
        if (!resize) decorations &= ~kDecorResizeH;
        if (!maximise) decorations &= ~kDecorMaximize;
        if (box && !minimise) decorations &= ~kDecorMinimize;
    }
    const std::uint32_t wanted[5] = {data[0] | kFunctions, functions, decorations, data[3], data[4]};
    if (std::memcmp(wanted, data, sizeof data) == 0) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, hints, hints, 32, 5, wanted);
    xcb_flush(c);
#else
    (void)w;
    (void)style;
    (void)exStyle;
#endif
}

#ifdef KVZ3_HAVE_XCB
// The name the running X window manager gives itself (its check window's _NET_WM_NAME), or empty.
std::string WindowManagerName(xcb_connection_t* c) {
    const xcb_atom_t check = XAtom(c, "_NET_SUPPORTING_WM_CHECK"), name = XAtom(c, "_NET_WM_NAME"), utf8 = XAtom(c, "UTF8_STRING");
    const auto windowOf = [c, check](xcb_window_t w) {
        xcb_window_t out = XCB_NONE;
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, check, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
            if (r->format == 32 && xcb_get_property_value_length(r) >= 4) std::memcpy(&out, xcb_get_property_value(r), sizeof out);
            std::free(r);
        }
        return out;
    };
    const xcb_window_t wm = windowOf(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
    if (wm == XCB_NONE || windowOf(wm) != wm) return {};
    std::string out;
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, wm, name, utf8, 0, 64), nullptr)) {
        out.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
    }
    return out;
}
#endif

// Openbox draws its minimise and maximise buttons on every titled normal or dialog window and
// offers minimising whatever _MOTIF_WM_HINTS say; it takes them away from a toolbar's kind of
// window only. A box or dialog there without either box is named that kind first (its dialog kind
// after it), so it is offered neither: minimising it would minimise the whole program with it.
void TellWindowKind(QWidget* w, DWORD style, DWORD exStyle) {
#ifdef KVZ3_HAVE_XCB
    xcb_connection_t* c = FramedByTheWindowManager(w) ? XConnectionOf(w) : nullptr;
    if (!c) return;
    const xcb_atom_t kind = XAtom(c, "_NET_WM_WINDOW_TYPE"), toolbar = XAtom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (kind == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE) return;
    const auto window = static_cast<xcb_window_t>(w->windowHandle()->winId());
    std::vector<xcb_atom_t> kinds;
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, kind, XCB_ATOM_ATOM, 0, 16), nullptr)) {
        if (r->type == XCB_ATOM_ATOM && r->format == 32) {
            const auto* d = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            kinds.assign(d, d + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
    }
    const bool box = w->parentWidget() && !(exStyle & WS_EX_APPWINDOW) && !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    const bool want = box && WindowManagerName(c) == "Openbox";
    const bool has = !kinds.empty() && kinds.front() == toolbar;
    if (want == has) return;
    if (want) kinds.insert(kinds.begin(), toolbar);
    else kinds.erase(kinds.begin());
    if (kinds.empty()) xcb_delete_property(c, window, kind);
    else xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, kind, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(kinds.size()), kinds.data());
    xcb_flush(c);
#else
    (void)w;
    (void)style;
    (void)exStyle;
#endif
}

// The window system is told the owner before an owned window maps: a window manager reads
// WM_TRANSIENT_FOR when the window appears. The toolkit names it only when the owner had a
// window of its own as the owned one got its own, and keeps it from then on. An application
// window stands above nobody, and is told whether a taskbar lists it.
void TellWindowSystem(QWidget* w) {
    if (!w->isWindow()) return;
    const WndState* st = platform::detail::StateOf(platform::detail::HwndOfWidget(w));
    const DWORD exStyle = st ? st->exStyle : 0;
    if (!w->windowHandle()) w->createWinId();
    if (!w->parentWidget() || (exStyle & WS_EX_APPWINDOW)) {
        if (QWindow* h = w->windowHandle(); h && h->transientParent()) h->setTransientParent(nullptr);
    } else {
        QWidget* owner = w->parentWidget()->window();
        if (!owner->windowHandle()) owner->createWinId();
        if (QWindow* h = w->windowHandle(); h && owner->windowHandle() && h->transientParent() != owner->windowHandle())
            h->setTransientParent(owner->windowHandle());
    }
    TellTaskbar(w, HasTaskbarButton(exStyle, w->parentWidget() != nullptr));
    TellWindowFunctions(w, st ? st->style : 0, exStyle);
    TellWindowKind(w, st ? st->style : 0, exStyle);
}

void WatchOwnerActivation() {
    static QPointer<QObject> filter;
    if (filter || !qApp) return;
    filter = new OwnerTakesActivation(qApp);
    qApp->installEventFilter(filter);
    // The platform's word on the active window holds until the window system's comes: once the
    // window system has focused that window, or the user has moved on to another program, a
    // window pressed or activated long ago that hides is no longer the active one, and the owner
    // it would hand the keys to must not come forward over the other program.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, filter, [](QWindow* now) {
        QWidget* last = LastActivated();
        if (!now || (last && last->windowHandle() == now)) LastActivated() = nullptr;
    });
}

}  // namespace

namespace platform::detail {

WndState* StateOf(HWND hwnd) { return hwnd ? WindowTable().Get(hwnd) : nullptr; }

WndWidget* WidgetOf(HWND hwnd) {
    WndState* st = StateOf(hwnd);
    return st ? st->widget.data() : nullptr;
}

HWND HwndOfWidget(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (auto* ww = qobject_cast<const WndWidget*>(w)) {
            if (ww->Hwnd()) return ww->Hwnd();
        }
    }
    return nullptr;
}

// The handled-message watcher (user-interface thread only).
platform::MessageWatch& HandledWatch() {
    static platform::MessageWatch watch;
    return watch;
}

LRESULT CallWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* defaultReached) {
    WndState* st = StateOf(hwnd);
    if (!st || !st->wnd) return 0;
    const MSG saved = st->current;
    const bool savedDefault = st->defaultReached;
    st->current = MSG{hwnd, msg, w, l, 0, POINT{0, 0}};
    st->defaultReached = false;
    LRESULT r = st->wnd->WindowProc(msg, w, l);
    // The handler may have destroyed (and deleted) the window.
    if (WndState* again = StateOf(hwnd)) {
        if (defaultReached) *defaultReached = again->defaultReached;
        again->current = saved;
        again->defaultReached = savedDefault;
    } else if (defaultReached) {
        *defaultReached = false;
    }
    if (HandledWatch()) HandledWatch()(hwnd, msg, w, l);
    return r;
}

bool DeliverInput(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* defaultReached) {
    MSG m{hwnd, msg, w, l, 0, POINT{0, 0}};
    GetCursorPos(&m.pt);
    if (PreTranslate(&m)) {
        if (defaultReached) *defaultReached = false;
        return true;
    }
    bool reached = false;
    CallWndProc(m.hwnd, m.message, m.wParam, m.lParam, &reached);
    if (defaultReached) *defaultReached = reached;
    return !reached;
}

void KillAllTimers(WndState* st) {
    for (auto& [id, t] : st->timers) {
        t->stop();
        t->deleteLater();
    }
    st->timers.clear();
}

}  // namespace platform::detail

platform::MessageWatch platform::SetMessageWatch(MessageWatch watch) {
    MessageWatch old = std::move(detail::HandledWatch());
    detail::HandledWatch() = std::move(watch);
    return old;
}

BOOL platform::WalkPreTranslateTree(MSG* msg) {
    HWND h = msg ? msg->hwnd : nullptr;
    while (h) {
        WndState* st = platform::detail::StateOf(h);
        if (!st || !st->wnd) return FALSE;
        const bool topLevel = !(st->style & WS_CHILD);
        HWND parent = st->parent;
        if (st->wnd->PreTranslateMessage(msg)) return TRUE;
        if (topLevel) break;
        h = parent;
    }
    return FALSE;
}

// ---- CWnd ------------------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd && IsWindow(m_hWnd)) {
        if (WndState* st = platform::detail::StateOf(m_hWnd)) st->ownsObject = false;
        ::DestroyWindow(m_hWnd);
    }
    delete m_state;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    WndState* st = platform::detail::StateOf(hWnd);
    return st ? st->wnd : nullptr;
}

platform::detail::WndWidget* CWnd::CreateWidget(QWidget* parent) {
    // A standard control class makes its own widget, whatever object creates the window.
    if (WndState* st = platform::detail::StateOf(m_hWnd))
        if (const auto* cls = platform::detail::FindControlClass(st->className)) return cls->make(m_hWnd, parent, st);
    return new WndWidget(m_hWnd, parent, Qt::WindowFlags());
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void*) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, LPVOID param) {
    if (m_hWnd) return FALSE;  // already created
    if (!platform::IsUiThread()) return FALSE;
    if ((style & WS_CHILD) && !IsWindow(parent)) return FALSE;
    if (parent && !IsWindow(parent)) parent = nullptr;

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hMenu = idOrMenu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!PreCreateWindow(cs)) return FALSE;
    style = static_cast<DWORD>(cs.style);
    exStyle = cs.dwExStyle;

    delete m_state;
    m_state = new WndState;
    WndState* st = m_state;
    st->wnd = this;
    st->style = style & ~WS_VISIBLE;
    st->exStyle = exStyle;
    st->parent = parent;
    st->className = CString(cs.lpszClass ? cs.lpszClass : u"");
    st->text = CString(cs.lpszName ? cs.lpszName : u"");
    st->id = (style & WS_CHILD) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(idOrMenu)) : 0;
    if (!(style & WS_CHILD) && idOrMenu) st->menu = CMenu::FromHandle(idOrMenu);

    WndWidget* parentWidget = platform::detail::WidgetOf(parent);
    Qt::WindowFlags flags;
    QWidget* qparent = parentWidget;
    if (!(style & WS_CHILD)) flags = TopLevelFlags(style, exStyle, qparent != nullptr);
    m_hWnd = WindowTable().Add(st);
    st->hwnd = m_hWnd;
    WatchOwnerActivation();
    WndWidget* w = CreateWidget(qparent);
    w->setWindowFlags(flags);
    if (qparent && w->parentWidget() != qparent) w->setParent(qparent, flags);
    st->widget = w;
    w->hide();  // children of Qt widgets show with their parent unless hidden explicitly
    w->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    w->setWindowTitle(ToQ(cs.lpszName));
    if (style & WS_DISABLED) w->setEnabled(false);
    // Qt disables a new widget under a disabled parent; a window owned by a disabled window (a
    // prompt opened while a modal dialog holds its owner) takes input as on Win32.
    else if (!(style & WS_CHILD) && qparent && !qparent->isEnabled()) w->setEnabled(true);
    if (style & WS_CHILD) {
        if (WndState* ps = platform::detail::StateOf(parent)) ps->children.push_back(m_hWnd);
    } else {
        TopLevels().push_back(m_hWnd);
    }

    const HWND self = m_hWnd;
    if (const auto* cls = platform::detail::FindControlClass(st->className); cls && cls->created) {
        cls->created(self);
        if (!IsWindow(self)) return FALSE;
    }
    const LRESULT created = platform::detail::CallWndProc(self, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!IsWindow(self)) return FALSE;
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    platform::detail::NotifyGeometryChange(self);
    if (IsWindow(self) && (style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return IsWindow(self);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow() {
    const HWND self = m_hWnd;
    WndState* st = platform::detail::StateOf(self);
    if (!st || st->destroying) return FALSE;
    st->destroying = true;
    if (g_capture == self) ReleaseCapture();
    platform::detail::KillAllTimers(st);
    if (WndWidget* w = st->widget) w->hide();
    platform::detail::CallWndProc(self, WM_DESTROY, 0, 0);
    // Children (and owned top-level windows) go before their parent is gone.
    std::vector<HWND> kids = st->children;
    for (HWND k : kids) ::DestroyWindow(k);
    std::vector<HWND> owned;
    WindowTable().ForEach([&](HWND h, WndState* s) {
        if (s->parent == self && !(s->style & WS_CHILD)) owned.push_back(h);
    });
    for (HWND k : owned) ::DestroyWindow(k);
    platform::detail::CallWndProc(self, WM_NCDESTROY, 0, 0);
    platform::detail::WakeLoops();  // a modal loop of this window (or waiting on it) may end now
    return TRUE;
}

namespace platform::detail {

void DestroyRemainingWindows() {
    // The newest first, as owned windows come after their owners; each destroy takes its own
    // owned windows along, so the list is read again after every one.
    while (!TopLevels().empty()) {
        const HWND h = TopLevels().back();
        const std::size_t before = TopLevels().size();
        if (!::DestroyWindow(h) && TopLevels().size() == before && !TopLevels().empty() && TopLevels().back() == h)
            TopLevels().pop_back();  // a window being destroyed already: leave it to its own end
    }
}

}  // namespace platform::detail

void CWnd::OnNcDestroy() {
    const HWND self = m_hWnd;
    WndState* st = platform::detail::StateOf(self);
    if (!st) return;
    if (WndState* ps = platform::detail::StateOf(st->parent)) {
        auto& v = ps->children;
        v.erase(std::remove(v.begin(), v.end(), self), v.end());
    }
    auto& tops = TopLevels();
    tops.erase(std::remove(tops.begin(), tops.end(), self), tops.end());
    WindowTable().Remove(self);
    platform::detail::CancelLeaveTracking(nullptr);
    if (WndWidget* w = st->widget) {
        w->Detach();
        w->hide();
        w->deleteLater();
    }
    st->widget = nullptr;
    const bool owns = st->ownsObject;
    m_hWnd = nullptr;
    PostNcDestroy();
    if (owns) delete this;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::Default() {
    if (!m_state) return 0;
    const MSG m = m_state->current;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = DispatchMapEntry(platform::MapKind::ReflectCmd, HIWORD(wParam), 0, wParam, lParam, &r);
    } else if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr) handled = DispatchMapEntry(platform::MapKind::ReflectNotify, hdr->code, 0, wParam, lParam, &r);
    }
    if (handled && pResult) *pResult = r;
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        CWnd* child = FromHandle(control);
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
        if (!IsWindow(m_hWnd)) return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    if (CWnd* child = FromHandle(hdr->hwndFrom)) {
        if (child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    }
    platform::NotifyInfo info{hdr, pResult};
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), CN_NOTIFY, &info, nullptr);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT nr = 0;
        if (OnNotify(wParam, lParam, &nr)) {
            *pResult = nr;
            return TRUE;
        }
        return FALSE;
    }
    if (DispatchMapMessage(message, wParam, lParam, &r)) {
        *pResult = r;
        return TRUE;
    }
    const CPoint pt(lParam);
    switch (message) {
    case WM_CREATE: r = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_NCDESTROY: OnNcDestroy(); break;
    case WM_PAINT: OnPaint(); break;
    case WM_ERASEBKGND: r = OnEraseBkgnd(reinterpret_cast<CDC*>(wParam)); break;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_TIMER: OnTimer(wParam); break;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), pt); break;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), pt); break;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wParam), pt); break;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), pt); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(static_cast<UINT>(wParam), pt); break;
    case WM_MBUTTONDOWN: OnMButtonDown(static_cast<UINT>(wParam), pt); break;
    case WM_MBUTTONUP: OnMButtonUp(static_cast<UINT>(wParam), pt); break;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), pt); break;
    case WM_MOUSEWHEEL:
        r = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), pt);
        break;
    case WM_MOUSELEAVE: OnMouseLeave(); break;
    case WM_MOUSEHOVER: OnMouseHover(static_cast<UINT>(wParam), pt); break;
    case WM_SETCURSOR:
        r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_NCHITTEST: r = OnNcHitTest(pt); break;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_CHAR: OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam))); break;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam))); break;
    case WM_CLOSE: OnClose(); break;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
        break;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
        break;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); break;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        break;
    case 0x0132:  // WM_CTLCOLORMSGBOX ... WM_CTLCOLORSTATIC
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case 0x0137:
    case WM_CTLCOLORSTATIC:
        r = reinterpret_cast<LRESULT>(OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                                 FromHandle(reinterpret_cast<HWND>(lParam)), message - 0x0132));
        break;
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        r = TRUE;
        break;
    case WM_MEASUREITEM:
        OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        r = TRUE;
        break;
    case WM_COPYDATA:
        r = OnCopyData(FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<void*>(lParam));
        break;
    default: return FALSE;
    }
    *pResult = r;
    return TRUE;
}

// Handler defaults: hand the message on.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, void*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* dis) {
    if (dis && dis->CtlType != ODT_MENU) {
        CWnd* ctl = FromHandle(dis->hwndItem);
        if (ctl && ctl != this && ctl->ReflectDrawItem(dis)) return;
    }
    Default();
}

void CWnd::OnMeasureItem(int, MEASUREITEMSTRUCT* mis) {
    if (mis && mis->CtlType != ODT_MENU) {
        CWnd* ctl = GetDlgItem(static_cast<int>(mis->CtlID));
        if (ctl && ctl->ReflectMeasureItem(mis)) return;
    }
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (wnd && wnd != this) {
        const HWND self = m_hWnd;
        if (HBRUSH b = wnd->ReflectCtlColor(dc, ctlColor)) return b;
        if (!IsWindow(self)) return nullptr;
    }
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return 0;
    st->defaultReached = true;
    if (st->classProc) {
        const auto proc = st->classProc;  // the window may go away inside
        bool handled = false;
        const LRESULT r = proc(message, wParam, lParam, handled);
        if (handled) return r;
        st = platform::detail::StateOf(m_hWnd);
        if (!st) return r;
        st->defaultReached = true;
    }
    WndWidget* w = st->widget;
    switch (message) {
    case WM_CLOSE: DestroyWindow(); return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window the key was typed in, as its close box does; where a window
        // manager runs it takes the key first and asks the same.
        if (wParam == VK_F1 + 3 && (lParam & (LPARAM{1} << 29))) {
            HWND top = m_hWnd;
            for (WndState* s = st; s && (s->style & WS_CHILD) && s->parent; s = platform::detail::StateOf(top)) top = s->parent;
            if (::IsWindowEnabled(top)) ::PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        return 0;
    case WM_SETTEXT:
        st->text = CString(reinterpret_cast<LPCWSTR>(lParam) ? reinterpret_cast<LPCWSTR>(lParam) : u"");
        if (w && !(st->style & WS_CHILD)) w->setWindowTitle(QString::fromUtf16(st->text.GetString()));
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPWSTR>(lParam);
        const int max = static_cast<int>(wParam);
        if (!buf || max <= 0) return 0;
        const int n = std::min(max - 1, st->text.GetLength());
        std::copy(st->text.GetString(), st->text.GetString() + n, buf);
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: return st->text.GetLength();
    case WM_SETICON: {
        // The desktop shows a top-level window's icon in its task bar and switcher; the picture
        // is copied, so the caller keeps its icon.
        const HICON old = st->icons[wParam == ICON_BIG ? 1 : 0];
        const auto icon = reinterpret_cast<HICON>(lParam);
        st->icons[wParam == ICON_BIG ? 1 : 0] = icon;
        if (w && !(st->style & WS_CHILD)) {
            const auto bmp = platform::gdi::LookupAs<platform::gdi::BitmapData>(static_cast<HGDIOBJ>(icon), platform::gdi::Kind::Bitmap);
            if (bmp && !bmp->image.isNull()) w->setWindowIcon(QIcon(QPixmap::fromImage(bmp->image)));
            else if (!icon) w->setWindowIcon(QIcon());
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_NCHITTEST: {
        RECT rc;
        GetWindowRect(&rc);
        return ::PtInRect(&rc, CPoint(lParam)) ? HTCLIENT : HTNOWHERE;
    }
    case WM_SETCURSOR: {
        // The parent gets the first say, as on Windows.
        if ((st->style & WS_CHILD) && st->parent) {
            if (::SendMessage(st->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
            st = platform::detail::StateOf(m_hWnd);
            if (!st) return TRUE;
            w = st->widget;
        }
        if (LOWORD(lParam) == HTCLIENT && w) {
            w->unsetCursor();
            if (QWidget* in = w->Inner()) in->unsetCursor();
        }
        // An edge the window answered for sizing shows the sizing arrows, as the system does.
        if (w && !(st->style & WS_CHILD)) {
            const int hit = static_cast<SHORT>(LOWORD(lParam));
            Qt::CursorShape shape = Qt::ArrowCursor;
            switch (hit) {
            case HTLEFT: case HTRIGHT: shape = Qt::SizeHorCursor; break;
            case HTTOP: case HTBOTTOM: shape = Qt::SizeVerCursor; break;
            case HTTOPLEFT: case HTBOTTOMRIGHT: shape = Qt::SizeFDiagCursor; break;
            case HTTOPRIGHT: case HTBOTTOMLEFT: shape = Qt::SizeBDiagCursor; break;
            default: return FALSE;
            }
            w->setCursor(shape);
            if (QWidget* in = w->Inner()) in->setCursor(shape);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEWHEEL:
        if ((st->style & WS_CHILD) && st->parent) return ::SendMessage(st->parent, message, wParam, lParam);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: ::PostMessage(m_hWnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return 0;
        default: return 0;
        }
    default: return 0;
    }
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return m_hWnd ? ::PostMessage(m_hWnd, message, wParam, lParam) : FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return;
    std::vector<HWND> kids = st->children;
    for (HWND k : kids) {
        ::SendMessage(k, message, wParam, lParam);
        if (deep)
            if (CWnd* c = FromHandle(k)) c->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* newParent) {
    return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : nullptr));
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    WndState* st = platform::detail::StateOf(h);
    while (st && (st->style & WS_CHILD) && st->parent) {
        h = st->parent;
        st = platform::detail::StateOf(h);
    }
    return FromHandle(h);
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int id) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return 0;
    const int old = static_cast<int>(st->id);
    st->id = static_cast<UINT>(id);
    return old;
}
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return FALSE;
    const DWORD old = GetStyle();
    const DWORD now = (old & ~remove) | add;
    if (now == old) return FALSE;
    if ((now ^ old) & WS_VISIBLE) ShowWindow((now & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
    if ((now ^ old) & WS_DISABLED) EnableWindow(!(now & WS_DISABLED));
    st = platform::detail::StateOf(m_hWnd);
    if (st) st->style = now & ~WS_VISIBLE & ~WS_DISABLED;
    // A top-level that takes its caption off (a skinned dialog drawing its own) loses the system's
    // frame with it, and gets it back with the caption; the frame's buttons follow the boxes.
    constexpr DWORD kFrameStyles = WS_CAPTION | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    constexpr Qt::WindowFlags kFrameFlags = Qt::FramelessWindowHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    if (WndWidget* w = st ? st->widget : nullptr; w && !(now & WS_CHILD) && ((now ^ old) & kFrameStyles)) {
        const Qt::WindowFlags flags = TopLevelFlags(now, st->exStyle, w->parentWidget() != nullptr);
        if ((flags ^ w->windowFlags()) & kFrameFlags) {
            const bool shown = w->isVisible();
            const QRect at = w->geometry();
            w->setWindowFlags(flags);  // hides a shown window
            w->setGeometry(at);
            if (shown) {
                TellWindowFunctions(w, st->style, st->exStyle);
                TellWindowKind(w, st->style, st->exStyle);
                w->show();
            }
        }
    }
    // What the window manager offers follows the sizing frame and the boxes.
    if (WndWidget* w = st ? st->widget : nullptr; w && !(now & WS_CHILD) && ((now ^ old) & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
        TellWindowFunctions(w, st->style, st->exStyle);
    return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return FALSE;
    const DWORD old = st->exStyle;
    st->exStyle = (old & ~remove) | add;
    // The window system hears of a change of kind (an application, tool or topmost window): a
    // window manager reads it as the window maps, so a shown window maps anew.
    if (WndWidget* w = st->widget; w && !(st->style & WS_CHILD) && ((old ^ st->exStyle) & (WS_EX_TOPMOST | WS_EX_APPWINDOW | WS_EX_TOOLWINDOW))) {
        const Qt::WindowFlags flags = TopLevelFlags(st->style, st->exStyle, w->parentWidget() != nullptr);
        const bool vis = w->isVisible();
        if (flags != w->windowFlags()) {
            const QRect at = w->geometry();
            w->setWindowFlags(flags);  // hides a shown window
            w->setGeometry(at);
        }
        if (vis) {
            TellWindowSystem(w);
            w->show();
        }
    }
    return old != st->exStyle;
}
CString CWnd::GetClassName() const {
    WndState* st = platform::detail::StateOf(m_hWnd);
    return st ? st->className : CString();
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, width, height, repaint); }
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND after = insertAfter ? insertAfter->m_hWnd : nullptr;
    if (insertAfter == reinterpret_cast<const CWnd*>(HWND_TOPMOST)) after = HWND_TOPMOST;
    if (insertAfter == reinterpret_cast<const CWnd*>(HWND_NOTOPMOST)) after = HWND_NOTOPMOST;
    if (insertAfter == reinterpret_cast<const CWnd*>(HWND_BOTTOM)) after = HWND_BOTTOM;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(LPRECT rect) const {
    if (!rect) return;
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const {
    if (!rect) return;
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}
void CWnd::CenterWindow(CWnd* alternateOwner) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return;
    CRect me;
    GetWindowRect(&me);
    CRect area;
    CWnd* owner = alternateOwner ? alternateOwner : FromHandle(st->parent);
    if ((st->style & WS_CHILD) && owner) {
        owner->GetClientRect(&area);
    } else if (owner && owner->IsWindowVisible()) {
        owner->GetWindowRect(&area);
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        area = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    const int x = area.left + (area.Width() - me.Width()) / 2;
    const int y = area.top + (area.Height() - me.Height()) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::FindWindow(LPCWSTR className, LPCWSTR windowName) { return FromHandle(::FindWindowW(className, windowName)); }
CWnd* CWnd::WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::RedrawWindow(LPCRECT update, CRgn* region, UINT flags) { return ::RedrawWindow(m_hWnd, update, region, flags); }
void CWnd::SetRedraw(BOOL redraw) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return;
    st->redraw = redraw != FALSE;
    if (WndWidget* w = st->widget) w->setUpdatesEnabled(st->redraw);
}

void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL bigIcon) const {
    const WndState* st = platform::detail::StateOf(m_hWnd);
    return st ? st->icons[bigIcon ? 1 : 0] : nullptr;
}
int CWnd::GetWindowText(LPWSTR buf, int max) const { return ::GetWindowTextW(m_hWnd, buf, max); }
void CWnd::GetWindowText(CString& text) const {
    const int n = GetWindowTextLength();
    std::u16string buf(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
    text = CString(buf.c_str(), std::max(got, 0));
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

CMenu* CWnd::GetMenu() const {
    WndState* st = platform::detail::StateOf(m_hWnd);
    return st ? st->menu : nullptr;
}
BOOL CWnd::SetMenu(CMenu* menu) {
    WndState* st = platform::detail::StateOf(m_hWnd);
    if (!st) return FALSE;
    st->menu = menu;
    return TRUE;
}

QWidget* CWnd::GetQWidget() const { return platform::detail::WidgetOf(m_hWnd); }

// ---- free functions ----------------------------------------------------------------------------

namespace {
// Owner of windows made through CreateWindowEx: the object dies with its window.
class PlainWnd : public CWnd {};
}  // namespace

BOOL IsWindow(HWND hWnd) { return hWnd && WindowTable().Contains(hWnd); }

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU idOrMenu, HINSTANCE, LPVOID param) {
    auto* w = new PlainWnd;
    if (!w->CreateEx(exStyle, className, windowName, style, x, y, cx, cy, parent, idOrMenu, param)) {
        delete w;
        return nullptr;
    }
    if (WndState* st = platform::detail::StateOf(w->m_hWnd)) st->ownsObject = true;
    return w->m_hWnd;
}

BOOL DestroyWindow(HWND hWnd) {
    CWnd* w = CWnd::FromHandle(hWnd);
    return w ? w->DestroyWindow() : FALSE;
}

bool IsWindowInHandler(HWND hWnd) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st) return false;
    // CallWndProc marks the message in progress and puts back the one before when it returns.
    if (st->current.hwnd) return true;
    for (HWND child : st->children)
        if (IsWindowInHandler(child)) return true;
    return false;
}

HWND GetParent(HWND hWnd) {
    WndState* st = platform::detail::StateOf(hWnd);
    return st && IsWindow(st->parent) ? st->parent : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    WndState* st = platform::detail::StateOf(child);
    if (!st || (newParent && !IsWindow(newParent)) || child == newParent) return nullptr;
    const HWND old = st->parent;
    if (WndState* ps = platform::detail::StateOf(old)) {
        auto& v = ps->children;
        v.erase(std::remove(v.begin(), v.end(), child), v.end());
    }
    auto& tops = TopLevels();
    tops.erase(std::remove(tops.begin(), tops.end(), child), tops.end());
    st->parent = newParent;
    WndWidget* w = st->widget;
    if (newParent && (st->style & WS_CHILD)) {
        platform::detail::StateOf(newParent)->children.push_back(child);
    } else {
        tops.push_back(child);
    }
    if (w) {
        const bool vis = !w->isHidden();
        const QRect g = w->geometry();
        Qt::WindowFlags flags = w->windowFlags();
        if (!(st->style & WS_CHILD)) flags = TopLevelFlags(st->style, st->exStyle, newParent != nullptr);
        w->setParent(platform::detail::WidgetOf(newParent), flags);
        w->setGeometry(g);
        if (vis) {
            TellWindowSystem(w);
            w->show();
        }
    }
    return old ? old : reinterpret_cast<HWND>(0);
}

HWND GetDlgItem(HWND hDlg, int id) {
    WndState* st = platform::detail::StateOf(hDlg);
    if (!st) return nullptr;
    for (HWND k : st->children) {
        WndState* ks = platform::detail::StateOf(k);
        if (ks && static_cast<int>(ks->id) == id) return k;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    WndState* st = platform::detail::StateOf(hWnd);
    return st ? static_cast<int>(st->id) : 0;
}

HWND GetWindow(HWND hWnd, UINT cmd) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st) return nullptr;
    if (cmd == GW_CHILD) return st->children.empty() ? nullptr : st->children.front();
    if (cmd == GW_OWNER) return (st->style & WS_CHILD) ? nullptr : GetParent(hWnd);
    const std::vector<HWND>* sibs = &TopLevels();
    if (st->style & WS_CHILD) {
        WndState* ps = platform::detail::StateOf(st->parent);
        if (!ps) return nullptr;
        sibs = &ps->children;
    }
    auto it = std::find(sibs->begin(), sibs->end(), hWnd);
    if (it == sibs->end()) return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST: return sibs->front();
    case GW_HWNDLAST: return sibs->back();
    case GW_HWNDNEXT: return (it + 1) == sibs->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sibs->begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hWnd) {
    if (!hWnd) return TopLevels().empty() ? nullptr : TopLevels().back();
    return GetWindow(hWnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hWnd) {
    if (!parent || !hWnd) return FALSE;
    WndState* st = platform::detail::StateOf(hWnd);
    while (st && (st->style & WS_CHILD)) {
        if (st->parent == parent) return TRUE;
        st = platform::detail::StateOf(st->parent);
    }
    return FALSE;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int index) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st) return 0;
    switch (index) {
    case GWL_STYLE: {
        DWORD s = st->style;
        if (st->widget && !st->widget->isHidden()) s |= WS_VISIBLE;
        if (st->widget && st->widget->testAttribute(Qt::WA_ForceDisabled)) s |= WS_DISABLED;
        return static_cast<LONG>(s);
    }
    case GWL_EXSTYLE: return static_cast<LONG>(st->exStyle);
    case GWL_ID: return static_cast<LONG>(st->id);
    case GWLP_USERDATA: return st->userData;
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int index, LONG_PTR value) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st) return 0;
    const LONG_PTR old = GetWindowLongPtr(hWnd, index);
    switch (index) {
    case GWL_STYLE:
        if (CWnd* w = CWnd::FromHandle(hWnd)) {
            const DWORD now = static_cast<DWORD>(value);
            w->ModifyStyle(static_cast<DWORD>(old) & ~now, now & ~static_cast<DWORD>(old));
        }
        break;
    case GWL_EXSTYLE:
        if (CWnd* w = CWnd::FromHandle(hWnd)) {
            const DWORD now = static_cast<DWORD>(value);
            w->ModifyStyleEx(static_cast<DWORD>(old) & ~now, now & ~static_cast<DWORD>(old));
        }
        break;
    case GWL_ID: st->id = static_cast<UINT>(value); break;
    case GWLP_USERDATA: st->userData = value; break;
    default: return 0;
    }
    return old;
}

LONG GetWindowLong(HWND hWnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hWnd, index)); }
LONG SetWindowLong(HWND hWnd, int index, LONG value) { return static_cast<LONG>(SetWindowLongPtr(hWnd, index, value)); }

BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL repaint) {
    return SetWindowPos(hWnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st || !st->widget) return FALSE;
    WndWidget* w = st->widget;
    QRect g = w->geometry();
    if (!(flags & SWP_NOMOVE)) g.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) g.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
    if (g != w->geometry()) {
        w->setGeometry(g);
        platform::detail::NotifyGeometryChange(hWnd);  // hidden widgets get their Qt events late
        st = platform::detail::StateOf(hWnd);
        if (!st || !st->widget) return TRUE;
        w = st->widget;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            CWnd* cw = CWnd::FromHandle(hWnd);
            if (cw) {
                if (insertAfter == HWND_TOPMOST) cw->ModifyStyleEx(0, WS_EX_TOPMOST);
                else cw->ModifyStyleEx(WS_EX_TOPMOST, 0);
            }
            if (w->isWindow()) RaiseWithOwned(w);
        } else if (insertAfter == HWND_BOTTOM) {
            w->lower();
            if (w->isWindow()) Restack(hWnd, true);
        } else if (insertAfter == HWND_TOP) {
            if (w->isWindow()) RaiseWithOwned(w);
            else w->raise();
        } else if (WndWidget* a = platform::detail::WidgetOf(insertAfter)) {
            w->stackUnder(a);
            if (w->isWindow()) Restack(hWnd, false, insertAfter);
        }
    }
    if (!IsWindow(hWnd)) return TRUE;
    if (flags & SWP_SHOWWINDOW) ShowWindow(hWnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->width(), w->height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w || !rect) return FALSE;
    const QPoint tl = w->mapToGlobal(QPoint(0, 0));
    *rect = RECT{tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT point) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w || !point) return FALSE;
    const QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT point) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w || !point) return FALSE;
    const QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    if (!points) return 0;
    POINT o{0, 0};
    if (from && !ClientToScreen(from, &o)) return 0;
    POINT t{0, 0};
    if (to && !ClientToScreen(to, &t)) return 0;
    const int dx = o.x - t.x;
    const int dy = o.y - t.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL ShowWindow(HWND hWnd, int cmd) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st || !st->widget) return FALSE;
    WndWidget* w = st->widget;
    const BOOL wasVisible = !w->isHidden();
    const bool show = cmd != SW_HIDE;
    if (show != static_cast<bool>(wasVisible) && !st->destroying)
        platform::detail::CallWndProc(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = platform::detail::WidgetOf(hWnd);
    if (!w) return wasVisible;
    if (show && w->isWindow()) TellWindowSystem(w);
    switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->showNormal(); break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    default:
        if (w->isWindow()) CloseDropDownsFor(w);
        w->show();
        if (w->isWindow()) {
            RaiseWithOwned(w);
            Activate(ActivationTarget(w));
        }
        break;
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    // Visible when it and every parent are shown (the screen itself need not be there).
    for (QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (p->isHidden()) return FALSE;
    return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL enable) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st || !st->widget) return FALSE;
    // A window's own state, as WS_DISABLED on Win32: Qt marks the children of a disabled widget
    // disabled too (WA_Disabled), but only the widget that was disabled itself carries
    // WA_ForceDisabled. A child disabled while its parent is disabled stays so when the parent
    // is enabled again.
    const BOOL wasDisabled = st->widget->testAttribute(Qt::WA_ForceDisabled);
    if (static_cast<bool>(wasDisabled) == !enable) return wasDisabled;
    // Qt disables the windows a widget owns along with it; Win32 only its child windows. A modal
    // dialog, owned by the window its DoModal disables, must keep taking input.
    std::vector<QWidget*> owned;
    if (!enable)
        for (QObject* o : st->widget->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !w->testAttribute(Qt::WA_ForceDisabled))
                owned.push_back(w);
    st->widget->setEnabled(enable != FALSE);
    for (QWidget* w : owned) w->setEnabled(true);
    platform::detail::CallWndProc(hWnd, WM_ENABLE, enable, 0);
    return wasDisabled;
}

// The window's own state: the controls of a window a modal dialog disables keep their enabled
// look, as on Win32 (input is held back by the disabled top-level window).
BOOL IsWindowEnabled(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    return w && !w->testAttribute(Qt::WA_ForceDisabled);
}

BOOL IsIconic(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    return w && w->isMinimized();
}

BOOL IsZoomed(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    return w && w->isMaximized();
}

HWND SetFocus(HWND hWnd) {
    HWND old = GetFocus();
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return old;
    QWidget* target = w->Inner() ? w->Inner() : w;
    // The focus going elsewhere closes an open drop-down list, as its box loses the focus.
    if (QWidget* popup = QApplication::activePopupWidget(); platform::detail::IsComboPopup(popup) && !popup->isAncestorOf(target))
        if (auto* box = qobject_cast<QComboBox*>(popup->parentWidget())) box->hidePopup();
    if (QWidget* win = target->window(); win && !win->isActiveWindow() && win->isVisible()) Activate(win);
    target->setFocus(Qt::OtherFocusReason);
    return old;
}

HWND GetFocus() {
    QWidget* focus = QApplication::focusWidget();
    // An open drop-down list holds the toolkit's focus; the window keeps it, as on Windows.
    if (QWidget* popup = QApplication::activePopupWidget();
        popup && focus && (popup == focus || popup->isAncestorOf(focus)) && platform::detail::IsComboPopup(popup))
        if (const HWND last = platform::detail::LastFocusWindow(); IsWindow(last)) return last;
    // A disabled edit box clicked last holds the keyboard (and takes no keys).
    if (!focus)
        if (const HWND parked = platform::detail::ParkedKeyboardWindow()) return parked;
    return platform::detail::HwndOfWidget(focus);
}

HWND GetActiveWindow() { return platform::detail::HwndOfWidget(QApplication::activeWindow()); }
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    QWidget* win = w->window();
    CloseDropDownsFor(win);
    if (win->isMinimized()) win->showNormal();
    RaiseWithOwned(win);
    Activate(ActivationTarget(win));
    return TRUE;
}

HWND GetLastActivePopup(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return hWnd;
    QWidget* top = w->window();
    QWidget* pick = top;
    // The window it owns that was active last, while that one still shows and is still its own
    // (a hidden or closed one hands back to the owner).
    if (WndState* st = platform::detail::StateOf(platform::detail::HwndOfWidget(top)))
        if (QWidget* last = platform::detail::WidgetOf(st->lastActivePopup);
            last && last != top && last->isWindow() && last->isVisible() && !last->isMinimized())
            for (QWidget* o = last->parentWidget(); o; o = o->parentWidget())
                if (o == top) {
                    pick = last;
                    break;
                }
    const HWND h = platform::detail::HwndOfWidget(ActivationTarget(pick));
    return h ? h : hWnd;
}

BOOL BringWindowToTop(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    if (w->isWindow()) RaiseWithOwned(w);
    else w->raise();
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL) {
    if (!hWnd) {
        EnumWindows([](HWND h) {
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        });
        return TRUE;
    }
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    QWidget* target = w->Inner() ? w->Inner() : w;
    const QRect r = rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top) : QRect();
    w->NoteInvalid(r);
    if (rect) target->update(r);
    else target->update();
    return TRUE;
}

BOOL InvalidateRects(HWND hWnd, const RECT* rects, int count) {
    if (!hWnd || !rects || count <= 0) return hWnd ? IsWindow(hWnd) : FALSE;
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    // One region made from all the rectangles: a few changed cells grow the window's update
    // region and the toolkit's once, not once per cell.
    QRegion region;
    for (int i = 0; i < count; ++i)
        if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top)
            region += QRect(rects[i].left, rects[i].top, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top);
    if (region.isEmpty()) return TRUE;
    w->NoteInvalid(region);
    (w->Inner() ? w->Inner() : static_cast<QWidget*>(w))->update(region);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT*) { return IsWindow(hWnd); }

BOOL UpdateWindow(HWND hWnd) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    if (!w->isVisible()) return TRUE;
    // Only the invalidated part, as Win32 paints its update region; with none, the whole window
    // (callers here use it to bring a window's image up to date).
    const QRegion pending = w->PendingUpdate() & w->rect();
    if (pending.isEmpty()) w->repaint();
    else w->repaint(pending);
    return TRUE;
}

void UpdateWindows(const HWND* windows, int count) {
    struct Waiting {
        WndWidget* widget;
        QRegion pending;
    };
    QVarLengthArray<Waiting, 8> waiting;
    for (int i = 0; i < count; ++i) {
        WndWidget* w = platform::detail::WidgetOf(windows[i]);
        // A window kept from drawing (SetRedraw) paints nothing now, nor brings others along.
        if (!w || !w->isVisible() || !w->updatesEnabled()) continue;
        QRegion pending = w->PendingUpdate() & w->rect();
        if (!pending.isEmpty()) waiting.push_back({w, std::move(pending)});
    }
    // The last of each top-level window paints now, and with it the others marked before it.
    for (qsizetype i = 0; i < waiting.size(); ++i) {
        const QWidget* top = waiting[i].widget->window();
        bool later = false;
        for (qsizetype j = i + 1; j < waiting.size() && !later; ++j) later = waiting[j].widget->window() == top;
        if (later) waiting[i].widget->update(waiting[i].pending);
        else waiting[i].widget->repaint(waiting[i].pending);
    }
}

BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL) {
    WndWidget* w = platform::detail::WidgetOf(hWnd);
    const QRect r = w ? (w->PendingUpdate() & w->rect()).boundingRect() : QRect();
    if (rect) *rect = r.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return r.isEmpty() ? FALSE : TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* update, void*, UINT flags) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st) return FALSE;
    if (flags & RDW_INVALIDATE) InvalidateRect(hWnd, update, (flags & RDW_ERASE) != 0);
    if (flags & RDW_ALLCHILDREN) {
        std::vector<HWND> kids = st->children;
        for (HWND k : kids) RedrawWindow(k, nullptr, nullptr, flags);
    }
    if (flags & RDW_UPDATENOW) UpdateWindow(hWnd);
    return TRUE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR text) {
    if (!IsWindow(hWnd)) return FALSE;
    return static_cast<BOOL>(SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowTextW(HWND hWnd, LPWSTR buf, int max) {
    if (!buf || max <= 0) return 0;
    buf[0] = 0;
    if (!IsWindow(hWnd)) return 0;
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthW(HWND hWnd) { return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    for (HWND h : TopLevels()) {
        WndState* st = platform::detail::StateOf(h);
        if (!st || st->destroying) continue;
        if (className && *className && st->className.CompareNoCase(className) != 0) continue;
        if (windowName && st->text != CString(windowName)) continue;
        return h;
    }
    return nullptr;
}

int GetClassNameW(HWND hWnd, LPWSTR buf, int max) {
    WndState* st = platform::detail::StateOf(hWnd);
    if (!st || !buf || max <= 0) return 0;
    const int n = std::min(max - 1, st->className.GetLength());
    std::copy(st->className.GetString(), st->className.GetString() + n, buf);
    buf[n] = 0;
    return n;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    if (!QGuiApplication::instance()) {
        *point = POINT{0, 0};
        return FALSE;
    }
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    if (!QGuiApplication::instance()) return FALSE;
    QCursor::setPos(x, y);
    return TRUE;
}

HWND WindowFromPoint(POINT p) {
    const QPoint at(p.x, p.y);
    QWidget* w = QApplication::widgetAt(at);
    // Without a window system Qt answers with the newest window there, not the one on top: our own
    // windows keep their stacking, topmost ones above the rest. The toolkit's own windows (menus,
    // message boxes) are still found by Qt, owned by one of ours or not.
    if (platform::IsHeadless() && (!w || qobject_cast<const WndWidget*>(w->window()))) {
        w = nullptr;
        const auto& tops = TopLevels();
        for (const bool topmost : {true, false}) {
            for (auto it = tops.rbegin(); it != tops.rend() && !w; ++it) {
                WndState* st = platform::detail::StateOf(*it);
                WndWidget* t = st ? st->widget.data() : nullptr;
                if (!t || !t->isVisible() || ((st->exStyle & WS_EX_TOPMOST) != 0) != topmost) continue;
                const QPoint local = t->mapFromGlobal(at);
                if (!t->rect().contains(local)) continue;
                w = t->childAt(local);
                if (!w) w = t;
            }
        }
    }
    return platform::detail::HwndOfWidget(w);
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    WndState* st = platform::detail::StateOf(parent);
    if (!st) return nullptr;
    for (auto it = st->children.rbegin(); it != st->children.rend(); ++it) {
        WndWidget* w = platform::detail::WidgetOf(*it);
        if (w && w->geometry().contains(QPoint(p.x, p.y))) return *it;
    }
    RECT rc;
    GetClientRect(parent, &rc);
    return ::PtInRect(&rc, p) ? parent : nullptr;
}

HWND SetCapture(HWND hWnd) {
    const HWND old = IsWindow(g_capture) ? g_capture : nullptr;
    if (!IsWindow(hWnd) || old == hWnd) return old;
    g_capture = hWnd;
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL ReleaseCapture() {
    const HWND old = g_capture;
    g_capture = nullptr;
    if (IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return IsWindow(g_capture) ? g_capture : nullptr; }

namespace {
bool WalkChildren(HWND parent, const std::function<BOOL(HWND)>& visit) {
    WndState* st = platform::detail::StateOf(parent);
    if (!st) return true;
    std::vector<HWND> kids = st->children;
    for (HWND k : kids) {
        if (!IsWindow(k)) continue;
        if (!visit(k)) return false;
        if (!WalkChildren(k, visit)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& visit) {
    if (!IsWindow(parent)) return FALSE;
    return WalkChildren(parent, visit) ? TRUE : FALSE;
}

BOOL EnumWindows(const std::function<BOOL(HWND)>& visit) {
    std::vector<HWND> tops = TopLevels();
    for (HWND h : tops)
        if (IsWindow(h) && !visit(h)) return FALSE;
    return TRUE;
}

std::size_t platform::LiveWindowCount() { return WindowTable().Size(); }
