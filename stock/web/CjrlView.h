// The financial-calendar view: its owner navigates it; http links clicked in its pages go to the
// parent window as WM_HTMLVIEW_OPENURL; window.external offers GetMoreNews and ClickItem.
#pragma once

#include "web/ZPHtmlView.h"

class CCjrlView : public CZPHtmlView {
public:
    CCjrlView();
    void OnInitialUpdate() override;
    void OpenUrl(const char* url) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Files dragged over the view show the move effect; other data is the base view's, and a drop
    // is left to it (declined).
    DWORD OnDragOver(const std::vector<UINT>& formats) override;
};
