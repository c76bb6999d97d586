/*
 * Turns Windows-style input (window handles, client points, VK_* codes, MK_* flags) into Qt events
 * and hands them over with sendEvent, so a call returns once the handlers have run. Mouse and drag
 * input starts at the window's host widget and goes down to the deepest child under the point;
 * keys go to the focus widget or an open pop-up instead. The rest reads state back: the modal
 * dialog, how the toolkit classes a top-level window and, with KVZ3_HAVE_XCB, what the X server
 * holds for it. Nothing is stored here between calls; one call affects the next through Qt's
 * focus, active window and pop-ups.
 */
#include "platform/TestInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "platform/detail/ControlClass.h"
#include "platform/detail/WndWidget.h"

#ifdef KVZ3_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#endif

namespace platform::testinput {

namespace {

// The widget that should see input for the window: the control inside, if any.
QWidget* Target(HWND h) {
    // A handle without a widget gives null, which the senders take as "nothing to send to".
    detail::WndWidget* w = detail::WidgetOf(h);
    if (!w) return nullptr;
    return w->Inner() ? w->Inner() : w;
}

Qt::MouseButton QtButton(Button b) {
    switch (b) {
    case Button::Left: return Qt::LeftButton;
    case Button::Right: return Qt::RightButton;
    case Button::Middle: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

// Qt's buttons() leaves out the button a release lets go, which is why the click senders pass 0
// with their release.
Qt::MouseButtons Held(UINT held) {
    Qt::MouseButtons b;
    if (held & MK_LBUTTON) b |= Qt::LeftButton;
    if (held & MK_RBUTTON) b |= Qt::RightButton;
    if (held & MK_MBUTTON) b |= Qt::MiddleButton;
    return b;
}

// The MK_* flags used here have no bit for Alt, so a mouse event carries Shift and Control at
// most.
Qt::KeyboardModifiers HeldMods(UINT held) {
    Qt::KeyboardModifiers m;
    if (held & MK_SHIFT) m |= Qt::ShiftModifier;
    if (held & MK_CONTROL) m |= Qt::ControlModifier;
    return m;
}

// Takes the kShift family, not the MK_* flags of the mouse calls. The values clash: MK_SHIFT is 4,
// which would read as kAlt here.
Qt::KeyboardModifiers KeyMods(DWORD mods) {
    Qt::KeyboardModifiers m;
    if (mods & kShift) m |= Qt::ShiftModifier;
    if (mods & kCtrl) m |= Qt::ControlModifier;
    if (mods & kAlt) m |= Qt::AltModifier;
    if (mods & kKeypad) m |= Qt::KeypadModifier;
    return m;
}

// The reverse of detail::QtKeyToVk. Letters, digits and function keys are computed by offset ('C'
// gives Key_A + 2 = Key_C); other codes are found by translating each candidate until one gives vk
// back. Answers 0 when none does.
int QtKeyFor(UINT vk, DWORD mods) {
    static const int candidates[] = {
        Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Insert, Qt::Key_Delete,
        Qt::Key_Pause, Qt::Key_Print, Qt::Key_Clear, Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Up,
        Qt::Key_Right, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Shift, Qt::Key_Control,
        Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock, Qt::Key_Menu,
        Qt::Key_Space, Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Slash, Qt::Key_Period,
        Qt::Key_Comma, Qt::Key_Semicolon, Qt::Key_Apostrophe, Qt::Key_QuoteLeft, Qt::Key_BracketLeft,
        Qt::Key_BracketRight, Qt::Key_Backslash};
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    // Qt has no separate keys for number pad digits: VK_NUMPAD7 becomes Key_7, as '7' does. A
    // caller that means the pad adds kKeypad.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    // The first match wins, so the order of the candidates decides when two Qt keys translate to
    // the same code. The modifiers take part because the translation is given them too.
    for (int k : candidates)
        if (detail::QtKeyToVk(k, KeyMods(mods), 0) == vk) return k;
    return 0;
}

}  // namespace

namespace {

void DeliverMouse(HWND hWnd, Mouse action, Button button, POINT client, UINT held, bool giveFocus);

}  // namespace

// A press sent this way still closes pop-ups it falls outside of, but asks for neither focus nor
// activation.
void SendMouse(HWND hWnd, Mouse action, Button button, POINT client, UINT held) {
    DeliverMouse(hWnd, action, button, client, held, false);
}

void SendUserClick(HWND hWnd, POINT client) {
    DeliverMouse(hWnd, Mouse::Press, Button::Left, client, MK_LBUTTON, true);
    DeliverMouse(hWnd, Mouse::Release, Button::Left, client, 0, true);
}

namespace {

// Finds the receiving widget, builds the event, closes pop-ups the press falls outside of,
// activates and focuses if asked, and sends last. The event is built first, so its coordinates
// stay those of the moment of the click even if closing or activating moves something.
void DeliverMouse(HWND hWnd, Mouse action, Button button, POINT client, UINT held, bool giveFocus) {
    detail::WndWidget* host = detail::WidgetOf(hWnd);
    QWidget* t = Target(hWnd);
    if (!host || !t) return;
    const QPoint hostPos(client.x, client.y);
    // The point is in the host's coordinates, and the inner control may not start at its corner.
    // With the control at (2, 2), the point (10, 10) becomes (8, 8).
    QPoint local = t == host ? hostPos : t->mapFrom(host, hostPos);
    // The deepest widget there gets it, as from a real mouse (the viewport of a list, say).
    if (t != host)
        if (QWidget* c = t->childAt(local)) {
            // Map before t changes, since the point is still in the old widget's coordinates.
            local = c->mapFrom(t, local);
            t = c;
        }
    QEvent::Type type = QEvent::MouseMove;
    switch (action) {
    case Mouse::Press: type = QEvent::MouseButtonPress; break;
    case Mouse::Release: type = QEvent::MouseButtonRelease; break;
    case Mouse::DoubleClick: type = QEvent::MouseButtonDblClick; break;
    case Mouse::Move: type = QEvent::MouseMove; break;
    }
    // The button argument is the one that changed, Held those down afterwards; a plain move has
    // Button::None and may still have buttons held.
    QMouseEvent e(type, QPointF(local), QPointF(t->mapToGlobal(local)), QtButton(button), Held(held), HeldMods(held));
    // A press outside an open pop-up (a drop-down list) closes it first, as the toolkit does with
    // a real press; the press then reaches the window under the pointer.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        while (QWidget* popup = QApplication::activePopupWidget()) {
            // A press in the pop-up itself or in one of its children leaves it open.
            if (popup == t || popup->isAncestorOf(t)) break;
            popup->close();
            // A pop-up may refuse to close; without this check the loop would never end. When it
            // does close, the loop goes on with the next open one, so nested pop-ups go one by
            // one.
            if (QApplication::activePopupWidget() == popup) break;
        }
    if (giveFocus && type == QEvent::MouseButtonPress) {
        // What the window system and the application do with a press before it is delivered:
        // the first widget from the one under the pointer up to its window that takes
        // the focus on a click gets it, unless one on the way has it already.
        // A click in an inactive window brings it forward (above the windows it does not own)
        // and activates it first, as a desktop's window manager does.
        if (QWidget* win = t->window(); win && !win->isActiveWindow() && win->isVisible()) {
            if (const HWND top = detail::HwndOfWidget(win)) ::BringWindowToTop(top);
            win->activateWindow();
            // activateWindow only asks the window system, which may answer later or not at all.
            // This makes Qt count the window as active at once, so the setFocus below takes effect
            // before the press arrives.
            QApplication::setActiveWindow(win);
        }
        // Kept in the coordinates of f while the loop climbs, for the test against its rectangle.
        QPoint pos = local;
        for (QWidget* f = t; f; f = f->parentWidget()) {
            // StrongFocus and WheelFocus contain the ClickFocus bit and pass; TabFocus alone does
            // not.
            if (f->isEnabled() && f->rect().contains(pos) && (f->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
                f->setFocus(Qt::MouseFocusReason);
                break;
            }
            // The climb must end at the window: its pos() is a place on the screen, not an offset
            // in a parent.
            if (f->isWindow() || f->hasFocus()) break;
            // The point (5, 5) in a child at (20, 30) is (25, 35) in its parent.
            pos += f->pos();
        }
    }
    QCoreApplication::sendEvent(t, &e);
}

}  // namespace

void SendDoubleClick(HWND hWnd, POINT p) {
    SendMouse(hWnd, Mouse::Press, Button::Left, p, MK_LBUTTON);
    SendMouse(hWnd, Mouse::Release, Button::Left, p, 0);
    SendMouse(hWnd, Mouse::Press, Button::Left, p, MK_LBUTTON);
    // The button is still down from the second press, so the single release after this ends both.
    SendMouse(hWnd, Mouse::DoubleClick, Button::Left, p, MK_LBUTTON);
    SendMouse(hWnd, Mouse::Release, Button::Left, p, 0);
}

void SendClick(HWND hWnd, POINT p) {
    SendMouse(hWnd, Mouse::Press, Button::Left, p, MK_LBUTTON);
    SendMouse(hWnd, Mouse::Release, Button::Left, p, 0);
}

void SendWheel(HWND hWnd, int delta, POINT client) {
    QWidget* t = Target(hWnd);
    if (!t) return;
    const QPoint local(client.x, client.y);
    // The delta is the vertical angle in the unit Windows uses too, 120 for one wheel notch. The
    // pixel delta stays null, as for a plain wheel mouse.
    QWheelEvent e(QPointF(local), QPointF(t->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(t, &e);
}

// A leave has no position, so no child is looked up: the inner control gets it, or the host when
// there is none.
void SendLeave(HWND hWnd) {
    QWidget* t = Target(hWnd);
    if (!t) return;
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(t, &e);
}

// One call is one stage of a drag. Nothing is remembered in between, so the caller keeps the order
// (enter, moves, then drop or leave) and passes the same files and text each time. The data lives
// on the stack and is gone when the call returns. An unknown window answers 0.
DWORD SendDrag(HWND hWnd, Drag stage, POINT client, const std::vector<CString>& files, const CString& text) {
    detail::WndWidget* host = detail::WidgetOf(hWnd);
    QWidget* t = Target(hWnd);
    if (!host || !t) return 0;
    QPoint local = t == host ? QPoint(client.x, client.y) : t->mapFrom(host, QPoint(client.x, client.y));
    // The deepest widget there receives it; the application passes it up to one that takes drops,
    // as for a real drag.
    if (QWidget* c = t->childAt(local)) {
        local = c->mapFrom(t, local);
        t = c;
    }
    QMimeData data;
    QList<QUrl> urls;
    for (const CString& f : files) urls << QUrl::fromLocalFile(QString::fromUtf16(f.GetString(), f.GetLength()));
    // Formats are set only when there is content, so a widget asking hasUrls() or hasText() gets a
    // true answer; with neither, the events still go out with empty data.
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.IsEmpty()) data.setText(QString::fromUtf16(text.GetString(), text.GetLength()));
    // All three actions are offered, so the answer shows the window's own choice and not a limit
    // of the source.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Acceptance is tested first, because a refused event can still carry a proposed action.
    const auto effect = [](const QDropEvent& e) -> DWORD {
        if (!e.isAccepted()) return 0;
        switch (e.dropAction()) {
            case Qt::MoveAction: return 2;
            case Qt::CopyAction: return 1;
            case Qt::LinkAction: return 4;
            default: return 0;
        }
    };
    switch (stage) {
        case Drag::Enter: {
            QDragEnterEvent e(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t, &e);
            return effect(e);
        }
        case Drag::Move: {
            QDragMoveEvent e(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t, &e);
            return effect(e);
        }
        case Drag::Drop: {
            QDropEvent e(QPointF(local), offered, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t, &e);
            return effect(e);
        }
        case Drag::Leave: {
            // Leaving has no effect to report, so the answer is 0 whatever the window does.
            QDragLeaveEvent e;
            QCoreApplication::sendEvent(t, &e);
            return 0;
        }
    }
    return 0;
}

void SendKey(HWND hWnd, UINT vk, bool down, LPCWSTR text, DWORD mods) {
    detail::WndWidget* host = detail::WidgetOf(hWnd);
    if (!host) return;
    // Keys go where the focus is inside the window; without focus, to the window itself. An open
    // pop-up (a drop-down list) has the keyboard whichever window the key was meant for, as the
    // toolkit routes a real key there.
    QWidget* t = QApplication::focusWidget();
    // A pop-up without a focus widget inside gets the key itself.
    if (QWidget* popup = QApplication::activePopupWidget()) t = popup->focusWidget() ? popup->focusWidget() : popup;
    else if (!t || detail::HwndOfWidget(t) != hWnd) t = Target(hWnd);
    const QString s = text ? QString::fromUtf16(text) : QString();
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyFor(vk, mods), KeyMods(mods), s);
    QCoreApplication::sendEvent(t, &e);
}

// SendKey looks up the receiver for each half, so when the press moves the focus, as Tab can, the
// release goes to the newly focused widget.
void TypeKey(HWND hWnd, UINT vk, LPCWSTR text, DWORD mods) {
    SendKey(hWnd, vk, true, text, mods);
    SendKey(hWnd, vk, false, text, mods);
}

bool TypeKeyIntoToolkitDialog(UINT vk) {
    // Only once the window system has made it the active window, as a person types into it.
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog) return false;
    QWidget* t = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        // No text goes with the key, so this suits Enter, Escape or Tab rather than typing
        // letters.
        QKeyEvent e(type, QtKeyFor(vk, 0), Qt::NoModifier);
        QCoreApplication::sendEvent(t, &e);
    }
    return true;
}

bool TypeKeyIntoFocusedWindow(UINT vk) {
    // The event goes to the QWindow, which leaves the choice of widget to Qt; SendKey makes that
    // choice itself.
    QWindow* focused = QGuiApplication::focusWindow();
    if (!focused) return false;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, QtKeyFor(vk, 0), Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &e);
    }
    return true;
}

// Sends one press and release per UTF-16 unit up to the terminator. "aB" becomes 'A' without
// modifiers and text "a", then 'B' with kShift and text "B".
void TypeText(HWND hWnd, LPCWSTR text) {
    if (!text) return;
    for (const char16_t* p = text; *p; ++p) {
        const char16_t c = *p;
        // Characters with no case below keep 0 here; their text still goes with the event.
        UINT vk = 0;
        DWORD mods = 0;
        if (c >= u'a' && c <= u'z') vk = 'A' + (c - u'a');
        else if (c >= u'A' && c <= u'Z') {
            vk = c;
            mods = kShift;
        } else if (c >= u'0' && c <= u'9') vk = c;
        else if (c == u' ') vk = VK_SPACE;
        else if (c == u'.') vk = VK_OEM_PERIOD;
        else if (c == u'-') vk = VK_OEM_MINUS;
        // TypeKey takes a terminated string, so the character gets its own terminator.
        const char16_t one[2] = {c, 0};
        TypeKey(hWnd, vk, one, mods);
    }
}

namespace {

// Null both when nothing is modal and when the modal widget is not a QDialog, so callers need one
// test.
QDialog* SystemDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

}  // namespace

CString SystemDialogTitle() {
    QDialog* dlg = SystemDialog();
    return dlg && dlg->isVisible() ? detail::FromQ(dlg->windowTitle()) : CString();
}

// Being visible is enough here; the dialog need not be the active window, as
// TypeKeyIntoToolkitDialog demands. True means the keys were sent, not that the dialog closed.
bool EscapeSystemDialog() {
    QDialog* dlg = SystemDialog();
    if (!dlg || !dlg->isVisible()) return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QWidget* to = dlg->focusWidget() ? dlg->focusWidget() : dlg;
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
    return true;
}

// Changes only Qt's record of the active window; the window system is not asked for anything.
void ForgetActiveWindow() { QApplication::setActiveWindow(nullptr); }

void CloseFromWindowSystem(HWND hWnd) {
    // close() runs the widget's close event, so the program can still refuse. A child window is
    // left alone.
    if (QWidget* w = detail::WidgetOf(hWnd); w && w->isWindow()) w->close();
}

HWND TransientParentOf(HWND hWnd) {
    QWidget* w = detail::WidgetOf(hWnd);
    // The window handle is null until Qt has made the native window, so a window never shown may
    // answer null.
    QWindow* win = w && w->isWindow() ? w->windowHandle() : nullptr;
    if (!win || !win->transientParent()) return nullptr;
    // The X window system hears of the transient parent for these kinds of window alone.
    switch (win->type()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen:
    case Qt::ToolTip:
    case Qt::Drawer:
    case Qt::Popup: break;
    default: return nullptr;
    }
    // Qt knows the parent as a QWindow; the top-level widgets are searched for the one that owns
    // it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == win->transientParent()) return detail::HwndOfWidget(top);
    return nullptr;
}

WindowKind WindowKindOf(HWND hWnd) {
    QWidget* w = detail::WidgetOf(hWnd);
    if (!w || !w->isWindow()) return WindowKind::None;
    // windowType() leaves out the hint flags, so a frameless or stay-on-top dialog is still
    // Dialog. Pop-ups, tool tips and splash screens end in Other.
    switch (w->windowType()) {
    case Qt::Window: return WindowKind::Normal;
    case Qt::Dialog: return WindowKind::Dialog;
    case Qt::Tool: return WindowKind::Tool;
    default: return WindowKind::Other;
    }
}

bool ListedOnTaskbar(HWND hWnd) {
    QWidget* w = detail::WidgetOf(hWnd);
    // A property never set reads as false, so a window is listed unless it was marked.
    return w && w->isWindow() && !w->property("kvz3SkipTaskbar").toBool();
}

#ifdef KVZ3_HAVE_XCB
namespace {

// Owns one reply. xcb allocates replies with malloc, hence free, and a null from a failed request
// is fine. Do not copy it: both copies would free the same pointer.
struct XReply {
    xcb_get_property_reply_t* r = nullptr;
    ~XReply() { std::free(r); }
};

// The 1 means "only if it exists": a name the server does not know gives XCB_ATOM_NONE and is not
// created by asking. A failed request gives the same.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    // The name in the reply has no terminator, so its length must be passed.
    std::string name = r ? std::string(xcb_get_atom_name_name(r), static_cast<std::size_t>(xcb_get_atom_name_name_length(r))) : std::string();
    std::free(r);
    return name;
}

// The property's 32-bit items (up to `most`).
std::vector<std::uint32_t> Items(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint32_t most) {
    if (property == XCB_ATOM_NONE) return {};
    XReply reply{xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, most), nullptr)};
    // For a missing property the server answers format 0, and for one of another type its real
    // type without the value; both count as empty.
    if (!reply.r || reply.r->format != 32 || reply.r->type != type) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.r));
    // The length is in bytes: 12 bytes are 3 items. They are copied out because the reply is freed
    // on return.
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.r) / 4);
}

}  // namespace
#endif

XWindowFacts XWindowFactsOf(HWND hWnd) {
    // Every early return below leaves `read` false, so the other fields then hold only their
    // defaults.
    XWindowFacts facts;
#ifdef KVZ3_HAVE_XCB
    QWidget* w = detail::WidgetOf(hWnd);
    // The handle is tested before winId() is used, and the platform before the X11 interface is
    // asked for.
    if (!w || !w->isWindow() || !w->windowHandle() || QGuiApplication::platformName() != u"xcb") return facts;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return facts;
    // Asked on the toolkit's own connection: the server answers after every request it sent before.
    const auto window = static_cast<xcb_window_t>(w->windowHandle()->winId());
    if (xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        facts.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    } else {
        return facts;
    }
    facts.read = true;
    // The toolkit puts a desktop's own types (KDE's override) before the standard one.
    for (std::uint32_t t : Items(c, window, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 16))
        if (std::string name = AtomName(c, t); name.rfind("_NET_WM_WINDOW_TYPE_", 0) == 0) {
            // Only names that begin with the standard prefix get here, and the first one ends the
            // search.
            facts.type = std::move(name);
            break;
        }
    const auto transient = Items(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    if (!transient.empty() && transient.front() != XCB_WINDOW_NONE) {
        // Set even if the window named is none of the program's; transientFor then stays null.
        facts.transient = true;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() && static_cast<xcb_window_t>(top->windowHandle()->winId()) == transient.front())
                facts.transientFor = detail::HwndOfWidget(top);
    }
    for (std::uint32_t s : Items(c, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64)) facts.states.push_back(AtomName(c, s));
    // Pictures one after the other: width, height, then width x height ARGB pixels.
    const auto icon = Items(c, window, Atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 1u << 20);
    // Goes on only while both size items of a picture are there.
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const std::uint64_t iw = icon[at], ih = icon[at + 1];
        // The product is 64-bit: 65536 x 65536 would be 0 in 32 bits and pass the test. A picture
        // cut off by the read limit ends the loop here.
        if (iw == 0 || ih == 0 || at + 2 + iw * ih > icon.size()) break;
        // Only a larger area replaces the picture held, so of two equal ones the first stays.
        if (static_cast<int>(iw * ih) > facts.iconWidth * facts.iconHeight) {
            facts.iconWidth = static_cast<int>(iw);
            facts.iconHeight = static_cast<int>(ih);
            std::set<std::uint32_t> colours;
            // The top byte is alpha. Fully transparent pixels are skipped, so colour values nobody
            // can see do not count.
            for (std::uint64_t i = 0; i < iw * ih; ++i)
                if (const std::uint32_t px = icon[at + 2 + i]; (px >> 24) != 0) colours.insert(px);
            facts.iconColours = static_cast<int>(colours.size());
        }
        // A 16 x 16 picture takes 2 + 256 = 258 items, so the next one starts 258 further on.
        at += 2 + iw * ih;
    }
#else
    (void)hWnd;
#endif
    return facts;
}

}  // namespace platform::testinput
