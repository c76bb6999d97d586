// Mini mode against the demo broker: after a login the compact window shows the account's
// balance from the gateway and hands the screen back to the main window.
#include "DemoBrokerFixture.h"

#include "MiniModeHost.h"
#include "data/PriceHelpers.h"
#include "dlg/DlgMiniMode.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/RenderWindow.h"

namespace {

class MiniModeAgainstBroker : public DemoTradeFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartBroker(29)); }
    void TearDown() override {
        CDlgMiniMode::Destroy();
        StopBroker();
        CDorvane::ReleaseInstance();
        platform::SetAppDirOverride(CString());
    }
};

TEST_F(MiniModeAgainstBroker, ShowsTheAccountAndLiveWatchListThenHandsBack) {
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    ASSERT_TRUE(login->Start());
    dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->SymbolsLoaded() && dlg->MainWindowShown(); }, kEventWaitMs));
    const KVZ3_DATA_SYMBOL symbol = sim::GatewayServer::Symbols().front();
    const std::int32_t id = ProductKeyToId(platform::Utf16ToUtf8(symbol.Source.view()));
    const CString block = CTextRes::GetInstance()->LoadStringW(11985, 1);
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (!zx.BlockExists(block)) zx.AddBlock(CZiXuan::DefaultBlockName());
    const std::int32_t silver = ProductKeyToId("102");
    // The product's quote has come from the feed.
    ASSERT_TRUE(platform::PumpUntil([&] {
        QuoteRecord q;
        return CData::GetInstance()->GetMarketData().GetOneMarket(id, &q, nullptr, false) && q.quote.sell > 0;
    }, kEventWaitMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return CState::GetInstance()->m_nTradeNetState > 1; }, kEventWaitMs));

    savedLang = CTextRes::GetInstance()->GetLangType();  // given back when the broker stops
    CTextRes::GetInstance()->SetLangType(2);
    InstallMiniModeHooks();
    ShowMiniMode(true);
    EXPECT_TRUE(dlg->IsMiniMode()) << "the trade module knows the mode";
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsWindowVisible());
    CString balance;
    balance.Format(u"%.2f", RoundPrice(2, account.balance));
    ASSERT_TRUE(platform::PumpUntil([&] {
        mini->RefreshAccountInfo();
        return mini->AccountValue(1) == balance;
    }, kEventWaitMs)) << "balance shown: " << platform::Utf16ToUtf8(mini->AccountValue(1).view());
    // A watch-list of gold and silver (once the login has built its own): the quote list names
    // its products and shows the spread, ask less bid, in pips.
    ASSERT_EQ(zx.SetBlockItems(CZiXuan::DefaultBlockName(), {id, silver}), 0);
    mini->RefreshCustomProductList();
    CtrlDll::CGridCtrl2& grid = mini->Grid();
    ASSERT_TRUE(platform::PumpUntil([&] {
        return grid.GetRowCount() == 3 && grid.GetItemText(1, 3) == u"40.0" && grid.GetItemText(2, 3) == u"30.0";
    }, kEventWaitMs)) << grid.GetRowCount() << " rows, spreads " << platform::Utf16ToUtf8(grid.GetItemText(1, 3).view()) << " "
               << (grid.GetRowCount() > 2 ? platform::Utf16ToUtf8(grid.GetItemText(2, 3).view()) : std::string());
    EXPECT_EQ(platform::Utf16ToUtf8(grid.GetItemText(1, 0).view()), "Spot Gold");
    EXPECT_EQ(platform::Utf16ToUtf8(grid.GetItemText(2, 0).view()), "Spot Silver");
    platform::RenderWindowToPng(mini->GetSafeHwnd(), ArtefactFolder("minimode") + "/mini_en.png");
    mini->SendMessage(WM_MINI_BACK, 0, 0);
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_FALSE(IsMiniModeShown());
    EXPECT_FALSE(dlg->IsMiniMode());
}

}  // namespace
