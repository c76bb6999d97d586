// CButton: push buttons, check boxes (two and three states), radio buttons, group boxes and
// owner-drawn buttons ("Button"). A click sends BN_CLICKED to the parent; BM_SETCHECK and
// BM_CLICK work as on Windows (only BM_CLICK notifies). Automatic radio buttons clear the other
// radio buttons of their group (up to the next WS_GROUP). BS_OWNERDRAW buttons ask their parent
// to draw them with WM_DRAWITEM.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/GdiTypes.h"
#include "platform/OwnerDraw.h"
#include "platform/Wnd.h"

class CButton : public CWnd {
public:
    // Owner drawing by the control itself (the parent's OnDrawItem passes the request here).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    bool ReflectDrawItem(DRAWITEMSTRUCT* dis) override {
        DrawItem(dis);
        return true;
    }
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    void Click() { SendMessage(BM_CLICK); }
};
