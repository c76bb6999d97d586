// A dialog whose whole client area is a browser page (the DHTML dialog): the dialog sets the
// inner HTML of page elements by id, hears clicks on elements by id, and decides every
// navigation. The browser (and with it the engine) is made when the dialog is shown and let go
// when it is hidden, so a closed dialog holds no engine page;
// element contents set before the page is ready are kept and applied once it is, and again
// after every new page.
#pragma once

#include <map>
#include <memory>

#include "platform/Dialog.h"
#include "platform/web/WebBrowser.h"

class CDHtmlDialog : public CDialog {
public:
    CDHtmlDialog();
    explicit CDHtmlDialog(UINT idTemplate, CWnd* parent = nullptr);
    ~CDHtmlDialog() override;

    // The page the dialog shows (a file of the page folders or a web address).
    void SetPage(const CString& url);
    CString GetPage() const { return m_strPage; }
    void Navigate(const CString& url);
    void SetElementHtml(const CString& id, const CString& html);
    CString GetElementHtml(const CString& id) const;  // as last set by the dialog
    void RunScript(const CString& script);
    // Makes the browser now (normally done when the dialog is shown).
    CWebBrowser* EnsureBrowser();
    // Lets the browser and its engine page go (done once the dialog is hidden); the page comes
    // back, with its element contents, at the next EnsureBrowser.
    void ReleaseBrowser();
    CWebBrowser* GetBrowser() const { return m_browser.get(); }
    bool IsPageReady() const { return m_pageReady; }

protected:
    // A navigation in the page (mainFrame) or a frame; true cancels it.
    virtual bool OnBeforeNavigate(const CString& url, bool mainFrame, bool userLink);
    virtual void OnDocumentComplete(const CString& url);
    // A click on an element with that id; true when handled.
    virtual bool OnElementClick(const CString& id);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyElements();
    void Unhook();
    std::unique_ptr<CWebBrowser> m_browser;
    CString m_strPage;
    std::map<CString, CString> m_elements;  // id -> inner HTML, in the order first set
    bool m_pageReady = false;
};
