// The dock target shown at the bottom of the main window while the floating trade pane is
// dragged: releasing the pane over it docks the pane.
#pragma once

#include "platform/Wnd.h"

class CDragAimWnd : public CWnd {
public:
    // A hidden, 180/255 opaque pop-up owned by `owner`.
    using CWnd::Create;
    BOOL Create(CWnd* owner);
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};
