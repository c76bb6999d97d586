// A headless login of the demo environment without the login window, for the end-to-end tests
// and for reading the demo account file the demo broker writes (which the login window's own
// demo login uses): it starts the market-data clients and the trade module with that account,
// relays the trading login's states to the connection state, subscribes once the market server is
// ready, and flushes the changed quotes every 500 ms as the main frame's timer does.
#pragma once

#include <memory>

#include "TradeSessionHooks.h"
#include "platform/CString.h"
#include "platform/Wnd.h"

class CDemoAutoLogin : public CWnd {
public:
    static constexpr UINT_PTR kFlushTimer = 1;
    static constexpr UINT kFlushMs = 500;

    CDemoAutoLogin();
    ~CDemoAutoLogin() override;

    // Starts market data and, when the demo account file is there, the trading login. False when
    // the hidden window cannot be made.
    bool Start();
    void Stop();
    // Starts market data and the trade module again for another account (after an account switch).
    void Relogin(const CString& account, const CString& password);

    // Reads [account] name= and password= of the file; false (with the reason) when the file or
    // a value is missing.
    static bool ReadDemoAccount(const CString& path, CString& name, CString& password, CString& reason);
    static CString DemoAccountPath();

    // Flushes the changed quotes; the first flush that finds quotes says how many.
    void Flush();
    bool QuotesLogged() const { return m_bQuotesLogged; }
    // Set when the main frame's timer flushes the quotes: the stand-in then only reports them.
    void SetFlushByFrame(bool on) { m_bFlushByFrame = on; }
    CTradeSessionHooks& Hooks() { return m_hooks; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

private:
    void OnDataUpdate(int kind);

    CTradeSessionHooks m_hooks;
    bool m_bQuotesLogged = false;
    bool m_bStarted = false;
    bool m_bFlushByFrame = false;
};
