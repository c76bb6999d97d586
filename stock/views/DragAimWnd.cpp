/*
 * Creates a hidden layered pop-up and paints it as a flat strip with a downward arrow, in colours
 * looked up at each paint.
 */
#include "views/DragAimWnd.h"

#include "core/ColorManager.h"
#include "platform/Brush.h"
#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"

BOOL CDragAimWnd::Create(CWnd* owner) {
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"KvzDragAim", u"", WS_POPUP, CRect(0, 0, 200, 200), owner, 0))
        return FALSE;
    ::SetLayeredWindowAttributes(m_hWnd, 0, 180, LWA_ALPHA);
    return TRUE;
}

void CDragAimWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CColorManager* colours = CColorManager::GetInstance();
    dc.FillSolidRect(&rc, colours->GetColor(87));
    // A downward arrow in the middle of the top: "drop here to dock".
    const int cx = rc.CenterPoint().x, top = rc.top + 8;
    CBrush arrow;
    arrow.CreateSolidBrush(colours->GetColor(88));
    CBrush* old = dc.SelectObject(&arrow);
    // For a strip 200 wide, the shaft fills x 95 to 105 from y 8 to 25 and the head runs from y 24
    // to its tip at 40; the one-row overlap leaves no seam.
    const POINT head[3] = {{cx - 14, top + 16}, {cx + 14, top + 16}, {cx, top + 32}};
    dc.FillSolidRect(cx - 5, top, 10, 17, colours->GetColor(88));
    dc.Polygon(head, 3);
    dc.SelectObject(old);
}
