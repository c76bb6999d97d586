// Trade lines end to end: the demo broker's feed and gateway on loopback, the program objects
// logged in by the demo start-up login, and a K-line chart of gold whose bars come from the feed.
// A market order opens a position: its line appears on the chart; closing it takes the line away.
// A stop-loss line dragged on the chart goes through the stop-loss window to the broker; a
// take-profit line dragged with the mouse and let go does the same, and its label opens the
// label menu, never the window.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "chart/KLineWnd.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/SkinImages.h"
#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

// The program's trade windows, which pass trade-line changes on to the charts; message dialogs
// are answered at once.
class ChartWindows : public CTradeWindowHost {
public:
    int lineChanges = 0;
    void UpdateTradeLines(std::int32_t pid, std::uint32_t id, int kind, int action) override {
        ++lineChanges;
        CTradeWindowHost::UpdateTradeLines(pid, id, kind, action);
    }
    std::vector<std::string> messages;
    int ShowMessage(const CString& text, const CString&, UINT, bool) override {
        messages.push_back(platform::Utf16ToUtf8(text.view()));
        return IDOK;
    }
};

class ChartHost : public CWnd {
public:
    ChartHost() {
        CreateEx(0, u"KvzChartHost", u"chart", WS_POPUP, CRect(0, 0, 900, 600), nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~ChartHost() override { DestroyWindow(); }
};

class TradeLinesEndToEnd : public DemoTradeFixture {
protected:
    void SetUp() override {
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(11));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
    }
    void TearDown() override {
        for (CWnd* w : std::initializer_list<CWnd*>{windows.CloseDlg(), windows.StopDlg(), windows.FlashDlg()})
            if (w && w->GetSafeHwnd()) w->DestroyWindow();
        chart.reset();
        if (screen) screen->DestroyWindow();
        screen.reset();
        host.reset();
        StopBroker();
    }
    // Orange pixels of trade lines in the bar area.
    int LinePixels() {
        screen->InvalidateWnd(0, chart.get());
        screen->UpdateWindow();
        platform::PumpPending();
        platform::WindowImage img;
        platform::RenderWindow(host->GetSafeHwnd(), img);
        return img.CountColour(RECT{0, 0, chart->GetChartRight(), chart->GetPaneRectBottom(0)}, RGB(236, 122, 0));
    }

    // A chart of gold at the period whose bars the feed has sent, with the trade lines on it.
    void ShowGoldChart(int period) {
        host = std::make_unique<ChartHost>();
        screen = std::make_unique<CVirtualScreen>();
        ASSERT_TRUE(screen->CreateScreen(host.get(), CRect(0, 0, 900, 600), 100));
        for (int n : {0, 1, 2}) screen->AddLayer(n);
        chart = std::make_unique<CKLineWnd>();
        lines.SetWnd(chart.get());
        lines.SetShowMode(1);
        lines.SetAverageLines(0);
        chart->SetTradeLineMgr(&lines);
        screen->AddWnd(chart.get(), nullptr, TRUE, RECT{0, 0, 900, 600});
        chart->SetActive(TRUE);
        chart->SetPeriod(period, FALSE);
        chart->SetProduct(gold, FALSE);
        // The first answer may hold a single flat bar; the tests need a price scale with room.
        ASSERT_TRUE(platform::PumpUntil(
            [&] {
                chart->UpdateData(gold, FALSE);
                if (chart->VisibleCount() < 2) return false;
                chart->CalcScales(0);
                return chart->m_vecPane[0]->max > chart->m_vecPane[0]->min;
            }, kEventWaitMs));
    }
    void Paint() {
        for (int layer : {0, 1, 2}) screen->InvalidateWnd(layer, chart.get());
        screen->UpdateWindow();
        platform::PumpPending();
    }

    ChartWindows windows;
    std::unique_ptr<ChartHost> host;
    std::unique_ptr<CVirtualScreen> screen;
    std::unique_ptr<CKLineWnd> chart;
    CKlineTradeLineMgr lines;
};

TEST_F(TradeLinesEndToEnd, PositionLineAppearsAndGoesWithThePosition) {
    // The bars come from the feed: the chart loads them when they are stored.
    ShowGoldChart(35);
    EXPECT_EQ(LinePixels(), 0);

    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !lines.GetLines().empty(); }, kEventWaitMs))
        << "changes " << windows.lineChanges;
    EXPECT_EQ(lines.GetLines().front().kind, TLK_POSITION);
    // The open price lies among the bars near the newest one: the line is on screen.
    chart->CalcScales(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return LinePixels() > 100; }, kEventWaitMs));

    std::map<std::uint32_t, _st_Data2_Pos> positions;
    store->CopyPositions(positions);
    ASSERT_EQ(positions.size(), 1u);
    const _st_Data2_Pos pos = positions.begin()->second;
    KVZ3_DATA_ORDER close;
    close.UserID = store->m_LoginInfo.UserID;
    close.Type = 8;
    close.PositionID = pos.id;
    close.Lots = pos.Lots;
    close.Symbol = u"XAUUSD";
    close.Seq = CGoldTraderDlg::NextClientSeq();
    store->AddRequest(close.Seq, TRADE_REQ_CLOSE);
    dlg->GetSession()->PendOrder(0, close);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 0 && lines.GetLines().empty(); }, kEventWaitMs));
    EXPECT_EQ(LinePixels(), 0);
}

// A stop-loss line picked up and dropped further from the market on the chart opens the
// stop-loss window with the dropped price; sending it changes the broker's level, and the line
// moves there. The side is chosen for room on the chart: a buy's stop lies below, a sell's above.
TEST_F(TradeLinesEndToEnd, DraggedStopLossLineGoesThroughTheStopLossWindow) {
    ShowGoldChart(35);
    chart->CalcScales(0);
    const KLineBar& last = chart->Bar(chart->FirstVisible() + chart->VisibleCount() - 1);
    const int lastY = ToIntWithTolerance(chart->AxisToY(static_cast<float>(chart->PriceToAxis(last.close, 0, -1)), 0));
    const int top = chart->GetPaneTop(0), bottom = chart->GetPlotBottom(0);
    const bool buy = lastY < (top + bottom) / 2;
    const int away = buy ? 1 : -1;  // the direction on screen in which the stop moves away
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, buy ? 0 : 1, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !lines.GetLines().empty(); }, kEventWaitMs));
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    store->CopyPositions(positions);
    const _st_Data2_Pos pos = positions.begin()->second;

    // A stop-loss set in its window a little beyond the nearest allowed level.
    chart->CalcScales(0);
    Paint();
    const int openY = lines.GetLines().front().y1;
    dlg->OpenDealWindowById(gold, pos.id, 0);
    CDlgSettingStopLoseWin* stop = windows.StopDlg();
    ASSERT_TRUE(stop && stop->IsWindowVisible());
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    CString t;
    stop->m_editStopLoss.GetWindowText(t);
    const double nearest = std::atof(platform::Utf16ToUtf8(t.view()).c_str());
    t.Format(u"%.2f", nearest - 0.5 * away);
    stop->m_editStopLoss.SetWindowText(t);
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(windows.messages);
    ASSERT_EQ(stop->GetResultCode(), 0);
    stop->OnSend();  // hides it
    auto slLine = [&]() -> const TradeLine* {
        for (const TradeLine& l : lines.GetLines())
            if (l.kind == TLK_POSITION_SL) return &l;
        return nullptr;
    };
    ASSERT_TRUE(platform::PumpUntil([&] { return slLine() != nullptr; }, kEventWaitMs));
    const double oldLevel = slLine()->price;

    // Picked up on the chart and dropped 25 px further away.
    Paint();
    const int y = slLine()->y1, x = 600;
    ASSERT_GT((y - openY) * away, 10) << "open " << pos.OpenPrice << " at " << openY << ", stop " << oldLevel << " at " << y
                                      << ", scale " << chart->m_vecPane[0]->min << ".." << chart->m_vecPane[0]->max;
    lines.OnMouseMove(x, y);
    ASSERT_TRUE(lines.IsArmed());
    ASSERT_EQ(lines.GetCurrent().kind, TLK_POSITION_SL);
    ASSERT_TRUE(lines.OnLButtonDown(x, y));
    ASSERT_TRUE(lines.IsHolding());
    lines.OnMouseMove(x, y + 25 * away);
    const double dropped = chart->YToPrice(y + 25 * away, 0);
    ASSERT_GT((oldLevel - dropped) * away, 0);
    ASSERT_TRUE(lines.OnLButtonDown(x, y + 25 * away));
    EXPECT_FALSE(lines.IsHolding());
    ASSERT_TRUE(stop->IsWindowVisible());
    EXPECT_TRUE(stop->m_checkStopLoss.GetCheck());
    CString text;
    stop->m_editStopLoss.GetWindowText(text);
    const double shown = std::atof(platform::Utf16ToUtf8(text.view()).c_str());
    EXPECT_NEAR(shown, dropped, 0.01);
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(stop->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return slLine() && std::fabs(slLine()->price - shown) < 0.001; }, kEventWaitMs));
    _st_Data2_Pos now;
    ASSERT_TRUE(store->GetPositionById(pos.id, now));
    EXPECT_NEAR(now.StopLoss, shown, 0.001);
}

// The take-profit line moved with the mouse as a person moves it: pressed, dragged and let go.
// The release drops it: the stop-loss window opens with the price where the line was let go,
// and sending it moves the level in the broker's book. A press on the line's label then opens
// the label menu and changes nothing, also while a line is held.
TEST_F(TradeLinesEndToEnd, TakeProfitLineDraggedAndLetGoReachesTheBook) {
    ShowGoldChart(35);
    chart->CalcScales(0);
    const KLineBar& last = chart->Bar(chart->FirstVisible() + chart->VisibleCount() - 1);
    const int lastY = ToIntWithTolerance(chart->AxisToY(static_cast<float>(chart->PriceToAxis(last.close, 0, -1)), 0));
    const int top = chart->GetPaneTop(0), bottom = chart->GetPlotBottom(0);
    // A buy's take-profit lies above the market, a sell's below: take the side with room.
    const bool buy = lastY > (top + bottom) / 2;
    const int away = buy ? -1 : 1;  // the direction on screen in which the take-profit moves away
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, buy ? 0 : 1, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !lines.GetLines().empty(); }, kEventWaitMs));
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    store->CopyPositions(positions);
    const _st_Data2_Pos pos = positions.begin()->second;
    auto bookTakeProfit = [&] {
        for (const _st_Data2_Pos& p : gateway->Book().Positions(AccountId()))
            if (p.id == pos.id) return p.TakeProfit;
        return -1.0;
    };

    // A take-profit set in its window a little beyond the nearest allowed level.
    dlg->OpenDealWindowById(gold, pos.id, 0);
    CDlgSettingStopLoseWin* stop = windows.StopDlg();
    ASSERT_TRUE(stop && stop->IsWindowVisible());
    stop->m_checkTakeProfit.SetCheck(1);
    stop->OnTakeProfitBox();
    CString t;
    stop->m_editTakeProfit.GetWindowText(t);
    const double nearest = std::atof(platform::Utf16ToUtf8(t.view()).c_str());
    t.Format(u"%.2f", nearest + (buy ? 0.5 : -0.5));
    stop->m_editTakeProfit.SetWindowText(t);
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(windows.messages);
    ASSERT_EQ(stop->GetResultCode(), 0);
    stop->OnSend();  // hides it
    auto tpLine = [&]() -> const TradeLine* {
        for (const TradeLine& l : lines.GetLines())
            if (l.kind == TLK_POSITION_TP) return &l;
        return nullptr;
    };
    ASSERT_TRUE(platform::PumpUntil([&] { return tpLine() != nullptr; }, kEventWaitMs));
    const double stored = tpLine()->price;
    EXPECT_NEAR(bookTakeProfit(), stored, 0.001);

    // Pressed on the line, dragged 30 px further from the market, let go.
    Paint();
    const HWND hwnd = screen->GetSafeHwnd();
    using platform::testinput::Button;
    using platform::testinput::Mouse;
    using platform::testinput::SendMouse;
    const int y = tpLine()->y1, x = 600, to = y + 30 * away;
    ASSERT_GT(to, top + 30);
    ASSERT_LT(to, bottom - 10);
    SendMouse(hwnd, Mouse::Move, Button::None, POINT{x - 1, y});
    SendMouse(hwnd, Mouse::Move, Button::None, POINT{x, y});
    ASSERT_TRUE(lines.IsArmed());
    ASSERT_EQ(lines.GetCurrent().kind, TLK_POSITION_TP);
    SendMouse(hwnd, Mouse::Press, Button::Left, POINT{x, y}, MK_LBUTTON);
    platform::PumpPending();  // a press is delivered once no double click follows
    ASSERT_TRUE(lines.IsHolding());
    for (int step = 1; step <= 3; ++step) SendMouse(hwnd, Mouse::Move, Button::None, POINT{x, y + 10 * step * away}, MK_LBUTTON);
    EXPECT_FALSE(stop->IsWindowVisible()) << "nothing opens before the line is let go";
    const double dropped = chart->YToPrice(to, 0);
    SendMouse(hwnd, Mouse::Release, Button::Left, POINT{x, to});
    EXPECT_FALSE(lines.IsHolding());
    ASSERT_TRUE(stop->IsWindowVisible());
    EXPECT_TRUE(stop->m_checkTakeProfit.GetCheck());
    CString text;
    stop->m_editTakeProfit.GetWindowText(text);
    const double shown = std::atof(platform::Utf16ToUtf8(text.view()).c_str());
    EXPECT_NEAR(shown, dropped, 0.01);
    EXPECT_GT((shown - stored) * (buy ? 1 : -1), 0) << "further from the market";
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(stop->GetResultCode(), 0);
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return tpLine() && std::fabs(tpLine()->price - shown) < 0.001; }, kEventWaitMs));
    EXPECT_NEAR(bookTakeProfit(), shown, 0.001);

    // The label: its set button opens the label menu (dismissed here); no window, no change.
    Paint();
    std::vector<std::string> menus;
    platform::SetPopupMenuHook([&](HMENU m) {
        char16_t buf[128] = {};
        GetMenuStringW(m, 0, buf, 128, MF_BYPOSITION);
        menus.push_back(platform::Utf16ToUtf8(std::u16string_view(buf)));
        return 0u;
    });
    const RECT label = tpLine()->label;
    const POINT set{label.left + 8, (label.top + label.bottom) / 2};
    SendMouse(hwnd, Mouse::Move, Button::None, set);
    SendMouse(hwnd, Mouse::Press, Button::Left, set, MK_LBUTTON);
    SendMouse(hwnd, Mouse::Release, Button::Left, set);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringW(26856, 1).view()));
    EXPECT_FALSE(stop->IsWindowVisible());
    // Picked up with a click in place (held, following the mouse), then the label pressed: the
    // line goes back and the menu opens instead of a drop at the label's price.
    const int y2 = tpLine()->y1;
    SendMouse(hwnd, Mouse::Move, Button::None, POINT{x, y2});
    SendMouse(hwnd, Mouse::Press, Button::Left, POINT{x, y2}, MK_LBUTTON);
    SendMouse(hwnd, Mouse::Release, Button::Left, POINT{x, y2});
    ASSERT_TRUE(lines.IsHolding());
    SendMouse(hwnd, Mouse::Move, Button::None, set);
    SendMouse(hwnd, Mouse::Press, Button::Left, set, MK_LBUTTON);
    SendMouse(hwnd, Mouse::Release, Button::Left, set);
    EXPECT_FALSE(lines.IsHolding());
    EXPECT_EQ(menus.size(), 2u);
    EXPECT_FALSE(stop->IsWindowVisible());
    // Picked up and put down on its own row by a second click: nothing opens.
    SendMouse(hwnd, Mouse::Move, Button::None, POINT{x, y2});
    SendMouse(hwnd, Mouse::Press, Button::Left, POINT{x, y2}, MK_LBUTTON);
    SendMouse(hwnd, Mouse::Release, Button::Left, POINT{x, y2});
    ASSERT_TRUE(lines.IsHolding());
    SendMouse(hwnd, Mouse::Move, Button::None, POINT{x + 40, y2});
    SendMouse(hwnd, Mouse::Press, Button::Left, POINT{x + 40, y2}, MK_LBUTTON);
    SendMouse(hwnd, Mouse::Release, Button::Left, POINT{x + 40, y2});
    EXPECT_FALSE(lines.IsHolding());
    EXPECT_FALSE(stop->IsWindowVisible());
    platform::SetPopupMenuHook(nullptr);
    platform::PumpPending();
    EXPECT_NEAR(bookTakeProfit(), shown, 0.001);
}

}  // namespace
