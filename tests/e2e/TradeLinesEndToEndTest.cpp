// Trade lines end to end: the demo broker's feed and gateway on loopback, the program objects
// logged in by the demo start-up login, and a K-line chart of gold whose bars come from the feed.
// A market order opens a position: its line appears on the chart; closing it takes the line away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "TempDir.h"
#include "chart/KLineWnd.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

// The trade windows the way the program's host passes trade-line changes on: to the charts.
class ChartWindows : public CNoTradeWindows {
public:
    int lineChanges = 0;
    void UpdateTradeLines(std::int32_t pid, std::uint32_t id, int kind, int action) override {
        ++lineChanges;
        CKlineTradeLineMgr::NotifyAll(pid, id, kind, action);
    }
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void RefreshWebPages() override {}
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
        ASSERT_NO_FATAL_FAILURE(StartBroker(11));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
    }
    void TearDown() override {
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

    ChartWindows windows;
    std::unique_ptr<ChartHost> host;
    std::unique_ptr<CVirtualScreen> screen;
    std::unique_ptr<CKLineWnd> chart;
    CKlineTradeLineMgr lines;
};

TEST_F(TradeLinesEndToEnd, PositionLineAppearsAndGoesWithThePosition) {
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
    chart->SetPeriod(35, FALSE);
    chart->SetProduct(gold, FALSE);
    // The bars come from the feed: the chart loads them when they are stored.
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            chart->UpdateData(gold, FALSE);
            return chart->VisibleCount() > 0;
        },
        20000));
    EXPECT_EQ(LinePixels(), 0);

    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !lines.GetLines().empty(); }, 10000))
        << "changes " << windows.lineChanges;
    EXPECT_EQ(lines.GetLines().front().kind, TLK_POSITION);
    // The open price lies among the bars near the newest one: the line is on screen.
    chart->CalcScales(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return LinePixels() > 100; }, 5000));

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
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 0 && lines.GetLines().empty(); }, 10000));
    EXPECT_EQ(LinePixels(), 0);
}

}  // namespace
