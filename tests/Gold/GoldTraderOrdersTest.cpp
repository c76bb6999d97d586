// Orders and their results: the one-click order, the chart-line openers, the order and deal
// acknowledgement handlers, the routing of simple responses, the trade-event lines and the trade
// summary log.
#include "GoldTestUtil.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/NoTradeWindows.h"
#include "outside/zpconnect/AckCmds.h"
#include "platform/AppDir.h"
#include "platform/WinUser.h"

namespace {

// Converts to UTF-8 so that results can be compared with, and printed as, plain string literals.
std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// The trade windows as a recorder: what the session asked of them, with answers the tests set.
class RecordingWindows : public CNoTradeWindows {
public:
    // These three do nothing and are not recorded, so they cannot disturb tests that compare the
    // whole list of calls.
    void OpenWebPage(int) override {}
    void OpenServiceUrl() override {}
    void RefreshWebPages() override {}
    // One text per call, in the order of the calls. Many tests compare the whole list, so the
    // wording and the order are both part of what they check.
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    // What ShowMessage returns. The default declines, so a question counts as confirmed only in a
    // test that sets IDOK.
    int answer = IDCANCEL;
    bool orderVisible = false, closeVisible = false, stopVisible = false, dlgOpen = false, sendingOk = true;
    // Order ids the dialogs claim to wait for or to show. They start at 0, which the tests use for
    // no order.
    std::uint32_t orderWaits = 0, flashWaits = 0, closeWaits = 0, orderShows = 0;
    OrderWindowParam lastParam;
    std::map<std::pair<int, int>, CString> cells;  // (grid, col) of row 1

    // Looking backwards from position 0 matches at the start of the text only. The prefix may end
    // inside a number: "RemoveGuaDanList 2" would also count "RemoveGuaDanList 20".
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    void Call(const std::string& s) { calls.push_back(s); }
    static std::string N(std::int64_t v) { return std::to_string(v); }

    bool IsOrderDlgVisible() const override { return orderVisible; }
    std::uint32_t OrderDlgWaitedId() const override { return orderWaits; }
    // The first half keeps the default 0 from matching a record whose id is 0.
    bool OrderDlgShows(std::uint32_t id) const override { return orderShows && id == orderShows; }
    void SetOrderDlgOrder(const KVZ3_DATA_ORDER& o) override { Call("SetOrderDlgOrder " + N(o.id)); }
    // A missing order is written as id 0. Failures usually look like this in the tests, as in
    // "ShowMarketOrderResult 0 39".
    void ShowMarketOrderResult(const KVZ3_DATA_ORDER* o, int r) override {
        Call("ShowMarketOrderResult " + N(o ? o->id : 0) + " " + N(r));
    }
    void ShowPendOrderResult(const KVZ3_DATA_ORDER* o, int r, int m) override {
        Call("ShowPendOrderResult " + N(o ? o->id : 0) + " " + N(r) + " " + N(m));
    }
    void ShowNewOrder(const OrderWindowParam& p) override {
        lastParam = p;
        Call("ShowNewOrder " + U8(p.code) + " " + N(p.direction) + " " + N(p.orderKind));
    }
    void ShowModifyOrder(const KVZ3_DATA_ORDER& o, int k) override {
        // A stream writes 1900.5 and 0 as they are, where std::to_string would give 1900.500000
        // and 0.000000.
        std::ostringstream s;
        s << "ShowModifyOrder " << o.id << " " << k << " " << o.Price << " " << o.StopLoss << " " << o.TakeProfit;
        Call(s.str());
    }
    bool ShowFlashSending(const KVZ3_DATA_ORDER& o) override {
        Call("ShowFlashSending " + N(o.Direction));
        // Lets a test play a one-click dialog that refuses the order before it is sent.
        return sendingOk;
    }
    std::uint32_t FlashDlgWaitedId() const override { return flashWaits; }
    void SetFlashDlgOrder(const KVZ3_DATA_ORDER& o) override { Call("SetFlashDlgOrder " + N(o.id)); }
    void ShowFlashResult(const KVZ3_DATA_ORDER* o, int r) override { Call("ShowFlashResult " + N(o ? o->id : 0) + " " + N(r)); }
    bool IsCloseDlgVisible() const override { return closeVisible; }
    std::uint32_t CloseDlgWaitedId() const override { return closeWaits; }
    void SetCloseDlgDeal(const KVZ3_DATA_DEAL& d) override { Call("SetCloseDlgDeal " + N(d.id)); }
    void ShowCloseResult(const KVZ3_DATA_DEAL* d, int r, std::uint32_t) override { Call("ShowCloseResult " + N(d ? d->id : 0) + " " + N(r)); }
    void ShowClosePosition(const _st_Data2_Pos& p, bool, double) override { Call("ShowClosePosition " + N(p.id)); }
    bool IsStopDlgVisible() const override { return stopVisible; }
    void ShowStopResult(const _st_Data2_Pos* p, int r) override { Call("ShowStopResult " + N(p ? p->id : 0) + " " + N(r)); }
    void ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int k) override {
        std::ostringstream s;
        s << "ShowStopLossWindow " << U8(row.Key) << " " << k << " " << row.StopLoss << " " << row.TakeProfit;
        Call(s.str());
    }
    bool IsTradeDlgOpen() const override { return dlgOpen; }
    void ActivateTradeDlg() override { Call("ActivateTradeDlg"); }
    void CloseModalDialogs() override { Call("CloseModalDialogs"); }
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& o) override { Call("UpdateGuaDanList " + N(o.id)); }
    void UpdateGuaDanRow(const KVZ3_DATA_ORDER& o) override { Call("UpdateGuaDanRow " + N(o.id)); }
    void RemoveGuaDanList(const KVZ3_DATA_ORDER& o) override { Call("RemoveGuaDanList " + N(o.id)); }
    void UpdateDealList(const KVZ3_DATA_DEAL& d) override { Call("UpdateDealList " + N(d.id)); }
    void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& d) override { Call("UpdateTodayWinDeal " + N(d.id)); }
    void UpdateTradeLines(std::int32_t pid, std::uint32_t id, int kind, int action) override {
        Call("UpdateTradeLines " + N(pid) + " " + N(id) + " " + N(kind) + " " + N(action));
    }
    // Only row 1 can have text. Other rows and cells that were not set come back empty, which the
    // summary report shows as "".
    CString GetPaneCellText(int grid, int row, int col) const override {
        auto it = cells.find({grid, col});
        return row == 1 && it != cells.end() ? it->second : CString();
    }
    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override {
        // Joins text, caption and box type with bars and adds "|sys" for a system box. Tests that
        // care about the text alone compare up to the first bar.
        messages.push_back(U8(text) + "|" + U8(caption) + "|" + std::to_string(type) + (systemBox ? "|sys" : ""));
        return answer;
    }
};

// The three characters of the key as bytes: '1' is 0x31 and '0' is 0x30. This key reads the same
// in either byte order.
constexpr std::int32_t kGold = 0x313031;  // "101"

// Fixture for a session that is logged in with two symbols loaded and prices for gold. The
// recorders are emptied at the end of SetUp, so a test sees the calls it caused and not those of
// the login.
class OrdersTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        savedLang = CTextRes::GetInstance()->GetLangType();
        // The expected lines are written in the language of type 0. The setting belongs to a
        // shared object, so the old value is kept for TearDown.
        CTextRes::GetInstance()->SetLangType(0);
        saved = GetTradeServices();
        TradeServices s = saved;
        // The dictionary knows gold alone. For other ids, silver included, it returns false and
        // leaves the entry untouched.
        s.findDictById = [](std::int32_t id, TradeDictEntry& out) {
            if (id != kGold) return false;
            out.id = id;
            out.code = u"XAUUSD";
            out.nameChs = u"黄金";
            out.nameCht = u"黃金";
            out.nameEng = u"Gold";
            out.decimals = 2;
            return true;
        };
        // Reads the member at the time of the call, so a test can take the quotes down or up
        // halfway through.
        s.quoteState = [this] { return quoteState; };
        s.dictReceiveCount = [] { return 1u; };
        SetTradeServices(s);
        dlg->SetTradeWindows(windows);
        // The event list is shared by all tests in the process, and lines left by an earlier one
        // would spoil the counts.
        CTradeEventText::GetInstance()->Clear();
        ConnectAndLogin();
        dlg->OnListVersion(TradeListVersion{});
        dlg->OnSymbolListPage({TradingSymbol(1, "101", "XAUUSD"), TradingSymbol(2, "102", "XAGUSD")}, true, 2, 2, 2);
        // The border between old and new: deals and orders from the lists with a time up to 1000
        // get no event line. The records built by Order and Deal use 2000 and therefore do.
        store->m_nFirstServerTime = 1000;
        if (TradeProductEntry* e = store->FindProduct("101")) {
            // Three decimals on purpose: an order for this two-digit symbol must be sent at
            // 1950.26, not at the raw price.
            e->buy = 1950.256;
            e->sell = 1949.75;
        }
        windows.calls.clear();
        link->calls.clear();
    }
    void TearDown() override {
        // The recorder is a member of this fixture, so the dialog has to let go of it before the
        // fixture is destroyed.
        dlg->SetTradeWindows(noWindows);
        SetTradeServices(saved);
        CTextRes::GetInstance()->SetLangType(savedLang);
        CTradeEventText::GetInstance()->Clear();
        SessionTest::TearDown();
    }
    // The sequence number ties the order to a registered request; 0 stands for an order that no
    // request of this session asked for.
    static KVZ3_DATA_ORDER Order(std::uint32_t id, std::uint8_t type, std::uint8_t status, std::uint32_t seq) {
        KVZ3_DATA_ORDER o;
        o.id = id;
        o.Type = type;
        o.Status = status;
        o.Seq = seq;
        o.Symbol = u"XAUUSD";
        o.Direction = 1;
        o.Lots = 1;
        o.Price = 1900.5;
        o.OrderTime = 2000;
        return o;
    }
    // The order number is derived from the deal id, so deal 2 appears as #902 in the event lines.
    // The number at the start of a line is the position, pos.
    static KVZ3_DATA_DEAL Deal(std::uint32_t id, std::uint16_t action, std::uint32_t pos, std::int64_t time = 2000) {
        KVZ3_DATA_DEAL d;
        d.id = id;
        d.Action = action;
        d.PositionID = pos;
        d.OrderID = 900 + id;
        d.Direction = 1;
        d.Symbol = u"XAUUSD";
        d.Lots = 0.5;
        d.Price = 1950.25;
        d.Time = time;
        d.Balance = 12345.5;
        return d;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const CTradeEventItem& i : CTradeEventText::GetInstance()->GetInfoList()) out.push_back(U8(i.m_strLine));
        return out;
    }
    std::string LastLine() const {
        const auto lines = Lines();
        // An empty list gives an empty text, so a comparison fails cleanly instead of reading past
        // the end.
        return lines.empty() ? std::string() : lines.back();
    }

    TradeServices saved;
    int savedLang = 0;
    // 0 means the quotes are down. The openers go on with 1 and with 3.
    int quoteState = 3;
    RecordingWindows windows;
};

// ---------------------------------------------------------------------------------------------
// One-click order

TEST_F(OrdersTest, OneClickOrderIsBuiltRegisteredAndSent) {
    ASSERT_TRUE(dlg->FlashOrder(kGold, 1, 30, 0.123456));
    ASSERT_EQ(link->orders.size(), 1u);
    // A copy, not a reference: the second order is appended to the same vector, which may move its
    // elements, and the sequence number is still needed then.
    const KVZ3_DATA_ORDER o = link->orders[0];
    EXPECT_EQ(o.UserID, 7u);
    EXPECT_EQ(o.Direction, 1);
    EXPECT_EQ(o.Type, 1);
    EXPECT_EQ(o.Status, 1);
    EXPECT_EQ(U8(o.Symbol), "XAUUSD");
    EXPECT_DOUBLE_EQ(o.Lots, 0.1235);  // four decimals
    EXPECT_DOUBLE_EQ(o.Price, 1950.26);  // the Buy price at the symbol's two digits
    EXPECT_EQ(o.Deviation, 30);
    EXPECT_EQ(o.Flag, 1);
    EXPECT_EQ(o.StopLoss, 0);
    // The request is registered under the same number the order carries, which is how an answer
    // finds its way back to the sender.
    const TradeRequest* req = store->FindRequest(o.Seq);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->kind, TRADE_REQ_FLASH);
    EXPECT_EQ(windows.Count("ShowFlashSending 1"), 1);

    // A sell takes the Sell price, and every request a new sequence number.
    ASSERT_TRUE(dlg->FlashOrder(kGold, 2, 0, 1));
    EXPECT_DOUBLE_EQ(link->orders[1].Price, 1949.75);
    EXPECT_GT(link->orders[1].Seq, o.Seq);
}

TEST_F(OrdersTest, OneClickRefusalsSendAndRegisterNothing) {
    // 99 positions and orders still leave room for one more.
    for (std::uint32_t i = 1; i <= 98; ++i) {
        // 98 positions and the one standing order below make 99, so the next order is the last one
        // allowed.
        _st_Data2_Pos p;
        p.id = i;
        p.Symbol = u"XAUUSD";
        ASSERT_TRUE(store->AddPosition(p));
    }
    KVZ3_DATA_ORDER standing = Order(5000, 2, 1, 0);
    store->AddOrUpdateOrder(&standing);
    EXPECT_TRUE(dlg->FlashOrder(kGold, 1, 0, 1));
    _st_Data2_Pos hundredth;
    hundredth.id = 99;
    // With this position there are 99 positions and one order. That makes 100, and the following
    // order is refused.
    store->AddPosition(hundredth);
    // Taken after the accepted order, whose request is part of the number. The final check
    // compares with it to show that the refusals registered nothing.
    const std::size_t requests = store->GetRequestCount();
    link->orders.clear();

    windows.messages.clear();
    EXPECT_FALSE(dlg->FlashOrder(kGold, 1, 0, 1));
    // Box type 48 is the Windows warning icon with a plain OK button.
    EXPECT_EQ(windows.messages, (std::vector<std::string>{"持仓及挂单开仓不可超过100张.|提示|48|sys"}));
    // Two positions go, leaving 98 positions and orders. Otherwise the limit would answer first
    // and hide the refusals checked next.
    store->RemovePosition(99);
    store->RemovePosition(98);
    // 0.00004 is above zero but becomes 0.0000 at four decimals, so the check must work on the
    // rounded lots.
    for (double lots : {0.0, -1.0, 0.00004}) {
        windows.messages.clear();
        EXPECT_FALSE(dlg->FlashOrder(kGold, 1, 0, lots)) << lots;
        ASSERT_EQ(windows.messages.size(), 1u);
        EXPECT_EQ(windows.messages[0], "闪电下单手数不能小于等于0！||0") << lots;
    }
    // The one-click dialog may refuse; a product that cannot be traded gets its reason's text.
    windows.sendingOk = false;
    EXPECT_FALSE(dlg->FlashOrder(kGold, 1, 0, 1));
    windows.sendingOk = true;
    windows.messages.clear();
    // Product 999 was not in the symbol page loaded by SetUp, so it cannot be traded.
    EXPECT_FALSE(dlg->FlashOrder(TradeKeyToProductId("999"), 1, 0, 1));
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(windows.messages[0], "非交易时段，操作无效。|提示|0");
    EXPECT_TRUE(link->orders.empty());
    EXPECT_EQ(store->GetRequestCount(), requests);
}

// Requests that find the trading link down: nothing stays registered and the user is told.
TEST_F(OrdersTest, OneClickAndCancelOnADownLinkFailAndLeaveNothingRegistered) {
    const std::size_t requests = store->GetRequestCount();
    link->linkUp = false;
    EXPECT_FALSE(dlg->FlashOrder(kGold, 1, 0, 1));
    // The order does reach the link, which then reports that it could not send. The request
    // registered for it has to be taken back at that point.
    ASSERT_EQ(link->orders.size(), 1u);
    EXPECT_EQ(windows.Count("ShowFlashResult 0 -3"), 1);
    EXPECT_EQ(store->GetRequestCount(), requests);

    windows.answer = IDOK;
    windows.messages.clear();
    dlg->CancelOrderOrClose(kGold, 77, 4);
    EXPECT_EQ(link->Count("CancelOrder 77 "), 1);
    EXPECT_EQ(store->GetRequestCount(), requests);
    // The cancel failure reaches the user through a posted message, so it shows up only after the
    // pump. The one-click failure above was reported directly.
    platform::PumpPending();
    ASSERT_FALSE(windows.messages.empty());
    // Compares the start of the recorded message, with the bar included, so the text must match in
    // full while caption and type stay open.
    EXPECT_EQ(windows.messages.back().rfind(U8(LANG_TEXT(10697)) + "|", 0), 0u) << windows.messages.back();

    link->linkUp = true;
    EXPECT_TRUE(dlg->FlashOrder(kGold, 1, 0, 1));
    EXPECT_EQ(store->GetRequestCount(), requests + 1);
}

// ---------------------------------------------------------------------------------------------
// Openers from the charts

TEST_F(OrdersTest, OpenersApplyTheirChecksInOrder) {
    // Logged in, quotes up, tradable: the order window opens with the code and direction.
    dlg->OpenOrderWindow(kGold, u"XAUUSD", 2, 1);
    EXPECT_EQ(windows.Count("ShowNewOrder XAUUSD 2 1"), 1);

    // With a trade dialog open a second one must not appear. The open one is activated instead,
    // and the count of ShowNewOrder stays at 1.
    windows.dlgOpen = true;
    dlg->OpenOrderWindow(kGold, u"XAUUSD", 1, 1);
    EXPECT_EQ(windows.Count("ActivateTradeDlg"), 1);
    EXPECT_EQ(windows.Count("ShowNewOrder"), 1);
    windows.dlgOpen = false;

    quoteState = 0;
    dlg->OpenOrderWindow(kGold, u"XAUUSD", 1, 1);
    ASSERT_FALSE(windows.messages.empty());
    // Cuts the recorded message at its first bar, so only the text is compared.
    EXPECT_EQ(windows.messages.back().substr(0, windows.messages.back().find('|')), "行情服务器已断开，正在重新连接，请稍后重试!");
    quoteState = 1;

    dlg->OpenOrderWindow(TradeKeyToProductId("999"), u"XXX", 1, 1);
    EXPECT_EQ(windows.messages.back(), "非交易时段，操作无效。|提示|0");
    EXPECT_EQ(windows.Count("ShowNewOrder"), 1);

    // After the reset there is no login. The same product that opened a window above is now
    // refused, with a text different from those for quotes down and for a product that cannot be
    // traded.
    dlg->Reset();
    dlg->OpenOrderWindow(kGold, u"XAUUSD", 1, 1);
    EXPECT_EQ(windows.messages.back().substr(0, windows.messages.back().find('|')),
              "对不起，正在连接市场数据，请稍后再试。错误号10204");
    EXPECT_EQ(windows.Count("ShowNewOrder"), 1);
}

// The price dragged on the chart replaces one value and leaves the others as stored. For order 77
// line kind 5 turns the stop loss 1800 into 1810.5; for position 55 line kind 2 turns the take
// profit 2100 into 2200 and keeps the stop at 1700.
TEST_F(OrdersTest, ChartLinesOpenTheirDialogsWithThePrice) {
    KVZ3_DATA_ORDER pending = Order(77, 2, 1, 0);
    pending.StopLoss = 1800;
    store->AddOrUpdateOrder(&pending);
    _st_Data2_Pos pos;
    pos.id = 55;
    pos.Symbol = u"XAUUSD";
    pos.StopLoss = 1700;
    pos.TakeProfit = 2100;
    store->AddPosition(pos);

    dlg->OpenDealWindow(kGold, 77, 5, 1810.5);
    dlg->OpenDealWindow(kGold, 55, 2, 2200);
    // Opening by id brings no price: the window gets the stored values, and -1 takes the place of
    // the line kind.
    dlg->OpenDealWindowById(kGold, 55, 1);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"ShowModifyOrder 77 5 1900.5 1810.5 0",
                                                       "ShowStopLossWindow 55 2 1700 2200",
                                                       "ShowStopLossWindow 55 -1 1700 2100"}));
    // A position closed meanwhile and an order gone open nothing.
    windows.calls.clear();
    dlg->OpenDealWindow(kGold, 56, 1, 1);
    dlg->OpenDealWindow(kGold, 78, 4, 1);
    EXPECT_TRUE(windows.calls.empty());
}

TEST_F(OrdersTest, CancelFromAChartLineOnlyWhenConfirmed) {
    windows.answer = IDCANCEL;
    dlg->CancelOrderOrClose(kGold, 77, 4);
    EXPECT_EQ(windows.Count("CloseModalDialogs"), 1);
    // 33 is the OK and Cancel buttons (1) plus the question icon (32).
    EXPECT_EQ(windows.messages, (std::vector<std::string>{"您确定要取消该笔挂单吗?|提示|33"}));
    EXPECT_EQ(link->Count("CancelOrder"), 0);
    // The question comes before the request is registered, so declining leaves nothing to undo.
    EXPECT_EQ(store->GetRequestCount(), 0u);

    windows.answer = IDOK;
    store->m_Account.GroupID = 5;
    dlg->CancelOrderOrClose(kGold, 77, 4);
    ASSERT_EQ(link->Count("CancelOrder 77 7 "), 1);
    const std::string call = link->calls.back();
    // Reads the sequence number out of the recorded call: what follows the prefix is the number, a
    // space and the group, and stoul stops at the space. From "CancelOrder 77 7 12 5" it takes 12.
    const std::uint32_t seq = static_cast<std::uint32_t>(std::stoul(call.substr(std::string("CancelOrder 77 7 ").size())));
    EXPECT_EQ(call, "CancelOrder 77 7 " + std::to_string(seq) + " 5");
    ASSERT_TRUE(store->FindRequest(seq));
    EXPECT_EQ(store->FindRequest(seq)->kind, TRADE_REQ_CANCEL);

    // The gateway's cancel answer ends the request.
    kvz3::COrderCancelAckCmd ack(seq);
    ack.m_uID = 77;
    ack.m_Order = Order(77, 2, 2, 0);
    dlg->DispatchCmd(&ack);
    EXPECT_FALSE(store->FindRequest(seq));
    EXPECT_EQ(LastLine(), "黄金 #77 手动取消");
}

TEST_F(OrdersTest, ClosingFromAChartLine) {
    _st_Data2_Pos pos;
    pos.id = 55;
    pos.Symbol = u"XAUUSD";
    store->AddPosition(pos);
    // Line kind 0 closes a position, where kind 4 in the test before cancels an order.
    dlg->CancelOrderOrClose(kGold, 55, 0);
    EXPECT_EQ(windows.Count("ShowClosePosition 55"), 1);
    windows.dlgOpen = true;
    dlg->CancelOrderOrClose(kGold, 55, 0);
    EXPECT_EQ(windows.Count("ActivateTradeDlg"), 1);
    EXPECT_EQ(windows.Count("ShowClosePosition"), 1);
    // Other line kinds do nothing.
    dlg->CancelOrderOrClose(kGold, 55, 2);
    // The two calls are the close window and the activation from above, so the last request added
    // none.
    EXPECT_EQ(windows.calls.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Acknowledgement handlers

TEST_F(OrdersTest, MarketAcknowledgementReachesTheSenderOnly) {
    store->AddRequest(300, TRADE_REQ_MARKET);
    store->AddRequest(301, TRADE_REQ_FLASH);
    store->AddRequest(302, TRADE_REQ_PEND);
    windows.orderVisible = true;
    // The number in the order leads to the request, and the kind of the request picks the dialog:
    // 300 goes to the order dialog, 301 to the one-click dialog.
    dlg->OnOrderAdded(Order(1, 1, 1, 300));
    dlg->OnOrderAdded(Order(2, 1, 1, 301));
    dlg->OnOrderAdded(Order(3, 1, 1, 302));
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"SetOrderDlgOrder 1", "SetFlashDlgOrder 2"}));
    EXPECT_FALSE(store->FindRequest(300));
    EXPECT_FALSE(store->FindRequest(301));
    // A market answer to a pending-order request leaves that request registered.
    EXPECT_TRUE(store->FindRequest(302));
    // The product remembers the lots of its last market order.
    KVZ3_DATA_ORDER o = Order(4, 1, 1, 0);
    o.Lots = 2.5;
    dlg->OnOrderAdded(o);
    EXPECT_DOUBLE_EQ(store->FindProduct("101")->defaultLots, 2.5);
}

TEST_F(OrdersTest, PendingOrderLifecycle) {
    // Takes one pending order from its creation through a change to its fill. In UpdateTradeLines
    // the last number is the action: 1 adds the line, 2 changes it and 0 removes it.
    store->AddRequest(400, TRADE_REQ_PEND);
    windows.orderVisible = true;
    KVZ3_DATA_ORDER o = Order(10, 2, 1, 400);
    o.StopLoss = 1850;
    dlg->OnOrderAdded(o);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"SetOrderDlgOrder 10", "ShowPendOrderResult 10 0 0", "UpdateGuaDanList 10",
                                                       "UpdateTradeLines " + std::to_string(kGold) + " 10 7 1"}));
    EXPECT_FALSE(store->FindRequest(400));
    ASSERT_TRUE(store->GetOrder(10));
    // Prices and lots are written with two decimals. A stop that is 0 is written as not set.
    EXPECT_EQ(LastLine(), "黄金 #10 新增挂单 买入 1.00手 @1900.50  止损：1850.00  止盈：没有设置");

    // Modified while the order dialog is hidden: the row and the line still follow, the request ends.
    windows.orderVisible = false;
    windows.calls.clear();
    store->AddRequest(401, TRADE_REQ_MODIFY);
    KVZ3_DATA_ORDER changed = o;
    changed.Seq = 401;
    changed.Lots = 2;
    dlg->OnOrderUpdated(changed);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"UpdateTradeLines " + std::to_string(kGold) + " 10 7 2", "UpdateGuaDanRow 10"}));
    EXPECT_FALSE(store->FindRequest(401));
    EXPECT_DOUBLE_EQ(store->GetOrder(10)->Lots, 2);
    // The line names just the values that differ; price and stops did not change and are missing.
    EXPECT_EQ(LastLine(), "黄金 #10   手数：1.00 -> 2.00");

    // Filled (status 2): out of the pane, the chart and the store, without an event line.
    const std::size_t lines = Lines().size();
    windows.calls.clear();
    changed.Status = 2;
    dlg->OnOrderUpdated(changed);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"RemoveGuaDanList 10", "UpdateTradeLines " + std::to_string(kGold) + " 10 7 0"}));
    EXPECT_FALSE(store->GetOrder(10));
    EXPECT_EQ(Lines().size(), lines);
}

TEST_F(OrdersTest, CancelledOrdersByUserAndBySystem) {
    struct Case {
        std::uint8_t status;
        // 0 for a cancellation by the user, 1 for one by the system. With the system's flag the
        // status picks the wording: 2 is cancelled, 6 is refused.
        int flag;
        const char* line;
    };
    const Case cases[] = {
        {2, 0, "黄金 #20 手动取消"},
        {2, 1, "黄金 #20  系统取消"},
        {6, 1, "黄金 #20  系统拒绝 "},
    };
    for (const Case& c : cases) {
        KVZ3_DATA_ORDER o = Order(20, 2, 1, 0);
        // Stored anew on each pass, since the cancellation of the pass before has taken it out.
        store->AddOrUpdateOrder(&o);
        windows.calls.clear();
        KVZ3_DATA_ORDER rec = o;
        rec.Status = c.status;
        dlg->OnOrderCancelled(20, rec, c.flag);
        EXPECT_EQ(LastLine(), c.line);
        EXPECT_EQ(windows.Count("RemoveGuaDanList 20"), 1);
        EXPECT_EQ(windows.Count("UpdateTradeLines " + std::to_string(kGold) + " 20 7 0"), 1);
        EXPECT_FALSE(store->GetOrder(20));
    }
    // The cancellation of a standing order that the system removed later: status 5 is a line too.
    KVZ3_DATA_ORDER o = Order(21, 4, 5, 0);
    dlg->OnOrderUpdated(o);
    EXPECT_EQ(LastLine(), "黄金 #21  系统取消");
}

TEST_F(OrdersTest, PushedDealsUpdateTheBalanceAndTheLists) {
    // The account balance is taken over from the deal record. Opening deals (actions 1 and 2)
    // update the deal list alone; closing ones (8 and 16) also update the day's result.
    dlg->OnDealAdded(Deal(1, 1, 55), 0, 1);
    EXPECT_DOUBLE_EQ(store->m_Account.Balance, 12345.5);
    dlg->OnDealAdded(Deal(2, 16, 55), 0, 0);
    dlg->OnDealAdded(Deal(3, 2, 56), 0, 0);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"UpdateDealList 1", "UpdateDealList 2", "UpdateTodayWinDeal 2",
                                                       "UpdateDealList 3"}));
    // A close deal reaches the close dialog that shows its position.
    windows.calls.clear();
    store->AddRequest(500, TRADE_REQ_CLOSE);
    windows.closeVisible = true;
    // The second argument is the sequence number of the close request. The dialog is served last,
    // after both lists.
    dlg->OnDealAdded(Deal(4, 8, 55), 500, 1);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"UpdateDealList 4", "UpdateTodayWinDeal 4", "SetCloseDlgDeal 4"}));
}

// ---------------------------------------------------------------------------------------------
// Simple responses

TEST_F(OrdersTest, SimpleResponsesGoToTheSendingDialog) {
    struct Case {
        std::uint16_t cmd;
        int kind;               // registered request kind; 0: none
        std::uint32_t result;
        std::vector<std::string> calls;
        const char* line;       // expected new event line; null: none
        bool kept;
    };
    // The command decides which kinds of request it may answer, and the kind decides the dialog
    // and the wording. The last two rows are mismatches whose request stays registered: 0x1902 for
    // a pending order still writes a line, 0x1801 for a market order writes none. A result of 0
    // for a close still counts as a failure and gives a line without a reason, just "(0)".
    const std::vector<Case> cases = {
        {0x1701, TRADE_REQ_MARKET, 39, {"ShowMarketOrderResult 0 39"}, "开仓失败！Margin is insufficient. In order not to affect your trading, please deposit in time.(39)", false},
        {0x1701, TRADE_REQ_PEND, 0x10, {"ShowPendOrderResult 0 16 0"}, "挂单失败！Please enter correct account(16)", false},
        {0x1702, TRADE_REQ_MODIFY, 7, {"ShowPendOrderResult 0 7 1"}, "修改挂单失败！Operation Failed(7)", false},
        {0x1701, TRADE_REQ_FLASH, 75, {"ShowFlashResult 0 75"}, "闪电下单失败！It is non-trading hour or holiday, operation failed.(75)", false},
        {0x1701, TRADE_REQ_FLASH_CLOSE, 70, {}, "闪电平仓失败！No open position to close.(70)", false},
        {0x1701, TRADE_REQ_CLOSE, 0, {}, "平仓失败！(0)", false},
        {0x1709, TRADE_REQ_CANCEL, 24, {}, "撤单失败！No record found(24)", false},
        {0x1902, TRADE_REQ_SLTP, 7, {"ShowStopResult 0 7"}, "设置止损止盈失败！Operation Failed(7)", false},
        {0x1902, TRADE_REQ_PEND, 7, {}, "挂单失败！Operation Failed(7)", true},
        {0x1801, TRADE_REQ_MARKET, 7, {}, nullptr, true},
    };
    // All dialogs are visible, so a missing call comes from the routing and not from a hidden
    // dialog.
    windows.orderVisible = windows.closeVisible = windows.stopVisible = true;
    std::uint32_t seq = 700;
    for (const Case& c : cases) {
        // A new number for each row, because the last two rows leave their requests registered.
        ++seq;
        store->AddRequest(seq, c.kind);
        windows.calls.clear();
        const std::size_t before = Lines().size();
        KVZ3_SIMRESPONSE r;
        r.Cmd = c.cmd;
        r.ID = 4;
        r.Result = c.result;
        r.MsgID = seq;
        dlg->OnSimpleResponse(r);
        EXPECT_EQ(windows.calls, c.calls) << std::hex << c.cmd << " kind " << c.kind;
        if (c.line) { EXPECT_EQ(LastLine(), c.line) << c.kind; }
        else EXPECT_EQ(Lines().size(), before);
        EXPECT_EQ(store->FindRequest(seq) != nullptr, c.kept) << std::hex << c.cmd << " kind " << c.kind;
    }
}

// No request has the number 999, so the id in the notice is compared with the id the dialog waits
// for.
TEST_F(OrdersTest, OrderSystemNoticeWithoutARequest) {
    KVZ3_DATA_ORDER o = Order(30, 2, 1, 0);
    store->AddOrUpdateOrder(&o);
    windows.orderVisible = true;
    windows.orderWaits = 30;
    KVZ3_SIMRESPONSE r;
    r.Cmd = 0x1708;
    r.ID = 30;
    r.MsgID = 999;
    r.Result = 0;
    dlg->OnSimpleResponse(r);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"ShowMarketOrderResult 0 0"}));
    // Result 0 is passed to the dialog but leaves the order standing. The refusal below also takes
    // it out of the pane, the chart and the store.
    EXPECT_TRUE(store->GetOrder(30));

    windows.calls.clear();
    r.Result = 56;
    r.Comment = u"refused 100%";
    dlg->OnSimpleResponse(r);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"ShowMarketOrderResult 0 56", "RemoveGuaDanList 30",
                                                       "UpdateTradeLines " + std::to_string(kGold) + " 30 7 0"}));
    EXPECT_FALSE(store->GetOrder(30));
    // The reason comes from the result code 56; the comment sent along does not appear in the
    // line.
    EXPECT_EQ(LastLine(), "开仓失败！Order status is wrong(56)");

    // Other order commands without a request go only to the dialogs waiting for that id.
    windows.calls.clear();
    // The order dialog still waits for 30 and so is not called for id 31. The result is still 56
    // from the notice above.
    r.Cmd = 0x1701;
    r.ID = 31;
    windows.flashWaits = 31;
    dlg->OnSimpleResponse(r);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"ShowFlashResult 0 56"}));
}

// ---------------------------------------------------------------------------------------------
// Event texts

TEST_F(OrdersTest, DealLines) {
    CTradeEventText* ev = CTradeEventText::GetInstance();
    KVZ3_DATA_DEAL d = Deal(1, 1, 55, 1000);
    ev->AddDealInfo(&d);  // loaded with the lists: no line
    EXPECT_TRUE(Lines().empty());
    d.Time = 1001;
    ev->AddDealInfo(&d);
    EXPECT_EQ(LastLine(), "黄金 #55 市价开仓 买入 0.50手 @1950.25");
    // With the position in the store the line for the same deal gains its stop loss and take
    // profit, which the deal record does not carry.
    _st_Data2_Pos pos;
    pos.id = 55;
    pos.Symbol = u"XAUUSD";
    pos.TakeProfit = 2000;
    store->AddPosition(pos);
    ev->AddDealInfo(&d);
    EXPECT_EQ(LastLine(), "黄金 #55 市价开仓 买入 0.50手 @1950.25  止损：没有设置  止盈：2000.00");

    struct Case {
        std::uint16_t action;
        std::uint8_t dir;
        const char* line;
        const char* titleCht;
    };
    // For opening deals the direction is written as it is: 2 is a sell. A closing deal carries the
    // direction of its position, so the line names the opposite trade, and 2 becomes a buy. The
    // actions must be compared as whole values: 0xA0 contains the bits of 0x80 and 32, yet has a
    // text of its own.
    const Case cases[] = {
        {2, 2, "黄金 #55 挂单开仓(#902 卖出 0.50手 @ 1950.25  止盈：2000.00)", "掛單開倉"},
        {8, 2, "黄金 #55 市价平仓(#902 买入 0.50手 @1950.25)", "市價平倉"},
        {0x80, 1, "黄金 #55 部分平仓(#902 卖出 0.50手 @1950.25)", "部分平倉"},
        {0xA0, 1, "黄金 #55 系统平仓(#902 卖出 0.50手 @1950.25)", "系統平倉"},
        {16, 1, "黄金 #55 止损平仓 (#902 卖出 0.50手 @1950.25)", "止損平倉"},
        {32, 2, "黄金 #55 止盈平仓 (#902 买入 0.50手 @1950.25)", "止盈平倉"},
    };
    for (const Case& c : cases) {
        KVZ3_DATA_DEAL x = Deal(2, c.action, 55, 1500);
        x.Direction = c.dir;
        ev->AddDealInfo(&x);
        EXPECT_EQ(LastLine(), c.line) << c.action;
        EXPECT_EQ(U8(ev->GetInfoList().back().m_strTitleCht), c.titleCht) << c.action;
    }
    // The traditional line carries the product's traditional name and the converted words.
    EXPECT_EQ(U8(ev->GetInfoList().back().m_strLineCht), "黃金 #55 止盈平倉 (#902 買入 0.50手 @1950.25)");
    // Action 3 is the sum of 1 and 2 but no known action, so it writes no line at all.
    KVZ3_DATA_DEAL unknown = Deal(3, 3, 55, 1500);
    const std::size_t n = Lines().size();
    ev->AddDealInfo(&unknown);
    EXPECT_EQ(Lines().size(), n);
}

// The login's first server second (1000 here) marks the deals the lists bring as the day's
// earlier ones; a fill the broker pushes is new whatever its second: one pushed in the login's own
// second (a buy right at the end of a login or an account switch, a stop hit then) was lost.
TEST_F(OrdersTest, AFillPushedInTheLoginsFirstSecondIsTold) {
    // The day's deals from the lists: the one of the login's second is not told again.
    const std::list<KVZ3_DATA_DEAL> listed{Deal(60, 1, 61, 1000), Deal(62, 1, 63, 1001)};
    dlg->OnDealTodayPage(&listed, 0, true, 2, 2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"黄金 #63 市价开仓 买入 0.50手 @1950.25"}));
    // Pushed: told, in the login's second and in the one before it (a broker clock behind ours).
    for (const std::int64_t second : {1000, 999}) {
        const std::size_t before = Lines().size();
        // The ids follow the last digit of the second: 1000 gives deal 70 and position 80, 999
        // gives deal 79 and position 89. They differ from each other and from the listed deals, so
        // neither push is dropped as a repeat.
        dlg->OnDealCmd(Deal(70 + static_cast<std::uint32_t>(second % 10), 1, 80 + static_cast<std::uint32_t>(second % 10), second), 5,
                       true);
        ASSERT_EQ(Lines().size(), before + 1) << second;
        EXPECT_EQ(LastLine(), "黄金 #" + std::to_string(80 + second % 10) + " 市价开仓 买入 0.50手 @1950.25") << second;
    }
    // A push of a deal the lists brought already says nothing twice.
    const std::size_t before = Lines().size();
    // Deal 62 is known from the page by its id, which is what stops the second line; its time
    // would have let it through.
    dlg->OnDealCmd(Deal(62, 1, 63, 1001), 6, true);
    EXPECT_EQ(Lines().size(), before);
}

// A long session's lines stop at the bound; the newest stay, in order.
TEST_F(OrdersTest, EventLinesKeepTheNewestPastTheirBound) {
    CTradeEventText* ev = CTradeEventText::GetInstance();
    const std::size_t bound = CTradeEventText::kMaxItems;
    // Seven more than fit, so the first seven (positions 10000 to 10006) drop out. The front is
    // then 10007 and the back 10000 + bound + 6.
    for (std::uint32_t i = 0; i < bound + 7; ++i) {
        KVZ3_DATA_DEAL d = Deal(1000 + i, 1, 10000 + i, 3000 + i);
        ev->AddDealInfo(&d);
    }
    const auto lines = Lines();
    // Stops the test on a wrong size, because front() and back() must not be called on an empty
    // vector.
    ASSERT_EQ(lines.size(), bound);
    // The blank after the number keeps a longer one, such as 100070, from matching.
    EXPECT_EQ(lines.front().rfind("黄金 #10007 ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.back().rfind("黄金 #" + std::to_string(10000 + bound + 6) + " ", 0), 0u) << lines.back();
}

TEST_F(OrdersTest, OrderAndStopLines) {
    CTradeEventText* ev = CTradeEventText::GetInstance();
    KVZ3_DATA_ORDER o = Order(40, 2, 1, 0);
    // With this flag the stop loss is written in points, taken from StopLossPoints, and not as a
    // price.
    o.PointsFlag = 1;
    o.StopLossPoints = 30;
    ev->AddOrderInfo(&o);
    EXPECT_EQ(LastLine(), "黄金 #40 新增挂单 买入 1.00手 @1900.50  止损：30点  止盈：没有设置");
    o.OrderTime = 1000;
    const std::size_t n = Lines().size();
    ev->AddOrderInfo(&o);  // from the list at login
    EXPECT_EQ(Lines().size(), n);

    KVZ3_DATA_ORDER a = Order(41, 2, 1, 0), b = a;
    // Prices are compared at the symbol's digits, so a difference of 0.0004 is no change and the
    // line names the take profit alone.
    b.Price = 1900.5004;  // equal at two digits
    b.TakeProfit = 2000;
    ev->UpdateOrderInfo(&a, &b);
    EXPECT_EQ(LastLine(), "黄金 #41   止盈：没有设置 -> 2000.00");
    // Without the old record there is nothing to compare with, and the last line stays as it was.
    ev->UpdateOrderInfo(nullptr, &b);
    EXPECT_EQ(LastLine(), "黄金 #41   止盈：没有设置 -> 2000.00");

    KVZ3_CHICANG_INDENT row;
    row.Key = u"55";
    std::strcpy(row.Code, "XAUUSD");
    row.TakeProfit = 2000;
    _st_Data2_Pos upd;
    upd.StopLoss = 1800;
    // The update has no take profit, so it is written as going from 2000.00 to not set.
    ev->UpdatePosInfo(row, upd, TRUE);
    EXPECT_EQ(LastLine(), "黄金 #55 止损： 没有设置 --> 1800.00 止盈： 2000.00 --> 没有设置");
    row.TakeProfit = 0;
    // A value that is unset on both sides is still written, as not set to not set.
    ev->UpdatePosInfo(row, upd, FALSE);
    EXPECT_EQ(LastLine(), "黄金 #55 止损： 没有设置 --> 1800.00 止盈： 没有设置 --> 没有设置");
    row.TakeProfit = 2000;
    upd.TakeProfit = 2000;
    // An equal value that is set, here 2000 on both sides, is left out, so just the stop loss
    // remains.
    ev->UpdatePosInfo(row, upd, FALSE);
    EXPECT_EQ(LastLine(), "黄金 #55 止损： 没有设置 --> 1800.00");

    row.StopLoss = 1800;
    // An empty position clears both stops, and that has one short line of its own instead of two
    // changes.
    ev->RemovePosStopInfo(row, _st_Data2_Pos{});
    EXPECT_EQ(LastLine(), "黄金 #55 取消止损止盈");
    EXPECT_EQ(U8(ev->GetInfoList().back().m_strLineCht), "黃金 #55 取消止損止盈");
}

TEST_F(OrdersTest, EventLinesReachTheTradePaneThroughTheSessionWindow) {
    struct Pane : RecordingWindows {
        std::vector<std::string> rows;
        void AddRealInfoRow(const CTradeEventItem& item) override { rows.push_back(U8(item.m_strTitle)); }
    } pane;
    dlg->SetTradeWindows(pane);
    // The new lines travel to the pane through the session's window, so it must exist before the
    // deal is added.
    ASSERT_TRUE(dlg->CreateHidden(nullptr));
    KVZ3_DATA_DEAL d = Deal(1, 8, 55);
    dlg->OnDealAdded(d, 0, 0);
    EXPECT_EQ(pane.rows, (std::vector<std::string>{"市价平仓"}));
    // A session reset empties the list.
    dlg->ClearTradeViews();
    EXPECT_EQ(CTradeEventText::GetInstance()->GetCount(), 0u);
    // The pane is local to this test, so the dialog is given the fixture's recorder back before
    // the pane goes out of scope.
    dlg->SetTradeWindows(windows);
}

TEST_F(OrdersTest, EnglishLines) {
    CTextRes::GetInstance()->SetLangType(2);
    KVZ3_DATA_DEAL d = Deal(1, 1, 55);
    CTradeEventText::GetInstance()->AddDealInfo(&d);
    EXPECT_EQ(LastLine(), "Gold #55 Open By Market Order Buy 0.50Lot(s) @1950.25");
    // A filled limit order and a filled stop order each name their own kind, in every language.
    const struct {
        int lang;
        const char* limit;
        const char* stop;
    } fills[] = {{0, "挂单开仓", "停损挂单开仓"}, {1, "掛單開倉", "停損掛單開倉"},
                 {2, "Open By Limit Order", "Open By Stop Order"}, {3, "Mở theo lệnh giới hạn", "Mở theo lệnh dừng"}};
    for (const auto& f : fills) {
        CTextRes::GetInstance()->SetLangType(f.lang);
        // Action 2 is the fill of a limit order and action 4 that of a stop order. The title and
        // the whole line are checked, as both carry the wording.
        for (const std::uint16_t action : {2, 4}) {
            KVZ3_DATA_DEAL fill = Deal(2 + action, action, 56);
            CTradeEventText::GetInstance()->AddDealInfo(&fill);
            const CTradeEventItem item = CTradeEventText::GetInstance()->GetInfoList().back();
            EXPECT_EQ(U8(item.m_strTitle), action == 2 ? f.limit : f.stop) << f.lang;
            EXPECT_NE(LastLine().find(action == 2 ? f.limit : f.stop), std::string::npos) << LastLine();
        }
    }
    // The traditional form of a simplified line says stop too.
    CTextRes::GetInstance()->SetLangType(0);
    KVZ3_DATA_DEAL stopFill = Deal(9, 4, 57);
    CTradeEventText::GetInstance()->AddDealInfo(&stopFill);
    EXPECT_EQ(U8(CTradeEventText::GetInstance()->GetInfoList().back().m_strTitleCht), "停損掛單開倉");
    CTextRes::GetInstance()->SetLangType(2);
    KVZ3_SIMRESPONSE r;
    r.Result = 67;
    CTradeEventText::GetInstance()->AddFailInfo(r, TRADE_REQ_PART_CLOSE);
    EXPECT_EQ(LastLine(), "Failed To Partial Close！Amount exceeds the open position size.(67)");
    CTradeEventText::GetInstance()->AddFailInfo(r, 10);
    // One market deal, eight fills (four languages with two actions), the traditional check and
    // the partial close make 11. Kind 10 has no text and added nothing.
    EXPECT_EQ(CTradeEventText::GetInstance()->GetCount(), 11u);
}

// ---------------------------------------------------------------------------------------------
// Result-code texts and prices

TEST(RetCodeTextTest, EnglishTextsAndPriceEquality) {
    // This test has no fixture to restore the language, so it keeps and resets the value itself.
    const int lang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(0);
    struct Case {
        int code;
        const char* english;
    };
    // 101, 110 and -3 share the general refusal text, while 102 and 109 have their own. Code 0 has
    // an empty text.
    const Case cases[] = {{7, "Operation Failed"}, {0, ""}, {1, "Sorry, the password is incorrect. Please enter again."},
                          {64, " Order size is above the maximum bound."}, {102, "Price has changed, please place a new order."},
                          {109, "The product is only close position"}, {110, "The server refused the request"},
                          {101, "The server refused the request"}, {-3, "The server refused the request"}};
    for (const Case& c : cases) {
        CString en;
        const CString text = GetRetCodeTextEn(c.code, en);
        EXPECT_EQ(U8(en), c.english) << c.code;
        // The returned text is the sentence with the code in brackets, while en receives the bare
        // sentence. For code 0 the result is just "(0)".
        EXPECT_EQ(U8(text), std::string(c.english) + "(" + std::to_string(c.code) + ")") << c.code;
    }
    EXPECT_EQ(U8(GetRetCodeText(7)), "操作失败(7)");
    CTextRes::GetInstance()->SetLangType(lang);

    struct Price {
        int digits;
        double a, b;
        bool equal;
    };
    // The rows fit a bound of a tenth of the last digit, itself not included. With 2 digits a
    // difference of 0.0005 is equal and 0.002 is not; with -2 digits the bound is 10, so 9 is
    // equal and 10 is not.
    const Price prices[] = {{2, 1.2340, 1.2345, true}, {2, 1.230, 1.232, false}, {0, 10.0, 10.09, true},
                            {0, 10.0, 10.2, false},    {-2, 100, 109, true},     {-2, 100, 110, false},
                            {5, 1.0000005, 1.0, true},  {5, 1.00001, 1.0, false}};
    for (const Price& p : prices) EXPECT_EQ(IsPriceEqual(p.digits, p.a, p.b), p.equal) << p.digits << " " << p.a << " " << p.b;
}

// ---------------------------------------------------------------------------------------------
// Trade summary log

class TradeLogTest : public OrdersTest {
protected:
    // The switch file is looked for in the application directory and the log is written to the
    // current one. Two separate directories keep a mix-up from going unnoticed.
    void SetUp() override {
        OrdersTest::SetUp();
        char buf[4096];
        // The current directory belongs to the whole process, so the old one is kept and TearDown
        // goes back to it.
        ASSERT_TRUE(::getcwd(buf, sizeof buf));
        oldCwd = buf;
        std::filesystem::create_directories(dir.path() / "app");
        std::filesystem::create_directories(dir.path() / "cwd");
        platform::SetAppDirOverride(CString((dir.path() / "app").string() + "/"));
        ASSERT_EQ(::chdir((dir.path() / "cwd").c_str()), 0);
    }
    void TearDown() override {
        (void)!::chdir(oldCwd.c_str());
        platform::SetAppDirOverride(CString());
        OrdersTest::TearDown();
    }
    // Has to be called before the window first uses the log, because the window keeps what it
    // found then.
    void SwitchOn() { std::ofstream(dir.Utf8("app/openoutput.txt")) << ""; }
    std::vector<std::string> OutputLines() const {
        std::ifstream f(dir.Utf8("cwd/output.txt"));
        std::vector<std::string> out;
        std::string line;
        // getline removes the line feed but leaves the carriage return, which is checked and then
        // cut off.
        while (std::getline(f, line)) {
            // The prefix carries the time; the rest is compared.
            const std::string marker = "] 交易简述：";
            const auto p = line.find(marker);
            EXPECT_EQ(line.front(), '[');
            EXPECT_EQ(line.back(), '\r');
            // Takes what follows the marker: p plus the marker's length is the start, and the
            // extra 1 drops the carriage return. The lengths are in bytes, which suits the UTF-8
            // marker. A line without the marker is returned whole, so the comparison shows it.
            out.push_back(p == std::string::npos ? line : line.substr(p + marker.size(), line.size() - p - marker.size() - 1));
        }
        return out;
    }
    std::string oldCwd;
};

TEST_F(TradeLogTest, WithoutTheSwitchFileNothingIsWritten) {
    dlg->SetTradeSummary(u"市价开仓成功");
    dlg->WriteTradeSummary();
    dlg->OnDealAdded(Deal(1, 8, 55), 0, 0);
    // Creating the switch later changes nothing for this window.
    SwitchOn();
    // The window has already looked for the switch while writing the summary and does not look
    // again.
    dlg->WriteTradeLog(u"x", true);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cwd/output.txt"));
    EXPECT_FALSE(dlg->IsTradeLogOn());
}

TEST_F(TradeLogTest, SummaryByItsMarker) {
    SwitchOn();
    store->m_strLoginAccount = u"81234567";
    // The same column means different things in different panes: column 0 is the product among the
    // positions but the ticket among the deals. Cells that are not set appear as "" in the report.
    windows.cells[{PANE_GRID_POSITIONS, 11}] = u"55";
    windows.cells[{PANE_GRID_POSITIONS, 0}] = u"1.00";
    windows.cells[{PANE_GRID_DEALS, 0}] = u"9001";
    windows.cells[{PANE_GRID_EVENTS, 2}] = u"msg";

    // Nothing to report keeps the text and the file untouched.
    dlg->SetTradeSummary(CString());
    dlg->WriteTradeSummary();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cwd/output.txt"));

    dlg->SetTradeSummary(u"市价开仓成功,平仓成功");
    dlg->WriteTradeSummary();
    // The summary text comes first, then one line each for the positions, the day's deals and the
    // events, with the login account in them.
    EXPECT_EQ(OutputLines(),
              (std::vector<std::string>{
                  "市价开仓成功,平仓成功",
                  "仓位动态-持仓,交易账号=\"81234567\",单号=\"55\",方向=\"\",手数=\"\",产品=\"1.00\",价格=\"\",止盈=\"\",止损=\"\"",
                  "仓位动态-当日成交,交易账号=\"81234567\",单号=\"9001\",方向=\"\",手数=\"\",产品=\"\",价格=\"\",类别=\"\"",
                  "仓位动态-实时动态,交易账号=\"81234567\",时间=\"\",状态=\"\",信息=\"msg\""}));
    // Writing uses the summary up, so the same result is not reported a second time.
    EXPECT_TRUE(dlg->GetTradeSummary().IsEmpty());

    // A cancel answer reports the newest event line only, replacing the file.
    kvz3::COrderCancelAckCmd ack(0);
    ack.m_uID = 1;
    ack.m_Order = Order(1, 2, 2, 0);
    dlg->DispatchCmd(&ack);
    EXPECT_EQ(OutputLines(), (std::vector<std::string>{"仓位动态-实时动态,交易账号=\"81234567\",时间=\"\",状态=\"\",信息=\"msg\""}));

    // A closing deal writes the closed position's report; the deal carries the direction of the
    // position it closed (a buy), which the report names.
    store->m_Account.AccID = 4242;
    dlg->OnDealAdded(Deal(7, 8, 55), 0, 0);
    const auto lines = OutputLines();
    // The lines are read by index below, so a wrong number must end the test first.
    ASSERT_EQ(lines.size(), 4u);
    // Order 907 is 900 plus deal id 7. The price is written with six decimals here, unlike in the
    // event lines.
    EXPECT_EQ(lines[0], "平仓成功,交易账号=\"4242\",订单号=\"907\",方向=\"买入\",手数=\"0.50\",产品=\"黄金\"，价格=\"1950.250000\"");
    EXPECT_EQ(lines[1].rfind("仓位动态-当日盈亏,交易账号=\"4242\"", 0), 0u);
}

}  // namespace
