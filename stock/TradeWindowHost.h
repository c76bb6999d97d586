// The trade windows as the program has them: the order, close, stop-loss and one-click windows,
// made on first use, and the message dialogs, the program's own once the main window is up.
#pragma once

#include <memory>

#include "Gold/GoldTrader/TradeWindows.h"

class CDlgOdd;
class CDlgReportHtml;
class CDlgLiveRoom;
class CDlgPingCang;
class CDlgSettingStopLoseWin;
class CDlgFlashTradeShow;
class CDlgTradeSetting;
class CWnd;
class CDlgIndent;
class CDlgAccount;
class CDlgIntrest;

class CTradeWindowHost : public ITradeWindows {
public:
    CTradeWindowHost();
    ~CTradeWindowHost() override;

    // ---- Order window ----
    bool IsOrderDlgVisible() const override;
    std::uint32_t OrderDlgWaitedId() const override;
    bool OrderDlgShows(std::uint32_t id) const override;
    void SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) override;
    void ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) override;
    void ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) override;
    void ShowNewOrder(const OrderWindowParam& param) override;
    void ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) override;
    bool IsTradeDlgOpen() const override;
    void ActivateTradeDlg() override;
    void CloseModalDialogs() override;
    void TradeListsReloaded() override;
    // The order window, made on first use; null before.
    CDlgOdd* OrderDlg() const { return m_orderDlg.get(); }

    // ---- One-click status window ----
    bool ShowFlashSending(const KVZ3_DATA_ORDER& order) override;
    std::uint32_t FlashDlgWaitedId() const override;
    bool FlashDlgShows(std::uint32_t id) const override;
    void SetFlashDlgOrder(const KVZ3_DATA_ORDER& order) override;
    void ShowFlashResult(const KVZ3_DATA_ORDER* order, int result) override;
    CDlgFlashTradeShow* FlashDlg() const { return m_flashDlg.get(); }

    // ---- Close window ----
    bool IsCloseDlgVisible() const override;
    std::uint32_t CloseDlgWaitedId() const override;
    bool CloseDlgShows(std::uint32_t orderId) const override;
    bool CloseDlgShowsPosition(std::uint32_t positionId) const override;
    bool GetCloseDlgPosition(_st_Data2_Pos& pos) const override;
    void SetCloseDlgOrder(const KVZ3_DATA_ORDER& order) override;
    void SetCloseDlgDeal(const KVZ3_DATA_DEAL& deal) override;
    void ShowCloseResult(const KVZ3_DATA_DEAL* deal, int result, std::uint32_t seq) override;
    void ShowClosePosition(const _st_Data2_Pos& pos, bool quickClose = false, double price = 0) override;
    void ShowBatchClose(const CString& code, bool buyPositions) override;
    CDlgPingCang* CloseDlg() const { return m_closeDlg.get(); }

    // ---- Stop-loss and take-profit window ----
    bool IsStopDlgVisible() const override;
    void ShowStopResult(const _st_Data2_Pos* pos, int result) override;
    void ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int lineKind) override;
    CDlgSettingStopLoseWin* StopDlg() const { return m_stopDlg.get(); }

    // ---- Trade settings ----
    // Opens the trade settings dialog; switching to faster trading asks for the risk warning.
    void ShowTradeSettings();
    // The board menu's "交易设置": the settings dialog of the program's trade windows.
    static void OpenTradeSettings();
    CDlgTradeSetting* SettingsDlg() const { return m_settingsDlg.get(); }
    // The risk warning, modal; IDOK when accepted. Tests answer it themselves.
    virtual int ShowTradeDisclaimer();

    // Language and skin changes reach the open trade windows.
    void ChangeLanguage();
    void ChangeSkin();
    // The main frame's "new order": the first tradable product, bought at the market.
    static void OpenNewOrder();

    // ---- Trade panel ----
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& order) override;
    void UpdateGuaDanRow(const KVZ3_DATA_ORDER& order) override;
    void RemoveGuaDanList(const KVZ3_DATA_ORDER& order) override;
    void UpdateDealList(const KVZ3_DATA_DEAL& deal) override;
    void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal) override;
    void AddRealInfoRow(const CTradeEventItem& item) override;
    CString GetPaneCellText(int grid, int row, int col) const override;
    void ShowTradePane() override;
    void ShowTradePanePage(int tab) override;
    void FollowDisplayTimeZone() override;
    // The panel, made on first use as a hidden child of `parent` (null: a window of its own); it
    // fills itself from the trade store, so rows that came before it are not lost.
    CDlgIndent* EnsurePanel(CWnd* parent);
    CDlgIndent* Panel() const { return m_panel.get(); }
    // The session's reset ends the order, close and stop-loss windows; a disabled or forced-out
    // account closes the panel.
    void EndTradeWindows();
    // The main window hides for the login window: what the ended session kept on screen goes.
    void EndForLogin();
    // The lists of another account arrived: the windows show that account.
    void OnAccountSwitched();
    void CloseTradePane();
    // The account summary window (commands 33721 and 33732), made on first use.
    void ShowAccountSummary(CWnd* over);
    CDlgAccount* AccountSummary() const { return m_account.get(); }
    // Mini mode: the session window and the trade windows stay above the others (the third web
    // report dialog never does); leaving puts them back among the others.
    void SetTradeWindowsTopmost(bool on);
    // The swap history, made on first use; a visible one is left where it is.
    void ShowSwapHistory() override;
    CDlgIntrest* SwapHistory() const { return m_swap.get(); }

    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override;
    // The K-line charts that show the product take the change of the item's lines.
    void UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) override;
    // The service domains' web index in the desktop's browser, when there is one.
    void OpenServiceUrl() override;
    // Account and information pages in the three web report dialogs (made on first use).
    void OpenWebPage(int code) override;
    void RefreshWebPages() override;
    // A page kind of the first report dialog (the main frame's report command).
    void OpenReportPage(int kind);
    CDlgReportHtml* ReportDlg(int index);
    // The report dialog when it was made, else null.
    CDlgReportHtml* FindReportDlg(int index) const { return index >= 0 && index <= 2 ? m_reportDlg[index].get() : nullptr; }
    // The web windows go (the program's exit).
    void DestroyWebWindows();
    // The live-room pop-up (made hidden at the first login).
    CDlgLiveRoom* LiveRoom() const { return m_liveRoom.get(); }
    // The host of the running program (null before it is made).
    static CTradeWindowHost* Current();

private:
    CDlgOdd* EnsureOrderDlg();
    CDlgPingCang* EnsureCloseDlg();
    CDlgSettingStopLoseWin* EnsureStopDlg();
    CDlgFlashTradeShow* EnsureFlashDlg();
    std::unique_ptr<CDlgOdd> m_orderDlg;
    std::unique_ptr<CDlgReportHtml> m_reportDlg[3];
    std::unique_ptr<CDlgLiveRoom> m_liveRoom;
    std::unique_ptr<CDlgPingCang> m_closeDlg;
    std::unique_ptr<CDlgSettingStopLoseWin> m_stopDlg;
    std::unique_ptr<CDlgFlashTradeShow> m_flashDlg;
    std::unique_ptr<CDlgTradeSetting> m_settingsDlg;
    std::unique_ptr<CDlgIndent> m_panel;
    std::unique_ptr<CDlgAccount> m_account;
    std::unique_ptr<CDlgIntrest> m_swap;
    bool m_bStatementAtEnd = false;  // the statement window was open when the last session ended
};
