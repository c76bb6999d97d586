// The program's side of the trading session: what the session window asks of the windows and
// stores outside the trade module (quotes for the traded products, the re-login dialog, the
// after-login step). The order dialogs and the trade pane join in as they are built.
#pragma once

#include <cstdint>
#include <set>

#include "Gold/GoldTrader/GoldTraderDlg.h"

class CTradeSessionHooks : public IGoldTraderHooks {
public:
    explicit CTradeSessionHooks(CGoldTraderDlg* (*dlg)() = &CGoldTraderDlg::GetInstance) : m_dlg(dlg) {}

    void ShowReLoginDialog(const CString& reason) override;
    void AfterLogin() override;
    void UpdateTradeQuotes(std::int32_t productId) override;
    void InitDataHub() override;

    // Asks the quote store for every traded product it has no quote of yet, subscribed, once per
    // product and login. Nothing happens before the dictionary has arrived.
    int RequestMissingQuotes();
    // A new login starts the asking over.
    void ForgetRequests() { m_requested.clear(); }

private:
    CGoldTraderDlg* (*m_dlg)();
    std::set<std::int32_t> m_requested;
};
