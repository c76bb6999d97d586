// Trade lines of the charted product from the trade store: made on a reload, changed item by item,
// averaged per side, and drawn at their prices on the main pane.
#include "ChartTestUtil.h"

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/KlineTradeLineMgr.h"

namespace charttest {
namespace {

class TradeLinesTest : public ChartFixture {
protected:
    CKlineTradeLineMgr mgr;
    std::vector<KVZ3_CHICANG_INDENT*> rows;

    void SetUp() override {
        ChartFixture::SetUp();
        CTradeData* store = CTradeData::GetInstance();
        store->ClearPositionRows();
        store->ClearOrders();
        KVZ3_DATA_SYMBOL s = MakeSymbol(901, "101", 2);
        s.Name = u"XAUUSD";
        s.DipName = u"XAUUSD";
        CInterfaceSymbol::GetInstance()->AddSymbol(s);
        store->AddOrUpdateProduct(s);
        mgr.SetShowMode(1);
        mgr.SetOrderLines(1);
        mgr.SetAverageLines(1);
    }
    void TearDown() override {
        CTradeData::GetInstance()->ClearPositionRows();
        CTradeData::GetInstance()->ClearOrders();
        ChartFixture::TearDown();
    }
    void AddPosition(int id, int dir, double open, double sl, double tp, double lots, std::int64_t time) {
        auto* row = new KVZ3_CHICANG_INDENT();
        row->Key.Format(u"%d", id);
        row->Direction = static_cast<std::uint8_t>(dir);
        row->OpenPrice = open;
        row->StopLoss = sl;
        row->TakeProfit = tp;
        row->Volume = lots;
        row->OpenTime = time;
        row->Product = CTradeData::GetInstance()->FindProduct("101");
        CTradeData::GetInstance()->AddPositionRow(row);
    }
    void AddOrder(std::uint32_t id, double price, double tp, std::int64_t time) {
        KVZ3_DATA_ORDER o;
        o.id = id;
        o.Direction = 2;
        o.Type = 2;
        o.Status = 1;
        o.Symbol = u"XAUUSD";
        o.Lots = 0.5;
        o.Price = price;
        o.TakeProfit = tp;
        o.OrderTime = time;
        CTradeData::GetInstance()->AddOrUpdateOrder(&o);
    }
    std::vector<int> Kinds() const {
        std::vector<int> k;
        for (const TradeLine& l : mgr.GetLines()) k.push_back(l.kind);
        return k;
    }
};

TEST_F(TradeLinesTest, ReloadMakesTheLinesOfTheProductInTimeOrder) {
    ASSERT_NE(CTradeData::GetInstance()->FindProduct("101"), nullptr);
    const std::int32_t gold = PackId("101");
    // A take-profit of 0.0005 counts as none; 0.001 would be one.
    AddPosition(11, 1, 2000, 1990, 0.0005, 1, 200);
    AddOrder(21, 2010, 2030, 100);
    AddPosition(12, 1, 2004, 0, 0, 3, 300);
    mgr.Reload(gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP, TLK_POSITION, TLK_POSITION_SL, TLK_POSITION}));
    // Average of the buy side: (1 * 2000 + 3 * 2004) / 4.
    EXPECT_EQ(mgr.GetAverage(true).direction, 1);
    EXPECT_DOUBLE_EQ(mgr.GetAverage(true).price, 2003);
    EXPECT_DOUBLE_EQ(mgr.GetAverage(false).volume, 0);
    // Another product has none.
    mgr.Reload(PackId("102"));
    EXPECT_TRUE(mgr.GetLines().empty());
    // Position lines off: only the order's lines.
    mgr.SetShowMode(0);
    mgr.Reload(gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP}));
}

TEST_F(TradeLinesTest, ItemChangesKeepTheLabelsTheUserPlaced) {
    const std::int32_t gold = PackId("101");
    AddOrder(21, 2010, 0, 100);
    mgr.Reload(gold);
    ASSERT_EQ(mgr.GetLines().size(), 1u);
    const_cast<TradeLine&>(mgr.GetLines().front()).labelPos = 2;
    // The order gains a take-profit: updated in place, its label stays where it was.
    AddOrder(21, 2012, 2040, 100);
    mgr.OnTradeItemChange(21, TLK_ORDER_ALL, TIC_UPDATED, gold);
    ASSERT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP}));
    EXPECT_EQ(mgr.GetLines().front().labelPos, 2);
    EXPECT_DOUBLE_EQ(mgr.GetLines().front().price, 2012);
    AddPosition(11, 2, 2001, 0, 2100, 2, 50);
    mgr.OnTradeItemChange(11, TLK_POSITION_ALL, TIC_ADDED, gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP, TLK_POSITION, TLK_POSITION_TP}));
    EXPECT_DOUBLE_EQ(mgr.GetAverage(false).price, 2001);
    mgr.OnTradeItemChange(21, TLK_ORDER_ALL, TIC_REMOVED, gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_POSITION, TLK_POSITION_TP}));
}

// The host of the trade windows fans a position's change out to the chart that shows it: the line
// appears at its price and goes with the position.
TEST_F(TradeLinesTest, PositionLineAppearsOnTheChartAndGoes) {
    StoreBars(id, 200);
    MakeChart(1000, 600);
    mgr.SetWnd(wnd.get());
    mgr.SetAverageLines(0);  // one position's average line would lie on its own line
    wnd->SetTradeLineMgr(&mgr);
    Show(id);
    const float mid = (wnd->m_Series.highPrice + wnd->m_Series.lowPrice) / 2;
    AddPosition(31, 1, mid, 0, 0, 1, 10);
    CKlineTradeLineMgr::NotifyAll(id, 31, TLK_POSITION_ALL, TIC_ADDED);
    ASSERT_EQ(mgr.GetLines().size(), 1u);
    const int y = ToIntWithTolerance(wnd->AxisToY(static_cast<float>(wnd->PriceToAxis(mid, 0, -1)), 0));
    const COLORREF orange = RGB(236, 122, 0);
    const RECT row{wnd->GetChartRight() - 200, y, wnd->GetChartRight() - 1, y + 1};
    EXPECT_GT(Picture().CountColour(row, orange), 150);
    Keep("trade_line");
    CTradeData::GetInstance()->DeletePositionRow(u"31");
    CKlineTradeLineMgr::NotifyAll(id, 31, TLK_POSITION_ALL, TIC_REMOVED);
    EXPECT_TRUE(mgr.GetLines().empty());
    EXPECT_EQ(Picture().CountColour(row, orange), 0);
    wnd->SetTradeLineMgr(nullptr);
}

}  // namespace
}  // namespace charttest
