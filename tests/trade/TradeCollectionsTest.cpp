// The store's lists: positions, rows, orders, deals, holidays, trade times, profit totals and
// margin levels.
#include "TradeFixture.h"
#include "outside/zpconnect/CommTools.h"

using TradeCollectionsTest = TradeStoreTest;

// A product's record goes once neither side holds lots. Taking 3 out of 2 drops it just as 2 out
// of 2 does, with no negative total left behind, while 1 lot on the sell side keeps the record
// with the buy side's lots and weighted at 0.
TEST_F(TradeCollectionsTest, ProductProfitTotals) {
    struct Case {
        const char* what;
        double addBuy, addSell, removeBuy;
        bool kept;
        double buyLots;
    } cases[] = {
        {"2 in, 2 out", 2, 0, 2, false, 0},
        {"2 in, 3 out", 2, 0, 3, false, 0},
        {"2 in, 1 out", 2, 0, 1, true, 1},
        {"sell side keeps the record", 2, 1, 2, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own store, because they share the code XAUUSD and leftover totals
        // would count in the next one.
        CTradeData s(&symbols);
        s.AddProductInfo({"XAUUSD", 1, c.addBuy, c.addBuy * 2000, 5});
        if (c.addSell > 0) s.AddProductInfo({"XAUUSD", 2, c.addSell, c.addSell * 2000, 1});
        s.DeleteProductInfo({"XAUUSD", 1, c.removeBuy, c.removeBuy * 2000, 5});
        ProductProfitRecord* r = s.GetProductInfo("XAUUSD");
        EXPECT_EQ(r != nullptr, c.kept);
        if (r) {
            EXPECT_DOUBLE_EQ(r->buy.lots, c.buyLots);
            if (c.buyLots == 0) { EXPECT_EQ(r->buy.weighted, 0); }
        }
    }
    store.AddProductInfo({"A", 1, 1.5, 3, 0});
    store.AddProductInfo({"A", 7, 0.5, 1, 0});  // any side but 2 is buy
    store.AddProductInfo({"B", 2, 2, 4, 0});
    // The expected 4 equals the lots added over both products, 1.5 + 0.5 + 2; the fifth field is 0
    // in these three records.
    EXPECT_DOUBLE_EQ(store.GetTotalProfit(), 4);
    // Clearing zeroes the totals but keeps the record, unlike DeleteProductInfo, which drops one
    // that has run empty.
    store.ClearOneProductInfo("A");
    ASSERT_NE(store.GetProductInfo("A"), nullptr);
    EXPECT_EQ(store.GetProductInfo("A")->buy.lots, 0);
    store.DeleteProductInfo({"ZZZ", 1, 1, 1, 1});  // unknown: nothing
}

TEST_F(TradeCollectionsTest, PositionsById) {
    _st_Data2_Pos p;
    p.id = 7;
    p.Lots = 1;
    EXPECT_TRUE(store.AddPosition(p));
    p.Lots = 2;
    EXPECT_FALSE(store.AddPosition(p));  // duplicates refused
    _st_Data2_Pos out;
    // The id is matched as its exact decimal text, so leading zeros miss.
    EXPECT_FALSE(store.GetPosition(u"007", out));
    ASSERT_TRUE(store.GetPosition(u"7", out));
    EXPECT_EQ(out.Lots, 1);
    std::map<std::uint32_t, _st_Data2_Pos> copy;
    EXPECT_TRUE(store.CopyPositions(copy));
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_TRUE(store.RemovePosition(7));
    EXPECT_FALSE(store.RemovePosition(7));
    copy.clear();
    copy[1] = p;
    // The store is empty by now. CopyPositions then returns false without clearing the caller's
    // map, so after a false the map's entries are not the store's.
    EXPECT_FALSE(store.CopyPositions(copy));
    EXPECT_EQ(copy.size(), 1u);  // left as it was
}

TEST_F(TradeCollectionsTest, PositionRowsFollowTheirProduct) {
    TradeProductEntry* e = AddSymbol(Symbol(1, "101", u"XAUUSD"));
    _st_Data2_Pos p;
    p.id = 12;
    p.Symbol = u"XAUUSD";
    p.Lots = 1.5;
    p.Direction = 2;
    auto* row = new KVZ3_CHICANG_INDENT();
    CCommTools::CopyStruct(p, *row);
    EXPECT_EQ(row->Key, CString(u"12"));
    EXPECT_STREQ(row->Code, "XAUUSD");
    // The store takes over the row made with new. A row added without a product stays unlinked
    // until LinkRowsToProducts finds the entry and counts the row there.
    store.AddPositionRow(row);
    EXPECT_EQ(row->Product, nullptr);
    store.LinkRowsToProducts();
    EXPECT_EQ(row->Product, e);
    EXPECT_EQ(e->rowCount, 1);

    KVZ3_CHICANG_INDENT upd = *row;
    upd.Volume = 3;
    upd.Profit = 9;
    // A null Product in an update must not cut the link, or the entry would go on counting a row
    // that no longer points to it.
    upd.Product = nullptr;
    upd.Rate = 42;  // outside the updated fields
    store.UpdatePositionRow(upd);
    EXPECT_EQ(row->Volume, 3);
    EXPECT_EQ(row->Profit, 9);
    EXPECT_EQ(row->Product, e);
    EXPECT_NE(row->Rate, 42);

    // A second row under the same key replaces the first.
    auto* again = new KVZ3_CHICANG_INDENT(*row);
    // The copy brings its Product along, so the count stays 1 without another link step. The
    // replaced row is not used after this.
    store.AddPositionRow(again);
    EXPECT_EQ(store.FindPositionRow(u"12"), again);
    EXPECT_EQ(e->rowCount, 1);
    store.DeletePositionRow(u"12");
    EXPECT_EQ(e->rowCount, 0);
    EXPECT_TRUE(e->rows.empty());
    EXPECT_EQ(store.GetPositionRowCount(), 0u);
}

TEST_F(TradeCollectionsTest, OrdersDealsAndAccounts) {
    KVZ3_DATA_ORDER o;
    o.id = 3;
    o.Lots = 1;
    EXPECT_FALSE(store.AddOrUpdateOrder(nullptr));
    EXPECT_TRUE(store.AddOrUpdateOrder(&o));
    o.Lots = 2;
    // False here means the order existed and was updated, not that the call failed; a null order
    // gives false too.
    EXPECT_FALSE(store.AddOrUpdateOrder(&o));
    EXPECT_EQ(store.GetOrder(3)->Lots, 2);
    store.DeleteOrder(3);
    EXPECT_EQ(store.GetOrder(3), nullptr);

    KVZ3_DATA_DEAL d;
    // The second 9 updates the first instead of adding a deal, so two remain and 9 keeps its place
    // in front.
    for (std::uint32_t id : {9u, 4u, 9u}) {
        d.id = id;
        store.AddOrUpdateDeal(&d);
    }
    ASSERT_EQ(store.m_dealList.size(), 2u);
    EXPECT_EQ(store.m_dealList.front()->id, 9u);  // arrival order

    KVZ3_ACCOUNT_INFO a;
    a.AccID = 5;
    store.m_accounts.push_back(a);
    a.Balance = 10;
    store.UpdateListedAccount(a);
    EXPECT_EQ(store.m_accounts.front().Balance, 10);
    EXPECT_EQ(store.FindListedAccount(5), 5u);
    // 0 means not found, so an account with id 0 could not be told from a missing one.
    EXPECT_EQ(store.FindListedAccount(6), 0u);

    store.m_Account.AccID = 5;
    a.Balance = 99;
    EXPECT_TRUE(store.UpdateAccount(a));
    a.AccID = 6;
    EXPECT_FALSE(store.UpdateAccount(a));
    EXPECT_EQ(store.m_Account.Balance, 99);

    CItemAccout item;
    item.m_uGroupID = 8;
    item.m_dBalance = 123.5;
    item.m_dMarginLevel = 400;
    store.SetAccountFromItem(item);
    EXPECT_EQ(store.GetOrderOwner(), 8u);
    EXPECT_EQ(store.m_Account.Balance, 123.5);
    EXPECT_EQ(store.m_Account.MarginLevel, 400);
}

TEST_F(TradeCollectionsTest, HolidaysAndTradeTimes) {
    KVZ3_HOLIDAY_INFO h;
    h.ID = 1;
    store.AddOrUpdateHoliday(&h);
    EXPECT_TRUE(tradeChanged.empty());  // a new holiday posts nothing
    store.AddOrUpdateHoliday(&h);
    EXPECT_EQ(tradeChanged, std::vector<int>{DU_TRADE_CHANGED});

    KVZ3_TRADETIME_INFO t;
    // One t serves the three calls, so the list has to hold copies: pointers to t would all show
    // id 3.
    for (std::uint32_t id : {1u, 2u, 3u}) {
        t.id = id;
        store.AddOrUpdateTradeTime(&t);
    }
    store.DeleteTradeTime(2);
    store.DeleteTradeTime(42);
    ASSERT_EQ(store.m_tradeTimeList.size(), 2u);
    EXPECT_EQ(store.m_tradeTimeList.front()->id, 1u);
    EXPECT_EQ(store.m_tradeTimeList.back()->id, 3u);
}

TEST_F(TradeCollectionsTest, MarginLevels) {
    KVZ3_SYMBOL_MARGIN_LEVEL l;
    l.uID = 1;
    l.SymbolID = 5;
    l.MarginInit = 100;
    store.StoreMarginLevelPage(false, {l});
    l.MarginInit = 999;
    store.StoreMarginLevelPage(true, {l});  // a repeated id keeps the stored level
    std::vector<KVZ3_SYMBOL_MARGIN_LEVEL> got;
    store.CopySymbolMarginLevels(5, got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].MarginInit, 100);

    KVZ3_SYMBOL_MARGIN_LEVEL n = l;
    n.uID = 2;
    n.MarginInit = 300;
    // With true the new level joins level 1, which makes two. With false, below, levels 1 and 2 go
    // and only level 3 is left.
    store.BatchUpdateMarginLevels(5, true, {n});
    EXPECT_EQ(store.GetMarginLevelCount(), 2u);
    n.uID = 3;
    store.BatchUpdateMarginLevels(5, false, {n});  // replaces the symbol's levels
    got.clear();
    store.CopySymbolMarginLevels(5, got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].uID, 3u);
    // Level 1 went with the replacement, so its update is refused while id 3 is still found.
    EXPECT_FALSE(store.UpdateMarginLevel(1, n));
    EXPECT_TRUE(store.UpdateMarginLevel(3, l));
    store.DeleteSymbolMarginLevels(5);
    EXPECT_EQ(store.GetMarginLevelCount(), 0u);
}
