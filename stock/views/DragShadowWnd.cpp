/*
 * Creates a hidden layered pop-up and fills it with one flat colour; the alpha set at creation
 * does the blending, so OnPaint paints opaque.
 */
#include "views/DragShadowWnd.h"

#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"

BOOL CDragShadowWnd::Create(CWnd* owner) {
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"KvzDragShadow", u"", WS_POPUP, CRect(0, 0, 200, 200), owner, 0))
        return FALSE;
    ::SetLayeredWindowAttributes(m_hWnd, 0, 50, LWA_ALPHA);
    return TRUE;
}

void CDragShadowWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, 0xFF9632);
}
