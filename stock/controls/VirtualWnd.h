// A window-less pane: no handle, no DC of its own. Its host screen keeps its rectangle, place in
// the tree and visibility, draws it on the screen's layers and feeds it input. Coordinates given
// to a pane are relative to its own top-left corner.
#pragma once

#include "platform/CmdTarget.h"
#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

class CDC;
class CVirtualScreen;

class CVirtualWnd : public CCmdTarget {
public:
    ~CVirtualWnd() override = default;

    // Called by AddWnd once the pane is linked in.
    virtual void Create(CVirtualScreen* screen, int width, int height) {}
    // For the owner's use; the screen never calls it.
    virtual void Destroy() {}
    // The rectangle changed (MoveWnd).
    virtual void OnSize(int width, int height) {}
    // Paints on drawing layer `layer`, or straight on the window when it is -1.
    virtual void Draw(int layer, CDC* dc) {}
    // May a button press give this pane the keyboard focus?
    virtual BOOL CanFocus() { return TRUE; }
    // TRUE when the pane set the cursor; FALSE lets the parent pane decide.
    virtual BOOL OnSetCursor(int x, int y) { return FALSE; }
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseMove(int x, int y) {}
    virtual void OnMouseWheel(int delta) {}
    virtual void OnLButtonDblClk(int x, int y) {}
    virtual void OnLButtonDown(int x, int y) {}
    virtual void OnLButtonUp(int x, int y) {}
    virtual void OnRButtonDown(int x, int y) {}
    virtual void OnRButtonUp(int x, int y) {}
    virtual void OnKeyUp(UINT key) {}
    // The owning view passes WM_KEYDOWN to the focus pane itself; the screen never calls this.
    virtual void OnKeyDown(UINT key) {}
    virtual void OnChar(UINT ch) {}
    // A registered scroll bar moved to pos.
    virtual void OnScroll(UINT ctrlId, int pos) {}
    // A timer started with SetWndTimer fired; id is the pane's own id.
    virtual void OnTimer(UINT id) {}
    // A private message registered with RegisterWndMessage.
    virtual void OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {}
    // Pre-translation of a message for one of the pane's registered controls; TRUE = handled.
    virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
    // The ground the pane draws behind its registered controls (CLR_INVALID: none of its own); a
    // disabled edit box among them is greyed against it.
    virtual COLORREF ControlGround() const { return CLR_INVALID; }
    // A top-level pane that paints every pixel of its rectangle on the bottom layer and keeps off
    // the layers' pixels, with all panes inside it keeping off them too, has its bottom layer drawn
    // straight onto the window: a full repaint of it copies no picture, and the layer's own
    // picture is drawn again where a later paint needs it.
    virtual BOOL PaintsWholeBottom() const { return FALSE; }
    // TRUE when the pane's drawing neither reads nor writes a layer's pixels directly
    // (GetLayerBits) and it scrolls none (ScrollWnd) but through a picture of its own.
    virtual BOOL KeepsOffLayerPixels() const { return FALSE; }
    // TRUE when the pane draws its bottom layer by copying a picture it keeps whole itself (and
    // moves itself before it asks for a ScrollWnd). Drawing it is then no dearer than copying the
    // layer's picture: the screen moves no layer pixels for its scrolls, and where it paints
    // straight (see PaintsWholeBottom) any part of it that a paint changes is drawn straight.
    virtual BOOL KeepsOwnPicture() const { return FALSE; }
};
