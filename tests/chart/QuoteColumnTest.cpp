// The K-line view's quote column: the price ladder's levels, prices, colours and clicks, the
// statistics table's field sets and value rules by market kind, and the column's layout.
#include "chart/ChartTestUtil.h"

#include "chart/ChartHelpers.h"
#include "chart/FenBiWnd.h"
#include "chart/MarketWnd.h"
#include "chart/PriceWnd.h"
#include "chart/TradeWnd.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"

namespace charttest {
namespace {

constexpr std::uint32_t kQuoteColumnStockKey = 0x010301, kFutures2Key = 0x020301, kFutures3Key = 0x030301;

class QuoteColumnTest : public ChartFixture {
protected:
    std::int32_t stock = PackId("201"), futures2 = PackId("202"), futures3 = PackId("203"), silver = PackId("204");
    std::vector<std::pair<int, int>> orders;
    // Panes stay alive until the screen that holds them is gone.
    std::vector<std::unique_ptr<CVirtualWnd>> panes;

    void SetUp() override {
        ChartFixture::SetUp();
        LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("201", "600000", kQuoteColumnStockKey, 2, "浦发银行", "SPDB"),
                  MakeDictItem("202", "CU2501", kFutures2Key, 1, "沪铜", "Copper"),
                  MakeDictItem("203", "AU2501", kFutures3Key, 2, "沪金", "Gold Futures"),
                  MakeDictItem("204", "AG2501", kFutures3Key, 2, "沪银", "Silver Futures")});
        CPriceWnd::Actions().openOrder = [this](int p, int side) { orders.emplace_back(p, side); };
        MakeChart(240, 600);
        screen->ShowWnd(wnd.get(), FALSE);
    }
    void TearDown() override {
        CPriceWnd::Actions() = PriceLadderActions{};
        CTextRes::GetInstance()->SetLangType(0);
        ChartFixture::TearDown();
        panes.clear();
    }
    template <class T>
    T& Keep() {
        panes.push_back(std::make_unique<T>());
        return static_cast<T&>(*panes.back());
    }
    void Quote(std::int32_t pid, std::uint32_t key, float price, float prevClose, float sell, float buy,
               std::uint32_t time = kDay0 + 100) {
        PushedQuote q = MakeQuote(pid, key, price, time);
        q.prevClose = prevClose;
        q.sell = sell;
        q.buy = buy;
        CData::GetInstance()->GetMarketData().SaveOneMarket(pid, q, QUOTE_SINGLE);
    }
    CPriceWnd& Ladder(std::int32_t pid, bool active = true) {
        CPriceWnd& l = Keep<CPriceWnd>();
        screen->AddWnd(&l, nullptr, TRUE, RECT{0, 0, 240, 240});
        if (active) l.SetActive(1);
        l.SetProduct(pid);
        return l;
    }
    CMarketWnd& Table(std::int32_t pid) {
        CMarketWnd& t = Keep<CMarketWnd>();
        screen->AddWnd(&t, nullptr, TRUE, RECT{0, 0, 240, 140});
        t.SetActive(1);
        t.SetProduct(pid);
        return t;
    }
    RECT Rect(CVirtualWnd* w) { return screen->GetWndRect(w); }
    // A price as the product's decimals write it.
    static CString P(std::int32_t pid, float v) { return FormatFloatPrice(GetPriceDigits(pid), v, true); }
    static CString Value(const CMarketWnd& t, UINT label) {
        const CString name = CTextRes::GetInstance()->LoadStringW(label, 1);
        for (const StatItem& i : t.Items())
            if (i.label == name) return i.value;
        return u"(none)";
    }
};

// One level a side for FX and metals, five for the others; the best sell sits just above the best
// buy, and the buttons stand at the middle less 60 pixels.
TEST_F(QuoteColumnTest, LadderLevelsFollowTheMarketKind) {
    struct Case {
        std::int32_t product;
        int levels;
        int bestSellTop, bestBuyTop, deepestSellTop;
    } cases[] = {{id, 1, 40, 60, 40}, {stock, 5, 120, 140, 40}, {futures2, 5, 120, 140, 40}};
    for (const Case& c : cases) {
        CPriceWnd& l = Ladder(c.product);
        EXPECT_EQ(l.GetLevelCount(), c.levels);
        EXPECT_EQ(Rect(&l.SellButton(0)).top, c.bestSellTop);
        EXPECT_EQ(Rect(&l.BuyButton(0)).top, c.bestBuyTop);
        EXPECT_EQ(Rect(&l.SellButton(c.levels - 1)).top, c.deepestSellTop);
        EXPECT_EQ(Rect(&l.BuyButton(0)).left, 240 / 2 - 60);
        EXPECT_EQ(Rect(&l.BuyButton(0)).right - Rect(&l.BuyButton(0)).left, 54);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(screen->IsWndShown(&l.SellButton(i)) != FALSE, i < c.levels) << i;
            EXPECT_EQ(screen->IsWndShown(&l.BuyButton(i)) != FALSE, i < c.levels) << i;
        }
    }
}

// Best prices from the quote, coloured against the previous close; deeper levels "---"; an
// auction price (1e9) named for the kinds that have one; nothing before the ladder may load.
TEST_F(QuoteColumnTest, LadderPricesAndColours) {
    Quote(id, kKey, 2000, 1990, 2001.25f, 1989.5f);
    CPriceWnd& fx = Ladder(id);
    EXPECT_EQ(fx.SellButton(0).m_strText, P(id, 2001.25f));
    EXPECT_EQ(fx.SellButton(0).m_nColourEntry, 35) << "above the previous close";
    EXPECT_EQ(fx.BuyButton(0).m_strText, P(id, 1989.5f));
    EXPECT_EQ(fx.BuyButton(0).m_nColourEntry, 37);

    Quote(stock, kQuoteColumnStockKey, 10, 10, 10, 9.99f);
    CPriceWnd& st = Ladder(stock);
    EXPECT_EQ(st.SellButton(0).m_nColourEntry, 36) << "level with the previous close";
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(st.SellButton(i).m_strText, CString(u"---"));
        EXPECT_EQ(st.BuyButton(i).m_strText, CString(u"---"));
    }
    Quote(silver, kFutures3Key, 10, 0, 10.5f, 9.5f);
    CPriceWnd& noClose = Ladder(silver);
    EXPECT_EQ(noClose.SellButton(0).m_strText, P(silver, 10.5f));
    EXPECT_EQ(noClose.SellButton(0).m_nColourEntry, 36) << "no previous close: neutral";

    const CString auction = CTextRes::GetInstance()->LoadStringW(20932, 1);
    struct Case {
        std::int32_t product;
        std::uint32_t key;
        bool sellAuction, buyAuction;
    } cases[] = {{futures2, kFutures2Key, true, true}, {futures3, kFutures3Key, false, true}};
    for (const Case& c : cases) {
        Quote(c.product, c.key, 500, 490, 1e9f, 1e9f);
        CPriceWnd& l = Ladder(c.product);
        EXPECT_EQ(l.SellButton(0).m_strText == auction, c.sellAuction) << c.key;
        EXPECT_EQ(l.BuyButton(0).m_strText == auction, c.buyAuction) << c.key;
    }

    CPriceWnd& idle = Ladder(id, false);
    EXPECT_TRUE(idle.SellButton(0).m_strText.IsEmpty()) << "not active: no quote";
    EXPECT_EQ(idle.SellButton(0).m_nColourEntry, 36);
    idle.SetActive(1);
    EXPECT_EQ(idle.SellButton(0).m_strText, P(id, 2001.25f));
}

// A press and release on a price opens the order window for its side; a release after the
// pointer left does nothing.
TEST_F(QuoteColumnTest, PriceClicksOpenTheOrderWindowForTheirSide) {
    Quote(stock, kQuoteColumnStockKey, 10, 10, 10, 9.99f);
    CPriceWnd& l = Ladder(stock);
    auto click = [](CPriceButton& b, bool leaveFirst) {
        b.OnMouseEnter();
        b.OnLButtonDown(5, 5);
        if (leaveFirst) b.OnMouseLeave();
        b.OnLButtonUp(5, 5);
    };
    click(l.BuyButton(0), false);
    click(l.BuyButton(4), false);
    click(l.SellButton(2), false);
    click(l.SellButton(0), true);
    const std::vector<std::pair<int, int>> want{{stock, 0}, {stock, 0}, {stock, 1}};
    EXPECT_EQ(orders, want);
    EXPECT_EQ(l.SellButton(0).m_bPressed, 0);
}

// The field sets by market kind and the rows they take.
TEST_F(QuoteColumnTest, TableItemsAndHeightByMarketKind) {
    Quote(id, kKey, 2000, 1990, 2000, 2000.5f);
    Quote(stock, kQuoteColumnStockKey, 10, 9, 10, 10);
    Quote(futures2, kFutures2Key, 500, 490, 500, 500);
    Quote(futures3, kFutures3Key, 500, 490, 500, 500);
    struct Case {
        std::int32_t product;
        std::size_t items;
        int height;
        UINT first, last;
    } cases[] = {{id, 8, 80, 20600, 20628}, {stock, 14, 140, 20632, 20684}, {futures2, 12, 120, 20688, 20732},
                 {futures3, 11, 120, 20688, 20728}};
    CTextRes* texts = CTextRes::GetInstance();
    for (const Case& c : cases) {
        CMarketWnd& t = Table(c.product);
        ASSERT_EQ(t.Items().size(), c.items);
        EXPECT_EQ(t.GetHeight(), c.height);
        EXPECT_EQ(t.Items().front().label, texts->LoadStringW(c.first, 1));
        EXPECT_EQ(t.Items().back().label, texts->LoadStringW(c.last, 1));
    }
    CMarketWnd unknown;
    EXPECT_EQ(unknown.GetHeight(), 0) << "no product";
}

// The value rules: change, ratios, a price of 0, the P/E's truncation and the turnover's percent.
TEST_F(QuoteColumnTest, TableValuesFollowTheirRules) {
    Quote(id, kKey, 2000, 2000, 2000, 2000.5f);
    CMarketWnd& fx = Table(id);
    EXPECT_EQ(Value(fx, 20600), P(id, 2000));
    EXPECT_EQ(Value(fx, 20604), P(id, 0)) << "a change of 0 is shown";
    EXPECT_EQ(fx.Items()[1].colour, chartpaint::Colour(36));
    EXPECT_EQ(Value(fx, 20612), CString(u"0.00%"));
    EXPECT_EQ(fx.Items()[3].colour, chartpaint::Kind(104)) << "a ratio of 0 keeps the default colour";

    Quote(id, kKey, 2030, 2000, 2030, 2030.5f);
    fx.UpdateData(id, 0);
    EXPECT_EQ(Value(fx, 20604), P(id, 30));
    EXPECT_EQ(fx.Items()[1].colour, chartpaint::Colour(35));
    EXPECT_EQ(Value(fx, 20612), CString(u"1.50%"));
    EXPECT_EQ(fx.Items()[0].colour, chartpaint::Colour(35)) << "the price above the previous close";

    // A price of 0: change and ratio "---", open, high and low still shown.
    PushedQuote zero = MakeQuote(id, kKey, 0, kDay0 + 200);
    zero.prevClose = 2000;
    zero.open = 1999;
    zero.high = 2001;
    zero.low = 1998;
    CData::GetInstance()->GetMarketData().SaveOneMarket(id, zero, QUOTE_SINGLE);
    fx.UpdateData(id, 0);
    EXPECT_EQ(Value(fx, 20604), CString(u"---"));
    EXPECT_EQ(Value(fx, 20612), CString(u"---"));
    EXPECT_EQ(Value(fx, 20620), P(id, 1999));
    EXPECT_EQ(Value(fx, 20624), P(id, 2001));

    // P/E and turnover of a stock-like product, set on the held quote as the store derives them.
    Quote(stock, kQuoteColumnStockKey, 10, 9, 10, 10);
    CMarketWnd& st = Table(stock);
    struct PeCase {
        float pe;
        const char16_t* shown;
    } pes[] = {{12.34f, u"12.3"}, {12.35f, u"12.4"}, {-12.36f, u"-12.3"}, {0.00001f, u"---"}};
    for (const PeCase& c : pes) {
        std::memcpy(st.Quote().finance + 20, &c.pe, 4);
        SetQuoteWord(st.Quote().quote, 72, 1.5f);
        st.BuildItems();
        EXPECT_EQ(Value(st, 20680), CString(c.shown)) << c.pe;
        EXPECT_EQ(Value(st, 20684), CString(u"1.50%")) << "the stored turnover is already a percentage";
    }
}

// Once an hour by the quote's clock the table renews its subscription even unasked.
TEST_F(QuoteColumnTest, TableRenewsItsRequestOnTheHour) {
    Quote(id, kKey, 2000, 1990, 2000, 2000.5f, 1704103200);  // 10:00:00
    CMarketWnd& t = Table(id);
    const int first = t.m_nReqId;
    t.UpdateData(id, 0);
    EXPECT_NE(t.m_nReqId, first) << "the quote's time is on the hour";
    Quote(id, kKey, 2000, 1990, 2000, 2000.5f, 1704103201);
    t.UpdateData(id, 0);
    const int second = t.m_nReqId;
    t.UpdateData(id, 0);
    EXPECT_EQ(t.m_nReqId, second);
}

// The column's stack: ladder, border, table, border, tick list in the rest (none when no room).
TEST_F(QuoteColumnTest, ColumnStacksItsWindowsByLevelsAndTableHeight) {
    struct Case {
        int H, levels, table;
        LONG tableTop, tableBottom, listTop, listBottom;
    } cases[] = {{600, 1, 80, 81, 161, 162, 600}, {600, 5, 140, 241, 381, 382, 600}, {300, 5, 140, 241, 381, 382, 382}};
    for (const Case& c : cases) {
        const CTradeWnd::Layout l = CTradeWnd::LayoutFor(240, c.H, c.levels, c.table);
        EXPECT_EQ(l.ladder.bottom, 40 * c.levels + 40);
        EXPECT_EQ(l.table.top, c.tableTop);
        EXPECT_EQ(l.table.bottom, c.tableBottom);
        EXPECT_EQ(l.list.top, c.listTop);
        EXPECT_EQ(l.list.bottom, c.listBottom);
    }

    // A product of another kind changes the heights once the column is laid out again.
    Quote(id, kKey, 2000, 1990, 2000, 2000.5f);
    Quote(stock, kQuoteColumnStockKey, 10, 9, 10, 10);
    CPriceWnd& p = Keep<CPriceWnd>();
    CMarketWnd& m = Keep<CMarketWnd>();
    CFenBiWnd& list = Keep<CFenBiWnd>();
    CTradeWnd& column = Keep<CTradeWnd>();
    column.m_pPriceWnd = &p;
    column.m_pMarketWnd = &m;
    column.m_pLastWnd = &list;
    screen->AddWnd(&column, nullptr, TRUE, RECT{0, 0, 240, 600});
    for (auto [product, listTop] : {std::pair{id, 162L}, std::pair{stock, 382L}}) {
        p.SetActive(1);
        m.SetActive(1);
        p.SetProduct(product);
        m.SetProduct(product);
        column.RecalcLayout();
        EXPECT_EQ(Rect(&list).top, listTop);
    }
}

}  // namespace
}  // namespace charttest
