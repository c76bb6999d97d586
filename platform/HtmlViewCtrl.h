// A plain HTML view for local pages (release notes and the like): shows a file of this computer,
// runs no scripts, loads nothing from the network, follows no links and opens no context menu.
#pragma once

#include "platform/Wnd.h"

class CHtmlViewCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;
    // Shows a local file, given as a path or a file:// address; false (logged) for anything else
    // or a file that cannot be read.
    bool Navigate(const CString& address);
    // The page's text as shown, without markup.
    CString GetPlainText() const;

protected:
    platform::detail::WndWidget* CreateWidget(QWidget* parent) override;
};
