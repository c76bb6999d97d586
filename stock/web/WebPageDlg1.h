// The message centre: the user's messages and the broker's notices in a list on the left, the
// chosen message on the right. Each opening logs in to the message service, loads the private
// list (opening the asked-for or the first message), then the public list; a click on a line
// marks it read and loads its detail. Created hidden by the notice manager; closing only hides.
#pragma once

#include <memory>
#include <vector>

#include "core/HttpAsyncRequest.h"
#include "platform/web/DHtmlDialog.h"
#include "web/WebMsgService.h"

class CWebPageDlg1 : public CDHtmlDialog {
public:
    enum { IDD = 584 };
    static constexpr int kWidth = 1274;
    static constexpr int kHeight = 574;
    static constexpr int kMaxLines = 120;

    CWebPageDlg1();
    ~CWebPageDlg1() override;

    using CDialog::Create;
    BOOL Create(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    // The opening: shown, read marks loaded, the login sent with the id to open (0 none).
    void Open(int id);
    void LoadReadMarks();
    void RequestWebLogin(int id);
    void QueryPublicList(int skip);
    void OpenItem(int line);
    bool MarkItemRead(int line);
    // item null: the no-news page (noNews) or the busy page.
    void ShowDetail(const WebMsgItem* item, bool noNews);
    void BuildPrivateList();
    int BuildFullList();
    void ResetList();
    int ParsePrivateList(const std::string& text);
    void ParsePublicList(const std::string& text);
    void ParseDetail(const std::string& text);
    void ApplyLanguage();
    void ReloadSkinPage();
    void OnHttpReply(WPARAM wParam, LPARAM cookie);
    void OnButtonList(int line);
    // The account was left: its lists, its message shown, its read marks and its web login go,
    // the answers still on their way are dropped and the centre is hidden; the next opening
    // logs in as the account then in use.
    void ForgetAccount();

    // State the tests look at.
    const std::vector<WebMsgItem>& List1() const { return m_list1; }
    const std::vector<WebMsgItem>& List2() const { return m_list2; }
    std::int64_t GetExpiry() const { return m_llExpiry; }
    int GetSkipCount() const { return m_nSkip; }
    int GetItemToOpen() const { return m_nItemToOpen; }
    bool ListRefused() const { return m_bListRefused; }
    // What the detail pane tells instead of a message: the service could not be reached, or has
    // not answered within the wait; both offer to try again.
    enum class Outage { None, Failed, Late };
    Outage GetOutage() const { return m_outage; }
    // Requests sent whose answer the pane waits for and that have not ended yet.
    int AwaitedAnswers() const { return m_nAwaited; }
    // How long the centre waits for an answer before it says so (tests shorten it).
    static void SetAnswerWaitMs(int ms);
    const std::string& GetReadMarks() const { return m_strReadMarks; }
    // The category labels' language: the interface language's.
    CString GetLangCode() const;
    // The page file the detail pane shows last (empty before).
    CString GetDetailPage() const { return m_strDetailPage; }
    // The requests sent: cookie and address (tests).
    struct Sent {
        LPARAM cookie;
        CString url;
    };
    const std::vector<Sent>& SentRequests() const { return m_sent; }
    // The clock in seconds since 1970 (tests move it).
    static void SetClock(std::function<std::int64_t()> clock);

protected:
    bool OnBeforeNavigate(const CString& url, bool mainFrame, bool userLink) override;
    bool OnElementClick(const CString& id) override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Send(const CString& url, LPARAM cookie, const char16_t* file);
    const WebMsgItem* ItemAt(int line) const;
    WebMsgItem* ItemAt(int line);
    CString PageFile(const char16_t* black, const char16_t* white) const;
    void RefreshIfVisible();
    void ShowOutage(Outage outage);
    void AnswerCame(LPARAM cookie);
    // A request the pane waits for failed, or its answer said no: told once nothing else is awaited.
    void PaneRequestFailed(LPARAM cookie);
    int m_nListLang = -1;  // the language the lists were last asked for in
    // Counts the accounts left; a request carries it above its cookie, so an answer asked for
    // by an account left is told from one of the account in use.
    LPARAM m_nAccountTurn = 0;

    CString m_strSection;
    std::string m_strReadMarks;
    std::unique_ptr<CHttpAsyncRequest> m_request;
    std::vector<WebMsgItem> m_list1, m_list2;
    bool m_bListRefused = false;  // the last list reply was unreadable: the list says the one shown is older
    int m_nItemToOpen = -1;
    int m_nAskedId = 0;
    std::int64_t m_llExpiry = 0;
    int m_bOpenRequest = 0;
    int m_nSkip = 0;
    CString m_strDetailPage;
    Outage m_outage = Outage::None;
    int m_nAwaited = 0;  // requests sent whose answer the pane waits for
    // The pane shows no answer yet (busy, or told it is late): only then does a failure or the
    // wait's end replace it, so a superseded request never covers a message shown since.
    bool m_bPaneWaits = false;
    std::vector<Sent> m_sent;
};
