// The quote board's depth mode: the market depth board of trade tiles over a real quote store, the
// tiles' figures and their reuse, and what a press on a tile's trade area does in each trade mode.
#include <gtest/gtest.h>

#include "ShippedConfig.h"
#include "TempDir.h"
#include "TextFaults.h"
#include "platform/AppDir.h"
#include "controls/ControlsTestUtil.h"
#include "controls/PublicDraw.h"
#include "controls/TradeVirtualWnd.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/DataTestUtil.h"
#include "data/DataServices.h"
#include "data/DataTradeBridge.h"
#include "data/MarketData.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "views/DeepReportWnd.h"
#include "views/DlgTips.h"
#include "views/RecordingBoardActions.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

namespace {

constexpr std::uint32_t kDepthBoardMetals = 0x080301;
constexpr std::uint32_t kDepthBoardTime = 1772445600;  // 2026-03-02 10:00 UTC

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
    EXPECT_EQ(r.spread, CRect(76, 89, 120, 106)) << "between the buttons' inner corners, ending with them";
    EXPECT_EQ(r.high, CRect(99, 108, 195, 127));
}

// A host that keeps the commands sent to it (the pane's share of the board's menu).
class DepthBoardCommandHost : public HostWnd {
public:
    DepthBoardCommandHost() : HostWnd(640, 320) {}
    std::vector<UINT> commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(static_cast<UINT>(LOWORD(wParam)));
        return HostWnd::WindowProc(message, wParam, lParam);
    }
};

class DepthBoardTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // The board's tabs are the shipped configuration's groups.
        kvz3test::UseProgramFolder(dir.path());
        savedServices = GetTradeServices();
        InstallDataTradeServices();
        TradeServices s = GetTradeServices();
        s.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(s);
        RegisterSkinImages();
        CUserUsageHabit::GetInstance()->m_nUpDownColorMode = 0;
        LoadDict({MakeDictItem("101", "XAUUSD", kDepthBoardMetals, 2, "Gold", "Gold"), MakeDictItem("102", "XAGUSD", kDepthBoardMetals, 3, "Silver", "Silver"),
                  MakeDictItem("103", "XPTUSD", kDepthBoardMetals, 1, "Platinum", "Platinum")});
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
        std::vector<PushedQuote> items = {MakeQuote(gold, kDepthBoardMetals, 2350.25f, kDepthBoardTime), MakeQuote(silver, kDepthBoardMetals, 28.125f, kDepthBoardTime),
                                          MakeQuote(platinum, kDepthBoardMetals, 960.5f, kDepthBoardTime)};
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{kDepthBoardMetals, 0, 1, 0, static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        CData::GetInstance()->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
        CData::GetInstance()->GetMarketData().FlushChanges();
        host = std::make_unique<DepthBoardCommandHost>();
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
        platform::SetAppDirOverride(CString());
        DataFixture::TearDown();
    }

    const std::int32_t gold = PackId("101"), silver = PackId("102"), platinum = PackId("103");
    TempDir dir;
    TradeServices savedServices;
    std::unique_ptr<DepthBoardCommandHost> host;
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

// A quote pushed while the tiles are shown moves the tile's prices (the tiles froze at the prices
// they opened with: a pushed quote rewrote only the hidden grid's row).
TEST_F(DepthBoardTest, APushedQuoteMovesItsTile) {
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    const CTradeCell& tile = *depth->ActiveTiles()[0];
    ASSERT_EQ(tile.Current().productId, gold);
    ASSERT_DOUBLE_EQ(tile.Current().sell, 2350.25);
    PushedQuote q = MakeQuote(gold, kDepthBoardMetals, 2351.5f, kDepthBoardTime + 1);
    CData::GetInstance()->GetMarketData().SavePushedQuotes(&q, 1);
    CData::GetInstance()->GetMarketData().FlushChanges();
    QuoteRecord stored{};
    ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(gold, &stored, nullptr, false));
    ASSERT_FLOAT_EQ(stored.quote.sell, 2351.5f) << "the store took the push";
    // The store's notice of the product, as the queue delivers it.
    board->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, gold);
    EXPECT_DOUBLE_EQ(tile.Current().sell, 2351.5) << "the tile still shows the price it opened with";
    EXPECT_DOUBLE_EQ(tile.Current().buy, 2352.0);
}

// Every word on a tile reads whole and clear of the figures beside it in each language and skin
// (in Vietnamese the last price's label ran into the price and the buy label past its button).
TEST_F(DepthBoardTest, TileWordsReadWholeInEveryLanguageAndSkin) {
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    for (int lang : {0, 1, 2, 3})
        for (int skin : {0, 1}) {
            CTextRes::GetInstance()->SetLangType(lang);
            CColorManager::GetInstance()->m_nSkin = skin;
            board->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
            depth->TileHostWnd()->Invalidate(FALSE);
            platform::TextWatch watch;
            KeepArtefact(Picture(*board), "depth-tiles-" + std::to_string(lang) + (skin ? "-white" : "-black"));
            EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << "language " << lang << ", skin " << skin;
        }
    CTextRes::GetInstance()->SetLangType(0);
}

// The white skin's tiles: an unchanged last, low or high price reads against the tile, and the
// spread ("500.0") sits whole in its box between the buttons' corners, not over their faces.
TEST_F(DepthBoardTest, WhiteTilesShowUnchangedPricesAndTheWholeSpread) {
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (int skin : {1, 0}) {
        SCOPED_TRACE(skin);
        CColorManager::GetInstance()->m_nSkin = skin;
        depth->TileHostWnd()->Invalidate(FALSE);
        const Pic pic = Picture(*depth->TileHostWnd());
        for (const CTradeCell* tile : depth->ActiveTiles()) {
            const POINT o = tile->GetAbsoluteOrigin();
            const TileRects& r = tile->Rects();
            const COLORREF ground = CColorManager::GetInstance()->GetColor(22);
            // The prices in the Last line and the Low/High line, past their grey labels: some ink
            // well apart from the tile.
            for (const CRect part : {CRect(r.pricePart.left + 45, r.pricePart.top, r.pricePart.right, r.pricePart.bottom),
                                     CRect(r.bottom.left + 40, r.bottom.top, r.bottom.right - 40, r.bottom.bottom)}) {
                int ink = 0;
                for (int y = part.top; y < part.bottom; ++y)
                    for (int x = part.left; x < part.right; ++x) ink += std::abs(luma(pic.At(o.x + x, o.y + y)) - luma(ground)) >= 90;
                EXPECT_GT(ink, 30) << "prices in " << part.top;
            }
            // The spread's own text fits its box, and the box lies within the buttons' height.
            CClientDC dc(depth->TileHostWnd());
            CFont* old = dc.SelectObject(CPublicDraw::GetInstance()->GetFont(nullptr, 2));
            CString spread;
            spread.Format(u"%.1f", tile->Current().spread);
            EXPECT_LE(dc.GetTextExtent(spread).cx + 4, r.spread.Width()) << kvz3test::U8(spread.GetString());
            dc.SelectObject(old);
            EXPECT_LE(r.spread.bottom, r.sellArea.bottom);
            EXPECT_GE(r.spread.top, r.sellLabel.top);
            // Its box is drawn: the tile's ground under its corners, not the button's face.
            EXPECT_EQ(pic.At(o.x + r.spread.left + 1, o.y + r.spread.bottom - 2), ground);
            EXPECT_EQ(pic.At(o.x + r.spread.right - 2, o.y + r.spread.bottom - 2), ground);
        }
        KeepArtefact(pic, skin ? "depth-tiles-spread-white" : "depth-tiles-spread-black");
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

TEST_F(DepthBoardTest, DepthModeAndItsTileSurviveThePaneRecord) {
    board->ShowBlock(false);
    Pump();
    board->GetDepthReport()->SelectTile(1);
    std::unique_ptr<BoardPaneRecord> rec(board->SavePaneRecord());
    EXPECT_EQ(rec->gridMode, 0);
    EXPECT_EQ(rec->selectedTile, 1);

    DepthBoardCommandHost otherHost;
    CReportView other;
    ASSERT_TRUE(other.Create(&otherHost, 1302));
    other.MoveWindow(0, 0, 640, 320);
    other.SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
    Pump();
    ASSERT_TRUE(other.IsGridMode());
    ASSERT_TRUE(other.ApplyPaneRecord(rec.get(), sizeof(BoardPaneRecord)));
    Pump();
    EXPECT_FALSE(other.IsGridMode());
    EXPECT_TRUE(other.GetDepthReport()->IsWindowVisible());
    EXPECT_FALSE(other.GetGridManager().GetGrid()->IsWindowVisible());
    EXPECT_EQ(other.GetCurBlock(), silver) << "the saved tile is selected again";

    // Back in grid mode the record says so and brings the grid back.
    board->ShowBlock(true);
    rec.reset(board->SavePaneRecord());
    EXPECT_EQ(rec->gridMode, 1);
    EXPECT_EQ(rec->selectedTile, -1);
    ASSERT_TRUE(other.ApplyPaneRecord(rec.get(), sizeof(BoardPaneRecord)));
    EXPECT_TRUE(other.IsGridMode());
    EXPECT_TRUE(other.GetGridManager().GetGrid()->IsWindowVisible());
}

TEST_F(DepthBoardTest, TheTileHostsNoticesRefreshOrOpenTheTilesChart) {
    RecordingBoardActions actions;
    std::vector<std::pair<std::int32_t, int>>& charts = actions.charts;
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    EXPECT_EQ(board->SendMessage(WM_TRADEVIRTUALWND_NOTIFY, 1, 0), 1) << "a scroll asks for the tiles' quotes";
    // A double click on a tile's empty area: the tile is the current one and its chart opens.
    depth->SelectTile(2);
    CVirtualWndBase* tile = depth->ActiveTiles()[2];
    EXPECT_EQ(board->SendMessage(WM_TRADEVIRTUALWND_NOTIFY, 0, reinterpret_cast<LPARAM>(&tile)), 1);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0], std::make_pair(platinum, 0));
    CVirtualWndBase* none = nullptr;
    EXPECT_EQ(board->SendMessage(WM_TRADEVIRTUALWND_NOTIFY, 0, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(charts.size(), 1u);
}

TEST_F(DepthBoardTest, ATileDraggedOntoAChartHandsOverItsProduct) {
    using namespace platform::testinput;
    // The main view's page with a chart at its right.
    HostWnd page(900, 500);
    CWnd chart;
    ASSERT_TRUE(chart.Create(u"KvzTestChart", u"", WS_CHILD | WS_VISIBLE, CRect(300, 0, 900, 500), &page, 9));
    CReportView::GetHooks().mainView = page.GetSafeHwnd();
    CReportView::GetHooks().isChartView = [&](CWnd* w) { return w && w->GetSafeHwnd() == chart.GetSafeHwnd(); };
    std::vector<std::int32_t> dropped;
    CReportView::GetHooks().dropOnChart = [&](HWND, std::int32_t id, const tagPAGEITEM&) { dropped.push_back(id); };
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && depth->ActiveTiles().size() == 3u);
    CWnd& tiles = *depth->TileHostWnd();
    const CRect second(depth->ActiveTiles()[1]->m_rect);
    const CPoint grab(second.left + 12, second.top + 8);  // the name line, clear of the trade areas
    CRect target;
    chart.GetWindowRect(&target);
    CPoint over = target.CenterPoint();
    tiles.ScreenToClient(&over);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Move, Button::None, grab, 0);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Press, Button::Left, grab, MK_LBUTTON);
    Pump();
    SendMouse(tiles.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(grab.x + 30, grab.y + 30), MK_LBUTTON);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Move, Button::None, over, MK_LBUTTON);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Release, Button::Left, over, 0);
    CDragCellMoveWnd& drag = board->GetDragWnd();
    EXPECT_EQ(drag.Target(), chart.GetSafeHwnd());
    for (int i = 0; i < 200 && (drag.GlideDx() != 0 || drag.GlideDy() != 0 || drag.IsWindowVisible()); ++i) drag.OnGlideStep();
    EXPECT_EQ(dropped, std::vector<std::int32_t>{silver});
    CReportView::GetHooks() = CReportView::Hooks{};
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
        // A trade goes with the order window's deviation: here 1, as the symbol serves none.
        {0, false, buy, CTradeCell::EVENT_BUY, "open 1 0"},      {0, true, sell, CTradeCell::EVENT_SELL, "open 1 1"},
        {1, false, sell, CTradeCell::EVENT_SELL, "trade 1 1 1 1"}, {1, true, buy, CTradeCell::EVENT_BUY, ""},
        {2, false, buy, CTradeCell::EVENT_BUY, ""},               {2, true, buy, CTradeCell::EVENT_BUY, "trade 1 0 1 1"},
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

// The trade areas are two skinned buttons: each shows its side's last tick in the skin's
// pictures (green rise, red fall), lights up under the mouse and, clicked through the host with
// the mouse, asks for the order; switched off they are grey.
TEST_F(DepthBoardTest, TradeButtonsShowTheTickPicturesAndTakeTheMouse) {
    using namespace platform::testinput;
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && !depth->ActiveTiles().empty());
    CTradeCell& tile = *depth->ActiveTiles()[0];
    CVirtualSkinButton* sell = tile.SellButton();
    CVirtualSkinButton* buy = tile.BuyButton();
    ASSERT_TRUE(sell && buy);
    EXPECT_EQ(sell->m_nImageWidth, 94);
    EXPECT_EQ(sell->m_nStateHeight, 62);
    CPublicDraw* draw = CPublicDraw::GetInstance();
    EXPECT_EQ(sell->m_pImage, draw->GetBitmap(nullptr, 11)) << "no tick yet";
    EXPECT_EQ(buy->m_pImage, draw->GetBitmap(nullptr, 12));

    // The sell price rises and the buy price falls.
    QuoteRecord q{};
    ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(tile.Current().productId, &q, nullptr, false));
    q.quote.sell += 1.0f;
    q.quote.buy -= 1.0f;
    tile.UpdateQuote(q);
    EXPECT_EQ(tile.SellDirection(), 1);
    EXPECT_EQ(tile.BuyDirection(), -1);
    EXPECT_EQ(sell->m_pImage, draw->GetBitmap(nullptr, 3));
    EXPECT_EQ(buy->m_pImage, draw->GetBitmap(nullptr, 6));

    CWnd& tiles = *depth->TileHostWnd();
    const CPoint origin(tile.m_rect.left, tile.m_rect.top);
    // A spot of each button's face clear of its label and price.
    const CPoint sellFace = origin + CPoint(tile.Rects().sellArea.left + 6, tile.Rects().sellArea.top + 50);
    const CPoint buyFace = origin + CPoint(tile.Rects().buyArea.right - 4, tile.Rects().buyArea.top + 50);
    auto tone = [&](CPoint at) {
        platform::WindowImage img;
        if (!platform::RenderWindow(tiles.GetSafeHwnd(), img)) return std::string("no image");
        const COLORREF c = img.Pixel(at.x, at.y);
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        if (g > r + 30 && g > b + 30) return std::string("green");
        if (r > g + 30 && r > b + 30) return std::string("red");
        if (std::abs(r - g) < 8 && std::abs(g - b) < 8) return std::string("grey");
        return "other " + std::to_string(c);
    };
    EXPECT_EQ(tone(sellFace), "green");
    EXPECT_EQ(tone(buyFace), "red");

    // The white skin has its own pictures, taken at the skin change.
    CColorManager::GetInstance()->m_nSkin = 1;
    depth->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
    ASSERT_TRUE(CColorManager::GetInstance()->GetSkinObject(8));
    EXPECT_EQ(sell->m_pImage, CColorManager::GetInstance()->GetSkinObject(8));
    EXPECT_EQ(buy->m_pImage, CColorManager::GetInstance()->GetSkinObject(10));
    EXPECT_EQ(tone(sellFace), "green");
    EXPECT_EQ(tone(buyFace), "red");

    // The mouse: hovered, pressed, and the click asks for the buy order (trade mode 0).
    std::vector<std::string> calls;
    CTradeCell::GetHooks().openOrder = [&](std::int32_t id, int dir) {
        calls.push_back("open " + std::to_string(id == tile.Current().productId) + " " + std::to_string(dir));
    };
    tile.SetTradeMode(0);
    const CPoint onBuy = origin + CPoint(tile.Rects().buyArea.left + 30, tile.Rects().buyArea.top + 10);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Move, Button::None, onBuy, 0);
    Pump();
    EXPECT_EQ(buy->GetState(), 1) << "hovered";
    SendMouse(tiles.GetSafeHwnd(), Mouse::Press, Button::Left, onBuy, MK_LBUTTON);
    Pump();
    EXPECT_EQ(buy->GetState(), 2) << "hovered and pressed";
    SendMouse(tiles.GetSafeHwnd(), Mouse::Release, Button::Left, onBuy, 0);
    Pump();
    EXPECT_EQ(calls, std::vector<std::string>{"open 1 0"});
    EXPECT_EQ(sell->GetState(), 0);
    // A press in the spread box, where the buttons' corners leave room, asks for nothing.
    calls.clear();
    const CPoint onSpread = origin + tile.Rects().spread.CenterPoint();
    SendMouse(tiles.GetSafeHwnd(), Mouse::Move, Button::None, onSpread, 0);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Press, Button::Left, onSpread, MK_LBUTTON);
    SendMouse(tiles.GetSafeHwnd(), Mouse::Release, Button::Left, onSpread, 0);
    Pump();
    EXPECT_TRUE(calls.empty());

    // Switched off, both show the disabled state.
    tile.EnableButtons(false);
    EXPECT_EQ(sell->GetState(), 3);
    EXPECT_EQ(tone(sellFace), "grey");
    EXPECT_EQ(tone(buyFace), "grey");
    KeepArtefact(Picture(tiles), "depth-tiles-white-off");
}

// The depth report's right-click menu: what it offers on a market tab and on a watch-list tab,
// and where its commands go.
TEST_F(DepthBoardTest, TheRightClickMenuFitsTheTabAndReachesTradeSettings) {
    struct Item {
        UINT id;
        UINT state;
    };
    std::vector<Item> items;
    UINT answer = 0;
    platform::SetPopupMenuHook([&](HMENU menu) {
        items.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            items.push_back({GetMenuItemID(menu, i), GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION)});
        return answer;
    });
    int settingsOpened = 0;
    CReportView::GetHooks().openTradeSettings = [&] { ++settingsOpened; };
    auto state = [&](UINT id) -> int {
        for (const Item& it : items)
            if (it.id == id) return static_cast<int>(it.state & MF_GRAYED);
        return -1;  // not offered
    };
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && depth->ActiveTiles().size() == 3u);
    CWnd& tiles = *depth->TileHostWnd();
    const CRect second(depth->ActiveTiles()[1]->m_rect);

    // A right click on a tile makes it the selected one, then the menu of a market tab.
    answer = 51021;
    tiles.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(second.left + 20, second.top + 20));
    tiles.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(second.left + 20, second.top + 20));
    Pump();
    ASSERT_FALSE(items.empty()) << "the board heard its depth report's right click";
    EXPECT_EQ(board->GetCurBlock(), silver);
    EXPECT_EQ(items.front().id, 50006u) << "Add to My Board first on a market tab";
    EXPECT_EQ(state(50007), -1);
    EXPECT_EQ(state(50008), -1);
    EXPECT_EQ(state(50012), -1);
    EXPECT_EQ(state(50009), static_cast<int>(MF_GRAYED)) << "column editing is not offered here";
    EXPECT_EQ(state(50011), 0);
    EXPECT_EQ(items[items.size() - 2].id, 51021u) << "trade settings on a trade board";
    EXPECT_EQ(items.back().id, 52221u);
    EXPECT_EQ(state(52221), 0);
    EXPECT_EQ(settingsOpened, 1) << "the chosen item opened trade settings";
    int submenus = 0;
    for (const Item& it : items) submenus += it.id == static_cast<UINT>(-1);
    EXPECT_EQ(submenus, 3) << "chart kinds, split, new window";

    // A person's right click on a tile: the items in their order, the column editor before the
    // split and new-window sub-menus.
    answer = 0;
    items.clear();
    const CPoint at(second.left + 20, second.top + 20);
    platform::testinput::SendMouse(tiles.GetSafeHwnd(), platform::testinput::Mouse::Press, platform::testinput::Button::Right, at,
                                   MK_RBUTTON);
    platform::testinput::SendMouse(tiles.GetSafeHwnd(), platform::testinput::Mouse::Release, platform::testinput::Button::Right,
                                   at, 0);
    Pump();
    std::vector<UINT> order;
    for (const Item& it : items) order.push_back(it.id);
    const UINT sub = static_cast<UINT>(-1);
    EXPECT_EQ(order, (std::vector<UINT>{50006u, sub, 50009u, sub, sub, 50011u, 51021u, 52221u}));

    // A chart command opens the selected tile's product; splitting goes to the pane.
    RecordingBoardActions actions;
    std::vector<std::pair<std::int32_t, int>>& charts = actions.charts;
    answer = 50002;
    tiles.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(second.left + 20, second.top + 20));
    Pump();
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0], std::make_pair(silver, 1));
    answer = 33393;
    tiles.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(second.left + 20, second.top + 20));
    Pump();
    EXPECT_NE(std::find(host->commands.begin(), host->commands.end(), 33393u), host->commands.end());

    // In grid mode the depth report's click shows no depth menu.
    board->ShowBlock(true);
    items.clear();
    NMHDR hdr{depth->GetSafeHwnd(), CDeepReportWnd::kId, static_cast<UINT>(NM_RCLICK)};
    board->SendMessage(WM_NOTIFY, CDeepReportWnd::kId, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_TRUE(items.empty());
    platform::SetPopupMenuHook(nullptr);
    CReportView::GetHooks().openTradeSettings = nullptr;
}

TEST_F(DepthBoardTest, TheWatchListMenuGreysWhatNeedsATileAndTheLanguagePicksTheMenu) {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    // An empty default watch-list, whatever other tests left in it.
    zx.ClearAllBlocks();
    zx.AddBlock(CZiXuan::DefaultBlockName());
    board->LoadBlockTabs();
    board->InitBlockTabs();
    int watchTab = -1;
    for (const auto& [i, page] : board->PageMap())
        if (page.key == 255 && CZiXuan::IsDefaultBlockName(page.name)) watchTab = i;
    ASSERT_GE(watchTab, 0) << "the default watch-list block has a tab";
    board->OnShowPage(watchTab);
    board->ShowBlock(false);
    Pump();
    ASSERT_EQ(board->GetCurTab().key, 255);
    auto menuState = [](HMENU bar, UINT id) -> int {
        const UINT s = GetMenuState(GetSubMenu(bar, 0), id, MF_BYCOMMAND);
        return s == static_cast<UINT>(-1) ? -1 : static_cast<int>(s & MF_GRAYED);
    };
    HMENU bar = board->BuildDepthMenu();
    ASSERT_TRUE(bar);
    EXPECT_EQ(menuState(bar, 50006), -1) << "a watch-list tab cannot add to itself";
    for (UINT id : {50007u, 52221u, 50001u, 50002u, 50003u})
        EXPECT_EQ(menuState(bar, id), static_cast<int>(MF_GRAYED)) << id << " needs a selected tile";
    EXPECT_EQ(menuState(bar, 51021), 0);
    DestroyMenu(bar);
    // The selected tile's product turns them on.
    zx.AddToBlock(CZiXuan::DefaultBlockName(), gold);
    board->ShowBlock(false);
    Pump();
    ASSERT_FALSE(board->GetDepthReport()->ActiveTiles().empty());
    board->GetDepthReport()->SelectTile(0);
    ASSERT_EQ(board->GetCurBlock(), gold);
    bar = board->BuildDepthMenu();
    ASSERT_TRUE(bar);
    for (UINT id : {50007u, 52221u, 50001u})
        EXPECT_EQ(menuState(bar, id), 0) << id;
    DestroyMenu(bar);
    // The menu comes in the interface language.
    for (int lang : {0, 2}) {
        GetDataServices().langType = [lang] { return lang; };
        bar = board->BuildDepthMenu();
        ASSERT_TRUE(bar);
        char16_t text[64] = {};
        GetMenuStringW(GetSubMenu(bar, 0), 50011, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(CString(text), lang == 2 ? CString(u"System Setup(&O)") : CString(u"系统设置(&O)"));
        DestroyMenu(bar);
    }
    GetDataServices().langType = [] { return 0; };
}

// The depth tiles of a watch-list come in the order the tab keeps: sorted by bid, highest
// first, in grid mode, the tiles follow that order, not the list's own.
TEST_F(DepthBoardTest, AWatchListsTilesFollowTheTabsStoredSort) {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString mine = CZiXuan::DefaultBlockName();
    zx.ClearAllBlocks();
    zx.AddBlock(mine);
    zx.SetBlockItems(mine, {gold, silver, platinum});
    board->LoadBlockTabs();
    board->InitBlockTabs();
    int watchTab = -1;
    for (const auto& [i, page] : board->PageMap())
        if (page.key == 255 && CZiXuan::IsDefaultBlockName(page.name)) watchTab = i;
    ASSERT_GE(watchTab, 0);
    board->OnShowPage(watchTab);
    board->ShowBlock(true);
    Pump();
    auto tiles = [&] {
        std::vector<std::int32_t> ids;
        for (const CTradeCell* t : board->GetDepthReport()->ActiveTiles()) ids.push_back(t->Current().productId);
        return ids;
    };
    board->ShowBlock(false);
    Pump();
    EXPECT_EQ(tiles(), (std::vector<std::int32_t>{gold, silver, platinum})) << "the list's own order";
    board->ShowBlock(true);
    GridRowRequest byBid{1, 3, 2, 2};
    board->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(&byBid), 0);
    Pump();
    board->ShowBlock(false);
    Pump();
    EXPECT_EQ(tiles(), (std::vector<std::int32_t>{gold, platinum, silver})) << "by bid, highest first";
    // A change of the list's products keeps the order.
    zx.SetBlockItems(mine, {silver, platinum, gold});
    board->SendMessage(WM_DATA_UPDATE, DU_ZIXUAN_ITEMS, 0);
    Pump();
    EXPECT_EQ(tiles(), (std::vector<std::int32_t>{gold, platinum, silver}));
    // Silver's bid climbs over everything: as the quotes move each tile stays on its product, until
    // the tiles are asked for again.
    PushedQuote q = MakeQuote(silver, kDepthBoardMetals, 3000.0f, kDepthBoardTime + 1);
    CData::GetInstance()->GetMarketData().SavePushedQuotes(&q, 1);
    CData::GetInstance()->GetMarketData().FlushChanges();
    board->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, silver);
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    Pump();
    EXPECT_EQ(tiles(), (std::vector<std::int32_t>{gold, platinum, silver})) << "the order as sorted";
    board->SendMessage(WM_DATA_UPDATE, DU_ZIXUAN_ITEMS, 0);
    Pump();
    EXPECT_EQ(tiles(), (std::vector<std::int32_t>{silver, gold, platinum})) << "sorted again";
    board->ShowBlock(true);
    zx.ClearAllBlocks();
}

// The default watch-list's tab reads in the interface language, whichever language its stored
// name is in.
TEST_F(DepthBoardTest, TheDefaultWatchListTabReadsInTheInterfaceLanguage) {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    zx.ClearAllBlocks();
    zx.AddBlock(CZiXuan::DefaultBlockName());
    const struct {
        int lang;
        const char16_t* want;
    } cases[] = {{0, u"自选板块"}, {1, u"自選板塊"}, {2, u"My Board"}, {3, u"Danh mục của tôi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        CTextRes::GetInstance()->SetLangType(c.lang);
        board->LoadBlockTabs();
        int watchTab = -1;
        for (const auto& [i, page] : board->PageMap())
            if (page.key == 255 && CZiXuan::IsDefaultBlockName(page.name)) watchTab = i;
        ASSERT_GE(watchTab, 0) << "the default watch-list block has a tab";
        EXPECT_EQ(board->GetTabStrip()->GetTabCaption(watchTab), CString(c.want));
    }
    CTextRes::GetInstance()->SetLangType(0);
    board->LoadBlockTabs();
}

// The tile host's tip: shown over the given place for a second, restarted by each show, and
// telling its parent when it goes if asked to.
TEST_F(DepthBoardTest, TheTipPopupShowsOneLineAndHidesByItsTimer) {
    board->ShowBlock(false);
    Pump();
    CDeepReportWnd* depth = board->GetDepthReport();
    ASSERT_TRUE(depth && depth->Tips());
    CDlgTips& tips = *depth->Tips();
    EXPECT_FALSE(tips.IsWindowVisible()) << "made hidden";
    const CString text = CTextRes::GetInstance()->LoadStringW(11525, 1).Left(4);
    ASSERT_TRUE(depth->ShowTileTip(TRUE, text, CRect(30, 40, 90, 60)));
    EXPECT_TRUE(tips.IsWindowVisible());
    EXPECT_EQ(tips.Text(), text);
    CRect at;
    tips.GetWindowRect(&at);
    CPoint origin(30, 40);
    depth->TileHostWnd()->ClientToScreen(&origin);
    EXPECT_EQ(at, CRect(origin.x, origin.y, origin.x + 60, origin.y + 20)) << "over the host's rectangle";
    const Pic pic = Picture(tips);
    EXPECT_EQ(pic.At(2, 2), CDlgTips::kBackColour);
    KeepArtefact(pic, "depth-tip");
    tips.SendMessage(WM_TIMER, CDlgTips::kHideTimer, 0);
    EXPECT_FALSE(tips.IsWindowVisible());
    // With the notify flag the parent hears of the hiding (kind 128); hiding at once says nothing.
    HostWnd parent(100, 40);
    CDlgTips own(&parent);
    ASSERT_TRUE(own.Create(CDlgTips::IDD, &parent));
    own.ShowTip(TRUE, u"x", 1);
    EXPECT_TRUE(own.IsWindowVisible());
    own.SendMessage(WM_TIMER, CDlgTips::kHideTimer, 0);
    Pump();
    EXPECT_FALSE(own.IsWindowVisible());
    ASSERT_EQ(parent.Count(WM_DATA_UPDATE), 1);
    EXPECT_EQ(parent.posted.back().wParam, 128u);
    own.ShowTip(TRUE, u"y", 0);
    own.ShowTip(FALSE, u"", 0);
    EXPECT_FALSE(own.IsWindowVisible());
    own.SendMessage(WM_TIMER, CDlgTips::kHideTimer, 0);
    Pump();
    EXPECT_EQ(parent.Count(WM_DATA_UPDATE), 1);
}

}  // namespace
