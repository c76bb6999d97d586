/*
 * Checks chart number formatting and three small panes: a button, a splitter and a border. The
 * pane tests share a fixture that puts a screen with layer 0 on a host window; each test adds its
 * own panes, then drives them through mouse input, direct calls or a paint. Handler callbacks
 * append ids to vectors, so a test sees both which pane reported and how often.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "controls/ChartFormat.h"
#include "controls/ControlsTestUtil.h"
#include "controls/VirtualBorderWnd.h"
#include "controls/VirtualButton.h"
#include "controls/VirtualScreen.h"
#include "controls/VirtualSplitterWnd.h"
#include "core/ColorManager.h"
#include "data/PriceHelpers.h"

namespace {

TEST(ChartFormat, NumberTable) {
    float sentinel = 0;
    // Copies the raw bits, since assigning them to a float would convert their numeric value
    // instead.
    std::memcpy(&sentinel, &kNoValueBits, sizeof sentinel);
    struct Case {
        int kind;
        float value;
        int decimals;
        const char16_t* text;
    };
    // Kinds 0 and 2 shorten with K or M, and 2 drops trailing zeros (2000000 gives 2M). 999.96
    // under kind 1 rounds up to 1000.0 without becoming K. The decimals field is nonzero only in
    // the kind -1 rows.
    const Case cases[] = {
        {2, 1500000.f, 0, u"1.5M"}, {2, 2000000.f, 0, u"2M"},  {0, 1234.5f, 0, u"1.23K"},
        {1, 999.96f, 0, u"1000.0"}, {3, 0.000000001f, 0, u"0.000"}, {-1, sentinel, 2, u"---"},
        {-1, 1.23456f, 2, u"1.23"}, {2, -2500.f, 0, u"-2.5K"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatChartNumber(c.kind, c.value, c.decimals), CString(c.text)) << c.value;
    ASSERT_NE(FindIndicatorInfo(u"MACD"), nullptr);
    // The lookup is case-sensitive.
    EXPECT_EQ(FindIndicatorInfo(u"macd"), nullptr);
    EXPECT_EQ(FindIndicatorInfo(u"NOPE"), nullptr);
}

struct Events : CVirtualButtonEventHandler, CVirtualSplitterWndEventHandler {
    std::vector<UINT> clicks, moved;
    void OnButtonClick(UINT id) override { clicks.push_back(id); }
    void OnSplitterMoved(UINT id) override { moved.push_back(id); }
};

class PaneControlsTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(400, 300);
        ASSERT_TRUE(screen.CreateScreen(host.get(), CRect(0, 0, 400, 300), 100));
        screen.AddLayer(0);
    }
    void TearDown() override {
        // The screen goes before the host window it was created on.
        screen.DestroyWindow();
        host.reset();
        ControlsTest::TearDown();
    }
    std::unique_ptr<HostWnd> host;
    CVirtualScreen screen;
    Events events;
};

TEST_F(PaneControlsTest, ButtonClicksOnPressAndKeepsTheFocusWhereItWas) {
    CVirtualWnd chart;
    CVirtualButton button;
    button.m_nID = 7;
    button.m_pHandler = &events;
    button.m_strTip = u"tip";
    screen.AddWnd(&button, nullptr, TRUE, CRect(10, 10, 50, 30));
    screen.AddWnd(&chart, nullptr, TRUE, CRect(0, 40, 400, 300));
    // Gives the chart the focus first, so the last check can show that pressing the button did not
    // take it.
    mouse::Click(screen, {100, 100});
    ASSERT_EQ(screen.GetFocusWnd(), &chart);
    mouse::Move(screen, {20, 20});
    Pump();
    EXPECT_EQ(screen.GetTipText(), CString(u"tip"));
    mouse::Down(screen, {20, 20});
    Pump();
    EXPECT_EQ(events.clicks, (std::vector<UINT>{7}));  // on the press
    mouse::Up(screen, {200, 200});  // released elsewhere: only a redraw
    Pump();
    EXPECT_EQ(events.clicks.size(), 1u);
    EXPECT_EQ(screen.GetFocusWnd(), &chart);
}

TEST_F(PaneControlsTest, SplitterMovesWithinItsLimitsAndReportsTheDrop) {
    CVirtualWnd parent;
    CVirtualSplitterWnd bar;
    bar.m_nID = 3;
    bar.m_pHandler = &events;
    screen.AddWnd(&parent, nullptr, TRUE, CRect(0, 50, 400, 300));
    screen.AddWnd(&bar, &parent, TRUE, CRect(0, 100, 400, 104));
    bar.m_nLowerLimit = -50;
    bar.m_nUpperLimit = 30;
    bar.OnLButtonDown(10, 2);
    bar.OnMouseMove(10, 2);  // the centre: no move, limits lowered by 2
    EXPECT_EQ(screen.GetWndRect(&bar).top, 100);
    EXPECT_EQ(bar.m_nUpperLimit, 28);
    bar.OnMouseMove(10, 100);  // clamped to the upper limit
    // The pointer's 100 is cut to the remaining limit of 28; less the centre offset of 2, the bar
    // moves 26, from 100 to 126.
    EXPECT_EQ(screen.GetWndRect(&bar).top, 126) << screen.GetWndOrigin(&bar).y;
    EXPECT_EQ(bar.m_nUpperLimit, 0);
    // The window losing the mouse ends the drag with a button-up at (-1, -1).
    bar.OnLButtonUp(-1, -1);
    EXPECT_EQ(events.moved, (std::vector<UINT>{3}));
}

TEST_F(PaneControlsTest, BorderTakesTheSkinColour) {
    CVirtualBorderWnd border;
    screen.AddWnd(&border, nullptr, TRUE, CRect(0, 0, 400, 2));
    // The layer's bitmap must be painted before its pixels are read.
    screen.UpdateWindow();
    Pump();
    const VirtualLayerBits bits = screen.GetLayerBits(0);
    ASSERT_NE(bits.bits, nullptr);
    const COLORREF c = CColorManager::GetInstance()->GetColor(166);
    const std::uint32_t px = static_cast<const std::uint32_t*>(bits.bits)[5] & 0xFFFFFF;
    // COLORREF keeps red in the low byte, the bitmap in the third: RGB(1, 2, 3) is stored as
    // 0x010203.
    EXPECT_EQ(px, static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
}

}  // namespace
