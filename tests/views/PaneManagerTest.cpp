// The trade pane's dock: docked at the first start, floated into its own window, docked again and
// closed by the pane manager's message, the pane told each state, and the last state kept for the
// next start.
#include <gtest/gtest.h>

#include "data/State.h"

#include <memory>
#include <string>
#include <vector>

#include "Gold/GoldTrader/DlgIndentTop.h"
#include "config/OwnUserFolder.h"
#include "core/UserUsageHabit.h"
#include "data/DataBase.h"
#include "platform/MessageQueue.h"
#include "views/PaneManager.h"

namespace {

// A pane that keeps the states the dock tells it.
class RecordingPane : public CWnd {
public:
    std::vector<int> states;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DATA_UPDATE && wParam == 133) {
            states.push_back(static_cast<int>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class PaneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::UseOwnUserFolder("panes");
        ResetHabit();
        ASSERT_TRUE(host.CreateEx(0, u"KvzPaneHost", u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, 1280, 800), nullptr, 0));
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(pane.CreateEx(0, u"KvzPaneTest", u"", WS_CHILD, CRect(0, 0, 1130, 320), &host, 5));
        dock = std::make_unique<CPaneManager>();
        ASSERT_TRUE(dock->Create(&host, [this] { ++relayouts; }));
    }
    void TearDown() override {
        dock.reset();
        if (pane.GetSafeHwnd()) pane.DestroyWindow();
        host.DestroyWindow();
        platform::PumpPending();
        ResetHabit();
    }
    static void ResetHabit() {
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        habit->WriteInt(u"IndentInfo", u"FloatPane", 0);
        habit->WriteInt(u"IndentInfo", u"ClosePane", 0);
    }
    void Post(int code) {
        ::PostMessageW(dock->GetSafeHwnd(), WM_SHOW_TRADE_PANE, static_cast<WPARAM>(code),
                       code == 3 ? 0 : reinterpret_cast<LPARAM>(pane.GetSafeHwnd()));
        platform::PumpPending();
    }

    CWnd host;
    RecordingPane pane;
    std::unique_ptr<CPaneManager> dock;
    int relayouts = 0;
};

TEST_F(PaneManagerTest, DockFloatDockAndCloseWithTheStateKeptForTheNextStart) {
    // The first start docks the pane: the band takes its height from the page.
    dock->Attach(&pane);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    EXPECT_EQ(pane.GetParent(), dock.get());
    EXPECT_EQ(dock->GetDockHeight(), CPaneManager::kDockHeight);
    EXPECT_EQ(pane.states, std::vector<int>{2});
    EXPECT_GE(relayouts, 1);

    // Floated: the pane moves into the floating window and the band gives its height back.
    Post(1);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_FLOATING);
    EXPECT_EQ(pane.GetParent(), &dock->GetFloatWnd());
    EXPECT_TRUE(dock->GetFloatWnd().IsWindowVisible());
    EXPECT_EQ(dock->GetDockHeight(), 0);
    CRect floating;
    dock->GetFloatWnd().GetWindowRect(&floating);
    EXPECT_GE(floating.Width(), CDragWnd::kMinWidth);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->ReadInt(u"IndentInfo", u"FloatPane", 0), 1);

    // A new start brings it back floating.
    {
        CPaneManager again;
        ASSERT_TRUE(again.Create(&host, nullptr));
        dock->GetFloatWnd().ReleasePane();
        again.Attach(&pane);
        EXPECT_EQ(again.GetState(), CPaneManager::STATE_FLOATING);
        EXPECT_EQ(pane.GetParent(), &again.GetFloatWnd());
        dock->Show(CPaneManager::STATE_DOCKED, &pane);  // the pane comes home before that dock goes
    }
    CDlgIndentTop::SetPaneManager(dock->GetSafeHwnd());

    // Docked again from the floating window, then closed.
    dock->Show(CPaneManager::STATE_FLOATING, &pane);
    Post(2);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    EXPECT_EQ(pane.GetParent(), dock.get());
    EXPECT_FALSE(dock->GetFloatWnd().IsWindowVisible());
    Post(3);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_CLOSED);
    EXPECT_FALSE(pane.IsWindowVisible());
    EXPECT_EQ(dock->GetDockHeight(), 0);
    EXPECT_EQ(pane.states.back(), 3);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->ReadInt(u"IndentInfo", u"ClosePane", 0), 0)
        << "closed while the market data are down: not kept";
    // An unknown code changes nothing.
    dock->Show(7, &pane);
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_CLOSED);
}

// The pane closed by the user, docked or floating, while the market data are up (state 1 or 3) is
// kept closed for the next start, written once; closed while they are down it is not. Docking or
// floating it again clears the mark only while they are up, and "FloatPane" follows the pane.
TEST_F(PaneManagerTest, OnlyACloseWhileTheMarketDataAreUpIsKept) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    CState* st = CState::GetInstance();
    struct Case {
        bool floating;
        int market;
        int kept;
    } cases[] = {{true, 2, 0}, {true, 4, 0}, {true, 1, 1}, {true, 3, 1},
                 {false, 0, 0}, {false, 2, 0}, {false, 1, 1}, {false, 3, 1}};
    dock->Attach(&pane);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.floating ? "floating" : "docked") + ", market state " + std::to_string(c.market));
        st->m_nMarketState = 3;
        Post(c.floating ? 1 : 2);
        ASSERT_EQ(dock->GetFloatWnd().IsWindowVisible() != FALSE, c.floating);
        EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"ClosePane", 0), 0) << "shown again while up: the mark goes";
        EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"FloatPane", 0), c.floating ? 1 : 0);
        st->m_nMarketState = c.market;
        Post(3);
        EXPECT_EQ(dock->GetState(), CPaneManager::STATE_CLOSED);
        EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"ClosePane", 0), c.kept);
        if (c.kept) {
            CPaneManager again;
            ASSERT_TRUE(again.Create(&host, nullptr));
            again.Attach(&pane);
            EXPECT_EQ(again.GetState(), CPaneManager::STATE_CLOSED) << "the next start keeps it closed";
            // Shown again while the market data are down: the mark stays.
            st->m_nMarketState = 0;
            dock->Show(CPaneManager::STATE_DOCKED, &pane);  // the pane comes home before that dock goes
            CDlgIndentTop::SetPaneManager(dock->GetSafeHwnd());
            EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"ClosePane", 0), 1);
            Post(3);
            Post(c.floating ? 1 : 2);
            EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"ClosePane", 0), 1);
        }
        habit->WriteInt(u"IndentInfo", u"ClosePane", 0);
    }
    // The session's own close (a re-login, a kick-out) keeps what the user chose.
    st->m_nMarketState = 3;
    Post(1);
    CPaneManager::CloseForSessionEnd(dock->GetSafeHwnd());
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_CLOSED);
    EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"ClosePane", 0), 0);
    EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"FloatPane", 0), 1);
    Post(2);
    CPaneManager::CloseForSessionEnd(dock->GetSafeHwnd());
    EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"ClosePane", 0), 0);
    EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"FloatPane", 0), 0);
    st->m_nMarketState = 0;
}

TEST_F(PaneManagerTest, TheTitleStripDocksFloatsAndCloses) {
    dock->Attach(&pane);
    CDlgIndentTop top;
    ASSERT_TRUE(top.Create(&pane));
    top.SetPaneState(2);
    top.ToggleDock();
    platform::PumpPending();
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_FLOATING);
    top.SetPaneState(1);
    top.ToggleDock();
    platform::PumpPending();
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    // In any other state the dock button posts nothing; the close button always closes.
    top.SetPaneState(3);
    top.ToggleDock();
    platform::PumpPending();
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_DOCKED);
    top.ClosePane();
    platform::PumpPending();
    EXPECT_EQ(dock->GetState(), CPaneManager::STATE_CLOSED);
}

}  // namespace
