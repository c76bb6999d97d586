// Menus served by CTextRes::LoadMenuFromId through the platform layer's menus.
#include "lang/TextRes.h"

#ifdef KVZ3_LANG_HAS_MENUS

#include <gtest/gtest.h>

#include <string>

#include "platform/Utf.h"

namespace {

std::string ItemText(HMENU menu, int pos) {
    char16_t buf[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(pos), buf, 128, MF_BYPOSITION);
    return platform::Utf16ToUtf8(buf);
}

class MenuResTest : public ::testing::Test {
protected:
    void SetUp() override { CTextRes::DestroyInstance(); }
    void TearDown() override { CTextRes::DestroyInstance(); }
};

TEST_F(MenuResTest, KLineMenuFollowsTheLanguage) {
    CTextRes* res = CTextRes::GetInstance();
    res->SetLangType(1);
    HMENU menu = res->LoadMenuFromId(5673, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ItemText(menu, 0), "k線圖右鍵");
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ItemText(popup, 0), "新增訂單");
    // position 10 of the first pop-up is the indicator choice the chart title bar fills
    EXPECT_NE(GetSubMenu(popup, 10), nullptr);
    DestroyMenu(menu);

    res->SetLangType(2);
    menu = res->LoadMenuFromId(5673, 0);  // no language added: always the first member
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ItemText(menu, 0), "k线图右键");
    DestroyMenu(menu);
}

TEST_F(MenuResTest, MissingMenusGiveNull) {
    CTextRes* res = CTextRes::GetInstance();
    EXPECT_EQ(res->LoadMenuFromId(0, 0), nullptr);
    EXPECT_EQ(res->LoadMenuFromId(9999, 0), nullptr);
    res->SetLangType(4);  // one past the group: the next id holds no menu
    EXPECT_EQ(res->LoadMenuFromId(5673, 1), nullptr);
}

TEST_F(MenuResTest, MainMenuBarHoldsItsFivePopups) {
    CTextRes* res = CTextRes::GetInstance();
    HMENU menu = res->LoadMenuFromId(1427, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(ItemText(menu, 4), "Help");
    HMENU system = GetSubMenu(menu, 0);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetMenuItemCount(system), 5);  // language, view, speed test, network settings, quit
    HMENU languages = GetSubMenu(system, 0);
    ASSERT_NE(languages, nullptr);
    EXPECT_EQ(GetMenuItemCount(languages), 3);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 4)), 2);
    DestroyMenu(menu);
}

}  // namespace

#endif
