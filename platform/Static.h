// CStatic: text labels, bitmaps and frames ("Static"). With SS_NOTIFY a click sends STN_CLICKED
// and a double click STN_DBLCLK. The parent colours the text through WM_CTLCOLORSTATIC.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/GdiTypes.h"
#include "platform/OwnerDraw.h"
#include "platform/Wnd.h"

class CStatic : public CWnd {
public:
    // Owner drawing by the control itself (the parent's OnDrawItem passes the request here).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override {
        DrawItem(dis);
        return true;
    }
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    using CWnd::Create;
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
};
