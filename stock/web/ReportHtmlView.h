// The account web-page dialog's view: every page is loaded fresh from the server, links clicked
// in a page open in the view itself, and the page's window.external offers GetMoreNews (the
// local calendar page) and ClickItem (nothing).
#pragma once

#include <functional>

#include "web/ZPHtmlView.h"

constexpr UINT ID_FILE_PRINT_VIEW = 57607;

// <program>/htmlpage/cjrl.html
CString LocalCalendarPage();

class CReportHtmlView : public CZPHtmlView {
public:
    CReportHtmlView();
    void OnInitialUpdate() override;
    void OpenUrl(const char* url) override;
    // No history, nothing read from or written to a cache.
    bool NavigateNoCache(const CString& url);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Files dragged over the view show the move effect; other data is the base view's, and a drop
    // is left to it (declined).
    DWORD OnDragOver(const std::vector<UINT>& formats) override;
};
