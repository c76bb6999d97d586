// The program's side of the login window: the trade module started through the trade facade
// with the session hooks, and the hand-over to the application's second initialisation.
//
// The main frame's part: its window, its reset of the data, its theme, its first-start flag and
// its re-login, which shows the login window again. The speed test of the market servers runs
// here on the program's Pingrove interface. Once the dictionary has arrived a 500 ms timer says
// once how many products have quotes ("quotes received: N products"), flushing the changed
// quotes itself only while there is no main frame (whose own timer does it otherwise).
#pragma once

#include <list>

#include "TradeSessionHooks.h"
#include "outside/pingrove/Pingrove.h"
#include "dlg/LoginHost.h"
#include "platform/Wnd.h"

class CVelmoraLoginHost : public ILoginHost, public CWnd {
public:
    static constexpr UINT_PTR kFlushTimer = 1;
    static constexpr UINT kFlushMs = 500;

    CVelmoraLoginHost();
    ~CVelmoraLoginHost() override;

    // Creates the hidden window and installs itself as the login's host.
    bool Install();
    void Uninstall();

    void StartTrade(HWND notify, const CString& account, const CString& password, int connect) override;
    void PrepareTradeSession(bool demo) override;
    void ResetTrade() override;
    void RestartTradeLogin() override;
    void OnTradeConnectState(int state) override;
    void OnDictionaryComplete() override;
    int InitOtherInformation() override;
    // The login has finished: a second start may now bring this one to the front.
    void SetLoggedIn() override;
    // The main view's page list from the settings database, and its menus again.
    void LoadPages() override;
    void LeaveAccountData() override;
    CWnd* GetMainFrame() const override;
    void ResetData() override;
    void ApplyTheme() override;
    void SetFirstStartDialogOpen(bool open) override;
    bool IsFirstStartDialogOpen() const override;
    // The speed test of the market servers (the program's Pingrove interface); without one the
    // servers are taken in their configured order.
    void TestQuoteServers(int param, HWND loginWnd) override;
    std::vector<TestedServer> GetTestedServers() const override { return m_tested; }
    // The trade servers of a login that received a server list: the fastest that answers is the
    // one to connect to (none answering fails the login with its state); the backup list flags
    // of the configuration go to the trading session.
    void TestTradeServersForLogin(int param, HWND loginWnd) override;
    void UseConfiguredQuoteServers(HWND loginWnd);
    void OnTradeServersTested(const std::list<TestServerResult>* results);
    void ChangeTradeLanguage() override;
    void ApplySkin() override;
    void SyncTimeZone() override;
    bool HasLoginInfo() const override;
    // The speed test's answer: the servers that connected, in its order (all of them when none
    // did), handed to the login window.
    void OnSpeedTestResult(int kind);
    // An account switch logs in again as the login did: market data, then the trade module,
    // whose reports come back to this window.
    void RestartAfterSwitch(const CString& account, const CString& password);

    // The stand-in of the frame's quote timer.
    void StartQuoteFlush();
    void StopQuoteFlush();
    void Flush();
    bool QuotesLogged() const { return m_bQuotesLogged; }
    CTradeSessionHooks& Hooks() { return m_hooks; }

    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CTradeSessionHooks m_hooks;
    bool m_bQuotesLogged = false;
    bool m_bFlushing = false;
    HWND m_hLogin = nullptr;
    HWND m_hTradeTestLogin = nullptr;
};
