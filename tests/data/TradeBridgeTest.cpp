// The trade store reaches the market data through its service hooks.
#include "data/DataTradeBridge.h"
#include "data/DeepReportData.h"

#include "DataTestUtil.h"
#include "Gold/GoldTrader/TradeServices.h"

namespace {

// Checks that the tradesvc functions answer from the CData singletons once
// InstallDataTradeServices has put its hooks in place. The fixture keeps the hooks that were set
// before and restores them ahead of the base teardown, so the installed ones do not outlive a
// test. Lookups run through the hooks into the stores, and change notices come out as messages
// posted to registered windows.
class TradeBridgeTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        saved = GetTradeServices();
        InstallDataTradeServices();
    }
    void TearDown() override {
        SetTradeServices(saved);
        DataFixture::TearDown();
    }
    TradeServices saved;
};

TEST_F(TradeBridgeTest, DictionaryQuotesAndTradeNotices) {
    LoadDict({MakeDictItem("101", "XAUUSD", 0x080301, 2, "现货黄金", "Spot Gold")});
    const std::int32_t gold = PackId("101");
    TradeDictEntry d;
    ASSERT_TRUE(tradesvc::FindDictById(gold, d));
    EXPECT_EQ(d.code, CString(u"XAUUSD"));
    EXPECT_EQ(d.decimals, 2);
    EXPECT_TRUE(tradesvc::FindDictByCode(u"XAUUSD", d));
    EXPECT_FALSE(tradesvc::FindDictById(PackId("999"), d));
    EXPECT_EQ(tradesvc::DictReceiveCount(), 1u);

    TradeQuote q;
    EXPECT_FALSE(tradesvc::GetQuote(gold, q)) << "no quote stored yet";
    CData::GetInstance()->GetMarketData().SaveOneMarket(gold, MakeQuote(gold, 0x080301, 1950.25f, 1772409600), QUOTE_SINGLE);
    ASSERT_TRUE(tradesvc::GetQuote(gold, q));
    EXPECT_NEAR(q.price, 1950.25, 1e-3);
    EXPECT_NEAR(q.sell, 1950.25, 1e-3);

    // The windows sit in two different stores, so the counts tell the routes apart: 36 must reach
    // window 6 of the report data, 37 window 7 of the K-line data.
    CDeepReportData::GetInstance()->AddWnd(FakeWnd(6));
    CData::GetInstance()->GetKLineData().AddWnd(FakeWnd(7));
    tradesvc::NotifyTradeChanged(36, 0);
    tradesvc::NotifyTradeChanged(37, gold);
    EXPECT_EQ(PostLog::Get().Count(36, FakeWnd(6)), 1);
    EXPECT_EQ(PostLog::Get().Count(37, FakeWnd(7)), 1);
    CDeepReportData::GetInstance()->RemoveWnd(FakeWnd(6));
    CData::GetInstance()->GetKLineData().RemoveWnd(FakeWnd(7));
    EXPECT_EQ(CDeepReportData::GetInstance()->m_codes.size(), 2u);
}

}  // namespace
