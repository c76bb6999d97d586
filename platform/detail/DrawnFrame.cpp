/*
 * Draws a one-pixel border, a caption and a close box around a client widget, as a separate
 * window. Follow fits the frame to the client's geometry and cuts the client's area out of it,
 * while StackBelowClient corrects the X stacking order. The mouse handlers act on the client
 * alone: a caption drag moves it, and the frame catches up when the client's move event calls
 * Follow.
 */
#include "platform/detail/DrawnFrame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/SysColor.h"
#include "platform/WinUser.h"
#include "platform/qt/GdiData.h"

#ifdef KVZ3_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

namespace platform::detail {

namespace {

constexpr int kBorder = 1;

int CaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }

#ifdef KVZ3_HAVE_XCB
// The window named by `atom` on `window`, XCB_NONE when it names none.
xcb_window_t WindowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply) return XCB_NONE;
    xcb_window_t named = XCB_NONE;
    // A missing property comes back as a reply with another type and no data, so type, format and
    // length are checked before four bytes are copied.
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&named, xcb_get_property_value(reply), sizeof named);
    std::free(reply);
    return named;
}

// A running window manager names a window of its own on the root, and that window names itself.
bool X11WindowManagerRuns() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
    // The 1 asks only for an existing atom; if no client ever interned the name, the result is
    // XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (!atom) return false;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t wm = WindowProperty(c, root, check);
    // The root property can outlive its window manager; asking the named window for the same
    // property exposes such a leftover.
    return wm != XCB_NONE && WindowProperty(c, wm, check) == wm;
}
#endif

}  // namespace

// The frame has no Qt parent, so its owner must delete it. The stay-on-top hint is read once,
// here; WA_OpaquePaintEvent obliges paintEvent to fill every pixel.
DrawnFrame::DrawnFrame(QWidget* client)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           (client->windowFlags() & Qt::WindowStaysOnTopHint)),
      m_client(client) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool DrawnFrame::WindowsGoBare() {
#ifdef KVZ3_HAVE_XCB
    if (QGuiApplication::platformName() == u"xcb") return !X11WindowManagerRuns();
#endif
    return false;
}

// With a 20-pixel caption, a 300x200 client at (100, 100) gets a 302x222 frame at (99, 79).
QRect DrawnFrame::FrameRect(const QRect& client) {
    return QRect(client.left() - kBorder, client.top() - kBorder - CaptionHeight(), client.width() + 2 * kBorder,
                 client.height() + CaptionHeight() + 2 * kBorder);
}

// For a frame 302 wide and a caption of 20, the box starts at x = 275 and is 26 wide, ending just
// inside the right border.
QRect DrawnFrame::CloseBox() const {
    const int h = CaptionHeight();
    return QRect(width() - kBorder - h - 6, kBorder, h + 6, h);
}

// Repaints even when the geometry is unchanged, so a new title shows. It can hide the frame but
// never shows it; that is left to the caller.
void DrawnFrame::Follow() {
    if (!m_client) return;
    const QRect want = FrameRect(m_client->geometry());
    if (geometry() != want) {
        setGeometry(want);
        // The frame has no body: the client's own picture is all that is ever under it.
        setMask(QRegion(QRect(QPoint(), want.size())) - QRect(m_client->geometry().topLeft() - want.topLeft(), m_client->size()));
    }
    update();
    if (!m_client->isVisible()) hide();
}

void DrawnFrame::StackBelowClient() {
#ifdef KVZ3_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // Both native windows must exist, as the request carries their ids.
    if (!c || !m_client || !isVisible() || !m_client->windowHandle() || !windowHandle()) return;
    // The values must stand in the order of their mask bits, sibling before stack mode.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(m_client->windowHandle()->winId()), XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, static_cast<xcb_window_t>(windowHandle()->winId()),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
#endif
}

void DrawnFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    const int h = CaptionHeight();
    p.fillRect(all, gdi::ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
    const QRect caption(kBorder, kBorder, width() - 2 * kBorder, h);
    const bool active = m_client && m_client->isEnabled();
    p.fillRect(caption, gdi::ToQColor(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
    const QColor text = gdi::ToQColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    const QRect box = CloseBox();
    if (m_client) {
        p.setPen(text);
        p.setFont(m_client->font());
        // The title starts 8 pixels into the caption and stops 4 short of the close box; longer
        // text is elided.
        const QRect titleRect = caption.adjusted(8, 0, -(box.width() + 4), 0);
        p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_client->windowTitle(), Qt::ElideRight, titleRect.width()));
    }
    // The close box's cross.
    const QPoint c = box.center();
    constexpr int kArm = 4;
    p.setPen(QPen(text, 1.2));
    p.setRenderHint(QPainter::Antialiasing);
    p.drawLine(c + QPoint(-kArm, -kArm), c + QPoint(kArm, kArm));
    p.drawLine(c + QPoint(-kArm, kArm), c + QPoint(kArm, -kArm));
}

void DrawnFrame::mousePressEvent(QMouseEvent* e) {
    if (!m_client || e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    m_pressGlobal = e->globalPosition().toPoint();
    m_closePressed = CloseBox().contains(at);
    // A press on the close box never starts a drag, though the box lies within the caption.
    m_dragging = !m_closePressed && at.y() < kBorder + CaptionHeight();
    m_clientStart = m_client->pos();
    m_client->raise();
}

void DrawnFrame::mouseMoveEvent(QMouseEvent* e) {
    if (!m_dragging || !m_client) return;
    // Measured from the press in global coordinates, because the frame itself moves during the
    // drag. A client that began at (100, 100) goes to (120, 110) once the pointer has moved by
    // (20, 10).
    m_client->move(m_clientStart + (e->globalPosition().toPoint() - m_pressGlobal));
}

void DrawnFrame::mouseReleaseEvent(QMouseEvent* e) {
    // Read before the flags are cleared below; releasing outside the box cancels the close.
    const bool close = m_closePressed && CloseBox().contains(e->position().toPoint());
    m_dragging = m_closePressed = false;
    // A window under a modal one of its own takes no close, as its caption would not.
    if (close && m_client && m_client->isEnabled()) m_client->close();
}

}  // namespace platform::detail
