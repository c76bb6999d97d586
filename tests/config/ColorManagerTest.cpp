/*
 * Checks the colour tables, bitmap ids and scroll-bar skin state behind the shared colour manager.
 * The manager is a singleton, so a skin or a rise/fall mode set in one test would leak into the
 * next; the tests that change it hold a guard that puts both back. Each such test sets the skin
 * field directly and then asks for colours or ids by kind number. The scroll-bar test works on
 * separate global state and releases the DC it set up itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ColorManager.h"

#include "platform/Bitmap.h"
#include "platform/Dc.h"

namespace {

// Restores skin 0 and rise/fall mode 1 when the test's scope ends, also when an ASSERT returns
// early. It resets to these fixed values and does not remember what was set before.
struct SkinGuard {
    CColorManager* cm = CColorManager::GetInstance();
    ~SkinGuard() {
        cm->m_nSkin = 0;
        cm->SetRiseFallColors(1);
    }
};

TEST(ColorManager, SkinSelectsTheSetAndEveryOtherValueMeansBlack) {
    SkinGuard g;
    struct Case {
        int kind;
        COLORREF black, white;
    };
    const Case cases[] = {
        {0, 0x000000, 0xFFFFFF},   {8, 0xFFFFFF, 0xC80000},   {48, 0x1A1A1A, 0xFBFBFB},
        {94, 0x1A1A1A, 0xFFFFFF},  {100, 0x424242, 0xEDDCB9}, {145, 0x0001FE, 0x38BC6A},
        {174, 0xD7D1C7, 0x333333}, {177, 0x4E4D4F, 0xE2E2E2},
    };
    for (const auto& c : cases) {
        // Skin 1 is the sole value that picks the second column; 0, 2, 3 and -1 must all land on
        // the first, so an out-of-range setting still gives a usable colour.
        for (int skin : {0, 2, -1, 3}) {
            g.cm->m_nSkin = skin;
            EXPECT_EQ(g.cm->GetColor(c.kind), c.black) << "kind " << c.kind << " skin " << skin;
        }
        g.cm->m_nSkin = 1;
        EXPECT_EQ(g.cm->GetColor(c.kind), c.white) << "kind " << c.kind;
    }
    // Kinds that are white in both skins.
    for (int k : {4, 5, 27, 30, 33, 36, 38, 45, 113, 114, 143, 144})
        for (int skin : {0, 1}) {
            g.cm->m_nSkin = skin;
            EXPECT_EQ(g.cm->GetColor(k), 0xFFFFFFu) << k;
        }
    // One past the highest kind in the table above and one below zero: both answer white instead
    // of reading outside a table.
    EXPECT_EQ(g.cm->GetColor(178), 0xFFFFFFu);
    EXPECT_EQ(g.cm->GetColor(-1), 0xFFFFFFu);
}

TEST(ColorManager, RiseAndFallFollowTheThemeAndTheUpDownMode) {
    SkinGuard g;
    g.cm->SetRiseFallColors(0);
    for (int skin : {0, 1}) {
        g.cm->m_nSkin = skin;
        // COLORREF keeps red in the low byte, so 0x20993A is red 3A, green 99, blue 20, a green,
        // while 0x3131CC is a red.
        EXPECT_EQ(g.cm->GetColor(172), 0x20993Au);
        EXPECT_EQ(g.cm->GetColor(163), 0x3131CCu);
        EXPECT_EQ(g.cm->GetRiseColor(0), 0x20993Au);
        EXPECT_EQ(g.cm->GetFallColor(0), 0x3131CCu);
        // A non-zero argument swaps the pair: rise(1) gives the fall red, and fall(5) gives the
        // rise green.
        EXPECT_EQ(g.cm->GetRiseColor(1), 0x3131CCu);
        EXPECT_EQ(g.cm->GetFallColor(5), 0x20993Au);
    }
    g.cm->SetRiseFallColors(1);
    EXPECT_EQ(g.cm->GetColor(172), 0x31B443u);
    EXPECT_EQ(g.cm->GetColor(173), 0x3232D7u);
}

TEST(ColorManager, BitmapIdsFollowTheSkinOnlyForTheFirstFiveKinds) {
    SkinGuard g;
    g.cm->m_nSkin = 0;
    EXPECT_EQ(g.cm->GetBitmapResourceId(0), 483u);
    EXPECT_EQ(g.cm->GetBitmapResourceId(4), 399u);
    EXPECT_EQ(g.cm->GetBitmapResourceId(13), 0u);
    EXPECT_EQ(g.cm->GetBitmapResourceId(23), 0u);
    g.cm->m_nSkin = 1;
    EXPECT_EQ(g.cm->GetBitmapResourceId(0), 423u);
    EXPECT_EQ(g.cm->GetBitmapResourceId(4), 631u);
    EXPECT_EQ(g.cm->GetBitmapResourceId(22), 582u);
}

// The scroll-bar skin: its first colours, the grey and violet schemes, and the memory DC that
// holds the bitmap, replaced by a second set-up and released once.
TEST(ColorManager, ScrollBarSkinState) {
    ScrollBarSkin& s = GetScrollBarSkin();
    EXPECT_EQ(s.colour[0], 0xF9F0AAu);
    EXPECT_EQ(ReleaseScrollBarDC(), 0) << "nothing held before the first set-up";
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 32, nullptr));
    EXPECT_EQ(InitScrollBarDC(&bitmap, 1), 1);
    const COLORREF grey[4] = {0xD2D2D2, 0xD2D2D2, 0xD2D2D2, 0x737373};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.colour[i], grey[i]) << i;
    ASSERT_NE(GetScrollBarDC(), nullptr);
    const HDC first = GetScrollBarDC();
    CBitmap* selected = CDC::FromHandle(first)->GetCurrentBitmap();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->GetSafeHandle(), bitmap.GetSafeHandle()) << "the bitmap is selected into the DC";
    // A second set-up without releasing the first must succeed, here with no bitmap at all, and it
    // switches the colours to the other scheme.
    EXPECT_EQ(InitScrollBarDC(nullptr, 0), 1);
    EXPECT_EQ(s.colour[0], 0xEAE6F9u);
    EXPECT_EQ(s.colour[3], 0x827ED0u);
    EXPECT_NE(GetScrollBarDC(), nullptr);
    EXPECT_EQ(ReleaseScrollBarDC(), 1);
    EXPECT_EQ(GetScrollBarDC(), nullptr);
    EXPECT_EQ(ReleaseScrollBarDC(), 0) << "released once";
    EXPECT_TRUE(bitmap.GetSafeHandle()) << "the caller's bitmap outlives the DC";
}

// A selected tab's caption reads on its face and the face stands apart from the other tabs' in
// both skins: (face, caption, unselected face) kinds of the indicator tabs.
TEST(ColorManager, SelectedTabsReadAndStandOutInBothSkins) {
    SkinGuard g;
    // Integer brightness from 0 to 255: the weights add up to 1000, so white gives 255000 / 1000 =
    // 255.
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    struct Case {
        int face, caption, other;
    };
    for (const Case& c : {Case{61, 65, 59}}) {
        for (int skin : {0, 1}) {
            g.cm->m_nSkin = skin;
            SCOPED_TRACE(testing::Message() << "kind " << c.face << " skin " << skin);
            EXPECT_GT(std::abs(luma(g.cm->GetColor(c.face)) - luma(g.cm->GetColor(c.caption))), 100);
            const COLORREF a = g.cm->GetColor(c.face), b = g.cm->GetColor(c.other);
            // Sum of the three channel differences, at most 765, so two faces of equal brightness
            // but different hue still count as apart.
            EXPECT_GT(std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) + std::abs(GetBValue(a) - GetBValue(b)), 90);
        }
    }
}

}  // namespace
