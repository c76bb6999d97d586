// The trade panel against the demo broker: after every step (log in, buy, place and cancel a
// pending order, close, a dropped and regained gateway, the day's settlement, an account switch)
// each list shows exactly what the gateway holds for the account, no row twice and none missing.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "lang/TextRes.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

class TradePanelAgainstBroker : public DemoTradeFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBroker(17));
        panel = CGoldTrade::GetInstance()->GetWindowHost().EnsurePanel(nullptr);
        ASSERT_TRUE(panel);
        panel->ClearPanel();  // the program-wide panel outlives each test's session
        panel->ShowWindow(SW_SHOW);
    }
    void TearDown() override { StopBroker(); }
    CGoldTraderDlg* LogIn() {
        if (!login->Start()) return nullptr;
        dlg = CGoldTrade::GetInstance()->GetTraderDlg();
        if (!dlg) return nullptr;
        if (!platform::PumpUntil([&] { return Ready(); }, kEventWaitMs)) return nullptr;
        return WaitPastFirstServerTime() ? dlg : nullptr;
    }
    bool Ready() const { return SessionReady() && CData::GetInstance()->GetMarketData().HasQuote(gold); }

    // Ids in a column of a panel list, each once; a doubled id is reported.
    std::multiset<std::string> Column(UINT grid, int col) const {
        std::multiset<std::string> ids;
        for (int r = 1; r <= panel->GetDataRowCount(grid); ++r) ids.insert(U8(panel->GetCellText(grid, r, col)));
        return ids;
    }
    static std::multiset<std::string> Texts(const std::set<std::uint32_t>& ids) {
        std::multiset<std::string> out;
        for (std::uint32_t id : ids) out.insert(std::to_string(id));
        return out;
    }
    std::multiset<std::string> BrokerPositions() const { return Texts(BookPositionIds(AccountId())); }
    std::multiset<std::string> BrokerOrders() const { return Texts(BookOrderIds(AccountId())); }
    // Waits until the positions and pending-orders lists show the broker's book.
    ::testing::AssertionResult ShowsTheBook(const char* step) {
        const bool same = platform::PumpUntil(
            [&] {
                return Column(CDlgIndent::ID_CHICANG, 11) == BrokerPositions() &&
                       Column(CDlgIndent::ID_GUADAN, 9) == BrokerOrders();
            }, kEventWaitMs);
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << step << ": positions " << ::testing::PrintToString(Column(CDlgIndent::ID_CHICANG, 11))
                                             << " vs " << ::testing::PrintToString(BrokerPositions()) << ", orders "
                                             << ::testing::PrintToString(Column(CDlgIndent::ID_GUADAN, 9)) << " vs "
                                             << ::testing::PrintToString(BrokerOrders());
    }

    // Pixels of the title notice's colour where the notice is written, as a person would see them.
    int NoticeInk() const {
        platform::WindowImage image;
        if (!platform::RenderWindow(panel->GetSafeHwnd(), image)) return -1;
        const CRect area = panel->GetTopStrip()->NoticeRect();
        const COLORREF want = CDlgIndent::kLinkNoticeColour;
        int ink = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF c = image.Pixel(x, y);
                ink += std::abs(GetRValue(c) - GetRValue(want)) + std::abs(GetGValue(c) - GetGValue(want)) +
                           std::abs(GetBValue(c) - GetBValue(want)) < 60;
            }
        return ink;
    }
    CDlgIndent* panel = nullptr;
};

TEST_F(TradePanelAgainstBroker, EveryListFollowsTheGatewayThroughTradesADropAndASettlement) {
    // A position and a pending order the account already holds at login.
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    const _st_Data2_Pos held = HoldInBook(account.accountId, 2, 0.5);

    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(ShowsTheBook("login"));
    CTradeData* store = CTradeData::GetInstance();
    // The held position is priced from the feed and the account row shows the balance.
    const int heldRow = panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(std::to_string(held.id)));
    ASSERT_GT(heldRow, 0);
    EXPECT_TRUE(platform::PumpUntil([&] { return !panel->GetCellText(CDlgIndent::ID_CHICANG, heldRow, 4).IsEmpty(); }, kEventWaitMs));
    CString balance;
    balance.Format(u"%.2f", store->m_Account.Balance);
    EXPECT_TRUE(platform::PumpUntil([&] { return panel->GetAccountValue(1) == balance; }, kEventWaitMs))
        << U8(panel->GetAccountValue(1)) << " vs " << U8(balance);

    // Buy at the market: a new row, a deal, no profit row yet.
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 2; }, kEventWaitMs));
    ASSERT_TRUE(ShowsTheBook("buy"));
    ASSERT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 2);
    EXPECT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 1; }, kEventWaitMs));
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN), 0);
    EXPECT_GE(panel->GetDataRowCount(CDlgIndent::ID_REALINFO), 1);

    // A pending order far under the market stands; cancelled, it goes.
    const std::uint32_t orderId = PlaceLimitOrder(0.2, 0.5);
    ASSERT_NE(orderId, 0u);
    ASSERT_TRUE(ShowsTheBook("pending order"));
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    store->AddRequest(seq, TRADE_REQ_CANCEL);
    dlg->GetSession()->CancelOrder(orderId, store->m_LoginInfo.UserID, seq, store->GetOrderOwner());
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetOrderCount() == 0; }, kEventWaitMs));
    ASSERT_TRUE(ShowsTheBook("cancel"));

    // A second pending order stays through the drop.
    ASSERT_NE(PlaceLimitOrder(0.2, 0.6), 0u);
    ASSERT_TRUE(ShowsTheBook("second pending order"));

    // Close the held position: its row goes, a closing deal and a profit row come.
    SendClose(held.id, held.Lots);
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 1; }, kEventWaitMs));
    ASSERT_TRUE(ShowsTheBook("close"));
    EXPECT_TRUE(platform::PumpUntil(
        [&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 2 && panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN) == 1; }, kEventWaitMs));
    EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 9)), std::to_string(held.id));
    const std::multiset<std::string> deals = Column(CDlgIndent::ID_TODAYDEAL, 0);

    // The gateway drops every connection; the session logs in again and asks for the lists anew.
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > logins && Ready(); }, 40000))
        << "state " << dlg->GetChannelState(0);
    ASSERT_TRUE(ShowsTheBook("after the drop"));
    EXPECT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == deals; }, kEventWaitMs))
        << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0));
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN), 1);

    // The day's settlement: deals and profit start over, positions and orders stay.
    gateway->NotifySettlement(1, false, gateway->Now());
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 0; }, kEventWaitMs));
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN), 0);
    EXPECT_TRUE(ShowsTheBook("settlement"));
}

// The gateway drops the link of a logged-in session. The panel's lists empty with the session, as
// before, but no longer in silence: until the reconnection's lists are in, the panel's title says what
// the session is doing (the countdown to the next attempt, connecting, logging in, loading), in the
// interface language of the moment; once the lists are back the words go and the lists show the
// broker's book, the position held throughout included.
TEST_F(TradePanelAgainstBroker, ADroppedLinkIsToldOnThePanelUntilTheListsAreBack) {
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    const _st_Data2_Pos held = HoldInBook(account.accountId, 1, 0.3);
    panel->MoveWindow(0, 0, 1600, 260);
    ASSERT_TRUE(LogIn());
    savedLang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(2);  // English
    ASSERT_TRUE(ShowsTheBook("login"));
    ASSERT_FALSE(panel->GetTopStrip()->NoticeRect().IsRectEmpty());
    EXPECT_EQ(U8(panel->GetLinkNotice()), "");
    EXPECT_EQ(NoticeInk(), 0);

    auto countdownText = [&] {
        CString t;
        t.Format(LANG_TEXT(8791).GetString(), dlg->GetTradeCountdown());
        return U8(t);
    };
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetChannelState(0) == CS_IDLE && U8(panel->GetLinkNotice()) == countdownText(); }, kEventWaitMs))
        << "notice \"" << U8(panel->GetLinkNotice()) << "\" state " << dlg->GetChannelState(0);
    EXPECT_EQ(U8(panel->GetLinkNotice()).rfind("Auto-reconnect, ", 0), 0u) << U8(panel->GetLinkNotice());
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 0) << "the ended session's rows go with it";
    platform::RenderWindowToPng(panel->GetSafeHwnd(), ArtefactFolder("tradepanel") + "/link_lost_en.png");
    EXPECT_GT(NoticeInk(), 20);
    // The language changes while the session waits: the notice follows.
    CTextRes::GetInstance()->SetLangType(3);  // Vietnamese
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetChannelState(0) != CS_IDLE || U8(panel->GetLinkNotice()) == countdownText(); }, kEventWaitMs));
    if (dlg->GetChannelState(0) == CS_IDLE) {
        EXPECT_EQ(U8(panel->GetLinkNotice()).rfind("Tự động kết nối lại", 0), 0u);
    }
    CTextRes::GetInstance()->SetLangType(2);

    // Every word the panel shows until the lists are in is one of the session's own.
    std::set<std::string> seen;
    ASSERT_TRUE(platform::PumpUntil([&] {
        if (!panel->GetLinkNotice().IsEmpty()) seen.insert(U8(panel->GetLinkNotice()));
        return gateway->LoginsSeen() > logins && Ready();
    }, kEventWaitMs));
    for (const std::string& text : seen) {
        const bool known = text.rfind("Auto-reconnect, ", 0) == 0 || text.rfind("Tự động kết nối lại", 0) == 0 ||
                           text == U8(LANG_TEXT(8248)) || text == U8(LANG_TEXT(8252)) || text == U8(LANG_TEXT(7925));
        EXPECT_TRUE(known) << text;
    }
    ASSERT_TRUE(ShowsTheBook("after the drop"));
    EXPECT_GT(panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(std::to_string(held.id))), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetLinkNotice().IsEmpty(); }, kEventWaitMs))
        << U8(panel->GetLinkNotice());
    EXPECT_EQ(NoticeInk(), 0);
    platform::RenderWindowToPng(panel->GetSafeHwnd(), ArtefactFolder("tradepanel") + "/link_back_en.png");
}

// A broker slow to answer: every request waits its turn, so the keep-alive's answer comes behind
// the pages asked before it (the day's deals are asked last, once the symbols are in). A link that
// keeps bringing answers is alive: the login stays on its one connection and the day's lists end
// equal to the book.
class SlowBrokerTradePanel : public TradePanelAgainstBroker {
protected:
    void SetUp() override {
        TradePanelAgainstBroker::SetUp();
        // The keep-alive's pace and its silence limit, scaled as the broker's delay is: the login's
        // first keep-alive is answered behind the order and position lists, after the limit.
        CGoldTraderDlg::s_keepAliveEveryMs = 250;
        CGoldTraderDlg::s_keepAliveLimitMs = 400;
    }
    void TearDown() override {
        CGoldTraderDlg::s_keepAliveEveryMs = CGoldTraderDlg::kKeepAliveEveryMs;
        CGoldTraderDlg::s_keepAliveLimitMs = CGoldTraderDlg::kKeepAliveLimitMs;
        TradePanelAgainstBroker::TearDown();
    }
};

TEST_F(SlowBrokerTradePanel, TheDaysListsEqualTheBookAfterASlowLogin) {
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    // Deals of the day in the book: openings and the closes of some of them.
    int closes = 0;
    for (int i = 0; i < 14; ++i) {
        KVZ3_DATA_DEAL d;
        d.id = gateway->Book().NextDealId();
        d.PositionID = 500 + static_cast<std::uint32_t>(i / 2);
        d.OrderID = d.id;
        d.Direction = 1;
        d.Action = i % 2 == 0 ? 1 : 8;
        closes += d.Action == 8;
        d.Symbol = u"XAUUSD";
        d.Lots = 0.1;
        d.Price = 1950 + i;
        d.Time = gateway->Now() - 600 + i;
        ASSERT_TRUE(gateway->Book().AddDeal(d, account.accountId));
    }
    auto bookDeals = [&] {
        std::multiset<std::string> ids;
        for (const KVZ3_DATA_DEAL& d : gateway->Book().DealsSince(account.accountId, 0)) ids.insert(std::to_string(d.id));
        return ids;
    };
    ASSERT_EQ(bookDeals().size(), 14u);
    gateway->SetDelay(150);
    ASSERT_TRUE(LogIn());
    EXPECT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == bookDeals(); }, kEventWaitMs))
        << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0)) << ", logins " << gateway->LoginsSeen();
    EXPECT_EQ(Column(CDlgIndent::ID_TODAYWIN, 9).size(), static_cast<std::size_t>(closes));
    EXPECT_EQ(gateway->LoginsSeen(), 1) << "the login started over";
    EXPECT_TRUE(ShowsTheBook("after the slow login"));
}

// The broker loses or refuses the day's deals asked after the login while the link stays up. The
// session and its other lists stand; the panel's title says, in the interface language, that the
// day's lists could not be loaded, and a click on the words asks them again: the words go and the
// lists equal the book.
TEST_F(TradePanelAgainstBroker, DaysListsNotAnsweredAreToldAndAskedAgainByAClick) {
    struct Case {
        const char* name;
        int result;  // 0: left unanswered
    };
    const Case cases[] = {{"unanswered", 0}, {"refused", 2}};
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    for (int i = 0; i < 10; ++i) {
        KVZ3_DATA_DEAL d;
        d.id = gateway->Book().NextDealId();
        d.PositionID = 700 + static_cast<std::uint32_t>(i / 2);
        d.OrderID = d.id;
        d.Direction = 1;
        d.Action = i % 2 == 0 ? 1 : 8;
        d.Symbol = u"XAUUSD";
        d.Lots = 0.1;
        d.Price = 1950 + i;
        d.Time = gateway->Now() - 600 + i;
        ASSERT_TRUE(gateway->Book().AddDeal(d, account.accountId));
    }
    auto bookDeals = [&] {
        std::multiset<std::string> ids;
        for (const KVZ3_DATA_DEAL& d : gateway->Book().DealsSince(account.accountId, 0)) ids.insert(std::to_string(d.id));
        return ids;
    };
    panel->MoveWindow(0, 0, 1600, 260);
    CGoldTraderDlg::s_dealsTimeoutMs = 300;
    struct Restore {
        ~Restore() { CGoldTraderDlg::s_dealsTimeoutMs = CGoldTraderDlg::kDealsTimeoutMs; }
    } restore;
    savedLang = CTextRes::GetInstance()->GetLangType();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextRes::GetInstance()->SetLangType(2);  // English
        const int logins = gateway->LoginsSeen();
        gateway->FailDealLists(1, c.result);
        if (c.result == 0) {
            ASSERT_TRUE(LogIn());
        } else {
            // A second login over the first one's session: the refusal ends neither.
            gateway->DropAll();
            ASSERT_TRUE(platform::PumpUntil([&] { return gateway->LoginsSeen() > logins && Ready(); }, kEventWaitMs));
        }
        const std::string english = U8(LANG_TEXT(CGoldTraderDlg::kDealsNotLoadedText));
        ASSERT_TRUE(platform::PumpUntil([&] { return U8(panel->GetLinkNotice()) == english; }, kEventWaitMs))
            << "notice \"" << U8(panel->GetLinkNotice()) << "\"";
        EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL), 0);
        EXPECT_TRUE(ShowsTheBook("the day's deals missing"));
        EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
        // The words follow the interface language.
        CTextRes::GetInstance()->SetLangType(3);  // Vietnamese
        ASSERT_TRUE(platform::PumpUntil([&] { return U8(panel->GetLinkNotice()).rfind("Không tải được", 0) == 0; }, kEventWaitMs))
            << U8(panel->GetLinkNotice());
        EXPECT_TRUE(platform::PumpUntil([&] { return NoticeInk() > 20; }, kEventWaitMs));
        platform::RenderWindowToPng(panel->GetSafeHwnd(), ArtefactFolder("tradepanel") + "/deals_missing_" + c.name + "_vi.png");
        CTextRes::GetInstance()->SetLangType(2);
        // A click on the words asks again.
        const CRect area = panel->GetTopStrip()->NoticeRect();
        platform::testinput::SendClick(panel->GetTopStrip()->GetSafeHwnd(), area.CenterPoint());
        EXPECT_TRUE(platform::PumpUntil(
            [&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == bookDeals() && panel->GetLinkNotice().IsEmpty(); }, kEventWaitMs))
            << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0)) << " notice \"" << U8(panel->GetLinkNotice()) << "\"";
        EXPECT_EQ(Column(CDlgIndent::ID_TODAYWIN, 9).size(), 5u);
        EXPECT_EQ(gateway->LoginsSeen(), logins + 1) << "the login started over";
        EXPECT_TRUE(platform::PumpUntil([&] { return NoticeInk() == 0; }, kEventWaitMs));
    }
}

TEST_F(TradePanelAgainstBroker, AnAccountSwitchEmptiesThePanelAndFillsItWithTheOtherAccount) {
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    const _st_Data2_Pos theirs = HoldInBook(second.accountId, 1, 1);

    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 1; }, kEventWaitMs));
    ASSERT_TRUE(ShowsTheBook("first account"));
    ASSERT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 1);
    const std::string mine = U8(panel->GetCellText(CDlgIndent::ID_CHICANG, 1, 11));

    // The program's feed links (market and history) before the switch: the switch starts the
    // market data again, which must replace them, not run a second pair beside them.
    ASSERT_TRUE(platform::PumpUntil([&] { return feed->LoggedInConnections() == 2; }, kEventWaitMs)) << feed->Connections();
    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == second.accountId && Ready(); }, kEventWaitMs));
    EXPECT_TRUE(platform::PumpUntil([&] { return feed->Connections() == 2 && feed->LoggedInConnections() == 2; }, kEventWaitMs))
        << feed->Connections() << " feed links after the switch";
    ASSERT_TRUE(ShowsTheBook("second account"));
    EXPECT_EQ(Column(CDlgIndent::ID_CHICANG, 11), (std::multiset<std::string>{std::to_string(theirs.id)}));
    EXPECT_EQ(panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(mine)), -1);
    EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL), 0) << "the first account's deal is gone";
    EXPECT_TRUE(platform::PumpUntil([&] { return panel->GetAccountValue(1) == CString(u"25000.00"); }, kEventWaitMs))
        << U8(panel->GetAccountValue(1));
}

// A part of a position closed through the close window: the positions summary shows the lots
// still held, not those the position was opened with.
TEST_F(TradePanelAgainstBroker, APartClosedLeavesTheSummaryWithTheLotsStillHeld) {
    ASSERT_TRUE(LogIn());
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 1.0));
    CDlgFlashTradeShow* flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1 && flash && !flash->IsSending(); }, kEventWaitMs));
    const _st_Data2_Pos pos = NewestPosition();
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    auto summaryLots = [&](int row) { return U8(panel->GetCellText(CDlgIndent::ID_CHICANG_SUM, row, 2)); };
    ASSERT_TRUE(platform::PumpUntil([&] { return summaryLots(1) == "1.00"; }, kEventWaitMs)) << summaryLots(1);

    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = CGoldTrade::GetInstance()->GetWindowHost().CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->m_editLots.SetWindowText(u"0.40");
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(close->GetResultCode(), 0);
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            _st_Data2_Pos now;
            return store->GetPosition(CString(std::to_string(pos.id)), now) && std::fabs(now.Lots - 0.6) < 1e-6;
        }, kEventWaitMs));
    EXPECT_TRUE(platform::PumpUntil([&] { return summaryLots(1) == "0.60"; }, kEventWaitMs)) << summaryLots(1);
    EXPECT_EQ(summaryLots(2), "0.60") << "the total row";
}

// The last position closed through the close window folds the positions summary, and the
// configuration keeps it folded: its save at the quit writes "btnExpand" 0, so the next start of
// the account opens it folded.
TEST_F(TradePanelAgainstBroker, TheLastPositionsCloseFoldsTheSummaryForTheNextStartToo) {
    ASSERT_TRUE(LogIn());
    CTradeData* store = CTradeData::GetInstance();
    CConfig* config = CConfig::GetInstance();
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    ASSERT_EQ(config->m_bIndentExpanded, 1);
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.5));
    CDlgFlashTradeShow* flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1 && flash && !flash->IsSending(); }, kEventWaitMs));
    ASSERT_TRUE(ShowsTheBook("one position"));
    const _st_Data2_Pos pos = NewestPosition();
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = CGoldTrade::GetInstance()->GetWindowHost().CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(close->GetResultCode(), 0);
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_CHICANG) == 0; }, kEventWaitMs));
    EXPECT_FALSE(panel->IsSummaryExpanded());
    EXPECT_FALSE(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    EXPECT_EQ(config->m_bIndentExpanded, 0) << "the configuration's copy";
    // The quit's save.
    config->SetMainWndShown(true);
    config->Save();
    config->SetMainWndShown(false);
    EXPECT_FALSE(config->LacksIndentSection());
    EXPECT_FALSE(config->IsIndentExpanded()) << "btnExpand written as 0";
}

// A login to an account without positions while the stored state says the summary is open: once
// the positions list is in without a row, the summary folds (lists hidden, the configuration's
// copy 0, written so at the quit). A login with a position leaves it open.
TEST_F(TradePanelAgainstBroker, ALoginWithoutPositionsFoldsTheSummary) {
    CConfig* config = CConfig::GetInstance();
    // A login again, as after a restart: the session, the store and the lists start empty.
    const auto logInAgain = [&] {
        login.reset();
        CGoldTrade::GetInstance()->Release();
        CTradeData::GetInstance()->ClearAll();
        panel->ClearPanel();
        login = std::make_unique<CDemoAutoLogin>();
        return LogIn() != nullptr;
    };
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(ShowsTheBook("first login"));
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    // The account's stored state and the configuration's copy say open.
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    config->SaveIndentExpanded(1);
    ASSERT_EQ(config->m_bIndentExpanded, 1);
    ASSERT_TRUE(config->IsIndentExpanded());
    ASSERT_TRUE(logInAgain());
    ASSERT_TRUE(ShowsTheBook("login without positions"));
    ASSERT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 0);
    EXPECT_TRUE(platform::PumpUntil([&] { return !panel->IsSummaryExpanded(); }, kEventWaitMs)) << "folded after the load";
    EXPECT_FALSE(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    EXPECT_EQ(config->m_bIndentExpanded, 0) << "the configuration's copy";
    config->SetMainWndShown(true);
    config->Save();
    config->SetMainWndShown(false);
    EXPECT_FALSE(config->IsIndentExpanded()) << "btnExpand written as 0";

    // The user opens it again; the account now holds a position; a new login keeps it open.
    panel->ToggleSummary();
    ASSERT_TRUE(panel->IsSummaryExpanded());
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    HoldInBook(account.accountId, 1, 0.2);
    ASSERT_TRUE(logInAgain());
    ASSERT_TRUE(ShowsTheBook("login with a position"));
    ASSERT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 1);
    platform::PumpPending();
    EXPECT_TRUE(panel->IsSummaryExpanded());
    EXPECT_TRUE(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    EXPECT_EQ(config->m_bIndentExpanded, 1);
}

}  // namespace

namespace {

// A restart of the program with positions open and deals of the day: the session objects, the
// trade store and the panel start empty, as in a new process, and the lists the new login loads
// equal the broker's book, each row once, also after the first-positions timer asked again.
// One product, one name: after a login again (the broker came back), the position loaded at login,
// a new deal's position, the pending order, the deal and the message line all name gold as the
// board does, in every language and name form.
TEST_F(TradePanelAgainstBroker, EveryListNamesTheProductAsTheBoardInEachLanguage) {
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    const _st_Data2_Pos held = HoldInBook(account.accountId, 1, 0.5);
    ASSERT_TRUE(LogIn());
    login.reset();
    CGoldTrade::GetInstance()->Release();
    CTradeData::GetInstance()->ClearAll();
    CTradeEventText::GetInstance()->Clear();
    panel->ClearPanel();
    login = std::make_unique<CDemoAutoLogin>();
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(ShowsTheBook("login again"));
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    // The one-click window shows the order's result before the test goes on: left sending, it
    // refuses the next test's one-click order.
    CDlgFlashTradeShow* flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 2 && flash && !flash->IsSending(); }, kEventWaitMs));
    ASSERT_NE(PlaceLimitOrder(0.2, 0.5), 0u);
    ASSERT_TRUE(ShowsTheBook("a deal and an order"));
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) >= 1; }, kEventWaitMs));

    SymbolInfo info;
    ASSERT_TRUE(CData::GetInstance()->GetDict().GetSymbolInfo(gold, &info));
    CConfig* config = CConfig::GetInstance();
    const int savedLang = CTextRes::GetInstance()->GetLangType();
    const int savedMode = config->m_nDisplayMode;
    struct Case {
        int lang;
        int mode;
    };
    // Each language with the form it starts with, and the English form.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 0}, Case{1, 2}, Case{3, 1}, Case{2, 2}}) {
        CTextRes::GetInstance()->SetLangType(c.lang);
        config->m_nDisplayMode = c.mode;
        CLangPublic::GetInstance()->Notify(DU_LANGUAGE, 0);
        platform::PumpPending();
        const std::string board = U8(config->ProductNameByMode(info.strNameChs, info.strNameCht, info.NameEng));
        const std::string tag = "language " + std::to_string(c.lang) + " form " + std::to_string(c.mode);
        ASSERT_FALSE(board.empty()) << tag;
        const int heldRow = panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(std::to_string(held.id)));
        ASSERT_GT(heldRow, 0) << tag;
        for (int r = 1; r <= panel->GetDataRowCount(CDlgIndent::ID_CHICANG); ++r)
            EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_CHICANG, r, 0)), board) << tag << (r == heldRow ? " held" : " new");
        EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_GUADAN, 1, 0)), board) << tag << " order";
        EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYDEAL, 1, 2)), board) << tag << " deal";
        ASSERT_GE(panel->GetDataRowCount(CDlgIndent::ID_REALINFO), 1) << tag;
        for (int r = 1; r <= panel->GetDataRowCount(CDlgIndent::ID_REALINFO); ++r) {
            const std::string line = U8(panel->GetCellText(CDlgIndent::ID_REALINFO, r, 2));
            EXPECT_EQ(line.rfind(board + " ", 0), 0u) << tag << " message " << line;
        }
    }
    CTextRes::GetInstance()->SetLangType(savedLang);
    config->m_nDisplayMode = savedMode;
    CLangPublic::GetInstance()->Notify(DU_LANGUAGE, 0);
    platform::PumpPending();
}

TEST_F(TradePanelAgainstBroker, ARestartLoadsTheBooksPositionsAndDealsEachOnce) {
    ASSERT_TRUE(LogIn());
    CTradeData* store = CTradeData::GetInstance();
    std::vector<std::uint32_t> opened;
    for (double lots : {0.1, 0.2, 0.3}) {
        const std::size_t before = BrokerPositions().size();
        ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, lots));
        // The one-click window takes the next order once it shows this one's result.
        CDlgFlashTradeShow* flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return BrokerPositions().size() == before + 1 && store->GetPositionCount() == before + 1 && flash && !flash->IsSending(); },
            kEventWaitMs));
        opened.push_back(NewestPosition().id);
    }
    // Two closes, whole: five deals of the day, one position left.
    for (std::size_t i = 0; i < 2; ++i) {
        SendClose(opened[i], i == 0 ? 0.1 : 0.2);
        ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 2 - i; }, kEventWaitMs));
    }
    auto bookDeals = [&] {
        std::multiset<std::string> ids;
        for (const KVZ3_DATA_DEAL& d : gateway->Book().DealsSince(AccountId(), 0)) ids.insert(std::to_string(d.id));
        return ids;
    };
    ASSERT_EQ(bookDeals().size(), 5u);
    ASSERT_TRUE(ShowsTheBook("before the restart"));
    ASSERT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == bookDeals(); }, kEventWaitMs))
        << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0));

    // The restart: everything the program held goes, a new login starts from nothing.
    const int logins = gateway->LoginsSeen();
    login.reset();
    CGoldTrade::GetInstance()->Release();
    store->ClearAll();
    CTradeEventText::GetInstance()->Clear();
    panel->ClearPanel();
    std::vector<std::string> logged;
    const TradeServices saved = GetTradeServices();
    TradeServices hooked = saved;
    hooked.log = [&](int, const CString& line) { logged.push_back(U8(line)); };
    SetTradeServices(hooked);
    login = std::make_unique<CDemoAutoLogin>();
    ASSERT_TRUE(LogIn());
    EXPECT_GT(gateway->LoginsSeen(), logins);
    EXPECT_TRUE(platform::PumpUntil([&] { return feed->Connections() == 2 && feed->LoggedInConnections() == 2; }, kEventWaitMs))
        << feed->Connections() << " feed links after the login again";
    ASSERT_TRUE(ShowsTheBook("after the restart"));
    EXPECT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == bookDeals(); }, kEventWaitMs))
        << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0));
    EXPECT_EQ(Column(CDlgIndent::ID_TODAYWIN, 9).size(), 2u);

    // The first-positions timer runs out with the lists loaded; a trade made after it has had
    // its answer, so the broker saw whatever the timer asked.
    const int positionAsks = gateway->RequestsSeen(zpconnect::REQ_POSITION_LIST);
    dlg->SendMessage(WM_TIMER, TIMER_FIRST_POSITIONS, 0);
    CDlgFlashTradeShow* flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
    ASSERT_TRUE(!flash || !flash->IsSending());
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return bookDeals().size() == 6 && Column(CDlgIndent::ID_TODAYDEAL, 0) == bookDeals() && flash && !flash->IsSending(); },
        kEventWaitMs));
    EXPECT_EQ(gateway->RequestsSeen(zpconnect::REQ_POSITION_LIST), positionAsks) << "the loaded list is not asked again";
    ASSERT_TRUE(ShowsTheBook("after the timer"));
    EXPECT_EQ(StorePositionIds(), BookPositionIds(AccountId()));
    TradeServices now = GetTradeServices();
    now.log = saved.log;
    SetTradeServices(now);
    for (const std::string& l : logged) EXPECT_EQ(l.find("posid existed"), std::string::npos) << l;
}

}  // namespace

namespace {

// The broker's trading day ends while the program runs: its settlement empties the day's deals,
// so the list shows what a restart would load (the broker's deals of the new day), not the
// deals of the day before.
// It runs after a test that logged in again: the feed links of that test's first login, left
// running, reported the end of their server here and one-click orders were refused as "no quotes".
TEST_F(TradePanelAgainstBroker, TheBrokersDayRollLeavesTheListsARestartWouldLoad) {
    ASSERT_TRUE(LogIn());
    CTradeData* store = CTradeData::GetInstance();
    auto buy = [&](double lots) {
        const std::size_t before = BrokerPositions().size();
        CDlgFlashTradeShow* flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
        int why = 0;
        ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, lots))
            << "market " << CState::GetInstance()->m_nMarketState.load() << " sending " << (flash && flash->IsSending())
            << " tradable " << store->CanTradeSymbol(gold, why) << " reason " << why << " server time "
            << tradesvc::TradeServerTime() << " broker " << gateway->Now();
        flash = CGoldTrade::GetInstance()->GetWindowHost().FlashDlg();
        ASSERT_TRUE(platform::PumpUntil(
            [&] { return BrokerPositions().size() == before + 1 && store->GetPositionCount() == before + 1 && flash && !flash->IsSending(); },
            kEventWaitMs));
    };
    // The deals the broker counts as today's (its day starts six hours before midnight).
    auto todaysDeals = [&] {
        std::multiset<std::string> ids;
        const std::int64_t start = ((gateway->Now() + 21600) / 86400) * 86400 - 21600;
        for (const KVZ3_DATA_DEAL& d : gateway->Book().DealsSince(AccountId(), start)) ids.insert(std::to_string(d.id));
        return ids;
    };
    ASSERT_NO_FATAL_FAILURE(buy(0.1));
    ASSERT_NO_FATAL_FAILURE(buy(0.2));
    ASSERT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == todaysDeals(); }, kEventWaitMs));
    ASSERT_EQ(todaysDeals().size(), 2u);

    // The clock passes the start of the next trading day (18:00 UTC).
    const std::int64_t now = gateway->Now();
    const std::int64_t next = ((now + 21600) / 86400) * 86400 + 86400 - 21600;
    clockShift->fetch_add(next - now + 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 0; }, kEventWaitMs))
        << "the settlement of the day";
    EXPECT_TRUE(todaysDeals().empty());
    ASSERT_TRUE(ShowsTheBook("after the day roll")) << "positions stay";
    ASSERT_NO_FATAL_FAILURE(buy(0.3));
    ASSERT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == todaysDeals(); }, kEventWaitMs));
    const std::multiset<std::string> before = Column(CDlgIndent::ID_TODAYDEAL, 0);
    ASSERT_EQ(before.size(), 1u);

    // A restart loads the same.
    login.reset();
    CGoldTrade::GetInstance()->Release();
    store->ClearAll();
    CTradeEventText::GetInstance()->Clear();
    panel->ClearPanel();
    login = std::make_unique<CDemoAutoLogin>();
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(ShowsTheBook("after the restart"));
    EXPECT_TRUE(platform::PumpUntil([&] { return Column(CDlgIndent::ID_TODAYDEAL, 0) == before; }, kEventWaitMs))
        << ::testing::PrintToString(Column(CDlgIndent::ID_TODAYDEAL, 0));
}

// A position bought one trading day and closed the next: its opening deal went with the day's
// settlement, yet the profit row of its close shows where and when it opened, as the closing deal
// tells.
TEST_F(TradePanelAgainstBroker, AProfitRowOfAPositionOpenedBeforeTodayKeepsItsOpenPriceAndTime) {
    ASSERT_TRUE(LogIn());
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return BrokerPositions().size() == 1 && store->GetPositionCount() == 1; }, kEventWaitMs));
    const std::vector<_st_Data2_Pos> held = gateway->Book().Positions(AccountId());
    ASSERT_EQ(held.size(), 1u);
    const _st_Data2_Pos pos = held.front();
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 1; }, kEventWaitMs));

    // The clock passes the start of the next trading day (18:00 UTC): the day's deals go.
    const std::int64_t now = gateway->Now();
    clockShift->fetch_add(((now + 21600) / 86400) * 86400 + 86400 - 21600 - now + 1);
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) == 0; }, kEventWaitMs))
        << "the settlement of the day";
    ASSERT_TRUE(ShowsTheBook("after the day roll"));

    SendClose(pos.id, pos.Lots);
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN) == 1; }, kEventWaitMs));
    ASSERT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 9)), std::to_string(pos.id));
    CString openPrice;
    openPrice.Format(u"%.2f", pos.OpenPrice);
    EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 3)), U8(openPrice)) << "Open";
    EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 10)), U8(FormatUserTime(pos.OpenTime))) << "Open Time";
    EXPECT_FALSE(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 11).IsEmpty()) << "Close Time";

    // A restart loads the closing deal from the broker's list of today's deals, open figures and all.
    login.reset();
    CGoldTrade::GetInstance()->Release();
    store->ClearAll();
    CTradeEventText::GetInstance()->Clear();
    panel->ClearPanel();
    login = std::make_unique<CDemoAutoLogin>();
    ASSERT_TRUE(LogIn());
    ASSERT_TRUE(platform::PumpUntil([&] { return panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN) == 1; }, kEventWaitMs));
    EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 3)), U8(openPrice));
    EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, 1, 10)), U8(FormatUserTime(pos.OpenTime)));
}

}  // namespace
