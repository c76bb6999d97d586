// Dragging the trade pane by its caption: a docked pane dragged more than 3 pixels floats; a
// floating pane dragged shows the dock target at the bottom of the main window, over which a
// translucent preview of the docked pane appears, and released there it docks again. The main
// window hands it every message it pre-translates, and so does the floating window.
#pragma once

#include "platform/Wnd.h"
#include "views/DragAimWnd.h"
#include "views/DragShadowWnd.h"

class CPaneManager;

class CDragPaneHelper {
public:
    CDragPaneHelper();
    ~CDragPaneHelper();

    // Binds the helper to the main window and the trade pane's dock and makes the target strip
    // and the preview (each left out when it cannot be made).
    void Init(CWnd* host, CPaneManager* dock);
    // Unbinds it (before the dock goes): the strip and the preview go, messages are ignored.
    void Release();
    // Places the strip and the preview over the bottom of the host's client area.
    void FitToHost();
    // One pre-translated message; `caption` is the pane's caption strip. Never swallows it.
    int OnMessage(const MSG* msg, HWND caption);

    bool IsDragging() const { return m_bDragging; }
    CDragAimWnd& Strip() { return m_strip; }
    CDragShadowWnd& Preview() { return m_preview; }
    // The helper the floating window reports to (null when none is bound).
    static CDragPaneHelper* Current();

private:
    CWnd* FloatWnd() const;
    void ShowStripAndPreview(bool strip, bool preview);
    CWnd* m_pHost = nullptr;
    CPaneManager* m_pDock = nullptr;
    CDragAimWnd m_strip;
    CDragShadowWnd m_preview;
    bool m_bDragging = false;
    bool m_bFromDock = false;
    bool m_bFloatAsked = false;
    bool m_bPreviewShown = false;
    CPoint m_ptPress;       // screen, a drag from the dock
    CPoint m_grabOffset;    // cursor minus the floating window's top-left
};
