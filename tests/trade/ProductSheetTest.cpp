// The product sheet's JSON content and its weekday texts.
#include <json/json.h>

#include "TradeFixture.h"
#include "lang/TextRes.h"

// Checks the product sheet by storing a symbol, its dictionary entry and its breaks, letting the
// store build the JSON and comparing the parsed fields. Sheet() asks by product id, while Break()
// names the trading symbol's id, so a test needs both numbers for one product. The weekday test
// skips the store and hands its own records to FormatTradeTimes. Texts such as T13792 come from
// the loadText hook, which the last test clears.
class ProductSheetTest : public TradeStoreTest {
protected:
    Json::Value Sheet(std::int32_t id, bool* made = nullptr) {
        char* buf = nullptr;
        int len = -1;
        store.BuildProductSheet(id, buf, len);
        if (made) *made = buf != nullptr;
        Json::Value v;
        if (!buf) return v;
        // The sheet arrives as a new[] array without a terminator, so len alone marks its end and
        // the caller frees it. With no buffer the result is a null value.
        const std::string text(buf, static_cast<std::size_t>(len));
        delete[] buf;
        Json::CharReaderBuilder b;
        std::string err;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << err;
        return v;
    }
    void Break(std::uint32_t id, std::uint32_t symbol, int day, int start, int end) {
        KVZ3_TRADETIME_INFO t;
        t.id = id;
        t.SymbolID = symbol;
        t.DayOfWeek = static_cast<std::uint8_t>(day);
        t.StartTime = static_cast<std::uint16_t>(start);
        t.EndTime = static_cast<std::uint16_t>(end);
        t.Enable = 1;
        store.AddOrUpdateTradeTime(&t);
    }
};

// The records are breaks (as the order rule reads them): each day shows the spans no break of the
// symbol covers, in the display zone, merged across the records.
TEST_F(ProductSheetTest, WeekdayTextsAreTheTimeNoBreakCoversInTheDisplayZone) {
    struct Break {
        int day, start, end;
    };
    const char16_t* full = u"00:00-24:00. ";
    // Index 0 is Sunday, and a break's end minute is itself closed: 600 to 659 leaves 00:00-10:00
    // and 11:00-24:00. The zone can move a break to another day: Monday 22:00-24:00 at +8 becomes
    // Tuesday 06:00-08:00, index 2, and Monday stays full. At -2 the weekend close runs from
    // Friday 16:00 to Sunday 16:00, so Saturday's text is empty.
    struct Case {
        const char* what;
        std::vector<Break> breaks;
        int zone;
        const char16_t* expect[7];
    } cases[] = {
        {"no break: the whole week", {}, 0, {full, full, full, full, full, full, full}},
        {"a Monday break 22:00-24:00 at +8", {{1, 1320, 1440}}, 8,
         {full, full, u"00:00-06:00. 08:00-24:00. ", full, full, full, full}},
        {"Friday 18:00 to Sunday 18:00 closed, at -2", {{5, 1080, 1439}, {6, 0, 1439}, {0, 0, 1079}}, -2,
         {u"16:00-24:00. ", full, full, full, full, u"00:00-16:00. ", u""}},
        {"weekday 7 is Sunday", {{7, 600, 659}}, 0, {u"00:00-10:00. 11:00-24:00. ", full, full, full, full, full, full}},
        {"two breaks of one day in any order", {{3, 900, 959}, {3, 60, 119}}, 0,
         {full, full, full, u"00:00-01:00. 02:00-15:00. 16:00-24:00. ", full, full, full}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<KVZ3_TRADETIME_INFO> records;
        for (const Break& b : c.breaks) {
            KVZ3_TRADETIME_INFO t;
            t.SymbolID = 4;
            t.DayOfWeek = static_cast<std::uint8_t>(b.day);
            t.StartTime = static_cast<std::uint16_t>(b.start);
            t.EndTime = static_cast<std::uint16_t>(b.end);
            t.Enable = 1;
            records.push_back(t);
            // Records the order rule ignores change nothing either: another symbol's, a disabled
            // or a deleted one.
            KVZ3_TRADETIME_INFO other = t, off = t, gone = t;
            // Each of these records would show if it were counted: this one closes the whole day,
            // and the two below would close everything from midnight to the end of the real break.
            other.SymbolID = 5;
            other.StartTime = 0;
            other.EndTime = 1439;
            off.Enable = 0;
            off.StartTime = 0;
            gone.Deleted = 1;
            gone.StartTime = 0;
            records.insert(records.end(), {other, off, gone});
        }
        std::list<KVZ3_TRADETIME_INFO*> list;
        for (auto& r : records) list.push_back(&r);
        CString days[7];
        FormatTradeTimes(list, days, 4, c.zone);
        for (int d = 0; d < 7; ++d) EXPECT_EQ(days[d], CString(c.expect[d])) << d;
    }
}

TEST_F(ProductSheetTest, DocumentFromSymbolDictionaryAndTexts) {
    AddDict(Id("101"), u"XAUUSD", 2);
    dict[Id("101")].displayName = u"黄金";
    // The source 101 ties this symbol to the product in the dictionary; its own id, 9, is what
    // Break() needs and what the sheet gives as symbolID.
    KVZ3_DATA_SYMBOL s = Symbol(9, "101", u"XAUUSD", 2);
    s.StopLevel = 50;
    s.PipsRatio = 10;
    s.MinVolume = 0.01;
    s.MaxVolume = 50;
    s.VolumeStep = 0.01;
    s.SwapBuy = -1.5;
    s.TripleSwapDay = 3;
    s.BaseCurrency = u"XAU";
    s.ProfitCurrency = u"USD";
    s.MarginCurrency = u"USD";
    s.MarginInitial = 1000;
    s.StartTime = 1;
    s.EndTime = 1704103200;
    AddSymbol(s);
    Break(1, 9, 1, 1320, 1440);
    zone = 8;
    serverTime = 1704103200 - 3600;

    Json::Value v = Sheet(Id("101"));
    EXPECT_EQ(v["symbolID"].asUInt(), 9u);
    EXPECT_EQ(v["showName"].asString(), "黄金");
    EXPECT_EQ(v["pointDiff"].asString(), "T13178");  // floating: no fixed spread
    // StopLevel 50 over PipsRatio 10 gives 5.0, with one decimal, followed by text 7973. At ratio
    // 1 the number has no decimals, as the next test shows.
    EXPECT_EQ(v["minSLRange"].asString(), "5.0T7973");
    EXPECT_EQ(v["contractSize"].asString(), "100.00");
    EXPECT_EQ(v["baseCurrency"].asString(), "XAU");
    EXPECT_EQ(v["marginInitial"].asUInt(), 1000u);
    EXPECT_TRUE(v["useLevelMargin"].asBool());
    EXPECT_EQ(v["minVolume"].asString(), "0.01");
    EXPECT_EQ(v["buyRate"].asString(), "-1.50%");
    EXPECT_EQ(v["threeDayInterest"].asString(), "T26816");
    EXPECT_EQ(v["tradeStatus"].asString(), "T13792");
    EXPECT_EQ(v["showEndTime"].asInt(), 1);
    // 1704103200 is 10:00 UTC on that day, and the display zone of 8 makes it 18:00.
    EXPECT_EQ(v["endTime"].asString(), "2024-01-01 18:00:00");
    ASSERT_EQ(v["tradeTime"].size(), 7u);
    EXPECT_EQ(v["tradeTime"][2].asString(), "00:00-06:00. 08:00-24:00. ") << "Monday's break, at +8";

    // Without a start time there is no end time, even with the end set.
    s.StartTime = 0;
    // Adding the same id again puts the new fields into the stored symbol, so the next sheet reads
    // StartTime 0.
    symbols.AddSymbol(s);
    Json::Value w = Sheet(Id("101"));
    EXPECT_FALSE(w.isMember("endTime"));
}

TEST_F(ProductSheetTest, StatusTextsAndMissingProduct) {
    bool made = true;
    Sheet(Id("101"), &made);
    EXPECT_FALSE(made);  // no dictionary entry
    AddDict(Id("101"), u"XAUUSD", 2);
    Sheet(Id("101"), &made);
    EXPECT_FALSE(made);  // no trading symbol

    KVZ3_DATA_SYMBOL s = Symbol(9, "101", u"XAUUSD", 2);
    s.SymbolType = 2;
    s.StartTime = 100;
    s.EndTime = 200;
    s.PipsRatio = 0;  // no ratio: shown as ratio 1, no division by zero
    s.StopLevel = 30;
    s.Spread[0] = 5;
    AddSymbol(s);
    // This is past EndTime 200, so the status is T13804; the test above sets the clock an hour
    // before the end and gets T13792.
    serverTime = 1000;
    Json::Value v = Sheet(Id("101"), &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(v["tradeStatus"].asString(), "T13804");
    EXPECT_EQ(v["minSLRange"].asString(), "30T7973");
    EXPECT_EQ(v["pointDiff"].asString(), "T13262");
    EXPECT_EQ(v["interestType"].asString(), "T13162");
    dict[Id("101")].marketKey = 0x040304;  // market byte 4: no currencies shown
    EXPECT_EQ(Sheet(Id("101"))["baseCurrency"].asString(), "");

    // Sheet() frees the buffer and returns only parsed JSON, so checking the raw last byte takes a
    // direct call.
    char* buf = nullptr;
    int len = 0;
    store.BuildProductSheet(Id("101"), buf, len);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(buf[len - 1], '\n');  // the styled text's own end; no terminator added
    delete[] buf;
}

TEST_F(ProductSheetTest, TextsComeFromTheLanguageLibraryWhenNoHookIsSet) {
    GetTradeServices().loadText = nullptr;
    AddDict(Id("101"), u"XAUUSD", 2);
    AddSymbol(Symbol(9, "101", u"XAUUSD", 2));
    Json::Value v = Sheet(Id("101"));
    const CString expected = CTextRes::GetInstance()->LoadStringW(13792, 1);
    // An empty library text would equal a missing tradeStatus, which JsonCpp reads as an empty
    // string, and the comparison below would prove nothing.
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(v["tradeStatus"].asString(), platform::Utf16ToUtf8(expected.view()));
}
