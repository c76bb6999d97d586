// The trade windows across the session's modes and states, against the demo broker: the close
// modes that close without confirmation, the deviation the broker receives, windows left open
// across an account switch, time-outs with the link up, message boxes in mini mode and the
// account's stop-out figures. The program's own windows are driven with mouse input.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "BrokerWebServices.h"
#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgAccount.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIntrest.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "TradeWindowHost.h"
#include "MiniModeHost.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgMiniMode.h"
#include "grid/GridCtrl.h"
#include "lang/TextRes.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/ShownMessageBoxes.h"
#include "platform/Sound.h"
#include "outside/zpconnect/ZpProtocol.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WorkerThread.h"
#include "sim/gateway/GatewayServer.h"
#include "sim/web/WebServer.h"

namespace {

// The program's trade windows; message dialogs and the risk warning are answered and recorded.
class Host : public RecordingWindowHost {
public:
    int warnings = 0;
    bool programBoxes = false;  // the program's own message dialogs, as a person sees them
    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override {
        const int answer = RecordingWindowHost::ShowMessage(text, caption, type, systemBox);
        return programBoxes ? CTradeWindowHost::ShowMessage(text, caption, type, systemBox) : answer;
    }
    int ShowTradeDisclaimer() override {
        ++warnings;
        return IDOK;
    }
};

class SessionWindowsE2E : public DemoWindowsFixture<Host> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartBrokerForWindows(23));
        UseProgramSounds(sounds);
        habit = CUserUsageHabit::GetInstance();
        savedNoShow = habit->m_bFxsmNoShowAgain;
        habit->m_bFxsmNoShowAgain = 0;
        CDlgIndent::s_disclaimer = [this] { return host.ShowTradeDisclaimer(); };
        CDlgIndent::s_message = [this](const CString& text, const CString& caption, UINT type) {
            return host.ShowMessage(text, caption, type, false);
        };
        // The panel's sounds through the program's trade sound, which the facade's switch governs.
        CDlgIndent::s_soundPlayer = [this](int kind, const CString& file) {
            asked.push_back(U8(file));
            tradedlg::PlayTradeSound(kind, file.GetString());
        };
        panel = host.EnsurePanel(nullptr);
        ASSERT_TRUE(panel);
        panel->ClearPanel();
        panel->MoveWindow(0, 0, 1130, 320);
        panel->ShowWindow(SW_SHOW);
        login->Hooks().SetWindowHost(&host);  // the session's panel calls reach this host's panel
        ASSERT_NO_FATAL_FAILURE(LogInToWindows());
        ASSERT_TRUE(platform::PumpUntil([&] { return dlg->PositionsLoaded() && dlg->OrdersLoaded(); }, kEventWaitMs));
        CTradeData::GetInstance()->m_TradeSetting.CloseMode = 0;
        panel->ApplyTradeMode();
    }
    void TearDown() override {
        CTradeData::GetInstance()->m_TradeSetting.CloseMode = 0;
        CDlgIndent::s_disclaimer = nullptr;
        CDlgIndent::s_message = nullptr;
        CDlgIndent::s_soundPlayer = nullptr;
        CGoldTrade::GetInstance()->SetSoundSwitch(1);
        CDlgMessage::SetShowHook(nullptr);
        if (IsMiniModeShown()) ShowMiniMode(false);
        CDlgMiniMode::Destroy();
        habit->m_bFxsmNoShowAgain = savedNoShow;
        DemoWindowsFixture::TearDown();
        CColorManager::GetInstance()->m_nSkin = 0;
    }

    // A one-click buy of the lots; returns the position it opened, once the panel lists it.
    _st_Data2_Pos OpenByOneClick(double lots) {
        CTradeData* store = CTradeData::GetInstance();
        const std::size_t before = store->GetPositionCount();
        EXPECT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, lots));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending() && store->GetPositionCount() > before; }, kEventWaitMs));
        if (flash) flash->ShowWindow(SW_HIDE);
        const _st_Data2_Pos pos = NewestPosition();
        EXPECT_TRUE(platform::PumpUntil([&] { return PanelRow(pos.id) > 0; }, kEventWaitMs));
        return pos;
    }
    int PanelRow(std::uint32_t id) const { return panel->FindRow(CDlgIndent::ID_CHICANG, 11, CString(std::to_string(id).c_str())); }
    // The centre of a cell of the positions list, in the list's own coordinates.
    POINT CellCentre(std::uint32_t id, int col) {
        CRect rc;
        panel->GetGrid(CDlgIndent::ID_CHICANG)->GetCellRect(PanelRow(id), col, &rc);
        return {rc.CenterPoint().x, rc.CenterPoint().y};
    }
    HWND PositionsList() { return panel->GetGrid(CDlgIndent::ID_CHICANG)->GetSafeHwnd(); }
    // The close orders the broker received for a position.
    std::vector<KVZ3_DATA_ORDER> ClosesOf(std::uint32_t id) const {
        std::vector<KVZ3_DATA_ORDER> out;
        for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
            if (o.Type == 8 && (o.PositionID == id || o.SecondID == id)) out.push_back(o);
        return out;
    }
    bool Held(std::uint32_t id) const {
        for (const _st_Data2_Pos& p : gateway->Book().Positions(dlg->GetAccountId()))
            if (p.id == id) return true;
        return false;
    }
    std::string Folder() { return ArtefactFolder("sessionwindows"); }

    CDlgIndent* panel = nullptr;
    CUserUsageHabit* habit = nullptr;
    int savedNoShow = 0;
    std::vector<std::string> sounds;  // what reached the sound device
    std::vector<std::string> asked;   // what the panel and the summary asked to play
};

TEST_F(SessionWindowsE2E, FastCloseModesCloseAtOnceWithTheDeviationChosen) {
    const _st_Data2_Pos first = OpenByOneClick(0.30);
    const _st_Data2_Pos second = OpenByOneClick(0.20);
    const _st_Data2_Pos third = OpenByOneClick(0.10);
    ASSERT_TRUE(first.id && second.id && third.id);

    // With confirmation: a click on the close price opens the close window; the deviation typed
    // there is what the broker receives, and it is remembered for the product.
    platform::testinput::SendClick(PositionsList(), CellCentre(first.id, 4));
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible()) << ::testing::PrintToString(host.messages);
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
    close->m_editLots.SetWindowText(u"0.10");
    close->m_editDeviation.SetWindowText(u"");
    close->m_editDeviation.SetFocus();
    platform::testinput::TypeText(close->m_editDeviation.GetSafeHwnd(), u"1");
    CRect ok;
    close->m_btnOk.GetClientRect(&ok);
    platform::testinput::SendClick(close->m_btnOk.GetSafeHwnd(), {ok.CenterPoint().x, ok.CenterPoint().y});
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(close->GetResultCode(), 0);
    ASSERT_EQ(ClosesOf(first.id).size(), 1u);
    EXPECT_EQ(ClosesOf(first.id)[0].Deviation, 1);
    // "View Position": the window goes and the panel shows its positions.
    panel->SelectTab(2);
    platform::testinput::SendClick(close->m_btnOk.GetSafeHwnd(), {ok.CenterPoint().x, ok.CenterPoint().y});
    EXPECT_TRUE(platform::PumpUntil([&] { return !close->IsWindowVisible(); }, kEventWaitMs));
    EXPECT_EQ(panel->GetCurTab(), 0);

    // Double-click mode, past the risk warning: a single click does nothing, a double click
    // closes the whole position at once with the remembered deviation.
    panel->SendMessage(CDlgIndent::kMsgCloseMode, 0, 0);
    ASSERT_EQ(panel->GetCloseMode(), 2);
    EXPECT_EQ(host.warnings, 1);
    platform::testinput::SendClick(PositionsList(), CellCentre(second.id, 4));
    platform::PumpPending();
    EXPECT_FALSE(close->IsWindowVisible());
    EXPECT_TRUE(ClosesOf(second.id).empty());
    platform::testinput::SendDoubleClick(PositionsList(), CellCentre(second.id, 4));
    ASSERT_TRUE(platform::PumpUntil([&] { return !Held(second.id); }, kEventWaitMs)) << ::testing::PrintToString(host.messages);
    ASSERT_EQ(ClosesOf(second.id).size(), 1u);
    EXPECT_EQ(ClosesOf(second.id)[0].Deviation, 1);
    EXPECT_DOUBLE_EQ(ClosesOf(second.id)[0].Lots, 0.2);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), 0);
    close->OnCancelButton();

    // Single-click mode with the deviation switch at "0": one click closes at once with 0, and
    // the remembered deviation stays.
    panel->SendMessage(CDlgIndent::kMsgCloseMode, 0, 0);
    ASSERT_EQ(panel->GetCloseMode(), 1);
    EXPECT_EQ(host.warnings, 2);
    panel->SendMessage(CDlgIndent::kMsgDeviation, 0, 0);
    EXPECT_FALSE(dlg->IsDeviationDefault());
    platform::testinput::SendClick(PositionsList(), CellCentre(third.id, 4));
    ASSERT_TRUE(platform::PumpUntil([&] { return !Held(third.id); }, kEventWaitMs)) << ::testing::PrintToString(host.messages);
    ASSERT_EQ(ClosesOf(third.id).size(), 1u);
    EXPECT_EQ(ClosesOf(third.id)[0].Deviation, 0);
    EXPECT_EQ(U8(platform::ProfileString(TradeUserFilePath(u"OrderInfo.ini"), u"XAUUSD", u"Band", u"-1")), "1");
    EXPECT_TRUE(host.messages.empty()) << ::testing::PrintToString(host.messages);
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    close->OnCancelButton();
    // The menu's close always asks, whatever the mode.
    dlg->CancelOrderOrClose(gold, first.id, 0);
    EXPECT_TRUE(close->IsWindowVisible());
    EXPECT_EQ(close->GetState(), CDlgPingCang::STATE_INPUT);
    EXPECT_EQ(ClosesOf(first.id).size(), 1u);
    close->OnCancelButton();
}

TEST_F(SessionWindowsE2E, WindowsLeftOpenAcrossASwitchAreGoneAndSendNothing) {
    sim::GatewayAccount first, second;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, first));
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    // The close window waits for its OK; the stop-loss window, the account summary and the swap
    // history are open beside it.
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg->OpenDealWindowById(gold, pos.id, 0);
    ASSERT_TRUE(host.StopDlg() && host.StopDlg()->IsWindowVisible());
    host.ShowAccountSummary(nullptr);
    ASSERT_TRUE(host.AccountSummary()->IsWindowVisible());
    host.ShowSwapHistory();
    ASSERT_TRUE(host.SwapHistory()->IsWindowVisible());
    // And the trade settings, whose OK would write the first account's choices into the second's.
    host.ShowTradeSettings();
    ASSERT_TRUE(host.SettingsDlg() && host.SettingsDlg()->IsWindowVisible());

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    for (CWnd* w : std::initializer_list<CWnd*>{close, host.StopDlg(), host.AccountSummary(), host.SwapHistory(), host.SettingsDlg()})
        EXPECT_FALSE(w->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown() && dlg->PositionsLoaded(); }, kEventWaitMs));
    // The left-over window's OK (its Enter key) sends nothing for the old account's position;
    // an order of the new account after it reaches the broker, so anything sent before it would
    // have arrived too.
    close->OnSendClose();
    host.StopDlg()->OnSend();
    const _st_Data2_Pos theirs = OpenByOneClick(0.01);
    ASSERT_NE(theirs.id, 0u);
    EXPECT_TRUE(ClosesOf(pos.id).empty());
    EXPECT_EQ(gateway->RequestsSeen(kvz3::CMD_POSITION_UPDATE), 0);
    bool held = false;
    for (const _st_Data2_Pos& p : gateway->Book().Positions(first.accountId)) held |= p.id == pos.id;
    EXPECT_TRUE(held) << "the first account's position is untouched";
    EXPECT_FALSE(close->IsWindowVisible());
}

// The rate history lists the account's rows from the broker's report service. After a switch it
// is opened again for the new account: empty, on its first page, with no status of the account
// left, and the answer of a query the first account sent just before the switch does not fill
// it. It showed the first account's rows, and the late answer wrote them in again.
TEST_F(SessionWindowsE2E, TheRateHistoryOfTheAccountLeftIsGoneAfterASwitch) {
    std::unique_ptr<sim::WebServer> web;
    ASSERT_NO_FATAL_FAILURE(StartBrokerWebServices(dir.path(), web));
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    host.ShowSwapHistory();
    CDlgIntrest* swap = host.SwapHistory();
    ASSERT_TRUE(swap && swap->IsWindowVisible());
    SYSTEMTIME begin{}, end{};
    begin.wYear = end.wYear = 2026;
    begin.wMonth = end.wMonth = 1;
    begin.wDay = 5;
    end.wDay = 16;
    swap->SetDates(begin, end);
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);  // the query button
    ASSERT_TRUE(platform::PumpUntil([&] { return !swap->IsQuerying(); }, kEventWaitMs));
    ASSERT_EQ(swap->GetDataRowCount(), 10);
    ASSERT_EQ(swap->TotalPages(), 3);
    const std::string firstLogin = U8(CTradeData::GetInstance()->GetLoginAccount());
    EXPECT_NE(U8(swap->LastUrl()).find("Login=" + firstLogin), std::string::npos) << U8(swap->LastUrl());
    // The next page is asked for, and the switch comes before its answer.
    swap->Pager().m_nCurPage = 2;
    swap->SendMessage(CDlgIntrest::kMsgQuery, 1, 0);
    ASSERT_TRUE(swap->IsQuerying());
    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    EXPECT_FALSE(swap->IsWindowVisible());
    ASSERT_TRUE(platform::PumpUntil(
        [&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown() && dlg->PositionsLoaded(); }, kEventWaitMs));
    // The first account's answer has come and been handled.
    ASSERT_TRUE(platform::PumpUntil([&] { return web->Requests("/report/rpt_swap.qvs") == 2; }, kEventWaitMs));
    platform::WaitForWorkerThreads(15000);
    platform::PumpPending();

    host.ShowSwapHistory();
    ASSERT_TRUE(swap->IsWindowVisible());
    EXPECT_EQ(swap->GetDataRowCount(), 0) << "the first account's rows";
    EXPECT_FALSE(swap->IsQuerying());
    EXPECT_EQ(swap->Pager().m_nCurPage, 1);
    EXPECT_EQ(swap->Pager().m_nPageCount, 1);
    EXPECT_EQ(swap->TotalPages(), 1);
    EXPECT_TRUE(swap->Pager().m_strStatus.IsEmpty()) << U8(swap->Pager().m_strStatus);
    // Its query is the new account's.
    swap->SendMessage(CDlgIntrest::kMsgQuery, 0, 0);
    ASSERT_TRUE(platform::PumpUntil([&] { return !swap->IsQuerying(); }, kEventWaitMs));
    EXPECT_NE(U8(swap->LastUrl()).find("Login=demo2"), std::string::npos) << U8(swap->LastUrl());
    EXPECT_EQ(swap->GetDataRowCount(), 10);
    swap->ShowWindow(SW_HIDE);
    platform::WaitForWorkerThreads(15000);
    platform::PumpPending();
    web.reset();
    SetHttpTimeouts(0, 0, 0);
    CSecuritySettings::Instance().ResetToDefaults();
}

// A system message box of the ended session stands on the screen when the account is switched,
// the broker kicks the login out or the trade module resets: each ends it, and its question is
// answered Cancel, so nothing it asked about goes ahead.
TEST_F(SessionWindowsE2E, TheSessionsEndTakesItsMessageBoxesAway) {
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    struct Case {
        const char* what;
        std::function<void()> end;            // runs while the box waits
        std::function<bool()> ended;          // the session's end has been handled
    } cases[] = {
        {"switch", [&] { dlg->SwitchLoginEx(0, u"demo2", u"second-pass"); },
         [&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown() && dlg->PositionsLoaded(); }},
        {"kick-out", [&] { gateway->KickOut(second.accountId, 1); }, [&] { return dlg->GetKickedOut() != 0; }},
        {"reset", [&] { CGoldTrade::GetInstance()->Reset(); }, [&] { return dlg->GetChannelState(0) != CS_LOGGEDIN; }},
    };
    for (Case& c : cases) {
        int shown = -1, left = -1;
        bool handled = false;
        platform::SetMessageBoxHook([&](const platform::MessageBoxRequest&) {
            // The session ends once the box stands on the screen: queued behind its showing.
            std::thread([&] {
                platform::RunOnUiThread([&] {
                    shown = platform::ShownMessageBoxCount();
                    c.end();
                    // A kick-out comes back from the broker: its handling is waited for.
                    handled = platform::PumpUntil(c.ended, kEventWaitMs);
                    left = platform::ShownMessageBoxCount();
                    platform::EndShownMessageBoxes();  // a box left standing fails the case, not the run
                });
            }).join();
            return platform::kShowMessageBox;
        });
        const int answer = ::MessageBoxW(panel->GetSafeHwnd(), LANG_TEXT(10437).GetString(), LANG_TEXT(10441).GetString(), 33);
        platform::SetMessageBoxHook(nullptr);
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_TRUE(handled) << c.what;
        EXPECT_EQ(left, 0) << c.what << ": the box outlived the session";
        EXPECT_EQ(answer, IDCANCEL) << c.what;
        EXPECT_EQ(platform::OpenMessageBoxCount(), 0) << c.what;
    }
}

TEST_F(SessionWindowsE2E, TheStopOutFigureFollowsTheBrokerAndTheWarningSounds) {
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    CTradeData* store = CTradeData::GetInstance();
    const _st_Data2_Pos pos = OpenByOneClick(1.00);
    ASSERT_NE(pos.id, 0u);
    // The group's default levels: a stop-out at half the used margin, well under the equity.
    ASSERT_TRUE(platform::PumpUntil([&] { return store->m_Account.Margin > 0 && store->m_Account.StopOut > 0; }, kEventWaitMs));
    EXPECT_NEAR(store->m_Account.StopOut, store->m_Account.Margin * 0.5, 0.01);
    EXPECT_NEAR(store->m_Account.MarginWarn, store->m_Account.Margin, 0.01);
    host.ShowAccountSummary(nullptr);
    CDlgAccount* summary = host.AccountSummary();
    auto figures = [&](const CString& want) {
        return platform::PumpUntil([&] {
            summary->UpdateAccountInfo();
            return panel->GetAccountValue(3) == want && summary->GetCell(3, 1) == want;
        }, kEventWaitMs);
    };
    auto money = [](double v) {
        CString t;
        t.Format(u"%.2f", v);
        return t;
    };
    CString want = money(store->m_Account.StopOut);
    EXPECT_TRUE(figures(want)) << U8(panel->GetAccountValue(3)) << " / " << U8(summary->GetCell(3, 1)) << " want " << U8(want);
    // A sound that starts while another plays is dropped by the device: what was asked counts.
    auto warnings = [&] { return std::count(asked.begin(), asked.end(), std::string("margin_warn.wav")); };
    EXPECT_EQ(warnings(), 0);
    // The summary's colour kinds: 149 for the figure, 147 once the equity is down to the warning level.
    auto kind = [](int k) { return CColorManager::GetInstance()->GetColor(k - 2); };
    EXPECT_EQ(summary->GetCellColour(3, 1), kind(149));

    // The broker raises the group's levels over the account's equity: the figure follows, the
    // warning sounds once and the summary colours the figure.
    ASSERT_TRUE(gateway->Accounts().SetGroupLevels(account.groupId, 5000000, 4000000));
    gateway->PushAccountState(account.accountId);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->m_Account.StopOut > store->m_Account.Balance; }, kEventWaitMs));
    want = money(store->m_Account.StopOut);
    EXPECT_TRUE(figures(want)) << U8(panel->GetAccountValue(3)) << " want " << U8(want);
    ASSERT_TRUE(platform::PumpUntil([&] { return warnings() >= 1; }, kEventWaitMs));
    EXPECT_EQ(summary->GetCellColour(3, 1), kind(147));
    platform::RenderWindowToPng(summary->GetSafeHwnd(), Folder() + "/account_summary_warned_en_black.png");
    platform::RenderWindowToPng(panel->GetSafeHwnd(), Folder() + "/panel_warned_en_black.png");
    const auto once = warnings();

    // Back under the equity (no sound) and over it again: it sounds again.
    ASSERT_TRUE(gateway->Accounts().SetGroupLevels(account.groupId, 100, 50));
    gateway->PushAccountState(account.accountId);
    ASSERT_TRUE(platform::PumpUntil([&] { return store->m_Account.StopOut < store->m_Account.Balance; }, kEventWaitMs));
    EXPECT_TRUE(figures(money(store->m_Account.StopOut)));
    EXPECT_EQ(warnings(), once);
    ASSERT_TRUE(gateway->Accounts().SetGroupLevels(account.groupId, 5000000, 4000000));
    gateway->PushAccountState(account.accountId);
    ASSERT_TRUE(platform::PumpUntil([&] { return warnings() > once; }, kEventWaitMs));

    // The mini window shows the account's stop-out too and warns with a mark of its own, through
    // the trade facade, once while the equity stays under it.
    const auto before = warnings();
    InstallMiniModeHooks();
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_TRUE(mini && mini->IsWindowVisible());
    EXPECT_TRUE(platform::PumpUntil([&] {
        mini->RefreshAccountInfo();
        return mini->AccountValue(3) == money(store->m_Account.StopOut);
    }, kEventWaitMs)) << U8(mini->AccountValue(3)) << " want " << U8(money(store->m_Account.StopOut));
    EXPECT_EQ(warnings(), before + 1);
    EXPECT_EQ(CGoldTrade::GetInstance()->GetLastSound(), 4);

    // The facade's sound switch off: the next crossing is still marked and kept as the last sound,
    // but nothing reaches the device.
    ASSERT_TRUE(gateway->Accounts().SetGroupLevels(account.groupId, 100, 50));
    gateway->PushAccountState(account.accountId);
    ASSERT_TRUE(platform::PumpUntil([&] {
        mini->RefreshAccountInfo();
        return store->m_Account.StopOut < store->m_Account.Balance && mini->AccountValue(3) == money(store->m_Account.StopOut);
    }, kEventWaitMs));
    CGoldTrade::GetInstance()->SetSoundSwitch(0);
    CGoldTrade::GetInstance()->SetLastSound(-1);
    // A sound still playing would drop the next one whatever the switch said.
    ASSERT_TRUE(platform::PumpUntil([] { return !platform::IsSoundPlaying(); }, kEventWaitMs));
    auto heard = [&] {
        return std::count_if(sounds.begin(), sounds.end(), [](const std::string& p) { return p.ends_with("margin_warn.wav"); });
    };
    const auto heardBefore = heard();
    const auto askedBefore = warnings();
    ASSERT_FALSE(mini->MarginWarned());
    ASSERT_TRUE(gateway->Accounts().SetGroupLevels(account.groupId, 5000000, 4000000));
    gateway->PushAccountState(account.accountId);
    ASSERT_TRUE(platform::PumpUntil([&] {
        mini->RefreshAccountInfo();
        return store->m_Account.StopOut > store->m_Account.Balance && mini->AccountValue(3) == money(store->m_Account.StopOut);
    }, kEventWaitMs));
    EXPECT_TRUE(mini->MarginWarned());
    EXPECT_GT(warnings(), askedBefore);
    EXPECT_EQ(CGoldTrade::GetInstance()->GetLastSound(), 4);
    EXPECT_EQ(heard(), heardBefore) << "the switch is off";
    CGoldTrade::GetInstance()->SetSoundSwitch(1);
    ShowMiniMode(false);
    ASSERT_TRUE(gateway->Accounts().SetGroupLevels(account.groupId, 100, 50));
}

TEST_F(SessionWindowsE2E, ATimedOutCloseReloadsTheListsWhileTheLinkIsUp) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    // A position the terminal has not been told of: only loading the lists again shows it.
    double bid = 0, ask = 0;
    ASSERT_TRUE(gateway->Quote("XAUUSD", gateway->Now(), bid, ask));
    _st_Data2_Pos unseen;
    unseen.id = gateway->Book().NextPositionId();
    unseen.AccountID = dlg->GetAccountId();
    unseen.Direction = 1;
    unseen.Lots = 0.3;
    unseen.Symbol = u"XAUUSD";
    unseen.OpenPrice = ask;
    unseen.OpenTime = gateway->Now();
    ASSERT_TRUE(gateway->Book().SavePosition(unseen));

    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->SetTimeoutMs(300);
    gateway->SetDelay(2000);
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(close->GetResultCode(), CDlgPingCang::kTimeoutResult);
    gateway->SetDelay(0);
    ASSERT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN) << "the link is up";
    const int logins = gateway->LoginsSeen();
    // The time-out's OK button.
    CRect r;
    close->m_btnSending.GetClientRect(&r);
    platform::testinput::SendClick(close->m_btnSending.GetSafeHwnd(), {r.CenterPoint().x, r.CenterPoint().y});
    EXPECT_TRUE(platform::PumpUntil([&] { return !close->IsWindowVisible(); }, kEventWaitMs));
    ASSERT_TRUE(platform::PumpUntil([&] { return PanelRow(unseen.id) > 0; }, 40000)) << "logins " << gateway->LoginsSeen();
    EXPECT_GT(gateway->LoginsSeen(), logins);
    EXPECT_EQ(PanelRow(pos.id), -1) << "the close went through meanwhile";
}

// A close with the broker when the trade link drops: the close window stays and says that the
// close's outcome is unknown (its time-out's view), the reconnection loads the lists without the
// position the broker closed meanwhile, and leaving the view loads nothing more.
TEST_F(SessionWindowsE2E, ACloseWhoseLinkDropsSaysItsOutcomeIsUnknown) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    gateway->SetOrderDelay(600000);
    const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 1; }, kEventWaitMs));
    ASSERT_EQ(close->GetState(), CDlgPingCang::STATE_SENDING);
    const int logins = gateway->LoginsSeen();
    gateway->DropAll();
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), CDlgPingCang::kTimeoutResult);
    EXPECT_TRUE(close->IsWindowVisible());
    EXPECT_TRUE(close->SessionEnded());
    platform::RenderWindowToPng(close->GetSafeHwnd(), Folder() + "/close_link_lost_en.png");
    gateway->SetOrderDelay(0);
    ASSERT_TRUE(platform::PumpUntil([&] {
        return gateway->LoginsSeen() > logins && dlg->GetChannelState(0) == CS_LOGGEDIN && dlg->PositionsLoaded() && !Held(pos.id) &&
               StorePositionIds() == BookPositionIds(dlg->GetAccountId());
    }, kEventWaitMs)) << "the lists were not loaded again";
    EXPECT_TRUE(close->IsWindowVisible()) << "the window still tells the user";
    const int after = gateway->LoginsSeen();
    CRect r;
    close->m_btnSending.GetClientRect(&r);
    platform::testinput::SendClick(close->m_btnSending.GetSafeHwnd(), {r.CenterPoint().x, r.CenterPoint().y});
    EXPECT_TRUE(platform::PumpUntil([&] { return !close->IsWindowVisible(); }, kEventWaitMs));
    platform::PumpPending();
    EXPECT_EQ(dlg->GetChannelState(0), CS_LOGGEDIN);
    EXPECT_EQ(gateway->LoginsSeen(), after) << "the reconnection has loaded them: nothing is loaded again";
}

TEST_F(SessionWindowsE2E, InMiniModeAPendingOrderIsCancelledFromThePaneAfterItsQuestion) {
    CTradeData* store = CTradeData::GetInstance();
    const std::uint32_t id = PlaceLimitOrder(0.2, 0.5);
    ASSERT_NE(id, 0u);

    InstallMiniModeHooks();
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_TRUE(mini && mini->IsWindowVisible());
    host.programBoxes = true;
    std::vector<std::string> questions;
    bool over = false;
    std::string where;
    CDlgMessage::SetShowHook([&](CDlgMessage& box) {
        questions.push_back(U8(box.m_strText));
        // Centred over the mini window, the one window the user has in front of him.
        CRect boxRect, miniRect;
        box.GetWindowRect(&boxRect);
        mini->GetWindowRect(&miniRect);
        over = miniRect.PtInRect(boxRect.CenterPoint());
        where = std::to_string(boxRect.left) + "," + std::to_string(boxRect.top) + " " + std::to_string(boxRect.Width()) + " in " +
                std::to_string(miniRect.left) + "," + std::to_string(miniRect.top) + " " + std::to_string(miniRect.Width()) + "x" +
                std::to_string(miniRect.Height());
        CRect b;
        box.m_btnFirst.GetClientRect(&b);
        platform::testinput::SendClick(box.m_btnFirst.GetSafeHwnd(), {b.CenterPoint().x, b.CenterPoint().y});
    });
    // The pane's orders list: a double click on the order's row asks, then cancels.
    panel->SelectGuaDanTab();
    CtrlDll::CGridCtrl2* orders = panel->GetGrid(CDlgIndent::ID_GUADAN);
    int row = -1;
    ASSERT_TRUE(platform::PumpUntil([&] {
        row = panel->FindRow(CDlgIndent::ID_GUADAN, 9, CString(std::to_string(id).c_str()));
        return row > 0;
    }, kEventWaitMs));
    CRect cell;
    orders->GetCellRect(row, 1, &cell);
    platform::testinput::SendDoubleClick(orders->GetSafeHwnd(), {cell.CenterPoint().x, cell.CenterPoint().y});
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetOrderCount() == 0; }, kEventWaitMs)) << ::testing::PrintToString(questions);
    EXPECT_EQ(questions, std::vector<std::string>{U8(LANG_TEXT(10437))});
    EXPECT_TRUE(over) << "asked over the mini window: " << where;
}

// The close window and the stop-loss window, hidden by their close box while their request is on
// its way, still take its answer: the broker's real result, not a time-out a minute later whose OK
// would drop the link and log in again. They waited for an answer they were never given.
TEST_F(SessionWindowsE2E, CloseAndStopWindowsHiddenWhileSendingTakeTheirAnswer) {
    const auto clickCloseBox = [](IBaseSkinDialog& w) {
        const POINT at{w.m_rcClose.CenterPoint().x, w.m_rcClose.CenterPoint().y};
        platform::testinput::SendMouse(w.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None, at);
        platform::testinput::SendClick(w.GetSafeHwnd(), at);
    };
    const _st_Data2_Pos closed = OpenByOneClick(0.10);
    const _st_Data2_Pos stopped = OpenByOneClick(0.10);
    ASSERT_NE(closed.id, 0u);
    ASSERT_NE(stopped.id, 0u);
    const int logins = gateway->LoginsSeen();

    dlg->CancelOrderOrClose(gold, closed.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    gateway->SetOrderDelay(600000);
    const int sent = gateway->RequestsSeen(kvz3::CMD_ORDER_ADD);
    close->OnSendClose();
    ASSERT_TRUE(platform::PumpUntil([&] { return gateway->RequestsSeen(kvz3::CMD_ORDER_ADD) == sent + 1; }, kEventWaitMs));
    ASSERT_EQ(close->GetState(), CDlgPingCang::STATE_SENDING);
    clickCloseBox(*close);
    ASSERT_FALSE(close->IsWindowVisible());
    gateway->SetOrderDelay(0);
    ASSERT_TRUE(platform::PumpUntil([&] { return !Held(closed.id) && PanelRow(closed.id) == -1; }, kEventWaitMs));
    EXPECT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs))
        << "the hidden close window still waits for its answer";
    EXPECT_EQ(close->GetResultCode(), 0);
    EXPECT_FALSE(close->IsWindowVisible());

    CDlgSettingStopLoseWin* stop = OpenStopWindow(stopped.id);
    ASSERT_TRUE(stop);
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    CString sl;
    stop->m_editStopLoss.GetWindowText(sl);
    const double level = CDlgOdd::ParseNumber(sl) - 5;
    CString typed;
    typed.Format(u"%.2f", level);
    stop->m_editStopLoss.SetWindowText(typed);
    gateway->SetOrderDelay(600000);
    stop->OnSend();
    ASSERT_TRUE(stop->IsSending());
    clickCloseBox(*stop);
    ASSERT_FALSE(stop->IsWindowVisible());
    gateway->SetOrderDelay(0);
    const auto brokerStop = [&] {
        for (const _st_Data2_Pos& p : gateway->Book().Positions(dlg->GetAccountId()))
            if (p.id == stopped.id) return p.StopLoss;
        return 0.0;
    };
    ASSERT_TRUE(platform::PumpUntil([&] { return std::fabs(brokerStop() - level) < 0.005; }, kEventWaitMs));
    EXPECT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs))
        << "the hidden stop-loss window still waits for its answer";
    EXPECT_EQ(stop->GetResultCode(), 0);
    EXPECT_FALSE(stop->IsWindowVisible());
    EXPECT_EQ(gateway->LoginsSeen(), logins) << "nothing dropped the link";
}

TEST_F(SessionWindowsE2E, TheStopResultShowsTheServersTime) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    CDlgSettingStopLoseWin* stop = OpenStopWindow(pos.id);
    ASSERT_TRUE(stop);
    stop->m_checkStopLoss.SetCheck(1);
    stop->OnStopLossBox();
    CString sl;
    stop->m_editStopLoss.GetWindowText(sl);
    CString t;
    t.Format(u"%.2f", CDlgOdd::ParseNumber(sl) - 5);
    stop->m_editStopLoss.SetWindowText(t);
    stop->OnSend();
    ASSERT_TRUE(platform::PumpUntil([&] { return stop->GetState() == CDlgSettingStopLoseWin::STATE_RESULT; }, kEventWaitMs));
    ASSERT_EQ(stop->GetResultCode(), 0);
    std::string lines;
    for (const CString& l : stop->ResultLines()) lines += U8(l) + "|";
    // The broker's clock starts on 2026-01-05 (the fixture's Monday).
    EXPECT_NE(lines.find("2026-01-05 "), std::string::npos) << lines;
    EXPECT_EQ(lines.find("1970"), std::string::npos) << lines;
}

// The close window, the panel's account column and the account summary with a stop-out figure,
// in English and Vietnamese, in both skins.
TEST_F(SessionWindowsE2E, CloseWindowPanelAndSummaryInTwoLanguagesAndBothSkins) {
    const _st_Data2_Pos pos = OpenByOneClick(0.50);
    ASSERT_NE(pos.id, 0u);
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(platform::PumpUntil([&] { return store->m_Account.StopOut > 0; }, kEventWaitMs));
    const std::string folder = Folder();
    for (int skin : {0, 1}) {
        for (int lang : {LANG_ENG, LANG_VIE}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            host.ChangeSkin();
            host.ChangeLanguage();
            panel->OnDataUpdate(DU_LANGUAGE, 0);
            panel->OnDataUpdate(DU_CONFIG, 0);
            const std::string tag = std::string(lang == LANG_ENG ? "en" : "vi") + (skin ? "_white" : "_black");
            dlg->CancelOrderOrClose(gold, pos.id, 0);
            ASSERT_TRUE(host.CloseDlg()->IsWindowVisible());
            platform::RenderWindowToPng(host.CloseDlg()->GetSafeHwnd(), folder + "/close_" + tag + ".png");
            host.CloseDlg()->OnCancelButton();
            host.ShowAccountSummary(nullptr);
            CDlgAccount* summary = host.AccountSummary();
            summary->ChangeLanguage();
            summary->ChangeSkin();
            summary->UpdateAccountInfo();
            EXPECT_NE(summary->GetCell(3, 1), CString(u"---"));
            platform::RenderWindowToPng(summary->GetSafeHwnd(), folder + "/account_summary_" + tag + ".png");
            summary->ShowWindow(SW_HIDE);
            panel->SelectChiCangTab();
            EXPECT_NE(panel->GetAccountValue(3), CString(u"---"));
            platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/panel_" + tag + ".png");
        }
    }
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
}

// The mini window's money against the panel's and the broker's book: with a position held, its
// floating profit, equity and free margin are the panel's, and the profit is the book's position
// valued at the price the terminal holds (not the lots held), in English and Vietnamese.
TEST_F(SessionWindowsE2E, TheMiniWindowShowsThePanelsFloatingProfitAndTheBooksFigures) {
    const _st_Data2_Pos pos = OpenByOneClick(1.00);
    ASSERT_NE(pos.id, 0u);
    sim::GatewayAccount account;
    ASSERT_TRUE(gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, account));
    _st_Data2_Pos booked;
    for (const _st_Data2_Pos& p : gateway->Book().Positions(account.accountId))
        if (p.id == pos.id) booked = p;
    ASSERT_EQ(booked.id, pos.id) << "the book holds the position";
    const sim::SimProduct* product = sim::FindProductByCode("XAUUSD");
    ASSERT_TRUE(product);
    InstallMiniModeHooks();
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_TRUE(mini && mini->IsWindowVisible());
    mini->SendMessage(WM_MINI_EXPAND, 0, 0);
    auto money = [](double v) {
        CString t;
        t.Format(u"%.2f", v);
        return U8(t);
    };
    CTradeData* store = CTradeData::GetInstance();
    std::string why;
    // Prices move every 50 ms: the figures are compared at a moment the windows have caught up
    // with the price the terminal holds; the mini window follows the quotes by itself.
    auto agree = [&] {
        TradeQuote q;
        if (!tradesvc::GetQuote(gold, q) || q.sell <= 0) return false;
        sim::GatewayAccount now;
        if (!gateway->Accounts().Find(sim::GatewayServer::kDemoLogin, now)) return false;
        double usedMargin = 0;
        for (const _st_Data2_Pos& p : gateway->Book().Positions(account.accountId)) usedMargin += p.Margin;
        // The book's valuation of its position at the terminal's bid: a buy closes there.
        const double profit = std::round((q.sell - booked.OpenPrice) * booked.Lots * product->contractSize * 100) / 100;
        const std::vector<std::pair<std::string, std::string>> pairs = {
            {U8(mini->AccountValue(6)), money(profit)},
            {U8(panel->GetAccountValue(6)), money(profit)},
            {U8(mini->AccountValue(1)), money(now.balance)},
            {U8(mini->AccountValue(2)), money(now.balance + profit)},
            {U8(panel->GetAccountValue(2)), money(now.balance + profit)},
            {U8(mini->AccountValue(4)), money(usedMargin)},
            {U8(mini->AccountValue(5)), money(now.balance + profit - usedMargin)},
            {U8(panel->GetAccountValue(5)), money(now.balance + profit - usedMargin)},
        };
        why.clear();
        for (const auto& [shown, want] : pairs) why += shown + "/" + want + " ";
        for (const auto& [shown, want] : pairs)
            if (shown != want) return false;
        return true;
    };
    ASSERT_TRUE(platform::PumpUntil(agree, kEventWaitMs)) << "shown/book: " << why;
    // A loss of the spread and more, far from the lot held.
    EXPECT_NE(U8(mini->AccountValue(6)), money(store->GetTotalProfit())) << why;
    EXPECT_DOUBLE_EQ(store->GetTotalProfit(), 1.00) << "the store's lots total stays lots";
    for (int lang : {LANG_ENG, LANG_VIE}) {
        CTextRes::GetInstance()->SetLangType(lang);
        mini->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        platform::PumpPending();
        ASSERT_TRUE(platform::PumpUntil(agree, kEventWaitMs)) << "shown/book: " << why;
        platform::RenderWindowToPng(mini->GetSafeHwnd(), Folder() + (lang == LANG_ENG ? "/mini_profit_en.png" : "/mini_profit_vi.png"));
    }
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    ShowMiniMode(false);
}

}  // namespace
