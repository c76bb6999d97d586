// The page view of the disclaimer dialogs: a local page, with the right mouse button refused so
// the page never sees it and no context menu opens.
#pragma once

#include "platform/HtmlViewCtrl.h"

class CExplorer : public CHtmlViewCtrl {
public:
    using CHtmlViewCtrl::Create;
    // The class name and the context are not used: the view is always the platform's page view.
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;
    // The address alone; false (logged) when it cannot be shown.
    bool Navigate(const CString& address) { return CHtmlViewCtrl::Navigate(address); }
    BOOL PreTranslateMessage(MSG* pMsg) override;
};
