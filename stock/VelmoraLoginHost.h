// The program's side of the login window: the trade module started through the trade facade
// with the session hooks, and the hand-over to the application's second initialisation.
//
// Until the main frame exists it also stands in for the frame's 500 ms quote timer once the
// dictionary has arrived (flushing the changed quotes and saying once how many products have
// quotes: "quotes received: N products"). The main frame connects itself by deriving from or
// replacing this host (ILoginHost::Set) and overriding the frame operations: GetMainFrame,
// TestQuoteServers (the speed test), ResetData, ApplySkin, ApplyTheme, LoadPages, PostNetBreak,
// ExitApplication; it then stops the stand-in timer with StopQuoteFlush.
#pragma once

#include "TradeSessionHooks.h"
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

    // The stand-in of the frame's quote timer.
    void StartQuoteFlush();
    void StopQuoteFlush();
    void Flush();
    bool QuotesLogged() const { return m_bQuotesLogged; }
    CTradeSessionHooks& Hooks() { return m_hooks; }

    void OnTimer(UINT_PTR id) override;

private:
    CTradeSessionHooks m_hooks;
    bool m_bQuotesLogged = false;
    bool m_bFlushing = false;
};
