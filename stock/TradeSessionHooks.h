// The program's side of the trading session: what the session window asks of the windows and
// stores outside the trade module (quotes for the traded products, the re-login dialog, the
// after-login step). The order dialogs and the trade pane join in as they are built.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "Gold/GoldTrader/GoldTraderDlg.h"

class CTradeWindowHost;

class CTradeSessionHooks : public IGoldTraderHooks {
public:
    explicit CTradeSessionHooks(CGoldTraderDlg* (*dlg)() = &CGoldTraderDlg::GetInstance) : m_dlg(dlg) {}

    // ---- Trade panel and trade windows (the program's window host; tests may name another) ----
    void SetWindowHost(CTradeWindowHost* host) { m_host = host; }
    CTradeWindowHost* WindowHost() const;
    void OnPositionRow(const KVZ3_CHICANG_INDENT& row, int action) override;
    void PushTradeQuote(const TradeProductEntry& entry) override;
    void UpdateProductSummary(const std::string& code) override;
    void PositionsHandedOver() override;
    void RefreshAccountFigures() override;
    void ClearTradeViews() override;
    void EndTradeWindows() override;
    void CloseTradePane() override;
    void OnSettlement() override;

    void ShowReLoginDialog(const CString& reason) override;
    void AfterLogin() override;
    void UpdateTradeQuotes(std::int32_t productId) override;
    void InitDataHub() override;
    void ShowPushNotice(const PushNotice& notice, const CString& caption) override;
    bool IsMessageCentreVisible() override;
    int ShowMessage(const CString& text, UINT type, const CString& caption) override;
    void OnEnvironmentChanged(const CString& env) override;
    void SetProgramLogin(const CString& account, const CString& password) override;
    void RestartTradeLink() override;
    // The trade module's login reports (WM_TRADE_LOGIN_NOTIFY) to a window that logged in without
    // the login window: texts to the trace log, connection state to CState, quotes asked for.
    void OnTradeLoginNotify(WPARAM wParam, LPARAM lParam);
    void LeaveAccount() override;
    void OnAccountSwitched() override;
    // The web services' sign-on of the account now logged in, and its picture.
    void SignOnWebServices();
    // The reset of a switch empties the panel's event list with its other lists; the status bar's
    // notice line and the message centre's lists of the account left go here.
    void ClearTradeEventTexts() override;
    // The session shows the shared waiting picture itself.
    void ShowWaiting(bool) override {}
    void SendUsageEvent(const char* category, const char* action, const char* value) override;
    // The trade pane's "Mini Mode" item swaps the frame and the mini window.
    void OnPanelItemClicked(int item) override;
    void ClosePushNotice(HWND popup) override;
    void SwitchMiniMode(bool on) override;
    CString ServiceHost(const CString& host, int channel) override;

    // Who starts the trade-server link again with the credentials of an account switch (the
    // program's login window, or its stand-in).
    using RestartHandler = std::function<void(const CString& account, const CString& password)>;
    void SetRestartHandler(RestartHandler handler) { m_restart = std::move(handler); }

    // Asks the quote store for every traded product it has no quote of yet, subscribed, once per
    // product and login. Nothing happens before the dictionary has arrived.
    int RequestMissingQuotes();
    // A new login starts the asking over.
    void ForgetRequests() { m_requested.clear(); }
    // Every chart of the page rebuilds its trade lines from the trade store (posted to the main view).
    static void RefreshChartTradeLines();

private:
    // The display modes the account switched to saved: theme, chart mode, rise/fall colours.
    void ApplyAccountDisplayModes();
    CGoldTraderDlg* (*m_dlg)();
    CTradeWindowHost* m_host = nullptr;
    std::set<std::int32_t> m_requested;
    RestartHandler m_restart;
    CString m_strLoginAccount;
    CString m_strLoginPassword;   // held only from the switch until the link restarts
};
