// The notice window: created hidden by the notice manager, it keeps the per-account check box
// "no prompt when there is no new message" and fetches the latest notices after login (the list,
// then the first notice's detail). Nothing shows it; the pop-up notices ask whether it is visible.
#pragma once

#include <vector>

#include "core/HttpAsyncRequest.h"
#include "platform/web/DHtmlDialog.h"
#include "web/WebMsgService.h"

class CWebPageDlg : public CDHtmlDialog {
public:
    enum { IDD = 583 };
    CWebPageDlg();
    ~CWebPageDlg() override;

    using CDialog::Create;
    BOOL Create(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void LoadReadMarks();
    void UpdateSkipCheckBox();
    void OnSkipOldMsgClick();
    void ApplyLanguage();
    void QueryNoticeDetail(std::int64_t dataid);
    // The notice list request (the manager's refresh).
    void QueryNotices();
    void OnHttpReply(WPARAM wParam, LPARAM cookie);

    const std::vector<WebMsgItem>& Notices() const { return m_items; }
    int GetSkipFlag() const { return m_nSkip; }
    // The requests sent (tests): the cookie of each, in order.
    const std::vector<LPARAM>& SentCookies() const { return m_sent; }

protected:
    bool OnBeforeNavigate(const CString& url, bool mainFrame, bool userLink) override;
    void OnDocumentComplete(const CString& url) override;
    bool OnElementClick(const CString& id) override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Send(const CString& url, LPARAM cookie, const char16_t* file);
    std::vector<WebMsgItem> m_items;
    CString m_strSection;
    int m_nSkip = 0;
    std::string m_strReadMarks;
    std::unique_ptr<CHttpAsyncRequest> m_request;
    std::vector<LPARAM> m_sent;
};
