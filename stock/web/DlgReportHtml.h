// The web report dialog: one page of the broker's web services in an embedded browser view. The
// trade-record report needs a two-step single sign-on (web login, then a ticket); the account
// pages (change password, personal data) use the same sign-on and then open in the desktop's
// browser; the information pages (news, commentary, calendar, video) come from the server
// configuration. Created once, hidden by closing; a hidden window holds no browser view.
#pragma once

#include <functional>
#include <memory>

#include "controls/BaseSkinDialog.h"
#include "platform/Bitmap.h"
#include "core/HttpAsyncRequest.h"
#include "web/ReportHtmlView.h"

class CDlgReportHtml : public IBaseSkinDialog {
public:
    enum { IDD = 493 };
    static constexpr UINT kViewId = 4057;
    static constexpr int kBand = 22;  // the caption band above the page (title and close button)
    static constexpr UINT kReleaseView = WM_APP + 0x3F02;  // posted when hidden

    CDlgReportHtml();
    ~CDlgReportHtml() override;

    using CDialog::Create;
    BOOL Create(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OpenPage(int kind);
    void RefreshPage();
    CString RequestLoginUrl(int code);
    void OpenPortal(int code);
    // Who opens an account page once its ticket is known (the trade facade).
    static void SetAccountPageOpener(std::function<void(int code)> opener);
    void OnHttpReply(WPARAM wParam, LPARAM code);

    // What the report window says in place of the statement: it could not be loaded (the sign-on
    // refused or unreadable, the page not loading), or it has not come within the wait; both offer
    // to try again, and a statement that comes after the wait is still shown.
    enum class Outage { None, Failed, Late };
    Outage GetOutage() const { return m_outage; }
    // A sign-on for the statement is under way (its reply not handled yet).
    bool SignOnUnderWay() const { return m_nAwaited > 0; }
    // How long the report window waits for the statement before it says so (tests shorten it).
    static void SetReportWaitMs(int ms);

    int GetPageKind() const { return m_nPageKind; }
    bool IsReportLoaded() const { return m_bReportLoaded; }
    CReportHtmlView* GetView() { return m_pView.get(); }
    // The browser view, made when a page opens; let go when the window is hidden.
    CReportHtmlView* EnsureView();
    void ReleaseView();
    // The session ended (a switch, a kick-out, a re-login): the window is hidden, its page let go,
    // and the answers of the statement's sign-on still under way are dropped when they come, so no
    // statement of the ended session shows in it. True when it showed (or was opening to show) the
    // statement.
    bool EndSession();
    CString GetBusyPage() const;
    // Opened and waiting for its view's first page before it shows.
    bool ShowPending() const { return m_bShowPending; }
    // Its view has had a page to show (loaded, or its note that it could not be).
    bool ViewHasPage() const { return m_bViewLoaded || (m_pView && m_pView->ShowsLoadFailure()); }
    // The size of a page kind.
    static CSize KindSize(int kind);
    // "GMT+8", "GMT+0", "GMT-5".
    static CString TimeZoneText(int hours);
    // Ticket of a second-step reply line ("code":"success" and "data":"<ticket>"); empty otherwise.
    static std::string TicketOf(const std::string& line);

    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The caption band's Print button (left of the close box), client coordinates.
    CRect GetPrintRect() const { return m_rcPrint; }
    // The window's icon (the report's; the news and calendar pages show their own when the
    // configuration names one), and the news and calendar icons as loaded (null when not set).
    HICON GetReportIcon() const { return m_hIcon; }
    HICON GetNewsIcon() const { return m_hNewsIcon; }
    HICON GetCalendarIcon() const { return m_hCalendarIcon; }

private:
    void SetWindowIcon(HICON icon);
    HICON m_hIcon = nullptr;
    HICON m_hNewsIcon = nullptr;
    HICON m_hCalendarIcon = nullptr;
    void PlacePrintButton();
    CRect m_rcPrint;
    bool m_bPrintHover = false;
    void Go(const CString& url);
    // The page has no address in the client configuration: the view says it cannot be shown.
    void NoAddress(int urlKind);
    void Start(const CString& url, const char16_t* file, LPARAM code);
    void SizeAndShow(int kind);
    // Shows the window sized by SizeAndShow; held back while its first page is on its way.
    void ShowNow();
    // The statement asked for (again): the busy page, the sign-on, the wait.
    void BeginReport(bool showBusy);
    // A step of the statement failed (logged); told once nothing else of it is under way.
    void ReportFailed(const char16_t* why);
    void ShowOutage(Outage outage);
    void OnViewLoaded(const CString& url, bool ok);
    static bool IsBusyPage(const CString& url);
    bool OnViewClick(const CString& id);

    Outage m_outage = Outage::None;
    int m_nAwaited = 0;           // sign-on requests of the statement under way
    bool m_bSignOnNext = false;   // a sign-on of another key waits for the one under way
    bool m_bDropAwaited = false;  // the sign-on under way is an ended session's: its answers go
    bool m_bWaiting = false;      // the statement is asked for and has not shown yet
    bool m_bPageAsked = false;    // the view was sent to the statement itself
    bool m_bBusyShown = false;    // the view shows the busy page, loaded
    bool m_bBusyAsked = false;    // the busy page is on its way into the view
    bool m_bNotePending = false;  // the note goes onto the busy page once it has loaded
    bool m_bViewLoaded = false;   // the view has had a page to show since it was made
    bool m_bShowPending = false;  // opened: shown once its view has something to show
    CString m_strNote;
    CString m_strPagePending;  // the statement's address, come while the view was being made
    CString m_strSignOnKey;  // account, language, demo and company of the last statement sign-on

    std::unique_ptr<CReportHtmlView> m_pView;
    int m_nPageKind = -1;
    std::unique_ptr<CHttpAsyncRequest> m_request;
    bool m_bReportLoaded = false;
};
