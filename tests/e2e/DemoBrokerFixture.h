// The demo broker's market feed and trading gateway on free loopback ports, with the program's
// market-data stores reset and a window registered for their notices; a test logs in through the
// headless start-up login. Below it, the same broker for the trade tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "TempDir.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/WndTestUtil.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

class DemoBrokerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tessfeed::SetLogSink([](int, const char*) {});
        zpconnect::SetLogSink([](int, const char*) {});
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "config/demo");
        sim::FeedOptions opt;
        opt.pushIntervalMs = 50;
        opt.seed = 11;
        feed = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", feed->Port()));
        gateway = std::make_unique<sim::GatewayServer>(sim::GatewayOptions{});  // accounts in memory
        ASSERT_TRUE(gateway->Start());
        ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", gateway->Port()));
        CData::GetInstance()->ClearData();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CData::GetInstance()->Init();
        CState::GetInstance()->m_bRunning = 1;
        ASSERT_TRUE(wnd.CreatePopup());
        wnd.Watch({WM_DATA_UPDATE});
        CData::GetInstance()->GetMarketData().AddWnd(wnd.GetSafeHwnd());
    }
    void TearDown() override {
        login.reset();
        CDataInterface::GetInstance()->Stop();
        CData::GetInstance()->GetMarketData().RemoveWnd(wnd.GetSafeHwnd());
        wnd.DestroyWindow();
        gateway->Stop();
        feed->Stop();
        SettleQueue();
        tessfeed::SetLogSink(nullptr);
        zpconnect::SetLogSink(nullptr);
    }
    int ProductNotices() const {
        int n = 0;
        for (const Seen& s : wnd.seen) n += s.msg == WM_DATA_UPDATE && s.w == static_cast<WPARAM>(DU_PRODUCT);
        return n;
    }

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    RecordingWnd wnd;
    std::unique_ptr<CDemoAutoLogin> login = std::make_unique<CDemoAutoLogin>();
};

// The demo broker on one clock that starts on a trading Monday, its configuration written into a
// temporary program folder and the program's market and trade stores emptied. LogIn starts the
// headless login with the given trade windows and waits until the session window is up and the
// feed quotes gold.
class DemoTradeFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kMonday = 1767607200;  // a Monday, 10:00 UTC: the market is open

    void StartBroker(unsigned seed) {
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
        opt.seed = seed;
        opt.clock = clock;
        feed = std::make_unique<sim::FeedServer>(opt);
        ASSERT_TRUE(feed->Start());
        ASSERT_TRUE(sim::WriteTessfeedConfig(dir.path().string(), "127.0.0.1", feed->Port()));
        sim::GatewayOptions gopt;
        gopt.seed = seed;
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
        CTradeData::GetInstance()->ClearAll();  // the process-wide store outlives each test's session
        gold = sim::PackProductId(sim::FindProductByCode("XAUUSD")->source);
    }

    // lang: the interface language the test reads its texts in (-1 keeps the current one).
    void LogIn(ITradeWindows* windows, int lang = -1) {
        CGoldTrade::GetInstance()->SetTradeWindows(windows);
        ASSERT_TRUE(login->Start());
        if (lang >= 0) {
            savedLang = CTextRes::GetInstance()->GetLangType();
            CTextRes::GetInstance()->SetLangType(lang);
        }
        dlg = CGoldTrade::GetInstance()->GetTraderDlg();
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(platform::PumpUntil(
            [&] {
                return dlg->MainWindowShown() && CState::GetInstance()->m_nMarketState.load() == 3 &&
                       CData::GetInstance()->GetMarketData().HasQuote(gold);
            },
            20000));
    }
    // Gold's trading-symbol record has arrived.
    bool WaitForGoldSymbol() {
        CTradeData* store = CTradeData::GetInstance();
        return platform::PumpUntil([&] { return store->FindProduct("101") && store->FindProduct("101")->symbol; }, 20000);
    }
    // Deals in the login's first server second count as loaded with the lists: trade after it.
    bool WaitPastFirstServerTime() {
        CTradeData* store = CTradeData::GetInstance();
        return platform::PumpUntil([&] { return gateway->Now() > store->m_nFirstServerTime; }, 3000);
    }

    void StopBroker() {
        login.reset();
        CGoldTrade::GetInstance()->SetTradeWindows(nullptr);
        CDataInterface::GetInstance()->Stop();
        if (gateway) gateway->Stop();
        if (feed) feed->Stop();
        platform::PumpPending();
        tessfeed::SetLogSink(nullptr);
        zpconnect::SetLogSink(nullptr);
        CTradeEventText::GetInstance()->Clear();
        if (savedLang >= 0) CTextRes::GetInstance()->SetLangType(savedLang);
    }

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    std::unique_ptr<CDemoAutoLogin> login = std::make_unique<CDemoAutoLogin>();
    CGoldTraderDlg* dlg = nullptr;
    std::int32_t gold = 0;
    int savedLang = -1;
};
