// Mini mode against the demo broker: after a login the compact window shows the account's
// balance from the gateway and hands the screen back to the main window.
#include "DemoBrokerFixture.h"

#include "MiniModeHost.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/DlgSpecifications.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/Menu.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"

namespace {

// Fixture that runs the demo broker for the test. TearDown destroys the mini window while the
// broker is still up, and releases the CDorvane instance only after StopBroker.
class MiniModeAgainstBroker : public DemoTradeFixture {
protected:
    // A fatal failure inside StartBroker returns only from that call; the macro passes it on, so
    // the test body is not run without a broker.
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
    // The front symbol is taken to be gold: row 1 of the quote list is later expected to read
    // "Spot Gold".
    const std::int32_t id = ProductKeyToId(platform::Utf16ToUtf8(symbol.Source.view()));
    const CString block = CTextRes::GetInstance()->LoadStringW(11985, 1);
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (!zx.BlockExists(block)) zx.AddBlock(CZiXuan::DefaultBlockName());
    const std::int32_t silver = ProductKeyToId("102");
    // The product's quote has come from the feed.
    ASSERT_TRUE(platform::PumpUntil([&] {
        // A found record is not enough; the sell price must be above zero before the test goes on.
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
    // The balance is compared as text, so the expected value needs the window's two decimals:
    // 10000 becomes "10000.00".
    balance.Format(u"%.2f", RoundPrice(2, account.balance));
    ASSERT_TRUE(platform::PumpUntil([&] {
        // Each poll refreshes the account rows itself, so the wait does not depend on the window's
        // own refreshing.
        mini->RefreshAccountInfo();
        return mini->AccountValue(1) == balance;
    }, kEventWaitMs)) << "balance shown: " << platform::Utf16ToUtf8(mini->AccountValue(1).view());
    // A watch-list of gold and silver (once the login has built its own): the quote list names
    // its products and shows the spread, ask less bid, in pips.
    ASSERT_EQ(zx.SetBlockItems(CZiXuan::DefaultBlockName(), {id, silver}), 0);
    mini->RefreshCustomProductList();
    CtrlDll::CGridCtrl2& grid = mini->Grid();
    ASSERT_TRUE(platform::PumpUntil([&] {
        // Three rows are the header, gold and silver. The count is tested first, so row 2 is not
        // read before it exists.
        return grid.GetRowCount() == 3 && grid.GetItemText(1, 3) == u"40.0" && grid.GetItemText(2, 3) == u"30.0";
    }, kEventWaitMs)) << grid.GetRowCount() << " rows, spreads " << platform::Utf16ToUtf8(grid.GetItemText(1, 3).view()) << " "
               << (grid.GetRowCount() > 2 ? platform::Utf16ToUtf8(grid.GetItemText(2, 3).view()) : std::string());
    EXPECT_EQ(platform::Utf16ToUtf8(grid.GetItemText(1, 0).view()), "Spot Gold");
    EXPECT_EQ(platform::Utf16ToUtf8(grid.GetItemText(2, 0).view()), "Spot Silver");
    platform::RenderWindowToPng(mini->GetSafeHwnd(), ArtefactFolder("minimode") + "/mini_en.png");
    // SendMessage returns only after the window has handled the message, so the checks below need
    // no waiting.
    mini->SendMessage(WM_MINI_BACK, 0, 0);
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_FALSE(IsMiniModeShown());
    EXPECT_FALSE(dlg->IsMiniMode());
}

// A product's contract terms opened from the mini window's quote list with the mouse, against
// the broker with and without real market hours: each weekday's trading time is what the
// broker's breaks leave (the whole week when it trades at any hour), shown in the user's zone,
// and the settlement time is the end of the broker's trading day (18:00 UTC).
class ProductSheetAgainstBroker : public DemoTradeFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Set before StartBroker, so the choice of market hours is in place when the broker
        // starts.
        marketHours = GetParam();
        // Saved before the first step that can fail, because TearDown runs even after a failed
        // SetUp and puts this value back.
        savedZone = CurrentUserTimeZone();
        ASSERT_NO_FATAL_FAILURE(StartBroker(31));
    }
    void TearDown() override {
        // Both hooks capture locals of the test body by reference, and those are gone by now, so
        // the hooks are cleared before the windows and the broker are taken down.
        DialogShowHook<CDlgSpecifications>::Set(nullptr);
        platform::SetPopupMenuHook(nullptr);
        CDlgMiniMode::Destroy();
        StopBroker();
        SetUserTimeZone(savedZone);
        CDorvane::ReleaseInstance();
        platform::SetAppDirOverride(CString());
    }
    int savedZone = 0;
};

TEST_P(ProductSheetAgainstBroker, TradingAndSettlementTimesComeFromTheBroker) {
    ASSERT_TRUE(login->Start());
    dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->SymbolsLoaded() && dlg->MainWindowShown() && dlg->DealsLoaded(); }, kEventWaitMs));
    ASSERT_TRUE(platform::PumpUntil([&] {
        QuoteRecord q;
        return CData::GetInstance()->GetMarketData().GetOneMarket(gold, &q, nullptr, false) && q.quote.sell > 0;
    }, kEventWaitMs));
    savedLang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(2);
    // At UTC+8 the broker's 18:00 UTC falls on the next local day, so a sheet left in UTC would
    // not match the expected rows.
    SetUserTimeZone(8);

    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (!zx.BlockExists(CZiXuan::DefaultBlockName())) zx.AddBlock(CZiXuan::DefaultBlockName());
    ASSERT_EQ(zx.SetBlockItems(CZiXuan::DefaultBlockName(), {gold}), 0);
    InstallMiniModeHooks();
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    mini->RefreshCustomProductList();
    CtrlDll::CGridCtrl2& grid = mini->Grid();
    ASSERT_TRUE(platform::PumpUntil([&] { return grid.GetRowCount() == 2; }, kEventWaitMs));

    bool offered = false;
    // Answers the popup menu in the user's place: 4002 picks the contract terms, 0 picks nothing.
    platform::SetPopupMenuHook([&](HMENU menu) -> UINT {
        const UINT state = GetMenuState(menu, 4002, MF_BYCOMMAND);
        // GetMenuState gives -1 for a command the menu does not have, so the item counts as
        // offered only when it is present and not greyed.
        offered = state != static_cast<UINT>(-1) && !(state & MF_GRAYED);
        return offered ? 4002u : 0u;
    });
    std::vector<std::pair<CString, CString>> rows;
    // The rows are copied out because the sheet is closed here, before they are checked; EndDialog
    // closes it without a user.
    DialogShowHook<CDlgSpecifications>::Set([&](CDlgSpecifications& sheet) {
        rows = sheet.Rows();
        platform::RenderWindowToPng(sheet.GetSafeHwnd(), ArtefactFolder("minimode") + (GetParam() ? "/sheet_hours.png" : "/sheet_always.png"));
        sheet.EndDialog(IDOK);
    });
    CRect cell;
    // Row 0 is the header, so row 1 is gold, the only product in the list.
    ASSERT_TRUE(grid.GetCellRect(1, 1, &cell));
    const POINT at{cell.CenterPoint().x, cell.CenterPoint().y};
    // The flags name the buttons held after the event: the right button on the press, none on the
    // release.
    platform::testinput::SendMouse(grid.GetSafeHwnd(), platform::testinput::Mouse::Press, platform::testinput::Button::Right, at, MK_RBUTTON);
    platform::testinput::SendMouse(grid.GetSafeHwnd(), platform::testinput::Mouse::Release, platform::testinput::Button::Right, at, 0);
    ASSERT_TRUE(offered) << "the contract terms are offered for gold";
    ASSERT_FALSE(rows.empty()) << "the contract terms dialog showed";

    // The broker's week at +8: it trades from Sunday 18:00 to Friday 18:00 UTC with real hours.
    const char* always[7] = {"00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. "};
    // Index 0 is Sunday. Sunday 18:00 UTC is Monday 02:00 at +8, so Sunday is empty and Monday
    // starts at 02:00; Friday 18:00 UTC is Saturday 02:00, where the week ends.
    const char* hours[7] = {"", "02:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-24:00. ", "00:00-02:00. "};
    const char** expect = GetParam() ? hours : always;
    // rows.size() stands for "not found": if no row has the heading, first + 8 exceeds the size
    // and the assertion below stops the test before any row is indexed.
    std::size_t first = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == LANG_TEXT(13483)) first = i;
    ASSERT_LE(first + 8, rows.size()) << "seven trading-time rows and the settlement row";
    // Each day's text begins with its weekday label, text 26804 + 4 * d: 26804 for Sunday, 26828
    // for Saturday. A day without trading is just the label and a colon.
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(U8(rows[first + static_cast<std::size_t>(d)].second), U8(LANG_TEXT(static_cast<UINT>(26804 + 4 * d))) + ":" + expect[d]) << d;
    EXPECT_EQ(U8(rows[first + 7].first), U8(LANG_TEXT(13479)));
    // 18 + 8 = 26, which is 02:00 on the following day.
    EXPECT_EQ(U8(rows[first + 7].second), "02:00:00") << "18:00 UTC at +8";
}

// Bool() runs the test with false and then true; the lambda names the two runs AnyHour and
// MarketHours in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(Hours, ProductSheetAgainstBroker, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MarketHours" : "AnyHour"; });

}  // namespace
