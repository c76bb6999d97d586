// The release-notes view of the update window: a local HTML page, with no context menu.
#pragma once

#include "platform/HtmlViewCtrl.h"

class CExplorer1 : public CHtmlViewCtrl {
public:
    void Navigate(LPCWSTR address) { CHtmlViewCtrl::Navigate(CString(address)); }
    // Right-button presses never reach the page.
    BOOL PreTranslateMessage(MSG* pMsg) override;
};
