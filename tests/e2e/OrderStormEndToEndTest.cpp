// Trading through faults, end to end against the demo broker: a send on a down trading link fails
// where the user sees it and leaves nothing waiting, and a seeded storm of orders, closes and
// cancels through the program's own session, with the gateway dropping the link and answering
// late, leaves every order in the broker's book at most once and the program's store equal to
// the book after the last login.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/GoldTrader/ZpSessionLink.h"
#include "TradeWindowHost.h"
#include "controls/SkinImages.h"
#include "lang/TextRes.h"
#include "outside/zpconnect/AckCmd.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/gateway/GatewayServer.h"

namespace {

class OrderStormE2E : public DemoWindowsFixture<> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(39));
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
        ASSERT_TRUE(WaitPastFirstServerTime());
    }
    bool LinkUp() const {
        auto* link = dynamic_cast<CZpSessionLink*>(dlg->GetSession());
        return link && link->Session().IsConnected(0);
    }
    // The session thread sees the link go before the window hears of it: wait for that alone.
    bool WaitLinkDown() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
        while (LinkUp()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }
    // After a drop the window counts down to its next attempt; the user presses "reconnect now"
    // (again only when a press has come to nothing).
    bool ReLogIn(int loginsAbove = -1) {
        auto pressed = std::chrono::steady_clock::time_point{};
        return platform::PumpUntil(
            [&] {
                if (SessionReady() && gateway->LoginsSeen() > loginsAbove) return true;
                const auto now = std::chrono::steady_clock::now();
                if (dlg->GetChannelState(0) == CS_IDLE && !LinkUp() && now - pressed > std::chrono::seconds(2)) {
                    pressed = now;
                    ::PostMessageW(dlg->GetSafeHwnd(), WM_TRADE_RECONNECT_NOW, 0, 0);
                }
                return false;
            },
            40000);
    }
};

TEST_F(OrderStormE2E, OrdersOnADownLinkFailVisiblyAndNothingWaitsForThem) {
    CTradeData* store = CTradeData::GetInstance();
    CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible()) << ::testing::PrintToString(host.messages);
    w->m_editVolume.SetWindowText(u"0.10");
    const std::size_t requests = store->GetRequestCount();
    const int ordersSeen = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    const int logins = gateway->LoginsSeen();

    // The broker goes away; the window has not heard of it yet when the user sends.
    gateway->Stop();
    ASSERT_TRUE(WaitLinkDown());
    w->OnSend();
    EXPECT_NE(w->GetSendState(), CDlgOdd::SEND_SENDING);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), U8(LANG_TEXT(10697)));
    EXPECT_EQ(store->GetRequestCount(), requests);

    // One click on the same down link: refused, and the status window says why.
    EXPECT_FALSE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    EXPECT_EQ(store->GetRequestCount(), requests);
    CDlgFlashTradeShow* flash = host.FlashDlg();
    ASSERT_TRUE(flash);
    EXPECT_FALSE(flash->IsSending());
    EXPECT_EQ(flash->GetResultCode(), CDlgFlashTradeShow::kNotSentResult);
    const std::vector<CString> lines = flash->ViewLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(U8(lines[1]), U8(LANG_TEXT(10697)));
    {
        const std::string folder = ArtefactFolder("storm");
        platform::RenderWindowToPng(flash->GetSafeHwnd(), folder + "/flash_not_sent_en.png");
        CTextRes::GetInstance()->SetLangType(3);  // Vietnamese, the longest text
        platform::RenderWindowToPng(flash->GetSafeHwnd(), folder + "/flash_not_sent_vi.png");
        CTextRes::GetInstance()->SetLangType(2);
    }

    // The broker is back on its port: after the login an order goes through, once.
    ASSERT_TRUE(gateway->Start());
    ASSERT_TRUE(ReLogIn(logins));
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), ordersSeen);
    if (w->GetSafeHwnd() && w->IsWindowVisible()) w->DestroyWindow();
    ASSERT_TRUE(WaitForGoldSymbol());
    ASSERT_TRUE(WaitPastFirstServerTime());
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), ordersSeen + 1);
    EXPECT_EQ(gateway->Book().Positions(AccountId()).size(), 1u);
    EXPECT_EQ(store->GetRequestCount(), requests);
}

// A close whose link drops while the broker holds it, carried out by the broker only after the
// next login's lists still showed the position: the program ends with the broker's truth, the
// position gone and its closing deal in the history, and keeps it through one more reload.
TEST_F(OrderStormE2E, ACloseLostInADropAndCarriedOutAfterTheNextListsEndsInTheBrokersTruth) {
    CTradeData* store = CTradeData::GetInstance();
    const std::uint32_t account = AccountId();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    const _st_Data2_Pos pos = NewestPosition();
    if (host.FlashDlg()) host.FlashDlg()->ShowWindow(SW_HIDE);
    auto closingDeals = [&] {
        int n = 0;
        for (const KVZ3_DATA_DEAL* d : store->m_dealList) n += d->PositionID == pos.id && d->Action != 1;
        return n;
    };

    // The close reaches the broker, which holds it; the link drops before any answer.
    gateway->HoldOpenConnections();
    const int closes = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    SendClose(pos.id, pos.Lots);
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == closes + 1; }, kEventWaitMs));
    int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(WaitLinkDown());
    ASSERT_TRUE(ReLogIn(logins));
    EXPECT_TRUE(platform::PumpUntil([&] { return StorePositionIds() == std::set<std::uint32_t>{pos.id}; }, kEventWaitMs))
        << "the lists after the login show the position still open: " << ::testing::PrintToString(StorePositionIds());
    EXPECT_EQ(BookPositionIds(account), std::set<std::uint32_t>{pos.id});

    // The broker carries the close out now: its answers reach the new session.
    gateway->ReleaseHeld();
    ASSERT_TRUE(platform::PumpUntil([&] { return BookPositionIds(account).empty(); }, kEventWaitMs)) << "the held close was carried out";
    EXPECT_TRUE(platform::PumpUntil([&] { return StorePositionIds().empty() && closingDeals() == 1; }, kEventWaitMs))
        << "positions " << ::testing::PrintToString(StorePositionIds()) << ", closing deals " << closingDeals();
    sim::GatewayAccount held;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, held));
    EXPECT_TRUE(platform::PumpUntil([&] { return std::fabs(store->m_Account.Balance - held.balance) < 0.005; }, kEventWaitMs))
        << store->m_Account.Balance << " vs " << held.balance;

    // One more drop: the reload's lists agree, the deal is there once.
    logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(WaitLinkDown());
    ASSERT_TRUE(ReLogIn(logins));
    EXPECT_TRUE(platform::PumpUntil([&] { return StorePositionIds().empty() && closingDeals() == 1; }, kEventWaitMs))
        << "positions " << ::testing::PrintToString(StorePositionIds()) << ", closing deals " << closingDeals();
    EXPECT_EQ(store->GetRequestCount(), 0u) << "nothing waits for the lost answer";
}

// One request of the storm: its tag travels in the order's comment into the broker's records.
struct StormRequest {
    std::uint32_t seq = 0;
    std::string tag;
    int kind = 0;  // 0 market, 1 pending, 2 close, 3 cancel
    bool sent = false;
    bool answered = false;
    std::uint32_t target = 0;  // the position closed or the order cancelled
};

TEST_F(OrderStormE2E, AStormOfOrdersThroughDropsAndLateAnswersLandsOnceAndTheStoreMatchesTheBook) {
    // CI runs 120; KVZ3_STORM_REQUESTS asks for a longer storm of the same kind.
    const char* wanted = std::getenv("KVZ3_STORM_REQUESTS");
    const int kRequests = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : 120;
    CTradeData* store = CTradeData::GetInstance();
    std::mt19937 rng(39);
    std::vector<StormRequest> storm;
    std::set<std::uint32_t> everHeld;  // positions and orders this account held at some point
    int drops = 0, delayed = 0, refusedOnDownLink = 0, lagging = 0;
    const std::uint32_t account = AccountId();
    std::ostringstream stale;
    std::set<std::uint32_t> inFlight;  // targets of closes and cancels whose answer a drop took

    for (int i = 0; i < kRequests; ++i) {
        // A gone link: let the window hear of it, then log in again.
        if (!LinkUp()) {
            ASSERT_TRUE(platform::PumpUntil([&] { return !SessionReady(); }, kEventWaitMs)) << "request " << i;
        }
        if (!SessionReady()) {
            ASSERT_TRUE(ReLogIn()) << "request " << i;
        }
        StormRequest r;
        r.seq = CGoldTraderDlg::NextClientSeq();
        r.tag = "storm-" + std::to_string(i);
        const int roll = static_cast<int>(rng() % 10);
        KVZ3_DATA_ORDER o;
        o.UserID = store->m_LoginInfo.UserID;
        o.AccountID = account;
        o.Symbol = u"XAUUSD";
        o.Seq = r.seq;
        o.Comment = CString(platform::Utf8ToUtf16(r.tag).c_str());
        o.Flag = 1;
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        store->CopyPositions(positions);
        for (const auto& [id, p] : positions) everHeld.insert(id);
        if (roll >= 7 && !positions.empty()) {
            auto it = positions.begin();
            std::advance(it, static_cast<long>(rng() % positions.size()));
            r.kind = 2;
            r.target = it->first;
            o.Type = 8;
            o.Status = 1;
            o.PositionID = it->first;
            o.Lots = it->second.Lots;
            o.Direction = it->second.Direction == 1 ? 2 : 1;
        } else if (roll == 6 && store->GetOrderCount() > 0) {
            r.kind = 3;
            auto it = store->m_orders.begin();
            std::advance(it, static_cast<long>(rng() % store->m_orders.size()));
            r.target = it->first;
        } else if (roll >= 4) {
            TradeQuote q;
            ASSERT_TRUE(tradesvc::GetQuote(gold, q));
            r.kind = 1;
            o.Type = 2;
            o.Status = 1;
            o.Direction = 1;
            o.Lots = 0.01;
            o.Price = std::round(q.sell * 0.5);
            o.Flag = 2;
        } else {
            r.kind = 0;
            o.Type = 1;
            o.Status = 1;
            o.Direction = static_cast<std::uint8_t>(1 + rng() % 2);
            o.Lots = 0.01;
        }
        // A close or cancel only for what the account holds in the book now: the store shows no stale
        // id. An earlier request for the same target lost in a drop may still be carried out by the
        // broker after the next login's lists: that target is the broker's race, not a stale id. A
        // target the book no longer holds at all (closed or filled by a late answer the store has
        // not heard of yet) is the store lagging the broker, which refuses it: counted, not a fault.
        const bool raced = inFlight.count(r.target) != 0;
        if (r.kind == 2 && !raced) {
            _st_Data2_Pos inBook;
            if (!gateway->Book().FindPosition(r.target, inBook)) {
                ++lagging;
            } else if (inBook.AccountID != account) {
                stale << r.tag << ": close of position " << r.target << " the book holds for another account\n";
            }
        } else if (r.kind == 3 && !raced) {
            KVZ3_DATA_ORDER inBook;
            if (!gateway->Book().FindOrder(r.target, inBook)) {
                ++lagging;
            } else if (inBook.AccountID != account) {
                stale << r.tag << ": cancel of order " << r.target << " the book holds for another account\n";
            }
        }
        // Faults, seeded: some answers come late, some links go while a request is on the way.
        const int fault = static_cast<int>(rng() % 12);
        if (fault == 0) {
            gateway->SetDelay(1500);
            ++delayed;
        }
        store->AddRequest(r.seq, r.kind == 3 ? TRADE_REQ_CANCEL : r.kind == 2 ? TRADE_REQ_CLOSE : r.kind == 1 ? TRADE_REQ_PEND : TRADE_REQ_MARKET);
        if (r.kind == 3) r.sent = dlg->GetSession()->CancelOrder(r.target, o.UserID, r.seq, store->GetOrderOwner());
        else r.sent = dlg->GetSession()->PendOrder(0, o);
        if (!r.sent) {
            store->RemoveRequest(r.seq);
            ++refusedOnDownLink;
        }
        if (fault == 1 || (fault == 0 && rng() % 2)) {
            gateway->DropAll();
            ++drops;
            // A click before the window has heard of the drop finds the link down and is refused.
            ASSERT_TRUE(WaitLinkDown());
            const std::size_t before = store->GetRequestCount();
            if (!CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.01)) ++refusedOnDownLink;
            else ADD_FAILURE() << r.tag << ": a one-click order on a down link was reported as sent";
            EXPECT_EQ(store->GetRequestCount(), before) << r.tag;
        }
        if (r.sent) {
            r.answered = platform::PumpUntil([&] { return !store->FindRequest(r.seq) || !LinkUp(); }, kEventWaitMs) && !store->FindRequest(r.seq);
        }
        gateway->SetDelay(0);
        if (r.sent && !r.answered && (r.kind == 2 || r.kind == 3)) inFlight.insert(r.target);
        storm.push_back(r);
    }
    // A last drop; the last login's lists are checked against the book.
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ++drops;
    ASSERT_TRUE(WaitLinkDown());
    ASSERT_TRUE(ReLogIn(logins));
    EXPECT_EQ(stale.str(), "");

    // Every tag is in the broker's records at most once; an answered market or pending order once.
    std::map<std::string, int> opened;  // tag -> deals that opened a position from it
    for (const KVZ3_DATA_DEAL& d : gateway->Book().DealsSince(account, 0))
        if (d.Action == 1) ++opened[U8(d.Comment)];
    std::map<std::string, int> standing;
    for (const KVZ3_DATA_ORDER& o : gateway->Book().Orders(0)) ++standing[U8(o.Comment)];
    std::ostringstream faults;
    for (const StormRequest& r : storm) {
        if (r.kind == 0) {
            const int n = opened[r.tag];
            if (n > 1 || (r.answered && n != 1) || (!r.sent && n != 0))
                faults << r.tag << " (seq " << r.seq << "): " << n << " opening deals, sent " << r.sent << ", answered " << r.answered << "\n";
        } else if (r.kind == 1) {
            const int n = standing[r.tag];
            if (n > 1 || (!r.sent && n != 0))
                faults << r.tag << " (seq " << r.seq << "): " << n << " book orders, sent " << r.sent << "\n";
        }
    }
    for (const auto& [tag, n] : opened)
        if (n > 1) faults << tag << ": opened " << n << " times\n";
    EXPECT_EQ(faults.str(), "");

    // No close or cancel went for something of another account or something the account never held.
    const std::vector<KVZ3_DATA_ORDER> received = gateway->ReceivedOrders();
    for (const KVZ3_DATA_ORDER& o : received) {
        if (o.Type != 8) continue;
        EXPECT_EQ(o.AccountID, account) << "close of position " << o.PositionID;
        EXPECT_TRUE(everHeld.count(o.PositionID)) << "close of position " << o.PositionID << " the account never held";
    }

    // The store after the last login is the book: the same positions and orders, the same balance.
    const std::set<std::uint32_t> bookPositions = BookPositionIds(account), bookOrders = BookOrderIds(account);
    std::set<std::uint32_t> storePositions, storeOrders;
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            storePositions = StorePositionIds();
            storeOrders = StoreOrderIds();
            return storePositions == bookPositions && storeOrders == bookOrders;
        }, kEventWaitMs))
        << "positions " << ::testing::PrintToString(storePositions) << " vs book " << ::testing::PrintToString(bookPositions)
        << ", orders " << ::testing::PrintToString(storeOrders) << " vs book " << ::testing::PrintToString(bookOrders);
    sim::GatewayAccount held;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, held));
    EXPECT_TRUE(platform::PumpUntil([&] { return std::fabs(store->m_Account.Balance - held.balance) < 0.005; }, kEventWaitMs))
        << store->m_Account.Balance << " vs " << held.balance;
    // The margin the account shows and the lots the store totals per product are the book's.
    double bookMargin = 0, bookLots = 0;
    for (const _st_Data2_Pos& p : gateway->Book().Positions(account)) {
        bookMargin += p.Margin;
        bookLots += p.Lots;
    }
    EXPECT_TRUE(platform::PumpUntil([&] { return std::fabs(store->m_Account.Margin - bookMargin) < 0.005; }, kEventWaitMs))
        << store->m_Account.Margin << " vs " << bookMargin;
    EXPECT_NEAR(store->GetTotalProfit(), bookLots, 1e-6) << "lots the store totals over its products";
    // The floating profit the program shows is the book's positions valued at the program's last
    // prices, read in the same moment (the broker's prices move on between two reads): a buy
    // closes at the bid, a sell at the ask, each position's figure in cents.
    const sim::SimProduct* xau = sim::FindProductByCode("XAUUSD");
    ASSERT_TRUE(xau);
    double shown = 0, bookFloating = 0;
    const std::vector<_st_Data2_Pos> finalPositions = gateway->Book().Positions(account);
    EXPECT_TRUE(platform::PumpUntil(
        [&] {
            const TradeProductEntry* e = store->FindSymbolEntry("XAUUSD");
            if (!e || e->buy == 0 || e->sell == 0) return false;
            bookFloating = 0;
            for (const _st_Data2_Pos& p : finalPositions) {
                const double move = p.Direction == 1 ? e->sell - p.OpenPrice : p.OpenPrice - e->buy;
                bookFloating += std::round(move * p.Lots * xau->contractSize * 100) / 100;
            }
            shown = dlg->GetFloatingProfitTotal();
            return std::fabs(shown - bookFloating) < 0.005 + 0.01 * static_cast<double>(finalPositions.size());
        }, kEventWaitMs))
        << "floating profit " << shown << " vs the book's " << bookFloating << " over " << finalPositions.size() << " positions";
    EXPECT_GE(drops, 3) << "the storm should see the link go a few times";
    int answered[4] = {0, 0, 0, 0};
    for (const StormRequest& r : storm) answered[r.kind] += r.answered;
    std::printf("storm: %d requests (answered: %d market, %d pending, %d closes, %d cancels), %d drops, %d late answers, "
                "%d refused on a down link, %d aimed at what the broker had already ended\n",
                kRequests, answered[0], answered[1], answered[2], answered[3], drops, delayed, refusedOnDownLink, lagging);
    EXPECT_GT(answered[0] * answered[1] * answered[2] * answered[3], 0) << "every kind of request went through";
}

}  // namespace
