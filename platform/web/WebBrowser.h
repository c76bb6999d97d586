// The program's browser for remote and scripted pages (Qt WebEngine), as a child window.
//
// The engine's module is opened and the engine started when the first browser is made, never
// before (BrowserView.h); without the module the window shows its "cannot be opened" note.
// Pages run in their own origin, in a private profile that keeps nothing on disk and caches nothing. Addresses pass the
// rules of UrlPolicy.h before the owner sees them; a refused one is logged and never loaded
// (the load then ends with onLoadFinished(false)). Scripts of a page reach the program only
// through the calls named here: element clicks, link clicks, message boxes and the methods of
// window.external the owner allows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Wnd.h"

namespace platform::web {
class BrowserView;
}

// Data dragged over a window names its kinds by clipboard format; the window answers with the
// drop effect it would take (none refuses).
constexpr UINT CF_HDROP = 15;  // file names
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

class CWebBrowser : public CWnd {
public:
    CWebBrowser();
    ~CWebBrowser() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    // ---- What the owner is asked (all on the UI thread) ----
    // Before an allowed address loads in the page (mainFrame) or one of its frames; userLink when
    // the user followed a link. False cancels it.
    std::function<bool(const CString& url, bool mainFrame, bool userLink)> onBeforeNavigate;
    std::function<void(const CString& url, bool ok)> onLoadFinished;
    // When set, links clicked in the page are not followed: their href (as written) comes here.
    std::function<void(const CString& href)> onLinkClick;
    // A click in the page: the ids of the clicked element and its ancestors, innermost first.
    // The first id answered true has taken the click.
    std::function<bool(const CString& id)> onElementClick;
    // A key pressed in the page that the page left alone (only Esc is reported: VK_ESCAPE).
    std::function<void(UINT vk)> onKeyDown;
    // alert (MB_OK) and confirm (MB_OKCANCEL); answers IDOK or IDCANCEL.
    std::function<int(const CString& text, UINT type)> onMessageBox;
    // window.external.<method>(arg) for the methods of SetExternalMethods; arg 0 when absent.
    std::function<void(const CString& method, std::uint32_t arg)> onExternal;
    // The note shown over the page when it cannot load or the engine's page process ends (in the
    // interface language); a fixed English note without it.
    std::function<CString()> loadFailedText;

    // Before the first navigation: the methods the page's window.external offers.
    void SetExternalMethods(const std::vector<CString>& names);
    const std::vector<CString>& ExternalMethods() const { return m_external; }
    // 0 no menu, 1 the browser's menu, 2 the browser's menu for editable fields and selections
    // only, 3 for selections only.
    void SetContextMenuMode(int mode);
    // The colour the page stands on until its content is drawn (white unless set): a window
    // whose page is dark shows no white flash while the engine draws it.
    void SetPageBackground(COLORREF colour);
    int GetContextMenuMode() const { return m_contextMenuMode; }
    // Whether a right click shows the browser's menu in that mode, over a selection or an
    // editable field.
    static bool ContextMenuShows(int mode, bool selection, bool editable);

    // A web address, a file:// address or a plain path; false (logged) when refused.
    bool Navigate(const CString& address);
    void Stop();
    void Reload();
    CString GetUrl() const;
    bool IsLoading() const { return m_loading; }
    // Whether the window shows the note that its page cannot be shown (until a page loads).
    bool ShowsLoadFailure() const { return m_failed; }
    // Shows that note, the reason going to the log (an owner with no address to load).
    void ShowLoadFailure(const CString& why);
    // Sets the inner HTML of the element with that id, in the page's own world.
    void SetElementHtml(const CString& id, const CString& html);
    // Runs a script in the page's own world (no result).
    void RunScript(const CString& script);
    // Runs a script and waits (processing events) for its result as text; false on time-out.
    bool EvaluateScript(const CString& script, CString* result, int timeoutMs = 5000);

    // The printer dialog, then the page on the chosen printer; false when nothing was printed.
    bool Print();
    // The page as a PDF file; waits for the file; false on failure.
    bool PrintToPdf(const CString& path, int timeoutMs = 15000);

    // Data dragged into the window (entering or moving over it), by its clipboard formats
    // (CF_HDROP, CF_UNICODETEXT): the effect shown. The page itself takes no drops.
    virtual DWORD OnDragOver(const std::vector<UINT>& formats);
    // Data dropped on the window: TRUE when taken. Declined here.
    virtual BOOL OnDrop(const std::vector<UINT>& formats);

    // CA certificates (a PEM file) trusted for web pages beside the system's, as for the program's
    // own requests; a page whose certificate does not chain to either is refused.
    static void SetTrustedCaFile(const CString& path);
    // The engine's page views alive in the program (0 before the engine starts); a closed
    // window's view counts until its deferred deletion has run.
    static int LivePageViews();

protected:
    platform::detail::WndWidget* CreateWidget(QWidget* parent) override;

private:
    friend class platform::web::BrowserView;
    struct Impl;
    Impl* m_impl = nullptr;
    int m_contextMenuMode = 1;
    COLORREF m_pageBackground = 0xFFFFFF;
    bool m_loading = false;
    bool m_failed = false;
    std::vector<CString> m_external;
};
