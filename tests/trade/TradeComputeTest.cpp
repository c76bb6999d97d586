// Margins, points, profits and prices, checked against hand-computed figures.
#include <cmath>

#include "TradeFixture.h"

class TradeComputeTest : public TradeStoreTest {
protected:
    TradeProductEntry* Add(std::uint32_t id, const std::string& source, const char16_t* code, int digits,
                           std::uint32_t contract, const char16_t* base, const char16_t* profit, int ratio = 10) {
        KVZ3_DATA_SYMBOL s = Symbol(id, source, code, digits);
        s.ContractSize = contract;
        s.BaseCurrency = base;
        s.ProfitCurrency = profit;
        s.PipsRatio = static_cast<std::uint8_t>(ratio);
        s.MarginInitial = 1000;
        return AddSymbol(s);
    }
    KVZ3_CHICANG_INDENT* Row(const char16_t* key, TradeProductEntry* e, int side, double lots, double rate = 1.0) {
        auto* r = new KVZ3_CHICANG_INDENT();
        r->Key = key;
        r->Product = e;
        r->Direction = static_cast<std::uint8_t>(side);
        r->Volume = lots;
        r->Rate = rate;
        store.AddPositionRow(r);
        return r;
    }
    void Levels(std::uint32_t symbolId) {
        KVZ3_SYMBOL_MARGIN_LEVEL hi;
        hi.uID = 2;
        hi.SymbolID = symbolId;
        hi.RangeMin = 5;
        hi.RangeMax = 10;
        hi.MarginInit = 200;
        KVZ3_SYMBOL_MARGIN_LEVEL lo = hi;
        lo.uID = 1;
        lo.RangeMin = 0;
        lo.RangeMax = 5;
        lo.MarginInit = 100;
        store.StoreMarginLevelPage(true, {hi, lo});  // out of order on purpose
    }
};

TEST_F(TradeComputeTest, MarginWithoutLevels) {
    auto* gold = Add(1, "101", u"XAUUSD", 2, 100, u"XAU", u"USD");
    (void)gold;
    store.m_Group.Currency = u"USD";
    EXPECT_EQ(store.CalcMargin(Id("101"), true, 0.0005), 0);
    EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), true, 2), 2000);
    EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), false, 0.5), 500);
    EXPECT_EQ(store.CalcMargin(Id("999"), true, 2), 0);  // no symbol
    // A CNY account converts the USD margin at the USDCNY price the store keeps.
    auto* cny = Add(2, "121", u"USDCNY", 4, 100000, u"USD", u"CNY");
    cny->last = 7.0;
    store.m_Group.Currency = u"CNY";
    EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), true, 2), 14000);
    // Without a kept price, the quote store's price of that product.
    cny->last = 0;
    quotes[Id("121")] = TradeQuote{7.3, 7.2, 7.25};
    EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), true, 1), 7250);
}

TEST_F(TradeComputeTest, MarginByLevels) {
    auto* gold = Add(1, "101", u"XAUUSD", 2, 100, u"XAU", u"USD");
    Levels(1);
    store.m_Group.LevelMargin = 1;
    store.m_Group.Currency = u"USD";
    struct Case {
        double volume;
        double margin;
    } cases[] = {{3, 300}, {5, 500}, {7, 900}, {10, 1500}, {12, 1900}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), true, c.volume), c.margin) << c.volume;

    // 3 lots held on the buy side: 4 more cost LevelMargin(7) - LevelMargin(3).
    Row(u"1", gold, 1, 3);
    EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), true, 4), 600);
    // The sell side holds nothing.
    EXPECT_DOUBLE_EQ(store.CalcMargin(Id("101"), false, 4), 400);

    // In a CNY account each side is weighted by its rates: held rows at 7.0, new lots at 7.2.
    auto* cny = Add(2, "121", u"USDCNY", 4, 100000, u"USD", u"CNY");
    cny->last = 7.2;
    store.m_Group.Currency = u"CNY";
    store.DeletePositionRow(u"1");
    Row(u"1", gold, 1, 3, 7.0);
    const double rNew = (7.2 * 4 + 7.0 * 3) / 7;
    EXPECT_NEAR(store.CalcMargin(Id("101"), true, 4), rNew * 900 - 7.0 * 300, 1e-9);
}

// What the order window estimates is what a position of the same lots holds, holiday or not, in
// the account's currency; hand-worked figures.
TEST_F(TradeComputeTest, OrderEstimateIsTheMarginAPositionHolds) {
    KVZ3_DATA_SYMBOL g = Symbol(1, "101", u"XAUUSD", 2);
    g.MarginInitial = 2000;
    g.HolidayMarginInitial = 5000;
    g.BaseCurrency = u"XAU";
    g.ProfitCurrency = u"USD";
    TradeProductEntry* gold = AddSymbol(g);
    KVZ3_DATA_SYMBOL v = Symbol(2, "102", u"XAGUSD", 3);
    v.MarginInitial = 1200;
    v.HolidayMarginInitial = 2400;
    TradeProductEntry* silver = AddSymbol(v);
    auto* cny = Add(3, "121", u"USDCNY", 4, 100000, u"USD", u"CNY");
    cny->last = 7.1;
    KVZ3_HOLIDAY_INFO h;
    h.ID = 1;
    h.FromTime = 5000;
    h.ToTime = 6000;
    h.Enable = 1;
    h.Symbols = u"101";
    store.AddOrUpdateHoliday(&h);
    struct Case {
        const char* what;
        TradeProductEntry* e;
        double lots;
        std::int64_t clock;  // trade-server time; 0 before the gateway told it
        const char16_t* currency;
        double held, estimate;
    } cases[] = {
        {"gold 1 lot", gold, 1, 100, u"USD", 2000, 2000},
        {"gold 0.37 lot", gold, 0.37, 100, u"USD", 740, 740},
        {"silver 1 lot", silver, 1, 100, u"USD", 1200, 1200},
        {"silver 0.05 lot", silver, 0.05, 100, u"USD", 60, 60},
        // During gold's holiday gold takes its holiday margin; silver is not on holiday.
        {"gold holiday", gold, 1, 5500, u"USD", 5000, 5000},
        {"gold holiday ends", gold, 1, 6000, u"USD", 5000, 5000},
        {"gold after the holiday", gold, 1, 6001, u"USD", 2000, 2000},
        {"silver in gold's holiday", silver, 1, 5500, u"USD", 1200, 1200},
        {"no clock yet", gold, 1, 0, u"USD", 2000, 2000},
        // A CNY account: the same dollars at 7.1.
        {"gold in CNY", gold, 0.5, 100, u"CNY", 1000, 7100},
        {"gold holiday in CNY", gold, 0.5, 5500, u"CNY", 2500, 17750},
    };
    for (const auto& c : cases) {
        serverTime = c.clock;
        store.m_Group.Currency = c.currency;
        EXPECT_DOUBLE_EQ(store.PositionMargin(c.e, c.lots), c.held) << c.what;
        EXPECT_DOUBLE_EQ(store.CalcMargin(c.e->productId, true, c.lots), c.estimate) << c.what;
        EXPECT_DOUBLE_EQ(store.CalcMargin(c.e->productId, false, c.lots), c.estimate) << c.what;
    }
    EXPECT_EQ(store.PositionMargin(nullptr, 1), 0);
}

TEST_F(TradeComputeTest, PointsForDifferentDecimals) {
    Add(1, "101", u"XAUUSD", 2, 100, u"XAU", u"USD", 10);
    Add(2, "102", u"EURUSD", 5, 100000, u"EUR", u"USD", 10);
    Add(3, "103", u"USDJPY", 3, 100000, u"USD", u"JPY", 1);
    AddDict(Id("101"), u"XAUUSD", 2);
    AddDict(Id("102"), u"EURUSD", 5);
    AddDict(Id("103"), u"USDJPY", 3);
    // An unknown code: no symbol, so point size 1; the fallback gives 5 decimals at ratio 1.
    struct Case {
        const char* code;
        double pointSize;
        double perUnit;
    } cases[] = {{"XAUUSD", 0.1, 10}, {"EURUSD", 0.0001, 10000}, {"USDJPY", 0.001, 1000}, {"NONE", 1.0, 100000}};
    for (const auto& c : cases) {
        EXPECT_NEAR(store.GetPointSize(c.code), c.pointSize, 1e-12) << c.code;
        EXPECT_NEAR(store.GetPointsPerUnit(c.code), c.perUnit, 1e-9) << c.code;
    }
}

TEST_F(TradeComputeTest, FloatingProfitAndUsdConversion) {
    auto* gold = Add(1, "101", u"XAUUSD", 2, 100, u"XAU", u"USD");
    auto* eur = Add(2, "102", u"EURUSD", 5, 100000, u"EUR", u"USD");
    auto* jpy = Add(3, "103", u"USDJPY", 3, 100000, u"USD", u"JPY");
    auto* gbp = Add(4, "104", u"GBPUSD", 5, 100000, u"GBP", u"USD");
    auto* eurgbp = Add(5, "105", u"EURGBP", 5, 100000, u"EUR", u"GBP");
    gold->buy = 2001.80, gold->sell = 2001.50;
    eur->buy = 1.10140, eur->sell = 1.10120;
    jpy->buy = 149.500, jpy->sell = 149.480;
    gbp->buy = 1.25010, gbp->sell = 1.25000;
    eurgbp->buy = 0.86020, eurgbp->sell = 0.86000;
    struct Case {
        const char* what;
        TradeProductEntry* e;
        int dir;
        double open, lots, profit;
    } cases[] = {
        // 1 lot x 100 oz x (2001.50 - 2000.00)
        {"gold buy", gold, 1, 2000.00, 1, 150},
        // 0.5 x 100000 x 0.00120
        {"euro buy", eur, 1, 1.10000, 0.5, 60},
        // 0.29 lots keep their 290 thousandths
        {"euro small", eur, 1, 1.10000, 0.29, 34.8},
        // sell 1 lot: 100000 x 0.5 JPY = 50000 JPY, at 1/149.5 rounded to 0.0067
        {"yen sell", jpy, 2, 150.000, 1, 335},
        // 1 lot x 100000 x 0.00100 GBP = 100 GBP x 1.25
        {"cross buy", eurgbp, 1, 0.85900, 1, 125},
    };
    for (const auto& c : cases) EXPECT_NEAR(store.CalcFloatingProfit(c.dir, c.e, c.open, c.lots), c.profit, 1e-6) << c.what;
    TradeProductEntry noQuote = *gold;
    noQuote.buy = 0;
    EXPECT_EQ(store.CalcFloatingProfit(1, &noQuote, 2000, 1), 0);

    double amount = 1000;
    store.ToUsdAmount(amount, true, 151.5, "USDJPY", 151.4);
    EXPECT_DOUBLE_EQ(amount, 6.60);
    amount = 80;
    store.ToUsdAmount(amount, true, 0.86, "EURGBP", 0.86);
    EXPECT_DOUBLE_EQ(amount, 100);
    amount = 55;
    store.ToUsdAmount(amount, true, 1, "NONE", 1);
    EXPECT_EQ(amount, 0);
}

// A cross product's profit is told in dollars through its quote currency's pair; until that pair
// has a price on the side used, the profit is 0, never the other currency's amount taken as
// dollars.
TEST_F(TradeComputeTest, CrossProfitWaitsForItsConversionPrice) {
    auto* jpy = Add(1, "103", u"USDJPY", 3, 100000, u"USD", u"JPY");
    auto* eurjpy = Add(2, "106", u"EURJPY", 3, 100000, u"EUR", u"JPY");
    auto* gbp = Add(3, "104", u"GBPUSD", 5, 100000, u"GBP", u"USD");
    auto* eurgbp = Add(4, "105", u"EURGBP", 5, 100000, u"EUR", u"GBP");
    eurjpy->buy = 161.220, eurjpy->sell = 161.200;
    eurgbp->buy = 0.86020, eurgbp->sell = 0.86000;
    struct Case {
        const char* what;
        double jpyBuy, jpySell, gbpBuy, gbpSell;
        double eurjpyBuy, eurgbpBuy;  // profits of 1 lot bought 1.000 JPY and 0.001 GBP lower
    } cases[] = {
        {"no conversion prices", 0, 0, 0, 0, 0, 0},
        // USDJPY divides: 100000 JPY at 1/160.000 rounded to 0.0063 = 630 USD; GBPUSD
        // multiplies: 100 GBP x 1.25.
        {"both priced", 160.020, 160.000, 1.25010, 1.25000, 630, 125},
        // A buy's profit is converted at the pair's Sell: without it, nothing yet.
        {"only the Buy side priced", 160.020, 0, 1.25010, 0, 0, 0},
    };
    for (const auto& c : cases) {
        jpy->buy = c.jpyBuy, jpy->sell = c.jpySell;
        gbp->buy = c.gbpBuy, gbp->sell = c.gbpSell;
        EXPECT_NEAR(store.CalcFloatingProfit(1, eurjpy, 160.200, 1), c.eurjpyBuy, 1e-6) << c.what;
        EXPECT_NEAR(store.CalcFloatingProfit(1, eurgbp, 0.85900, 1), c.eurgbpBuy, 1e-6) << c.what;
    }
}

TEST_F(TradeComputeTest, PriceGridFormatting) {
    struct Case {
        int digits;
        bool up;
        double price;
        const char16_t* text;
    } cases[] = {{2, true, 1.23, u"1.30"},  {2, true, 1.20, u"1.20"},   {2, false, 1.29, u"1.20"},
                 {3, true, 1.2341, u"1.240"}, {5, false, 1.10127, u"1.10120"}, {2, true, 1.99, u"2.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(CTradeData::FormatPrice(c.digits, c.up, c.price), CString(c.text)) << c.price;
}

TEST_F(TradeComputeTest, ContractNamesAndDisplayNames) {
    struct Case {
        const char16_t* code;
        bool ok;
        const char16_t* name;
    } cases[] = {{u"BZ7", true, u"UKOil1712"}, {u"CLF8", true, u"USOil1801"}, {u"BA7", true, u"UKOil17"},
                 {u"HSI1801", true, u"HSI1801"}, {u"XYZ", false, u"untouched"}};
    for (const auto& c : cases) {
        CString r = u"untouched";
        EXPECT_EQ(FormatContractName(c.code, r), c.ok);
        EXPECT_EQ(r, CString(c.name));
    }
    EXPECT_EQ(CodeAfterSlash(u"SGE/A/XAUUSD"), CString(u"XAUUSD"));

    AddDict(Id("101"), u"XAUUSD", 2);
    dict[Id("101")].nameChs = u"黄金";
    dict[Id("101")].nameCht = u"";
    dict[Id("101")].nameEng = u"Gold";
    Add(1, "101", u"XAUUSD", 2, 100, u"XAU", u"USD");
    EXPECT_EQ(store.DisplayNameByLang(0, "XAUUSD"), CString(u"黄金"));
    EXPECT_EQ(store.DisplayNameByLang(1, "XAUUSD"), CString(u"XAUUSD"));  // empty name: the code
    EXPECT_EQ(store.DisplayNameByLang(3, "XAUUSD"), CString(u"Gold"));
    EXPECT_EQ(store.DisplayNameByLang(2, "MKT/NOSYM"), CString(u"NOSYM"));
    CString chs, cht;
    EXPECT_EQ(store.DisplayNames("XAUUSD", chs, cht), CString(u"Gold"));
    EXPECT_EQ(chs, CString(u"黄金"));
    EXPECT_EQ(cht, CString(u"XAUUSD"));
    EXPECT_EQ(store.DisplayNames("NOSYM", chs, cht), CString());
    EXPECT_TRUE(chs.IsEmpty());
    EXPECT_TRUE(cht.IsEmpty());
    // A futures contract shows its English name in contract form.
    AddDict(Id("301"), u"CLF8", 2);
    dict[Id("301")].nameEng = u"CLF8";
    KVZ3_DATA_SYMBOL oil = Symbol(3, "301", u"CLF8", 2);
    oil.SymbolType = 2;
    AddSymbol(oil);
    EXPECT_EQ(store.DisplayNameByLang(2, "CLF8"), CString(u"USOil1801"));

    // The trade windows' name follows the name form as the board does: form 1 traditional, form 0
    // simplified under a Chinese interface and English otherwise, form 2 English with contracts by
    // month; a missing Chinese name gives the English one.
    dict[Id("101")].nameCht = u"";
    struct ByForm {
        int lang;
        int mode;
        const char16_t* gold;
        const char16_t* oil;
    } forms[] = {{0, 0, u"黄金", u"CLF8"}, {1, 0, u"黄金", u"CLF8"}, {2, 0, u"Gold", u"CLF8"}, {3, 0, u"Gold", u"CLF8"},
                 {0, 1, u"Gold", u"CLF8"}, {3, 1, u"Gold", u"CLF8"}, {0, 2, u"Gold", u"USOil1801"}, {3, 2, u"Gold", u"USOil1801"}};
    for (const ByForm& f : forms) {
        TradeServices svc = GetTradeServices();
        svc.langType = [&f] { return f.lang; };
        svc.nameDisplayMode = [&f] { return f.mode; };
        SetTradeServices(svc);
        EXPECT_EQ(store.DisplayName("XAUUSD"), CString(f.gold)) << f.lang << " " << f.mode;
        EXPECT_EQ(store.DisplayName("CLF8"), CString(f.oil)) << f.lang << " " << f.mode;
    }
    dict[Id("101")].nameCht = u"黃金";
    for (int lang : {0, 2, 3}) {
        TradeServices svc = GetTradeServices();
        svc.langType = [lang] { return lang; };
        svc.nameDisplayMode = [] { return 1; };
        SetTradeServices(svc);
        EXPECT_EQ(store.DisplayName("XAUUSD"), CString(u"黃金")) << lang;
    }
}
