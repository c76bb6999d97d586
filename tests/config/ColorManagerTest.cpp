#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ColorManager.h"

namespace {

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
    EXPECT_EQ(g.cm->GetColor(178), 0xFFFFFFu);
    EXPECT_EQ(g.cm->GetColor(-1), 0xFFFFFFu);
}

TEST(ColorManager, RiseAndFallFollowTheThemeAndTheUpDownMode) {
    SkinGuard g;
    g.cm->SetRiseFallColors(0);
    for (int skin : {0, 1}) {
        g.cm->m_nSkin = skin;
        EXPECT_EQ(g.cm->GetColor(172), 0x20993Au);
        EXPECT_EQ(g.cm->GetColor(163), 0x3131CCu);
        EXPECT_EQ(g.cm->GetRiseColor(0), 0x20993Au);
        EXPECT_EQ(g.cm->GetFallColor(0), 0x3131CCu);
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

TEST(ColorManager, ScrollBarColours) {
    EXPECT_EQ(GetScrollBarSkin().colour[0], 0xF9F0AAu);
    InitScrollBarColors(1);
    EXPECT_EQ(GetScrollBarSkin().colour[3], 0x737373u);
    InitScrollBarColors(0);
    EXPECT_EQ(GetScrollBarSkin().colour[0], 0xEAE6F9u);
}

// A selected tab's caption reads on its face and the face stands apart from the other tabs' in
// both skins: (face, caption, unselected face) kinds of the indicator tabs.
TEST(ColorManager, SelectedTabsReadAndStandOutInBothSkins) {
    SkinGuard g;
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    struct Case {
        int face, caption, other;
    };
    for (const Case& c : {Case{61, 65, 59}}) {
        for (int skin : {0, 1}) {
            g.cm->m_nSkin = skin;
            SCOPED_TRACE(testing::Message() << "kind " << c.face << " skin " << skin);
            EXPECT_GT(std::abs(luma(g.cm->GetColor(c.face)) - luma(g.cm->GetColor(c.caption))), 120);
            const COLORREF a = g.cm->GetColor(c.face), b = g.cm->GetColor(c.other);
            EXPECT_GT(std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) + std::abs(GetBValue(a) - GetBValue(b)), 90);
        }
    }
}

}  // namespace
