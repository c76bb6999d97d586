// What the login window asks of the program around it: the trade module, the main frame and the
// application's second initialisation. The program installs its own host at start-up; what is
// shared by every host (the stores cleared, the frame found, the flags) is implemented here.
#pragma once

#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/Wnd.h"

// One market-data server handed to the login window, in order of preference.
struct TestedServer {
    int type = 1;  // 1 market feed, 2 history
    CString host;
    int port = 0;
};

// The main frame's message that hands the tested market servers to the login window
// (wParam 2), or completes the login (wParam 3).
constexpr UINT WM_LOGIN_SERVER_REPLY = WM_USER + 101;
// The break of a login after it has completed, to the main frame (wParam: text id).
constexpr UINT WM_LOGIN_NET_BREAK = WM_USER + 445;

class ILoginHost {
public:
    virtual ~ILoginHost() = default;

    // The installed host; never null: with none installed (before the program's start-up or after
    // its end) a host that logs each request as unavailable answers.
    static ILoginHost* Get();
    // Null uninstalls.
    static void Set(ILoginHost* host);

    // ---- Trade module
    // Starts (or restarts) the trade module for the account; it reports to `notify` with
    // WM_USER+107. connect 1: log in at once; 0: the test mode of the trade servers.
    virtual void StartTrade(HWND notify, const CString& account, const CString& password, int connect) = 0;
    // The facade's environment text and a fresh gateway session, before a login.
    virtual void PrepareTradeSession(bool demo) = 0;
    virtual void ResetTrade();
    virtual void RestartTradeLogin() = 0;
    virtual bool HasTradeWindow() const;
    virtual void ChangeTradeLanguage() = 0;
    // The trading connection state the trade module reported (0 idle, 1 connecting, 2 up).
    virtual void OnTradeConnectState(int state) = 0;
    // The symbol dictionary has arrived: the traded products' quotes can be asked for.
    virtual void OnDictionaryComplete() = 0;

    // ---- Main frame
    virtual CWnd* GetMainFrame() const;
    virtual bool IsMainFrameVisible() const;
    // A speed test of the market servers; its result reaches `loginWnd` as WM_LOGIN_SERVER_REPLY
    // with wParam 2, and GetTestedServers holds the servers.
    virtual void TestQuoteServers(int param, HWND loginWnd) = 0;
    // A speed test of the trade servers for a login that received a server list.
    virtual void TestTradeServersForLogin(int param, HWND loginWnd) = 0;
    virtual std::vector<TestedServer> GetTestedServers() const;
    // The servers of a test the main frame ran (a lost data source), for the login window to
    // start the market-data client on.
    void SetTestedServers(std::vector<TestedServer> servers) { m_tested = std::move(servers); }
    // The hosts of the type-1 and type-2 servers of the block last built.
    virtual void SetBlockHost(int type, const CString& host);
    // Stops the connection timers and clears the data state before the next attempt.
    virtual void ResetData();
    // WM_COMMAND 0 to the frame: the skin of CConfig is applied.
    virtual void ApplySkin() = 0;
    virtual void ApplyTheme() = 0;
    // Set by the trade module once its login information has arrived.
    virtual bool HasLoginInfo() const = 0;
    virtual void SetFirstStartDialogOpen(bool open);
    virtual bool IsFirstStartDialogOpen() const;
    // The page list of the main view from the settings database.
    virtual void LoadPages() = 0;
    // Another account's settings database is about to be opened: the page, page list and settings
    // held now are kept in their own account's, and nothing saves them into the other's.
    virtual void LeaveAccountData() = 0;
    virtual void SyncTimeZone() = 0;
    // WM_LOGIN_NET_BREAK to the frame: a failed re-login.
    virtual void PostNetBreak(int textId);
    // Ends the application without asking (the login window's cancel).
    virtual void ExitApplication();

    // ---- Application
    // The second initialisation after a completed login; 1 when the main window was shown.
    virtual int InitOtherInformation() = 0;
    // The process-wide logged-in flag, with the account (and its environment) it was set for.
    virtual void SetLoggedIn();
    virtual bool IsLoggedIn() const;
    // Whether the account now logging in is the one the flag was set for: another account
    // logged in at the re-login window is a first login of that account.
    bool IsLoggedInAccount() const;
    // A login given up before the main window showed (back to the login window): the next
    // completion is a first login again, disclaimer included.
    void ClearLoggedIn() { m_bLoggedIn = false; }

protected:
    std::vector<TestedServer> m_tested;
    CString m_blockHosts[2];
    bool m_bFirstStartOpen = false;
    bool m_bLoggedIn = false;
    CString m_strLoggedInAccount;
};
