// Acknowledgement dispatch, the login information and the loading of the lists.
#include "GoldTestUtil.h"

#include <cstring>

#include "Gold/GoldTrader/SymbolEntry.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "outside/zpconnect/AckCmds.h"

namespace {

// Fixture that puts recorders in place of the trade services, so the tests can count what the
// session announces without real windows. The replaced functions capture this fixture, which ties
// their life to it: SetUp installs them and TearDown must take them out again.
class ListsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Copied before anything is replaced. The changed copy below starts from these values, so
        // services that are not overridden keep working as they were.
        saved = GetTradeServices();
        TradeServices s = saved;
        s.notifyTradeChanged = [this](int kind, LPARAM) { tradeChanged.push_back(kind); };
        s.goldCode = [] { return CString(u"XAUUSD"); };
        s.silverCode = [] { return CString(u"XAGUSD"); };
        // Keeps the WPARAM, which carries the notice kind that NoteCount compares, and the LPARAM.
        // The window and the message number are dropped, and true tells the caller that the post
        // worked.
        s.postMessage = [this](TradeWnd, UINT, WPARAM w, LPARAM l) {
            storeNotes.push_back({static_cast<int>(w), l});
            return true;
        };
        SetTradeServices(s);
        // The handle is just a number, not a real window. That is enough because the replaced
        // postMessage does not look at it.
        store->AddWnd(reinterpret_cast<TradeWnd>(0x10));
    }
    void TearDown() override {
        // Comes before the base TearDown and before the fixture dies, as the replaced functions
        // would otherwise keep a dangling this.
        SetTradeServices(saved);
        SessionTest::TearDown();
    }
    int NoteCount(int kind) const {
        int n = 0;
        // The comparison is done first and adds 0 or 1, so notes of kinds 3, 5, 3 give
        // NoteCount(3) == 2. The count runs from the start of the test unless the test clears
        // storeNotes.
        for (const auto& [k, v] : storeNotes) n += k == kind;
        return n;
    }
    TradeServices saved;
    std::vector<int> tradeChanged;
    std::vector<std::pair<int, LPARAM>> storeNotes;
};

// User 7 and account 4242 are different numbers on purpose: the list requests must carry the
// account and the keep-alive the user.
TEST_F(ListsTest, LoginInformationAsksTheFirstPagesOnce) {
    ConnectAndLogin(7, 4242);
    EXPECT_EQ(link->Count("GetOrderList 4242 0"), 1);
    EXPECT_EQ(link->Count("GetPositionList 4242 0"), 1);
    EXPECT_EQ(link->Count("KeepLive 7"), 1);
    EXPECT_EQ(dlg->GetReconnectFlag(), 1);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_FIRST_POSITIONS));
    // Timer 501 asks the first position page once more, once.
    dlg->OnTimer(TIMER_FIRST_POSITIONS);
    // The link's count is cumulative, so 2 is the request of the login plus the one from the
    // timer.
    EXPECT_EQ(link->Count("GetPositionList 4242 0"), 2);
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_FIRST_POSITIONS));
}

// Runs without ConnectAndLogin, so there is no account that a log-out request could name.
TEST_F(ListsTest, FailedLoginInformation) {
    // Result 14 with no account logged in yet: nothing to log out of.
    dlg->OnLoginInfo(0, 14, nullptr);
    EXPECT_EQ(link->Count("LogOut2"), 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    // A success answer without a record carries no account: it ends the login instead of
    // asking lists for account 0.
    link->calls.clear();
    dlg->OnLoginInfo(0, 0, nullptr);
    // The request name without an account matches requests for whatever account, so a list asked
    // for account 0 would be found here too.
    EXPECT_EQ(link->Count("GetOrderList"), 0);
    EXPECT_EQ(link->Count("KeepLive"), 0);
    EXPECT_TRUE(dlg->IsReconnectButtonShown());
}

// Follows the paging from the versions answer to the last page: the versions start the symbol and
// trade-time lists at offset 0, and a page that is not the last asks for the next one.
TEST_F(ListsTest, SymbolPagesFillBothMapsAndTheStoreSoQuotesAreAccepted) {
    ConnectAndLogin();
    dlg->OnListVersion(TradeListVersion{1, 100, 2, 200});
    EXPECT_EQ(link->Count("GetGroupSymbolList 5 0"), 1);
    EXPECT_EQ(link->Count("GetGroupTradeTimeList 5 0"), 1);

    // Two of three symbols arrive and the next offset is 2, so the following request is for group
    // 5 from offset 2.
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD"), TradingSymbol(2, "102", "XAGUSD")}, false, 2, 3, 2);
    EXPECT_EQ(link->Count("GetGroupSymbolList 5 2"), 1);
    EXPECT_FALSE(dlg->SymbolsLoaded());
    dlg->OnSymbolListPage({TradingSymbol(3, "201", "EURUSD")}, true, 3, 3, 3);
    EXPECT_TRUE(dlg->SymbolsLoaded());
    EXPECT_TRUE(dlg->SymbolListComplete());
    EXPECT_EQ(link->Count("GetDealTodayList 81234567 0"), 1);

    CInterfaceLockSymbol* locked = CInterfaceLockSymbol::GetInstance();
    // The symbols are looked up under two keys: the locked map takes the product id made from the
    // source text, the store takes the text itself.
    for (const char* source : {"101", "102", "201"}) {
        const std::int32_t pid = TradeKeyToProductId(source);
        EXPECT_TRUE(locked->FindSymbol(pid)) << source;
        EXPECT_TRUE(store->FindProduct(source)) << source;
    }
    EXPECT_EQ(symbols.GetCount(), 3u);
    EXPECT_EQ(store->GetTradeCode("XAUUSD"), "XAUUSD");
}

// The last-page flag alone does not make the list complete. Here the page ends at 118 of a total
// of 120, so SymbolsLoaded turns true while SymbolListComplete stays false.
TEST_F(ListsTest, LastPageShortOfItsTotalIsNotComplete) {
    ConnectAndLogin();
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, true, 118, 120, 118);
    EXPECT_FALSE(dlg->SymbolListComplete());
    // Its records are kept and the list still counts as loaded for the windows.
    EXPECT_TRUE(dlg->SymbolsLoaded());
    EXPECT_TRUE(CInterfaceLockSymbol::GetInstance()->FindSymbol(TradeKeyToProductId("101")));
}

// Without the versions a page sends no request for the next one. Its next offset, 50, is kept, and
// OnListVersion continues from there instead of starting at 0.
TEST_F(ListsTest, PagesBeforeTheVersionsKeepTheirOffsetForLater) {
    ConnectAndLogin();
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, false, 50, 60, 50);
    EXPECT_EQ(link->Count("GetGroupSymbolList"), 0);
    dlg->OnListVersion(TradeListVersion{});
    EXPECT_EQ(link->Count("GetGroupSymbolList 5 50"), 1);
}

// The windows wait for three lists whose order of arrival is open. Orders and positions come first
// here, as empty last pages, and the symbol page is the one that opens the windows.
TEST_F(ListsTest, TradeWindowsShowOnceWhenSymbolsPositionsAndOrdersAreAllThere) {
    ConnectAndLogin();
    Notices();
    dlg->OnOrderListPage(nullptr, true, 0);
    dlg->OnPositionListPage(nullptr, true, 0);
    EXPECT_FALSE(dlg->MainWindowShown());
    EXPECT_EQ(hooks.afterLogin, 0);
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, true, 1, 1, 1);
    EXPECT_TRUE(dlg->MainWindowShown());
    EXPECT_EQ(hooks.afterLogin, 1);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_SERVER_TIME));
    const auto n = Notices();
    // Must stop the test when it fails: with fewer than two notices the unsigned n.size() - 2
    // below would wrap around to a huge index.
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[n.size() - 2].kind, TLN_SESSION_COMPLETE);
    EXPECT_EQ(n.back().value, 2);
    // A second complete list does not show them again.
    dlg->OnOrderListPage(nullptr, true, 0);
    EXPECT_EQ(hooks.afterLogin, 1);
}

// The lists have a common time limit that starts with the login. When it runs out with a list
// still open, the channel goes back to idle and the countdown to a new connection runs.
TEST_F(ListsTest, ALostPageStartsTheSessionOverAfterAMinute) {
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    ConnectAndLogin();
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_LISTS_TIMEOUT));
    dlg->OnOrderListPage(nullptr, true, 0);  // positions and symbols never complete
    dlg->OnTimer(TIMER_LISTS_TIMEOUT);
    // Pending messages are handled first, so the state below is read after whatever the timer
    // posted.
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    EXPECT_TRUE(dlg->IsTimerRunning(TIMER_CONNECT_COUNTDOWN));

    // Lists that complete in time stop the watch.
    dlg->SetReconnectFlag(0);
    ConnectAndLoginAgain();
    dlg->OnOrderListPage(nullptr, true, 0);
    dlg->OnPositionListPage(nullptr, true, 0);
    dlg->OnListVersion(TradeListVersion{});
    dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD")}, true, 1, 1, 1);
    EXPECT_FALSE(dlg->IsTimerRunning(TIMER_LISTS_TIMEOUT));
}

TEST_F(ListsTest, OrderPagesStoreOnlyStandingPendingOrdersAndAskTheNextPage) {
    ConnectAndLogin(7, 4242);
    auto order = [](std::uint32_t id, int type, int status) {
        KVZ3_DATA_ORDER o;
        o.id = id;
        o.Type = static_cast<std::uint8_t>(type);
        o.Status = static_cast<std::uint8_t>(status);
        o.Symbol = u"XAUUSD";
        return o;
    };
    // Order 1 is left out for its type 1 (a market order) and order 4 for its status 2, although
    // its type is a pending one. Order 2 (type 2, status 1) and order 3 (type 4, status 3) stay.
    const std::list<KVZ3_DATA_ORDER> page = {order(1, 1, 1), order(2, 2, 1), order(3, 4, 3), order(4, 2, 2)};
    dlg->OnOrderListPage(&page, false, 50);
    EXPECT_EQ(store->GetOrderCount(), 2u);
    EXPECT_TRUE(store->GetOrder(2));
    EXPECT_TRUE(store->GetOrder(3));
    // The page is not the last, so its offset 50 goes into the next request and the orders do not
    // count as loaded yet.
    EXPECT_EQ(link->Count("GetOrderList 4242 50"), 1);
    EXPECT_FALSE(dlg->OrdersLoaded());
}

// The second argument of OnSymbolCmd tells a change (true) from an addition (false). The session's
// group is 5, and the first symbol is built for group 6.
TEST_F(ListsTest, SymbolCommandsByGroupAndRemoval) {
    ConnectAndLogin();
    // Another group: not stored, still announced.
    dlg->OnSymbolCmd(TradingSymbol(9, "301", "USDJPY", 6), false);
    EXPECT_FALSE(CInterfaceLockSymbol::GetInstance()->FindSymbol(TradeKeyToProductId("301")));
    EXPECT_EQ(NoteCount(DU_TRADE_SYMBOL_ADD), 1);

    dlg->OnSymbolCmd(TradingSymbol(1, "101", "XAUUSD"), false);
    EXPECT_TRUE(CInterfaceLockSymbol::GetInstance()->FindSymbol(TradeKeyToProductId("101")));
    EXPECT_EQ(tradeChanged.size(), 1u);

    // An update that disables the symbol removes it: one change and one product notice.
    tradeChanged.clear();
    KVZ3_DATA_SYMBOL off = TradingSymbol(1, "101", "XAUUSD");
    off.Enable = 2;
    dlg->OnSymbolCmd(off, true);
    EXPECT_FALSE(CInterfaceLockSymbol::GetInstance()->FindSymbol(TradeKeyToProductId("101")));
    EXPECT_EQ(tradeChanged.size(), 1u);
    // Counted since the start of the test, so this also shows that the additions above posted no
    // product notice.
    EXPECT_EQ(NoteCount(DU_TRADE_PRODUCT), 1);
    EXPECT_EQ(NoteCount(DU_TRADE_SYMBOL_UPDATE), 1);
}

// An update that carries no group name must not wipe the stored one, since the name from
// OnGroupGet is expected to survive it.
TEST_F(ListsTest, GroupAndAccountRecords) {
    ConnectAndLogin(7, 4242);
    KVZ3_GROUP_INFO g;
    g.id = 5;
    g.Name = u"demo-PM";
    dlg->OnGroupGet(g);
    EXPECT_EQ(store->GetPlatformType(), 1);
    EXPECT_TRUE(store->GetSymbolMapping());
    KVZ3_GROUP_INFO unnamed;
    unnamed.id = 5;
    dlg->OnGroupUpdate(unnamed);
    EXPECT_EQ(store->m_Group.Name, CString(u"demo-PM"));
    EXPECT_EQ(NoteCount(DU_TRADE_ACCOUNT), 1);

    // The own account disabled: forced out with code 2 before the account notice.
    KVZ3_ACCOUNT_INFO acc;
    acc.AccID = 4242;
    acc.Enable = 0;
    // Cleared because the group records have already posted one account notice, and the last check
    // wants the one that belongs to the disabled account.
    storeNotes.clear();
    dlg->OnAccountCmd(acc, true);
    EXPECT_EQ(dlg->GetKickedOut(), 1);
    EXPECT_EQ(dlg->GetKickReason(), 2);
    ASSERT_EQ(hooks.reLogin.size(), 1u);
    EXPECT_EQ(hooks.reLogin[0], LANG_TEXT(9470));
    EXPECT_EQ(hooks.closePane, 1);
    EXPECT_EQ(NoteCount(DU_TRADE_ACCOUNT), 1);
}

// The group record may arrive before the login information. The symbol mapping it switches on must
// then survive OnLoginInfoCmd, or quote symbols could no longer be mapped to product ids.
TEST_F(ListsTest, GroupBeforeTheLoginInformationKeepsTheSymbolMapping) {
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    auto rec = std::make_unique<TradeLoginUserRecord>();
    // release() gives up the record and passes it on through the LPARAM; the test must not touch
    // it afterwards.
    dlg->OnLogin(0, reinterpret_cast<LPARAM>(rec.release()));
    KVZ3_GROUP_INFO g;
    g.id = 5;
    g.Name = u"demo-PM";
    dlg->OnGroupGet(g);  // the gateway sends the group first
    TradeLoginInfo info;
    info.account.AccID = 4242;
    info.groupId = 5;
    dlg->OnLoginInfoCmd(info);
    EXPECT_TRUE(store->GetSymbolMapping());
    std::int32_t id = 0;
    EXPECT_TRUE(store->MapQuoteSymbol("101", id));
    EXPECT_EQ(id, TradeKeyToProductId("101"));
}

TEST_F(ListsTest, OrderWindowSheetEntriesAndTheirPipSizes) {
    ConnectAndLogin();
    // The digits alone do not decide the pip size: CLWTI and CLF8 both have 2 digits but expect
    // 0.0001 and 0.01, and GBPJPY and XAGUSD expect 0.01 with 3.
    const struct {
        const char* code;
        int digits;
        double pip;
    } cases[] = {{"GBPJPY", 3, 0.01}, {"XAGUSD", 3, 0.01}, {"XAUUSD", 2, 0.01}, {"CLWTI", 2, 0.0001},
                 {"CLF8", 2, 0.01},   {"BRENT", 2, 0.01},  {"EURUSD", 5, 0.0001}};
    std::uint32_t id = 1;
    for (const auto& c : cases) {
        // The source key follows the running id, so CLF8, the fifth case, becomes "105". The
        // change further down uses the same id and key to hit that entry.
        KVZ3_DATA_SYMBOL s = TradingSymbol(id, std::to_string(100 + id).c_str(), c.code);
        s.Digits = static_cast<std::uint8_t>(c.digits);
        s.StopLevel = 30;  // no ratio at all: stops in plain points
        s.LotPresets = {0.5, 1, 2};
        dlg->OnSymbolCmd(s, false);
        const CSymbolEntry* e = FindSymbolEntry(c.code);
        ASSERT_TRUE(e) << c.code;
        EXPECT_DOUBLE_EQ(e->pipSize, c.pip) << c.code;
        EXPECT_FLOAT_EQ(e->stopDistance[0], 30.0f);
        EXPECT_EQ(e->lotPresets, (std::vector<float>{0.5f, 1.0f, 2.0f}));
        ++id;
    }
    // A change of an oil symbol keeps its pip size and takes its new figures.
    KVZ3_DATA_SYMBOL oil = TradingSymbol(5, "105", "CLF8");
    oil.Digits = 2;
    oil.MaxVolume = 20;
    oil.LargePipsRatio = 10;
    oil.StopLevel = 50;
    dlg->OnSymbolCmd(oil, true);
    const CSymbolEntry* e = FindSymbolEntry("CLF8");
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->pipSize, 0.01);
    EXPECT_DOUBLE_EQ(e->maxVolume, 20);
    // A LargePipsRatio of 10 divides the stop level: 50 / 10 = 5. In the loop above no ratio was
    // set, and 30 stayed 30.
    EXPECT_FLOAT_EQ(e->stopDistance[0], 5.0f);
    // A new login starts an empty sheet.
    ConnectAndLogin();
    EXPECT_TRUE(GetSymbolSheet().empty());
}

// A server time of 0 is stored as the last time received, but it moves neither the session clock
// nor the first server time.
TEST_F(ListsTest, ServerTimeZeroKeepsTheClock) {
    dlg->OnServerTimeCmd(1700000000);
    EXPECT_EQ(store->GetSessionServerTime(), 1700000000);
    EXPECT_EQ(store->m_nFirstServerTime, 1700000000);
    dlg->OnServerTimeCmd(0);
    EXPECT_EQ(store->m_nLastServerTime, 0);
    EXPECT_EQ(store->GetSessionServerTime(), 1700000000);
    EXPECT_EQ(store->m_nFirstServerTime, 1700000000);
}

TEST_F(ListsTest, OneMessageDrainsEveryQueuedCommand) {
    // The clock moves on so that a keep-alive time equal to now can only come from the command
    // handled below.
    now += 5000;
    store->PushCmd(new kvz3::CAckCmd(0x1803, 0));  // not a handled code
    store->PushCmd(new kvz3::CAckCmd(kvz3::CMD_KEEPALIVE_ACK, 0));
    dlg->OnKVZ3Cmd(0, 0);
    EXPECT_EQ(store->QueuedCommandCount(), 0u);
    EXPECT_EQ(dlg->GetLastKeepAlive(0), now);
    // With the queue already empty the handler has nothing to do and still returns 0.
    EXPECT_EQ(dlg->OnKVZ3Cmd(0, 0), 0);
}

}  // namespace

// The same flow through the gateway's own command classes, queued as the session client queues
// them.
namespace {

// Runs the gateway's command classes through the queue. The symbol list command keeps its paging
// state in static members, which outlive a test, so they are reset around each one.
class DispatchTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        link->ResetListPaging();
        kvz3::CGroupSymbolListAckCmd::m_s_uRevSize = 0;
    }
    void TearDown() override {
        // The collected list is a static raw pointer. It is set to null right after the delete, so
        // the next test neither reads nor deletes it again.
        delete kvz3::CGroupSymbolListAckCmd::m_s_pList;
        kvz3::CGroupSymbolListAckCmd::m_s_pList = nullptr;
        kvz3::CGroupSymbolListAckCmd::m_s_uRevSize = kvz3::CGroupSymbolListAckCmd::m_s_uOffset = 0;
        kvz3::CGroupSymbolListAckCmd::m_s_uAllSize = 0;
        ListsTest::TearDown();
    }
    // Builds one page with the offset it starts at, the offset of the next page and the total. The
    // command is allocated with new and handed to PushCmd by the tests.
    static kvz3::CGroupSymbolListAckCmd* Page(std::uint32_t start, std::uint32_t next, std::uint32_t total, bool last,
                                               std::list<KVZ3_DATA_SYMBOL> symbols) {
        auto* c = new kvz3::CGroupSymbolListAckCmd();
        c->m_uStart = start;
        c->m_uOffset = next;
        c->m_uAllSize = total;
        c->m_uFinish = last ? 1 : 0;
        c->m_List = std::move(symbols);
        return c;
    }
};

TEST_F(DispatchTest, LoginInformationAndSymbolPagesThroughTheQueue) {
    dlg->OnStartConnect(0, 0);
    dlg->OnConnect(0, 0);
    auto rec = std::make_unique<TradeLoginUserRecord>();
    rec->userId = 7;
    dlg->OnLogin(0, reinterpret_cast<LPARAM>(rec.release()));

    auto* info = new kvz3::CUserLoginInfoAckCmd();
    info->m_Info.Result = 0;
    info->m_Info.Account.AccID = 4242;
    info->m_Info.Account.GroupID = 5;
    info->m_Info.User.UserID = 7;
    std::memcpy(info->m_Info.Token, "0123456789abcdef0123456789abcdef", 32);  // no terminator
    store->PushCmd(info);
    auto* version = new kvz3::CGroupListVersionAckCmd();
    store->PushCmd(version);
    store->PushCmd(Page(0, 2, 3, false, {TradingSymbol(1, "101", "XAUUSD"), TradingSymbol(2, "102", "XAGUSD")}));
    // Starts at 0 again after the page that already covered 0 to 2. If it counted, there would be
    // 5 symbols received for a total of 3; it must add neither symbols nor a request.
    store->PushCmd(Page(0, 2, 3, false, {TradingSymbol(1, "101", "XAUUSD"), TradingSymbol(2, "102", "XAGUSD")}));  // repeated
    store->PushCmd(Page(2, 3, 3, true, {TradingSymbol(3, "201", "EURUSD")}));
    // One call works through all five commands in the order they were pushed. That order matters:
    // the login information supplies group 5, which the symbol requests need.
    dlg->OnKVZ3Cmd(0, 0);

    EXPECT_EQ(dlg->GetAccountId(), 4242u);
    EXPECT_EQ(link->Count("GetOrderList 4242 0"), 1);
    EXPECT_EQ(link->Count("GetGroupSymbolList 5 0"), 1);
    EXPECT_EQ(link->Count("GetGroupSymbolList 5 2"), 1);  // the repeated page asks nothing
    EXPECT_TRUE(dlg->SymbolListComplete());
    EXPECT_EQ(symbols.GetCount(), 3u);
    const auto ids = dlg->GetTradedProductIds();
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(CInterfaceLockSymbol::GetInstance()->FindSymbol(TradeKeyToProductId("201")));
    EXPECT_EQ(store->QueuedCommandCount(), 0u);
}

// Two commands wait in one run, a refused list request and a forced log-out. Together they must
// lead to one re-login call, not two.
TEST_F(DispatchTest, RefusedListEndsTheLogin) {
    ConnectAndLogin(7, 4242);
    auto* refusal = new kvz3::CSimpleResponseAckCmd();
    refusal->m_Response.Cmd = 0x1905;
    refusal->m_Response.Result = 21;
    store->PushCmd(refusal);
    auto* forced = new kvz3::CUserForceLogoutAckCmd();
    forced->m_uReason = 3;
    store->PushCmd(forced);
    dlg->OnKVZ3Cmd(0, 0);
    EXPECT_EQ(dlg->GetChannelState(0), CS_IDLE);
    ASSERT_EQ(hooks.reLogin.size(), 1u);
    EXPECT_EQ(hooks.reLogin[0], LANG_TEXT(13054));
}

}  // namespace
