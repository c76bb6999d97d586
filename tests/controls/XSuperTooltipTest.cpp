/*
 * Checks how a super tooltip turns a SUPER_TOOLTIP_INFO into text, and how it shows and hides the
 * tip. Each test starts with a new host window and a created tip; the first three change fields of
 * info and read what AddTool returns: markup, plain text, or an empty string for a refusal. The
 * last one parses markup directly, then drives the tip with relayed mouse messages and counts
 * pixels in its picture.
 */
#include <gtest/gtest.h>

#include "NewTooltip/XSuperTooltip.h"
#include "controls/ControlsTestUtil.h"

namespace {

class SuperTooltipTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(200, 100);
        ASSERT_TRUE(tip.Create(host.get()));
        info.pWnd = host.get();
        info.nIDTool = 59999;
    }
    void TearDown() override {
        // Create was given the host, so the tip is destroyed while that window still exists.
        tip.DestroyWindow();
        host.reset();
        ControlsTest::TearDown();
    }
    std::unique_ptr<HostWnd> host;
    CXSuperTooltip tip;
    SUPER_TOOLTIP_INFO info;
};

TEST_F(SuperTooltipTest, PictureTipWithoutHeader) {
    tip.m_strPicture = u"wx2";
    info.nPicture = 158;
    info.strBody = u"Scan to follow";
    const CString html = tip.AddTool(&info);
    EXPECT_EQ(html, CString(u"<font color=#000000><table bgcolor=#ffffff ><tr><td width=100><bmp file=wx2.bmp></td>"
                            u"<td width=220 align=\"center\" style=\"font-size:13\">Scan to follow</font></td></tr></table>"
                            u"</font>\r\n"));
    EXPECT_EQ(tip.m_nMaxWidth, 312);
    // AddTool also registers the tool, which is looked up by the window's handle; the ASSERT
    // guards the dereference that follows.
    ASSERT_NE(tip.FindTool(host->GetSafeHwnd()), nullptr);
    EXPECT_EQ(tip.FindTool(host->GetSafeHwnd())->nMask, 0x1E);
}

TEST_F(SuperTooltipTest, HeaderRuleFooterAndColours) {
    info.strHeader = u"H";
    info.bLineAfterHeader = 1;
    info.textColour[0] = 0x12;
    info.textColour[1] = 0x34;
    info.textColour[2] = 0x56;
    info.strFooter = u"F";
    const CString html = tip.AddTool(&info);
    EXPECT_EQ(html.Left(20), CString(u"<font color=#123456>"));
    EXPECT_GE(html.Find(u"<b>H</b><br><hr color=#C3C3C3>"), 0);
    EXPECT_GE(html.Find(u"\r\n<b>F</b>\r\n"), 0);
}

TEST_F(SuperTooltipTest, RefusalsAndEscaping) {
    info.strBody.Empty();
    EXPECT_TRUE(tip.AddTool(&info).IsEmpty());
    info.strBody = u"a<b>c";
    // The body is valid now, so the missing window alone causes this refusal.
    info.pWnd = nullptr;
    EXPECT_TRUE(tip.AddTool(&info).IsEmpty());
    info.pWnd = host.get();
    info.nPicture = 1;
    EXPECT_GE(tip.AddTool(&info).Find(u"a&lt;b&gt;c"), 0);
    // In mode 1 the header is the tip's text: an empty header is refused although the body is
    // still set, and the result is plain text in which a carriage return becomes a space.
    tip.m_nMode = 1;
    info.strHeader.Empty();
    EXPECT_TRUE(tip.AddTool(&info).IsEmpty());
    info.strHeader = u"Plain\rtip";
    EXPECT_EQ(tip.AddTool(&info), CString(u"Plain tip"));
    // The same info that worked in mode 1 gives nothing in mode 2.
    tip.m_nMode = 2;
    EXPECT_TRUE(tip.AddTool(&info).IsEmpty());
}

TEST_F(SuperTooltipTest, MarkupIsDrawnByUs) {
    const auto items = ParseTooltipHtml(u"<font color=#FF0000><b>Bold</b> plain<br><hr color=#00FF00>"
                                        u"<table><tr><td width=50>A</td><td width=60 align=\"center\">B</td></tr></table></font>");
    ASSERT_GE(items.size(), 8u);
    EXPECT_EQ(items[0].text, CString(u"Bold"));
    EXPECT_TRUE(items[0].bold);
    EXPECT_EQ(items[0].colour, RGB(255, 0, 0));
    EXPECT_FALSE(items[1].bold);
    EXPECT_EQ(items[2].kind, HtmlItem::LineBreak);
    EXPECT_EQ(items[3].kind, HtmlItem::Rule);
    EXPECT_EQ(items[3].colour, RGB(0, 255, 0));
    // Painted: the tip shows on a mouse move over its tool, with the header's colour.
    info.strHeader = u"HEADER";
    info.textColour[0] = 0xFF;
    tip.AddTool(&info);
    // The point (10, 10) lies inside the 200 by 100 host, so the move counts as being over the
    // tool.
    MSG move{host->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 0, {}};
    tip.RelayEvent(&move);
    EXPECT_EQ(tip.GetShownTool(), host->GetSafeHwnd());
    const Pic pic = Picture(tip);
    EXPECT_GT(pic.image.CountColour(CRect(0, 0, pic.image.width, pic.image.height), RGB(255, 0, 0)), 0);
    MSG click{host->GetSafeHwnd(), WM_LBUTTONDOWN, 0, 0, 0, {}};
    tip.RelayEvent(&click);
    EXPECT_EQ(tip.GetShownTool(), nullptr);
}

}  // namespace
