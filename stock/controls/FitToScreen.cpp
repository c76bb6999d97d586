/*
 * Shrinks and shifts a window into the work area, then corrects its position once if the frame
 * landed elsewhere.
 */
#include "controls/FitToScreen.h"

#include <algorithm>

#include "platform/LayeredWindow.h"
#include "platform/Wnd.h"

void FitToWorkArea(CWnd* wnd) {
    if (!wnd || !wnd->GetSafeHwnd()) return;
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left || work.bottom <= work.top) return;
    CRect rc;
    wnd->GetWindowRect(&rc);
    const int w = std::min(rc.Width(), static_cast<int>(work.right - work.left));
    const int h = std::min(rc.Height(), static_cast<int>(work.bottom - work.top));
    // The size is cut first because clamp needs its low bound no higher than its high one. A
    // 1274-wide window at 100 on a 1024-wide area gets w 1024, leaving 0 as its only x.
    const int x = std::clamp(static_cast<int>(rc.left), static_cast<int>(work.left), static_cast<int>(work.right) - w);
    const int y = std::clamp(static_cast<int>(rc.top), static_cast<int>(work.top), static_cast<int>(work.bottom) - h);
    if (x == rc.left && y == rc.top && w == rc.Width() && h == rc.Height()) return;
    wnd->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window system may put a shown window's frame a little off the asked place: asked again,
    // less that offset.
    wnd->GetWindowRect(&rc);
    // Asked for 10 and found at 13, the window is asked to go to 7.
    if (rc.left != x || rc.top != y)
        wnd->SetWindowPos(nullptr, x - (rc.left - x), y - (rc.top - y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
