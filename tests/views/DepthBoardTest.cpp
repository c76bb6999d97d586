// The quote board's depth mode: the market depth board of trade tiles over a real quote store, the
// tiles' figures and their reuse, and what a press on a tile's trade area does in each trade mode.
#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/DataTestUtil.h"
#include "data/DataTradeBridge.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "views/DeepReportWnd.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

namespace {

constexpr std::uint32_t kMetals = 0x080301;
constexpr std::uint32_t kTime = 1772445600;  // 2026-03-02 10:00 UTC

TEST(TradeCellRules, BigFiguresOfAPriceFollowThePipRatio) {
    struct Case {
        int pipRatio;
        const char16_t* text;
        const char16_t *prefix, *big, *suffix;
    } cases[] = {
        {10, u"1.08345", u"1.08", u"34", u"5"},
        {1, u"2034.56", u"2034.", u"56", u""},
        {10, u"151.234", u"151.", u"23", u"4"},
        {1, u"123.4", u"12", u"3.4", u""},
        {100, u"123.4", u"", u"12", u"3.4"},
        {1, u"5", u"", u"", u"5"},
    };
    for (const Case& c : cases) {
        CString prefix, big, suffix;
        CTradeCell::SplitPrice(c.text, c.pipRatio, prefix, big, suffix);
        EXPECT_EQ(prefix, CString(c.prefix)) << platform::Utf16ToUtf8(CString(c.text).view());
        EXPECT_EQ(big, CString(c.big)) << platform::Utf16ToUtf8(CString(c.text).view());
        EXPECT_EQ(suffix, CString(c.suffix)) << platform::Utf16ToUtf8(CString(c.text).view());
    }
    // Prices that differ by no more than a tenth of the last decimal are equal.
    EXPECT_EQ(CTradeCell::ComparePrices(1.08345, 1.083451, 5), 0);
    EXPECT_EQ(CTradeCell::ComparePrices(1.08346, 1.08345, 5), 1);
    EXPECT_EQ(CTradeCell::ComparePrices(2350.24, 2350.25, 2), -1);
    TileRects r;
    r.Compute(198, 130);
    EXPECT_EQ(r.buyArea, CRect(101, 44, 195, 106));
    EXPECT_EQ(r.lotsBox, CRect(144, 2, 196, 24));
    EXPECT_EQ(r.spread, CRect(85, 93, 113, 109));
    EXPECT_EQ(r.high, CRect(99, 108, 195, 127));
}

class DepthBoardTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        savedServices = GetTradeServices();
        InstallDataTradeServices();
        TradeServices s = GetTradeServices();
        s.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(s);
        RegisterSkinImages();
        CUserUsageHabit::GetInstance()->m_nUpDownColorMode = 0;
        LoadDict({MakeDictItem("101", "XAUUSD", kMetals, 2, "Gold", "Gold"), MakeDictItem("102", "XAGUSD", kMetals, 3, "Silver", "Silver"),
                  MakeDictItem("103", "XPTUSD", kMetals, 1, "Platinum", "Platinum")});
        struct Product {
            const char* id;
            const char16_t* code;
            int digits;
        };
        for (const Product& p : {Product{"101", u"XAUUSD", 2}, Product{"102", u"XAGUSD", 3}, Product{"103", u"XPTUSD", 1}}) {
            KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(p.id)), p.id, p.digits);
            // Traded under the quote's code, so a tile finds its symbol.
            sym.Name = sym.DipName = p.code;
            sym.LotPresets = {0.1, 0.5, 1};
            sym.PipsRatio = 1;
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CInterfaceSymbol::GetInstance()->AddSymbol(sym);  // the record the trade store links
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);
        }
        std::vector<PushedQuote> items = {MakeQuote(gold, kMetals, 2350.25f, kTime), MakeQuote(silver, kMetals, 28.125f, kTime),
                                          MakeQuote(platinum, kMetals, 960.5f, kTime)};
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{kMetals, 0, 1, 0, static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        CData::GetInstance()->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
        CData::GetInstance()->GetMarketData().FlushChanges();
        host = std::make_unique<HostWnd>(640, 320);
        board = std::make_unique<CReportView>();
        ASSERT_TRUE(board->Create(host.get(), 1301));
        board->MoveWindow(0, 0, 640, 320);
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
        Pump();
        CTradeCell::GetHooks() = CTradeCell::Hooks{};
    }
    void TearDown() override {
        CTradeCell::GetHooks() = CTradeCell::Hooks{};
        board.reset();
        host.reset();
        Pump();
        platform::ResetMessageQueue();
        CTradeData::GetInstance()->ClearProducts();
        CInterfaceSymbol::GetInstance()->Clear();
        CColorManager::GetInstance()->m_nSkin = 0;
        SetTradeServices(savedServices);
        DataFixture::TearDown();
    }

    const std::int32_t gold = PackId("101"), silver = PackId("102"), platinum = PackId("103");
    TradeServices savedServices;
    std::unique_ptr<HostWnd> host;
    std::unique_ptr<CReportView> board;
};

TEST_F(DepthBoardTest, DepthModeShowsOneTilePerProductAndReusesItsTiles) {
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth);
    EXPECT_TRUE(depth->IsWindowVisible());
    EXPECT_FALSE(board->GetGridManager().GetGrid()->IsWindowVisible());
    ASSERT_EQ(depth->ActiveTiles().size(), 3u);
    const CTradeCell& first = *depth->ActiveTiles()[0];
    EXPECT_EQ(first.Current().name, CString(u"Gold"));
    EXPECT_DOUBLE_EQ(first.Current().sell, 2350.25);
    EXPECT_DOUBLE_EQ(first.Current().buy, 2350.75);
    EXPECT_EQ(first.Digits(), 2);
    EXPECT_NEAR(first.Current().spread, 50.0, 1e-6) << "half a unit in points of 0.01";
    EXPECT_EQ(depth->ActiveTiles()[1]->Current().name, CString(u"Silver"));
    EXPECT_EQ(board->Subscribed().size(), 3u) << "the tiles' products are subscribed";
    KeepArtefact(Picture(*board), "depth-board-black");
    CColorManager::GetInstance()->m_nSkin = 1;
    depth->Invalidate(FALSE);
    KeepArtefact(Picture(*board), "depth-board-white");
    // Fewer tiles and back: the hidden ones come back, none is made again.
    depth->SetTileCount(1);
    EXPECT_EQ(depth->SpareTileCount(), 2u);
    depth->SetTileCount(3);
    EXPECT_EQ(depth->SpareTileCount(), 0u);
    EXPECT_EQ(depth->MadeTileCount(), 3u);
    board->ShowBlock(true);
    EXPECT_FALSE(depth->IsWindowVisible());
    EXPECT_TRUE(board->GetGridManager().GetGrid()->IsWindowVisible());
}

TEST_F(DepthBoardTest, ATradeAreaOpensTheOrderWindowOrTradesByTheTradeMode) {
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    CTradeCell& tile = *depth->ActiveTiles()[0];
    ASSERT_TRUE(tile.ButtonsOn()) << "a tradable product";
    std::vector<std::string> calls;
    CTradeCell::GetHooks().openOrder = [&](std::int32_t id, int dir) {
        calls.push_back("open " + std::to_string(id == gold) + " " + std::to_string(dir));
    };
    CTradeCell::GetHooks().addTrade = [&](std::int32_t id, int dir, int range, double lots) {
        calls.push_back("trade " + std::to_string(id == gold) + " " + std::to_string(dir) + " " + std::to_string(range) + " " +
                        std::to_string(lots > 0));
        return true;
    };
    const CPoint buy(tile.Rects().buyArea.CenterPoint().x + 20, tile.Rects().buyArea.top + 10);
    const CPoint sell(tile.Rects().sellArea.CenterPoint().x - 20, tile.Rects().sellArea.top + 10);
    const CPoint spread = tile.Rects().spread.CenterPoint();
    struct Case {
        int mode;
        bool dbl;
        CPoint at;
        int event;
        const char* want;
    } cases[] = {
        {0, false, buy, CTradeCell::EVENT_BUY, "open 1 0"},      {0, true, sell, CTradeCell::EVENT_SELL, "open 1 1"},
        {1, false, sell, CTradeCell::EVENT_SELL, "trade 1 1 0 1"}, {1, true, buy, CTradeCell::EVENT_BUY, ""},
        {2, false, buy, CTradeCell::EVENT_BUY, ""},               {2, true, buy, CTradeCell::EVENT_BUY, "trade 1 0 0 1"},
        {1, false, spread, CTradeCell::EVENT_BUY, ""},            {3, false, buy, CTradeCell::EVENT_BUY, ""},
    };
    // Lots typed into the tile are the order's and the product remembers them.
    ASSERT_TRUE(tile.LotsBox());
    tile.LotsBox()->SetWindowText(u"0.50");
    tile.OnTradeComboChanged(CTradeCell::kLotsId);
    ASSERT_DOUBLE_EQ(tile.Lots(), 0.5);
    EXPECT_DOUBLE_EQ(CTradeData::GetInstance()->FindProduct("101")->defaultLots, 0.5);
    for (const Case& c : cases) {
        calls.clear();
        tile.SetTradeMode(c.mode);
        tile.PlaceOrder(c.dbl, c.event, c.at.x, c.at.y);
        EXPECT_EQ(calls.empty() ? std::string() : calls[0], c.want) << "mode " << c.mode << (c.dbl ? " double" : " single");
        EXPECT_LE(calls.size(), 1u);
    }
}

}  // namespace
