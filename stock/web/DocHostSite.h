// The host side of a browser view: answers the page's message boxes through the view, applies
// the view's context-menu policy, and routes clicked links to the view as WM_HTMLVIEW_OPENURL.
#pragma once

class CZPHtmlView;

class CDocHostSite {
public:
    explicit CDocHostSite(CZPHtmlView* view);
    // Connects the browser's calls to the view; run when the view's window exists.
    void Attach();
    CZPHtmlView* GetView() const { return m_pView; }

private:
    CZPHtmlView* m_pView;
};
