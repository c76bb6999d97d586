// The skinned dialog base: caption band, frame, close button, dragging, and its helpers.
#include "ControlsTestUtil.h"
#include "controls/BaseSkinDialog.h"
#include "core/ColorManager.h"
#include "outside/control/GridCtrl2.h"
#include "platform/Dc.h"

namespace {

// Loads the images and fonts shared by the skinned dialogs before each test. The loading is
// repeated from test to test, so it has to work when the resources are already there.
class SkinDialogTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        IBaseSkinDialog::LoadSharedResources();
    }
};

struct TestDialog : IBaseSkinDialog {
    TestDialog() : IBaseSkinDialog(0) {}
};

// Gives each test a visible 300 x 200 dialog, the size that all the pixel positions below rely on.
std::unique_ptr<TestDialog> MakeDialog(const char16_t* caption) {
    auto dlg = std::make_unique<TestDialog>();
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(dlg->Create(0u, nullptr));
    dlg->MoveWindow(0, 0, 300, 200);
    dlg->SetWindowText(caption);
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}

TEST_F(SkinDialogTest, CaptionBandFrameAndCloseButton) {
    // Both skins are held to the same colours and positions.
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        auto dlg = MakeDialog(u"Market order");
        // The button is 15 x 15 and sits 5 pixels from the right edge: 300 - 5 = 295 and 295 - 15
        // = 280.
        EXPECT_EQ(dlg->m_rcClose, CRect(280, 3, 295, 18));
        auto pic = Picture(*dlg);
        EXPECT_EQ(pic.At(0, 0), 0x000000u) << "1-px black frame";
        EXPECT_EQ(pic.At(299, 199), 0x000000u);
        EXPECT_EQ(pic.At(1, 1), 0xC7D0D4u) << "band edge";
        EXPECT_EQ(pic.At(200, 10), 0xA54932u) << "caption band";
        EXPECT_EQ(pic.At(200, 30), 0xC7D0D4u) << "body";
        EXPECT_EQ(pic.At(150, 120), 0x000000u) << "inner panel";
        EXPECT_EQ(pic.At(7, 120), 0x000000u) << "inner panel edge at left + 7";
        EXPECT_EQ(pic.At(5, 120), 0xC7D0D4u);
        // The close glyph: light strokes on the band, the band showing through the mask.
        EXPECT_EQ(pic.At(280, 3), 0xA54932u);
        int light = 0;
        // Counts the pixels in the stroke colour instead of testing fixed ones, so the exact shape
        // of the glyph does not matter.
        for (int y = 3; y < 17; ++y)
            for (int x = 280; x < 296; ++x) light += pic.At(x, y) == RGB(0xE8, 0xEC, 0xF4);
        EXPECT_GT(light, 10);
        // White caption text starting 10 px in.
        int white = 0, firstX = 1000;
        // Searches the left part of the band for pixels whose three channels are all above 0xC0.
        // Smoothed letter edges may be darker than pure white, and the blue band stays far below
        // that limit.
        for (int y = 3; y < 18; ++y)
            for (int x = 3; x < 120; ++x) {
                const COLORREF c = pic.At(x, y);
                if (GetRValue(c) > 0xC0 && GetGValue(c) > 0xC0 && GetBValue(c) > 0xC0) {
                    ++white;
                    firstX = std::min(firstX, x);
                }
            }
        EXPECT_GT(white, 20);
        EXPECT_GE(firstX, 11);
        EXPECT_LE(firstX, 14);
        KeepArtefact(pic, skin ? "skin_dialog_white" : "skin_dialog_black");
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

TEST_F(SkinDialogTest, CaptionHitTestLeavesTheCloseButtonClickable) {
    auto dlg = MakeDialog(u"x");
    // The hit test takes screen coordinates, as the window message does, so the dialog's own point
    // is converted first.
    auto hit = [&](int x, int y) {
        POINT p{x, y};
        dlg->ClientToScreen(&p);
        return dlg->OnNcHitTest(CPoint(p));
    };
    EXPECT_EQ(hit(100, 5), HTCAPTION);
    EXPECT_EQ(hit(100, 18), HTCAPTION);
    EXPECT_NE(hit(100, 19), HTCAPTION) << "the band ends at top + 19";
    // The close button lies within the caption band. If it were reported as HTCAPTION, Windows
    // would start dragging the dialog instead of passing the press on to it.
    EXPECT_NE(hit(285, 8), HTCAPTION) << "inside the close button";
}

TEST_F(SkinDialogTest, CloseButtonHidesOnlyWhenReleasedOverIt) {
    auto dlg = MakeDialog(u"x");
    // Press, move off, release: stays.
    mouse::Move(*dlg, {285, 8});
    // Hover index 0 stands for the close button and -1 for nothing.
    EXPECT_EQ(dlg->m_nHover, 0);
    auto pic = Picture(*dlg);
    int hoverFace = 0;
    for (int y = 3; y < 17; ++y)
        for (int x = 280; x < 296; ++x) hoverFace += pic.At(x, y) == RGB(0xE0, 0x50, 0x40);
    EXPECT_GT(hoverFace, 20) << "hover image";
    mouse::Down(*dlg, {285, 8});
    mouse::Move(*dlg, {200, 100});
    // Leaving the button clears the hover even while the mouse button is held, so a release out
    // here does not count.
    EXPECT_EQ(dlg->m_nHover, -1);
    mouse::Up(*dlg, {200, 100});
    Pump();
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(dlg->m_bPressed, 0);
    // Press, move off and back, release: hides.
    mouse::Move(*dlg, {285, 8});
    mouse::Down(*dlg, {285, 8});
    mouse::Move(*dlg, {200, 100});
    mouse::Move(*dlg, {286, 9});
    // The press made before leaving still holds after the return, and a release at a slightly
    // different point inside the button completes it.
    mouse::Up(*dlg, {286, 9});
    Pump();
    EXPECT_FALSE(dlg->IsWindowVisible());
}

TEST_F(SkinDialogTest, OkAndCancelHideInsteadOfEnding) {
    auto dlg = MakeDialog(u"x");
    // The handlers only hide the dialog. Its window lives on, which is why it can simply be shown
    // again for the second half of the test.
    dlg->OnOK();
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_TRUE(IsWindow(dlg->GetSafeHwnd()));
    dlg->ShowWindow(SW_SHOW);
    dlg->OnCancel();
    EXPECT_FALSE(dlg->IsWindowVisible());
}

TEST_F(SkinDialogTest, StepNumberTextCases) {
    HostWnd host;
    CWnd edit;
    ASSERT_TRUE(edit.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &host, 5));
    // One step of a number edit: the text before, the direction, the decimals to print, the step
    // and the text expected after. For example, 0.01 stepped down by 0.1 is -0.09, printed with
    // three decimals as -0.090.
    struct Case {
        const char16_t* before;
        BOOL up;
        int decimals;
        double step;
        const char16_t* after;
    };
    const Case cases[] = {
        {u"0", FALSE, 2, 0.01, u""},           // zero stepped down empties the edit
        {u"", TRUE, 2, 0.01, u"0.00"},         // an empty edit stepped up starts at 0
        {u"", FALSE, 2, 0.01, u""},            // and stepped down stays empty
        {u"0", TRUE, 2, 0.01, u"0.01"},        // zero stepped up takes the step
        {u"1.25", TRUE, 2, 0.01, u"1.26"},
        {u"0.01", FALSE, 3, 0.1, u"-0.090"},   // may go negative
        {u"12", TRUE, 0, 5, u"17"},
        {u"abc", TRUE, 1, 0.5, u"0.5"},        // no number reads as zero
    };
    for (const Case& c : cases) {
        edit.SetWindowText(c.before);
        // Works on the edit's text in place, so the result is read back from the window.
        IBaseSkinDialog::StepNumberText(&edit, c.up, c.decimals, c.step);
        CString text;
        edit.GetWindowText(text);
        EXPECT_EQ(text, CString(c.after)) << "from \"" << platform::Utf16ToUtf8(c.before) << "\"";
    }
}

TEST_F(SkinDialogTest, SharedResourcesReleaseTwice) {
    IBaseSkinDialog::LoadSharedResources();
    EXPECT_EQ(IBaseSkinDialog::Resources().closeImages.GetImageCount(), 3);
    EXPECT_EQ(IBaseSkinDialog::Resources().upArrows.GetImageCount(), 2);
    EXPECT_EQ(IBaseSkinDialog::Resources().gridCellLog.lfHeight, 16);
    IBaseSkinDialog::ReleaseSharedResources();
    // The second release finds nothing left to free and must do no harm.
    IBaseSkinDialog::ReleaseSharedResources();
    EXPECT_EQ(IBaseSkinDialog::Resources().closeImages.GetImageCount(), 0);
    // Loading after a release brings all three close images back, so the pair can be repeated.
    IBaseSkinDialog::LoadSharedResources();
    EXPECT_EQ(IBaseSkinDialog::Resources().closeImages.GetImageCount(), 3);
}

TEST_F(SkinDialogTest, SpinFrameAroundAnEditAndItsArrows) {
    auto dlg = MakeDialog(u"x");
    CWnd edit;
    ASSERT_TRUE(edit.Create(nullptr, u"1.00", WS_CHILD | WS_VISIBLE, CRect(50, 60, 110, 80), dlg.get(), 11));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 300, 200);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 300, 200, 0x123456);
    // The 2 is the hover index of the up arrow, as the pressed case below shows.
    dlg->DrawSpinFrame(dlg.get(), &edit, &dc, 2);
    // The edit covers x 50 to 109 and y 60 to 79. The frame grows it by 1 at the left, top and
    // bottom and by 13 at the right to make room for the arrows, so its last pixel is at (122,
    // 80).
    EXPECT_EQ(dc.GetPixel(49, 59), 0x994101u) << "frame grown by 1 at the left and top";
    EXPECT_EQ(dc.GetPixel(122, 80), 0x994101u) << "and by 13 at the right, 1 at the bottom";
    EXPECT_EQ(dc.GetPixel(60, 70), 0xFFFFFFu) << "enabled: white";
    // Normal arrows (image 1) at the edit's right edge, up above down.
    EXPECT_EQ(dc.GetPixel(111, 61), RGB(0xE4, 0xEC, 0xF4));
    EXPECT_EQ(dc.GetPixel(111, 71), RGB(0xE4, 0xEC, 0xF4));
    // The up arrow pressed: hover index equals the index, button down.
    dlg->m_nHover = 2;
    dlg->m_bPressed = 1;
    dlg->DrawSpinFrame(dlg.get(), &edit, &dc, 2);
    EXPECT_EQ(dc.GetPixel(111, 61), RGB(0xD4, 0xD0, 0xC8));
    // The down arrow keeps its normal picture: the press belongs to one hover index only.
    EXPECT_EQ(dc.GetPixel(111, 71), RGB(0xE4, 0xEC, 0xF4));
    // Hover and press are cleared so that the grey arrows below can only come from the disabled
    // edit.
    dlg->m_nHover = -1;
    dlg->m_bPressed = 0;
    edit.EnableWindow(FALSE);
    dlg->DrawSpinFrame(dlg.get(), &edit, &dc, 2);
    EXPECT_EQ(dc.GetPixel(60, 70), 0xC8D0D4u) << "disabled fill";
    EXPECT_EQ(dc.GetPixel(111, 71), RGB(0xD4, 0xD0, 0xC8)) << "disabled arrows";
    dc.SelectObject(old);
}

TEST_F(SkinDialogTest, DrawTextCentresUnlessLeftAligned) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 200, 20);
    CBitmap* old = dc.SelectObject(&bmp);
    // Goes column by column, so the first hit is the leftmost inked x; -1 means that nothing was
    // drawn.
    auto firstInk = [&] {
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 20; ++y)
                if (dc.GetPixel(x, y) != 0xFFFFFFu) return x;
        return -1;
    };
    for (BOOL left : {FALSE, TRUE}) {
        dc.FillSolidRect(0, 0, 200, 20, 0xFFFFFF);
        SkinTextItem item;
        item.text = u"Lots";
        item.rect = CRect(0, 0, 200, 20);
        item.dc = &dc;
        item.leftAlign = left;
        IBaseSkinDialog::DrawText(nullptr, item);
        const int x = firstInk();
        ASSERT_GE(x, 0);
        // Centred in 200 pixels, a text up to 80 wide starts at (200 - 80) / 2 = 60 or later, and
        // the short word is well under that; left-aligned it starts at the edge.
        if (left) { EXPECT_LT(x, 5); }
        else EXPECT_GT(x, 60);
    }
    dc.SelectObject(old);
}

TEST_F(SkinDialogTest, InitSkinGridHeadersAreEveryFourthText) {
    HostWnd host(400, 300);
    CtrlDll::CGridCtrl2 grid;
    ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 300), &host, 8, u""));
    // Each column takes the text four ids after the one before it, so the three headers are 9230,
    // 9234 and 9238.
    const UINT first = 9230;
    InitSkinGrid(&grid, 5, 3, first);
    // Asserted because the cells of all three columns are read below.
    ASSERT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 0), CTextRes::GetInstance()->LoadStringW(first));
    EXPECT_EQ(grid.GetItemText(0, 1), CTextRes::GetInstance()->LoadStringW(first + 4));
    EXPECT_EQ(grid.GetItemText(0, 2), CTextRes::GetInstance()->LoadStringW(first + 8));
    for (int r = 0; r < 5; ++r) EXPECT_EQ(grid.GetRowHeight(r), 30);
    auto* cm = CColorManager::GetInstance();
    EXPECT_EQ(grid.GetItemBkColour(0, 1), cm->GetColor(95));
    EXPECT_EQ(grid.GetItemFgColour(2, 1), cm->GetColor(101));
    EXPECT_EQ(grid.m_crGridLineColour, cm->GetColor(99));
    EXPECT_FALSE(grid.m_bEditable);

    ApplySkinGridColors(&grid, TRUE);
    // With the second argument TRUE the body rows alternate between two background colours by row
    // number.
    EXPECT_EQ(grid.GetItemBkColour(2, 0), cm->GetColor(95)) << "even rows";
    EXPECT_EQ(grid.GetItemBkColour(3, 0), cm->GetColor(97)) << "odd rows";

    const UINT ids[2] = {9230, 9234};
    CtrlDll::CGridCtrl2 titles;
    ASSERT_TRUE(titles.Create(CRect(0, 0, 400, 100), &host, 9, u""));
    // Unlike InitSkinGrid, this takes one text id for each column from a list, so the ids need no
    // fixed distance.
    InitSkinGridTitles(&titles, 2, ids);
    EXPECT_EQ(titles.GetRowCount(), 1) << "only the header row";
    EXPECT_EQ(titles.GetItemText(0, 1), CTextRes::GetInstance()->LoadStringW(9234));
}

}  // namespace
