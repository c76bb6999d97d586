// The program's browser view: a browser window that shows page message boxes as the program's
// own (captioned with the view's name), applies a context-menu policy, and takes over clicks on
// links, routing each through OpenUrl. A plain view follows no link at all; with m_bOpenLinks it
// hands http links to the desktop's browser. The report and calendar views give links other
// destinations. Created over a placeholder control of a dialog (CreateFromCtrl) or as a child.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebBrowser.h"

constexpr UINT WM_HTMLVIEW_OPENURL = 9880;
// "This page cannot be opened": shown in the view when its page cannot load.
constexpr UINT kPageUnavailableText = 41100;  // lParam: std::string payload (the href, narrow text)

class CDocHostSite;

// Web pages trust what the program's own requests trust: the system's CAs and the configured
// CA file (config/security.ini [tls] ca_file).
void ApplyWebPageTrust();

class CZPHtmlView : public CWebBrowser {
public:
    CZPHtmlView();
    ~CZPHtmlView() override;

    // Replaces the dialog's control of that id with the view at its place; FALSE when the
    // parent has no such control or the view cannot be made.
    BOOL CreateFromCtrl(UINT id, CWnd* parent);
    BOOL CreateView(const RECT& rect, CWnd* parent, UINT id);

    // A link the page's user clicked (href as written). Default: http links of eight characters
    // or more go to the desktop's browser when m_bOpenLinks is set; anything else is dropped.
    virtual void OpenUrl(const char* url);
    // A page's message box; returns the button pressed.
    virtual int ShowMessage(const CString& text, UINT type);
    virtual void OnInitialUpdate();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CString m_strViewName = u"ZP_View";
    DWORD m_dwHostFlags = 0x00040004;
    BOOL m_bFrameView = TRUE;
    int m_nContextMenuMode = 1;
    BOOL m_bOpenLinks = FALSE;

    // Tests see page message boxes here instead of a dialog; null restores the dialog.
    static void SetMessageHook(std::function<int(const CString& caption, const CString& text, UINT type)> hook);

    // Posts the href to a window as WM_HTMLVIEW_OPENURL (a heap copy the receiver frees).
    static BOOL PostOpenUrl(HWND target, const std::string& url);

protected:
    // Whether dragged data names files (CF_HDROP).
    static bool OffersFiles(const std::vector<UINT>& formats);

    std::unique_ptr<CDocHostSite> m_pSite;
};
