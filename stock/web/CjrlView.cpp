/*
 * Wires the calendar page's script calls, links, print command and file drags to the window around
 * it.
 */
#include "web/CjrlView.h"

#include "platform/WinApp.h"
#include "web/ReportHtmlView.h"

CCjrlView::CCjrlView() {
    SetExternalMethods({u"GetMoreNews", u"ClickItem"});
    onExternal = [this](const CString& method, std::uint32_t) {
        // GetMoreNews returns the view to the local calendar page, provided the main window
        // exists; ClickItem is accepted but does nothing here.
        if (method == u"GetMoreNews" && AfxGetMainWnd()) Navigate(LocalCalendarPage());
    };
}

void CCjrlView::OnInitialUpdate() {
    m_nContextMenuMode = 0;
    CZPHtmlView::OnInitialUpdate();
}

void CCjrlView::OpenUrl(const char* url) {
    // Only addresses beginning with "http" (so "https" too) go on to the parent; null is dropped.
    if (!url || std::string(url).compare(0, 4, "http") != 0) return;
    CWnd* parent = GetParent();
    if (parent) PostOpenUrl(parent->GetSafeHwnd(), url);
}

LRESULT CCjrlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == ID_FILE_PRINT_VIEW) {
        Print();
        return 0;
    }
    return CZPHtmlView::WindowProc(message, wParam, lParam);
}

DWORD CCjrlView::OnDragOver(const std::vector<UINT>& formats) {
    return OffersFiles(formats) ? DROPEFFECT_MOVE : CZPHtmlView::OnDragOver(formats);
}
