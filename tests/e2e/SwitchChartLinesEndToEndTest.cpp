// The charts of the main window across an account switch against the demo broker: a position of
// the first account shows as a line on the page's K-line chart; once the session moves to another
// account, no line of the old account stays on the chart.
#include <gtest/gtest.h>

#include <memory>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TradeWindowHost.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/SkinImages.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "platform/MessageQueue.h"
#include "views/KLineView.h"

namespace {

class Windows : public CTradeWindowHost {
public:
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

class SwitchChartLines : public DemoTradeFixture {
protected:
    void SetUp() override {
        // The frame's pictures and resources from beside the program, as in an installation.
        kvz3test::MakeProgramFolder(dir.path());
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(17));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1280, 800);
        frame->ShowWindow(SW_SHOW);
        platform::PumpPending();
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        platform::PumpPending();
        StopBroker();
    }
    Windows windows;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(SwitchChartLines, AnAccountSwitchLeavesNoLineOfTheOldAccountOnTheChart) {
    sim::GatewayAccount second;
    ASSERT_TRUE(gateway->Accounts().Add("demo2", "second-pass", 25000, &second));
    CMainView& view = frame->m_wndView;
    view.InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view.FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    chart->ChooseProduct(gold);
    chart->GetTradeLines().SetShowMode(1);
    CKLineWnd& k = chart->GetKLineWnd();
    ASSERT_TRUE(platform::PumpUntil([&] { return k.m_bData && k.m_nId == gold && k.VisibleCount() >= 2; }, 20000));

    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 10, 0.1));
    ASSERT_TRUE(platform::PumpUntil([&] { return store->GetPositionRowCount() == 1 && !chart->GetTradeLines().GetLines().empty(); },
                                    10000));
    EXPECT_EQ(chart->GetTradeLines().GetLines().front().kind, TLK_POSITION);

    dlg->SwitchLoginEx(0, u"demo2", u"second-pass");
    EXPECT_TRUE(platform::PumpUntil([&] { return chart->GetTradeLines().GetLines().empty(); }, 5000))
        << "the old account's position line stays on the chart";
    ASSERT_TRUE(platform::PumpUntil([&] { return dlg->GetAccountId() == second.accountId && dlg->MainWindowShown(); }, 20000));
    platform::PumpPending();
    EXPECT_TRUE(chart->GetTradeLines().GetLines().empty()) << "the new account holds no position";
}

}  // namespace
