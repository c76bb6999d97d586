// The quote board over a real quote store: the block's rows with their prices at the product's
// decimals, rise and fall colours as a person sees them, a pushed quote rewriting only its row,
// the sort order per column, and the tab strip's blocks.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "ShippedConfig.h"
#include "TempDir.h"
#include "platform/AppDir.h"
#include "controls/ControlsTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "data/DataTestUtil.h"
#include "data/DataTradeBridge.h"
#include "data/FakeClient.h"
#include "data/ZiXuan.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "views/DeepReportWnd.h"
#include "views/ReportView.h"
#include "views/TradeCell.h"

namespace {

constexpr std::uint32_t kQuoteBoardMetals = 0x080301, kQuoteBoardForex = 0x080302;
constexpr std::uint32_t kQuoteBoardTime = 1772445600;  // 2026-03-02 10:00 UTC

class QuoteBoardTest : public DataFixture {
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
        LoadDict({MakeDictItem("101", "XAUUSD", kQuoteBoardMetals, 2, "Gold", "Gold"),
                  MakeDictItem("102", "XAGUSD", kQuoteBoardMetals, 3, "Silver", "Silver"),
                  MakeDictItem("103", "XPTUSD", kQuoteBoardMetals, 1, "Platinum", "Platinum"),
                  MakeDictItem("201", "EURUSD", kQuoteBoardForex, 5, "Euro", "Euro")});
        for (auto [id, digits] : {std::pair{"101", 2}, {"102", 3}, {"103", 1}, {"201", 5}})
        {
            const KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, digits);
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);  // the trading side offers it
        }
        // The market server: the board's requests are recorded; its lists in code order.
        CDataInterface::GetInstance()->SetInterfaces(&client, &client);
        Page(kQuoteBoardMetals, {Metal(gold), Metal(silver), Metal(platinum)});
        Page(kQuoteBoardForex, {MakeQuote(euro, kQuoteBoardForex, 1.08512f, kQuoteBoardTime)});
        market().FlushChanges();
        PostLog::Get().Clear();
        host = std::make_unique<HostWnd>(420, 300);
        board = std::make_unique<CReportView>();
        ASSERT_TRUE(board->Create(host.get(), 1301));
        board->MoveWindow(0, 0, 420, 300);
        // The dictionary's stored notice builds the tabs and shows the first block.
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
        Pump();
    }
    void TearDown() override {
        board.reset();
        CReportView::ForgetLastTab();  // the next test's board starts on its first tab
        host.reset();
        Pump();
        platform::ResetMessageQueue();
        CTradeData::GetInstance()->ClearProducts();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        platform::SetPopupMenuHook(nullptr);
        SetTradeServices(savedServices);
        platform::SetAppDirOverride(CString());
        DataFixture::TearDown();
    }
    CMarketData& market() { return CData::GetInstance()->GetMarketData(); }
    // A page of a market list as the market server sends it: sorted by the column of its sequence
    // code, in the order it lists (order 2: descending).
    void Page(std::uint32_t bourse, std::vector<PushedQuote> items, int seq = 0, int order = 1) {
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{bourse, static_cast<std::uint16_t>(seq), static_cast<std::uint16_t>(order), 0,
                         static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        market().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
    }
    // A metal's quote as the market lists it: bids Gold 2350.75, Silver 28.625, Platinum 961.0.
    PushedQuote Metal(std::int32_t id) const {
        return MakeQuote(id, kQuoteBoardMetals, id == gold ? 2350.25f : id == silver ? 28.125f : 960.5f, kQuoteBoardTime);
    }
    // The board asked for its rows sorted by a column: the request the market server got carries
    // the column and the direction; the server answers with the metals in the order it sorted them
    // (`listed`, as shown) and the store tells the board.
    void SortAndAnswer(int column, int direction, const std::vector<PushedQuote>& listed) {
        GridRowRequest req{1, 3, column, direction};
        board->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(&req), 0);
        AnswerList(column, direction, listed);
    }
    void AnswerList(int column, int direction, const std::vector<PushedQuote>& listed) {
        ASSERT_FALSE(client.markets.empty());
        const ReqMarketRecord asked = client.markets.back();
        EXPECT_EQ(asked.marketKey, kQuoteBoardMetals);
        EXPECT_EQ(asked.seq, column) << "the sort column travels with the request";
        EXPECT_EQ(asked.order, direction);
        Page(kQuoteBoardMetals, listed, column, direction);
        board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    }
    // A pushed quote as the feed delivers it, then the flush's notice to the board.
    void Push(std::int32_t id, float price, float buy) {
        PushedQuote q = MakeQuote(id, kQuoteBoardMetals, price, kQuoteBoardTime + 60);
        q.buy = buy;
        market().SaveOneMarket(id, q, QUOTE_PUSH);
        board->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, id);
    }
    void RightClick(POINT p) {
        using platform::testinput::Button;
        using platform::testinput::Mouse;
        platform::testinput::SendMouse(grid().GetSafeHwnd(), Mouse::Press, Button::Right, p, MK_RBUTTON);
        platform::testinput::SendMouse(grid().GetSafeHwnd(), Mouse::Release, Button::Right, p, 0);
    }
    CGridCtrl& grid() { return *board->GetGridManager().GetGrid(); }
    // A new board while the trading side offers no product yet, its dictionary in; `forgetTab`:
    // it does not start on the tab the old board left.
    void RemakeBoardWithoutProducts(bool forgetTab = false) {
        board.reset();
        if (forgetTab) CReportView::ForgetLastTab();
        CTradeData::GetInstance()->ClearProducts();
        board = std::make_unique<CReportView>();
        ASSERT_TRUE(board->Create(host.get(), 1301));
        board->MoveWindow(0, 0, 420, 300);
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
    }
    int MarketTabs() {
        int n = 0;
        for (const tagPAGEITEM& p : board->GetTabStrip()->GetPageList()) n += p.key != 255;
        return n;
    }
    int Col(int id) { return board->GetGridManager().FindColumn(id); }
    int Row(std::int32_t id) { return board->GetGridManager().FindProductRow(id, false); }
    CString Text(std::int32_t id, int columnId) { return grid().GetItemText(Row(id), Col(columnId)); }
    std::vector<CString> Names() {
        std::vector<CString> v;
        for (int r = 1; r < grid().GetRowCount(); ++r) v.push_back(grid().GetItemText(r, Col(8)));
        return v;
    }
    std::vector<std::vector<CString>> AllTexts() {
        std::vector<std::vector<CString>> t;
        for (int r = 0; r < grid().GetRowCount(); ++r) {
            t.emplace_back();
            for (int c = 0; c < grid().GetColumnCount(); ++c) t.back().push_back(grid().GetItemText(r, c));
        }
        return t;
    }
    // The colour a person sees near the left edge of a cell, clear of its text.
    COLORREF CellColour(const Pic& pic, int row, int col) {
        CRect rc;
        grid().GetCellRect(row, col, &rc);
        return pic.At(rc.left + 3, rc.top + 3);
    }

    const std::int32_t gold = PackId("101"), silver = PackId("102"), platinum = PackId("103"), euro = PackId("201");
    TempDir dir;
    TradeServices savedServices;
    FakeClient client;
    std::unique_ptr<HostWnd> host;
    std::unique_ptr<CReportView> board;
};

TEST_F(QuoteBoardTest, ShowsTheFirstBlockWithPricesAtEachProductsDecimals) {
    ASSERT_TRUE(board->GetTabStrip());
    const auto tabs = board->GetTabStrip()->GetPageList();
    ASSERT_EQ(MarketTabs(), 2) << "only the groups that hold tradable products get a tab";
    EXPECT_EQ(tabs.back().name, u"持有品种") << "the watch-list tabs follow the groups";
    EXPECT_EQ(tabs.front().key, static_cast<int>(kQuoteBoardMetals));
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));

    // The board's default columns: Name, Ask, Bid, Spread.
    ASSERT_EQ(grid().GetColumnCount(), 4);
    EXPECT_EQ(board->GetGridManager().ColumnId(0), 8);
    EXPECT_EQ(board->GetGridManager().ColumnId(1), 3);
    EXPECT_EQ(board->GetGridManager().ColumnId(2), 2);
    EXPECT_EQ(board->GetGridManager().ColumnId(3), 21);

    ASSERT_EQ(grid().GetRowCount(), 4) << "a header and one row per product of the group";
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Silver", u"Platinum"})) << "the store's order (by code)";
    // Sell (Ask) is the quoted price, Buy (Bid) half a unit above it.
    EXPECT_EQ(Text(gold, 3), u"2350.25");
    EXPECT_EQ(Text(gold, 2), u"2350.75");
    EXPECT_EQ(Text(silver, 3), u"28.125");
    EXPECT_EQ(Text(silver, 2), u"28.625");
    EXPECT_EQ(Text(platinum, 2), u"961.0");
    EXPECT_EQ(Text(gold, 21), u"50") << "the spread in points (pip 1 at 2 decimals)";
    EXPECT_EQ(board->Subscribed().size(), 3u) << "the shown products are subscribed";

    KeepArtefact(Picture(*board), "quote-board");
}

TEST_F(QuoteBoardTest, RiseAndFallColourTheBidAndAskCells) {
    const COLORREF rise = CColorManager::GetInstance()->GetColor(172);
    const COLORREF fall = CColorManager::GetInstance()->GetColor(173);
    ASSERT_NE(rise, fall);
    const Pic before = Picture(grid());
    EXPECT_NE(CellColour(before, Row(gold), Col(2)), rise);

    Push(gold, 2351.0f, 2352.0f);   // Bid up, Ask up
    Push(silver, 27.5f, 27.75f);    // Bid down, Ask down
    const Pic after = Picture(grid());
    KeepArtefact(after, "quote-board-rise-fall");
    EXPECT_EQ(CellColour(after, Row(gold), Col(2)), rise);
    EXPECT_EQ(CellColour(after, Row(gold), Col(3)), rise);
    EXPECT_EQ(CellColour(after, Row(silver), Col(2)), fall);
    EXPECT_EQ(CellColour(after, Row(silver), Col(3)), fall);
    EXPECT_EQ(CellColour(after, Row(platinum), Col(2)), CellColour(before, Row(platinum), Col(2)))
        << "a product without a move keeps its look";

    // Unchanged again: the remembered direction keeps the colour.
    Push(gold, 2351.0f, 2352.0f);
    EXPECT_EQ(CellColour(Picture(grid()), Row(gold), Col(2)), rise);
    EXPECT_EQ(board->GetGridManager().GetDirection(gold), 1);
    EXPECT_EQ(board->GetGridManager().GetDirection(silver), 2);
}

TEST_F(QuoteBoardTest, StillBidAndAskPricesReadOnBothSkins) {
    const auto luma = [](COLORREF c) {
        return static_cast<int>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000);
    };
    Push(gold, 2351.0f, 2352.0f);  // a moved row beside the still ones
    for (int skin : {0, 1}) {
        CConfig::GetInstance()->m_nSkin = skin;
        CColorManager::GetInstance()->m_nSkin = skin;
        board->OnSkinChanged();
        Pump();
        const Pic pic = Picture(grid());
        KeepArtefact(Picture(*board), skin == 1 ? "quote-board-still-white" : "quote-board-still-black");
        for (std::int32_t id : {gold, silver, platinum})
            for (int column : {2, 3}) {
                CRect rc;
                grid().GetCellRect(Row(id), Col(column), &rc);
                const int back = luma(CellColour(pic, Row(id), Col(column)));
                int ink = 0;
                for (int y = rc.top; y < rc.bottom; ++y)
                    for (int x = rc.left; x < rc.right; ++x) ink += std::abs(luma(pic.At(x, y)) - back) > 60;
                EXPECT_GT(ink, 20) << "skin " << skin << " product " << id << " column " << column << " on luma " << back;
            }
    }
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
    board->OnSkinChanged();
}

// The rows' name and figures are drawn in one font whatever language the board started in and
// whatever the skin: the ink of the same name and price has the same extent as on the English
// board (a Vietnamese start drew them in the Chinese face at about 8 pixels).
TEST_F(QuoteBoardTest, RowsKeepOneFontWhateverTheStartLanguageAndSkin) {
    // The ink's width and height in a cell: pixels far from the cell's own ground.
    const auto extent = [&](const Pic& pic, int row, int col) {
        const auto luma = [](COLORREF c) {
            return static_cast<int>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000);
        };
        CRect rc;
        grid().GetCellRect(row, col, &rc);
        const int back = luma(CellColour(pic, row, col));
        int top = rc.bottom, bottom = rc.top - 1, left = rc.right, right = rc.left - 1;
        for (int y = rc.top + 1; y < rc.bottom - 1; ++y)
            for (int x = rc.left + 1; x < rc.right - 1; ++x)
                if (std::abs(luma(pic.At(x, y)) - back) > 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::pair{right - left + 1, bottom - top + 1};
    };
    std::pair<int, int> name0, price0;
    for (int lang : {LANG_ENG, LANG_VIE, LANG_CHS}) {
        for (int skin : {0, 1}) {
            SCOPED_TRACE("lang " + std::to_string(lang) + " skin " + std::to_string(skin));
            // A start in this language and skin: the board made anew.
            board.reset();
            CTextRes::GetInstance()->SetLangType(lang);
            CConfig::GetInstance()->m_nSkin = skin;
            CColorManager::GetInstance()->m_nSkin = skin;
            board = std::make_unique<CReportView>();
            ASSERT_TRUE(board->Create(host.get(), 1301));
            board->MoveWindow(0, 0, 420, 300);
            board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
            Pump();
            ASSERT_GE(Row(gold), 1);
            EXPECT_EQ(Text(gold, 8), u"Gold");
            const Pic pic = Picture(grid());
            KeepArtefact(Picture(*board), "quote-board-font-" + std::to_string(lang) + (skin ? "-white" : "-black"));
            // A figure column drawn in the rows' font: the spread when shown, else another.
            int figures = -1;
            for (int id : {21, 1, 4, 9, 10, 11})
                if (figures < 0 && Col(id) >= 0) figures = Col(id);
            ASSERT_GE(figures, 0);
            const auto name = extent(pic, Row(gold), Col(8)), price = extent(pic, Row(gold), figures);
            EXPECT_GE(name.second, 9) << "the name's letters are of the normal size";
            if (lang == LANG_ENG && skin == 0) {
                name0 = name;
                price0 = price;
                continue;
            }
            EXPECT_EQ(name, name0) << "the name's ink";
            EXPECT_EQ(price, price0) << "the price's ink";
        }
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
}

// A stock-like product's row (the gold fund, product class 1) shows its name in both skins: the
// name took a colour that is the chart background in each skin, and could not be read.
TEST_F(QuoteBoardTest, AStockLikeRowsNameReadsOnBothSkins) {
    const auto luma = [](COLORREF c) {
        return static_cast<int>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000);
    };
    constexpr std::uint32_t kFunds = 0x010306;
    const std::int32_t fund = PackId("601");
    LoadDict({MakeDictItem("601", "GLD", kFunds, 2, "Gold ETF", "Gold ETF")});
    const KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(fund), "601", 2);
    CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
    CTradeData::GetInstance()->AddOrUpdateProduct(sym);
    Page(kFunds, {MakeQuote(fund, kFunds, 180.25f, kQuoteBoardTime)});
    board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
    Pump();
    board->SelectProduct(fund);
    Pump();
    ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kFunds));
    ASSERT_GE(Row(fund), 1);
    EXPECT_EQ(Text(fund, 8), u"Gold ETF");
    for (int skin : {0, 1}) {
        CConfig::GetInstance()->m_nSkin = skin;
        CColorManager::GetInstance()->m_nSkin = skin;
        board->OnSkinChanged();
        Pump();
        const Pic pic = Picture(grid());
        KeepArtefact(Picture(*board), skin == 1 ? "quote-board-fund-white" : "quote-board-fund-black");
        CRect rc;
        grid().GetCellRect(Row(fund), Col(8), &rc);
        const int back = luma(CellColour(pic, Row(fund), Col(8)));
        int ink = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) ink += std::abs(luma(pic.At(x, y)) - back) > 60;
        EXPECT_GT(ink, 20) << "skin " << skin << " on luma " << back;
    }
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
    board->OnSkinChanged();
}

// The row picked with the mouse stands out in both skins and keeps its texts readable: on the
// white skin the band is light (it was the black one, under dark texts).
TEST_F(QuoteBoardTest, PickedRowReadsOnBothSkins) {
    const auto luma = [](COLORREF c) {
        return static_cast<int>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000);
    };
    Push(silver, 29.0f, 29.375f);  // its prices rise: coloured blocks with white texts
    for (int skin : {0, 1}) {
        CConfig::GetInstance()->m_nSkin = skin;
        CColorManager::GetInstance()->m_nSkin = skin;
        board->OnSkinChanged();
        Pump();
        CRect rc;
        ASSERT_TRUE(grid().GetCellRect(Row(silver), Col(8), &rc));
        platform::testinput::SendClick(grid().GetSafeHwnd(), CPoint(rc.left + 4, rc.CenterPoint().y));
        Pump();
        const Pic pic = Picture(grid());
        KeepArtefact(Picture(*board), skin == 1 ? "quote-board-picked-white" : "quote-board-picked-black");
        const int band = luma(CellColour(pic, Row(silver), Col(8)));
        if (skin == 1) EXPECT_GT(band, 160) << "the picked row on the white skin";
        else EXPECT_LT(band, 96) << "the picked row on the black skin";
        // The name still reads on the band.
        int ink = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) ink += std::abs(luma(pic.At(x, y)) - band) > 60;
        EXPECT_GT(ink, 20) << "skin " << skin;
        // The moved prices keep their rise colour in the picked row, so their white texts read.
        for (int column : {2, 3}) {
            CRect pc;
            ASSERT_TRUE(grid().GetCellRect(Row(silver), Col(column), &pc));
            const COLORREF ground = CellColour(pic, Row(silver), Col(column));
            EXPECT_EQ(ground, CColorManager::GetInstance()->GetColor(172)) << "skin " << skin << " column " << column;
            int priceInk = 0;
            for (int y = pc.top; y < pc.bottom; ++y)
                for (int x = pc.left; x < pc.right; ++x) priceInk += std::abs(luma(pic.At(x, y)) - luma(ground)) > 60;
            EXPECT_GT(priceInk, 20) << "skin " << skin << " column " << column;
        }
    }
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
    board->OnSkinChanged();
}

TEST_F(QuoteBoardTest, APushedQuoteRewritesOnlyItsRow) {
    const auto before = AllTexts();
    Push(silver, 29.0f, 29.375f);
    EXPECT_EQ(board->GetGridManager().LastChangedRows(), std::vector<int>{Row(silver)});
    const auto after = AllTexts();
    for (int r = 0; r < static_cast<int>(after.size()); ++r) {
        if (r == Row(silver)) continue;
        EXPECT_EQ(after[r], before[r]) << "row " << r;
    }
    EXPECT_EQ(Text(silver, 3), u"29.000");
    EXPECT_EQ(Text(silver, 2), u"29.375");

    // A product of another block, and one the store does not know, change nothing.
    board->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, euro);
    EXPECT_TRUE(board->GetGridManager().LastChangedRows().empty());
    board->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, 12345);
    EXPECT_TRUE(board->GetGridManager().LastChangedRows().empty());
    EXPECT_EQ(AllTexts(), after);
}

// A sort asks the market server for the block's list sorted by the column, that way round; the rows
// come in the order the server listed them, which the board does not sort again: quotes that moved
// since leave the order as it was listed until the list is asked again.
TEST_F(QuoteBoardTest, SortsAsTheMarketServerListsTheColumnBothWays) {
    struct Case {
        int column;
        int direction;
        std::vector<std::int32_t> listed;
        std::vector<CString> names;
    };
    // Bids: Gold 2350.75, Silver 28.625, Platinum 961.0.
    const Case cases[] = {
        {0, 1, {gold, silver, platinum}, {u"Gold", u"Silver", u"Platinum"}},  // code: the server's own order
        {2, 1, {silver, platinum, gold}, {u"Silver", u"Platinum", u"Gold"}},
        {2, 2, {gold, platinum, silver}, {u"Gold", u"Platinum", u"Silver"}},
        {3, 1, {silver, platinum, gold}, {u"Silver", u"Platinum", u"Gold"}},
        {3, 2, {gold, platinum, silver}, {u"Gold", u"Platinum", u"Silver"}},
        {8, 1, {gold, platinum, silver}, {u"Gold", u"Platinum", u"Silver"}},
        {8, 2, {silver, platinum, gold}, {u"Silver", u"Platinum", u"Gold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " direction " << c.direction);
        std::vector<PushedQuote> listed;
        for (std::int32_t id : c.listed) listed.push_back(Metal(id));
        SortAndAnswer(c.column, c.direction, listed);
        EXPECT_EQ(Names(), c.names);
    }
    // The server listed the bids highest first; Silver's bid has climbed over Gold's since: its row
    // takes the new price where it stands.
    SortAndAnswer(2, 2, {Metal(gold), Metal(platinum), Metal(silver)});
    Push(silver, 2999.0f, 2999.5f);
    EXPECT_EQ(Text(silver, 2), u"2999.500");
    EXPECT_EQ(Row(silver), 3);
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"})) << "a refresh keeps the listed order";
    // Asked again, the server lists Silver first.
    PushedQuote moved = Metal(silver);
    moved.price = 2999.0f;
    moved.buy = 2999.5f;
    SortAndAnswer(2, 2, {moved, Metal(gold), Metal(platinum)});
    EXPECT_EQ(Names(), (std::vector<CString>{u"Silver", u"Gold", u"Platinum"}));
}

// Spread is sorted by the store from the market's natural list: the server is asked for list 0 and
// the rows come by spread, each way round; they keep that order as quotes move until asked again.
TEST_F(QuoteBoardTest, SpreadSortsTheNaturalListBothWaysAndKeepsItsOrderAsQuotesMove) {
    // Spreads in quote points: Silver 0.020 (2), Platinum 3.0 (3), Gold 0.50 (50: gold quotes in cents).
    auto metal = [&](std::int32_t id, float spread) {
        PushedQuote q = Metal(id);
        q.buy = q.sell + spread;
        return q;
    };
    const std::vector<PushedQuote> natural{metal(gold, 0.5f), metal(silver, 0.02f), metal(platinum, 3.0f)};
    Page(kQuoteBoardMetals, natural);
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    const std::vector<CString> ascending{u"Silver", u"Platinum", u"Gold"};
    // The rows are sorted at the click, by the spreads the store holds.
    for (int direction : {2, 1}) {
        SCOPED_TRACE(testing::Message() << "direction " << direction);
        GridRowRequest req{1, 3, 21, direction};
        board->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(&req), 0);
        ASSERT_FALSE(client.markets.empty());
        EXPECT_EQ(client.markets.back().seq, 0) << "the natural list is asked";
        EXPECT_EQ(client.markets.back().order, direction);
        std::vector<CString> want = ascending;
        if (direction == 2) std::reverse(want.begin(), want.end());
        EXPECT_EQ(Names(), want);
    }
    // Silver's spread widens to 60 points: its row stays where it is until the sort is asked again.
    Push(silver, 28.125f, 28.725f);
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    EXPECT_EQ(Names(), ascending) << "a refresh keeps the sorted order";
    EXPECT_EQ(Text(silver, 2), u"28.725");
    GridRowRequest again{1, 3, 21, 1};
    board->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(&again), 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Platinum", u"Gold", u"Silver"})) << "sorted again";
}

// A watch-list shows its products in the order the user gave them, and a sort by a column sorts
// them by that column's values as they stand at the request; refreshes as the quotes move keep
// that order (a row stays where the user is about to click it) until the sort is asked again.
TEST_F(QuoteBoardTest, AWatchListKeepsItsOwnOrderAndSortsByTheColumnAsked) {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString mine = CZiXuan::DefaultBlockName();
    zx.ClearAllBlocks();
    zx.AddBlock(mine);
    zx.SetBlockItems(mine, {platinum, gold, silver});
    board->LoadBlockTabs();
    int watchTab = -1;
    for (const auto& [i, page] : board->PageMap())
        if (page.key == 255 && CZiXuan::IsDefaultBlockName(page.name)) watchTab = i;
    ASSERT_GE(watchTab, 0);
    board->SendMessage(WM_SHOW_PAGE, static_cast<WPARAM>(watchTab), CPageWnd::kUserChoice);
    Pump();
    ASSERT_EQ(board->GetCurTab().key, 255);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Platinum", u"Gold", u"Silver"})) << "the list's own order";
    GridRowRequest byBid{1, 3, 2, 2};
    board->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(&byBid), 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"})) << "by bid, highest first";
    Push(silver, 2999.0f, 2999.5f);
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"})) << "the order as sorted";
    EXPECT_EQ(Text(silver, 2), u"2999.500");
    board->SendMessage(WM_GRID_REQUESTROWS, reinterpret_cast<WPARAM>(&byBid), 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Silver", u"Gold", u"Platinum"})) << "sorted again";
    zx.ClearAllBlocks();
}

// The picked product stays picked, and a sorted board keeps its order, while the quotes move: a
// refresh of the whole block lays the rows out as they were sorted; a new sort moves the rows
// and the pick goes with its product; the rows of a watch-list made anew keep it too.
TEST_F(QuoteBoardTest, ThePickStaysOnItsProductAndTheSortedOrderStaysAsQuotesMove) {
    auto pick = [&](std::int32_t id) {
        CRect rc;
        grid().GetCellRect(Row(id), Col(8), &rc);
        mouse::Click(grid(), rc.CenterPoint());
        Pump();
        ASSERT_EQ(board->GetCurBlock(), id);
    };
    // Bids: Gold 2350.75, Silver 28.625, Platinum 961.0; by bid, highest first.
    SortAndAnswer(2, 2, {Metal(gold), Metal(platinum), Metal(silver)});
    ASSERT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"}));
    pick(platinum);
    // Silver's bid climbs over everything; the whole block is refreshed.
    Push(silver, 3000.0f, 3000.5f);
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, 0);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"})) << "the order as sorted";
    EXPECT_EQ(board->GetCurBlock(), platinum);
    // Sorted again, Silver comes first and Platinum moves down; the pick goes with it.
    PushedQuote moved = Metal(silver);
    moved.price = 3000.0f;
    moved.buy = 3000.5f;
    SortAndAnswer(2, 2, {moved, Metal(gold), Metal(platinum)});
    EXPECT_EQ(Names(), (std::vector<CString>{u"Silver", u"Gold", u"Platinum"}));
    EXPECT_EQ(board->GetCurBlock(), platinum) << "the pick follows its product";
    EXPECT_EQ(grid().GetSelectedCellRange().minRow, Row(platinum));

    // A watch-list: its products change (a sync of the held products does the same) and the pick
    // stays on its product.
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    const CString mine = CZiXuan::DefaultBlockName();
    zx.ClearAllBlocks();
    zx.AddBlock(mine);
    zx.SetBlockItems(mine, {gold, silver, platinum});
    board->LoadBlockTabs();
    int watchTab = -1;
    for (const auto& [i, page] : board->PageMap())
        if (page.key == 255 && CZiXuan::IsDefaultBlockName(page.name)) watchTab = i;
    ASSERT_GE(watchTab, 0);
    board->SendMessage(WM_SHOW_PAGE, static_cast<WPARAM>(watchTab), CPageWnd::kUserChoice);
    Pump();
    ASSERT_EQ(board->GetCurTab().key, 255);
    ASSERT_GT(Row(silver), 0);
    pick(silver);
    zx.SetBlockItems(mine, {platinum, gold, silver});
    board->SendMessage(WM_DATA_UPDATE, DU_ZIXUAN_ITEMS, 0);
    Pump();
    EXPECT_EQ(board->GetCurBlock(), silver);
    zx.SetBlockItems(mine, {silver, platinum});
    board->SendMessage(WM_DATA_UPDATE, DU_ZIXUAN_ITEMS, 0);
    Pump();
    EXPECT_EQ(board->GetCurBlock(), silver);
    zx.ClearAllBlocks();
}

// The lots column of one-click trading is not a sort column: a click or a double click on its
// header leaves the rows, the sort mark and the market server as they were.
TEST_F(QuoteBoardTest, TheLotsHeaderSortsNothing) {
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 1;  // one-click trading shows the lots column
    CReportView::BoardColumns() = {{8, 85}, {2, 80}, {3, 80}, {30, 60}};
    board->OnShowTypeInner();
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 0;
    ASSERT_GE(Col(30), 0);
    SortAndAnswer(2, 2, {Metal(gold), Metal(platinum), Metal(silver)});
    ASSERT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"}));
    const std::size_t asked = client.markets.size();
    CRect rc;
    grid().GetCellRect(0, Col(30), &rc);
    mouse::Click(grid(), rc.CenterPoint());
    platform::testinput::SendDoubleClick(grid().GetSafeHwnd(), rc.CenterPoint());  // as a header of a column past 26 sorts
    Pump();
    EXPECT_EQ(client.markets.size(), asked) << "nothing asked of the market server";
    EXPECT_EQ(grid().GetSortColumnId(), 2) << "the mark stays on Bid";
    board->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"}));
}

// A click on a header asks for the rows in that order, a second click the other way round; the
// picked product stays picked wherever its row goes.
TEST_F(QuoteBoardTest, HeaderClickAsksForTheRowsInThatOrder) {
    CRect name;
    grid().GetCellRect(Row(platinum), Col(8), &name);
    mouse::Click(grid(), name.CenterPoint());
    Pump();
    ASSERT_EQ(board->GetCurBlock(), platinum);
    CRect rc;
    grid().GetCellRect(0, Col(2), &rc);
    mouse::Click(grid(), rc.CenterPoint());
    Pump();
    AnswerList(2, 1, {Metal(silver), Metal(platinum), Metal(gold)});
    Pump();
    EXPECT_EQ(Names(), (std::vector<CString>{u"Silver", u"Platinum", u"Gold"}));
    EXPECT_EQ(board->GetCurBlock(), platinum);
    mouse::Click(grid(), rc.CenterPoint());
    Pump();
    AnswerList(2, 2, {Metal(gold), Metal(silver), Metal(platinum)});  // the server's bids have moved
    Pump();
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Silver", u"Platinum"})) << "a second click turns it round";
    EXPECT_EQ(board->GetCurBlock(), platinum) << "the pick goes with its product";
    EXPECT_EQ(grid().GetSelectedCellRange().minRow, Row(platinum));
}

TEST_F(QuoteBoardTest, ATabShowsItsBlockAndRemembersTheSelection) {
    grid().SelectRow(Row(silver));
    EXPECT_EQ(board->GetCurBlock(), silver);
    board->SendMessage(WM_SHOW_PAGE, 1, 0);
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
    EXPECT_EQ(Names(), std::vector<CString>{u"Euro"});
    EXPECT_EQ(Text(euro, 2), u"1.58512") << "five decimals";
    EXPECT_EQ(board->Subscribed(), std::vector<std::int32_t>{euro});

    // A product of the other block selected from outside brings its tab back.
    board->SelectProduct(platinum);
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));
    EXPECT_EQ(board->GetCurBlock(), platinum);
}

TEST_F(QuoteBoardTest, TheRightClickMenuTogglesOptionalColumns) {
    std::vector<std::pair<UINT, UINT>> items;  // command, state
    UINT answer = 52222;                       // High
    platform::SetPopupMenuHook([&](HMENU menu) {
        items.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            items.emplace_back(GetMenuItemID(menu, i), GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
        return answer;
    });
    CRect rc;
    grid().GetCellRect(Row(gold), Col(8), &rc);
    RightClick(CPoint(rc.left + 5, rc.top + 5));
    Pump();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].first, 50006u) << "Add to My Board on a market tab";
    EXPECT_EQ(items[1].first, 52221u);
    for (std::size_t i = 2; i < 8; ++i) {
        EXPECT_EQ(items[i].first, 52222u + (i - 2));
        EXPECT_FALSE(items[i].second & MF_CHECKED) << "no optional column yet";
    }
    // The configuration's list-changed notice makes every board show its tab again.
    board->SendMessage(WM_DATA_UPDATE, DU_CONFIG_LIST, 0);
    Pump();
    ASSERT_GE(Col(10), 0) << "the High column was added";
    EXPECT_EQ(grid().GetItemText(0, Col(10)), CStockPublic::GetInstance()->GetColumnName(10));
    EXPECT_EQ(Text(gold, 10), u"2350.25");
    EXPECT_EQ(Text(silver, 10), u"28.125");

    // Shown checked; choosing it again takes the column away.
    RightClick(CPoint(rc.left + 5, rc.top + 5));
    Pump();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_TRUE(items[2].second & MF_CHECKED);
    board->SendMessage(WM_DATA_UPDATE, DU_CONFIG_LIST, 0);
    Pump();
    EXPECT_EQ(Col(10), -1);
    EXPECT_EQ(grid().GetColumnCount(), 4);
}

TEST_F(QuoteBoardTest, TabsAppearOnceTheTradingSideOffersProducts) {
    ASSERT_NO_FATAL_FAILURE(RemakeBoardWithoutProducts());
    EXPECT_EQ(MarketTabs(), 0) << "nothing tradable yet";
    for (const char* id : {"101", "102", "103"})
        CTradeData::GetInstance()->AddOrUpdateProduct(MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 2));
    for (int i = 0; i < 4; ++i) board->SendMessage(WM_TIMER, CReportView::kRefreshTimer, 0);
    ASSERT_EQ(MarketTabs(), 1) << "the metals group now has products";
    board->OnShowPage(0);  // the last board's key may pick a watch-list tab first
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Silver", u"Platinum"}));
}

TEST_F(QuoteBoardTest, TheTabKeySwitchesAtMostOncePer300Ms) {
    // Presses are compared with the last switch, never with how long the set-up took, which
    // varies with the machine's load.
    ASSERT_TRUE(platform::PumpUntil([&] { return MarketTabs() == 2; }, kEventWaitMs));
    board->SendMessage(WM_SHOW_PAGE, 0, 0);
    Pump();
    ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    for (int i = 0; i < 3; ++i) board->SendMessage(WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex)) << "one switch for three quick presses";
    EXPECT_EQ(Names(), std::vector<CString>{u"Euro"});
    std::this_thread::sleep_for(std::chrono::milliseconds(320));
    for (int i = 0; i < 2; ++i) board->SendMessage(WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_EQ(board->GetCurTab().key, 255) << "on to the watch-list tabs, once";
}

TEST_F(QuoteBoardTest, ThePaneRecordBringsBackTabSortAndSelection) {
    board->SendMessage(WM_SHOW_PAGE, 0, 0);
    SortAndAnswer(2, 2, {Metal(gold), Metal(platinum), Metal(silver)});
    board->GetGridManager().FindProductRow(platinum, true);
    grid().SetFocusCell(Row(platinum), 0);
    std::unique_ptr<BoardPaneRecord> rec(board->SavePaneRecord());
    EXPECT_EQ(rec->viewKind, 1);
    EXPECT_EQ(rec->totalSize, 104);
    EXPECT_EQ(rec->focusProduct, platinum);
    EXPECT_EQ(rec->range.sortId, 2);
    EXPECT_EQ(rec->range.direction, 2);

    board->SendMessage(WM_SHOW_PAGE, 1, 0);
    ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
    ASSERT_TRUE(board->ApplyPaneRecord(rec.get(), sizeof *rec));
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));
    EXPECT_EQ(Names(), (std::vector<CString>{u"Gold", u"Platinum", u"Silver"})) << "Bid, descending";
    EXPECT_EQ(board->GetCurBlock(), platinum);

    // Damaged records are refused and leave the board as it is.
    board->SendMessage(WM_SHOW_PAGE, 1, 0);
    BoardPaneRecord bad = *rec;
    bad.totalSize = 4000;
    EXPECT_FALSE(board->ApplyPaneRecord(&bad, sizeof bad));
    EXPECT_FALSE(board->ApplyPaneRecord(rec.get(), 8));
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
    EXPECT_EQ(Names(), std::vector<CString>{u"Euro"});
}

// A board restored from its pane record while the trading side's products are still on the way (a
// start with the page kept at the last exit): its strip holds fewer tabs than when it was saved, so
// the record's tab index names another tab. The board comes to the tab it was saved on once that
// tab is there. (A market depth left on a market tab came back on the first watch-list's tab.)
TEST_F(QuoteBoardTest, ARestoredBoardComesToItsTabOnceTheTradingSideOffersIt) {
    board->SendMessage(WM_SHOW_PAGE, 1, 0);
    ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
    std::unique_ptr<BoardPaneRecord> rec(board->SavePaneRecord());
    EXPECT_EQ(rec->tabKey, static_cast<int>(kQuoteBoardForex));

    ASSERT_NO_FATAL_FAILURE(RemakeBoardWithoutProducts(true));
    ASSERT_EQ(MarketTabs(), 0) << "nothing tradable yet";
    board->ApplyPaneRecord(rec.get(), sizeof *rec);
    for (const char* id : {"101", "102", "103", "201"})
        CTradeData::GetInstance()->AddOrUpdateProduct(MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 2));
    for (int i = 0; i < 4; ++i) board->SendMessage(WM_TIMER, CReportView::kRefreshTimer, 0);
    Pump();
    ASSERT_EQ(MarketTabs(), 2);
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
    EXPECT_EQ(Names(), std::vector<CString>{u"Euro"});
}

// A board restored at a start, before its quotes have come (the page is restored as the window
// opens, the quotes follow): the product selected when the page was saved, or one a chart links
// meanwhile, is selected once the rows show it. (The restored board kept no selection, so the page
// kept at the quit differed from the page restored, and a quit with nothing changed wrote it.)
TEST_F(QuoteBoardTest, ARestoredBoardSelectsItsProductOnceTheQuotesCome) {
    board->SendMessage(WM_SHOW_PAGE, 0, 0);
    ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));
    board->GetGridManager().FindProductRow(platinum, true);
    std::unique_ptr<BoardPaneRecord> saved(board->SavePaneRecord());
    ASSERT_EQ(saved->focusProduct, platinum);
    const auto AddProducts = [&] {
        for (const char* id : {"101", "102", "103", "201"})
            CTradeData::GetInstance()->AddOrUpdateProduct(MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 2));
        for (int i = 0; i < 4; ++i) board->SendMessage(WM_TIMER, CReportView::kRefreshTimer, 0);
    };

    struct Case {
        const char* what;
        std::function<void()> beforeQuotes;
        std::int32_t selected;
        bool tabsLater = false;  // the trading side offers the products after the page is restored
    };
    const Case cases[] = {
        {"the saved product", [&] { board->ApplyPaneRecord(saved.get(), sizeof *saved); }, platinum},
        {"the saved product, the tabs coming later", [&] { board->ApplyPaneRecord(saved.get(), sizeof *saved); }, platinum, true},
        {"a product a chart links",
         [&] {
             board->ApplyPaneRecord(saved.get(), sizeof *saved);
             board->LinkProduct(silver);
         },
         silver},
        {"a tab the user chose drops it",
         [&] {
             board->ApplyPaneRecord(saved.get(), sizeof *saved);
             board->OnShowPage(1, true);
             board->OnShowPage(0, true);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        market().ClearData();
        ASSERT_NO_FATAL_FAILURE(RemakeBoardWithoutProducts(true));
        if (!c.tabsLater) AddProducts();
        Pump();
        c.beforeQuotes();
        if (c.tabsLater) AddProducts();
        Pump();
        ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));
        ASSERT_EQ(Row(platinum), -1) << "no quotes yet";
        EXPECT_EQ(board->GetCurBlock(), 0);

        // The quotes come: the store's notice refreshes the board.
        Page(kQuoteBoardMetals, {MakeQuote(gold, kQuoteBoardMetals, 2350.25f, kQuoteBoardTime), MakeQuote(silver, kQuoteBoardMetals, 28.125f, kQuoteBoardTime),
                                 MakeQuote(platinum, kQuoteBoardMetals, 960.5f, kQuoteBoardTime)});
        board->SendMessage(WM_DATA_UPDATE, DU_MARKET_LIST_DONE, 0);
        Pump();
        ASSERT_GT(Row(platinum), 0);
        EXPECT_EQ(board->GetCurBlock(), c.selected);
        std::unique_ptr<BoardPaneRecord> again(board->SavePaneRecord());
        if (c.selected == platinum) {
            EXPECT_EQ(std::memcmp(again.get(), saved.get(), sizeof *saved), 0) << "the page saved again is the page restored";
        }
    }
}

// A tab shows its own products only, in the grid and in the depth tiles, whichever tab came first
// and however many products it had; a board made again comes back on the tab the last one left.
TEST_F(QuoteBoardTest, ATabShowsItsOwnProductsOnlyAndANewBoardComesBackOnTheTabItLeft) {
    using platform::testinput::SendClick;
    // Forex holds more products than Metals.
    const std::int32_t pound = PackId("202"), yen = PackId("203"), franc = PackId("205");
    LoadDict({MakeDictItem("101", "XAUUSD", kQuoteBoardMetals, 2, "Gold", "Gold"),
              MakeDictItem("102", "XAGUSD", kQuoteBoardMetals, 3, "Silver", "Silver"),
              MakeDictItem("103", "XPTUSD", kQuoteBoardMetals, 1, "Platinum", "Platinum"),
              MakeDictItem("201", "EURUSD", kQuoteBoardForex, 5, "Euro", "Euro"),
              MakeDictItem("202", "GBPUSD", kQuoteBoardForex, 5, "Pound", "Pound"),
              MakeDictItem("203", "USDJPY", kQuoteBoardForex, 3, "Yen", "Yen"),
              MakeDictItem("205", "USDCHF", kQuoteBoardForex, 5, "Franc", "Franc")});
    for (const char* id : {"202", "203", "205"}) {
        const KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 5);
        CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
        CTradeData::GetInstance()->AddOrUpdateProduct(sym);
    }
    Page(kQuoteBoardForex, {MakeQuote(euro, kQuoteBoardForex, 1.08512f, kQuoteBoardTime),
                            MakeQuote(pound, kQuoteBoardForex, 1.26512f, kQuoteBoardTime),
                            MakeQuote(yen, kQuoteBoardForex, 148.5f, kQuoteBoardTime),
                            MakeQuote(franc, kQuoteBoardForex, 0.88123f, kQuoteBoardTime)});
    market().FlushChanges();
    board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
    Pump();
    auto clickTab = [&](int i) {
        CPageWnd* strip = board->GetTabStrip();
        SendClick(strip->GetSafeHwnd(), strip->GetTabRect(i).CenterPoint());
        Pump();
    };
    auto shownTiles = [&] {
        std::vector<std::int32_t> ids;
        for (CTradeCell* t : board->GetDepthReport()->ActiveTiles())
            if (t->IsVisible()) ids.push_back(t->Current().productId);
        return ids;
    };
    const std::vector<CString> metals{u"Gold", u"Silver", u"Platinum"};
    for (bool gridMode : {true, false}) {
        SCOPED_TRACE(gridMode ? "grid" : "depth tiles");
        // A board made while Forex was shown last comes back on Forex.
        clickTab(1);
        ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
        board.reset();
        Pump();
        board = std::make_unique<CReportView>();
        ASSERT_TRUE(board->Create(host.get(), 1301));
        board->MoveWindow(0, 0, 420, 300);
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
        Pump();
        EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex)) << "the tab the last board left";
        board->ShowBlock(gridMode);
        Pump();
        if (gridMode) EXPECT_EQ(Names().size(), 4u);
        else EXPECT_EQ(shownTiles().size(), 4u);
        // Where Forex's fourth product showed.
        CWnd* face = gridMode ? static_cast<CWnd*>(&grid()) : board->GetDepthReport()->TileHostWnd();
        CRect fourth;
        if (gridMode) grid().GetCellRect(4, 0, &fourth);
        else fourth = board->GetDepthReport()->ActiveTiles()[3]->m_rect;
        // Then Metals: its three products, nothing left over from Forex, on screen either.
        clickTab(0);
        ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardMetals));
        if (gridMode) {
            EXPECT_EQ(Names(), metals);
            EXPECT_EQ(Row(franc), -1);
            EXPECT_EQ(Row(yen), -1);
        } else {
            EXPECT_EQ(shownTiles(), (std::vector<std::int32_t>{gold, silver, platinum}));
        }
        platform::WindowImage kept;
        ASSERT_TRUE(platform::KeptWindowImage(face->GetSafeHwnd(), kept));
        const COLORREF ground = gridMode ? grid().m_crGridBkColour : CColorManager::GetInstance()->GetColor(21);
        EXPECT_GT(kept.CountColour(fourth, ground), fourth.Width() * fourth.Height() * 9 / 10)
            << "the fourth place shows the empty ground, not Forex's last picture";
        // And back, both ways: each tab its own products.
        clickTab(1);
        clickTab(0);
        if (gridMode) EXPECT_EQ(Names(), metals);
        else EXPECT_EQ(shownTiles(), (std::vector<std::int32_t>{gold, silver, platinum}));
        clickTab(1);
        if (gridMode) EXPECT_EQ(Names().size(), 4u);
        else EXPECT_EQ(shownTiles().size(), 4u);
        clickTab(0);
        KeepArtefact(Picture(*board), gridMode ? "quote-board-metals-after-forex" : "depth-board-metals-after-forex");
    }
}

// A login again empties the trading side's products and fills them again, the board's tabs are
// built anew on the way, and the program asks an active board to show its block: in whatever
// order these come, the board keeps the tab the user chose, never the first tab.
TEST_F(QuoteBoardTest, ALoginAgainEndsOnTheChosenTabWhateverTheOrder) {
    using platform::testinput::SendClick;
    auto clickTab = [&](int i) {
        CPageWnd* strip = board->GetTabStrip();
        SendClick(strip->GetSafeHwnd(), strip->GetTabRect(i).CenterPoint());
        Pump();
    };
    auto offer = [&](bool on) {
        if (!on) {
            CTradeData::GetInstance()->ClearProducts();
            return;
        }
        for (const char* id : {"101", "102", "103", "201"})
            CTradeData::GetInstance()->AddOrUpdateProduct(MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, 2));
    };
    // The dictionary's notice before and after the products come back, and the show request
    // before, between and after them.
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        clickTab(0);
        clickTab(1);
        ASSERT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
        offer(false);
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
        Pump();
        // The groups stay while the products come again, and so does the tab.
        EXPECT_EQ(MarketTabs(), 2);
        EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
        if (order == 0) board->PostMessage(WM_SHOW_PAGE, kShowCurrentTab, 0);
        offer(true);
        if (order == 1) board->PostMessage(WM_SHOW_PAGE, kShowCurrentTab, 0);
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT2, 0);
        if (order == 2) board->PostMessage(WM_SHOW_PAGE, kShowCurrentTab, 0);
        Pump();
        EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
        EXPECT_EQ(Names(), std::vector<CString>{u"Euro"});
    }
    // A watch-list block made meanwhile (the default portfolio arriving late) leaves it there too.
    CData::GetInstance()->GetZiXuan().AddBlock(u"Late");
    Pump();
    EXPECT_EQ(board->GetCurTab().key, static_cast<int>(kQuoteBoardForex));
}

}  // namespace
