// Keys in the main window against the demo broker, as a person presses them while a drop-down list
// of the window is open: the hot key both closes the list and does its work.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <memory>

#include "DemoBrokerFixture.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "controls/SkinImages.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"

namespace {

class KeysTradeWindows : public CTradeWindowHost {
public:
    int ShowMessage(const CString&, const CString&, UINT, bool) override { return IDOK; }
};

class MainWindowKeys : public DemoTradeFixture {
protected:
    void SetUp() override {
        kvz3test::MakeProgramFolder(dir.path());
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(23));
        ASSERT_NO_FATAL_FAILURE(LogIn(&windows));
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CConfig::GetInstance()->LoadHotKeys();
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        frame->MoveWindow(0, 0, 1280, 800);
        frame->ShowWindow(SW_SHOW);
        // Keys pass the application's pre-translation (its hot keys) as in the running program.
        platform::SetAppPreTranslate([this](MSG* m) { return app.PreTranslateMessage(m); });
        platform::PumpPending();
    }
    void TearDown() override {
        platform::SetAppPreTranslate(nullptr);
        if (CDlgOdd* order = windows.OrderDlg(); order && order->GetSafeHwnd()) order->DestroyWindow();
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        frame.reset();
        platform::PumpPending();
        StopBroker();
    }
    KeysTradeWindows windows;
    CVelmoraApp app;
    std::unique_ptr<CMainFrame> frame;
};

// With the status bar's time-zone list open, one F4 closes the list and opens the New Order
// window, which comes up on top of the main window with the keyboard; the zone stays as chosen.
TEST_F(MainWindowKeys, F4WithTheTimeZoneListOpenClosesItAndOpensTheNewOrderWindow) {
    frame->m_wndView.InitDefaultPage();
    ASSERT_TRUE(WaitForGoldSymbol());
    frame->SetForegroundWindow();
    ASSERT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == frame->GetSafeHwnd(); }, kEventWaitMs));
    CComboBox& zones = frame->m_wndStatusBar.TimeZoneBox();
    const int zone = zones.GetCurSel();
    CRect box;
    zones.GetClientRect(&box);
    platform::testinput::SendUserClick(zones.GetSafeHwnd(), box.CenterPoint());
    ASSERT_TRUE(platform::PumpUntil([&] { return zones.GetDroppedState() != FALSE; }, kEventWaitMs));
    ASSERT_FALSE(windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible());

    // The key goes where the keyboard is: to the open list.
    platform::testinput::TypeKey(frame->GetSafeHwnd(), VK_F1 + 3);
    ASSERT_TRUE(platform::PumpUntil([&] { return windows.OrderDlg() && windows.OrderDlg()->IsWindowVisible(); }, kEventWaitMs))
        << "one F4 opens the New Order window";
    CDlgOdd* order = windows.OrderDlg();
    EXPECT_FALSE(zones.GetDroppedState()) << "the list is closed";
    EXPECT_EQ(zones.GetCurSel(), zone);
    // The activation arrives from the window system.
    EXPECT_TRUE(platform::PumpUntil([&] { return ::GetActiveWindow() == order->GetSafeHwnd(); }, kEventWaitMs))
        << "the order window has the keyboard";
    CRect rc;
    order->GetWindowRect(&rc);
    const HWND at = ::WindowFromPoint(rc.CenterPoint());
    EXPECT_TRUE(at == order->GetSafeHwnd() || ::IsChild(order->GetSafeHwnd(), at)) << "nothing stands over the order window";
}

}  // namespace
