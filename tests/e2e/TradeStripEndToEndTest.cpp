// The tick view's trade strip against the demo broker: logged in by the demo start-up login, the
// strip shows the product's live prices, and a click on its buy or sell button in the one-click
// modes opens a position of the lots in its lots edit; in confirmation mode the click opens the
// order window instead.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "TempDir.h"
#include "TradeStripHooks.h"
#include "chart/TradeWndEx.h"
#include "controls/SkinImages.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"
#include "views/FenbiView.h"

namespace {

// The trade windows as a recorder of the order windows asked for.
class Windows : public CNoTradeWindows {
public:
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void RefreshWebPages() override {}
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

class Page : public CWnd {
public:
    Page() {
        CreateEx(0, u"KvzStripPage", u"page", WS_POPUP, CRect(0, 0, 300, 600), nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~Page() override { DestroyWindow(); }
};

constexpr std::int64_t kMonday = 1767607200;  // a Monday, 10:00 UTC: the market is open

class TradeStripAgainstBroker : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        tessfeed::SetLogSink([](int, const char*) {});
        zpconnect::SetLogSink([](int, const char*) {});
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        const auto start = std::chrono::steady_clock::now();
        auto clock = [start] {
            return kMonday + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        };
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 11;
        opt.clock = clock;
        feed = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", feed->Port()));
        sim::GatewayOptions gopt;
        gopt.seed = 11;
        gopt.clock = clock;
        gateway = std::make_unique<sim::GatewayServer>(gopt);
        ASSERT_TRUE(gateway->Start());
        ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", gateway->Port()));
        ASSERT_TRUE(gateway->EnsureDemoLogin(dir.Utf8("config/demo/demoaccount.ini")));
        CData::GetInstance()->ClearData();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CData::GetInstance()->Init();
        CState::GetInstance()->m_bRunning = 1;
        CTradeEventText::GetInstance()->Clear();
        CTradeData::GetInstance()->ClearAll();
        CGoldTrade::GetInstance()->SetTradeWindows(&windows);
        InstallTradeStripActions();
        ASSERT_TRUE(login->Start());
        savedMode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
        savedNoShow = CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain;
        CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
        ASSERT_TRUE(dlg);
        gold = sim::PackProductId(sim::FindProductByCode("XAUUSD")->source);
        ASSERT_TRUE(platform::PumpUntil(
            [&] {
                return dlg->MainWindowShown() && CState::GetInstance()->m_nMarketState.load() == 3 &&
                       CData::GetInstance()->GetMarketData().HasQuote(gold) &&
                       CTradeData::GetInstance()->FindProduct(ProductIdToKey(gold)) != nullptr;
            },
            20000));
        CTradeData* store = CTradeData::GetInstance();
        ASSERT_TRUE(platform::PumpUntil([&] { return gateway->Now() > store->m_nFirstServerTime; }, 3000));
    }
    void TearDown() override {
        view.reset();
        page.reset();
        CTradeData::GetInstance()->m_TradeSetting.TradeMode = savedMode;
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = savedNoShow;
        login.reset();
        CTradeWndEx::Actions() = TradeStripActions{};
        CGoldTrade::GetInstance()->SetTradeWindows(nullptr);
        CDataInterface::GetInstance()->Stop();
        gateway->Stop();
        feed->Stop();
        platform::PumpPending();
        tessfeed::SetLogSink(nullptr);
        zpconnect::SetLogSink(nullptr);
        CTradeEventText::GetInstance()->Clear();
    }
    CTradeWndEx& Strip() { return view->GetTradeStrip(); }
    // A click as the screen delivers it: the pointer comes in, the button goes down and up.
    static void Click(CPriceButtonEx& b) {
        b.OnMouseEnter();
        b.OnLButtonDown(5, 5);
        b.OnLButtonUp(5, 5);
    }

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    std::unique_ptr<CDemoAutoLogin> login = std::make_unique<CDemoAutoLogin>();
    Windows windows;
    std::unique_ptr<Page> page;
    std::unique_ptr<CFenbiView> view;
    std::int32_t gold = 0;
    int savedMode = 0;
    int savedNoShow = 0;
};

TEST_F(TradeStripAgainstBroker, OneClickButtonsOpenPositionsOfTheLotsInTheEdit) {
    CTradeData* store = CTradeData::GetInstance();
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;  // the disclaimer was accepted before
    store->m_TradeSetting.TradeMode = TRADE_MODE_CONFIRM;
    page = std::make_unique<Page>();
    view = std::make_unique<CFenbiView>();
    ASSERT_TRUE(view->CreatePane(page.get(), 102, u"KvzFenbiView"));
    view->MoveWindow(CRect(0, 0, 300, 600));
    view->SetProduct(gold);
    // Live prices reach the buttons.
    ASSERT_TRUE(platform::PumpUntil([&] { return !Strip().BuyButton().m_strText.IsEmpty(); }, 5000));
    EXPECT_FALSE(Strip().LotsEdit().IsWindowEnabled()) << "confirmation mode greys the volume";

    // The toggle steps confirmation -> double click -> single click.
    Click(Strip().ModeToggle());
    EXPECT_EQ(store->m_TradeSetting.TradeMode, TRADE_MODE_DOUBLE);
    Click(Strip().ModeToggle());
    EXPECT_EQ(store->m_TradeSetting.TradeMode, TRADE_MODE_SINGLE);
    EXPECT_TRUE(Strip().LotsEdit().IsWindowEnabled());

    Strip().LotsEdit().SetWindowText(u"0.30");
    Click(Strip().BuyButton());
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, 10000));
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    store->CopyPositions(positions);
    EXPECT_EQ(positions.begin()->second.Direction, 1) << "bought";
    EXPECT_DOUBLE_EQ(positions.begin()->second.Lots, 0.3);

    // Double-click mode: a single click sends nothing, the double click one sell order.
    Click(Strip().ModeToggle());  // back to confirmation
    Click(Strip().ModeToggle());  // double click
    ASSERT_EQ(store->m_TradeSetting.TradeMode, TRADE_MODE_DOUBLE);
    Strip().LotsEdit().SetWindowText(u"0.10");
    CPriceButtonEx& sell = Strip().SellButton();
    sell.OnMouseEnter();
    sell.OnLButtonDown(5, 5);
    sell.OnLButtonUp(5, 5);
    sell.OnLButtonDblClk(5, 5);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 2; }, 10000));
    platform::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(store->GetPositionCount(), 2u) << "one order for the double click";
    store->CopyPositions(positions);
    int sells = 0;
    for (const auto& [id, p] : positions) sells += p.Direction == 2 && p.Lots == 0.1;
    EXPECT_EQ(sells, 1);
}

}  // namespace
