// Trade windows for tests that run the session without the program's windows: nothing is shown,
// no dialog is open, the panel's rows, chart lines and web pages go nowhere, a one-click order is
// let through and a question is answered Cancel. Tests derive from it to record what they check.
#pragma once

#include "Gold/GoldTrader/TradeWindows.h"
#include "platform/WinUser.h"

// Holds no state, and its answers agree with each other: no dialog is visible, none waits for an
// id and none shows an order or position. A derived class that reports a dialog as open may need
// to override the related queries too. Each method is marked override, so a changed signature in
// ITradeWindows stops the build here.
class CNoTradeWindows : public ITradeWindows {
public:
    bool IsOrderDlgVisible() const override { return false; }
    // An id of 0 goes with the closed dialog: there is no order it is waiting for.
    std::uint32_t OrderDlgWaitedId() const override { return 0; }
    bool OrderDlgShows(std::uint32_t) const override { return false; }
    void SetOrderDlgOrder(const KVZ3_DATA_ORDER&) override {}
    void ShowMarketOrderResult(const KVZ3_DATA_ORDER*, int) override {}
    void ShowPendOrderResult(const KVZ3_DATA_ORDER*, int, int) override {}
    void ShowNewOrder(const OrderWindowParam&) override {}
    void ShowModifyOrder(const KVZ3_DATA_ORDER&, int) override {}
    bool ShowFlashSending(const KVZ3_DATA_ORDER&) override { return true; }
    std::uint32_t FlashDlgWaitedId() const override { return 0; }
    bool FlashDlgShows(std::uint32_t) const override { return false; }
    void SetFlashDlgOrder(const KVZ3_DATA_ORDER&) override {}
    void ShowFlashResult(const KVZ3_DATA_ORDER*, int) override {}
    bool IsCloseDlgVisible() const override { return false; }
    std::uint32_t CloseDlgWaitedId() const override { return 0; }
    bool CloseDlgShows(std::uint32_t) const override { return false; }
    bool CloseDlgShowsPosition(std::uint32_t) const override { return false; }
    // Leaves the output position untouched, so a caller may read it only after a true result.
    bool GetCloseDlgPosition(_st_Data2_Pos&) const override { return false; }
    void SetCloseDlgOrder(const KVZ3_DATA_ORDER&) override {}
    void SetCloseDlgDeal(const KVZ3_DATA_DEAL&) override {}
    void ShowCloseResult(const KVZ3_DATA_DEAL*, int, std::uint32_t) override {}
    // Default arguments follow the static type of the call, so these apply only when calling
    // through this class or one that inherits the declaration, not through ITradeWindows.
    void ShowClosePosition(const _st_Data2_Pos&, bool = false, double = 0) override {}
    void ShowBatchClose(const CString&, bool) override {}
    bool IsStopDlgVisible() const override { return false; }
    void ShowStopResult(const _st_Data2_Pos*, int) override {}
    void ShowStopLossWindow(const KVZ3_CHICANG_INDENT&, int) override {}
    bool IsTradeDlgOpen() const override { return false; }
    void ActivateTradeDlg() override {}
    void CloseModalDialogs() override {}
    void TradeListsReloaded() override {}
    void UpdateGuaDanList(const KVZ3_DATA_ORDER&) override {}
    void UpdateGuaDanRow(const KVZ3_DATA_ORDER&) override {}
    void RemoveGuaDanList(const KVZ3_DATA_ORDER&) override {}
    void UpdateDealList(const KVZ3_DATA_DEAL&) override {}
    void UpdateTodayWinDeal(const KVZ3_DATA_DEAL&) override {}
    void AddRealInfoRow(const CTradeEventItem&) override {}
    CString GetPaneCellText(int, int, int) const override { return CString(); }
    void UpdateTradeLines(std::int32_t, std::uint32_t, int, int) override {}
    // Code that asks before it goes on takes its cancelled path here. A test that needs the
    // confirmed path has to override this method and return another answer.
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDCANCEL; }
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void ShowTradePane() override {}
    void ShowTradePanePage(int) override {}
    void FollowDisplayTimeZone() override {}
    void ShowSwapHistory() override {}
    void RefreshWebPages() override {}
};
