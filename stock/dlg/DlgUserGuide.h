// The shipped user guide in the program's own web view, for a desktop that has no program for
// HTML files. One window, kept while the main window lives; closing it hides it and lets its page
// go (the next opening makes the page again).
#pragma once

#include <memory>

#include "platform/Wnd.h"

class CZPHtmlView;

class CDlgUserGuide : public CWnd {
public:
    CDlgUserGuide();
    ~CDlgUserGuide() override;

    // Shows the guide file (made on first use, over owner); false when the view cannot be made.
    static bool Show(const CString& file, CWnd* owner);
    // The window shown, null before (tests).
    static CDlgUserGuide* Current();
    // Destroys the window, before the program's own state goes.
    static void Release();

    CZPHtmlView* View() const { return m_view.get(); }
    // The guide file last shown.
    const CString& File() const { return m_file; }

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT kReleaseView = WM_APP + 0x3F03;  // posted when closed
    bool Open(const CString& file, CWnd* owner);
    std::unique_ptr<CZPHtmlView> m_view;
    CString m_file;
};
