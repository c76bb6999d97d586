/*
 * Sets or clears a widget's mask from a region handle, returning 0 with the window unchanged when
 * a lookup fails.
 */
#include "platform/WindowRgn.h"

#include "platform/detail/WndWidget.h"
#include "platform/qt/GdiData.h"

int SetWindowRgn(HWND hWnd, HRGN rgn, BOOL redraw) {
    auto* w = platform::detail::WidgetOf(hWnd);
    if (!w) return 0;
    if (!rgn) {
        w->clearMask();
    } else {
        auto data = platform::gdi::LookupAs<platform::gdi::RegionData>(rgn, platform::gdi::Kind::Region);
        if (!data) return 0;
        w->setMask(data->rgn);
    }
    if (redraw) w->update();
    return 1;
}
