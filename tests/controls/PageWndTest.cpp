#include <gtest/gtest.h>

#include "controls/ControlsTestUtil.h"
#include "controls/PageWnd.h"
#include "core/ColorManager.h"

namespace {

class PageWndTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(600, 100);
        ASSERT_TRUE(strip.Create(u" ", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 22), host.get()));
    }
    void TearDown() override {
        strip.DestroyWindow();
        host.reset();
        ControlsTest::TearDown();
    }
    void Click(const CRect& tab) {
        mouse::Click(strip, tab.CenterPoint());
        Pump();
    }
    std::unique_ptr<HostWnd> host;
    CPageWnd strip;
};

TEST_F(PageWndTest, AddingPagesSelectsTheFirstAndKeepsOldRecords) {
    strip.AddPage(-1, u"自选", 255);
    strip.AddPage(-1, u"Gold", 0x01000002);
    strip.SetCurSel(1);
    strip.AddPage(-1, u"FX", 3);
    EXPECT_EQ(strip.m_nCurSel, 0);
    EXPECT_EQ(strip.GetPageCount(), 3);
    // A second page with an index already in use: drawn and hit, but the old record stays.
    strip.AddPage(1, u"Other", 9);
    EXPECT_EQ(strip.GetPageCount(), 4);
    strip.m_nCurSel = 1;
    EXPECT_EQ(strip.GetCurPage().name, CString(u"Gold"));
    EXPECT_TRUE(strip.HasPage(u"Other"));
    EXPECT_FALSE(strip.HasPage(u"gold"));
}

TEST_F(PageWndTest, ClickSelectsAndPostsEvenTheCurrentTab) {
    for (const char16_t* n : {u"A", u"B", u"C"}) strip.AddPage(-1, n, 1);
    Click(strip.GetTabRect(2));
    EXPECT_EQ(strip.m_nCurSel, 2);
    Click(strip.GetTabRect(2));
    ASSERT_EQ(host->Count(CPageWnd::kPageChanged), 2);
    EXPECT_EQ(host->posted.back().wParam, 2u);
}

TEST_F(PageWndTest, InScrollModeTabsAreHitWhereTheyAreDrawn) {
    // Five long names: the measured widths do not fit, so the strip scrolls.
    for (int i = 0; i < 5; ++i) {
        CString name;
        name.Format(u"A very long page name %d", i);
        strip.AddPage(-1, name, 10 + i);
    }
    ASSERT_TRUE(strip.IsScrollMode());
    const CRect tab0 = strip.GetTabRect(0);
    EXPECT_EQ(tab0.left, 16);  // right of the 15-pixel left arrow
    // A click just inside the drawn left part of tab 1 selects tab 1, not tab 0.
    mouse::Click(strip, CPoint(strip.GetTabRect(1).left + 3, 10));
    Pump();
    EXPECT_EQ(strip.m_nCurSel, 1);
    // The drawn current tab is where the click was.
    const Pic pic = Picture(strip);
    const COLORREF current = CColorManager::GetInstance()->GetColor(91);
    EXPECT_EQ(pic.At(strip.GetTabRect(1).left + 5, 4), current);
    EXPECT_NE(pic.At(tab0.left + 5, 4), current);
    KeepArtefact(pic, "page_strip_scroll");
    // A resize to where five 80-pixel tabs fit ends scroll mode.
    strip.MoveWindow(0, 0, 420, 22);
    EXPECT_FALSE(strip.IsScrollMode());
    EXPECT_FALSE(strip.LeftArrow().IsWindowVisible());
}

TEST_F(PageWndTest, ScrollArrows) {
    for (int i = 0; i < 10; ++i) strip.AddPage(-1, u"Page", i);
    strip.MoveWindow(0, 0, 300, 22);
    ASSERT_TRUE(strip.IsScrollMode());
    strip.SendMessage(CPageWnd::kScrollEnd);
    EXPECT_EQ(strip.GetFirstVisible(), 10 - (300 - 5) / 80);
    EXPECT_FALSE(strip.RightArrow().IsWindowEnabled());
    strip.SendMessage(CPageWnd::kScrollHome);
    EXPECT_EQ(strip.GetFirstVisible(), 0);
    EXPECT_FALSE(strip.LeftArrow().IsWindowEnabled());

    // All tabs fit: the right arrow leaves the first visible tab at 0.
    strip.RemoveAll();
    strip.AddPage(-1, u"A", 1);
    strip.SendMessage(CPageWnd::kScrollEnd);
    EXPECT_EQ(strip.GetFirstVisible(), 0);
}

TEST_F(PageWndTest, SelectionByKeyAndByName) {
    strip.AddPage(-1, u"A", 0x00010002);
    strip.AddPage(-1, u"B", 0x00030004);
    strip.AddPage(-1, u"B", 0x00050006);
    // Bytes 1 and 3 do not count.
    strip.SelectPage(u"x", 0x7F037704);
    EXPECT_EQ(strip.m_nCurSel, 1);
    EXPECT_EQ(host->Count(CPageWnd::kPageChanged), 0);
    // By name: the current page is skipped, a later one of the same name is taken.
    strip.SelectPageByName(u"B");
    Pump();
    EXPECT_EQ(strip.m_nCurSel, 2);
    EXPECT_EQ(host->Count(CPageWnd::kPageChanged), 1);
    strip.SelectPageByName(u"Z");
    EXPECT_EQ(strip.m_nCurSel, 2);
    // An unknown key appends a page with byte 3 cleared and makes page 0 current.
    strip.SelectPage(u"New", 0x12000009);
    EXPECT_EQ(strip.GetPageCount(), 4);
    EXPECT_EQ(strip.m_nCurSel, 0);
    EXPECT_EQ(strip.GetPageList().back().key, 9);
}

TEST_F(PageWndTest, SortStatesSurviveRemoveAll) {
    strip.AddPage(-1, u"自选", 255);
    EXPECT_EQ(strip.LookupSortState(255).column, 26);
    strip.SetSortState(255, PageSortState{255, 7, 2});
    strip.RemoveAll();
    EXPECT_EQ(strip.GetCurPage().key, -1);
    strip.AddPage(-1, u"自选", 255);
    const PageSortState s = strip.LookupSortState(255);
    EXPECT_EQ(s.column, 7);
    EXPECT_EQ(s.order, 2);
    const PageSortState none = strip.LookupSortState(42, PageSortState{0, 5, 2});
    EXPECT_EQ(none.key, 42);
    EXPECT_EQ(none.column, 5);
}

}  // namespace
