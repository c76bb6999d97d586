// Skinned push buttons, check boxes and radio buttons: what they post and how they look.
#include "ControlsTestUtil.h"
#include "controls/MySkinCheckBox.h"
#include "controls/ButtonEx.h"
#include "controls/MySkinRadioButton.h"
#include "controls/SkinButton.h"
#include "controls/SkinButtonEx.h"
#include "core/ColorManager.h"
#include "platform/Dc.h"

namespace {

// The message the controls below post to their host when a click completes.
constexpr UINT kOk = WM_USER + 111;

using SkinButtonTest = ControlsTest;

TEST_F(SkinButtonTest, PostsOncePerClickAndNothingOnACancelledClick) {
    HostWnd host;
    CSkinButton button;
    ASSERT_TRUE(button.Create(u"OK", CRect(10, 10, 90, 40), &host, 1, kOk));
    // Mouse points are relative to the control, not to the host. The button is 80 x 30, so x = 20
    // is inside it and x = 200 is outside.
    mouse::Click(button, {20, 10});
    ASSERT_EQ(host.Count(kOk), 1);
    // The message carries 0 here, not the control id 1 that was given to Create.
    EXPECT_EQ(host.posted.back().wParam, 0u);
    // Emptied so that the count after the cancelled click starts from zero.
    host.posted.clear();
    mouse::CancelledClick(button, {20, 10}, {200, 10});
    EXPECT_EQ(host.Count(kOk), 0);
    EXPECT_EQ(button.m_bPressed, 0);
    // Dragging back onto the button before the release completes the click.
    mouse::Move(button, {20, 10});
    mouse::Down(button, {20, 10});
    mouse::Move(button, {200, 10});
    // Coming back with the button still held down restores the press, so the release that follows
    // counts as a click.
    mouse::Move(button, {30, 12});
    mouse::Up(button, {30, 12});
    Pump();
    EXPECT_EQ(host.Count(kOk), 1);
}

TEST_F(SkinButtonTest, DisabledButtonIgnoresPressesAndDrawsDisabledColours) {
    HostWnd host;
    CSkinButton button;
    ASSERT_TRUE(button.Create(u"", CRect(10, 10, 90, 40), &host, 1, kOk));
    // Picture points are in the host's coordinates: the button starts at (10, 10), so that pixel
    // is its frame corner and (50, 25) is the middle of its face.
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(50, 25), 0x3C3C3Cu);
    EXPECT_EQ(pic.At(10, 10), 0x9F9F9Fu);
    mouse::Move(button, {20, 10});
    pic = Picture(host);
    EXPECT_EQ(pic.At(50, 25), 0x5A5A5Au) << "hovered";
    button.EnableButton(FALSE);
    // The pointer was already over the button before it was disabled, so the colours below also
    // show that the disabled look wins over the hovered one.
    mouse::Click(button, {20, 10});
    EXPECT_EQ(host.Count(kOk), 0);
    EXPECT_EQ(button.m_bPressed, 0);
    pic = Picture(host);
    EXPECT_EQ(pic.At(50, 25), 0xF7F3F7u);
    EXPECT_EQ(pic.At(10, 10), 0xCECBCEu);
}

TEST_F(SkinButtonTest, FourStateStripSlices) {
    // A strip of four 10-pixel rows: normal, hover-or-pressed, both, disabled.
    CBitmap strip;
    {
        // The DC lives only in this block and gives the strip back at its end. A bitmap can be
        // selected into one DC at a time, so the button could not draw from it otherwise.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        strip.CreateCompatibleBitmap(&dc, 20, 40);
        CBitmap* old = dc.SelectObject(&strip);
        const COLORREF rows[4] = {0x0000C0, 0x00C000, 0xC00000, 0x808080};
        for (int i = 0; i < 4; ++i) dc.FillSolidRect(0, i * 10, 20, 10, rows[i]);
        dc.SelectObject(old);
    }
    HostWnd host;
    CSkinButton button;
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 40, 20), &host, 1, kOk));
    button.SetImage(strip, 0, 0, 1);
    EXPECT_EQ(Picture(host).At(20, 10), 0x0000C0u);
    // The flags are set directly instead of through the mouse, so each picture depends on one
    // known combination: hover alone picks the second row, hover with press the third.
    button.m_bHover = 1;
    EXPECT_EQ(Picture(host).At(20, 10), 0x00C000u);
    button.m_bPressed = 1;
    EXPECT_EQ(Picture(host).At(20, 10), 0xC00000u);
    // Both flags are cleared first, so only the disabled state can be what picks the fourth row.
    button.m_bHover = button.m_bPressed = 0;
    button.EnableButton(FALSE);
    EXPECT_EQ(Picture(host).At(20, 10), 0x808080u);
}

TEST_F(SkinButtonTest, FlatFaceIconSitsAtTheRightWithItsFaceColourSeeThrough) {
    // An 8x8 icon: the left half red, the right half the face colour, which lets the face through.
    const auto makeIcon = [](CBitmap& icon) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        icon.CreateCompatibleBitmap(&dc, 8, 8);
        CBitmap* old = dc.SelectObject(&icon);
        dc.FillSolidRect(0, 0, 4, 8, 0x0000FF);
        // This is the face colour of a button that is not hovered. The tests draw the hovered
        // face, 0x5A5A5A, so an icon drawn without transparency would show up as a 0x3C3C3C patch.
        dc.FillSolidRect(4, 0, 4, 8, 0x3C3C3C);
        dc.SelectObject(old);
    };
    // A 60x20 button: the icon covers x 47-54, y 6-13; hovered, the face is 0x5A5A5A.
    const auto check = [](HostWnd& host, const char* kind) {
        const auto pic = Picture(host);
        EXPECT_EQ(pic.At(48, 10), 0x0000FFu) << kind;
        EXPECT_EQ(pic.At(52, 10), 0x5A5A5Au) << kind << ": see-through half";
        EXPECT_EQ(pic.At(44, 10), 0x5A5A5Au) << kind << ": left of the icon";
        EXPECT_EQ(pic.At(48, 4), 0x5A5A5Au) << kind << ": above the icon";
    };
    {
        HostWnd host;
        CSkinButton button;
        ASSERT_TRUE(button.Create(u"", CRect(0, 0, 60, 20), &host, 1, kOk));
        makeIcon(button.m_bmpIcon);
        button.m_bHover = 1;
        check(host, "CSkinButton");
    }
    {
        HostWnd host;
        CSkinButtonEx button;
        ASSERT_TRUE(button.Create(u"", CRect(0, 0, 60, 20), &host));
        makeIcon(button.m_icon);
        button.m_bHover = 1;
        check(host, "CSkinButtonEx");
    }
    {
        HostWnd host;
        CButtonEx button;
        CBitmap icon;
        makeIcon(icon);
        ASSERT_TRUE(button.Create(u"", CRect(0, 0, 60, 20), &host, 1, kOk));
        // This class takes a bitmap handle, where the two before it hold a bitmap object.
        button.m_hIcon = static_cast<HBITMAP>(icon.GetSafeHandle());
        button.m_bHover = 1;
        check(host, "CButtonEx");
    }
}

TEST_F(SkinButtonTest, VerticalCaptionIsOneCharacterPerLine) {
    // The host is made taller than usual so that the 150-pixel button fits into the picture.
    HostWnd host(60, 160);
    CSkinButton button;
    ASSERT_TRUE(button.Create(u"WWW", CRect(0, 0, 40, 150), &host, 1, kOk));
    button.m_bVerticalText = 1;
    button.m_crText = 0xFFFFFF;
    const auto pic = Picture(host);
    // left starts beyond the button's 40 columns and right below zero, so the first inked pixel
    // replaces both.
    int top = -1, bottom = -1, left = 100, right = -1;
    // Leaves out the outermost pixel on each side, where the frame would count as ink.
    for (int y = 1; y < 149; ++y)
        for (int x = 1; x < 39; ++x)
            if (pic.At(x, y) != 0x3C3C3Cu) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(top, 0);
    // From the top of the first letter to the bottom of the third lies more than two rows of 14
    // pixels, which a single line of text would not reach.
    EXPECT_GT(bottom - top, 2 * 14) << "three rows of text";
    EXPECT_LT(right - left, 20) << "one character wide";
    KeepArtefact(pic, "skin_button_vertical");
}

// A Latin word taller than its button is set tighter; whatever is left over is cut at the bottom,
// never at the top, so the word's first letters show.
TEST_F(SkinButtonTest, VerticalCaptionTooTallKeepsItsFirstLetters) {
    HostWnd host(60, 160);
    CSkinButton button;
    ASSERT_TRUE(button.Create(u"Summary 《 ", CRect(0, 0, 40, 120), &host, 1, kOk));
    button.m_bVerticalText = 1;
    button.m_crText = 0xFFFFFF;
    const auto pic = Picture(host);
    // rows counts groups of inked pixel rows separated by blank ones, which stand for the letters
    // of the upright word. Ink in rows 3 to 9 and 12 to 18 gives 2.
    int top = -1, rows = 0;
    bool inRow = false;
    for (int y = 1; y < 119; ++y) {
        bool ink = false;
        for (int x = 1; x < 39; ++x) ink = ink || pic.At(x, y) != 0x3C3C3Cu;
        if (ink && top < 0) top = y;
        // Only the step from a blank row to an inked one starts a new group; inRow remembers what
        // the row before was.
        if (ink && !inRow) ++rows;
        inRow = ink;
    }
    KeepArtefact(pic, "skin_button_vertical_tall");
    ASSERT_GE(top, 0);
    EXPECT_LE(top, 12) << "the first letter is at the top, not above it";
    // The word has seven letters, so seven separate groups mean that none of them was lost or
    // merged into its neighbour.
    EXPECT_GE(rows, 7) << "most letters of the word show";
}

TEST_F(SkinButtonTest, CheckBoxFlipsOnACompletedClickOnly) {
    HostWnd host;
    CMySkinCheckBox box;
    ASSERT_TRUE(box.Create(u"Remember", CRect(10, 10, 120, 30), &host, 3, kOk));
    // A completed click does two things, it flips the check and posts one message; a cancelled one
    // must do neither.
    mouse::Click(box, {20, 10});
    EXPECT_EQ(box.GetCheck(), 1);
    EXPECT_EQ(host.Count(kOk), 1);
    mouse::CancelledClick(box, {20, 10}, {300, 10});
    EXPECT_EQ(box.GetCheck(), 1) << "a cancelled click changes nothing";
    EXPECT_EQ(host.Count(kOk), 1);
    mouse::Click(box, {20, 10});
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_EQ(host.Count(kOk), 2);
}

TEST_F(SkinButtonTest, CheckBoxPaintsBackgroundAndBoxImage) {
    HostWnd host;
    CMySkinCheckBox box;
    ASSERT_TRUE(box.Create(u"", CRect(0, 0, 100, 22), &host, 3, kOk));
    box.m_crBack = 0x202020;
    box.m_bBoxLeft = 1;
    CBitmap marks;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        marks.CreateCompatibleBitmap(&dc, 28, 14);
        CBitmap* old = dc.SelectObject(&marks);
        // The sheet holds two 14 x 14 pictures side by side, the empty box in white and the ticked
        // one in green.
        dc.FillSolidRect(0, 0, 14, 14, 0xFFFFFF);
        dc.FillSolidRect(14, 0, 14, 14, 0x00FF00);
        dc.SelectObject(old);
    }
    box.m_imageList.Create(14, 14, ILC_COLOR24 | ILC_MASK, 2, 1);
    // The second argument is the colour to be masked out. It occurs in neither picture, so both
    // are drawn solid.
    box.m_imageList.Add(&marks, 0xFF00FF);
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(60, 11), 0x202020u);
    // The box picture starts at (2, 4) and is 14 x 14, so it covers x 2 to 15 and y 4 to 17, and
    // (8, 8) is well inside.
    EXPECT_EQ(pic.At(8, 8), 0xFFFFFFu) << "box at (2, (22 - 18) / 2 + 2)";
    box.SetCheck(TRUE);
    pic = Picture(host);
    EXPECT_EQ(pic.At(8, 8), 0x00FF00u);
}

// The skin gives the box its pictures (a ticked box differs from an empty one in both skins)
// and the text colour kind 114 of the skin's set.
TEST_F(SkinButtonTest, CheckBoxSkinGivesItsPicturesAndTextColour) {
    HostWnd host;
    CMySkinCheckBox box;
    ASSERT_TRUE(box.Create(u"", CRect(0, 0, 100, 22), &host, 3, kOk));
    box.m_crBack = 0x202020;
    box.m_bBoxLeft = 1;
    for (int skin : {0, 1}) {
        // The skin number lives in a singleton shared by the whole program, which is why it is set
        // back to 0 after the loop.
        CColorManager::GetInstance()->m_nSkin = skin;
        box.ApplySkin(skin == 1);
        EXPECT_EQ(box.m_imageList.GetImageCount(), 2) << skin;
        EXPECT_EQ(box.m_crCheckText, CColorManager::GetInstance()->GetColor(112)) << skin;
        box.SetCheck(FALSE);
        const auto empty = Picture(host);
        box.SetCheck(TRUE);
        const auto ticked = Picture(host);
        // Compares the 14 x 14 area of the box, x 2 to 15 and y 4 to 17. The caption is empty, so
        // a difference there can only come from the tick.
        int differ = 0;
        for (int y = 4; y < 18; ++y)
            for (int x = 2; x < 16; ++x) differ += empty.At(x, y) != ticked.At(x, y);
        EXPECT_GT(differ, 5) << skin;
        EXPECT_NE(empty.At(8, 8), 0x202020u) << "the box is drawn, not the face";
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

TEST_F(SkinButtonTest, RadioPostsOncePerClickAndLockedRadioIgnoresPresses) {
    HostWnd host;
    CMySkinRadioButton radio;
    ASSERT_TRUE(radio.Create(u"Market", CRect(10, 10, 120, 30), &host, 4, kOk));
    mouse::Click(radio, {20, 10});
    EXPECT_EQ(radio.m_nState, 1);
    EXPECT_EQ(host.Count(kOk), 1) << "one click, one message";
    mouse::Click(radio, {20, 10});
    EXPECT_EQ(radio.m_nState, 1);
    // A second click does not uncheck a radio button, unlike a check box, but the host is told
    // again.
    EXPECT_EQ(host.Count(kOk), 2) << "a click on a checked radio still tells the owner";
    radio.SetCheck(0);
    // m_nState goes from 0 to 2: the lock has its own bit beside the check.
    radio.SetLock(TRUE);
    mouse::Click(radio, {20, 10});
    EXPECT_EQ(radio.m_nState, 2);
    EXPECT_EQ(host.Count(kOk), 2);
    EXPECT_EQ(radio.m_bPressed, 0);
}

TEST_F(SkinButtonTest, RadioSetCheckKeepsTheLockBit) {
    // Bit 0 of the state is the check and bit 1 the lock. SetCheck may change bit 0 only, so
    // checking state 2 gives 3 and unchecking 3 gives 2 again.
    struct Case {
        int state, check, want;
    };
    const Case cases[] = {{0, 1, 1}, {1, 0, 0}, {2, 1, 3}, {3, 0, 2}, {3, 1, 3}, {2, 0, 2}};
    for (const Case& c : cases) {
        // A fresh radio for each case and no window: SetCheck has to work on the state alone.
        CMySkinRadioButton radio;
        radio.m_nState = c.state;
        radio.SetCheck(c.check);
        EXPECT_EQ(radio.m_nState, c.want) << c.state << " + " << c.check;
    }
}

TEST_F(SkinButtonTest, CheckedRadioHighlightsItsText) {
    HostWnd host;
    CMySkinRadioButton radio;
    ASSERT_TRUE(radio.Create(u"Limit", CRect(0, 0, 120, 24), &host, 4, kOk));
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(16, 2), 0x525152u);
    radio.SetCheck(1);
    pic = Picture(host);
    // The highlight begins at x = 12, that is 15 - 3, so x = 13 is just inside it, while x = 115
    // below is past its end and keeps the background.
    EXPECT_EQ(pic.At(13, 2), 0x1E46BEu) << "3 px left of the text at 15";
    EXPECT_EQ(pic.At(115, 2), 0x525152u);
    KeepArtefact(pic, "skin_radio_checked");
}

TEST_F(SkinButtonTest, TooltipIsCreatedOnceAndItsTextUpdated) {
    CSkinButton button;
    // The tooltip belongs to the button's window, so setting it before Create fails.
    EXPECT_FALSE(button.SetTooltipText(u"tip")) << "no window yet";
    HostWnd host;
    ASSERT_TRUE(button.Create(u"OK", CRect(10, 10, 90, 40), &host, 1, kOk));
    ASSERT_TRUE(button.SetTooltipText(u"Place the order"));
    ASSERT_TRUE(IsWindow(button.m_tooltip.GetSafeHwnd()));
    EXPECT_EQ(button.m_tooltip.GetToolCount(), 1);
    // The second call reuses the tooltip and changes its text. A new tool for each call would
    // raise the count to 2.
    ASSERT_TRUE(button.SetTooltipText(u"Close"));
    EXPECT_EQ(button.m_tooltip.GetToolCount(), 1);
    CString text;
    button.m_tooltip.GetText(text, &button);
    EXPECT_EQ(text, CString(u"Close"));
}

}  // namespace
