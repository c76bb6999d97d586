// Picture buttons and check boxes, the owner-drawn PNG menu and the image helpers.
#include <algorithm>
#include <vector>

#include "ControlsTestUtil.h"
#include "controls/ImageHelpers.h"
#include "controls/PngButtonEx.h"
#include "controls/PngCheckBox.h"
#include "controls/PngMenu.h"
#include "platform/Dc.h"
#include "platform/TextWatch.h"

namespace {

// The message that the buttons and check boxes in these tests post to their host window, which
// counts it through host.Count.
constexpr UINT kMsg = WM_USER + 100;
// States of the generated black-skin OK strip (645): normal, pressed, hover.
constexpr COLORREF kNormal = 0x2F67C8, kPressed = 0x1E4A96, kHover = 0x4A82E0;

using PngButtonTest = ControlsTest;

// An off-screen picture for drawing helpers that need no window. It starts out filled with one
// colour, so a pixel that differs from the fill afterwards was drawn by the code under test.
struct PngButtonCanvas {
    CDC dc;
    CBitmap bmp;
    // The bitmap the DC held before bmp, kept so that the destructor can put it back.
    CBitmap* old = nullptr;
    PngButtonCanvas(int w, int h, COLORREF fill) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    // Members are destroyed in reverse order, bmp before dc. GDI does not delete a bitmap that is
    // still selected into a DC, so bmp is taken out here first.
    ~PngButtonCanvas() { dc.SelectObject(old); }
    // Rows that hold any pixel other than the fill.
    std::pair<int, int> InkRows(COLORREF fill, int w, int h) {
        // Both values stay -1 when the picture holds nothing but the fill, which is how a caller
        // recognises that nothing was drawn.
        int top = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (dc.GetPixel(x, y) != fill) {
                    // The first inked row sets top once and each later one moves bottom down. One
                    // differing pixel is enough for a row, so the scan then goes on to the next.
                    // Ink in rows 4 to 15 gives {4, 15}.
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        return {top, bottom};
    }
};

TEST_F(PngButtonTest, StatesFollowHoverPressAndEnable) {
    HostWnd host;
    CPngButtonEx button;
    // The strip is 76 x 72 with three states one above the other, so each state is 76 x 24, the
    // size of this button. The point (38, 12) is the middle of whichever state is drawn.
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 76, 24), &host, 1, kMsg));
    ASSERT_TRUE(button.m_image.SetImage(645u, 3, 1, u"png"));
    EXPECT_EQ(Picture(host).At(38, 12), kNormal);
    mouse::Move(button, {38, 12});
    EXPECT_EQ(Picture(host).At(38, 12), kHover);
    mouse::Down(button, {38, 12});
    mouse::Move(button, {38, 13});  // the press reaches the window once no double click can follow
    EXPECT_EQ(Picture(host).At(38, 12), kPressed);
    mouse::Up(button, {38, 12});
    // The click is reported by a posted message, so the queue has to be pumped before the host's
    // count means anything.
    Pump();
    ASSERT_EQ(host.Count(kMsg), 1);
    EXPECT_EQ(host.posted.back().wParam, 1u) << "wParam is the control id";
    // Disabled: state 3, which a three-state strip lacks, so its normal picture; no presses.
    button.EnableWindow(FALSE);
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(38, 12), kNormal);
    mouse::Click(button, {38, 12});
    // Still 1, the count from the press made while the button was enabled.
    EXPECT_EQ(host.Count(kMsg), 1);
}

TEST_F(PngButtonTest, CancelledClickPostsNothingAndKeepsTheToggle) {
    HostWnd host;
    CPngButtonEx button;
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 76, 24), &host, 9, kMsg));
    button.m_image.SetImage(645u, 3, 1, u"png");
    // With this set, a completed click flips m_bOn, and the picture then follows m_bOn.
    button.m_bToggle = 1;
    // The press lands inside the button and the release at x = 200, well to the right of its 76
    // pixels.
    mouse::CancelledClick(button, {10, 10}, {200, 10});
    EXPECT_EQ(host.Count(kMsg), 0);
    EXPECT_EQ(button.m_bOn, 0) << "a cancelled click does not flip the two-state button";
    EXPECT_EQ(button.m_bPressed, 0);
    // Odd completed clicks show state 1, even ones state 0, one message each.
    for (int i = 1; i <= 3; ++i) {
        // Clicks 1 and 3 leave m_bOn at 1, click 2 takes it back to 0.
        mouse::Click(button, {10, 10});
        EXPECT_EQ(button.m_bOn, i % 2);
        // Only the pressed and normal colours are expected here, although the click has just
        // landed on the button: a two-state button shows its on or off picture rather than the
        // hover one.
        EXPECT_EQ(Picture(host).At(38, 2), i % 2 ? kPressed : kNormal) << i;
    }
    EXPECT_EQ(host.Count(kMsg), 3);
}

TEST_F(PngButtonTest, CheckBoxFlipsOnACompletedClickOnly) {
    HostWnd host;
    CPngCheckBox box;
    ASSERT_TRUE(box.Create(u"", CRect(0, 0, 76, 24), &host, 5, kMsg));
    box.m_image.SetImage(645u, 3, 1, u"png");
    // The same gesture as for the two-state button: a release outside must neither change the
    // check nor tell the host.
    mouse::CancelledClick(box, {10, 10}, {200, 10});
    EXPECT_EQ(box.m_bChecked, 0);
    EXPECT_EQ(host.Count(kMsg), 0);
    mouse::Click(box, {10, 10});
    EXPECT_EQ(box.m_bChecked, 1);
    EXPECT_EQ(host.Count(kMsg), 1);
    EXPECT_EQ(Picture(host).At(38, 12), kPressed) << "checked shows state 1";
}

TEST_F(PngButtonTest, CheckBoxCaptionBand) {
    HostWnd host;
    CPngCheckBox box;
    ASSERT_TRUE(box.Create(u"AB", CRect(0, 0, 60, 40), &host, 5, kMsg));
    // A black background with white text and no image set, so any pixel that is not 0 belongs to
    // the caption.
    box.m_crBack = 0x000000;
    box.m_crText = 0xFFFFFF;
    // Starts a caption band at row 10 that the checks below take to end at row 33, so its middle
    // is (10 + 33) / 2 = 21.5.
    box.m_nCaptionTop = 10;
    auto pic = Picture(host);
    int top = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (pic.At(x, y) != 0u) {
                if (top < 0) top = y;
                bottom = y;
            }
    // Also fails when no caption was drawn at all, because top is then still -1.
    ASSERT_GE(top, 10);
    EXPECT_LE(bottom, 33);
    // Centred in the band 10..33, not in the whole control.
    EXPECT_NEAR((top + bottom) / 2.0, 21.5, 3.0);
    // A value of -1 turns the band off, so the caption is centred over all 40 rows and has to
    // begin above row 20.
    box.m_nCaptionTop = -1;
    pic = Picture(host);
    top = -1;
    // The break below leaves only the inner loop; the test on top in this condition is what ends
    // the search at the first inked row.
    for (int y = 0; y < 40 && top < 0; ++y)
        for (int x = 0; x < 60; ++x)
            if (pic.At(x, y) != 0u) {
                top = y;
                break;
            }
    EXPECT_LT(top, 20) << "centred in the whole control";
}

TEST_F(PngButtonTest, SwatchArrowAndFrame) {
    HostWnd host;
    CPngButtonEx button;
    ASSERT_TRUE(button.Create(u"Colour", CRect(0, 0, 60, 24), &host, 2, kMsg));
    button.m_bSwatch = 1;
    // A COLORREF keeps red in its low byte, so this swatch is pure red.
    button.m_crSwatch = 0x0000FF;
    button.m_bArrow = 1;
    button.m_bFrame = 1;
    auto pic = Picture(host);
    EXPECT_EQ(pic.At(20, 12), 0x0000FFu) << "swatch inside (3, 3, 45, 21)";
    // The swatch ends before x = 45, so x = 46 already shows the button's own background between
    // swatch and arrow.
    EXPECT_EQ(pic.At(46, 12), 0x171710u) << "right of the swatch";
    EXPECT_EQ(pic.At(0, 0), 0x4C4C4Cu) << "frame";
    EXPECT_EQ(pic.At(52, 11), 0xCDCDCDu) << "arrow fill";
    mouse::Move(button, {10, 10});
    // A Pic is a snapshot, so the button has to be drawn again to show its hovered look.
    pic = Picture(host);
    EXPECT_EQ(pic.At(52, 11), 0xFFFFFFu) << "brightened while hovered";
    KeepArtefact(pic, "png_button_swatch");
}

TEST_F(PngButtonTest, DrawTextLinesUsesWholeTwentyPixelLines) {
    const CString text(u"The quick brown fox jumps over the lazy dogs!!");
    {
        PngButtonCanvas c(120, 60, 0xFFFFFF);
        // The 50 pixels hold two whole lines of 20 and leave 10 over. The canvas is 60 rows high,
        // so a third line, drawn by mistake in rows 40 to 59, would still be seen.
        DrawTextLines(&c.dc, text, CRect(0, 0, 120, 50));
        const auto [top, bottom] = c.InkRows(0xFFFFFF, 120, 60);
        ASSERT_GE(top, 0);
        EXPECT_GE(bottom, 20) << "a second line";
        EXPECT_LT(bottom, 40) << "no third line in 50 pixels";
    }
    {
        PngButtonCanvas c(120, 60, 0xFFFFFF);
        // One pixel short of a single line, so no text is drawn and InkRows reports -1.
        DrawTextLines(&c.dc, text, CRect(0, 0, 120, 19));
        EXPECT_EQ(c.InkRows(0xFFFFFF, 120, 60).first, -1);
    }
}

TEST_F(PngButtonTest, ImageHelpersLoadAndDraw) {
    // A marker value that is only compared and must not be dereferenced. It shows that a failed
    // load leaves the caller's pointer untouched instead of setting it to null.
    Gdiplus::Image* img = reinterpret_cast<Gdiplus::Image*>(0x1);
    EXPECT_FALSE(LoadPngFromResource(4711, &img));
    EXPECT_EQ(img, reinterpret_cast<Gdiplus::Image*>(0x1)) << "left as it was";
    ASSERT_TRUE(LoadPngFromResource(645, &img));
    // A successful load hands the image to the caller, who has to delete it.
    std::unique_ptr<Gdiplus::Image> own(img);
    EXPECT_EQ(img->GetWidth(), 76u);
    EXPECT_EQ(img->GetHeight(), 72u);
    PngButtonCanvas c(100, 100, 0x000000);
    DrawImage(&c.dc, img, 10, 5);
    // The image is drawn at (10, 5), so canvas point (48, 17) is image point (38, 12), the middle
    // of the first state. Going 24 rows down reaches the same point of the second state.
    EXPECT_EQ(c.dc.GetPixel(48, 17), kNormal);
    EXPECT_EQ(c.dc.GetPixel(48, 17 + 24), kPressed);
    DrawImageStretch(&c.dc, img, 0, 0, 10, 10);
    // A null image has to be accepted. This call and the stretched draw before it have no
    // expectation of their own; they only have to return.
    DrawImage(&c.dc, nullptr, 0, 0);
    Gdiplus::Image* none = nullptr;
    EXPECT_FALSE(LoadImageFromFile(u"/nonexistent.png", &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(PngButtonTest, PngMenuInsertionAndMeasures) {
    CPngMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // Insertion works by position only, so without MF_BYPOSITION the call is refused and the menu
    // stays empty.
    EXPECT_FALSE(menu.InsertItem(0, MF_STRING, 100, u"no position"));
    ASSERT_TRUE(menu.InsertItem(0, MF_BYPOSITION | MF_STRING, 100, u"Open"));
    ASSERT_TRUE(menu.InsertItem(1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(menu.InsertItem(2, MF_BYPOSITION | MF_STRING, 101, u"Exit"));
    ASSERT_EQ(menu.m_items.size(), 3u);
    // Kind 1 marks a separator.
    EXPECT_EQ(menu.m_items[1]->kind, 1);
    EXPECT_EQ(menu.GetMenuItemCount(), 3u);
    // The fields are control type, control id, item id, width, height and data. The size is preset
    // to 150 x 36 so that the test can tell whether MeasureItem replaced it. Item id 0 is the one
    // the separator was inserted with.
    MEASUREITEMSTRUCT sep{ODT_MENU, 0, 0, 150, 36, 0};
    menu.MeasureItem(&sep);
    EXPECT_EQ(sep.itemWidth, 16u);
    EXPECT_EQ(sep.itemHeight, 2u);
    MEASUREITEMSTRUCT item{ODT_MENU, 0, 100, 150, 36, 0};
    menu.MeasureItem(&item);
    // A text item keeps the width it came in with, while the separator's 150 was replaced by 16.
    EXPECT_EQ(item.itemWidth, 150u);
}

TEST_F(PngButtonTest, PngMenuCopiesASourceMenu) {
    HMENU source = ::CreatePopupMenu();
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(sub, MF_STRING, 201, u"Inner");
    ::AppendMenuW(source, MF_STRING, 200, u"First");
    ::AppendMenuW(source, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(source, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
    CPngMenu menu;
    // On success the copy also destroys the source menu, so the test does not destroy it and a
    // caller must not use the handle again.
    ASSERT_TRUE(menu.LoadFromMenu(source));
    EXPECT_FALSE(IsMenu(source)) << "the copy replaces the source";
    ASSERT_EQ(menu.m_items.size(), 3u);
    EXPECT_EQ(menu.m_items[0]->text, CString(u"First"));
    EXPECT_EQ(menu.m_items[1]->kind, 1);
    // Kind 2 marks an item that opens a submenu. It is asserted before the submenu pointer is
    // followed.
    ASSERT_EQ(menu.m_items[2]->kind, 2);
    ASSERT_NE(menu.m_items[2]->submenu, nullptr);
    // The submenu is copied as well: it is a menu object with its own item list, and the item
    // keeps its command id.
    EXPECT_EQ(menu.m_items[2]->submenu->m_items[0]->id, 201u);
}

TEST_F(PngButtonTest, PngMenuItemLooks) {
    CPngMenu menu;
    menu.CreatePopupMenu();
    menu.InsertItem(0, MF_BYPOSITION, 100, u"One");
    menu.InsertItem(1, MF_BYPOSITION, 101, u"Two");
    menu.InsertItem(2, MF_BYPOSITION, 102, u"Three");
    // First and last are set by hand, and the item drawn below is the middle one, so it is neither
    // of them.
    menu.m_pFirstItem = menu.m_items[0];
    menu.m_pLastItem = menu.m_items[2];
    // Draws the middle item in the given state on a fresh canvas and returns the canvas for
    // reading. The fill 0x123456 is none of the expected colours, so a pixel the menu left
    // unpainted cannot pass. The item reaches DrawItem as a pointer in itemData.
    auto draw = [&](UINT state) {
        auto c = std::make_unique<PngButtonCanvas>(150, 36, 0x123456);
        DRAWITEMSTRUCT dis{ODT_MENU, 0, 101, ODA_DRAWENTIRE, state, nullptr, c->dc.GetSafeHdc(), {0, 0, 150, 36},
                           reinterpret_cast<ULONG_PTR>(menu.m_items[1])};
        menu.DrawItem(&dis);
        return c;
    };
    auto normal = draw(0);
    EXPECT_EQ(normal->dc.GetPixel(20, 18), 0xE6E6E6u) << "icon column";
    EXPECT_EQ(normal->dc.GetPixel(120, 5), 0xFFFFFFu);
    auto selected = draw(ODS_SELECTED);
    EXPECT_EQ(selected->dc.GetPixel(20, 18), 0xEFE7DAu) << "no icon column when selected";
    auto disabled = draw(ODS_GRAYED);
    EXPECT_EQ(disabled->dc.GetPixel(20, 18), 0xFFFFFFu);
    // Drawing the item greyed clears enabledLook, so drawing has a lasting effect on the item and
    // is not just output.
    EXPECT_EQ(menu.m_items[1]->enabledLook, 0);
    // The canvas is thrown away; this draw is made only for its effect on enabledLook.
    draw(0);
    EXPECT_EQ(menu.m_items[1]->enabledLook, 1) << "regains its look when drawn enabled";
}

TEST_F(PngButtonTest, ToolTipNeedsTheWindow) {
    CPngButtonEx button;
    // Without a window there is nothing to attach the tooltip to, so the call reports failure.
    EXPECT_FALSE(button.SetToolTip(u"tip", 500));
    HostWnd host;
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 76, 24), &host, 1, kMsg));
    EXPECT_TRUE(button.SetToolTip(u"Buy", 500));
    // A second call replaces the text of the existing tool instead of adding another, so the count
    // below stays at 1.
    EXPECT_TRUE(button.SetToolTip(u"Sell", 500));
    CString text;
    button.m_tooltip.GetText(text, &button);
    EXPECT_EQ(text, CString(u"Sell"));
    EXPECT_EQ(button.m_tooltip.GetToolCount(), 1);
}

TEST_F(PngButtonTest, EnablingUnderTheCursorShowsTheHoverAtOnce) {
    HostWnd host;
    CPngButtonEx button;
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 76, 24), &host, 1, kMsg));
    button.m_image.SetImage(645u, 3, 1, u"png");
    POINT centre{38, 12};
    // SetCursorPos works in screen coordinates, while the centre is given in the button's own.
    button.ClientToScreen(&centre);
    ::SetCursorPos(centre.x, centre.y);
    POINT now{};
    ::GetCursorPos(&now);
    // The test makes sense only if the pointer really arrived and the button is the topmost window
    // there; otherwise it is skipped rather than failed.
    if (now.x != centre.x || now.y != centre.y || ::WindowFromPoint(now) != button.GetSafeHwnd())
        GTEST_SKIP() << "this window system does not move the pointer";
    button.EnableWindow(FALSE);
    EXPECT_EQ(Picture(host).At(38, 12), kNormal) << "no hover while disabled";
    // The test sends no mouse move after this call, so the hover has to come from enabling the
    // button while the pointer is already over it.
    button.EnableWindow(TRUE);
    Pump();
    EXPECT_EQ(button.m_bHover, 1);
    EXPECT_EQ(Picture(host).At(38, 12), kHover);
}

}  // namespace

// A caption too long for its button in a language keeps the button's font and ends in "…", with
// the whole text as its tooltip; a caption that fits is drawn whole.
TEST_F(PngButtonTest, ALongCaptionEndsInAnEllipsisAtTheButtonsSize) {
    HostWnd host;
    CPngButtonEx button;
    const CString caption = u"Quay lại giao dịch";
    ASSERT_TRUE(button.Create(caption, CRect(0, 0, 90, 26), &host, 1, kMsg));
    ASSERT_TRUE(button.m_image.SetImage(645u, 3, 1, u"png"));
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    // Measures with the font the button draws with: m_pFont when it is set, otherwise the button's
    // own m_font.
    CFont* old = measure.SelectObject(button.m_pFont ? button.m_pFont : &button.m_font);
    const int full = measure.GetTextExtent(caption).cx;
    measure.SelectObject(old);
    ASSERT_GT(full, 90) << "the caption is wider than the button";
    {
        // Collects the lines of text drawn while it is alive, so the picture has to be taken
        // inside this block.
        platform::TextWatch watch;
        Picture(host);
        const std::vector<platform::DrawnLine> lines = watch.Take();
        // A shortened line is still recorded under its whole text, with cut telling that it was
        // shortened, so the full caption can be searched for.
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const platform::DrawnLine& l) { return l.text == caption.view(); });
        ASSERT_NE(line, lines.end());
        EXPECT_TRUE(line->cut) << "ends in an ellipsis";
        // The width needed equals the one measured above, which would not hold if the caption had
        // been squeezed in with a smaller font.
        EXPECT_EQ(line->needed, full) << "at the button's own size";
    }
    EXPECT_TRUE(button.IsCaptionCut());
    CString tip;
    ASSERT_TRUE(button.m_tooltip.GetSafeHwnd());
    button.m_tooltip.GetText(tip, &button);
    EXPECT_EQ(tip, caption) << "the whole caption is the tooltip";
    KeepArtefact(Picture(host), "png_button_cut_caption");
    button.SetWindowText(u"OK");
    // The short caption is painted once before IsCaptionCut is asked again.
    Picture(host);
    EXPECT_FALSE(button.IsCaptionCut());
}

// A new caption shows without the pointer passing over the button: the order window's Cancel
// went on reading "View Position" after going back from its result until it was hovered.
TEST_F(PngButtonTest, ANewCaptionRepaintsTheButton) {
    // Counts the paints and leaves the drawing to the real button.
    struct Counted : CPngButtonEx {
        int paints = 0;
        void OnPaint() override {
            ++paints;
            CPngButtonEx::OnPaint();
        }
    };
    HostWnd host;
    Counted button;
    ASSERT_TRUE(button.Create(u"View Position", CRect(0, 0, 90, 26), &host, 1, kMsg));
    ASSERT_TRUE(button.m_image.SetImage(645u, 3, 1, u"png"));
    button.UpdateWindow();
    Pump();
    // Taken after the first paints have been worked off, so a later paint can only be due to the
    // new caption.
    const int before = button.paints;
    button.SetWindowText(u"Cancel");
    // No mouse move or explicit update follows the new caption, so SetWindowText itself must have
    // caused the repaint.
    ASSERT_TRUE(platform::PumpUntil([&] { return button.paints > before; }, 10000)) << "the old caption stays on screen";
}

// A left-aligned caption of a drop-down button stops short of its arrow: a caption that would run
// into it ends in "…" before it, and the arrow's strip looks as it does without a caption.
TEST_F(PngButtonTest, ALeftAlignedCaptionKeepsClearOfItsArrow) {
    HostWnd host;
    CPngButtonEx button;
    // Created without a caption, so that the first picture shows the arrow alone and can serve as
    // the reference.
    ASSERT_TRUE(button.Create(u"", CRect(0, 0, 200, 24), &host, 1, kMsg));
    button.m_bLeftAlign = 1;
    button.m_bArrow = 1;
    const CString caption = u"Spot Gold";
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    CFont* old = measure.SelectObject(button.m_pFont ? button.m_pFont : &button.m_font);
    const int textWidth = measure.GetTextExtent(caption).cx;
    measure.SelectObject(old);
    // Wide enough for the caption after the left margin, not for the caption and the arrow.
    const int w = 10 + textWidth + 4;
    button.MoveWindow(CRect(0, 0, w, 24));
    const Pic bare = Picture(button);
    button.SetWindowText(caption);
    const Pic shown = Picture(button);
    // Counts the pixels of the last 12 columns that changed when the caption was set.
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = w - 12; x < w; ++x) differing += bare.At(x, y) != shown.At(x, y);
    EXPECT_EQ(differing, 0) << "the caption runs into the arrow";
    EXPECT_TRUE(button.IsCaptionCut()) << "cut before the arrow";
    // The same comparison between the left margin and the arrow's strip. Without it, a button that
    // dropped its caption altogether would also leave the arrow untouched.
    int ink = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 10; x < w - 12; ++x) ink += bare.At(x, y) != shown.At(x, y);
    EXPECT_GT(ink, 20) << "the caption is drawn";
}
