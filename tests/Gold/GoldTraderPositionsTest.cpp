// Position rows, floating profit and used margin, the account totals, and the prices the quote
// store hands to the trade side.
#include "GoldTestUtil.h"

#include <cmath>
#include <map>

#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/NoTradeWindows.h"
#include "data/DataBase.h"

namespace {

// Hooks that keep what the trade windows would have been told.
class WindowHooks : public RecordingHooks {
public:
    // The key is copied as a CString, so the record stays readable after the store has dropped the
    // row it came from.
    struct Row {
        CString key;
        int action;
    };
    std::vector<Row> rows;
    std::vector<std::string> usage;
    std::vector<std::int32_t> pushed;
    int accountRefreshes = 0;
    // Rows are logged in call order with their action. Action 0 marks a removal, which the closing
    // test counts.
    void OnPositionRow(const KVZ3_CHICANG_INDENT& row, int action) override { rows.push_back({row.Key, action}); }
    void SendUsageEvent(const char* c, const char* a, const char* v) override {
        usage.push_back(std::string(c) + "/" + a + "/" + v);
    }
    void PushTradeQuote(const TradeProductEntry& e) override { pushed.push_back(e.productId); }
    void RefreshAccountFigures() override { ++accountRefreshes; }
};

// The holiday margin is set to twice the normal one, so a test can tell from the figure alone
// which of the two was used: gold at 1000 per lot gives 2000 during a holiday.
KVZ3_DATA_SYMBOL Symbol(std::uint32_t id, const char* source, const char* code, const char16_t* base,
                        const char16_t* profit, int digits, std::uint32_t contract, std::uint32_t margin) {
    KVZ3_DATA_SYMBOL s = TradingSymbol(id, source, code);
    s.BaseCurrency = base;
    s.ProfitCurrency = profit;
    s.Digits = static_cast<std::uint8_t>(digits);
    s.ContractSize = contract;
    s.MarginInitial = margin;
    s.HolidayMarginInitial = margin * 2;
    return s;
}

// The trade windows: the chart's trade lines and a stop dialog that is open.
class LineWindows : public CNoTradeWindows {
public:
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void RefreshWebPages() override {}
    std::vector<std::string> lines;
    int stopResults = 0;
    // Each call becomes "id:kind:action". Position 1 gives "1:3:1" when it opens and "1:3:0" when
    // it closes, so one vector comparison checks both content and order.
    void UpdateTradeLines(std::int32_t, std::uint32_t id, int kind, int action) override {
        lines.push_back(std::to_string(id) + ":" + std::to_string(kind) + ":" + std::to_string(action));
    }
    // The base class answers false here. With true, the result of a stop request has an open
    // dialog to go to, and ShowStopResult can count it.
    bool IsStopDlgVisible() const override { return true; }
    void ShowStopResult(const _st_Data2_Pos*, int) override { ++stopResults; }
};

// Builds a position with Status 1 and direction 1 for buy or 2 for sell. Swap, commission and
// stops are not set here, so tests that need them assign them to the returned copy.
_st_Data2_Pos Position(std::uint32_t id, const char16_t* code, int dir, double lots, double open) {
    _st_Data2_Pos p;
    p.id = id;
    p.Symbol = code;
    p.Direction = static_cast<std::uint8_t>(dir);
    p.Lots = lots;
    p.OpenPrice = open;
    p.Status = 1;
    return p;
}

class PositionsTest : public SessionTest {
protected:
    // The hooks, windows and services are installed before ConnectAndLogin, so anything the login
    // triggers already reaches the recorders. The event text is a process-wide singleton and is
    // pointed at this test's store and emptied first.
    void SetUp() override {
        SessionTest::SetUp();
        dlg->SetHooks(&win);
        dlg->SetTradeWindows(windows);
        CTradeEventText::GetInstance()->SetStore(store.get());
        CTradeEventText::GetInstance()->Clear();
        // Takes the current services, replaces three of them and sets the whole set again, which
        // keeps the others as the base fixture left them.
        TradeServices s = GetTradeServices();
        // Answers false for a product without an entry and leaves the output untouched. Tests
        // create the "no quote" state by not adding an entry or by erasing it.
        s.getQuote = [this](std::int32_t id, TradeQuote& out) {
            auto it = quotes.find(id);
            if (it == quotes.end()) return false;
            out = it->second;
            return true;
        };
        s.tradeServerTime = [this] { return serverTime; };
        s.dictReceiveCount = [this] { return dictCount; };
        SetTradeServices(s);
        ConnectAndLogin();
        // The four products cover the conversion cases: profit already in USD (XAUUSD, EURUSD),
        // USD as base (USDJPY), and a cross with USD on neither side (EURJPY).
        std::list<KVZ3_DATA_SYMBOL> page = {
            Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100, 1000),
            Symbol(2, "202", "USDJPY", u"USD", u"JPY", 3, 100000, 500),
            Symbol(3, "203", "EURJPY", u"EUR", u"JPY", 3, 100000, 700),
            Symbol(4, "204", "EURUSD", u"EUR", u"USD", 5, 100000, 600),
        };
        dlg->StoreSymbolPage(page, 0);
    }
    // The price goes into the map before UpdateTradeQuotes is called, because that call receives
    // only the id and the price has to come from getQuote. TradeQuote is filled ask first, then
    // bid, then the midpoint.
    void Quote(const char* source, double bid, double ask) {
        const std::int32_t id = TradeKeyToProductId(source);
        quotes[id] = TradeQuote{ask, bid, (bid + ask) / 2};
        dlg->UpdateTradeQuotes(id);
    }
    // Looks a row up by its id written as decimal text. A missing row fails the test without
    // ending it, and the static blank row gives the caller something valid to read instead of a
    // null pointer.
    const KVZ3_CHICANG_INDENT& Row(std::uint32_t id) {
        CString key;
        key.Format(u"%d", static_cast<int>(id));
        const KVZ3_CHICANG_INDENT* r = store->FindPositionRow(key);
        EXPECT_TRUE(r) << id;
        static KVZ3_CHICANG_INDENT none;
        return r ? *r : none;
    }
    // Adds the rows up afresh, as an independent check on the account total the dialog reports.
    double SumOfRowTotals() const {
        double sum = 0;
        for (const auto& [k, r] : store->m_positionRows) sum += r->Total;
        return sum;
    }

    // The event text outlives each test, so it must let go of the store before the fixture is torn
    // down. Otherwise it would hold a dangling pointer, and old lines would spoil the next test's
    // EventLines count.
    void TearDown() override {
        CTradeEventText::GetInstance()->SetStore(nullptr);
        CTradeEventText::GetInstance()->Clear();
        SessionTest::TearDown();
    }
    std::size_t EventLines() const { return CTradeEventText::GetInstance()->GetCount(); }

    WindowHooks win;
    LineWindows windows;
    std::map<std::int32_t, TradeQuote> quotes;
    // The clock the dialog reads through tradeServerTime. Holiday windows in the tests are laid
    // around this value.
    std::int64_t serverTime = 1700000000;
    // Zero stands for a dictionary that has not arrived, which holds back the hand-over of listed
    // positions to rows.
    unsigned dictCount = 0;
};

// Profit is the price difference times contract size times lots, then converted to USD. Gold
// bought: (2010.50 - 2000) * 100 * 1 = 1050. Gold sold: (2000 - 2010.80) * 100 * 2 = -2160.
TEST_F(PositionsTest, FloatingProfitForBuyAndSellAndThroughOtherCurrencies) {
    Quote("101", 2010.50, 2010.80);   // XAUUSD
    Quote("202", 150.000, 150.020);   // USDJPY
    Quote("203", 161.000, 161.030);   // EURJPY
    Quote("204", 1.10000, 1.10010);   // EURUSD
    const struct {
        std::uint32_t id;
        const char16_t* code;
        int dir;
        double lots, open, profit, tolerance;
        const char* what;
    } cases[] = {
        {1, u"XAUUSD", 1, 1, 2000.00, 1050.00, 0.001, "gold bought: sold back at the bid"},
        {2, u"XAUUSD", 2, 2, 2000.00, -2160.00, 0.001, "gold sold: bought back at the ask"},
        {3, u"EURUSD", 1, 0.5, 1.09000, 500.00, 0.001, "profit already in USD, half a lot"},
        // 100,000 JPY at 150: the USD rate is kept to four decimals (0.0067 rather than 0.00667).
        {4, u"USDJPY", 1, 1, 149.000, 100000.0 / 150.0, 1.0, "base currency USD: divided by its own price"},
        // 100,000 JPY converted through the USDJPY bid of 150.
        {5, u"EURJPY", 1, 1, 160.000, 100000.0 / 150.0, 1.0, "neither currency USD: through USDJPY"},
        {6, u"EURJPY", 2, 1, 161.030, 0, 0.001, "sold at the ask now: nothing gained yet"},
    };
    // All six are opened before anything is checked, so the account total and the gold summary are
    // tested with several positions in them.
    for (const auto& c : cases) dlg->OnPositionOpened(Position(c.id, c.code, c.dir, c.lots, c.open));
    for (const auto& c : cases) {
        const KVZ3_CHICANG_INDENT& r = Row(c.id);
        // The tolerance is a percentage of the expected profit plus a tenth of a cent. For the yen
        // cases 1.0 allows about 6.67 around 666.67, which admits the 670 that the four-decimal
        // rate gives. An expected profit of zero has no percentage, so there the tolerance is
        // taken as an amount.
        EXPECT_NEAR(r.Profit, c.profit, c.profit == 0 ? c.tolerance : std::fabs(c.profit) * c.tolerance / 100 + 0.001)
            << c.what;
        EXPECT_EQ(r.Profit, std::round(r.Profit * 100) / 100) << c.what << ": two decimals";
    }
    EXPECT_NEAR(dlg->GetFloatingProfitTotal(), SumOfRowTotals(), 1e-6);
    // The summary keeps each product's sides apart.
    const ProductProfitRecord* gold = store->GetProductInfo("XAUUSD");
    ASSERT_TRUE(gold);
    EXPECT_DOUBLE_EQ(gold->buy.lots, 1);
    EXPECT_DOUBLE_EQ(gold->sell.lots, 2);
    // The weighted figure is lots times open price, here 2 * 2000.
    EXPECT_DOUBLE_EQ(gold->sell.weighted, 4000);
}

// Swap -1.234 becomes -1.23 and commission -7.005 becomes -7.01, the half cent going away from
// zero. The row total is then 1050 - 1.23 - 7.01 = 1041.76.
TEST_F(PositionsTest, RowTotalAddsSwapAndCommissionRoundedToCents) {
    Quote("101", 2010.50, 2010.80);
    _st_Data2_Pos p = Position(1, u"XAUUSD", 1, 1, 2000.00);
    p.Swap = -1.234;
    p.Commission = -7.005;
    dlg->OnPositionOpened(p);
    const KVZ3_CHICANG_INDENT& r = Row(1);
    EXPECT_DOUBLE_EQ(r.Amount1, -1.23);
    EXPECT_DOUBLE_EQ(r.Total, 1050.00 - 1.23 - 7.01);
    EXPECT_DOUBLE_EQ(dlg->GetFloatingProfitTotal(), r.Total);
}

TEST_F(PositionsTest, UsedMarginPerLotAndDuringAHoliday) {
    const struct {
        double lots;
        bool holiday;
        double margin;
    } cases[] = {
        {1, false, 1000},
        {0.5, false, 500},  // fractional lots hold their share, not nothing
        {0.01, false, 10},
        {1, true, 2000},    // the holiday margin while the holiday lasts
    };
    std::uint32_t id = 10;
    for (const auto& c : cases) {
        // Drops the holiday of an earlier case, so each case runs only under the one it sets
        // itself.
        store->ClearHolidays();
        if (c.holiday) {
            KVZ3_HOLIDAY_INFO h;
            h.ID = 1;
            h.Enable = 1;
            h.FromTime = serverTime - 60;
            h.ToTime = serverTime + 60;
            // The holiday names its products by source code, so "101" is what matches XAUUSD.
            h.Symbols = u"101,202";
            store->AddOrUpdateHoliday(&h);
        }
        // Positions pile up over the cases, so only the increase is compared. The total runs 1000,
        // 1500, 1510 and 3510.
        const double before = dlg->GetUsedMarginTotal();
        dlg->OnPositionOpened(Position(++id, u"XAUUSD", 1, c.lots, 2000));
        EXPECT_DOUBLE_EQ(Row(id).Margin, c.margin) << c.lots << (c.holiday ? " holiday" : "");
        EXPECT_DOUBLE_EQ(dlg->GetUsedMarginTotal() - before, c.margin);
    }
}

// The gateway's time is the clock the holidays are read by: before it the normal margin, during
// a holiday it tells, the holiday margin. Each row keeps the account-currency rate it was made
// at, which tiered margins of a non-USD account weigh the held lots by.
TEST_F(PositionsTest, TheGatewaysTimeStartsHolidaysAndRowsKeepTheirRate) {
    serverTime = 0;
    TradeServices s = GetTradeServices();
    // Writes to the same variable that tradeServerTime reads, so a time handed to OnServerTimeCmd
    // becomes the clock for the next margin calculation.
    s.setTradeServerTime = [this](std::int64_t t) { serverTime = t; };
    SetTradeServices(s);
    KVZ3_HOLIDAY_INFO h;
    h.ID = 1;
    h.Enable = 1;
    h.FromTime = 1700000000;
    h.ToTime = 1700086400;
    h.Symbols = u"101";
    store->AddOrUpdateHoliday(&h);
    dlg->OnPositionOpened(Position(1, u"XAUUSD", 1, 1, 2000));
    EXPECT_DOUBLE_EQ(Row(1).Margin, 1000) << "no trade-server time yet";
    // This lies 100 seconds into the one-day holiday. Position 1 was opened at clock 0, outside
    // the window, and so got the normal margin.
    dlg->OnServerTimeCmd(1700000100);
    EXPECT_EQ(serverTime, 1700000100);
    dlg->OnPositionOpened(Position(2, u"XAUUSD", 1, 1, 2000));
    EXPECT_DOUBLE_EQ(Row(2).Margin, 2000) << "the holiday margin";
    dlg->OnServerTimeCmd(0);  // a time of 0 leaves the clock
    EXPECT_EQ(serverTime, 1700000100);

    std::list<KVZ3_DATA_SYMBOL> cny = {Symbol(5, "121", "USDCNY", u"USD", u"CNY", 4, 100000, 1000)};
    dlg->StoreSymbolPage(cny, 0);
    store->m_Group.Currency = u"CNY";
    // The quote and the group currency must be in place before the position opens, because the row
    // takes its rate at that moment: the midpoint of 7.0990 and 7.1010 is 7.1.
    Quote("121", 7.0990, 7.1010);
    dlg->OnPositionOpened(Position(3, u"XAUUSD", 2, 0.5, 2000));
    EXPECT_NEAR(Row(3).Rate, 7.1, 1e-9);
    // Moves the midpoint to 7.3, so a row that fetched its rate again on the update would show it.
    Quote("121", 7.2990, 7.3010);
    _st_Data2_Pos moved = Position(3, u"XAUUSD", 2, 0.5, 2000);
    moved.StopLoss = 2100;
    dlg->OnPositionUpdated(moved, 0);
    EXPECT_NEAR(Row(3).Rate, 7.1, 1e-9) << "a changed row keeps its rate";
}

// Lots such as 0.33 and 0.07 have no exact binary form, so adding and subtracting them can leave a
// tiny remainder. The totals are therefore compared with exactly 0.0, without a tolerance.
TEST_F(PositionsTest, ClosingTheLastPositionLeavesExactZeroes) {
    Quote("101", 2010.37, 2010.71);
    Quote("204", 1.10013, 1.10021);
    const double lots[] = {0.33, 0.07, 1.01};
    for (std::uint32_t i = 0; i < 3; ++i) {
        _st_Data2_Pos p = Position(i + 1, i == 1 ? u"EURUSD" : u"XAUUSD", i == 2 ? 2 : 1, lots[i], i == 1 ? 1.0931 : 2001.11);
        p.Swap = 0.333 * (i + 1);
        store->AddPosition(p);
        dlg->OnPositionOpened(p);
    }
    EXPECT_NE(dlg->GetFloatingProfitTotal(), 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The closing message carries an open price of 0, so removal has to work from what the row
        // already holds and not from the message.
        _st_Data2_Pos p = Position(i + 1, i == 1 ? u"EURUSD" : u"XAUUSD", i == 2 ? 2 : 1, lots[i], 0);
        p.Status = 2;
        dlg->OnPositionCmd(p, 0, false);
    }
    EXPECT_EQ(store->GetPositionRowCount(), 0u);
    EXPECT_EQ(store->GetPositionCount(), 0u);
    EXPECT_EQ(dlg->GetFloatingProfitTotal(), 0.0);
    EXPECT_EQ(dlg->GetUsedMarginTotal(), 0.0);
    // The product's summary goes away with its last position, so the lookup gives null and not a
    // record full of zeroes.
    EXPECT_EQ(store->GetProductInfo("XAUUSD"), nullptr);
    EXPECT_EQ(store->GetProductInfo("EURUSD"), nullptr);
    int removed = 0;
    for (const auto& r : win.rows) removed += r.action == 0;
    EXPECT_EQ(removed, 3);
    const std::vector<std::string> lines = {"1:3:1", "2:3:1", "3:3:1", "1:3:0", "2:3:0", "3:3:0"};
    EXPECT_EQ(windows.lines, lines);
    // One entry per position, in order: the two buys end in 0 and the sell in 1.
    const std::vector<std::string> usage = {"Trade/Sell/0", "Trade/Sell/0", "Trade/Sell/1"};
    EXPECT_EQ(win.usage, usage);
}

// Counting the position twice would show as a margin of 2000 and 2 lots, so the figures after the
// first add are kept and compared.
TEST_F(PositionsTest, APositionHandedOverAfterItsAddIsCountedOnce) {
    Quote("101", 2010.50, 2010.80);
    const _st_Data2_Pos p = Position(7, u"XAUUSD", 1, 1, 2000);
    dlg->OnPositionCmd(p, 0, true);
    const double profit = dlg->GetFloatingProfitTotal();
    const double margin = dlg->GetUsedMarginTotal();
    dlg->OnPositionOpened(p);  // the list's hand-over brings it again
    EXPECT_EQ(store->GetPositionRowCount(), 1u);
    EXPECT_DOUBLE_EQ(dlg->GetFloatingProfitTotal(), profit);
    EXPECT_DOUBLE_EQ(dlg->GetUsedMarginTotal(), margin);
    EXPECT_DOUBLE_EQ(store->GetProductInfo("XAUUSD")->buy.lots, 1);
}

TEST_F(PositionsTest, UpdatesByStatus) {
    Quote("101", 2010.50, 2010.80);
    _st_Data2_Pos p = Position(1, u"XAUUSD", 1, 1, 2000);
    p.TakeProfit = 2100;
    dlg->OnPositionCmd(p, 0, true);
    // Registers 300 as a stop change. That is what sends its answer to the stop dialog, while the
    // unregistered 301 further down does not get there.
    store->AddRequest(300, TRADE_REQ_SLTP);

    // Status 1 with the stops as they were: no event, but the row follows a partial close.
    _st_Data2_Pos same = p;
    // Closing part of the lot scales everything: margin 1000 * 0.4 = 400 and profit 10.50 * 100 *
    // 0.4 = 420.
    same.Lots = 0.4;
    dlg->OnPositionCmd(same, 300, false);
    EXPECT_EQ(EventLines(), 0u);
    EXPECT_EQ(windows.stopResults, 1);  // the stop dialog's request
    EXPECT_DOUBLE_EQ(Row(1).Volume, 0.4);
    EXPECT_DOUBLE_EQ(Row(1).Margin, 400);
    EXPECT_DOUBLE_EQ(dlg->GetUsedMarginTotal(), 400);
    EXPECT_DOUBLE_EQ(store->GetProductInfo("XAUUSD")->buy.lots, 0.4);
    EXPECT_NEAR(dlg->GetFloatingProfitTotal(), 420, 1e-9);
    ASSERT_TRUE(store->FindRequest(300));  // the request stays registered

    // Status 1 with a new stop-loss: one event line for the change.
    _st_Data2_Pos moved = same;
    moved.StopLoss = 1990;
    dlg->OnPositionCmd(moved, 301, false);
    EXPECT_EQ(EventLines(), 1u);
    EXPECT_EQ(windows.stopResults, 1);  // 301 is no stop request

    // Status 6 with both stops gone while the row had some: the system removed them.
    _st_Data2_Pos cleared = moved;
    cleared.Status = 6;
    cleared.StopLoss = cleared.TakeProfit = 0;
    dlg->OnPositionCmd(cleared, 0, false);
    // Asserted, not just expected, because back() on an empty list would be undefined.
    ASSERT_EQ(EventLines(), 2u);
    EXPECT_EQ(CTradeEventText::GetInstance()->GetInfoList().back().m_strTitle, LANG_TEXT(8604)) << "stops removed";
    EXPECT_DOUBLE_EQ(Row(1).TakeProfit, 0);

    // Status 3 changes nothing of the row; the margin display is still told.
    const int refreshes = win.accountRefreshes;
    _st_Data2_Pos other = cleared;
    other.Status = 3;
    // A volume that differs clearly from the row's 0.4, so copying it by mistake would be noticed.
    other.Lots = 9;
    dlg->OnPositionCmd(other, 0, false);
    EXPECT_DOUBLE_EQ(Row(1).Volume, 0.4);
    EXPECT_EQ(win.accountRefreshes, refreshes + 1);
    EXPECT_EQ(EventLines(), 2u);
}

// EURJPY earns 100,000 JPY. At USDJPY 150 the rate is 0.0067 and gives 670; at 125 it is exactly
// 0.008 and gives 800, though EURJPY itself has not moved.
TEST_F(PositionsTest, FloatingProfitFollowsTheQuotes) {
    Quote("101", 2010.50, 2010.80);
    Quote("202", 150.000, 150.020);
    dlg->OnPositionOpened(Position(1, u"XAUUSD", 1, 1, 2000));
    dlg->OnPositionOpened(Position(2, u"EURJPY", 1, 1, 160));
    EXPECT_EQ(Row(2).Profit, 0);  // no EURJPY quote yet
    Quote("203", 161.000, 161.030);
    EXPECT_NEAR(Row(2).Profit, 670, 0.01);

    Quote("101", 2020.50, 2020.80);
    EXPECT_DOUBLE_EQ(Row(1).Profit, 2050);
    // The USDJPY quote reprices what converts through it.
    Quote("202", 125.000, 125.020);
    EXPECT_NEAR(Row(2).Profit, 800, 0.01);
    EXPECT_NEAR(dlg->GetFloatingProfitTotal(), SumOfRowTotals(), 1e-6);
    EXPECT_NEAR(store->GetProductInfo("XAUUSD")->buy.amount, 2050, 1e-9);

    // A product that is not traded, or that has no quote, changes nothing.
    const auto pushed = win.pushed.size();
    dlg->UpdateTradeQuotes(TradeKeyToProductId("999"));
    // With the entry erased getQuote answers false, and the row must keep its last profit instead
    // of being repriced at nothing.
    quotes.erase(TradeKeyToProductId("101"));
    dlg->UpdateTradeQuotes(TradeKeyToProductId("101"));
    EXPECT_EQ(win.pushed.size(), pushed);
    EXPECT_DOUBLE_EQ(Row(1).Profit, 2050);
}

TEST_F(PositionsTest, DataBusPricesEntriesAndTheDictionaryHandsTheListsOver) {
    // Puts the position into the store alone. A row and its share of the totals come only with the
    // hand-over.
    store->AddPosition(Position(1, u"XAUUSD", 1, 1, 2000));
    dlg->OnOrderListPage(nullptr, true, 0);
    dlg->OnPositionListPage(nullptr, true, 0);  // no dictionary yet: nothing handed over
    EXPECT_EQ(store->GetPositionRowCount(), 0u);

    // Written straight into the map and not through Quote, so the market list update is what has
    // to price the product.
    quotes[TradeKeyToProductId("101")] = TradeQuote{2010.80, 2010.50, 2010.6};
    dlg->OnDataUpdate(DU_MARKET_LIST, 0);
    const TradeProductEntry* gold = store->FindProduct("101");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->quoted, 1);
    EXPECT_DOUBLE_EQ(gold->sell, 2010.50);
    EXPECT_EQ(store->FindProduct("202")->quoted, 0);

    dictCount = 1;
    dlg->OnDataUpdate(DMP_DICT, 0);
    ASSERT_EQ(store->GetPositionRowCount(), 1u);
    EXPECT_DOUBLE_EQ(Row(1).Profit, 1050);
    EXPECT_DOUBLE_EQ(dlg->GetUsedMarginTotal(), 1000);
    EXPECT_DOUBLE_EQ(dlg->GetFloatingProfitTotal(), 1050);
    // A second dictionary does not hand the positions over again.
    dlg->OnDataUpdate(DMP_DICT, 0);
    EXPECT_DOUBLE_EQ(dlg->GetUsedMarginTotal(), 1000);
}

TEST_F(PositionsTest, RowsMadeBeforeTheirSymbolsAreCountedOnceTheSymbolsArrive) {
    // A fresh login information: positions before symbols.
    TradeLoginInfo info;
    info.account.AccID = 81234567;
    info.account.GroupID = 5;
    info.groupId = 5;
    info.user.UserID = 7;
    // Login information empties the product list that SetUp stored, so the position below gets its
    // row while its contract size and margin are unknown. It adds no margin until the symbol page
    // arrives.
    dlg->OnLoginInfoCmd(info);
    ASSERT_EQ(store->GetProductCount(), 0u);
    dictCount = 1;
    quotes[TradeKeyToProductId("101")] = TradeQuote{2010.80, 2010.50, 2010.6};
    store->AddPosition(Position(1, u"XAUUSD", 1, 1, 2000));
    dlg->OnPositionListPage(nullptr, true, 0);
    EXPECT_EQ(store->GetPositionRowCount(), 1u);
    EXPECT_EQ(dlg->GetUsedMarginTotal(), 0);
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100, 1000)}, true, 1, 1, 1);
    EXPECT_DOUBLE_EQ(dlg->GetUsedMarginTotal(), 1000);
    EXPECT_DOUBLE_EQ(dlg->GetFloatingProfitTotal(), 1050);
}


// When the row is made, nothing yet tells that EURJPY converts through USDJPY. That link has to be
// made once the symbols arrive, or the later USDJPY quote would leave the profit at 670 instead of
// 800.
TEST_F(PositionsTest, ACrossMadeBeforeItsSymbolsStillFollowsTheUsdQuote) {
    TradeLoginInfo info;
    info.account.AccID = 81234567;
    info.account.GroupID = 5;
    info.groupId = 5;
    dlg->OnLoginInfoCmd(info);
    dictCount = 1;
    quotes[TradeKeyToProductId("202")] = TradeQuote{150.020, 150.000, 150.01};
    quotes[TradeKeyToProductId("203")] = TradeQuote{161.030, 161.000, 161.01};
    store->AddPosition(Position(1, u"EURJPY", 1, 1, 160));
    dlg->OnPositionListPage(nullptr, true, 0);
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({Symbol(2, "202", "USDJPY", u"USD", u"JPY", 3, 100000, 500),
                           Symbol(3, "203", "EURJPY", u"EUR", u"JPY", 3, 100000, 700)},
                          true, 2, 2, 2);
    EXPECT_NEAR(Row(1).Profit, 670, 0.01);
    Quote("202", 125.000, 125.020);
    EXPECT_NEAR(Row(1).Profit, 800, 0.01);
    EXPECT_NEAR(dlg->GetFloatingProfitTotal(), 800, 0.01);
}

}  // namespace
