// Keys in the main window against the demo broker, as a person presses them while a drop-down list
// of the window is open: the hot key both closes the list and does its work.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <memory>

#include "DemoBrokerFixture.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "DLGKeyAngel.h"
#include "chart/TradeWndEx.h"
#include "sim/common/ProductTable.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "views/ReportPane.h"
#include "views/ReportView.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "controls/SkinImages.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgMessage.h"
#include "GoldTrade.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

class KeysTradeWindows : public CTradeWindowHost {
public:
    bool programBoxes = false;  // the program's own message dialogs, as a person sees them
    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override {
        return programBoxes ? CTradeWindowHost::ShowMessage(text, caption, type, systemBox) : IDOK;
    }
};

class MainWindowKeys : public DemoTradeFixture {
protected:
    void SetUp() override {
        kvz3test::MakeProgramFolder(dir.path());
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(23));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CConfig::GetInstance()->LoadHotKeys();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1280, 800);
        frame->ShowWindow(SW_SHOW);
        // Keys pass the application's pre-translation (its hot keys) as in the running program.
        platform::SetAppPreTranslate([this](MSG* m) { return app.PreTranslateMessage(m); });
        platform::PumpPending();
    }
    void TearDown() override {
        platform::SetAppPreTranslate(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        windows.programBoxes = false;
        for (CWnd* w : std::initializer_list<CWnd*>{windows.OrderDlg(), windows.CloseDlg(), windows.StopDlg(), windows.FlashDlg()})
            if (w && w->GetSafeHwnd()) w->DestroyWindow();
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        platform::PumpPending();
        StopBroker();
    }
    KeysTradeWindows windows;
    CVelmoraApp app;
    std::unique_ptr<CMainFrame> frame;
};

// With the status bar's time-zone list open, one F4 closes the list and opens the New Order
// window, which comes up on top of the main window with the keyboard; the zone stays as chosen.
TEST_F(MainWindowKeys, F4WithTheTimeZoneListOpenClosesItAndOpensTheNewOrderWindow) {
    frame->m_wndView.InitDefaultPage();
    ASSERT_TRUE(WaitForGoldSymbol());
    frame->SetForegroundWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == frame->GetSafeHwnd(); }, kEventWaitMs));
    CComboBox& zones = frame->m_wndStatusBar.TimeZoneBox();
    const int zone = zones.GetCurSel();
    CRect box;
    zones.GetClientRect(&box);
    platform::testinput::SendUserClick(zones.GetSafeHwnd(), box.CenterPoint());
    ASSERT_TRUE(platform::PumpUntil([&] { return zones.GetDroppedState() != FALSE; }, kEventWaitMs));
    ASSERT_FALSE(windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible());

    // The key goes where the keyboard is: to the open list.
    platform::testinput::TypeKey(frame->GetSafeHwnd(), VK_F1 + 3);
    ASSERT_TRUE(platform::PumpUntil([&] { return windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible(); }, kEventWaitMs))
        << "one F4 opens the New Order window";
    CDlgOdd* order = windows.OrderDlg();
    EXPECT_FALSE(zones.GetDroppedState()) << "the list is closed";
    EXPECT_EQ(zones.GetCurSel(), zone);
    // The activation arrives from the window system.
    EXPECT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == order->GetSafeHwnd(); }, kEventWaitMs))
        << "the order window has the keyboard";
    CRect rc;
    order->GetWindowRect(&rc);
    const HWND at = ::WindowFromPoint(rc.CenterPoint());
    EXPECT_TRUE(at == order->GetSafeHwnd() || ::IsChild(order->GetSafeHwnd(), at)) << "nothing stands over the order window";
}

// The chart given another product in the keyboard wizard: the board's selection, the tick view and
// its trade strip move with it, and a one-click buy on the strip opens a position of what the chart
// shows, in the broker's book. (The wizard changed the chart alone, so the strip bought gold while
// the chart showed platinum.)
TEST_F(MainWindowKeys, TheTradeStripTradesTheProductTheChartWasGiven) {
    using namespace platform::testinput;
    CMainView& view = frame->m_wndView;
    view.InitDefaultPage();
    frame->CreateKeyWizard();
    ASSERT_TRUE(WaitForGoldSymbol());
    ASSERT_TRUE(WaitPastFirstServerTime());
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(platform::PumpUntil([&] { return store->FindProduct("102") && store->FindProduct("103"); }, kEventWaitMs));
    auto* chart = dynamic_cast<CKLineView*>(view.FindFirstPane(BUSINESS_KLINE_VIEW));
    auto* tick = dynamic_cast<CFenbiView*>(view.FindFirstPane(BUSINESS_TICK_VIEW));
    auto* pane = dynamic_cast<CReportPane*>(view.FindFirstPane(BUSINESS_QUOTE_BOARD));
    ASSERT_TRUE(chart && tick && pane && pane->GetBoard());
    CReportView& board = *pane->GetBoard();
    board.SelectProduct(gold);
    platform::PumpPending();
    ASSERT_EQ(tick->GetProduct(), gold);
    const int savedMode = store->m_TradeSetting.TradeMode;
    const int savedNoShow = CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain;
    store->m_TradeSetting.TradeMode = TRADE_MODE_SINGLE;
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;  // the disclaimer was accepted before

    // A click on the chart, XPT typed (the keyboard wizard opens) and Enter.
    const std::int32_t platinum = sim::PackProductId(sim::FindProductByCode("XPTUSD")->source);
    frame->SetForegroundWindow();
    const HWND screen = chart->GetScreen().GetSafeHwnd();
    CRect rc;
    chart->GetScreen().GetClientRect(&rc);
    SendUserClick(screen, rc.CenterPoint());
    platform::PumpPending();
    for (const char16_t c : std::u16string_view(u"XPT")) {
        const char16_t one[2] = {c, 0};
        TypeKey(screen, c, one, kShift);
        platform::PumpPending();
    }
    TypeKey(frame->GetKeyAngel()->Wizard().Edit().GetSafeHwnd(), VK_RETURN);
    ASSERT_TRUE(platform::PumpUntil([&] { return chart->GetProduct() == platinum; }, kEventWaitMs)) << "the chart shows it";
    EXPECT_EQ(tick->GetProduct(), platinum) << "the tick view";
    EXPECT_EQ(tick->GetTradeStrip().GetProduct(), platinum) << "the trade strip";
    EXPECT_EQ(board.GetCurBlock(), platinum) << "the board's selection";

    // One click on the strip's Buy in one-click mode: the book holds platinum.
    const std::size_t before = gateway->Book().Positions(AccountId()).size();
    CPriceButtonEx& buy = tick->GetTradeStrip().BuyButton();
    buy.OnMouseEnter();
    buy.OnLButtonDown(5, 5);
    buy.OnLButtonUp(5, 5);
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->Book().Positions(AccountId()).size() == before + 1; }, kEventWaitMs));
    std::uint32_t newest = 0;
    CString symbol;
    for (const _st_Data2_Pos& p : gateway->Book().Positions(AccountId()))
        if (p.id >= newest) newest = p.id, symbol = p.Symbol;
    EXPECT_EQ(platform::Utf16ToUtf8(symbol.view()), "XPTUSD") << "the book holds what the chart shows";
    store->m_TradeSetting.TradeMode = savedMode;
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = savedNoShow;
}

// The order window belongs to the main window: a click on the chart brings the main window forward
// and the order window stays above it, so the person clicks back on it and Escape closes it; the
// chart stays. (Made without an owner, it fell behind the main window and the Escape went to the
// chart, which gave its place to the quote board.)
TEST_F(MainWindowKeys, TheOrderWindowStaysAboveTheMainWindowAfterAClickOnTheChart) {
    using namespace platform::testinput;
    app.m_pMainWnd = frame.get();
    struct NoMainWindow {
        CVelmoraApp& app;
        ~NoMainWindow() { app.m_pMainWnd = nullptr; }
    } reset{app};
    CMainView& view = frame->m_wndView;
    view.InitDefaultPage();
    ASSERT_TRUE(WaitForGoldSymbol());
    IBusinessWnd* chart = view.FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_NE(chart, nullptr);
    frame->SetForegroundWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == frame->GetSafeHwnd(); }, kEventWaitMs));
    TypeKey(frame->GetSafeHwnd(), VK_F1 + 3);
    ASSERT_TRUE(platform::PumpUntil([&] { return windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible(); }, kEventWaitMs));
    CDlgOdd* order = windows.OrderDlg();
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == order->GetSafeHwnd(); }, kEventWaitMs));

    // A click on the chart, away from the order window.
    CRect orderRc, chartRc;
    order->GetWindowRect(&orderRc);
    chart->GetWindowRect(&chartRc);
    CPoint onChart(chartRc.left + 40, chartRc.top + chartRc.Height() / 2);
    ASSERT_FALSE(orderRc.PtInRect(onChart));
    chart->ScreenToClient(&onChart);
    SendUserClick(chart->GetSafeHwnd(), onChart);
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == frame->GetSafeHwnd(); }, kEventWaitMs));
    EXPECT_TRUE(order->IsWindowVisible());
    const CPoint corner(orderRc.left + 4, orderRc.top + 4);
    const HWND at = ::WindowFromPoint(corner);
    ASSERT_TRUE(at == order->GetSafeHwnd() || ::IsChild(order->GetSafeHwnd(), at)) << "the order window stays above the main window";

    // Back to it with the mouse, then Escape.
    CPoint local = corner;
    ::ScreenToClient(at, &local);
    SendUserClick(at, local);
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == order->GetSafeHwnd(); }, kEventWaitMs));
    const HWND focus = ::GetFocus();
    TypeKey(focus ? focus : order->GetSafeHwnd(), VK_ESCAPE);
    EXPECT_TRUE(platform::PumpUntil([&] { return !order->IsWindowVisible(); }, kEventWaitMs)) << "Escape closes the order window";
    EXPECT_EQ(view.FindFirstPane(BUSINESS_KLINE_VIEW), chart) << "the chart stays";
}

// Each trade window's refusal belongs to that window while the main window shows: the window
// system is told it stands above it, and the window takes no click while it shows (its Cancel does
// not take it away from under its refusal); the window takes input again after. (Given to the main
// window, the order window stayed live under its refusal: a click on its Cancel hid it and left
// the refusal alone over the main window.)
TEST_F(MainWindowKeys, EachTradeWindowsRefusalBelongsToItAndHoldsIt) {
    using namespace platform::testinput;
    app.m_pMainWnd = frame.get();
    struct NoMainWindow {
        CVelmoraApp& app;
        ~NoMainWindow() { app.m_pMainWnd = nullptr; }
    } reset{app};
    frame->m_wndView.InitDefaultPage();
    ASSERT_TRUE(WaitForGoldSymbol());
    frame->SetForegroundWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == frame->GetSafeHwnd(); }, kEventWaitMs));
    windows.programBoxes = true;

    struct Seen {
        std::string text;
        HWND owner = nullptr, transientFor = nullptr;
        bool windowHeld = false, mainHeld = false, windowStays = false;
    };
    std::vector<Seen> seen;
    CWnd* asking = nullptr;      // the trade window whose request is refused
    CWnd* itsCancel = nullptr;   // and its Cancel button
    CDlgMessage::SetShowHook([&](CDlgMessage& box) {
        // Looked at once it stands on the screen, inside its modal loop.
        platform::PostToUiThread([&] {
            Seen s;
            const HWND self = box.GetSafeHwnd();
            s.text = platform::Utf16ToUtf8(box.m_strText.view());
            s.owner = ::GetWindow(self, GW_OWNER);
            s.transientFor = TransientParentOf(self);
            s.windowHeld = !asking->IsWindowEnabled();
            s.mainHeld = !frame->IsWindowEnabled();
            CRect r;
            itsCancel->GetClientRect(&r);
            SendUserClick(itsCancel->GetSafeHwnd(), r.CenterPoint());
            platform::PumpPending();
            s.windowStays = asking->IsWindowVisible() != FALSE;
            seen.push_back(s);
            box.m_btnFirst.GetClientRect(&r);
            SendClick(box.m_btnFirst.GetSafeHwnd(), r.CenterPoint());
        });
    });
    const auto check = [&](const char* what, CWnd* window, int text) {
        SCOPED_TRACE(what);
        ASSERT_EQ(seen.size(), 1u);
        const Seen& s = seen[0];
        EXPECT_EQ(s.text, platform::Utf16ToUtf8(LANG_TEXT(text).view()));
        EXPECT_EQ(s.owner, window->GetSafeHwnd()) << "the refusal belongs to the window that asked";
        EXPECT_EQ(s.transientFor, window->GetSafeHwnd()) << "the window system keeps it above that window";
        EXPECT_TRUE(s.windowHeld);
        EXPECT_TRUE(s.mainHeld);
        EXPECT_TRUE(s.windowStays) << "a click on its Cancel under the refusal took the window away";
        EXPECT_TRUE(window->IsWindowVisible());
        EXPECT_TRUE(window->IsWindowEnabled());
        EXPECT_TRUE(frame->IsWindowEnabled());
        seen.clear();
    };

    // F4, the deviation emptied, OK.
    TypeKey(frame->GetSafeHwnd(), VK_F1 + 3);
    ASSERT_TRUE(platform::PumpUntil([&] { return windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible(); }, kEventWaitMs));
    CDlgOdd* order = windows.OrderDlg();
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == order->GetSafeHwnd(); }, kEventWaitMs));
    order->m_editPrice.SetWindowText(u"");
    asking = order;
    itsCancel = &order->m_btnCancel;
    CRect ok;
    order->m_btnOk.GetClientRect(&ok);
    SendUserClick(order->m_btnOk.GetSafeHwnd(), ok.CenterPoint());
    ASSERT_TRUE(platform::PumpUntil([&] { return !seen.empty(); }, kEventWaitMs));
    check("the order window", order, 10313);
    order->ShowWindow(SW_HIDE);

    // A position to close and to set stops on.
    CTradeData* store = CTradeData::GetInstance();
    const int savedNoShow = CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain;
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;  // the disclaimer was accepted before
    const std::size_t before = store->GetPositionCount();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 100, 0.10));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() > before; }, kEventWaitMs));
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = savedNoShow;
    ASSERT_TRUE(platform::PumpUntil([&] { return windows.FlashDlg() && !windows.FlashDlg()->IsSending(); }, kEventWaitMs));
    windows.FlashDlg()->ShowWindow(SW_HIDE);
    const _st_Data2_Pos pos = NewestPosition();

    // The close window, its deviation emptied, Close.
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = windows.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->m_editDeviation.SetWindowText(u"");
    asking = close;
    itsCancel = &close->m_btnCancel;
    close->OnSendClose();
    check("the close window", close, 10313);
    close->ShowWindow(SW_HIDE);

    // The SL/TP window, a buy's stop-loss above the price, Send.
    dlg->OpenDealWindowById(gold, pos.id, 0);
    CDlgSettingStopLoseWin* stop = windows.StopDlg();
    ASSERT_TRUE(stop && stop->IsWindowVisible());
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    double slLimit = 0, tpLimit = 0;
    stop->Limits(slLimit, tpLimit);
    CString t;
    t.Format(u"%.2f", slLimit + 20);
    stop->m_editStopLoss.SetWindowText(t);
    asking = stop;
    itsCancel = &stop->m_btnSecond;
    stop->OnSend();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.rfind(platform::Utf16ToUtf8(LANG_TEXT(13250).view()), 0), 0u) << seen[0].text;
    seen[0].text = platform::Utf16ToUtf8(LANG_TEXT(13250).view());
    check("the SL/TP window", stop, 13250);
}

// New Order chosen in the Trade menu belongs to the active business window: before any pane is
// active it opens nothing; with the chart clicked it opens the order window.
TEST_F(MainWindowKeys, NewOrderFromTheTradeMenuNeedsAnActivePane) {
    using namespace platform::testinput;
    ASSERT_TRUE(WaitForGoldSymbol());
    CMainView& view = frame->m_wndView;
    ASSERT_EQ(view.GetActivePane(), nullptr);
    const auto chooseNewOrder = [&] {
        platform::SetPopupMenuHook([](HMENU menu) -> UINT {
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) == 33763) return 33763u;
            return 0u;
        });
        UINT chosen = 0;
        for (int i = 0; i < frame->m_wndMenuBar.GetItemCount() && !chosen; ++i) chosen = frame->m_wndMenuBar.OpenItem(i);
        platform::SetPopupMenuHook(nullptr);
        platform::PumpPending();
        return chosen;
    };
    ASSERT_EQ(chooseNewOrder(), 33763u);
    EXPECT_FALSE(windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible()) << "no order window without an active pane";

    view.InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* chart = view.FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_NE(chart, nullptr);
    CRect rc;
    chart->GetClientRect(&rc);
    SendUserClick(chart->GetSafeHwnd(), rc.CenterPoint());
    platform::PumpPending();
    ASSERT_EQ(view.GetActivePane(), chart);
    ASSERT_EQ(chooseNewOrder(), 33763u);
    EXPECT_TRUE(platform::PumpUntil([&] { return windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible(); }, kEventWaitMs))
        << "the chart's order window";
}

}  // namespace
