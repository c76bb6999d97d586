// The translucent preview of the docked trade pane, shown while a dragged pane is over the dock
// target.
#pragma once

#include "platform/Wnd.h"

class CDragShadowWnd : public CWnd {
public:
    // A hidden, 50/255 opaque pop-up owned by `owner`.
    using CWnd::Create;
    BOOL Create(CWnd* owner);
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};
