// The symbol dictionary: naming of futures and options, the order of its notifications, the
// subscription of CNY accounts, and the product search by code, pinyin initials and name.
#include "data/Dict.h"
#include "data/SymbolSearch.h"

#include "DataTestUtil.h"
#include "FakeClient.h"
#include "Gold/GoldTrader/TradeData.h"

namespace {

// Checks how the symbol dictionary turns delivered records into names, notifications, quote
// requests and search results. Tests build records with MakeDictItem, pass them to LoadDict and
// read the outcome back, mostly through singletons. Those outlive a test, so the tear-down removes
// window 3 and empties the account currency before the base class cleans up.
class DictTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        CData::GetInstance()->GetDict().AddWnd(FakeWnd(3));
    }
    void TearDown() override {
        CData::GetInstance()->GetDict().RemoveWnd(FakeWnd(3));
        CTradeData::GetInstance()->m_Group.Currency = CString();
        DataFixture::TearDown();
    }
    // A missing symbol fails the test without stopping it: a default SymbolInfo is returned, so
    // later checks still run.
    SymbolInfo Info(const char* source) {
        SymbolInfo s;
        EXPECT_TRUE(CData::GetInstance()->GetDict().GetSymbolInfo(PackId(source), &s)) << source;
        return s;
    }
};

TEST_F(DictTest, FuturesAndOptionsNames) {
    LoadDict({MakeDictItem("F1", "GCXZ7", 0x020301, 2, "黄金"), MakeDictItem("F2", "CLXH8", 0x020302, 2, ""),
              MakeDictItem("F3", "CLXA8", 0x020302, 2, "原油"), MakeDictItem("O1", "ABC02500C7", 0x030301, 3, "期权"),
              MakeDictItem("O2", "ABC02500O7", 0x030301, 3, "期权"), MakeDictItem("S1", "XAUUSD", 0x080301, 2, "", "Spot Gold")});
    // Z is the December contract letter and 7 the last digit of the year, hence 2017/12.
    EXPECT_EQ(Info("F1").strNameChs, CString(u"黄金期货2017/12"));
    EXPECT_EQ(Info("F1").strNameCht, CString(u"黄金期貨2017/12"));
    EXPECT_EQ(Info("F2").strNameChs, CString(u"CLXH82018/03")) << "an empty name takes the code";
    EXPECT_EQ(Info("F3").strNameChs, CString(u"原油2018/00")) << "no month letter: month 0";
    // ABC02500C7 splits into product ABC, strike 02500, letter C and year 7. Option letters A to L
    // are calls by month and M to X puts, so C and O both mean March.
    EXPECT_EQ(Info("O1").strNameChs, CString(u"期权2500认购期权2017/03"));
    EXPECT_EQ(Info("O2").strNameCht, CString(u"期权2500認沽期權2017/03"));
    std::int32_t call = 0, put = 0;
    // The expiry key holds the year in the high 16 bits and the month in the low ones; one lookup
    // returns both the call and the put.
    ASSERT_TRUE(CData::GetInstance()->GetDict().FindOption(u"ABC", (2017u << 16) | 3u, 2500, call, put));
    EXPECT_EQ(call, PackId("O1"));
    EXPECT_EQ(put, PackId("O2"));
    EXPECT_EQ(Info("S1").strNameChs, CString(u"Spot Gold")) << "other classes fall back to English";
    EXPECT_EQ(Info("S1").strName, CString(u"Spot Gold")) << "display name in the interface language";
    CData::GetInstance()->GetDict().OnLanguageChanged(2);
    EXPECT_EQ(Info("S1").strName, CString(u"Spot Gold"));
    EXPECT_TRUE(Info("F1").strName.IsEmpty()) << "futures take the code for the Chinese names only";
    // Zero low bytes widen the key: F1 under 0x020301 counts together with F2 and F3 under
    // 0x020302.
    EXPECT_EQ(CData::GetInstance()->GetFenLei().GetProductCount(0x020000), 3) << "class key lists all futures";
}

TEST_F(DictTest, NotificationOrderAndSecondDelivery) {
    FakeClient client;
    CDataInterface::GetInstance()->SetInterfaces(&client, &client);
    LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 2, "现货黄金")});
    std::vector<int> kinds;
    for (const Post& p : PostLog::Get().Take()) kinds.push_back(p.kind);
    EXPECT_EQ(kinds, (std::vector<int>{DMP_DICT2, DMP_DICT, DMP_DICT3}));
    // Baseline for the later checks; it must be above zero, or an unchanged count would prove
    // nothing.
    const std::size_t firstRequests = client.markets.size() + client.zixuan.size();
    EXPECT_GT(firstRequests, 0u) << "the first delivery asks for the first quotes and pages";
    EXPECT_EQ(client.markets.at(0).marketKey, 0x080301u);
    LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 3, "现货黄金")});
    EXPECT_EQ(client.markets.size() + client.zixuan.size(), firstRequests) << "not repeated";
    EXPECT_EQ(Info("101").nLotSize, 3) << "updated in place";
    CState::GetInstance()->m_nMarketState = 3;
    // The record equals that of the previous delivery, so the new requests come from the changed
    // market state.
    LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 3, "现货黄金")});
    EXPECT_GT(client.markets.size() + client.zixuan.size(), firstRequests) << "market state 3 counts as the first";
}

TEST_F(DictTest, CnyAccountsSubscribeTheConversionProduct) {
    // Set before loading, because the subscription is made while the dictionary is delivered.
    CTradeData::GetInstance()->m_Group.Currency = u"CNY";
    LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 2)});
    EXPECT_EQ(CDataInterface::GetInstance()->GetRegistry().GetCount(PackId("121")), 1) << "no USDCNY entry: \"121\"";
    LoadDict({MakeDictItem("777", "USDCNY", 0x080302, 4)});
    EXPECT_EQ(CDataInterface::GetInstance()->GetRegistry().GetCount(PackId("777")), 1);
    CDataInterface::GetInstance()->RemoveSubscription(PackId("121"), false);
    CDataInterface::GetInstance()->RemoveSubscription(PackId("777"), false);
}

TEST_F(DictTest, SearchByCodePinyinAndName) {
    LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 2, "现货黄金", "Spot Gold"),
              MakeDictItem("102", "XAGUSD", 0x080301, 3, "现货白银", "Spot Silver"),
              MakeDictItem("103", "HJ01", 0x080301, 2, "合约", "Contract"),
              MakeDictItem("104", "OILX", 0x080303, 2, "美 原油", "Oil")});
    // SearchSymbols hands over heap-allocated SymbolInfo objects that the caller must delete. The
    // ids come out in map key order, so the comparisons below check order too.
    auto find = [](const char16_t* text) {
        std::map<int, SymbolInfo*> out;
        CData::GetInstance()->GetDict().SearchSymbols(text, out);
        std::vector<std::int32_t> ids;
        for (auto& [k, v] : out) {
            ids.push_back(v->nid);
            delete v;
        }
        return ids;
    };
    // The initials of 现货黄金 are XHHJ, so hj matches 101 in the middle, while 103 matches by its
    // code HJ01.
    EXPECT_EQ(find(u"hj"), (std::vector<std::int32_t>{PackId("101"), PackId("103")})) << "initials and code";
    EXPECT_EQ(find(u"HJ"), find(u"hj"));
    EXPECT_EQ(find(u"xhby"), (std::vector<std::int32_t>{PackId("102")}));
    EXPECT_EQ(find(u"白银"), (std::vector<std::int32_t>{PackId("102")})) << "by name";
    // The initials of 美 原油 are M YY, which my matches only once the space is dropped.
    EXPECT_EQ(find(u"my"), (std::vector<std::int32_t>{PackId("104")})) << "a text without space skips the name's";
    EXPECT_EQ(find(u"m y"), (std::vector<std::int32_t>{PackId("104")})) << "a space matches the name's space";
    EXPECT_TRUE(find(u"").empty());
    EXPECT_TRUE(find(u"zzz").empty());
    DataServices svc = GetDataServices();
    svc.langType = [] { return 2; };
    SetDataServices(svc);
    EXPECT_EQ(find(u"xhby"), std::vector<std::int32_t>()) << "pinyin only for the Chinese interfaces";

    CString initials;
    GetPinYinInitials(u"白银", &initials);
    EXPECT_EQ(initials, CString(u"BY"));
    // The string still holds BY here, so the result also shows that the output is replaced, not
    // appended to.
    GetPinYinInitials(u"黄金9*", &initials);
    EXPECT_EQ(initials, CString(u"HJ9*"));
}

TEST_F(DictTest, SearchStopsAtFifty) {
    std::vector<DictItem> items;
    for (int i = 0; i < 80; ++i) {
        // Three characters keep the 80 sources distinct: i = 0 gives AAa and i = 79 gives ADb (79
        // / 26 = 3, 79 % 26 = 1).
        char src[5] = {'A', static_cast<char>('A' + i / 26), static_cast<char>('a' + i % 26), 0, 0};
        char code[16];
        std::snprintf(code, sizeof code, "ZZ%02d", i);
        items.push_back(MakeDictItem(src, code, 0x080301, 2, "黄金"));
    }
    LoadDict(items);
    std::set<std::int32_t> result;
    std::map<std::int32_t, std::unique_ptr<SymbolInfo>> copy;
    for (std::int32_t id : CData::GetInstance()->GetDict().GetIds()) {
        auto s = std::make_unique<SymbolInfo>();
        CData::GetInstance()->GetDict().GetSymbolInfo(id, s.get());
        copy[id] = std::move(s);
    }
    // All 80 codes, ZZ00 to ZZ79, match zz, so the 50 comes from the limit and not from the data.
    SearchSymbolsIn(copy, u"zz", result);
    EXPECT_EQ(result.size(), 50u);
    std::string norm;
    // Starts true so that the final check passes only if a call has cleared it, as the space in
    // the last text requires.
    bool skip = true;
    EXPECT_EQ(ClassifySearchText("a,b", norm, skip), 0) << "punctuation other than * : name only";
    EXPECT_EQ(ClassifySearchText("12", norm, skip), 1);
    EXPECT_EQ(ClassifySearchText("Ab 1", norm, skip), 2);
    EXPECT_EQ(norm, "ab 1");
    EXPECT_FALSE(skip);
}

}  // namespace
