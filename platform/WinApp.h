// The application object and the command-line parser the program's start-up is written against.
// AfxWinMain creates the Qt application, runs InitInstance, the message loop and ExitInstance.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/CmdTarget.h"
#include "platform/WinUser.h"

class CWnd;

class CCommandLineInfo {
public:
    enum { FileNew = 0, FileOpen = 1, FileNothing = -1 };

    virtual ~CCommandLineInfo() = default;
    // One argument, in order. A flag ("/x" or "-x") arrives without its first character and with
    // bFlag TRUE. The base keeps the first plain argument as the document to open.
    virtual void ParseParam(const char16_t* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

class CWinApp : public CCmdTarget {
public:
    // The one application object registers itself; AfxGetApp() returns it.
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    // Runs the message loop until WM_QUIT; returns the exit code.
    virtual int Run();
    virtual int ExitInstance();
    // Every queued message passes here first; the default walks the target window's chain.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // SIGTERM, SIGINT or SIGHUP reached the program (called from the message loop, not the
    // handler). The default ends the loop like WM_QUIT; an application leaves through its own
    // exit path instead. A second signal ends the loop whatever this did.
    virtual void OnTerminateRequest();

    // Feeds every argument after the program name to info.ParseParam.
    void ParseCommandLine(CCommandLineInfo& info) const;

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

protected:
    int m_nExitCode = 0;  // the loop's exit code, returned by ExitInstance
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The program's entry: keeps the arguments, creates the Qt application, hands SIGTERM, SIGINT and
// SIGHUP to the application's OnTerminateRequest, then InitInstance, Run (only when InitInstance
// succeeded) and ExitInstance. Returns the process exit code.
int AfxWinMain(int argc, char** argv);

namespace platform {

// The program's arguments as UTF-16, the program path first.
const std::vector<CString>& CommandLineArgs();
void SetCommandLineArgs(std::vector<CString> args);

}  // namespace platform
