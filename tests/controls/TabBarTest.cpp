// Radio button, skinned button and tab bar; the login window's picture button and popup menu;
// the info tip; picture statics.
#include "EventWait.h"
#include "ControlsTestUtil.h"
#include "controls/PngButton2.h"
#include "controls/PopMenuWnd.h"
#include "controls/RadioEx.h"
#include "controls/SkinButtonEx.h"
#include "controls/SkinImage.h"
#include "controls/TabCtlBarEx.h"
#include "controls/XInfoTip.h"
#include "platform/AppDir.h"
#include "platform/Dc.h"
#include "platform/OpenLink.h"

namespace {

using TabBarTest = ControlsTest;

// Paths are resolved against the program's own folder, so the image tests do not depend on the
// current directory.
CString ProgramFile(const char16_t* rel) { return platform::PathJoin(GetAppDir(), CString(rel)); }

TEST_F(TabBarTest, FixedWidthTabsLayOutWithTheGap) {
    HostWnd host(400, 60);
    CTabCtlBarEx bar;
    ASSERT_TRUE(bar.Create(nullptr, nullptr, 0x56002800, CRect(0, 0, 300, 30), &host, 50));
    bar.m_nTabWidth = 80;
    bar.m_nGap = 2;
    bar.AddItem(u"One", FALSE);
    bar.AddItem(u"Two", FALSE);
    EXPECT_EQ(bar.AddItem(u"Three", TRUE), 3);
    // The first tab starts at 1 and the others follow at a width plus a gap: 1 + 82 = 83, 83 + 82
    // = 165. The right edge is exclusive, so the first tab ends at 1 + 80 = 81.
    EXPECT_EQ(bar.m_items[0].rect, CRect(1, 6, 81, 30));
    EXPECT_EQ(bar.m_items[1].rect.left, 83);
    EXPECT_EQ(bar.m_items[2].rect.left, 165);
    EXPECT_EQ(bar.HitTest(CPoint(90, 20)), 1);
    // Pixels 81 and 82 belong to no tab, so a point there gives -1 and not the nearest tab.
    EXPECT_EQ(bar.HitTest(CPoint(82, 20)), -1) << "the gap";
}

TEST_F(TabBarTest, SelectionPostsOnlyOnChangeAndClicksUseTheLastHover) {
    HostWnd host(400, 60);
    CTabCtlBarEx bar;
    ASSERT_TRUE(bar.Create(nullptr, nullptr, 0x56002800, CRect(0, 0, 300, 30), &host, 50));
    bar.m_nNotifyMsg = WM_USER + 77;
    bar.m_nTabWidth = 80;
    for (auto* t : {u"A", u"B", u"C"}) bar.AddItem(t, TRUE);
    // Three calls give one message: the first changes the selection, the second repeats it, and -1
    // posts nothing. Pump has to run before the count because the message is posted, not sent.
    bar.SetCurSel(1);
    bar.SetCurSel(1);
    bar.SetCurSel(-1);
    Pump();
    ASSERT_EQ(host.Count(WM_USER + 77), 1);
    EXPECT_EQ(host.posted.back().wParam, 1u);
    bar.m_nCurSel = 0;  // an owner's direct write posts nothing
    Pump();
    EXPECT_EQ(host.Count(WM_USER + 77), 1);
    mouse::Click(bar, {170, 20});
    EXPECT_EQ(bar.GetCurSel(), 2);
    EXPECT_EQ(host.Count(WM_USER + 77), 2);
    // After the pointer left, a click selects nothing.
    platform::testinput::SendLeave(bar.GetSafeHwnd());
    bar.OnMouseLeave();
    // No move comes between the leave and this press. The bar picks the tab it last saw under the
    // pointer, not the one at the click's own coordinates, so x = 90 over the second tab changes
    // nothing.
    mouse::Down(bar, {90, 20});
    mouse::Up(bar, {90, 20});
    Pump();
    EXPECT_EQ(bar.GetCurSel(), 2);
    // A disabled bar ignores clicks.
    bar.EnableWindow(FALSE);
    mouse::Click(bar, {10, 20});
    EXPECT_EQ(bar.GetCurSel(), 2);
}

TEST_F(TabBarTest, FlatAndRoundedStylesDrawTheSelectedTab) {
    HostWnd host(300, 40);
    CTabCtlBarEx bar;
    ASSERT_TRUE(bar.Create(nullptr, nullptr, 0x56002800, CRect(0, 0, 300, 30), &host, 50));
    bar.m_nTabWidth = 80;
    bar.m_crBack = 0x303030;
    // COLORREF holds red in the low byte: the fill is red, the selected line green and the bar
    // line blue, so a sampled pixel tells which part drew it.
    bar.m_crSelFill = 0x0000FF;
    bar.m_crSelLine = 0x00FF00;
    bar.m_crLine = 0xFF0000;
    for (auto* t : {u"", u"", u""}) bar.AddItem(t, TRUE);
    bar.m_nCurSel = 1;
    auto pic = Picture(bar);
    // x = 120 falls in the second tab and x = 40 in the first; y = 29 is the last row of the 30
    // pixel high bar, where the lines are drawn.
    EXPECT_EQ(pic.At(120, 15), 0x0000FFu) << "selected fill";
    EXPECT_EQ(pic.At(120, 29), 0x00FF00u) << "line under the selected tab";
    EXPECT_EQ(pic.At(40, 29), 0xFF0000u) << "the bar's bottom line";
    EXPECT_EQ(pic.At(40, 15), 0x303030u);
    KeepArtefact(pic, "tab_bar_flat");
    bar.m_nStyle = 2;
    bar.m_crStyle2Fill = 0xFFFFFF;
    bar.RecalcLayout();
    pic = Picture(bar);
    EXPECT_EQ(pic.At(120, 20), 0xFFFFFFu) << "rounded tab filled";
    EXPECT_EQ(pic.At(120, 29), 0xFFFFFFu) << "opens into the area below";
    KeepArtefact(pic, "tab_bar_rounded");
}

TEST_F(TabBarTest, SkinButtonExSlicesAndStates) {
    CBitmap strip;  // four 10-pixel states, 30 wide, magenta corners on the edges
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        strip.CreateCompatibleBitmap(&dc, 30, 40);
        CBitmap* old = dc.SelectObject(&strip);
        const COLORREF rows[4] = {0x0000C0, 0x00C000, 0xC00000, 0x808080};
        for (int i = 0; i < 4; ++i) dc.FillSolidRect(0, i * 10, 30, 10, rows[i]);
        dc.SetPixel(0, 0, 0xFF00FF);
        // The bitmap must be out of the DC before the button uses it, since a bitmap can be
        // selected into only one DC at a time.
        dc.SelectObject(old);
    }
    HostWnd host;
    CSkinButtonEx button;
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 100, 20), &host));
    EXPECT_EQ(button.m_nNotifyMsg, 1127u);
    button.SetImage(strip);
    EXPECT_EQ(button.m_nStateHeight, 10);
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(50, 10), 0x0000C0u);
    EXPECT_EQ(pic.At(0, 0), 0x525152u) << "magenta left out over the slice fill";
    button.EnableWindow(FALSE);
    EXPECT_EQ(Picture(host).At(50, 10), 0x808080u) << "disabled shows the fourth image";
    button.EnableWindow(TRUE);
    // The button is 100 wide, so the release at x = 300 is outside it: the press ends without a
    // message and the first image comes back.
    mouse::CancelledClick(button, {10, 10}, {300, 10});
    EXPECT_EQ(host.Count(1127), 0);
    EXPECT_EQ(Picture(host).At(50, 10), 0x0000C0u) << "normal again";
    mouse::Click(button, {10, 10});
    EXPECT_EQ(host.Count(1127), 1);
}

TEST_F(TabBarTest, RadioExCaptionStaysCentredAndDotShowsWhenChecked) {
    HostWnd host;
    CRadioEx radio;
    ASSERT_TRUE(radio.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 24), &host, 9));
    radio.m_crBack = 0x204060;
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(12, 12), 0x204060u);
    radio.m_bChecked = 1;
    pic = Picture(host);
    EXPECT_NE(pic.At(12, 12), 0x204060u) << "the dot";
    radio.SetWindowText(u"IIII");
    radio.m_bChecked = 0;
    pic = Picture(host);
    // The bounds start crossed over, so the first differing pixel sets both. If nothing is drawn,
    // right stays -1 and the ASSERT below stops before a meaningless middle is computed.
    int left = 100, right = -1;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 24; ++y)
            if (pic.At(x, y) != 0x204060u) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    EXPECT_NEAR((left + right) / 2.0, 50, 3);
}

TEST_F(TabBarTest, PngButton2StatesAndCancelledPress) {
    HostWnd host;
    CPngButton2 button;
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 200, 34), &host));
    EXPECT_EQ(button.GetDlgCtrlID(), 100001);
    button.SetImage(ProgramFile(u"img/black/login_btn.png"), 4, 1);
    // Four states of 34 rows each, the height of the button: 4 * 34 = 136.
    EXPECT_EQ(button.m_nImageHeight, 136);
    EXPECT_EQ(Picture(host).At(100, 17), 0x2F67C8u);
    button.EnableWindow(FALSE);
    EXPECT_EQ(Picture(host).At(100, 17), 0x808080u) << "four states: the disabled image";
    button.EnableWindow(TRUE);
    // Press, leave and come back: hovered, not pressed, and the release posts nothing.
    mouse::Move(button, {100, 17});
    mouse::Down(button, {100, 17});
    // x = 300 is outside the 200 wide button. Leaving while pressed drops the press for good, so
    // coming back restores only the hover and the release has no press to complete.
    mouse::Move(button, {300, 17});
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "the cancelled press gives the mouse back";
    mouse::Move(button, {100, 17});
    EXPECT_EQ(Picture(host).At(100, 17), 0x1E4A96u) << "state 1, hovered";
    mouse::Up(button, {100, 17});
    Pump();
    EXPECT_EQ(host.Count(1126), 0);
    mouse::Click(button, {100, 17});
    ASSERT_EQ(host.Count(1126), 1);
    // The id travels in the whole wParam. It does not fit in 16 bits: its low word alone would
    // read 100001 - 65536 = 34465.
    EXPECT_EQ(host.posted.back().wParam, 100001u);
}

TEST_F(TabBarTest, PopMenuKeysClicksAndChoice) {
    HostWnd host(300, 200);
    CPopMenuWnd menu;
    ASSERT_TRUE(menu.Create(CRect(0, 0, 75, 10), &host));
    for (auto* t : {u"中文", u"English", u"Tiếng Việt"}) menu.AddItem(t, 0, nullptr);
    CRect rc;
    menu.GetWindowRect(&rc);
    // The created height of 10 is replaced: 26 for each item plus 2 above and 2 below. Item 2
    // therefore starts at 2 + 2 * 26 = 54 and ends at 80.
    EXPECT_EQ(rc.Height(), 3 * 26 + 4);
    EXPECT_EQ(menu.m_items[2].rect, CRect(2, 54, 74, 80));
    menu.ShowAt(1, 10, 20);
    EXPECT_TRUE(menu.IsWindowVisible());
    EXPECT_EQ(CPopMenuWnd::OpenMenu(), menu.GetSafeHwnd());
    // Keys typed in any of our windows move the choice and wrap.
    platform::testinput::SendKey(host.GetSafeHwnd(), VK_UP, true);
    EXPECT_EQ(menu.m_nHover, 2);
    platform::testinput::SendKey(host.GetSafeHwnd(), VK_DOWN, true);
    EXPECT_EQ(menu.m_nHover, 0);
    platform::testinput::SendKey(host.GetSafeHwnd(), VK_DOWN, true);
    platform::testinput::SendKey(host.GetSafeHwnd(), VK_RETURN, true);
    Pump();
    ASSERT_EQ(host.Count(1129), 1);
    EXPECT_EQ(host.posted.back().wParam, 1u);
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_EQ(CPopMenuWnd::OpenMenu(), nullptr);
    platform::testinput::SendKey(host.GetSafeHwnd(), VK_RETURN, true);
    Pump();
    EXPECT_EQ(host.Count(1129), 1) << "a closed menu takes no keys";
    // A click elsewhere closes it without a message; a click on the anchor keeps it open.
    POINT anchor{200, 150};
    // m_rcAnchor is in screen coordinates, so the client point is converted first. The press at
    // (205, 155) is 5 pixels inside the 40 by 20 anchor; the one at (150, 10) is outside it.
    host.ClientToScreen(&anchor);
    menu.m_rcAnchor = CRect(anchor.x, anchor.y, anchor.x + 40, anchor.y + 20);
    menu.ShowAt(1, 10, 20);
    mouse::Down(host, {205, 155});
    mouse::Up(host, {205, 155});
    EXPECT_TRUE(menu.IsWindowVisible());
    mouse::Down(host, {150, 10});
    mouse::Up(host, {150, 10});
    Pump();
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_EQ(host.Count(1129), 1);
    // Choosing with the mouse posts the item under it.
    menu.ShowAt(1, 10, 20);
    // y = 60 lies between 54 and 80, which is item 2. wParam is the item's index, as with the
    // keyboard.
    mouse::Move(menu, {20, 60});
    mouse::Down(menu, {20, 60});
    mouse::Up(menu, {20, 60});
    Pump();
    ASSERT_EQ(host.Count(1129), 2);
    EXPECT_EQ(host.posted.back().wParam, 2u);
    KeepArtefact(Picture(menu), "pop_menu");
}

TEST_F(TabBarTest, InfoTipRegionOfAnEmptyText) {
    CXInfoTip tip;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CRgn rgn;
    CSize body;
    // The tip has no window here: measuring and building the region need only a DC. With no text
    // set, the body is just its padding, 24 by 20.
    tip.BuildRegion(&dc, rgn, body);
    EXPECT_EQ(body, CSize(24, 20));
    CRect box;
    rgn.GetRgnBox(&box);
    EXPECT_GE(box.bottom, 20 + 14) << "the pointer below the body";
    EXPECT_TRUE(rgn.PtInRegion(12, 10));
    EXPECT_TRUE(rgn.PtInRegion(8, 25)) << "inside the pointer";
    EXPECT_FALSE(rgn.PtInRegion(0, 30));
}

TEST_F(TabBarTest, InfoTipShowsAtItsAnchor) {
    HostWnd host;
    CXInfoTip tip;
    ASSERT_TRUE(tip.Create(&host));
    POINT cursor{};
    ::GetCursorPos(&cursor);
    tip.m_nShowDelay = 1;
    tip.Show(u"Margin", cursor);
    // The tip appears after its delay, while messages are pumped, and its rectangle is worth
    // checking only then.
    ASSERT_TRUE(platform::PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, kEventWaitMs));
    CRect rc;
    tip.GetWindowRect(&rc);
    // The pointer tip (w - 12, h + 15) lands on the anchor.
    EXPECT_EQ(rc.right - 12, cursor.x);
    EXPECT_EQ(rc.bottom - 10, cursor.y);
}

TEST_F(TabBarTest, GifPlaysItsFramesAndStillPicturesDoNot) {
    HostWnd host;
    CGifImage gif;
    ASSERT_TRUE(gif.LoadFromFile(ProgramFile(u"linking.gif")));
    ASSERT_TRUE(gif.Create(host.GetSafeHwnd(), 5, 5, 0, 0));
    EXPECT_EQ(gif.m_nFrameCount, 8u);
    ASSERT_EQ(gif.m_delays.size(), 8u);
    EXPECT_EQ(gif.m_delays[0], 10u);
    CRect rc;
    CWnd::FromHandle(gif.GetSafeHwnd())->GetClientRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(16, 16)) << "its own size when none is given";
    // Frames advance while messages are pumped. The test is >= because the frame may already have
    // passed 2 when it is looked at.
    ASSERT_TRUE(platform::PumpUntil([&] { return gif.m_nFrame >= 2; }, kEventWaitMs));

    CGifImage still;
    ASSERT_TRUE(still.LoadFromFile(ProgramFile(u"img/black/checkbox.png")));
    ASSERT_TRUE(still.Create(host.GetSafeHwnd(), 40, 5, 0, 0));
    EXPECT_EQ(still.m_nFrameCount, 1u);
    EXPECT_FALSE(still.m_bHasDelays);

    CGifImage wrongType;
    ASSERT_TRUE(wrongType.LoadFromFile(ProgramFile(u"linking2.gif")));
    // The type is changed after loading and before Create, because it is Create that refuses
    // delays of the wrong type; loading has already succeeded.
    wrongType.GetImage()->SetDelayPropertyType(3);
    EXPECT_FALSE(wrongType.Create(host.GetSafeHwnd(), 80, 5, 0, 0));
}

TEST_F(TabBarTest, PictureLinkOpensOnlyWebAddresses) {
    std::vector<CString> opened;
    // The hook notes each address that gets as far as being opened. It holds opened by reference,
    // so it must be taken out again before that vector goes.
    platform::SetOpenWebLinkHook([&](const CString& url) { opened.push_back(url); });
    HostWnd host;
    for (const char16_t* link : {u"https://example.com/ad", u"file:///etc/passwd", u"/bin/sh"}) {
        CSkinImage pic;
        ASSERT_TRUE(pic.LoadFromFile(ProgramFile(u"img/black/checkbox.png")));
        pic.m_strLink = link;
        ASSERT_TRUE(pic.Create(host.GetSafeHwnd(), 0, 0, 20, 20));
        mouse::Click(*CWnd::FromHandle(pic.GetSafeHwnd()), {5, 5});
    }
    platform::SetOpenWebLinkHook(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], CString(u"https://example.com/ad"));
    // A file that cannot be decoded gives an image object but no window.
    CSkinImage broken;
    // Loading reports TRUE even for a missing file. The failure first shows in Create, so a caller
    // has to check that result too.
    EXPECT_TRUE(broken.LoadFromFile(ProgramFile(u"no-such-file.png")));
    EXPECT_FALSE(broken.Create(host.GetSafeHwnd(), 0, 0, 10, 10));
}

}  // namespace
