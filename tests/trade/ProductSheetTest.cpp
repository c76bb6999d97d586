// The product sheet's JSON content and its weekday texts.
#include <json/json.h>

#include "TradeFixture.h"
#include "lang/TextRes.h"

class ProductSheetTest : public TradeStoreTest {
protected:
    Json::Value Sheet(std::int32_t id, bool* made = nullptr) {
        char* buf = nullptr;
        int len = -1;
        store.BuildProductSheet(id, buf, len);
        if (made) *made = buf != nullptr;
        Json::Value v;
        if (!buf) return v;
        const std::string text(buf, static_cast<std::size_t>(len));
        delete[] buf;
        Json::CharReaderBuilder b;
        std::string err;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << err;
        return v;
    }
    void Span(std::uint32_t id, std::uint32_t symbol, int day, int start, int end) {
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

TEST_F(ProductSheetTest, WeekdayTextsShiftToTheDisplayZone) {
    struct Case {
        const char* what;
        int day, start, end, zone;
        const char16_t* expect[7];
    } cases[] = {
        {"Monday 22-24 at +8", 1, 1320, 1440, 8, {u"", u"", u"06:00-08:00. ", u"", u"", u"", u""}},
        {"Sunday 01-03 at -2", 0, 60, 180, -2, {u"00:00-01:00. ", u"", u"", u"", u"", u"", u"23:00-24:00. "}},
        {"Saturday 20-23 at +3", 6, 1200, 1380, 3, {u"00:00-02:00. ", u"", u"", u"", u"", u"", u"23:00-24:00. "}},
        {"Wednesday 01-02 at -3", 3, 60, 120, -3, {u"", u"", u"22:00-23:00. ", u"", u"", u"", u""}},
        {"weekday 7 is Sunday", 7, 600, 660, 0, {u"10:00-11:00. ", u"", u"", u"", u"", u"", u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::list<KVZ3_TRADETIME_INFO*> list;
        KVZ3_TRADETIME_INFO t;
        t.SymbolID = 4;
        t.DayOfWeek = static_cast<std::uint8_t>(c.day);
        t.StartTime = static_cast<std::uint16_t>(c.start);
        t.EndTime = static_cast<std::uint16_t>(c.end);
        t.Enable = 1;
        list.push_back(&t);
        KVZ3_TRADETIME_INFO skipped = t;
        skipped.Holiday = 1;
        list.push_back(&skipped);
        KVZ3_TRADETIME_INFO other = t;
        other.SymbolID = 5;
        list.push_back(&other);
        CString days[7];
        FormatTradeTimes(list, days, 4, c.zone);
        for (int d = 0; d < 7; ++d) EXPECT_EQ(days[d], CString(c.expect[d])) << d;
    }
}

TEST_F(ProductSheetTest, DocumentFromSymbolDictionaryAndTexts) {
    AddDict(Id("101"), u"XAUUSD", 2);
    dict[Id("101")].displayName = u"黄金";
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
    Span(1, 9, 1, 1320, 1440);
    zone = 8;
    serverTime = 1704103200 - 3600;

    Json::Value v = Sheet(Id("101"));
    EXPECT_EQ(v["symbolID"].asUInt(), 9u);
    EXPECT_EQ(v["showName"].asString(), "黄金");
    EXPECT_EQ(v["pointDiff"].asString(), "T13178");  // floating: no fixed spread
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
    EXPECT_EQ(v["endTime"].asString(), "2024-01-01 18:00:00");
    ASSERT_EQ(v["tradeTime"].size(), 7u);
    EXPECT_EQ(v["tradeTime"][2].asString(), "06:00-08:00. ");

    // Without a start time there is no end time, even with the end set.
    s.StartTime = 0;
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
    serverTime = 1000;
    Json::Value v = Sheet(Id("101"), &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(v["tradeStatus"].asString(), "T13804");
    EXPECT_EQ(v["minSLRange"].asString(), "30T7973");
    EXPECT_EQ(v["pointDiff"].asString(), "T13262");
    EXPECT_EQ(v["interestType"].asString(), "T13162");
    dict[Id("101")].marketKey = 0x040304;  // market byte 4: no currencies shown
    EXPECT_EQ(Sheet(Id("101"))["baseCurrency"].asString(), "");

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
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(v["tradeStatus"].asString(), platform::Utf16ToUtf8(expected.view()));
}
