// The hidden window of the service-domain manager: it receives the results of the background web
// clients (domain cycle, version query, login-API token, portfolio sync), paces them with its
// timers, decides on a newer release and starts the updater.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/HttpAsyncRequest.h"
#include "platform/CString.h"
#include "platform/Wnd.h"
#include "web/VersionReply.h"

constexpr UINT_PTR kPortfolioUploadTimer = 8578;
constexpr UINT_PTR kVersionRetryTimer = 7795;
constexpr UINT kVersionRetryMs = 10000;
constexpr LPARAM kVersionCookie = 102;

class CDlgDomainUpdateMgr : public CWnd {
public:
    CDlgDomainUpdateMgr();
    ~CDlgDomainUpdateMgr() override;

    // The hidden popup of size 0 x 0; also gives the login-API client and the portfolio sync this
    // window as their notification window.
    BOOL CreateHidden();

    // The version query worker: waits (3 s unless a test shortens it), then queries on the
    // user-interface thread.
    void StartVersionQueryWorker();
    void QueryVersion();
    CString GetVersionQueryUrl() const;
    LRESULT OnVersionIniDownFinish(WPARAM wParam, LPARAM lParam);

    // Prompt and start of the updater. mode 2: compulsory (OK only).
    void PromptUpdate(int mode, const CVersionReply& reply);
    // The updater's arguments; empty when a value could break the command line or the package
    // cannot be checked.
    static std::vector<CString> BuildUpdaterArguments(int lang, const std::string& version, const std::string& url,
                                                      const CString& restartName, const CString& comment,
                                                      const std::string& sha256);
    static CString UpdaterProgram();
    // Starts the updater; on success the terminal ends in order. false (terminal keeps running)
    // when the arguments are refused or the program does not start.
    bool StartUpdater(const CVersionReply& reply, const CString& comment);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

    // Seams for tests: the message box, the program start and the end of the terminal.
    std::function<int(const CString& text, const CString& caption, UINT style)> m_promptHook;
    std::function<long long(const CString& program, const std::vector<CString>& args)> m_startHook;
    std::function<void()> m_exitHook;
    int m_nVersionWaitMs = 3000;

    static bool s_bRetryVersion;  // one repeated version query per process

private:
    // The wait object of the version query worker: set when the window goes, so a waiting worker
    // ends at once.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cv;
        bool closed = false;
    };
    CHttpAsyncRequest m_versionRequest;
    std::shared_ptr<Gate> m_gate;
};
