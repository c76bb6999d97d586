// The application object of KVZ3: brings the process up to the login window (InitInstance),
// completes the start after the login (InitOtherInformation) and releases the process-wide
// services in a fixed order (ExitInstance).
#pragma once

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/WinApp.h"

namespace platform {
class SingleInstance;
}
class CAboutDlg;
class CDlgMessage;
class CEdit;
class CStockDoc;
class CWebProtocolCommandLineInfo;
class CVelmoraLoginHost;
class CVelmoraLoginWebServices;
class CMainFrame;

// Posted to the running instance's main window by a second start: bring yourself to the front.
constexpr UINT WM_ACTIVE_SHOW = WM_USER + 444;
constexpr WPARAM ACTIVE_SHOW_REQUEST = 100;

// The framework's About and printer set-up commands.
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;

class IPingrove;

class CVelmoraApp : public CWinApp {
public:
    CVelmoraApp();
    ~CVelmoraApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A SIGTERM/SIGINT leaves through the frame's Exit command, so the latest page is saved.
    void OnTerminateRequest() override;

    // Second phase, called by the login window once the user is logged in and the product
    // dictionary has arrived; 1 when the main window was shown.
    int InitOtherInformation();
    // Account switch: the leaving account's page and page list go into its own database before
    // the database changes; once the new account's lists are in, its own pages and start page
    // are opened, so no page, line or indicator of one account shows in or is saved for the other.
    void KeepPageOfLeavingAccount();
    void OpenPageOfNewAccount();
    // The page shown was kept for the account left and no page of the account now in the settings
    // database has been opened since: nothing saves it there.
    bool PageLeft() const { return m_bPageLeft; }

    CString m_strAppDir;     // program folder, trailing '/'
    int m_bMainWndShown = 0;  // the main (or mini) window has been shown
    int m_bLoginDone = 0;     // set by the login window when its login has finished
    int m_bInitDone = 0;      // InitInstance ran to its end
    // The process-wide speed test of the main frame and the login start (null before start-up).
    IPingrove* GetPingrove() const { return m_pPingrove; }

    afx_msg void OnAppAbout();
    // Without a default printer the user is told so and the set-up dialog is not opened.
    afx_msg void OnFilePrintSetup();

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool CheckSingleInstance();
    void StartSingleInstanceServer();
    void OnActiveShowRequest();
    void InstallCrashHandler(const CString& version);
    static void RouteClientLibraryLogs(bool on);
    void WarmUp(CEdit* edit, CDlgMessage* message, CAboutDlg* about);
    // The display went away while the program ran: what a quit keeps is saved, no window touched.
    void KeepForLostDisplay(const char* how);

    CString m_strExeName;
    std::unique_ptr<CStockDoc> m_pDocument;
    bool m_bCrashHandlerInstalled = false;
    std::unique_ptr<platform::SingleInstance> m_pSingleInstance;
    // The login window's side of the program (trade module, second initialisation).
    std::unique_ptr<CVelmoraLoginHost> m_pLoginHost;
    std::unique_ptr<CVelmoraLoginWebServices> m_pLoginWeb;
    // Shows the login window; with the demo broker's account file it logs in by itself.
    void ShowLoginWindow(const CWebProtocolCommandLineInfo& rgs);
    // The main window (the frame of the single-document template); hidden until the login ends.
    std::unique_ptr<CMainFrame> m_pFrame;
    IPingrove* m_pPingrove = nullptr;
    // The account the page was opened for: a login again with it keeps the page as it is.
    CString m_strPageAccount;
    bool m_bPageOpened = false;
    bool m_bPageLeft = false;
};

CVelmoraApp* GetVelmoraApp();

// Class name of the main frame's window; the single-instance hand-over looks for it.
const CString& GetMainWndClassName();

// The two default indicator lists (both VOL ... BIAS) that the chart menus and tabs read.
const std::vector<CString>& GetIndicatorList(int index);
