/*
 * Answers two Windows calls through Qt: one sets a window's opacity, the other reads the primary
 * screen's work area or the lines per wheel notch.
 */
#include "platform/LayeredWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "platform/detail/WndWidget.h"

BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF, BYTE alpha, DWORD flags) {
    auto* w = platform::detail::WidgetOf(hWnd);
    if (!w) return FALSE;
    if (flags & LWA_ALPHA) w->setWindowOpacity(alpha / 255.0);
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT) {
    if (action == SPI_GETWORKAREA && out) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return FALSE;
        // RECT's right and bottom are exclusive, so they come from left plus width and top plus
        // height; QRect::right() would be one less.
        const QRect a = screen->availableGeometry();
        *static_cast<RECT*>(out) = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
        return TRUE;
    }
    if (action != SPI_GETWHEELSCROLLLINES || !out) return FALSE;
    const int lines = QApplication::wheelScrollLines();
    *static_cast<UINT*>(out) = lines > 0 ? static_cast<UINT>(lines) : 3u;
    return TRUE;
}
