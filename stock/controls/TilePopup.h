// The tile host's tip popup as the host sees it; the owner of the host makes the popup.
#pragma once

#include "platform/CString.h"
#include "platform/Wnd.h"

class ITilePopup {
public:
    virtual ~ITilePopup() = default;
    virtual void ShowTip(BOOL show, const CString& text, int notify) = 0;
    virtual CWnd* PopupWnd() = 0;
};
