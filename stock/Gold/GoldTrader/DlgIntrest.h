// The swap (overnight interest) history: a start and an end date, a query button, and the broker
// report service's answer listed ten rows a page with the page strip below.
#pragma once

#include "Gold/GoldTrader/DlgQueryPage.h"
#include "controls/BaseSkinDialog.h"
#include "controls/SkinButton.h"
#include "core/HttpAsyncRequest.h"
#include "outside/control/GridCtrl2.h"
#include "platform/DateTimeCtrl.h"
#include "platform/Time.h"

#include <functional>
#include <memory>



class CDlgIntrest : public IBaseSkinDialog {
public:
    static constexpr UINT kGridId = 46930;
    static constexpr UINT kQueryId = 46931;
    static constexpr UINT kMsgQuery = 0x46F;
    static constexpr UINT_PTR kTimeoutTimer = 133;
    static constexpr UINT kTimeoutMs = 60000;
    static constexpr int kRowsPerPage = 10;
    static constexpr int kWidth = 680;
    // Wider where the page strip's words are longer (English, Vietnamese), so its status shows whole.
    static constexpr int kWideWidth = 760;
    static int WindowWidth();
    static constexpr int kHeight = 260;

    CDlgIntrest();
    ~CDlgIntrest() override;

    // Made on first use; centred on the desktop, shown and brought to the top.
    void ShowCentred();
    void ChangeLanguage();
    // The session ended (a switch, a re-login): its rows, pages and status go, and the answer of
    // a query still under way is dropped when it comes. The window is left as it is shown.
    void EndSession();

    // The report address of one page: base "/rpt_swap.qvs?Login=..&page_no=..&page_count=10
    // &BeginTime=YYYY-MM-DD&EndTime=YYYY-MM-DD&by=desc" (the login URL-encoded).
    static CString BuildQueryUrl(const CString& base, const CString& login, int page, const SYSTEMTIME& begin,
                                 const SYSTEMTIME& end);
    // Pages of an answer of `total` rows; 0 when the answer says nothing about its size.
    static int PageCount(long long total);
    // Where the reply is saved.
    static CString ReplyFile();

    // The query button (newQuery) or a page of the strip: the same as message kMsgQuery.
    void Query(bool newQuery);
    // The reply file read into the list; false (list empty, page count kept) when it is missing,
    // damaged or not a success.
    bool LoadReply(const CString& path);
    void SetDates(const SYSTEMTIME& begin, const SYSTEMTIME& end);
    // How the window tells the user something (the program's message dialog; unset: the trace log).
    using MessageFn = std::function<int(const CString& text, const CString& caption, UINT type)>;
    void SetMessageFn(MessageFn fn) { m_message = std::move(fn); }
    // Who the report is for (the trading account by default).
    void SetLogin(const CString& login) { m_strLogin = login; m_bLoginSet = true; }

    bool IsQuerying() const { return m_bQuerying != 0; }
    int TotalPages() const { return m_nTotalPages; }
    int RequestedPage() const { return m_nRequestedPage; }
    CString LastUrl() const { return m_strLastUrl; }
    int GetDataRowCount() const;
    CString GetCellText(int row, int col) const;
    CDlgQueryPage& Pager() { return m_pager; }
    CtrlDll::CGridCtrl2& Grid() { return m_gridSwap; }

    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The data rows' colours for the skin in use (light rows on the white skin).
    void ColourRows();
    int m_nRowsSkin = -1;
    void LayoutControls();
    void OnReply(WPARAM result, LPARAM cookie);
    void EndQuery();
    void SetStatus(UINT textId);
    CString Login() const;

    CtrlDll::CGridCtrl2 m_gridSwap;
    CDateTimeCtrl m_dateBegin;
    CDateTimeCtrl m_dateEnd;
    CSkinButton m_btnQuery;
    CBitmap m_bmpQuery;
    CFont m_fontBold12;
    CFont m_fontPicker;
    UINT m_nStatusText = 0;  // the status shown, to be told again in a new language
    CDlgQueryPage m_pager;
    std::unique_ptr<CHttpAsyncRequest> m_request;
    int m_bQuerying = 0;
    int m_nTotalPages = 1;
    int m_nRequestedPage = 1;
    // Each request's cookie; a reply of an earlier request (after its time-out) is dropped, so
    // it cannot mix with the page asked for since.
    LPARAM m_nCookie = 0;
    CString m_strLastUrl;
    CString m_strLogin;
    bool m_bLoginSet = false;
    MessageFn m_message;
};
