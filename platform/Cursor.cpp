#include "platform/Cursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"

namespace {

HCURSOR g_current = nullptr;
RECT g_clip{};
bool g_clipped = false;

Qt::CursorShape ShapeOf(std::uintptr_t id) {
    switch (id) {
    case 32513: return Qt::IBeamCursor;
    case 32514: return Qt::WaitCursor;
    case 32515: return Qt::CrossCursor;
    case 32642: return Qt::SizeFDiagCursor;
    case 32643: return Qt::SizeBDiagCursor;
    case 32644: return Qt::SizeHorCursor;
    case 32645: return Qt::SizeVerCursor;
    case 32646: return Qt::SizeAllCursor;
    case 32648: return Qt::ForbiddenCursor;
    case 32649: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE, LPCWSTR id) {
    const auto v = reinterpret_cast<std::uintptr_t>(id);
    if (v < 32512 || v > 32649) return nullptr;
    return reinterpret_cast<HCURSOR>(v);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_current;
    g_current = cursor;
    HWND target = GetCapture();
    QWidget* w = target ? platform::detail::WidgetOf(target) : QApplication::widgetAt(QCursor::pos());
    if (w) {
        if (auto* ww = qobject_cast<platform::detail::WndWidget*>(w); ww && ww->Inner()) w = ww->Inner();
        w->setCursor(QCursor(ShapeOf(reinterpret_cast<std::uintptr_t>(cursor))));
    }
    return old;
}

HCURSOR GetCursor() { return g_current; }

BOOL ClipCursor(const RECT* rect) {
    g_clipped = rect != nullptr;
    if (rect) g_clip = *rect;
    return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    *rect = g_clipped ? g_clip : RECT{0, 0, 0, 0};
    return TRUE;
}

UINT GetDoubleClickTime() {
    const int t = QApplication::doubleClickInterval();
    return t > 0 ? static_cast<UINT>(t) : 500;
}
