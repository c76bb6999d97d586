// The mouse side of the program's self-drawn buttons: hover with a leave notice, a press that
// holds the mouse until its release, the owner's notify message and the tip. Each button keeps
// its own look and decides what a release means; the default move and leave handlers are the
// plain hover of most buttons.
#pragma once

#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CBitmap;
class CDC;

class CClickTrackButton : public CWnd {
public:
    int m_bPressed = 0;
    int m_bHover = 0;
    UINT m_nNotifyMsg = 0;
    // Created by the button's own tip setter, or by the owner when it wants a tip.
    CToolTipCtrl m_tooltip;

    BOOL PreTranslateMessage(MSG* msg) override;
    // The buttons paint their whole face.
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;

protected:
    // The visible child window with its caption and the mouse state cleared.
    BOOL CreateButton(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT notifyMsg);
    // The first move over the button: asks for the leave notice, repaints, refreshes the tip.
    // Nothing when it is hovered already.
    void EnterHover(BOOL erase);
    bool IsInside(CPoint point);
    // Takes the focus, marks the press, repaints (at once when paintNow) and holds the mouse.
    void BeginPress(bool paintNow);
    // Gives the mouse back and clears the press; true when the release is over the button.
    bool EndPress(CPoint point);
    // Posts the notify message to the parent; nothing without a parent or a message.
    void NotifyOwner(WPARAM wParam);
    // The flat face: a one-pixel frame in pen around a fill.
    static void FillFace(CDC& dc, const CRect& rc, COLORREF pen, COLORREF fill);
    // The flat face's icon, 5 pixels from the right edge and centred in height; its 0x3C3C3C
    // (the face colour) is see-through. Nothing for a null or empty bitmap.
    static void DrawFaceIcon(CDC& dc, const CRect& rc, CBitmap* icon);
};
