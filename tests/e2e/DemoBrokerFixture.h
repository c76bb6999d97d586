// The demo broker's market feed and trading gateway on free loopback ports, with the program's
// market-data stores reset and a window registered for their notices; a test logs in through the
// headless start-up login. Below it, the same broker for the trade tests, and the trade tests with
// the program's own trade windows.
#pragma once

#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DemoAutoLogin.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "controls/SkinImages.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Sound.h"
#include "platform/Utf.h"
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
        auto clock = [start, shift = clockShift, held = clockHeld] {
            if (const std::int64_t second = held->load()) return second;
            return kMonday + shift->load() +
                   std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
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
        gopt.marketHours = marketHours;
        gopt.pageSize = pageSize;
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
            }, kEventWaitMs));
    }
    // Gold's trading-symbol record has arrived.
    bool WaitForGoldSymbol() {
        CTradeData* store = CTradeData::GetInstance();
        return platform::PumpUntil([&] { return store->FindProduct("101") && store->FindProduct("101")->symbol; }, kEventWaitMs);
    }
    // Orders pushed in the login's first server second count as loaded with the lists (a pushed
    // fill does not): trade after it.
    bool WaitPastFirstServerTime() {
        CTradeData* store = CTradeData::GetInstance();
        return platform::PumpUntil([&] { return gateway->Now() > store->m_nFirstServerTime; }, kEventWaitMs);
    }

    // Whether the session window is logged in with its lists loaded.
    bool SessionReady() const {
        return dlg->GetChannelState(0) == CS_LOGGEDIN && dlg->MainWindowShown() && dlg->PositionsLoaded() && dlg->OrdersLoaded();
    }
    std::uint32_t AccountId() const { return CTradeData::GetInstance()->m_Account.AccID; }

    // Gold's prices as the trade windows see them; false (and a failure) without them.
    static bool GoldQuote(std::int32_t product, TradeQuote& q) {
        const bool ok = tradesvc::GetQuote(product, q);
        EXPECT_TRUE(ok) << "no trade quote";
        return ok;
    }
    // A limit order of the lots on gold at the price, sent through the session as the order
    // window sends it (direction 1 buys); returns what was sent, its Seq the request's.
    KVZ3_DATA_ORDER SendLimitOrder(double lots, double price, std::uint8_t direction = 1) {
        CTradeData* store = CTradeData::GetInstance();
        KVZ3_DATA_ORDER o;
        o.UserID = store->m_LoginInfo.UserID;
        o.Direction = direction;
        o.Type = 2;
        o.Status = 1;
        o.Symbol = u"XAUUSD";
        o.Lots = lots;
        o.Price = price;
        o.Seq = CGoldTraderDlg::NextClientSeq();
        store->AddRequest(o.Seq, TRADE_REQ_PEND);
        dlg->GetSession()->PendOrder(0, o);
        return o;
    }
    // A buy limit at the factor of the bid (far under the market for 0.5); the id the store got for
    // it once listed, 0 when none came.
    std::uint32_t PlaceLimitOrder(double lots, double factor) {
        CTradeData* store = CTradeData::GetInstance();
        TradeQuote q;
        if (!GoldQuote(gold, q)) return 0;
        const std::size_t before = store->GetOrderCount();
        SendLimitOrder(lots, std::round(q.sell * factor));
        if (!platform::PumpUntil([&] { return store->GetOrderCount() == before + 1; }, kEventWaitMs)) return 0;
        std::uint32_t newest = 0;
        for (const auto& [id, order] : store->m_orders) newest = std::max(newest, id);
        return newest;
    }
    // A close of the lots of a position, sent through the session.
    void SendClose(std::uint32_t posId, double lots) {
        KVZ3_DATA_ORDER o;
        o.UserID = CTradeData::GetInstance()->m_LoginInfo.UserID;
        o.Type = 8;
        o.Status = 1;
        o.PositionID = posId;
        o.Symbol = u"XAUUSD";
        o.Lots = lots;
        o.Seq = CGoldTraderDlg::NextClientSeq();
        CTradeData::GetInstance()->AddRequest(o.Seq, TRADE_REQ_CLOSE);
        dlg->GetSession()->PendOrder(0, o);
    }
    // A gold position written straight into the broker's book for an account, opened at the
    // current price; the test logs in after it.
    _st_Data2_Pos HoldInBook(std::uint32_t account, std::uint8_t direction, double lots) {
        double bid = 0, ask = 0;
        EXPECT_TRUE(gateway->Quote("XAUUSD", gateway->Now(), bid, ask));
        _st_Data2_Pos p;
        p.id = gateway->Book().NextPositionId();
        p.AccountID = account;
        p.Direction = direction;
        p.Lots = lots;
        p.Symbol = u"XAUUSD";
        p.OpenPrice = direction == 1 ? ask : bid;
        p.OpenTime = gateway->Now();
        EXPECT_TRUE(gateway->Book().SavePosition(p));
        return p;
    }
    // The position with the highest id the store holds (the newest), empty when none.
    static _st_Data2_Pos NewestPosition() {
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        CTradeData::GetInstance()->CopyPositions(positions);
        return positions.empty() ? _st_Data2_Pos{} : positions.rbegin()->second;
    }
    // The positions and standing pending orders of the account, in the book and in the store.
    std::set<std::uint32_t> BookPositionIds(std::uint32_t account) const {
        std::set<std::uint32_t> ids;
        for (const _st_Data2_Pos& p : gateway->Book().Positions(account)) ids.insert(p.id);
        return ids;
    }
    std::set<std::uint32_t> BookOrderIds(std::uint32_t account) const {
        std::set<std::uint32_t> ids;
        for (const KVZ3_DATA_ORDER& o : gateway->Book().Orders(account))
            if ((o.Type == 2 || o.Type == 4) && (o.Status == 1 || o.Status == 3)) ids.insert(o.id);
        return ids;
    }
    static std::set<std::uint32_t> StorePositionIds() {
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        CTradeData::GetInstance()->CopyPositions(positions);
        std::set<std::uint32_t> ids;
        for (const auto& [id, p] : positions) ids.insert(id);
        return ids;
    }
    static std::set<std::uint32_t> StoreOrderIds() {
        std::set<std::uint32_t> ids;
        for (const auto& [id, o] : CTradeData::GetInstance()->m_orders) ids.insert(id);
        return ids;
    }

    // Where a test leaves its pictures: a folder of the run's artefacts.
    static std::string ArtefactFolder(const std::string& name) {
        const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(art ? art : "artefacts") + "/" + name;
        std::filesystem::create_directories(folder);
        return folder;
    }
    // The sounds our build draws beside the test program are the program's; what reaches the sound
    // device is recorded in the list.
    void UseProgramSounds(std::vector<std::string>& played) {
        std::filesystem::copy(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sound", dir.path() / "sound");
        platform::SetSoundHook([&played](const CString& path) { played.push_back(U8(path)); });
    }
    static std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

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
        platform::SetSoundHook(nullptr);
    }

    TempDir dir;
    std::unique_ptr<sim::FeedServer> feed;
    std::unique_ptr<sim::GatewayServer> gateway;
    std::unique_ptr<CDemoAutoLogin> login = std::make_unique<CDemoAutoLogin>();
    CGoldTraderDlg* dlg = nullptr;
    std::int32_t gold = 0;
    int savedLang = -1;
    // The broker keeps real market hours (its breaks enabled) when set before StartBroker.
    bool marketHours = false;
    // Records per list page the broker serves, when set before StartBroker.
    int pageSize = 8;
    // Seconds the broker's clock (feed and gateway) is moved on, as time passing would.
    std::shared_ptr<std::atomic<std::int64_t>> clockShift = std::make_shared<std::atomic<std::int64_t>>(0);
    // A second the broker's clock stands still at while it is set (0: the clock runs).
    std::shared_ptr<std::atomic<std::int64_t>> clockHeld = std::make_shared<std::atomic<std::int64_t>>(0);
};

// The program's own trade windows; message boxes are recorded and answered OK instead of waiting
// for a person.
class RecordingWindowHost : public CTradeWindowHost {
public:
    std::vector<std::string> messages;
    int ShowMessage(const CString& text, const CString&, UINT, bool) override {
        messages.push_back(platform::Utf16ToUtf8(text.view()));
        return IDOK;
    }
};

// The demo broker with the program's own trade windows (Host: the recording host or one built on
// it). LogInToWindows logs in with them in English and waits for gold's symbol; TearDown closes
// what the test left open.
template <class Host = RecordingWindowHost>
class DemoWindowsFixture : public DemoTradeFixture {
protected:
    void StartBrokerForWindows(unsigned seed) {
        RegisterSkinImages();
        StartBroker(seed);
    }
    void LogInToWindows() {
        ASSERT_NO_FATAL_FAILURE(LogIn(&host, 2));  // English
        ASSERT_TRUE(WaitForGoldSymbol());
    }
    // The stop-loss/take-profit window of a position, opened from its command; null unless shown.
    CDlgSettingStopLoseWin* OpenStopWindow(std::uint32_t positionId) {
        dlg->OpenDealWindowById(gold, positionId, 0);
        CDlgSettingStopLoseWin* stop = host.StopDlg();
        return stop && stop->IsWindowVisible() ? stop : nullptr;
    }
    // A gold buy of the lots by one click (the flash window reports it); the newest position.
    _st_Data2_Pos OpenByOneClick(double lots) {
        CTradeData* store = CTradeData::GetInstance();
        const std::size_t before = store->GetPositionCount();
        EXPECT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 100, lots));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending() && store->GetPositionCount() > before; },
                                        kEventWaitMs));
        return NewestPosition();
    }
    void TearDown() override {
        for (CWnd* w : std::initializer_list<CWnd*>{host.CloseDlg(), host.StopDlg(), host.FlashDlg(), host.OrderDlg()})
            if (w && w->GetSafeHwnd()) w->DestroyWindow();
        StopBroker();
    }

    Host host;
};
