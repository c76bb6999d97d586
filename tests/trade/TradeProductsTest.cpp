// Symbol resolution, fallbacks for products the gateway does not list, and trading permissions.
#include "TradeFixture.h"

namespace {
// 2024-01-01 was a Monday; 10:00 UTC.
constexpr std::int64_t kMonday1000 = 1704103200;
}  // namespace

using TradeProductsTest = TradeStoreTest;

// Each case gets its own symbol map and store, so a break or holiday from one row cannot reach the
// next. Opening is asked twice, by trade code and by product id, and both ways must give the same
// answer and the same code.
TEST_F(TradeProductsTest, PermissionTable) {
    // Each case: a symbol set-up, the server time, and what opening and closing give.
    struct Case {
        const char* what;
        std::uint8_t type, enable, status;
        std::int64_t start, end;
        bool inBreak, holiday;
        bool open;
        // The code written by the opening check. It is the symbol's own TradeStatus unless a
        // contract window (405), a break (406) or a holiday (407) bars the trade. The two rows
        // refused because of Enable still give 1, so a caller must go by the returned bool and not
        // by the code.
        int result;
        bool close;
    } cases[] = {
        {"tradable", 0, 1, 1, 0, 0, false, false, true, 1, true},
        {"close only", 0, 1, 3, 0, 0, false, false, false, 3, true},
        {"reference quote", 0, 1, 2, 0, 0, false, false, false, 2, false},
        {"disabled", 0, 0, 1, 0, 0, false, false, false, 1, false},
        {"in a break", 0, 1, 1, 0, 0, true, false, false, 406, false},
        {"holiday", 0, 1, 1, 0, 0, false, true, false, 407, false},
        {"contract running", 2, 1, 1, kMonday1000 - 100, kMonday1000 + 100, false, false, true, 1, true},
        {"contract expired", 2, 1, 1, kMonday1000 - 200, kMonday1000 - 100, false, false, false, 405, false},
        {"contract not started", 2, 1, 1, kMonday1000 + 100, kMonday1000 + 200, false, false, false, 405, false},
        {"contract expired in a break", 2, 1, 1, 1, 2, true, false, false, 406, false},
        {"contract enable 2", 2, 2, 1, 0, 0, false, false, false, 1, false},
    };
    serverTime = kMonday1000;
    std::uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CInterfaceSymbol syms;
        CTradeData s(&syms);
        KVZ3_DATA_SYMBOL sym = Symbol(id, "101", u"XAUUSD");
        sym.SymbolType = c.type;
        sym.Enable = c.enable;
        sym.TradeStatus = c.status;
        sym.StartTime = c.start;
        sym.EndTime = c.end;
        syms.AddSymbol(sym);
        s.AddOrUpdateProduct(sym);
        // A break is reported ahead of an expired contract: the row whose contract ended at second
        // 2 expects 406, not 405.
        if (c.inBreak) {
            KVZ3_TRADETIME_INFO t;
            t.id = 50;
            t.SymbolID = id;
            t.DayOfWeek = 1;
            // Times are minutes after midnight, so the break runs from 540 to 660 and the server
            // time of 10:00, minute 600, falls inside it.
            t.StartTime = 9 * 60;
            t.EndTime = 11 * 60;
            t.Enable = 1;
            s.AddOrUpdateTradeTime(&t);
        }
        if (c.holiday) {
            KVZ3_HOLIDAY_INFO h;
            h.ID = 3;
            h.Enable = 1;
            h.FromTime = kMonday1000 - 3600;
            h.ToTime = kMonday1000 + 3600;
            // The list holds source codes, not symbol ids: the symbol here has id 1 and source
            // 101, and it is the 101 in the middle that matches.
            h.Symbols = u"100,101,102";
            s.AddOrUpdateHoliday(&h);
        }
        // No row expects -1, so a call that leaves the result unwritten fails the comparison.
        int result = -1;
        EXPECT_EQ(s.CanOpenPosition(result, "XAUUSD"), c.open);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.CanClosePosition("XAUUSD"), c.close);
        int byId = -1;
        EXPECT_EQ(s.CanTradeSymbol(Id("101"), byId), c.open);
        EXPECT_EQ(byId, c.result);
    }
}

TEST_F(TradeProductsTest, UnknownCodeAndEntryWithoutSymbolGive404) {
    int result = 0;
    EXPECT_FALSE(store.CanOpenPosition(result, "NOPE"));
    EXPECT_EQ(result, 404);
    // A product entry whose symbol is gone.
    auto* e = new TradeProductEntry();
    // AddProduct takes the entry over, so the test does not delete it.
    e->sourceCode = "102";
    e->tradeCode = u"EURUSD";
    store.AddProduct(e);
    // Reset so that the 404 from the first call cannot satisfy the second check.
    result = 0;
    EXPECT_FALSE(store.CanOpenPosition(result, "EURUSD"));
    EXPECT_EQ(result, 404);
    int enable = 0, status = 0;
    // Both outputs start at 0, so the -1 values show that the call writes them even when it finds
    // no symbol.
    store.QuerySymbolStatus("EURUSD", enable, status);
    EXPECT_EQ(enable, -1);
    EXPECT_EQ(status, -1);
}

// Both end minutes belong to the break: 10:00 (600) and 10:10 (610) are inside, while 9:59 and
// 10:11 are outside. The same minute on Tuesday is outside too, because DayOfWeek must match as
// well.
TEST_F(TradeProductsTest, BreaksOnlyCoverTheirWeekdayAndMinutes) {
    AddSymbol(Symbol(7, "101", u"XAUUSD"));
    KVZ3_TRADETIME_INFO t;
    t.id = 1;
    t.SymbolID = 7;
    t.DayOfWeek = 1;  // Monday
    t.StartTime = 600;  // 10:00
    t.EndTime = 610;
    t.Enable = 1;
    store.AddOrUpdateTradeTime(&t);
    struct Case {
        std::int64_t time;
        bool inBreak;
    } cases[] = {
        {kMonday1000, true},          {kMonday1000 + 610 * 60 - 600 * 60, true},
        {kMonday1000 + 11 * 60, false}, {kMonday1000 - 60, false},
        {kMonday1000 + 86400, false},  // Tuesday
        {0, false},                   // no server time yet
    };
    for (const auto& c : cases) {
        serverTime = c.time;
        EXPECT_EQ(store.IsInTradeBreak(7), c.inBreak) << c.time;
    }
    serverTime = kMonday1000;
    t.Enable = 0;
    // The record id is unchanged, so this replaces the stored record. Were it added beside the
    // enabled one, the symbol would still be in a break.
    store.AddOrUpdateTradeTime(&t);
    EXPECT_FALSE(store.IsInTradeBreak(7));
    EXPECT_EQ(store.CountTradableNow(), 0);  // no dictionary entry
    // Being tradable is not enough to be counted; the product must also be in the dictionary,
    // which takes the count from 0 to 1.
    AddDict(Id("101"), u"XAUUSD", 2);
    EXPECT_EQ(store.CountTradableNow(), 1);
}

// With no product entry the decimals come from the code's text. Anything up to the last slash is
// dropped first, so A/B/USDJPY is judged as USDJPY and gets 3. Codes that match no special rule
// take configuration kind 4; the lower-case jpyx is one of them and gets 5. The call returns true
// even for these products, so callers must read `tradable` and `status` to learn that they cannot
// be traded.
TEST_F(TradeProductsTest, FallbackDecimalsForProductsWithoutTradingSymbol) {
    configInts[4] = 5;
    struct Case {
        const char* code;
        int decimals;
    } cases[] = {
        {"GBPJPY", 3}, {"XAGUSD", 3}, {"XAUUSD", 2}, {"MKT/XAUUSD", 2}, {"USDX", 2},
        {"LLS", 3},    {"EURUSD", 5}, {"jpyx", 5},   {"A/B/USDJPY", 3},
    };
    for (const auto& c : cases) {
        ProductTradeInfo info;
        EXPECT_TRUE(store.CheckTradeSymbol(info, nullptr, c.code)) << c.code;
        EXPECT_EQ(info.decimals, c.decimals) << c.code;
        EXPECT_EQ(info.tradable, 0) << c.code;
        EXPECT_EQ(info.status, 404) << c.code;
    }
    configInts.erase(4);
    ProductTradeInfo info;
    store.CheckTradeSymbol(info, nullptr, "EURUSD");
    EXPECT_EQ(info.decimals, 5);  // unset configuration: 5
    EXPECT_EQ(store.GetDigits("EURUSD"), 5);
}

TEST_F(TradeProductsTest, ListedSymbolGivesItsFactsAndSlashPrefixIsIgnored) {
    KVZ3_DATA_SYMBOL s = Symbol(3, "101", u"XAUUSD", 2);
    // Set apart from the PipsRatio of 10 that Symbol() gives, so a point ratio of 100 cannot have
    // come from that field.
    s.LargePipsRatio = 100;
    s.ContractSize = 100;
    AddSymbol(s);
    AddDict(Id("101"), u"XAUUSD", 2);
    ProductTradeInfo info;
    EXPECT_TRUE(store.CheckTradeSymbol(info, nullptr, "XAUUSD"));
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.pointRatio, 100);
    EXPECT_EQ(info.tradable, 1);
    EXPECT_EQ(info.tradeCode, CString(u"XAUUSD"));
    EXPECT_EQ(store.FindSymbolEntry("SGE/XAUUSD"), store.FindSymbolEntry("XAUUSD"));
    // The comparison above would also hold if both lookups gave null, so this line is what proves
    // the symbol was found.
    EXPECT_NE(store.FindSymbolEntry("XAUUSD"), nullptr);
    EXPECT_EQ(store.GetContractSize("MKT/XAUUSD"), 100);
    // An unknown code gives 1, which leaves an amount multiplied by it unchanged.
    EXPECT_EQ(store.GetContractSize("NONE"), 1);
    int r = 0;
    EXPECT_TRUE(store.CanOpenPosition(r, "X/XAUUSD"));
}

TEST_F(TradeProductsTest, ProductInfoByIdFollowsCompanyAndDemoRules) {
    AddDict(Id("101"), u"XAUUSD", 2);
    AddDict(Id("121"), u"USDCNY", 4, 1);
    AddSymbol(Symbol(1, "101", u"XAUUSD"));
    AddSymbol(Symbol(2, "121", u"USDCNY", 4));
    // The name decides the platform type: GoldPM gives type 1, and the demo and company rules
    // below are checked on that platform.
    store.m_Group.Name = u"GoldPM";
    ASSERT_TRUE(store.DeterminePlatformType());
    store.SetSymbolMapping(true);

    ProductTradeInfo info;
    EXPECT_TRUE(store.GetProductTradeInfo(Id("121"), info));
    EXPECT_EQ(info.tradable, 1);
    // The isDemo callback reads this flag at each call, so the same product can be asked again
    // without rebuilding the store.
    demo = true;
    ProductTradeInfo demoInfo;
    EXPECT_TRUE(store.GetProductTradeInfo(Id("121"), demoInfo));
    EXPECT_EQ(demoInfo.tradable, 0);

    // AddDict gives company type 1. Changing the map entry is enough, since the dictionary
    // callback copies from it at each lookup.
    dict[Id("101")].companyType = 2;  // another company
    ProductTradeInfo other;
    store.GetProductTradeInfo(Id("101"), other);
    EXPECT_EQ(other.tradable, 0);

    // With the mapping on, an unknown id still resolves through the fallback rules.
    ProductTradeInfo mapped;
    EXPECT_TRUE(store.GetProductTradeInfo(Id("999"), mapped));
    store.SetSymbolMapping(false);
    // After a false return the structure still holds usable values, 2 decimals and a point ratio
    // of 10.
    ProductTradeInfo none;
    EXPECT_FALSE(store.GetProductTradeInfo(Id("999"), none));
    EXPECT_EQ(none.decimals, 2);
    EXPECT_EQ(none.pointRatio, 10);
    store.SetSymbolMapping(true);

    std::int32_t id = 0;
    EXPECT_TRUE(store.MapQuoteSymbol("101", id));
    EXPECT_EQ(id, Id("101"));
    // The same quote symbol that resolved a moment ago is refused once the mapping is off, so the
    // switch governs quotes as well as product lookups.
    store.SetSymbolMapping(false);
    EXPECT_FALSE(store.MapQuoteSymbol("101", id));
}

// QYPM in either case wins over the other marks, so qypmfx is 3. Otherwise PM gives 1 and FX gives
// 2, but a name with both, such as PMFX, gives 0. The mixed-case GoldPm does not match. One store
// serves all rows, so a type found earlier must be replaced, also by 0, and the call returns false
// exactly when the type is 0.
TEST_F(TradeProductsTest, PlatformTypeFromGroupName) {
    struct Case {
        const char16_t* name;
        int type;
    } cases[] = {{u"GoldPM", 1}, {u"pm-group", 1}, {u"PMFX", 0},    {u"GoldPm", 0},
                 {u"fx1", 2},    {u"FX", 2},       {u"qypmfx", 3}, {u"QYPM", 3}, {u"", 0}};
    for (const auto& c : cases) {
        store.m_Group.Name = c.name;
        EXPECT_EQ(store.DeterminePlatformType(), c.type != 0);
        EXPECT_EQ(store.GetPlatformType(), c.type) << platform::Utf16ToUtf8(c.name);
    }
}

// Quote decimals are one fewer than the dictionary's, 5 giving 4 and 3 giving 2, but 0 gives 1 and
// not -1. Digits by id fall back to 2 for an unknown id.
TEST_F(TradeProductsTest, QuoteDecimalsAndDigitsById) {
    AddDict(Id("201"), u"EURUSD", 5);
    AddDict(Id("202"), u"XAUUSD", 3);
    AddDict(Id("203"), u"IDX", 0);
    EXPECT_EQ(store.GetQuoteDecimals(Id("201")), 4);
    EXPECT_EQ(store.GetQuoteDecimals(Id("202")), 2);
    EXPECT_EQ(store.GetQuoteDecimals(Id("203")), 1);
    EXPECT_EQ(store.GetDigitsById(Id("999")), 2);
    // The symbol says 4 digits where the dictionary says 5, so the 4 expected next shows that the
    // listed symbol takes precedence.
    AddSymbol(Symbol(9, "201", u"EURUSD", 4));
    EXPECT_EQ(store.GetDigitsById(Id("201")), 4);
}

// Result 1 needs type 2, Enable 1 and a name together. The rows with Enable 0 or 2 give 2, except
// for type 3, which gives -1. The remaining rows, such as type 2 with Enable 5 or without a name,
// give -1 as well.
TEST_F(TradeProductsTest, ClassifySymbolRecordTable) {
    struct Case {
        std::uint8_t type, enable;
        bool named;
        int result;
    } cases[] = {{0, 0, true, 2}, {1, 2, true, 2},  {0, 1, true, -1}, {2, 1, true, 1},
                 {2, 0, true, 2}, {2, 1, false, -1}, {2, 5, true, -1}, {3, 0, true, -1}};
    for (const auto& c : cases) {
        KVZ3_DATA_SYMBOL s;
        s.SymbolType = c.type;
        s.Enable = c.enable;
        if (c.named) s.Name = u"X";
        EXPECT_EQ(CTradeData::ClassifySymbolRecord(s), c.result) << int(c.type) << "/" << int(c.enable);
    }
}

// The ids cross on purpose: trade-time record 5 belongs to symbol 6. Deleting by record id instead
// of SymbolID would take away symbol 6's record and leave 10 and 11 behind.
TEST_F(TradeProductsTest, RemovingASymbolDeletesItsOwnTradeTimesNotTheRecordWithItsId) {
    AddSymbol(Symbol(5, "101", u"XAUUSD"));
    AddSymbol(Symbol(6, "102", u"XAGUSD"));
    // Record 5 belongs to symbol 6; records 10 and 11 belong to symbol 5.
    for (auto [rid, sid] : {std::pair{5u, 6u}, {10u, 5u}, {11u, 5u}}) {
        KVZ3_TRADETIME_INFO t;
        t.id = rid;
        t.SymbolID = sid;
        t.Enable = 1;
        store.AddOrUpdateTradeTime(&t);
    }
    // The return value is the product id made from the source code, not the symbol id 5 that was
    // passed in; an unknown symbol gives 0.
    EXPECT_EQ(store.RemoveTradingSymbol(5), Id("101"));
    ASSERT_EQ(store.m_tradeTimeList.size(), 1u);
    EXPECT_EQ(store.m_tradeTimeList.front()->id, 5u);
    EXPECT_EQ(store.m_tradeTimeList.front()->SymbolID, 6u);
    EXPECT_EQ(store.FindSymbolEntry("XAUUSD"), nullptr);
    EXPECT_EQ(store.FindProduct("101"), nullptr);
    ASSERT_NE(symbols.FindSymbol(5), nullptr);
    // The symbol stays in the symbol map, marked with Enable 2, while the lock-symbol map drops it
    // altogether.
    EXPECT_EQ(symbols.FindSymbol(5)->Enable, 2);
    EXPECT_EQ(CInterfaceLockSymbol::GetInstance()->FindSymbol(Id("101")), nullptr);
    EXPECT_NE(CInterfaceLockSymbol::GetInstance()->FindSymbol(Id("102")), nullptr);
    EXPECT_EQ(store.RemoveTradingSymbol(77), 0);
    EXPECT_FALSE(store.DeleteProduct(77));
}

TEST_F(TradeProductsTest, ClearingKeepsTradeTimesAndDropsProductsAndAliases) {
    AddSymbol(Symbol(5, "101", u"XAUUSD"));
    KVZ3_TRADETIME_INFO t;
    t.id = 1;
    t.SymbolID = 5;
    store.AddOrUpdateTradeTime(&t);
    // Switched on first so that the false expected below can only come from the clearing.
    store.SetSymbolMapping(true);
    store.ClearTradeLists();
    EXPECT_EQ(store.GetProductCount(), 0u);
    EXPECT_EQ(store.FindSymbolEntry("XAUUSD"), nullptr);
    // A code without an alias comes back unchanged rather than empty.
    EXPECT_EQ(store.GetTradeCode("XAUUSD"), "XAUUSD");
    EXPECT_FALSE(store.GetSymbolMapping());
    EXPECT_EQ(store.m_tradeTimeList.size(), 1u);
}

TEST_F(TradeProductsTest, AliasesAndDuplicateKeys) {
    store.AddCodeAlias("GOLD", "XAUUSD");
    store.AddCodeAlias("GOLD", "OTHER");  // the first alias stays
    EXPECT_EQ(store.GetTradeCode("GOLD"), "XAUUSD");
    EXPECT_EQ(store.GetQuoteCode("XAUUSD"), "GOLD");
    EXPECT_EQ(store.GetTradeCode(""), "");
    // An entry whose both keys are taken is dropped, not leaked.
    auto* a = new TradeProductEntry();
    a->sourceCode = "101";
    a->tradeCode = u"XAUUSD";
    store.AddProduct(a);
    auto* b = new TradeProductEntry();
    b->sourceCode = "101";
    b->tradeCode = u"XAUUSD";
    // Both keys already lead to `a`, so the store disposes of `b` here and the test must not touch
    // that pointer afterwards.
    store.AddProduct(b);
    EXPECT_EQ(store.FindProduct("101"), a);
    EXPECT_EQ(store.FindSymbolEntry("XAUUSD"), a);
}
