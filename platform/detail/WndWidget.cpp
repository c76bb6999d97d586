#include "platform/detail/WndWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/detail/FreedMemory.h"
#include "platform/qt/DcImpl.h"
#include "platform/qt/PixelPool.h"

namespace platform::detail {

namespace {

std::vector<HWND> g_tracking;  // windows waiting for WM_MOUSELEAVE
HWND g_lastFocus = nullptr;
HWND g_liveChar = nullptr;  // the window a typed character is being delivered to
HWND g_parked = nullptr;    // a disabled edit box clicked since the last focus change

// Manual window move for WM_NCHITTEST == HTCAPTION where the window system cannot move it.
struct DragMove {
    QPointer<QWidget> window;
    QPoint pressGlobal;
    QPoint startPos;
    HWND hwnd = nullptr;  // set when the window adjusts each step through WM_MOVING
} g_drag;

// WM_MOVING to the window being moved with its proposed rectangle; true when it handled it.
bool AskMoving(HWND hwnd, QWidget* win, QPoint topLeft, RECT& rc) {
    rc = RECT{topLeft.x(), topLeft.y(), topLeft.x() + win->width(), topLeft.y() + win->height()};
    return hwnd && CallWndProc(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&rc)) != 0;
}

bool IsSizingHit(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

// The input a disabled widget does not take (QWidget::event drops the same kinds).
bool IsUserInput(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

// True when `owner` owns the top-level window `win`, directly or through other owned windows.
bool OwnsWindow(QWidget* owner, QWidget* win) {
    HWND h = HwndOfWidget(win);
    for (int depth = 0; h && depth < 32; ++depth) {
        h = ::GetParent(h);
        WndWidget* w = WidgetOf(h);
        if (!w) return false;
        if (w->window() == owner) return true;
    }
    return false;
}

// The window system moves its input focus some time after a window asks for it: keys typed
// meanwhile still come to the window that had the keyboard. When the focus has already gone to a
// window it owns (a pop-up opened by the first key, which takes the keys that follow), those keys
// are that window's, as on Win32 where the keyboard follows SetFocus at once.
bool ForwardStrayKey(QWidget* receiver, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    if (QApplication::activePopupWidget()) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !receiver || focus->window() == receiver->window()) return false;
    QWidget* win = focus->window();
    if (QApplication::activeWindow() != win || !win->isVisible() || !focus->isEnabled()) return false;
    if (!OwnsWindow(receiver->window(), win)) return false;
    static int depth = 0;
    if (depth > 0) return false;
    ++depth;
    auto* ke = static_cast<QKeyEvent*>(e);
    QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->nativeScanCode(), ke->nativeVirtualKey(),
                   ke->nativeModifiers(), ke->text(), ke->isAutoRepeat(), static_cast<quint16>(ke->count()));
    QCoreApplication::sendEvent(focus, &copy);
    --depth;
    e->accept();
    return true;
}

// Manual resize from an edge answered by WM_NCHITTEST, where the window system cannot do it or
// the window sets limits (WM_SIZING, WM_GETMINMAXINFO) that it must see on every step.
struct DragSize {
    QPointer<QWidget> window;
    HWND hwnd = nullptr;
    int hit = 0;
    QPoint pressGlobal;
    QRect start;
    QSize minTrack, maxTrack;
} g_size;

// The window's limits as WM_GETMINMAXINFO answers them; true when it changed any.
bool AskMinMax(HWND hwnd, QSize& minTrack, QSize& maxTrack) {
    constexpr LONG kNone = 1 << 20;
    MINMAXINFO mm{};
    mm.ptMinTrackSize = POINT{1, 1};
    mm.ptMaxTrackSize = POINT{kNone, kNone};
    CallWndProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    minTrack = QSize(std::max<LONG>(mm.ptMinTrackSize.x, 1), std::max<LONG>(mm.ptMinTrackSize.y, 1));
    maxTrack = QSize(std::max<LONG>(mm.ptMaxTrackSize.x, minTrack.width()), std::max<LONG>(mm.ptMaxTrackSize.y, minTrack.height()));
    return mm.ptMinTrackSize.x != 1 || mm.ptMinTrackSize.y != 1 || mm.ptMaxTrackSize.x != kNone || mm.ptMaxTrackSize.y != kNone;
}

// The rectangle for the mouse at global: the dragged edges follow it within the track limits (the
// opposite edges stay), then WM_SIZING may change it. True when the window handled WM_SIZING.
bool SizedRect(const DragSize& d, QPoint global, RECT& rc) {
    const QPoint delta = global - d.pressGlobal;
    const bool left = d.hit == HTLEFT || d.hit == HTTOPLEFT || d.hit == HTBOTTOMLEFT;
    const bool right = d.hit == HTRIGHT || d.hit == HTTOPRIGHT || d.hit == HTBOTTOMRIGHT;
    const bool top = d.hit == HTTOP || d.hit == HTTOPLEFT || d.hit == HTTOPRIGHT;
    const bool bottom = d.hit == HTBOTTOM || d.hit == HTBOTTOMLEFT || d.hit == HTBOTTOMRIGHT;
    rc = RECT{d.start.left(), d.start.top(), d.start.left() + d.start.width(), d.start.top() + d.start.height()};
    auto clamp = [](LONG size, int lo, int hi) { return std::clamp<LONG>(size, lo, hi); };
    if (left) rc.left = rc.right - clamp(rc.right - rc.left - delta.x(), d.minTrack.width(), d.maxTrack.width());
    if (right) rc.right = rc.left + clamp(rc.right - rc.left + delta.x(), d.minTrack.width(), d.maxTrack.width());
    if (top) rc.top = rc.bottom - clamp(rc.bottom - rc.top - delta.y(), d.minTrack.height(), d.maxTrack.height());
    if (bottom) rc.bottom = rc.top + clamp(rc.bottom - rc.top + delta.y(), d.minTrack.height(), d.maxTrack.height());
    // WMSZ_LEFT (1) .. WMSZ_BOTTOMRIGHT (8) follow HTLEFT (10) .. HTBOTTOMRIGHT (17) in order.
    return CallWndProc(d.hwnd, WM_SIZING, static_cast<WPARAM>(d.hit - HTLEFT + 1), reinterpret_cast<LPARAM>(&rc)) != 0;
}

Qt::Edges EdgesOf(LRESULT hit) {
    switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    default: return Qt::BottomEdge | Qt::RightEdge;
    }
}

UINT ButtonMessage(Qt::MouseButton b, QEvent::Type t) {
    int base;
    switch (b) {
    case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
    case Qt::RightButton: base = WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
    default: return 0;
    }
    if (t == QEvent::MouseButtonRelease) return static_cast<UINT>(base + 1);
    if (t == QEvent::MouseButtonDblClick) return static_cast<UINT>(base + 2);
    return static_cast<UINT>(base);
}

LPARAM PackPoint(QPoint p) { return MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())); }

void NotifyGeometry(HWND hwnd);

}  // namespace

HWND LastFocusWindow() { return g_lastFocus; }

HWND ParkedKeyboardWindow() {
    if (!g_parked || QApplication::focusWidget() || !IsWindow(g_parked)) return nullptr;
    return g_parked;
}

bool TypingLiveChar(HWND hwnd) { return hwnd && g_liveChar == hwnd; }

bool IsComboPopup(const QWidget* popup) { return popup && popup->inherits("QComboBoxPrivateContainer"); }

UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    UINT f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

void CancelLeaveTracking(HWND except) {
    std::vector<HWND> keep;
    std::vector<HWND> leave;
    for (HWND h : g_tracking) {
        if (!IsWindow(h)) continue;
        if (h == except) keep.push_back(h);
        else leave.push_back(h);
    }
    g_tracking = keep;
    for (HWND h : leave) {
        if (WndState* st = StateOf(h)) st->trackLeave = false;
        PostMessage(h, WM_MOUSELEAVE, 0, 0);
    }
}

WndWidget::WndWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_hwnd(hwnd), m_background(Qt::white) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

WndWidget::~WndWidget() {
    delete m_frame;
    // Qt deletes child widgets with their parent; a window still alive loses its widget here.
    if (WndState* st = StateOf(m_hwnd)) {
        if (st->widget == this) st->widget = nullptr;
    }
}

void WndWidget::SetInner(QWidget* inner) {
    m_inner = inner;
    if (!inner) return;
    inner->setParent(this);
    inner->setGeometry(rect());
    inner->installEventFilter(this);
    inner->setMouseTracking(true);
    for (QWidget* c : inner->findChildren<QWidget*>()) {
        c->installEventFilter(this);
        c->setMouseTracking(true);
    }
    inner->show();
}

QImage& WndWidget::Backing() {
    const QSize want(std::max(width(), 1), std::max(height(), 1));
    if (m_backing.size() != want) {
        // A DC still painting the old image lets go of it first.
        gdi::DcImpl::EndAnyKeptPainter();
        QImage next = gdi::NewRgb32Image(want.width(), want.height());
        next.fill(m_background);
        if (!m_backing.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, m_backing);
        }
        const QRect kept = m_backing.isNull() ? QRect() : QRect(QPoint(), m_backing.size());
        m_unpainted = (m_unpainted + (QRegion(QRect(QPoint(), want)) - kept)) & QRect(QPoint(), want);
        m_backing = std::move(next);
    }
    return m_backing;
}

void WndWidget::PaintNow(const QRegion& r) {
    if (!m_hwnd) return;
    const HWND h = m_hwnd;
    QImage& img = Backing();
    m_inPaint = true;
    m_paintRegion = r;
    m_pendingUpdate -= r;
    m_unpainted -= r;
    bool reached = false;
    CallWndProc(h, WM_ERASEBKGND, 0, 0, &reached);
    if (!IsWindow(h)) return;
    if (reached) {
        gdi::DcImpl::EndAnyKeptPainter();
        QPainter p(&img);
        for (const QRect& part : r) p.fillRect(part, m_background);
    }
    reached = false;
    CallWndProc(h, WM_PAINT, 0, 0, &reached);
    if (!IsWindow(h)) return;
    m_paintedByQt = reached;
    m_inPaint = false;
    m_paintRegion = QRegion();
}

void WndWidget::ReleaseNativeWindow() {
    if (!isWindow() || isVisible() || !testAttribute(Qt::WA_WState_Created)) return;
    destroy(true, true);
    ReturnFreedMemory();
}

void WndWidget::FlushBacking() {
    if (!m_hwnd || m_inner) return;
    Backing();
    // What the window has never painted (the part it grew by since its last paint, say) still
    // gets its WM_PAINT, or it would show the bare background.
    // Nor does a part invalidated and not painted yet: it was asked for a new look (a language or
    // skin switch), which a cell drawn meanwhile through a window DC does not give it.
    m_flushOnly += QRegion(rect()) - m_unpainted - m_pendingUpdate;
    update();
}

void WndWidget::NoteInvalid(const QRect& r) {
    m_flushOnly -= r.isNull() ? rect() : r;
    m_pendingUpdate += r.isNull() ? rect() : r;
}

void WndWidget::NoteInvalid(const QRegion& r) {
    if (!m_flushOnly.isEmpty()) m_flushOnly -= r;
    m_pendingUpdate += r;
}

void WndWidget::paintEvent(QPaintEvent* e) {
    if (!m_hwnd) return;
    if (m_inner) {  // the control paints itself; the host only shows through at its edges
        QPainter p(this);
        p.fillRect(e->rect(), m_background);
        return;
    }
    if (!m_flushOnly.isEmpty() && (e->region() - m_flushOnly).isEmpty() && !m_backing.isNull()) {
        m_flushOnly -= e->region();
        ShowBacking(e->region());
        return;
    }
    // Parts drawn through a window DC since (and not invalidated) are shown as they are; only the
    // rest is painted.
    const QRegion toPaint = e->region() - m_flushOnly;
    m_flushOnly -= e->region();
    const QPointer<WndWidget> self(this);
    PaintNow(toPaint);
    if (!self || !m_hwnd) return;
    ShowBacking(e->region());
}

void WndWidget::ShowBacking(const QRegion& region) {
    QPainter p(this);
    // The region's own rectangles, not their bounds: a few changed cells far apart copy only
    // themselves. Qt hands a copy of 96 lines or more to its thread pool, which costs more in
    // waking and waiting than a copy of a few cells takes, so tall parts go in bands of 64.
    constexpr int kBand = 64;
    const auto copy = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); y += kBand) {
            const QRect band(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y));
            p.drawImage(band, m_backing, band);
        }
    };
    if (region.rectCount() > 16) {
        copy(region.boundingRect());
        return;
    }
    for (const QRect& r : region) copy(r);
}

void WndWidget::UpdateDrawnFrame() {
    if (!m_hwnd || (windowFlags() & Qt::FramelessWindowHint) || !DrawnFrame::WindowsGoBare()) {
        delete m_frame;
        return;
    }
    if (!m_frame) m_frame = new DrawnFrame(this);
    m_frame->Follow();
    m_frame->show();
    // X stacks a window by when it was made, not when it was shown: the frame, made after this
    // window, would cover it.
    m_frame->StackBelowClient();
}

void WndWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (m_frame) m_frame->Follow();
    if (m_inner) m_inner->setGeometry(rect());
    NotifyGeometry(m_hwnd);
}

void WndWidget::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (m_frame) m_frame->Follow();
    NotifyGeometry(m_hwnd);
}

void WndWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (m_hwnd) CallWndProc(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool WndWidget::event(QEvent* e) {
    if (isWindow()) {
        switch (e->type()) {
        case QEvent::Show: UpdateDrawnFrame(); break;
        case QEvent::Hide:
            if (m_frame) m_frame->hide();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::EnabledChange:
            if (m_frame) m_frame->update();
            break;
        case QEvent::ZOrderChange:
            if (m_frame) m_frame->StackBelowClient();
            break;
        default: break;
        }
    }
    // A click on an edit box that is itself disabled ends there: it neither reaches the window
    // behind the box nor leaves the keyboard with the window that had it, so keys typed "into"
    // the box go nowhere (they would open the keyboard wizard of a chart behind it).
    if (m_hwnd && m_inner && testAttribute(Qt::WA_ForceDisabled) && parentWidget() && parentWidget()->isEnabled() &&
        (qobject_cast<QLineEdit*>(m_inner) || qobject_cast<QPlainTextEdit*>(m_inner))) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == window()) focus->clearFocus();
            g_parked = m_hwnd;
            e->accept();
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            e->accept();
            return true;
        }
        // Keys aimed at the box itself stop here too.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            if (ParkedKeyboardWindow() == m_hwnd) HandleInput(e, false);
            e->accept();
            return true;
        }
    }
    if (m_hwnd && ForwardStrayKey(this, e)) return true;
    // The windows of a window a modal dialog holds (and any disabled window) take no input, as on
    // Win32; the messages below would otherwise bypass the check QWidget::event makes.
    if (m_hwnd && !isEnabled() && IsUserInput(e->type())) return false;
    if (m_hwnd && m_inner) {
        // Input the control inside left unhandled comes up here too; the filter already turned
        // it into messages once.
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            if (m_inner->isVisible() && m_inner->geometry().contains(p)) return true;
            break;
        }
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return true;
        default: break;
        }
    }
    if (m_hwnd) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Leave:
            HandleInput(e, false);
            return true;
        default: break;
        }
    }
    return QWidget::event(e);
}

bool WndWidget::eventFilter(QObject* watched, QEvent* e) {
    if (!m_hwnd || !m_inner) return false;
    if (ForwardStrayKey(qobject_cast<QWidget*>(watched), e)) return true;
    if (!isEnabled() && IsUserInput(e->type())) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Leave:
        if (watched == m_inner || e->type() != QEvent::FocusIn) {
            // Positions come relative to the widget that got the event (a viewport inside the control).
            auto* source = qobject_cast<QWidget*>(watched);
            m_eventSource = source && (source == m_inner || m_inner->isAncestorOf(source)) ? source : m_inner;
            return HandleInput(e, true);
        }
        return false;
    case QEvent::Paint:
        if (watched == m_inner) {
            if (beforeInnerPaint) {
                beforeInnerPaint();
                // The colours may have changed just now, after Qt filled the old background.
                if (m_inner->autoFillBackground()) {
                    QPainter bg(m_inner);
                    bg.fillRect(static_cast<QPaintEvent*>(e)->rect(), m_inner->palette().color(m_inner->backgroundRole()));
                }
            }
            auto* pe = static_cast<QPaintEvent*>(e);
            const QPointer<WndWidget> self(this);
            PaintNow(pe->region());
            if (!self || !m_hwnd || m_paintedByQt) return false;
            QPainter p(m_inner);
            p.drawImage(pe->rect(), m_backing, pe->rect());
            return true;
        }
        return false;
    default: return false;
    }
}

void WndWidget::FlushPendingPress() {
    if (!m_pendingPress || !m_hwnd) return;
    m_pendingPress = false;
    bool reached = false;
    DeliverInput(m_hwnd, m_pendingMsg, MouseKeyFlags(m_pendingButtons, m_pendingMods), PackPoint(m_pendingPos), &reached);
}

bool WndWidget::SendMouse(UINT msg, QMouseEvent* me, bool fromInner) {
    HWND target = m_hwnd;
    QWidget* source = m_eventSource ? m_eventSource.data() : m_inner;
    QPoint local = fromInner && source ? source->mapTo(this, me->position().toPoint()) : me->position().toPoint();
    const QPoint global = me->globalPosition().toPoint();
    const HWND capture = GetCapture();
    if (capture && capture != target) {
        WndWidget* cw = WidgetOf(capture);
        if (!cw) return true;
        target = capture;
        local = cw->mapFromGlobal(global);
    }
    if (msg == WM_MOUSEMOVE) CancelLeaveTracking(target);
    if (!capture && msg != WM_LBUTTONUP && msg != WM_RBUTTONUP && msg != WM_MBUTTONUP) {
        const LRESULT hit = CallWndProc(target, WM_NCHITTEST, 0, PackPoint(global));
        if (!IsWindow(target)) return true;
        if (msg == WM_LBUTTONDOWN && IsSizingHit(hit)) {
            QWidget* win = window();
            auto* top = dynamic_cast<WndWidget*>(win);
            if (top && top->Hwnd()) {
                DragSize d{win, top->Hwnd(), static_cast<int>(hit), global, win->geometry(), {}, {}};
                const bool limits = AskMinMax(d.hwnd, d.minTrack, d.maxTrack);
                RECT rc;
                // A window that sets limits is resized here, step by step; others by the window system,
                // which is not let resize a window without a sizing frame (or maximise box).
                const WndState* ws = StateOf(d.hwnd);
                const bool systemSizes = ws && (ws->style & (WS_THICKFRAME | WS_MAXIMIZEBOX));
                const bool watcher = limits || SizedRect(d, global, rc);
                if (!watcher && systemSizes)
                    if (QWindow* qw = win->windowHandle(); qw && qw->startSystemResize(EdgesOf(hit))) return true;
                g_size = d;
                return true;
            }
        }
        if (hit == HTCAPTION || hit == HTTRANSPARENT) {
            if (msg == WM_LBUTTONDOWN && hit == HTCAPTION) {
                QWidget* win = window();
                // A window that watches WM_MOVING (to snap to the screen edges) is moved here, step
                // by step; others by the window system.
                auto* top = dynamic_cast<WndWidget*>(win);
                RECT rc;
                const HWND watcher = top && AskMoving(top->Hwnd(), win, win->pos(), rc) ? top->Hwnd() : nullptr;
                if (!watcher)
                    if (QWindow* qw = win->windowHandle(); qw && qw->startSystemMove()) return true;
                g_drag = DragMove{win, global, win->pos(), watcher};
                return true;
            }
        }
        CallWndProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
        if (!IsWindow(target)) return true;
    }
    if (g_size.window) {
        if (msg == WM_MOUSEMOVE) {
            RECT rc;
            if (IsWindow(g_size.hwnd)) SizedRect(g_size, global, rc);
            if (g_size.window && IsWindow(g_size.hwnd))
                g_size.window->setGeometry(rc.left, rc.top, std::max<LONG>(rc.right - rc.left, 1), std::max<LONG>(rc.bottom - rc.top, 1));
            return true;
        }
        if (msg == WM_LBUTTONUP) {
            g_size = DragSize{};
            return true;
        }
    }
    if (g_drag.window) {
        if (msg == WM_MOUSEMOVE) {
            const QPoint to = g_drag.startPos + (global - g_drag.pressGlobal);
            RECT rc;
            if (g_drag.hwnd && IsWindow(g_drag.hwnd) && AskMoving(g_drag.hwnd, g_drag.window, to, rc) && g_drag.window)
                g_drag.window->setGeometry(rc.left, rc.top, std::max<LONG>(rc.right - rc.left, 1), std::max<LONG>(rc.bottom - rc.top, 1));
            else if (g_drag.window)
                g_drag.window->move(to);
            return true;
        }
        if (msg == WM_LBUTTONUP) {
            g_drag = DragMove{};
            return true;
        }
    }
    bool reached = false;
    const UINT flags = MouseKeyFlags(me->buttons(), me->modifiers());
    const bool consumed = DeliverInput(target, msg, flags, PackPoint(local), &reached);
    return consumed || target != m_hwnd;
}

bool WndWidget::HandleInput(QEvent* e, bool fromInner) {
    const HWND h = m_hwnd;
    const QPointer<WndWidget> self(this);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        NoteMouseButtons(me->buttons());
        FlushPendingPress();
        if (!self || !m_hwnd) return true;
        const UINT msg = ButtonMessage(me->button(), e->type());
        if (!msg) return false;
        if (fromInner || GetCapture()) return SendMouse(msg, me, fromInner);
        // Hold the press until we know whether Qt follows it with a double click.
        m_pendingPress = true;
        m_pendingMsg = msg;
        m_pendingPos = me->position().toPoint();
        m_pendingButtons = me->buttons();
        m_pendingMods = me->modifiers();
        const LRESULT hit = CallWndProc(h, WM_NCHITTEST, 0, PackPoint(me->globalPosition().toPoint()));
        if (!self || !m_hwnd) return true;
        if ((hit == HTCAPTION || IsSizingHit(hit)) && msg == WM_LBUTTONDOWN) {
            m_pendingPress = false;
            return SendMouse(msg, me, false);
        }
        QTimer::singleShot(0, this, [this] { FlushPendingPress(); });
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        const UINT msg = ButtonMessage(me->button(), e->type());
        if (m_pendingPress && m_pendingMsg + 2 == msg) m_pendingPress = false;
        else FlushPendingPress();
        if (!self || !m_hwnd || !msg) return true;
        return SendMouse(msg, me, fromInner);
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        NoteMouseButtons(me->buttons());
        FlushPendingPress();
        if (!self || !m_hwnd) return true;
        const UINT msg = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : ButtonMessage(me->button(), e->type());
        if (!msg) return false;
        return SendMouse(msg, me, fromInner);
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        const int delta = we->angleDelta().y();
        if (delta == 0) return true;
        const UINT flags = MouseKeyFlags(we->buttons(), we->modifiers());
        bool reached = false;
        const HWND target = GetCapture() ? GetCapture() : h;
        DeliverInput(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(static_cast<SHORT>(delta))),
                     PackPoint(we->globalPosition().toPoint()), &reached);
        // A control scrolls itself only when nobody took the wheel.
        return !(fromInner && reached);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool down = e->type() == QEvent::KeyPress;
        const UINT vk = QtKeyToVk(ke->key(), ke->modifiers(), ke->nativeVirtualKey());
        NoteKeyEvent(vk, down, ke->modifiers());
        const bool alt = (ke->modifiers() & Qt::AltModifier) != 0;
        const bool sys = (alt && vk != VK_CONTROL) || vk == VK_MENU || vk == VK_F1 + 9;
        UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        LPARAM lp = 1;
        lp |= static_cast<LPARAM>(MapVirtualKeyW(vk, 0) & 0xFF) << 16;
        if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_INSERT || vk == VK_DELETE ||
            vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT)
            lp |= 1 << 24;
        if (alt) lp |= 1 << 29;
        if (ke->isAutoRepeat() || !down) lp |= 1 << 30;
        if (!down) lp |= static_cast<LPARAM>(1u << 31);
        if (vk == 0 && ke->text().isEmpty()) return false;
        // Keys after a click on a disabled edit box are that box's: it takes none of them, and
        // they are no one else's (not the keyboard wizard's of the window behind it).
        const HWND parked = fromInner ? nullptr : ParkedKeyboardWindow();
        if (parked && WidgetOf(parked) && WidgetOf(parked)->window() == window()) {
            bool unused = false;
            DeliverInput(parked, msg, vk, lp, &unused);
            return true;
        }
        bool reached = true;
        // A character without a key of its own (an input method's) still makes WM_CHAR.
        const bool swallowed = vk ? DeliverInput(h, msg, vk, lp, &reached) : false;
        if (!self || !m_hwnd) return true;
        bool consumed = swallowed;
        if (down && !(swallowed && !reached)) {
            // What TranslateMessage would make of the key.
            const QString text = ke->text();
            for (QChar c : text) {
                if (!self || !m_hwnd) return true;
                const char16_t u = c.unicode();
                if (u == 0x7F) continue;
                bool creached = false;
                const HWND outer = g_liveChar;
                g_liveChar = h;
                const bool cs = DeliverInput(h, sys ? WM_SYSCHAR : WM_CHAR, u, lp, &creached);
                g_liveChar = outer;
                consumed = consumed || cs;
            }
        }
        (void)reached;
        return fromInner ? consumed : true;
    }
    case QEvent::FocusIn: {
        g_parked = nullptr;
        const HWND old = g_lastFocus;
        g_lastFocus = h;
        if (old == h) return false;
        CallWndProc(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(IsWindow(old) ? old : nullptr), 0);
        return false;
    }
    case QEvent::FocusOut: {
        // A combo box's list opening (and its list taking the keys) takes the toolkit's focus,
        // not the window's.
        if (QWidget* popup = QApplication::activePopupWidget(); IsComboPopup(popup)) {
            QWidget* to = QApplication::focusWidget();
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason || (to && (to == popup || popup->isAncestorOf(to))))
                return false;
        }
        HWND next = HwndOfWidget(QApplication::focusWidget());
        if (next == h) return false;
        if (g_lastFocus == h) g_lastFocus = nullptr;
        CallWndProc(h, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
        return false;
    }
    case QEvent::Leave: {
        WndState* st = StateOf(h);
        if (st && st->trackLeave) {
            st->trackLeave = false;
            g_tracking.erase(std::remove(g_tracking.begin(), g_tracking.end(), h), g_tracking.end());
            PostMessage(h, WM_MOUSELEAVE, 0, 0);
        }
        return false;
    }
    default: return false;
    }
}

namespace {
void NotifyGeometry(HWND hwnd) {
    WndState* st = StateOf(hwnd);
    if (!st || !st->widget || st->destroying) return;
    WndWidget* w = st->widget;
    const QSize size = w->size();
    // The control inside takes the window's size at once: a hidden window gets its resize event
    // only when shown, and a page laid out meanwhile would keep the size the control was made with.
    if (QWidget* inner = w->Inner(); inner && inner->geometry() != QRect(QPoint(), size)) inner->setGeometry(QRect(QPoint(), size));
    const QPoint pos = w->isWindow() ? w->mapToGlobal(QPoint(0, 0)) : w->pos();
    auto& reported = st->reported;
    if (!reported.valid || reported.size != size) {
        reported.size = size;
        reported.valid = true;
        reported.pos = pos;
        CallWndProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
        st = StateOf(hwnd);
        if (!st) return;
        CallWndProc(hwnd, WM_MOVE, 0, PackPoint(pos));
        return;
    }
    if (reported.pos != pos) {
        reported.pos = pos;
        CallWndProc(hwnd, WM_MOVE, 0, PackPoint(pos));
    }
}
}  // namespace

void NotifyGeometryChange(HWND hwnd) { NotifyGeometry(hwnd); }

}  // namespace platform::detail

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    using namespace platform::detail;
    if (!tme) return FALSE;
    WndState* st = StateOf(tme->hwndTrack);
    if (!st) return FALSE;
    auto& v = g_tracking;
    if (tme->dwFlags & TME_CANCEL) {
        if (tme->dwFlags & TME_LEAVE) {
            st->trackLeave = false;
            v.erase(std::remove(v.begin(), v.end(), tme->hwndTrack), v.end());
        }
        return TRUE;
    }
    if (tme->dwFlags & TME_LEAVE) {
        st->trackLeave = true;
        if (std::find(v.begin(), v.end(), tme->hwndTrack) == v.end()) v.push_back(tme->hwndTrack);
    }
    return TRUE;
}
