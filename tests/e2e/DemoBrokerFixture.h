// The demo broker's market feed and trading gateway on free loopback ports, with the program's
// market-data stores reset and a window registered for their notices; a test logs in through the
// headless start-up login.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "DemoAutoLogin.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "TempDir.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/WndTestUtil.h"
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
