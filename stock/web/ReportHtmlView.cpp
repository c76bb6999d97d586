/*
 * Shows web pages and the local calendar page in one browser view. The calendar is loaded on the
 * initial update and again when a page calls GetMoreNews, while OpenUrl brings in web addresses,
 * all through NavigateNoCache. Other messages and drags go on to the base view.
 */
#include "web/ReportHtmlView.h"

#include "core/TextConvert.h"
#include "platform/AppDir.h"
#include "platform/WinApp.h"

CString LocalCalendarPage() { return platform::PathJoin(GetAppDir(), u"htmlpage/cjrl.html"); }

CReportHtmlView::CReportHtmlView() {
    SetExternalMethods({u"GetMoreNews", u"ClickItem"});
    onExternal = [this](const CString& method, std::uint32_t) {
        if (method == u"GetMoreNews" && AfxGetMainWnd()) NavigateNoCache(LocalCalendarPage());
    };
}

void CReportHtmlView::OnInitialUpdate() {
    m_nContextMenuMode = 0;
    CZPHtmlView::OnInitialUpdate();
    NavigateNoCache(LocalCalendarPage());
}

bool CReportHtmlView::NavigateNoCache(const CString& url) {
    // The browser's profile keeps no cache and no history of its own.
    return Navigate(url);
}

void CReportHtmlView::OpenUrl(const char* url) {
    // Compares the first four characters, so http and https addresses both pass, while null, an
    // empty text or a file: address leaves the current page showing.
    if (!url || std::string(url).compare(0, 4, "http") != 0) return;
    NavigateNoCache(StringToCString(url));
}

LRESULT CReportHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == ID_FILE_PRINT_VIEW) {
        Print();
        return 0;
    }
    return CZPHtmlView::WindowProc(message, wParam, lParam);
}

DWORD CReportHtmlView::OnDragOver(const std::vector<UINT>& formats) {
    return OffersFiles(formats) ? DROPEFFECT_MOVE : CZPHtmlView::OnDragOver(formats);
}
