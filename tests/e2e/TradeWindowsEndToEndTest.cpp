// The close, stop-loss/take-profit and one-click windows end to end: the demo broker's market feed
// and trading gateway on free loopback ports, the program objects logged in by the demo start-up
// login, and the program's own trade windows driven as a person drives them. Each step is checked
// in the trade store and in what the window shows.
#include <gtest/gtest.h>

#include <cstdio>

#include "EventWait.h"
#include "TextFaults.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "TempDir.h"
#include "TradeWindowHost.h"
#include "controls/NumSpinCtrl.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "grid/InPlaceEdit.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/FeedClient.h"
#include "outside/zpconnect/AckCmd.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "platform/Sound.h"
#include "platform/Edit.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "sim/common/ProductTable.h"
#include "sim/feed/FeedServer.h"
#include "sim/gateway/GatewayServer.h"
#include "views/DeepReportWnd.h"
#include "views/TradeCell.h"

namespace {

std::string Joined(const std::vector<CString>& lines) {
    std::string s;
    for (const CString& l : lines) s += platform::Utf16ToUtf8(l.view()) + "|";
    return s;
}

class TradeWindowsE2E : public DemoWindowsFixture<> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(7));
        // No largest deviation served (the fills take any price): the windows cap it at 1.
        gateway->SetMaxDeviation(0);
        UseProgramSounds(sounds);
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
    }
    void TearDown() override {
        DemoWindowsFixture::TearDown();
        CColorManager::GetInstance()->m_nSkin = 0;
    }

    // A one-click order of the lots (direction 0 buys, 1 sells); returns the position it opened.
    _st_Data2_Pos OpenByOneClick(double lots, int direction = 0) {
        CTradeData* store = CTradeData::GetInstance();
        const std::size_t before = store->GetPositionCount();
        EXPECT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, direction, 10, lots));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(flash && flash->IsWindowVisible());
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending() && store->GetPositionCount() > before; }, kEventWaitMs));
        return NewestPosition();
    }
    _st_Data2_Pos Stored(std::uint32_t id) {
        _st_Data2_Pos p;
        CTradeData::GetInstance()->GetPositionById(id, p);
        return p;
    }
    std::string Folder() { return ArtefactFolder("tradewindows"); }

    std::vector<std::string> sounds;
};

TEST_F(TradeWindowsE2E, OneClickThenStopsThenPartialCloseThenClose) {
    CTradeData* store = CTradeData::GetInstance();
    // One click: the status window shows the position the order opened.
    const _st_Data2_Pos pos = OpenByOneClick(0.30);
    ASSERT_NE(pos.id, 0u);
    EXPECT_DOUBLE_EQ(pos.Lots, 0.3);
    CDlgFlashTradeShow* flash = host.FlashDlg();
    ASSERT_TRUE(flash->IsSuccess());
    const std::string flashLines = Joined(flash->ViewLines());
    EXPECT_NE(flashLines.find("Position is opened by market order|"), std::string::npos) << flashLines;
    EXPECT_NE(flashLines.find("Spot Gold Buy  0.30 Lot(s) @"), std::string::npos) << flashLines;
    EXPECT_NE(flashLines.find(std::to_string(pos.id)), std::string::npos) << flashLines;
    EXPECT_EQ(store->GetRequestCount(), 0u);
    ASSERT_FALSE(sounds.empty());
    EXPECT_NE(sounds.back().find("sound/deal_build.wav"), std::string::npos);
    EXPECT_EQ(CGoldTrade::GetInstance()->GetLastSound(), 0);

    // Stops set from the position's stop-loss command: both boxes ticked take their nearest
    // allowed prices.
    CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
    ASSERT_TRUE(stop) << ::testing::PrintToString(host.messages);
    EXPECT_FALSE(stop->m_checkStopLoss.GetCheck());
    EXPECT_FALSE(stop->m_editStopLoss.IsWindowEnabled());
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    stop->m_checkTakeProfit.SetCheck(1);
    stop->OnTakeProfitBox();
    {
        // Both levels are trade edits: the product's digits as prices, the pip decimals and a
        // negative floor in pips; the arrow keys step the focused one by a point or a pip.
        EXPECT_EQ(stop->m_editStopLoss.GetDecimals(), 2);
        EXPECT_DOUBLE_EQ(stop->m_editTakeProfit.GetMinimum(), 0.0);
        EXPECT_DOUBLE_EQ(stop->m_editTakeProfit.GetMaximum(), 999999.9999);
        const auto key = [&](UINT vk) {
            MSG msg{};
            msg.hwnd = stop->m_editStopLoss.GetSafeHwnd();
            msg.message = WM_KEYDOWN;
            msg.wParam = vk;
            stop->PreTranslateMessage(&msg);
            CString text;
            stop->m_editStopLoss.GetWindowText(text);
            return CDlgOdd::ParseNumber(text);
        };
        CString before;
        stop->m_editStopLoss.GetWindowText(before);
        EXPECT_NEAR(key(VK_UP), CDlgOdd::ParseNumber(before) + 0.01, 1e-9);
        EXPECT_NEAR(key(VK_DOWN), CDlgOdd::ParseNumber(before), 1e-9);
        stop->m_checkPips.SetCheck(1);
        stop->OnPipsBox();
        EXPECT_DOUBLE_EQ(stop->m_editStopLoss.GetMinimum(), -999999.0);
        EXPECT_DOUBLE_EQ(stop->m_editStopLoss.GetMaximum(), 999999.0);
        const double pips = key(VK_UP);
        EXPECT_NEAR(key(VK_DOWN), pips - 1, 1e-9);
        stop->m_checkPips.SetCheck(0);
        stop->OnPipsBox();
        EXPECT_EQ(stop->m_editStopLoss.GetDecimals(), 2);
        // The stop-loss's up arrow held down keeps stepping until the button comes up.
        stop->m_editStopLoss.GetWindowText(before);
        const LPARAM up = MAKELPARAM(196, 35);
        stop->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, up);
        CString now;
        stop->m_editStopLoss.GetWindowText(now);
        EXPECT_NEAR(CDlgOdd::ParseNumber(now), CDlgOdd::ParseNumber(before) + 0.01, 1e-9) << "one step at the press";
        ASSERT_TRUE(platform::PumpUntil(
            [&] {
                stop->m_editStopLoss.GetWindowText(now);
                return CDlgOdd::ParseNumber(now) >= CDlgOdd::ParseNumber(before) + 0.025;
            }, kEventWaitMs));
        stop->SendMessage(WM_LBUTTONUP, 0, up);
        stop->m_editStopLoss.GetWindowText(now);
        const CString released = now;
        platform::PumpUntil([] { return false; }, 700);
        stop->m_editStopLoss.GetWindowText(now);
        EXPECT_EQ(now, released);
        stop->m_editStopLoss.SetWindowText(before);
    }
    CString slText, tpText;
    stop->m_editStopLoss.GetWindowText(slText);
    stop->m_editTakeProfit.GetWindowText(tpText);
    // Ten points away: a little further so that the market's next tick cannot cross it.
    const double sl = CDlgOdd::ParseNumber(slText) - 5, tp = CDlgOdd::ParseNumber(tpText) + 5;
    CString t;
    t.Format(u"%.2f", sl);
    stop->m_editStopLoss.SetWindowText(t);
    t.Format(u"%.2f", tp);
    stop->m_editTakeProfit.SetWindowText(t);
    const int updatesBefore = gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE);
    stop->OnSend();
    ASSERT_TRUE(stop->IsSending());
    EXPECT_TRUE(host.IsTradeDlgOpen());
    stop->OnSend();  // a second request while the first is pending sends nothing
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE), updatesBefore + 1);
    ASSERT_EQ(stop->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return std::fabs(Stored(pos.id).StopLoss - sl) < 0.001; }, kEventWaitMs));
    EXPECT_NEAR(Stored(pos.id).TakeProfit, tp, 0.001);
    std::string lines = Joined(stop->ResultLines());
    EXPECT_EQ(lines.rfind("SL/TP submitted|#" + std::to_string(pos.id), 0), 0u) << lines;
    t.Format(u"SL：%.2f|TP：%.2f|", sl, tp);
    EXPECT_NE(lines.find(U8(t)), std::string::npos) << lines;
    platform::RenderWindowToPng(stop->GetSafeHwnd(), Folder() + "/stop_result_en_black.png");
    // A sound that starts while another plays is dropped; the facade records it all the same.
    EXPECT_EQ(CGoldTrade::GetInstance()->GetLastSound(), 3);
    stop->OnSend();  // "View Position" hides it
    EXPECT_FALSE(stop->IsWindowVisible());

    // Modified: the take-profit is removed, the stop-loss kept.
    dlg->OpenDealWindowById(gold, pos.id, 0);
    ASSERT_TRUE(stop->m_checkTakeProfit.GetCheck());
    stop->m_checkTakeProfit.SetCheck(0);
    stop->OnTakeProfitBox();
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(stop->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return Stored(pos.id).TakeProfit == 0; }, kEventWaitMs));
    EXPECT_NEAR(Stored(pos.id).StopLoss, sl, 0.001);
    stop->OnCloseButton();

    // Unchanged levels are refused before anything is sent.
    dlg->OpenDealWindowById(gold, pos.id, 0);
    const int updates = gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE);
    stop->OnSend();
    EXPECT_EQ(host.messages.back(), U8(LANG_TEXT(9262)));
    EXPECT_EQ(stop->GetState(), CDlgSettingStopLoseWin::STATE_INPUT);
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE), updates);
    stop->OnCloseButton();

    // Partial close from the position's close command; a double click sends one request.
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible()) << ::testing::PrintToString(host.messages);
    EXPECT_TRUE(close->m_radioSell.GetCheck());
    CString lotsText;
    close->m_editLots.GetWindowText(lotsText);
    EXPECT_EQ(U8(lotsText), "0.30");
    // The product line carries one colon in every language (the label brings its own).
    for (int lang : {0, 1, 2, 3}) {
        CTextRes::GetInstance()->SetLangType(lang);
        const std::string product = U8(close->ViewLines().front());
        int colons = 0;
        for (std::size_t at = 0; (at = product.find_first_of(":", at)) != std::string::npos; ++at) ++colons;
        for (std::size_t at = 0; (at = product.find("\xEF\xBC\x9A", at)) != std::string::npos; ++at) ++colons;
        EXPECT_EQ(colons, 1) << product;
    }
    CTextRes::GetInstance()->SetLangType(2);
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/close_input_en_black.png");
    close->m_editLots.SetWindowText(u"0.10");
    const int ordersBefore = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    close->OnSendClose();
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), ordersBefore + 1);
    ASSERT_EQ(close->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return std::fabs(Stored(pos.id).Lots - 0.2) < 1e-6; }, kEventWaitMs));
    lines = Joined(close->ViewLines());
    EXPECT_EQ(lines.rfind("Position Closed|", 0), 0u) << lines;
    EXPECT_NE(lines.find("Close Position With Market Order  Sell 0.10Lot(s)  @"), std::string::npos) << lines;
    EXPECT_EQ(CGoldTrade::GetInstance()->GetLastSound(), 1);
    CString okText;
    close->m_btnOk.GetWindowText(okText);
    EXPECT_EQ(U8(okText), "View Position");
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/close_result_en_black.png");
    close->OnSendClose();
    EXPECT_FALSE(close->IsWindowVisible());

    // The rest is closed.
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    close->m_editLots.GetWindowText(lotsText);
    EXPECT_EQ(U8(lotsText), "0.20");
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(close->GetResultCode(), 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 0; }, kEventWaitMs));
    EXPECT_FALSE(host.IsTradeDlgOpen());

    // A position that is already gone: the broker's refusal is shown and nothing changes.
    close->OnCancelButton();
    const _st_Data2_Pos other = OpenByOneClick(0.10);
    host.ShowClosePosition(pos);
    ASSERT_TRUE(close->IsWindowVisible());
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    ASSERT_NE(close->GetResultCode(), 0);
    EXPECT_EQ(Joined(close->ViewLines()), "Failed To Close|" + U8(GetRetCodeText(close->GetResultCode())) + "|");
    close->m_btnOk.GetWindowText(okText);
    EXPECT_EQ(U8(okText), "Back");
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/close_refused_en_black.png");
    EXPECT_EQ(store->GetPositionCount(), 1u);
    EXPECT_NEAR(Stored(other.id).Lots, 0.1, 1e-9);
    close->OnSendClose();  // "Back": the input of the same close again
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
}

// One rule for the side words, in every window and language: the close of a buy position is a
// sell (close window, today's deals, event line, trade summary) and its profit row names the buy
// position; the other way round for a sell position. "View P&L" opens the panel's profit tab.
TEST_F(TradeWindowsE2E, TheCloseOfABuyIsASellAndItsProfitRowABuy) {
    CTradeData* store = CTradeData::GetInstance();
    // The deals reach the panel of the session's trade windows.
    CDlgIndent* panel = host.EnsurePanel(nullptr);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(WaitPastFirstServerTime());
    const struct {
        int lang;
        const char* buy;
        const char* sell;
    } langs[] = {{2, "Buy", "Sell"}, {3, "Mua", "Bán"}};
    for (const auto& l : langs) {
        CTextRes::GetInstance()->SetLangType(l.lang);
        for (const int direction : {0, 1}) {  // a buy, then a sell position
            const bool buy = direction == 0;
            const std::string positionSide = buy ? l.buy : l.sell, closeSide = buy ? l.sell : l.buy;
            const _st_Data2_Pos pos = OpenByOneClick(0.10, direction);
            ASSERT_NE(pos.id, 0u);
            ASSERT_EQ(pos.Direction, buy ? 1 : 2);
            dlg->CancelOrderOrClose(gold, pos.id, 0);
            CDlgPingCang* close = host.CloseDlg();
            ASSERT_TRUE(close && close->IsWindowVisible());
            close->OnSendClose();
            ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
            ASSERT_EQ(close->GetResultCode(), 0);
            const std::string lines = Joined(close->ViewLines());
            EXPECT_NE(lines.find("  " + closeSide + " 0.10"), std::string::npos) << positionSide << " position: " << lines;
            EXPECT_NE(U8(dlg->GetTradeSummary()).find("=\"" + closeSide + "\""), std::string::npos) << U8(dlg->GetTradeSummary());
            const KVZ3_DATA_DEAL* opening = nullptr;
            const KVZ3_DATA_DEAL* closing = nullptr;
            ASSERT_TRUE(platform::PumpUntil(
                [&] {
                    for (const KVZ3_DATA_DEAL* d : store->m_dealList) {
                        if (d && d->PositionID == pos.id && d->Action == 1) opening = d;
                        if (d && d->PositionID == pos.id && d->Action == 8) closing = d;
                    }
                    return opening && closing && panel->FindRow(CDlgIndent::ID_TODAYWIN, 8, CString(std::to_string(closing->id))) > 0;
                }, kEventWaitMs))
                << (opening ? "opened " : "no opening deal ") << (closing ? "closed " : "no closing deal ")
                << panel->GetDataRowCount(CDlgIndent::ID_TODAYDEAL) << " deal rows, " << panel->GetDataRowCount(CDlgIndent::ID_TODAYWIN)
                << " profit rows, " << store->m_dealList.size() << " deals";
            const int openRow = panel->FindRow(CDlgIndent::ID_TODAYDEAL, 0, CString(std::to_string(opening->id)));
            const int closeRow = panel->FindRow(CDlgIndent::ID_TODAYDEAL, 0, CString(std::to_string(closing->id)));
            ASSERT_GT(openRow, 0);
            ASSERT_GT(closeRow, 0);
            EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYDEAL, openRow, 5)), positionSide) << "opening deal";
            EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYDEAL, closeRow, 5)), closeSide) << "closing deal";
            const int profitRow = panel->FindRow(CDlgIndent::ID_TODAYWIN, 8, CString(std::to_string(closing->id)));
            EXPECT_EQ(U8(panel->GetCellText(CDlgIndent::ID_TODAYWIN, profitRow, 1)), positionSide) << "profit row";
            const std::list<CTradeEventItem> events = CTradeEventText::GetInstance()->GetInfoList();
            bool lineFound = false;
            for (const CTradeEventItem& e : events)
                if (e.m_byKind == TEK_MARKET_CLOSE && U8(e.m_strLine).find("#" + std::to_string(pos.id) + " ") != std::string::npos) {
                    lineFound = true;
                    EXPECT_NE(U8(e.m_strLine).find(" " + closeSide + " 0.10"), std::string::npos) << U8(e.m_strLine);
                }
            EXPECT_TRUE(lineFound);
            // "View P&L": the panel on its profit tab.
            close->OnCancelButton();
            EXPECT_EQ(panel->GetCurTab(), CDlgIndent::TAB_PROFIT);
            panel->SelectChiCangTab();
        }
    }
    CTextRes::GetInstance()->SetLangType(2);
}

TEST_F(TradeWindowsE2E, OneClickFromATradeTileOpensAPosition) {
    CTradeData* store = CTradeData::GetInstance();
    // The depth board of gold's market, fed from the live quote store.
    QuoteRecord rec;
    ASSERT_TRUE(CData::GetInstance()->GetMarketData().GetOneMarket(gold, &rec, nullptr, false));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, u"KvzTest", u"", WS_POPUP, CRect(0, 0, 640, 300), nullptr, 0));
    CDeepReportWnd depth;
    ASSERT_TRUE(depth.Create(CRect(0, 0, 640, 300), &parent, &parent));
    const DepthBlock block{u"", static_cast<std::int32_t>(rec.Key())};
    depth.SetBlock(4, &block);
    depth.UpdateRptMarketData(block, true);
    CTradeCell* tile = nullptr;
    for (CTradeCell* t : depth.ActiveTiles())
        if (t->Current().productId == gold) tile = t;
    ASSERT_TRUE(tile) << "gold has a tile";
    EXPECT_GT(tile->Current().buy, 0);
    ASSERT_TRUE(tile->ButtonsOn());
    CTradeCell::GetHooks().addTrade = [](std::int32_t id, int direction, int range, double lots) {
        return CGoldTrade::GetInstance()->AddTrade(id, direction, range, lots);
    };
    store->m_TradeSetting.TradeMode = 1;
    tile->ApplyTradeSettings();
    tile->LotsBox()->SetWindowText(u"0.20");
    tile->OnTradeComboChanged(CTradeCell::kLotsId);
    const CPoint buy(tile->Rects().buyArea.right - 10, tile->Rects().buyArea.top + 10);
    tile->PlaceOrder(false, CTradeCell::EVENT_BUY, buy.x, buy.y);
    CDlgFlashTradeShow* flash = host.FlashDlg();
    ASSERT_TRUE(flash && flash->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil([&] { return !flash->IsSending() && store->GetPositionCount() == 1; }, kEventWaitMs));
    EXPECT_TRUE(flash->IsSuccess());
    std::map<std::uint32_t, _st_Data2_Pos> positions;
    store->CopyPositions(positions);
    EXPECT_EQ(positions.begin()->second.Direction, 1);
    EXPECT_DOUBLE_EQ(positions.begin()->second.Lots, 0.2);
    platform::RenderWindowToPng(flash->GetSafeHwnd(), Folder() + "/flash_from_tile_en_black.png");
    CTradeCell::GetHooks() = CTradeCell::Hooks{};
    store->m_TradeSetting.TradeMode = 0;
    depth.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(TradeWindowsE2E, CloseInputsAreCheckedBeforeAnythingIsSent) {
    const _st_Data2_Pos pos = OpenByOneClick(0.20);
    ASSERT_NE(pos.id, 0u);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    CString range;
    range.Format(u"%s(0 1)", LANG_TEXT(10325).GetString());
    struct Case {
        const char16_t* lots;
        const char16_t* deviation;
        std::string message;
    } cases[] = {
        {u"0.20", u"", U8(LANG_TEXT(10313))},
        {u"0.20", u"  ", U8(LANG_TEXT(10313))},
        {u"0.20", u"-1", U8(range)},
        {u"0.20", u"2", U8(range)},
        {u"0.005", u"0", U8(LANG_TEXT(10417))},
        {u"0.30", u"0", U8(LANG_TEXT(10417))},  // more than the position holds
        {u"abc", u"0", U8(LANG_TEXT(10417))},
    };
    const int orders = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    for (const Case& c : cases) {
        host.messages.clear();
        close->m_editLots.SetWindowText(c.lots);
        close->m_editDeviation.SetWindowText(c.deviation);
        close->OnSendClose();
        ASSERT_EQ(host.messages.size(), 1u) << U8(c.lots) << " " << U8(c.deviation);
        EXPECT_EQ(host.messages[0], c.message) << U8(c.lots) << " " << U8(c.deviation);
        EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
    }
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), orders);
    EXPECT_EQ(CTradeData::GetInstance()->GetRequestCount(), 0u);

    // Both inputs are the trade edits: lots with 2 decimals up to the position's volume, the
    // deviation whole points up to the product's maximum; the arrow keys step the focused one.
    EXPECT_EQ(close->m_editLots.GetDecimals(), 2);
    EXPECT_DOUBLE_EQ(close->m_editLots.GetMaximum(), 0.20);
    EXPECT_EQ(close->m_editDeviation.GetDecimals(), 0);
    EXPECT_DOUBLE_EQ(close->m_editDeviation.GetMaximum(), 1.0);
    const auto key = [&](CWnd& edit, UINT vk) {
        MSG msg{};
        msg.hwnd = edit.GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        close->PreTranslateMessage(&msg);
        CString text;
        edit.GetWindowText(text);
        return U8(text);
    };
    close->m_editLots.SetWindowText(u"0.20");
    EXPECT_EQ(key(close->m_editLots, VK_UP), "0.20") << "never above the position";
    const std::string down = key(close->m_editLots, VK_DOWN);
    EXPECT_LT(CDlgOdd::ParseNumber(CString(down.c_str())), 0.20);
    EXPECT_EQ(key(close->m_editLots, VK_UP), "0.20");
    close->m_editDeviation.SetWindowText(u"0");
    EXPECT_EQ(key(close->m_editDeviation, VK_UP), "1");
    EXPECT_EQ(key(close->m_editDeviation, VK_DOWN), "0");

    // The deviation's up arrow held down keeps stepping until the button comes up.
    close->m_editDeviation.SetWindowText(u"0");
    const LPARAM devUp = MAKELPARAM(183, 118);
    close->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, devUp);
    CString t;
    close->m_editDeviation.GetWindowText(t);
    EXPECT_EQ(U8(t), "1") << "one step at the press";
    ASSERT_TRUE(platform::PumpUntil(
        [&] {
            close->m_editDeviation.GetWindowText(t);
            return CDlgOdd::ParseNumber(t) >= 3;
        }, kEventWaitMs));
    close->SendMessage(WM_LBUTTONUP, 0, devUp);
    close->m_editDeviation.GetWindowText(t);
    const CString released = t;
    platform::PumpUntil([] { return false; }, 1000);
    close->m_editDeviation.GetWindowText(t);
    EXPECT_EQ(t, released);
}

TEST_F(TradeWindowsE2E, StopLevelsOutsideTheirBandAreRefusedWithTheBand) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
    ASSERT_TRUE(stop);
    // A buy's stop-loss above the price, then its take-profit below it.
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    double slLimit = 0, tpLimit = 0;
    stop->Limits(slLimit, tpLimit);
    CString t;
    t.Format(u"%.2f", slLimit + 20);
    stop->m_editStopLoss.SetWindowText(t);
    EXPECT_TRUE(stop->IsOutOfRange(true));
    // The stop outside its band reads red in its edit, and its frame beside it keeps its colour;
    // one inside the band reads as any other.
    auto redPixels = [&](bool inEdit) {
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(stop->GetSafeHwnd(), img));
        CRect edit;
        stop->m_editStopLoss.GetWindowRect(&edit);
        stop->ScreenToClient(&edit);
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const COLORREF p = img.Pixel(x, y);
                const bool red = GetRValue(p) > 180 && GetGValue(p) < 90 && GetBValue(p) < 90;
                CRect ring = edit;
                ring.InflateRect(4, 4);
                n += red && (inEdit ? edit.PtInRect(CPoint(x, y)) : ring.PtInRect(CPoint(x, y)) && !edit.PtInRect(CPoint(x, y)));
            }
        return n;
    };
    EXPECT_GT(redPixels(true), 0) << "the stop's text is red";
    EXPECT_EQ(redPixels(false), 0) << "nothing red beside the edit";
    t.Format(u"%.2f", slLimit - 1);
    stop->m_editStopLoss.SetWindowText(t);
    ASSERT_FALSE(stop->IsOutOfRange(true));
    EXPECT_EQ(redPixels(true), 0) << "a stop inside its band";
    t.Format(u"%.2f", slLimit + 20);
    stop->m_editStopLoss.SetWindowText(t);
    const int updates = gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE);
    stop->OnSend();
    ASSERT_EQ(host.messages.size(), 1u);
    // The band runs from the farthest stop the broker's largest distance allows to the nearest.
    auto band = [](const std::string& message, UINT title, double& lower, double& upper) {
        const std::string head = U8(LANG_TEXT(title)) + "\r\n(";
        char close = 0;
        return message.rfind(head, 0) == 0 &&
               std::sscanf(message.c_str() + head.size(), "%lf - %lf%c", &lower, &upper, &close) == 3 && close == ')';
    };
    double lower = 0, upper = 0;
    ASSERT_TRUE(band(host.messages[0], 13250, lower, upper)) << host.messages[0];
    EXPECT_NEAR(upper - lower, 1499.90, 0.011) << host.messages[0];
    EXPECT_NEAR(upper, slLimit, 0.011) << host.messages[0];
    stop->m_checkStopLoss.SetCheck(0);
    stop->OnStopLossBox();
    stop->m_checkTakeProfit.SetCheck(1);
    stop->OnTakeProfitBox();
    t.Format(u"%.2f", tpLimit - 20);
    stop->m_editTakeProfit.SetWindowText(t);
    stop->OnSend();
    ASSERT_EQ(host.messages.size(), 2u);
    ASSERT_TRUE(band(host.messages[1], 13258, lower, upper)) << host.messages[1];
    EXPECT_NEAR(upper - lower, 1499.90, 0.011) << host.messages[1];
    EXPECT_NEAR(lower, tpLimit, 0.011) << host.messages[1];
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE), updates);
    EXPECT_EQ(stop->GetState(), CDlgSettingStopLoseWin::STATE_INPUT);
    platform::RenderWindowToPng(stop->GetSafeHwnd(), Folder() + "/stop_input_en_black.png");
    stop->OnCloseButton();

    // The fund has no largest distance: its band has only the end nearest the market.
    const std::int32_t fund = sim::PackProductId(sim::FindProductByCode(sim::GatewayServer::kUnboundedStopCode)->source);
    CTradeData* store = CTradeData::GetInstance();
    const std::size_t before = store->GetPositionCount();
    ASSERT_TRUE(platform::PumpUntil([&] { return CData::GetInstance()->GetMarketData().HasQuote(fund); }, kEventWaitMs));
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(fund, 0, 100, 0.10));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() > before; }, kEventWaitMs));
    const _st_Data2_Pos fundPos = NewestPosition();
    if (CDlgFlashTradeShow* flash = host.FlashDlg()) flash->ShowWindow(SW_HIDE);
    dlg->OpenDealWindowById(fund, fundPos.id, 0);
    ASSERT_TRUE(stop->IsWindowVisible());
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    stop->Limits(slLimit, tpLimit);
    t.Format(u"%.2f", slLimit + 20);
    stop->m_editStopLoss.SetWindowText(t);
    host.messages.clear();
    stop->OnSend();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(U8(LANG_TEXT(13250)) + "\r\n(≤", 0), 0u) << host.messages[0];
    EXPECT_EQ(host.messages[0].find(" - "), std::string::npos) << "no made-up other end: " << host.messages[0];
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE), updates);
}

TEST_F(TradeWindowsE2E, GatewayDropDuringACloseEndsInTheTimeOutAndTheReloadedTruth) {
    CTradeData* store = CTradeData::GetInstance();
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->SetTimeoutMs(3000);
    // The broker carries the close out, but the connection is gone before it can answer.
    gateway->SetDelay(800);
    const int orders = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == orders + 1; }, kEventWaitMs));
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), CDlgPingCang::kTimeoutResult);
    EXPECT_EQ(U8(close->ViewLines()[0]), "Operator Timeout");
    EXPECT_FALSE(close->m_btnOk.IsWindowVisible());
    EXPECT_TRUE(close->m_btnSending.IsWindowVisible());
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/close_timeout_en_black.png");
    // The pointer resting on the spot under the amount's label brings up the ".." tip.
    using platform::testinput::Button;
    using platform::testinput::Mouse;
    platform::testinput::SendMouse(close->GetSafeHwnd(), Mouse::Move, Button::None, {79, 94});
    platform::testinput::SendMouse(close->GetSafeHwnd(), Mouse::Move, Button::None, {81, 96});
    ASSERT_TRUE(platform::PumpUntil([&] { return close->DotsTip().IsWindowVisible() != FALSE; }, kEventWaitMs));
    TOOLINFO tool{};
    ASSERT_TRUE(close->DotsTip().GetCurrentTool(&tool));
    CString tip;
    close->DotsTip().GetText(tip, close, tool.uId);
    EXPECT_EQ(U8(tip), "..");
    gateway->SetDelay(0);
    // "OK" reconnects and loads every list again: the position is gone, closed once.
    close->OnThirdButton();
    EXPECT_FALSE(close->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 0 && dlg->MainWindowShown(); }, kEventWaitMs));
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), orders + 1);
    // A late answer finds the window no longer waiting.
    close->ShowCloseResult(nullptr, 0);
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
}

TEST_F(TradeWindowsE2E, BatchCloseSendsOneCloseForEveryTickedPosition) {
    CTradeData* store = CTradeData::GetInstance();
    const _st_Data2_Pos first = OpenByOneClick(0.10);
    const _st_Data2_Pos second = OpenByOneClick(0.20);
    const _st_Data2_Pos third = OpenByOneClick(0.30);
    const _st_Data2_Pos sold = OpenByOneClick(0.40, 1);
    ASSERT_TRUE(first.id && second.id && third.id && sold.id);
    ASSERT_EQ(sold.Direction, 2);
    const std::string code = U8(first.Symbol);

    // The buy positions of gold, oldest first, all ticked.
    dlg->OpenBatchClose(code, true);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible() && close->IsBatch()) << ::testing::PrintToString(host.messages);
    ASSERT_EQ(close->BatchRowCount(), 3);
    EXPECT_EQ(close->BatchRowPosition(1), first.id);
    EXPECT_EQ(close->BatchRowPosition(3), third.id);
    EXPECT_EQ(close->BatchSelectedCount(), 3);
    EXPECT_NEAR(close->BatchTotalLots(), 0.6, 1e-9);
    CString lots;
    close->m_editLots.GetWindowText(lots);
    EXPECT_EQ(U8(lots), "0.60");
    CRect rc;
    close->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), CDlgPingCang::kBatchWidth);
    EXPECT_DOUBLE_EQ(close->m_editDeviation.GetMaximum(), 100.0);
    EXPECT_EQ(close->m_editDeviation.GetDecimals(), 0);
    EXPECT_TRUE(close->m_radioSell.GetCheck());
    std::string lines = Joined(close->ViewLines());
    CString selected;
    selected.Format(LANG_TEXT(41352).GetString(), 3);
    EXPECT_NE(lines.find(U8(selected) + "|"), std::string::npos) << lines;

    // A real click on a row's tick turns it over once.
    auto clickTick = [&](int row) {
        CRect cell;
        ASSERT_TRUE(close->m_gridBatch.GetCellRect(row, CDlgPingCang::BATCH_TICK, &cell));
        const LPARAM at = MAKELPARAM(static_cast<WORD>(cell.CenterPoint().x), static_cast<WORD>(cell.CenterPoint().y));
        close->m_gridBatch.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        close->m_gridBatch.SendMessage(WM_LBUTTONUP, 0, at);
        platform::PumpPending();
    };
    clickTick(2);
    EXPECT_FALSE(close->IsBatchRowTicked(2));
    EXPECT_EQ(close->BatchSelectedCount(), 2);
    clickTick(2);
    EXPECT_TRUE(close->IsBatchRowTicked(2));
    EXPECT_EQ(close->BatchSelectedCount(), 3);
    clickTick(0);
    EXPECT_EQ(close->BatchSelectedCount(), 0) << "the header's tick: all ticked, so none";
    clickTick(0);
    EXPECT_EQ(close->BatchSelectedCount(), 3);

    // Only the lots are typed into: a double click on a lots cell opens a numeric edit with its spin, Enter
    // keeps two decimals up to the position's volume, Esc puts the old lots back, letters and
    // a third decimal never get in.
    {
        using namespace platform::testinput;
        CGridCtrl& grid = close->m_gridBatch;
        auto open = [&](int row, int col) -> CInPlaceEdit* {
            CRect cell;
            if (!grid.GetCellRect(row, col, &cell)) return nullptr;
            SendDoubleClick(grid.GetSafeHwnd(), cell.CenterPoint());
            platform::PumpPending();
            return dynamic_cast<CInPlaceEdit*>(grid.GetCell(row, col)->GetEditWnd());
        };
        auto typeOver = [&](CWnd* edit, const char16_t* text) {
            for (int i = 0; i < 6; ++i) TypeKey(edit->GetSafeHwnd(), VK_BACK, u"\b");
            TypeText(edit->GetSafeHwnd(), text);
        };
        EXPECT_EQ(open(1, CDlgPingCang::BATCH_PRICE), nullptr) << "the open price is not typed into";
        EXPECT_FALSE(grid.IsEditingCell());
        CRect lotsCell;
        ASSERT_TRUE(grid.GetCellRect(1, CDlgPingCang::BATCH_LOTS, &lotsCell));
        for (int i = 0; i < 2; ++i) {
            SendClick(grid.GetSafeHwnd(), lotsCell.CenterPoint());
            platform::PumpPending();
            EXPECT_FALSE(grid.IsEditingCell()) << "single clicks select the cell only";
        }
        CInPlaceEdit* edit = open(1, CDlgPingCang::BATCH_LOTS);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->GetSpin(), nullptr) << "the lots edit has its spin";
        CRect editRect, spinRect;
        edit->GetWindowRect(&editRect);
        edit->GetSpin()->GetWindowRect(&spinRect);
        EXPECT_LE(editRect.right, spinRect.left) << "the arrows sit beside the typed lots, not over them";
        EXPECT_GT(editRect.Width(), spinRect.Width());
        platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/batch_lots_edit_en_black.png");
        typeOver(edit, u"0.07");
        TypeKey(edit->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
        platform::PumpPending();
        EXPECT_FALSE(grid.IsEditingCell());
        EXPECT_EQ(U8(grid.GetItemText(1, CDlgPingCang::BATCH_LOTS)), "0.10") << "Esc keeps the old lots";
        edit = open(1, CDlgPingCang::BATCH_LOTS);
        ASSERT_NE(edit, nullptr);
        // A letter is refused and shown, and the digit after it stays out until Backspace takes
        // the refusal back; a third decimal is refused too.
        typeOver(edit, u"0.0x5");
        CString typed;
        edit->GetWindowText(typed);
        EXPECT_EQ(U8(typed), "0.0");
        EXPECT_TRUE(platform::GetBalloonTip(edit->GetSafeHwnd()));
        TypeKey(edit->GetSafeHwnd(), VK_BACK, u"\b");
        TypeText(edit->GetSafeHwnd(), u"57");
        platform::PumpPending();
        edit->GetWindowText(typed);
        EXPECT_EQ(U8(typed), "0.05");
        TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        platform::PumpPending();
        EXPECT_FALSE(grid.IsEditingCell());
        EXPECT_EQ(U8(grid.GetItemText(1, CDlgPingCang::BATCH_LOTS)), "0.05");
        EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT) << "the Enter that ends the edit sends nothing";
        EXPECT_TRUE(close->IsWindowVisible()) << "nor does the Esc close the window";
        EXPECT_EQ(close->BatchSelectedCount(), 3);
    }

    // The header box: one row unticked ticks them all; all ticked unticks them all. Nothing
    // ticked sends nothing.
    close->OnBatchGridClick(2, CDlgPingCang::BATCH_TICK);
    EXPECT_FALSE(close->IsBatchRowTicked(2));
    EXPECT_EQ(close->BatchSelectedCount(), 2);
    close->OnBatchGridClick(0, CDlgPingCang::BATCH_TICK);
    EXPECT_EQ(close->BatchSelectedCount(), 3);
    close->OnBatchGridClick(0, CDlgPingCang::BATCH_TICK);
    EXPECT_EQ(close->BatchSelectedCount(), 0);
    lines = Joined(close->ViewLines());
    EXPECT_NE(lines.find(U8(LANG_TEXT(12581)) + " ---|"), std::string::npos) << lines;
    const int orders = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    host.messages.clear();
    close->OnSendClose();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], U8(LANG_TEXT(26916)));
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), orders);

    // The other side lists the sell position alone; back to the buys, the middle one left out.
    close->OnBatchSide(false);
    ASSERT_EQ(close->BatchRowCount(), 1);
    EXPECT_EQ(close->BatchRowPosition(1), sold.id);
    EXPECT_TRUE(close->m_radioBuy.GetCheck());
    close->OnBatchSide(true);
    ASSERT_EQ(close->BatchRowCount(), 3);
    // Another product from the chooser lists its own positions (none here), and back.
    const int goldItem = close->m_comboProduct.GetCurSel();
    ASSERT_GT(close->m_comboProduct.GetCount(), 1);
    auto choose = [&](int item) {
        close->m_comboProduct.SetCurSel(item);
        close->SendMessage(WM_COMMAND, MAKEWPARAM(2102, CBN_SELCHANGE), reinterpret_cast<LPARAM>(close->m_comboProduct.GetSafeHwnd()));
    };
    choose(goldItem == 0 ? 1 : 0);
    EXPECT_EQ(close->BatchRowCount(), 0);
    EXPECT_NE(close->BatchProduct(), code);
    choose(goldItem);
    ASSERT_EQ(close->BatchRowCount(), 3);
    close->OnBatchGridClick(2, CDlgPingCang::BATCH_TICK);
    EXPECT_NEAR(close->BatchTotalLots(), 0.4, 1e-9);
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/batch_input_en_black.png");

    // Two requests, one per ticked position; the first answer shows the result.
    close->OnSendClose();
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_SENDING);
    close->OnSendClose();  // a second confirm while sending sends nothing more
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
        << ::testing::PrintToString(host.messages);
    EXPECT_EQ(close->GetResultCode(), 0);
    lines = Joined(close->ViewLines());
    // The result names both closes.
    EXPECT_EQ(lines.rfind(U8(LANG_TEXT(7619)) + "|#" + std::to_string(first.id) + "  Sell 0.10 Lot(s)  @", 0), 0u) << lines;
    EXPECT_NE(lines.find("|#" + std::to_string(third.id) + "  Sell 0.30 Lot(s)  @"), std::string::npos) << lines;
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/batch_result_en_black.png");
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionCount() == 2; }, kEventWaitMs));
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_ORDER_ADD), orders + 2);
    EXPECT_EQ(Stored(first.id).id, 0u);
    EXPECT_EQ(Stored(third.id).id, 0u);
    EXPECT_NEAR(Stored(second.id).Lots, 0.2, 1e-9);
    EXPECT_NEAR(Stored(sold.id).Lots, 0.4, 1e-9);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetRequestCount() == 0; }, kEventWaitMs));
    EXPECT_FALSE(host.IsTradeDlgOpen());
    close->OnCancelButton();
    EXPECT_FALSE(close->IsWindowVisible());

    // The single close still works after a batch, at its own size.
    dlg->CancelOrderOrClose(gold, second.id, 0);
    ASSERT_TRUE(close->IsWindowVisible());
    EXPECT_FALSE(close->IsBatch());
    close->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), CDlgPingCang::kWideWidth);
    EXPECT_FALSE(close->m_gridBatch.IsWindowVisible());
}

// The close, batch close, stop and one-click windows in both skins and every language, each text
// whole and apart from the others.
// The close window's radios, the single close's sides and the batch's, wear the radio pictures
// on the window's body in either skin, also after a skin switch while the program runs.
TEST_F(TradeWindowsE2E, TheCloseWindowsRadiosWearTheirPicturesOnTheSkinsBody) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    CColorManager* cm = CColorManager::GetInstance();
    auto check = [&](CMySkinRadioButton& radio, const char* name) {
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(radio.GetSafeHwnd(), image)) << name;
        EXPECT_EQ(image.Pixel(image.width - 2, 1), cm->GetColor(107)) << name << ": the body's colour, skin " << cm->m_nSkin;
        const int top = (image.height - 12) / 2;
        EXPECT_GT(image.CountColour(CRect(0, top, 12, top + 12), RGB(255, 255, 255)), 12) << name << ": the picture's white inside";
    };
    for (int skin : {0, 1, 0}) {
        cm->m_nSkin = skin;
        host.ChangeSkin();
        dlg->CancelOrderOrClose(gold, pos.id, 0);
        CDlgPingCang* close = host.CloseDlg();
        ASSERT_TRUE(close && close->IsWindowVisible());
        check(close->m_radioSell, "Sell");
        check(close->m_radioBuy, "Buy");
        close->OnCancelButton();
        dlg->OpenBatchClose(U8(pos.Symbol), true);
        ASSERT_TRUE(close->IsBatch());
        check(close->m_radioBuyPositions, "buy positions");
        check(close->m_radioSellPositions, "sell positions");
        close->OnCancelButton();
    }
}

// The buttons of the close and SL/TP windows show the window's face in their rounded corners in
// either skin, also after a skin switch while the program runs, not dark squares.
TEST_F(TradeWindowsE2E, TheTradeWindowsButtonCornersShowTheirWindowsFace) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    CColorManager* cm = CColorManager::GetInstance();
    auto corner = [](CWnd& button) {
        platform::WindowImage image;
        return platform::RenderWindow(button.GetSafeHwnd(), image) ? image.Pixel(0, 0) : CLR_INVALID;
    };
    for (int skin : {1, 0, 1}) {
        SCOPED_TRACE(skin);
        cm->m_nSkin = skin;
        host.ChangeSkin();
        dlg->CancelOrderOrClose(gold, pos.id, 0);
        CDlgPingCang* close = host.CloseDlg();
        ASSERT_TRUE(close && close->IsWindowVisible());
        EXPECT_EQ(corner(close->m_btnOk), cm->GetColor(131)) << "close window OK";
        EXPECT_EQ(corner(close->m_btnCancel), cm->GetColor(131)) << "close window Cancel";
        close->OnCancelButton();
        CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
        ASSERT_TRUE(stop);
        EXPECT_EQ(corner(stop->m_btnFirst), cm->GetColor(122)) << "SL/TP window";
        stop->OnCloseButton();
    }
    cm->m_nSkin = 0;
    host.ChangeSkin();
}

// The SL/TP window's spin arrows stand beside each level's edit in either skin: greyed on the grey
// of a disabled edit while the level's box is unticked, plain once a click ticks it.
TEST_F(TradeWindowsE2E, TheStopWindowsSpinArrowsShowWithTheirEditEnabledOrNot) {
    using namespace platform::testinput;
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    CColorManager* cm = CColorManager::GetInstance();
    const std::string folder = Folder();
    // One spin half beside the edit: its most common colour and whether it holds an arrow (rows of
    // marks of differing widths, not a line or nothing).
    struct Half {
        COLORREF ground = CLR_INVALID;
        bool arrow = false;
    };
    const auto half = [](const platform::WindowImage& image, const CRect& cell) {
        std::map<COLORREF, int> seen;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) ++seen[image.Pixel(x, y)];
        Half h;
        int most = 0;
        for (const auto& [colour, n] : seen)
            if (n > most) most = n, h.ground = colour;
        std::set<int> widths;
        for (int y = cell.top; y < cell.bottom; ++y) {
            int marks = 0;
            for (int x = cell.left; x < cell.right; ++x) marks += image.Pixel(x, y) != h.ground;
            if (marks > 0) widths.insert(marks);
        }
        h.arrow = widths.size() >= 2;
        return h;
    };
    for (int skin : {1, 0}) {
        SCOPED_TRACE(skin);
        cm->m_nSkin = skin;
        host.ChangeSkin();
        CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
        ASSERT_TRUE(stop);
        ASSERT_FALSE(stop->m_editStopLoss.IsWindowEnabled());
        for (const bool ticked : {false, true}) {
            if (ticked) {
                // The pointer comes over the box, then the click, as the mouse gives them.
                SendMouse(stop->m_checkStopLoss.GetSafeHwnd(), Mouse::Move, Button::None, POINT{7, 10}, 0);
                SendClick(stop->m_checkStopLoss.GetSafeHwnd(), POINT{7, 10});
                platform::PumpPending();
                ASSERT_TRUE(stop->m_editStopLoss.IsWindowEnabled());
            }
            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(stop->GetSafeHwnd(), image));
            platform::RenderWindowToPng(stop->GetSafeHwnd(),
                                        folder + "/stop_spins_" + (skin ? "white" : "black") + (ticked ? "_ticked" : "") + ".png");
            for (CEdit* edit : {static_cast<CEdit*>(&stop->m_editStopLoss), static_cast<CEdit*>(&stop->m_editTakeProfit)}) {
                const bool enabled = edit->IsWindowEnabled() != FALSE;
                EXPECT_EQ(enabled, ticked && edit == &stop->m_editStopLoss);
                CRect rc;
                edit->GetWindowRect(&rc);
                stop->ScreenToClient(&rc);
                for (const CRect& cell : {CRect(rc.right, rc.top, rc.right + 12, rc.top + 10),
                                          CRect(rc.right, rc.top + 10, rc.right + 12, rc.top + 20)}) {
                    const Half h = half(image, cell);
                    EXPECT_TRUE(h.arrow) << (enabled ? "enabled" : "disabled") << " edit, half at " << cell.top - rc.top;
                    // Greyed with a disabled edit; the enabled arrows stand on their picture's own ground.
                    EXPECT_EQ(h.ground == RGB(0xD4, 0xD0, 0xC8), !enabled)
                        << (enabled ? "enabled" : "disabled") << " edit, half at " << cell.top - rc.top;
                }
            }
        }
        stop->OnCloseButton();
    }
    cm->m_nSkin = 0;
    host.ChangeSkin();
}

TEST_F(TradeWindowsE2E, WindowsInBothSkinsAndEveryLanguage) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    const std::string folder = Folder();
    for (int skin : {0, 1}) {
        for (int lang : {3, 2, 1, 0}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            host.ChangeSkin();
            host.ChangeLanguage();
            const char* const names[] = {"zh", "tw", "en", "vi"};
            const std::string tag = std::string(names[lang]) + (skin ? "_white" : "_black");
            // Draws a window under the text watch and checks what it drew.
            auto look = [&](CWnd* w, const std::string& name) {
                platform::TextWatch watch;
                platform::RenderWindowToPng(w->GetSafeHwnd(), folder + "/" + name + "_" + tag + ".png");
                EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << name << " " << tag;
            };
            dlg->CancelOrderOrClose(gold, pos.id, 0);
            ASSERT_TRUE(host.CloseDlg()->IsWindowVisible());
            look(host.CloseDlg(), "close");
            host.CloseDlg()->OnCancelButton();
            dlg->OpenBatchClose(U8(pos.Symbol), true);
            ASSERT_TRUE(host.CloseDlg()->IsBatch());
            look(host.CloseDlg(), "batch");
            host.CloseDlg()->OnCancelButton();
            CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
            ASSERT_TRUE(stop);
            stop->m_checkStopLoss.SetCheck(1);
            stop->OnStopLossBox();
            look(stop, "stop");
            stop->OnCloseButton();
            host.FlashDlg()->ChangeSkin();
            look(host.FlashDlg(), "flash");
        }
    }
    // An open window follows a language change as it happens.
    CTextRes::GetInstance()->SetLangType(2);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close->IsWindowVisible());
    CString ok;
    close->m_btnOk.GetWindowText(ok);
    EXPECT_EQ(U8(ok), "OK");
    CTextRes::GetInstance()->SetLangType(0);
    CLangPublic::GetInstance()->Notify(DU_LANGUAGE, 0);
    platform::PumpPending();
    close->m_btnOk.GetWindowText(ok);
    EXPECT_EQ(U8(ok), U8(LANG_TEXT(9230)));
    EXPECT_NE(U8(ok), "OK");
    close->OnCancelButton();
    // The close window is wider in English than in Chinese.
    CRect rc;
    host.CloseDlg()->GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), CDlgPingCang::kWidth);
}

}  // namespace
