// The Qt side of a window: the widget that backs an HWND and the per-window state. Internal to
// the platform layer (includes Qt).
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "platform/GdiTypes.h"
#include "platform/detail/DrawnFrame.h"
#include "platform/Wnd.h"

class QTimer;

namespace platform::detail {

struct WndState {
    CWnd* wnd = nullptr;
    HWND hwnd = nullptr;
    QPointer<WndWidget> widget;
    HWND parent = nullptr;            // parent of a child, owner of a top-level window
    HWND lastActivePopup = nullptr;   // of a top-level: the window it owns (or itself) active last
    std::vector<HWND> children;       // WS_CHILD windows in creation (z) order
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    CString className;
    CString text;
    HICON icons[2] = {};              // WM_SETICON: ICON_SMALL, ICON_BIG
    LONG_PTR userData = 0;
    bool ownsObject = false;          // created through CreateWindowEx: the object dies with the window
    bool destroying = false;
    bool trackLeave = false;
    bool redraw = true;
    CMenu* menu = nullptr;
    MSG current{};                    // the message being handled, for Default()
    bool defaultReached = false;      // DefWindowProc ran for the current input message
    std::map<UINT_PTR, QTimer*> timers;
    // The behaviour of a standard control class (edit, button ...), reached from DefWindowProc
    // whatever C++ object handles the window; sets handled when it took the message.
    std::function<LRESULT(UINT, WPARAM, LPARAM, bool&)> classProc;
    int muteNotify = 0;               // >0 while a programmatic change must not notify the parent
    HFONT font = nullptr;             // WM_SETFONT
    struct {
        QSize size;
        QPoint pos;
        bool valid = false;
    } reported;                       // geometry last told through WM_SIZE / WM_MOVE
};

// Every HWND is one of these. Input arrives here as Qt events and leaves as Windows messages
// through the pre-translation chain and the window procedure. Controls put a Qt control inside
// (the "inner" widget) whose input is offered to the window procedure first: reaching
// DefWindowProc lets the control see it, a handler that does not call Default() swallows it.
class WndWidget : public QWidget {
    Q_OBJECT
public:
    WndWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    ~WndWidget() override;

    HWND Hwnd() const { return m_hwnd; }
    void Detach() { m_hwnd = nullptr; }
    // The Qt control inside, filling the window; input to it is offered to the window first.
    void SetInner(QWidget* inner);
    QWidget* Inner() const { return m_inner; }
    // The client-area image that WM_PAINT and window DCs draw into.
    QImage& Backing();
    // The update rectangle of the paint in progress (client coordinates), empty outside WM_PAINT,
    // and the update region inside it (a paint DC clips to the region, as Win32's does).
    QRect PaintRect() const { return m_paintRegion.boundingRect(); }
    const QRegion& PaintRegion() const { return m_paintRegion; }
    bool InPaint() const { return m_inPaint; }
    // Paints as a WM_PAINT would, without showing (rendering to images offscreen).
    void PaintNow(const QRegion& region);
    // True when no WM_PAINT handler drew: the control painted itself.
    bool PaintedByQt() const { return m_paintedByQt; }
    // Shows the backing image as it is (drawing through a window DC outside WM_PAINT).
    void FlushBacking();
    // Copies the window's image onto the screen within a region.
    void ShowBacking(const QRegion& region);
    // The area needs a real WM_PAINT again (it was invalidated).
    void NoteInvalid(const QRect& r);
    void NoteInvalid(const QRegion& r);
    // What InvalidateRect asked for and no paint has covered yet (UpdateWindow paints just that).
    const QRegion& PendingUpdate() const { return m_pendingUpdate; }
    void SetBackground(QColor c) { m_background = c; }
    // A hidden top-level lets its native window go, and with it what the window system and the
    // graphics stack hold for it (a window that showed a web page composes through a graphics
    // context and textures its size); showing it again makes a new one.
    void ReleaseNativeWindow();
    // Runs before the inner control paints (WM_CTLCOLOR* colours).
    std::function<void()> beforeInnerPaint;
    QColor Background() const { return m_background; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Turns one Qt input event into messages; returns true when the event was consumed.
    bool HandleInput(QEvent* e, bool fromInner);
    bool SendMouse(UINT msg, QMouseEvent* me, bool fromInner);
    void FlushPendingPress();
    // A captioned top-level gets a drawn frame where no window manager frames it.
    void UpdateDrawnFrame();

    HWND m_hwnd;
    QWidget* m_inner = nullptr;
    QImage m_backing;
    QRegion m_paintRegion;
    bool m_inPaint = false;
    bool m_paintedByQt = false;
    QColor m_background;
    QRegion m_flushOnly;
    // Parts of the backing no WM_PAINT has drawn since the window grew over them: a drawing through
    // a window DC does not make them shown as they are.
    QRegion m_unpainted;
    QRegion m_pendingUpdate;
    QPointer<QWidget> m_eventSource;  // the inner widget (or a child of it) of the event in hand  // areas whose backing is newer than the screen and need no WM_PAINT
    // A press held back until we know whether a double click follows (Qt sends press, release,
    // press, double-click, release; Windows wants down, up, double-click, up).
    bool m_pendingPress = false;
    UINT m_pendingMsg = 0;
    QPoint m_pendingPos;
    Qt::MouseButtons m_pendingButtons;
    Qt::KeyboardModifiers m_pendingMods;
    QPointer<DrawnFrame> m_frame;
};

WndState* StateOf(HWND hwnd);  // UI thread only; null for a stale handle
// Destroys every window still there, top-level ones and those they own: the program's end, while
// the toolkit and the window table are still alive.
void DestroyRemainingWindows();
WndWidget* WidgetOf(HWND hwnd);
HWND HwndOfWidget(const QWidget* w);  // the window a Qt widget belongs to (nearest WndWidget)
// Sends a message to the window procedure on the UI thread with Default() bookkeeping.
LRESULT CallWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* defaultReached = nullptr);
// Pre-translates and dispatches an input message; true when pre-translation swallowed it
// or the handler did not pass it to DefWindowProc.
bool DeliverInput(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* defaultReached);
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
UINT QtKeyToVk(int key, Qt::KeyboardModifiers mods, quint32 nativeVk);
void NoteKeyEvent(UINT vk, bool down, Qt::KeyboardModifiers mods);
void NoteMouseButtons(Qt::MouseButtons buttons);
void CancelLeaveTracking(HWND except);
// True while a key typed on the keyboard is being delivered to hwnd as WM_CHAR (the toolkit
// control types it after the window procedure); false for a WM_CHAR the program sends.
bool TypingLiveChar(HWND hwnd);
// The window that last took the keyboard focus (through WM_SETFOCUS).
HWND LastFocusWindow();
// The disabled edit box last clicked, while no window has the focus since: the keyboard is its,
// and it takes no keys.
HWND ParkedKeyboardWindow();
// The open list of a combo box (a toolkit popup that must not take the focus from the window).
bool IsComboPopup(const QWidget* popup);
void KillAllTimers(WndState* st);
// Sends WM_SIZE / WM_MOVE when the widget's geometry differs from what the window was last told.
void NotifyGeometryChange(HWND hwnd);

}  // namespace platform::detail
