// The order window end to end: the demo broker's market feed and trading gateway on free loopback
// ports, the program objects logged in by the demo start-up login, and the program's own trade
// windows. A market order placed in the window is filled and its result shown; an order the broker
// refuses shows the refusal's text.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "controls/SkinImages.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/MarketClock.h"
#include "data/State.h"
#include "data/SubscriptionRegistry.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/Wnd.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"

namespace {

class OrderWindowE2E : public DemoWindowsFixture<> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(5));
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
    }
    // Opens the window from the menu command's path and waits for its first prices.
    CDlgOdd* Open() {
        CGoldTrade::GetInstance()->OpenOrderWindow(gold, 0, 0);
        CDlgOdd* w = host.OrderDlg();
        if (!w || !w->IsWindowVisible()) return nullptr;
        return w;
    }
    std::string Lines(const CDlgOdd& w) const {
        std::string s;
        for (const CString& l : w.ViewLines()) s += U8(l) + "|";
        return s;
    }
    // A person's click: the pointer comes over the control first.
    static void Click(CWnd& wnd) {
        CRect rc;
        wnd.GetClientRect(&rc);
        platform::testinput::SendMouse(wnd.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                       rc.CenterPoint());
        platform::testinput::SendUserClick(wnd.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    }
    // A click into a box, its text chosen and typed over with the keyboard.
    static void TypeInto(CEdit& edit, const CString& text) {
        Click(edit);
        edit.SendMessage(EM_SETSEL, 0, -1);
        platform::testinput::TypeText(edit.GetSafeHwnd(), text.GetString());
        platform::PumpPending();
    }
    static void PressKey(CWnd& wnd, UINT vk) {
        platform::testinput::TypeKey(wnd.GetSafeHwnd(), vk);
        platform::PumpPending();
    }
    // Pixels of an input drawn in red (its value outside what the product allows).
    static int RedPixels(CDlgOdd& w, CEdit& edit) {
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(w.GetSafeHwnd(), img));
        CRect rc;
        edit.GetWindowRect(&rc);
        w.ScreenToClient(&rc);
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                const COLORREF p = img.Pixel(x, y);
                n += GetRValue(p) > 180 && GetGValue(p) < 90 && GetBValue(p) < 90;
            }
        return n;
    }
    // The band of a refusal: "<title>\r\n(lower - upper)"; false when the text is not so.
    static bool Band(const std::string& message, const std::string& title, double& lower, double& upper) {
        if (message.rfind(title + "\r\n(", 0) != 0) return false;
        const std::string rest = message.substr(title.size() + 3);
        char close = 0;
        return std::sscanf(rest.c_str(), "%lf - %lf%c", &lower, &upper, &close) == 3 && close == ')';
    }
};

TEST_F(OrderWindowE2E, MarketOrderFromTheWindowIsFilledAndItsResultShown) {
    CTradeData* store = CTradeData::GetInstance();
    // The trade menu's "New Order": the first product of the list (gold), bought at the market.
    CTradeWindowHost::OpenNewOrder();
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible()) << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(w->m_radioBuy.GetCheck());
    EXPECT_TRUE(host.IsOrderDlgVisible());
    w->m_editVolume.SetWindowText(u"0.30");
    w->OnSend();
    ASSERT_TRUE(host.IsTradeDlgOpen()) << "busy while the order is with the broker";
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(w->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    const _st_Data2_Pos pos = NewestPosition();
    EXPECT_EQ(pos.Direction, 1);
    EXPECT_DOUBLE_EQ(pos.Lots, 0.3);
    const std::string lines = Lines(*w);
    EXPECT_EQ(lines.rfind("Position is opened by market order|Position ID:#" + std::to_string(pos.id) + "|", 0), 0u) << lines;
    EXPECT_NE(lines.find("|Buy 0.30 Lot(s)  Spot Gold @"), std::string::npos) << lines;
    EXPECT_EQ(store->GetRequestCount(), 0u);
    EXPECT_FALSE(host.IsTradeDlgOpen());
    const std::string folder = ArtefactFolder("orderdlg");
    platform::RenderWindowToPng(w->GetSafeHwnd(), folder + "/market_filled.png");
}

// The demo environment's trace level (client_loglevel 3 in its tessfeed.ini) holds from the login
// on: the order request reaches the trace log, with no password in it.
class OrderWindowTraceE2E : public OrderWindowE2E {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(5));
        std::ofstream(dir.path() / "config/demo/tessfeed.ini", std::ios::app) << "\n[log]\nclient_loglevel=3\n";
        SetLogLevel(LOG_LEVEL_EVENT);  // as from the start-up on
        std::filesystem::create_directories(dir.path() / "log");
        ASSERT_TRUE(SetLogFileName(u"trace.txt"));
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
    }
    void TearDown() override {
        SetLogLevel(0);
        OrderWindowE2E::TearDown();
    }
};

TEST_F(OrderWindowTraceE2E, TheConfiguredTraceLevelLogsTheOrderRequestWithoutSecrets) {
    EXPECT_EQ(GetLogLevel(), 3) << "the login applies the environment's trace level";
    CTradeWindowHost::OpenNewOrder();
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    w->m_editVolume.SetWindowText(u"0.20");
    w->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
    std::ifstream in(U8(GetLogFilePath()));
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    std::string request;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[3] ", 0) == 0 && line.find("symbol=XAUUSD,volume=0.20") != std::string::npos) request = line;
    EXPECT_FALSE(request.empty()) << log;
    // Level 4 (keep-alive and the like) stays out.
    EXPECT_EQ(log.find("\n[4] "), std::string::npos);
    std::string password;
    std::ifstream account(dir.path() / "config/demo/demoaccount.ini");
    for (std::string line; std::getline(account, line);)
        if (line.rfind("password=", 0) == 0) password = line.substr(9);
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(log.find(password), std::string::npos) << "the demo password reached the trace log";
}

TEST_F(OrderWindowE2E, OrderTheBrokerRefusesShowsTheRefusalText) {
    CTradeData* store = CTradeData::GetInstance();
    // Forty lots take most of the demo account's margin; the window's order then cannot be
    // covered.
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 40));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    CDlgOdd* w = Open();
    ASSERT_TRUE(w);
    w->m_editVolume.SetWindowText(u"20");
    w->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
    ASSERT_NE(w->GetResultCode(), 0);
    EXPECT_EQ(Lines(*w), "Failed to submit order|" + U8(GetRetCodeText(w->GetResultCode())) + "|");
    EXPECT_EQ(store->GetPositionCount(), 1u);
    CString first;
    w->m_btnOk.GetWindowText(first);
    EXPECT_EQ(U8(first), "Back");
}

TEST_F(OrderWindowE2E, AnotherProductFromTheListAndADailyPendingOrder) {
    CTradeData* store = CTradeData::GetInstance();
    SubscriptionRegistry& subscribed = CDataInterface::GetInstance()->GetRegistry();
    const int goldBefore = subscribed.GetCount(gold);
    CDlgOdd* w = Open();
    ASSERT_TRUE(w);
    ASSERT_GT(w->m_comboProduct.GetCount(), 1);
    CString name;
    w->m_comboProduct.GetLBText(w->m_comboProduct.GetCurSel(), name);
    EXPECT_EQ(U8(name), "Spot Gold") << "opened on its product";
    // Silver chosen from the list: the window trades silver at its own decimals.
    const TradeProductEntry* silver = store->FindProduct("102");
    ASSERT_TRUE(silver && silver->symbol);
    int item = -1;
    for (int i = 0; i < w->m_comboProduct.GetCount(); ++i)
        if (w->m_comboProduct.GetItemData(i) == silver->symbol->id) item = i;
    ASSERT_GE(item, 0);
    const int silverBefore = subscribed.GetCount(silver->productId);
    EXPECT_EQ(w->SubscribedProduct(), gold);
    EXPECT_EQ(subscribed.GetCount(gold), goldBefore + 1) << "the window's product is on the feed";
    w->m_comboProduct.SetCurSel(item);
    w->OnProductChanged();
    EXPECT_EQ(w->Facts().digits, 3);
    // The subscription moved with the product.
    EXPECT_EQ(w->SubscribedProduct(), silver->productId);
    EXPECT_EQ(subscribed.GetCount(silver->productId), silverBefore + 1);
    EXPECT_EQ(subscribed.GetCount(gold), goldBefore);
    w->m_editVolume.SetWindowText(u"0.10");
    // The margin of the volume is the store's, and more volume needs more.
    const CString margin = w->InputHints().margin;
    EXPECT_NEAR(CDlgOdd::ParseNumber(margin), store->CalcMargin(silver->productId, w->m_radioBuy.GetCheck() != 0, 0.1), 0.01);
    w->m_editVolume.SetWindowText(u"0.20");
    EXPECT_GT(CDlgOdd::ParseNumber(w->InputHints().margin), CDlgOdd::ParseNumber(margin));
    EXPECT_EQ(U8(w->InputHints().stopLossPL), "---");
    w->m_editVolume.SetWindowText(u"0.10");
    w->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs)) << ::testing::PrintToString(host.messages);
    ASSERT_EQ(w->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    EXPECT_EQ(U8(NewestPosition().Symbol), "XAGUSD");
    // The new silver position is priced by the lists, which take subscriptions of their own
    // once its notice arrives: only the window's one is counted here.
    const int silverHeld = subscribed.GetCount(silver->productId);
    w->OnCancelButton();
    // Hidden, the window holds no subscription.
    EXPECT_EQ(w->SubscribedProduct(), 0);
    EXPECT_EQ(subscribed.GetCount(silver->productId), silverHeld - 1);

    // A pending order with the daily expiry.
    w = Open();
    ASSERT_TRUE(w);
    w->SendMessage(1256, 0, 0);  // the pending tab
    ASSERT_TRUE(w->m_comboExpiry.IsWindowVisible());
    EXPECT_EQ(w->m_comboExpiry.GetCurSel(), 1) << "a new pending order starts on Weekly";
    w->m_comboExpiry.SetCurSel(0);
    w->OnExpiryChanged();
    w->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs)) << ::testing::PrintToString(host.messages);
    ASSERT_EQ(w->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetOrderCount() == 1; }, kEventWaitMs));
    EXPECT_EQ(store->m_orders.begin()->second->Flag, 1) << "daily";
}

// The margin the window shows for an order is what the broker takes for it, product by product,
// on both tabs: the symbol's margin per lot times the lots (gold 2000, silver 1200 a lot at the
// demo broker). The gateway's time reaches the program's trade clock.
TEST_F(OrderWindowE2E, TheMarginShownIsTheMarginTheBrokerTakes) {
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(platform::PumpUntil([&] { return GetTradeServerTime() != 0; }, kEventWaitMs)) << "no trade clock";
    EXPECT_LE(std::llabs(GetTradeServerTime() - gateway->Now()), 2);
    const struct {
        const char* code;
        const char16_t* lots;
        const char* shown;
        double taken;
    } cases[] = {
        {"XAUUSD", u"1", "2000.00", 2000},
        {"XAGUSD", u"1", "1200.00", 1200},
        {"XAGUSD", u"0.25", "300.00", 300},
        {"XAUUSD", u"0.37", "740.00", 740},
    };
    double accountMargin = 0;
    for (const auto& c : cases) {
        const std::int32_t id = sim::PackProductId(sim::FindProductByCode(c.code)->source);
        CGoldTrade::GetInstance()->OpenOrderWindow(id, 0, 0);
        CDlgOdd* w = host.OrderDlg();
        ASSERT_TRUE(w && w->IsWindowVisible()) << c.code;
        for (const UINT tab : {1256u, 1255u}) {  // pending, then market
            w->SendMessage(tab, 0, 0);
            w->m_editVolume.SetFocus();
            w->m_editVolume.SendMessage(EM_SETSEL, 0, -1);
            platform::testinput::TypeText(w->m_editVolume.GetSafeHwnd(), c.lots);
            EXPECT_TRUE(platform::PumpUntil([&] { return U8(w->PaintedMargin()) == c.shown; }, kEventWaitMs))
                << c.code << (tab == 1256u ? " pending: " : " market: ") << U8(w->PaintedMargin());
        }
        const std::size_t before = store->GetPositionCount();
        w->OnSend();
        ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
        ASSERT_EQ(w->GetResultCode(), 0) << c.code;
        ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == before + 1; }, kEventWaitMs));
        const _st_Data2_Pos pos = NewestPosition();
        EXPECT_DOUBLE_EQ(pos.Margin, c.taken) << c.code << ": what the broker took";
        CString key;
        key.Format(u"%d", static_cast<int>(pos.id));
        ASSERT_TRUE(store->FindPositionRow(key));
        EXPECT_DOUBLE_EQ(store->FindPositionRow(key)->Margin, c.taken) << c.code << ": the row's used margin";
        accountMargin += c.taken;
        EXPECT_TRUE(platform::PumpUntil([&] { return std::fabs(store->m_Account.Margin - accountMargin) < 0.005; }, kEventWaitMs))
            << c.code << ": the account's margin " << store->m_Account.Margin << " vs " << accountMargin;
        w->OnCancelButton();
    }
    EXPECT_NEAR(store->m_dTotals[1], accountMargin, 0.005) << "the used margin of the rows";
}

// The expected profit or loss at a stop typed into the order window (details open, stop-loss box
// ticked by the mouse, the price typed) is the stop window's figure for the same stop: both value
// the lots between the price they start from and the stop as the book would, on silver.
TEST_F(OrderWindowE2E, TheExpectedLossAtATypedStopIsTheStopWindowsFigure) {
    CTradeData* store = CTradeData::GetInstance();
    const sim::SimProduct* product = sim::FindProductByCode("XAGUSD");
    ASSERT_TRUE(product);
    const std::int32_t silver = sim::PackProductId(product->source);
    // The login waits for gold's first quote only; silver's may come a moment later.
    ASSERT_TRUE(platform::PumpUntil([&] { return CData::GetInstance()->GetMarketData().HasQuote(silver); }, kEventWaitMs));
    auto money = [](double v) {
        CString t;
        t.Format(u"%.2f", std::round(v * 100) / 100);
        return U8(t);
    };
    auto click = [](CWnd& wnd) {
        CRect rc;
        wnd.GetClientRect(&rc);
        platform::testinput::SendMouse(wnd.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                       rc.CenterPoint());
        platform::testinput::SendClick(wnd.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    auto type = [](CEdit& edit, const char16_t* text) {
        edit.SetFocus();
        edit.SendMessage(EM_SETSEL, 0, -1);
        platform::testinput::TypeText(edit.GetSafeHwnd(), text);
        platform::PumpPending();
    };
    // A silver position of 0.10 lots bought in the window.
    CGoldTrade::GetInstance()->OpenOrderWindow(silver, 0, 0);
    CDlgOdd* w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    type(w->m_editVolume, u"0.10");
    w->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
    ASSERT_EQ(w->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 1; }, kEventWaitMs));
    const _st_Data2_Pos pos = NewestPosition();
    ASSERT_EQ(U8(pos.Symbol), "XAGUSD");
    // The window remembers the inputs under the trading code, where the close window reads them.
    EXPECT_EQ(U8(platform::ProfileString(TradeUserFilePath(u"OrderInfo.ini"), u"XAGUSD", u"Hands", u"-")), "0.10");
    EXPECT_EQ(U8(platform::ProfileString(TradeUserFilePath(u"OrderInfo.ini"), u"102", u"Hands", u"-")), "-");
    w->OnCancelButton();
    _st_Data2_Pos booked;
    for (const _st_Data2_Pos& p : gateway->Book().Positions(AccountId()))
        if (p.id == pos.id) booked = p;
    ASSERT_EQ(booked.id, pos.id);
    // A stop half a dollar under the price.
    TradeQuote q;
    ASSERT_TRUE(GoldQuote(silver, q));
    CString stopText;
    stopText.Format(u"%.3f", std::round((q.sell - 0.5) * 1000) / 1000);
    const double stop = CDlgOdd::ParseNumber(stopText);

    // The stop window: its figure is the book's position valued at the stop.
    dlg->OpenDealWindowById(silver, pos.id, 0);
    CDlgSettingStopLoseWin* sltp = host.StopDlg();
    ASSERT_TRUE(sltp && sltp->IsWindowVisible());
    ASSERT_TRUE(sltp->m_checkStopLoss.IsWindowVisible() && sltp->m_checkStopLoss.IsWindowEnabled());
    click(sltp->m_checkStopLoss);
    ASSERT_TRUE(sltp->m_checkStopLoss.GetCheck());
    type(sltp->m_editStopLoss, stopText.GetString());
    CString sl, tp;
    sltp->ExpectedTexts(sl, tp);
    const double bookLoss = (stop - booked.OpenPrice) * booked.Lots * product->contractSize;
    EXPECT_EQ(U8(sl), money(bookLoss));
    EXPECT_EQ(U8(tp), "---");
    sltp->OnCloseButton();

    // The order window for another 0.10 lots: the same figure from the buy price it would fill at.
    CGoldTrade::GetInstance()->OpenOrderWindow(silver, 0, 0);
    w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    type(w->m_editVolume, u"0.10");
    if (!w->IsExpanded()) click(w->m_btnExpand);
    ASSERT_TRUE(w->IsExpanded());
    click(w->m_checkStopLoss);
    ASSERT_TRUE(w->m_checkStopLoss.GetCheck());
    type(w->m_editStopLoss, stopText.GetString());
    std::string why;
    ASSERT_TRUE(platform::PumpUntil([&] {
        TradeQuote now;
        if (!tradesvc::GetQuote(silver, now)) return false;
        const std::string want = money((stop - now.buy) * 0.10 * product->contractSize);
        why = U8(w->ShownHints().stopLossPL) + " want " + want;
        return U8(w->ShownHints().stopLossPL) == want;
    }, kEventWaitMs)) << why;
    EXPECT_LT(w->ShownHints().stopLossValue, 0) << "a loss";
    EXPECT_EQ(U8(w->ShownHints().takeProfitPL), "---");
    platform::RenderWindowToPng(w->GetSafeHwnd(), ArtefactFolder("orderdlg") + "/expected_loss_silver.png");
    w->OnCancelButton();
}

// The broker's largest stop distance (the symbol's MaxStopL) bounds what the window sends: a stop
// loss, a take profit or a pending price beyond it reads red as it is typed, OK refuses it with the
// band from the nearest to the farthest price allowed, and the broker's book never sees it. The fund,
// which the broker serves without a largest distance, takes a far stop.
TEST_F(OrderWindowE2E, AStopBeyondTheLargestDistanceIsRedRefusedWithItsBandAndNeverSent) {
    CTradeData* store = CTradeData::GetInstance();
    const TradeProductEntry* goldEntry = store->FindProduct("101");
    ASSERT_TRUE(goldEntry && goldEntry->symbol);
    EXPECT_EQ(goldEntry->symbol->MaxStopL, sim::GatewayServer::kMaxStopPoints) << "the symbol record carries it";
    CDlgOdd* w = Open();
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->Facts().maxDistance, 1500.0, 1e-9) << "150000 points of 0.01";
    if (!w->IsExpanded()) Click(w->m_btnExpand);
    ASSERT_TRUE(w->IsExpanded());
    const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    TradeQuote q;
    ASSERT_TRUE(GoldQuote(gold, q));
    auto price = [](double v) {
        CString t;
        t.Format(u"%.2f", v);
        return t;
    };
    struct Case {
        const char* what;
        CMySkinCheckBox* box;  // null: the pending price
        CEdit* edit;
        double offset;         // from the buy price
        UINT title;
        double nearest;        // the band's end nearest the market, from the buy price
    } cases[] = {
        {"stop loss", &w->m_checkStopLoss, &w->m_editStopLoss, -1600, 13250, -0.10},
        {"take profit", &w->m_checkTakeProfit, &w->m_editTakeProfit, 1600, 13258, 0.10},
        {"buy limit price", nullptr, &w->m_editPrice, -1600, 13246, -0.10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.box) {
            Click(*c.box);
            ASSERT_TRUE(c.box->GetCheck());
        } else {
            for (CMySkinCheckBox* box : {&w->m_checkStopLoss, &w->m_checkTakeProfit})
                if (box->GetCheck()) Click(*box);
            Click(w->m_btnPendTab);
            ASSERT_EQ(w->m_nOrderKind, 1);
        }
        TypeInto(*c.edit, price(q.buy + c.offset));
        EXPECT_TRUE(w->IsInputOutOfRange(*c.edit));
        EXPECT_GT(RedPixels(*w, *c.edit), 0) << "red as it is typed";
        host.messages.clear();
        PressKey(*c.edit, VK_RETURN);
        ASSERT_EQ(host.messages.size(), 1u);
        double lower = 0, upper = 0;
        ASSERT_TRUE(Band(host.messages[0], U8(LANG_TEXT(c.title)), lower, upper)) << host.messages[0];
        EXPECT_NEAR(upper - lower, 1499.90, 0.011) << "from the smallest to the largest distance";
        EXPECT_LT(std::fabs((c.offset < 0 ? upper : lower) - (q.buy + c.nearest)), 20) << host.messages[0];
        EXPECT_EQ(w->GetSendState(), CDlgOdd::SEND_INPUT);
        if (c.box) Click(*c.box);  // unticked for the next
    }
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), sent) << "nothing went to the broker";
    EXPECT_TRUE(BookPositionIds(AccountId()).empty());
    EXPECT_TRUE(BookOrderIds(AccountId()).empty());
    platform::RenderWindowToPng(w->GetSafeHwnd(), ArtefactFolder("orderdlg") + "/price_beyond_largest_distance.png");
    w->OnCancelButton();

    // The fund: no largest distance, so a stop far under the price goes out and stands in the book.
    const std::int32_t fund = sim::PackProductId(sim::FindProductByCode(sim::GatewayServer::kUnboundedStopCode)->source);
    ASSERT_TRUE(platform::PumpUntil([&] { return tradesvc::GetQuote(fund, q); }, kEventWaitMs));
    CGoldTrade::GetInstance()->OpenOrderWindow(fund, 0, 0);
    w = host.OrderDlg();
    ASSERT_TRUE(w && w->IsWindowVisible());
    EXPECT_EQ(w->Facts().maxDistance, 0.0);
    ASSERT_EQ(w->m_nOrderKind, 0);
    TypeInto(w->m_editVolume, u"0.10");
    Click(w->m_checkStopLoss);
    const CString stop = price(std::floor(q.buy / 2));
    TypeInto(w->m_editStopLoss, stop);
    EXPECT_FALSE(w->IsInputOutOfRange(w->m_editStopLoss));
    host.messages.clear();
    PressKey(w->m_editStopLoss, VK_RETURN);
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    ASSERT_EQ(w->GetResultCode(), 0);
    std::vector<_st_Data2_Pos> booked = gateway->Book().Positions(AccountId());
    ASSERT_EQ(booked.size(), 1u);
    EXPECT_NEAR(booked[0].StopLoss, CDlgOdd::ParseNumber(stop), 1e-6);
}

// The window is centred once, when it is made: opened again, or turned to another product from its
// own list, it stays where the user put it. Each opening hands the keyboard to its first box.
TEST_F(OrderWindowE2E, TheWindowStaysWhereItWasPutAndEachOpeningHandsTheKeyboardToItsFirstBox) {
    CDlgOdd* w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(platform::PumpUntil([&] { return !w->IsOpening() && ::GetFocus() == w->m_editPrice.GetSafeHwnd(); }, kEventWaitMs))
        << "the first opening";
    CRect rc;
    w->GetWindowRect(&rc);
    // Put aside by the user (the whole body drags the window).
    w->SetWindowPos(nullptr, rc.left - 37, rc.top + 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    CRect put;
    w->GetWindowRect(&put);
    ASSERT_NE(put, rc);
    // The keyboard goes to the lots, and the window is closed.
    TypeInto(w->m_editVolume, u"0.20");
    ASSERT_EQ(::GetFocus(), w->m_editVolume.GetSafeHwnd());
    w->OnCancelButton();
    ASSERT_FALSE(w->IsWindowVisible());

    w = Open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(platform::PumpUntil([&] { return !w->IsOpening() && ::GetFocus() == w->m_editPrice.GetSafeHwnd(); }, kEventWaitMs))
        << "the next opening too";
    CRect again;
    w->GetWindowRect(&again);
    EXPECT_EQ(again, put) << "opened where it was put";
    // Keys typed at once land in the deviation.
    w->m_editPrice.SendMessage(EM_SETSEL, 0, -1);
    platform::testinput::TypeText(::GetFocus(), u"7");
    platform::PumpPending();
    CString typed;
    w->m_editPrice.GetWindowText(typed);
    EXPECT_EQ(U8(typed), "7");

    // Silver from the window's own list.
    const TradeProductEntry* silver = CTradeData::GetInstance()->FindProduct("102");
    ASSERT_TRUE(silver && silver->symbol);
    int item = -1;
    for (int i = 0; i < w->m_comboProduct.GetCount(); ++i)
        if (w->m_comboProduct.GetItemData(i) == silver->symbol->id) item = i;
    ASSERT_GE(item, 0);
    w->m_comboProduct.SetCurSel(item);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(1119, CBN_SELCHANGE), reinterpret_cast<LPARAM>(w->m_comboProduct.GetSafeHwnd()));
    ASSERT_EQ(w->Facts().digits, 3) << "silver";
    w->GetWindowRect(&again);
    EXPECT_EQ(again, put) << "another product leaves it in place";
}

// The close box while the order is with the broker hides the window, which keeps waiting: the fill
// comes, the position is in the book, and the next opening starts a new order.
TEST_F(OrderWindowE2E, TheCloseBoxWhileSendingHidesTheWindowThatStillTakesTheAnswer) {
    CDlgOdd* w = Open();
    ASSERT_TRUE(w);
    TypeInto(w->m_editVolume, u"0.10");
    // The broker answers late: the click on the close box comes while the order is with it.
    gateway->SetDelay(1500);
    PressKey(w->m_editVolume, VK_RETURN);
    ASSERT_EQ(w->GetSendState(), CDlgOdd::SEND_SENDING);
    using platform::testinput::Button;
    using platform::testinput::Mouse;
    const CPoint box = w->m_rcClose.CenterPoint();
    platform::testinput::SendMouse(w->GetSafeHwnd(), Mouse::Move, Button::None, box);
    platform::testinput::SendMouse(w->GetSafeHwnd(), Mouse::Press, Button::Left, box, MK_LBUTTON);
    platform::testinput::SendMouse(w->GetSafeHwnd(), Mouse::Release, Button::Left, box);
    platform::PumpPending();
    EXPECT_FALSE(w->IsWindowVisible()) << "the close box hides it";
    EXPECT_EQ(w->GetSendState(), CDlgOdd::SEND_SENDING) << "still waiting for the answer";
    EXPECT_TRUE(host.IsTradeDlgOpen());
    ASSERT_TRUE(platform::PumpUntil([&] { return w->GetSendState() == CDlgOdd::SEND_RESULT; }, kEventWaitMs));
    EXPECT_EQ(w->GetResultCode(), 0);
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_EQ(BookPositionIds(AccountId()).size(), 1u);
    gateway->SetDelay(0);
    w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetSendState(), CDlgOdd::SEND_INPUT) << "a new order";
}

}  // namespace
