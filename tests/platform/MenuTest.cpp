/*
 * Exercises menus from building to destruction, first through plain HMENU calls and then through
 * the CMenu wrapper. Items are added by position or by command id and read back both ways, and the
 * handle tests pin down who owns a sub-menu and when a handle goes dead. Where a popup would wait
 * for the user, a hook set outside the test's own objects gives the choice, so it has to be taken
 * out again at the end. Pictures are judged by drawing the menu to a PNG, loading that back and
 * counting pixels by colour.
 */
#include "WndTestUtil.h"
#include "TempDir.h"
#include "platform/Bitmap.h"
#include "platform/Menu.h"

namespace {

// Reads at most 63 characters and the terminator. The buffer starts uninitialised, so this relies
// on the call ending the text even when it finds nothing.
std::u16string Text(HMENU m, UINT item, UINT flags) {
    char16_t buf[64];
    GetMenuStringW(m, item, buf, 64, flags);
    return buf;
}

TEST(MenuTest, BuiltAndReadBack) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(file, MF_STRING, 101, u"打开(&O)\tCtrl+O"));
    ASSERT_TRUE(AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(file, MF_STRING | MF_CHECKED | MF_GRAYED, 102, u"Exit"));
    ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"File"));
    ASSERT_TRUE(InsertMenuW(file, 0, MF_BYPOSITION | MF_STRING, 100, u"New"));
    // By command, the new item goes in front of the one with id 102; with "New" put at position 0
    // the ids run 100, 101, 0 (the separator), 103, 102, 104.
    ASSERT_TRUE(InsertMenuW(file, 102, MF_BYCOMMAND | MF_STRING, 103, u"Before exit"));
    // For an owner-drawn item the text argument is an opaque value, not a string to read, and
    // comes back through GetMenuItemData.
    ASSERT_TRUE(AppendMenuW(file, MF_OWNERDRAW, 104, reinterpret_cast<LPCWSTR>(0x5555)));

    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetSubMenu(bar, 0), file);
    // An item that opens a sub-menu has no command id, which is reported as -1.
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemCount(file), 6);
    const UINT ids[] = {100, 101, 0, 103, 102, 104};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMenuItemID(file, i), ids[i]) << i;
    EXPECT_EQ(Text(file, 1, MF_BYPOSITION), u"打开(&O)\tCtrl+O");
    EXPECT_EQ(Text(bar, 101, MF_BYCOMMAND), u"打开(&O)\tCtrl+O") << "by command searches sub-menus";
    EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), u"File");
    // With no buffer the call gives the text's length, 3 for "New".
    EXPECT_EQ(GetMenuStringW(file, 100, nullptr, 0, MF_BYCOMMAND), 3);
    char16_t tiny[3];
    // Three units hold two characters and the terminator, so "Before exit" is cut to "Be".
    EXPECT_EQ(GetMenuStringW(file, 103, tiny, 3, MF_BYCOMMAND), 2);
    EXPECT_EQ(std::u16string(tiny), u"Be");
    EXPECT_EQ(GetMenuItemData(file, 104, MF_BYCOMMAND), 0x5555u);

    EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), MF_CHECKED | MF_GRAYED);
    // This call and the next return the state from before the change, so each still sees the flag
    // it clears.
    EXPECT_EQ(CheckMenuItem(file, 102, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(file, 102, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u);
    // The count sits above the low byte of flags, hence the shift by 8.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) >> 8, 6u) << "a sub-menu reports its item count";
    EXPECT_EQ(CheckMenuItem(file, 999, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));

    EXPECT_TRUE(DeleteMenu(file, 0, MF_BYPOSITION));
    EXPECT_TRUE(RemoveMenu(file, 101, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(file, 99, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(file), 4);

    // Destroying the bar destroys its sub-menus; every later use of either handle fails quietly.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(GetMenuItemCount(file), -1);
    EXPECT_FALSE(AppendMenuW(file, MF_STRING, 1, u"x"));
    EXPECT_EQ(GetMenuStringW(file, 0, tiny, 3, MF_BYPOSITION), 0);
    // The buffer still held "Be", so a zero here shows that a failed read empties it.
    EXPECT_EQ(tiny[0], 0);
    EXPECT_FALSE(DestroyMenu(bar));
}

TEST(MenuTest, RefusesCyclesAndDeadSubMenus) {
    HMENU a = CreatePopupMenu();
    HMENU b = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"b"));
    // b already hangs under a, so this would close the loop a, b, a.
    EXPECT_FALSE(AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"a")) << "a menu may not hold itself";
    EXPECT_FALSE(AppendMenuW(a, MF_POPUP, 0x42, u"dead"));
    // A sub-menu destroyed on its own disappears from its parent.
    EXPECT_TRUE(DestroyMenu(b));
    EXPECT_EQ(GetMenuItemCount(a), 0);
    DestroyMenu(a);
}

TEST(MenuTest, CMenuWrapperAndPopupHook) {
    SettleQueue();
    RecordingWnd owner;
    owner.Watch({WM_COMMAND, WM_INITMENUPOPUP});
    ASSERT_TRUE(owner.CreatePopup());
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 201, u"Buy");
    menu.AppendMenu(MF_STRING, 202, u"Sell");
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 301, u"Deep");
    // Detach leaves the parent menu as the sub-menu's only owner; otherwise the destructor of sub
    // would destroy it as well.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"More");
    EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(0), 301u);
    EXPECT_EQ(menu.GetSubMenu(2), CMenu::FromHandle(GetSubMenu(menu, 2))) << "one wrapper per handle";
    CString s;
    menu.GetMenuString(202, s, MF_BYCOMMAND);
    EXPECT_EQ(s, CString(u"Sell"));

    HMENU shown = nullptr;
    // Returns 202 as if the user had picked "Sell", and notes which menu was to be shown.
    platform::SetPopupMenuHook([&](HMENU m) {
        shown = m;
        return 202u;
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 202);
    EXPECT_EQ(shown, menu.m_hMenu);
    EXPECT_EQ(owner.Messages(), (std::vector<UINT>{WM_INITMENUPOPUP})) << "TPM_RETURNCMD posts nothing";
    owner.seen.clear();
    // Without TPM_RETURNCMD the result only tells success; the choice reaches the owner as
    // WM_COMMAND once the queue is pumped.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 0, 0, &owner));
    platform::PumpPending();
    ASSERT_EQ(owner.Messages(), (std::vector<UINT>{WM_INITMENUPOPUP, WM_COMMAND}));
    EXPECT_EQ(LOWORD(owner.seen[1].w), 202);
    platform::SetPopupMenuHook(nullptr);
    // The wrapper destroys its menu; a detached handle stays.
    HMENU h = menu.m_hMenu;
    {
        CMenu temp;
        temp.Attach(h);
    }
    EXPECT_FALSE(IsMenu(h));
    // The handle died with temp, so menu lets go of it before its own destructor runs.
    menu.Detach();
}

// An item's pictures are kept with it, follow its check state when shown (the unchecked one while
// clear, the checked one while checked) and draw with their magenta key see-through.
TEST(MenuTest, ItemPicturesFollowTheCheckState) {
    // 16 x 16: a red (unchecked) or blue (checked) square in a magenta frame.
    auto picture = [](CBitmap& bmp, std::uint32_t fill) {
        // Pixels are 0x00RRGGBB. The square covers 3 to 12 each way, 100 pixels, so the later
        // check for at least 50 leaves room for drawing differences.
        std::vector<std::uint32_t> bits(16 * 16, 0x00FF00FFu);
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x) bits[static_cast<std::size_t>(y * 16 + x)] = fill;
        ASSERT_TRUE(bmp.CreateBitmap(16, 16, 1, 32, bits.data()));
    };
    CBitmap red, blue;
    picture(red, 0x00FF0000u);
    picture(blue, 0x000000FFu);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 11, u"Move Left");
    menu.AppendMenu(MF_STRING, 12, u"Plain");
    ASSERT_TRUE(menu.SetMenuItemBitmaps(11, MF_BYCOMMAND, &red, &blue));
    EXPECT_FALSE(menu.SetMenuItemBitmaps(99, MF_BYCOMMAND, &red, &red)) << "no such item";
    HBITMAP unchecked = nullptr, checked = nullptr;
    ASSERT_TRUE(platform::GetMenuItemBitmaps(menu, 11, MF_BYCOMMAND, &unchecked, &checked));
    EXPECT_EQ(unchecked, static_cast<HBITMAP>(red));
    EXPECT_EQ(checked, static_cast<HBITMAP>(blue));
    // Position 1 is "Plain": the call succeeds and overwrites the handles left from item 11 with
    // null.
    ASSERT_TRUE(platform::GetMenuItemBitmaps(menu, 1, MF_BYPOSITION, &unchecked, &checked));
    EXPECT_EQ(unchecked, nullptr);

    TempDir dir;
    struct Shown {
        int redPixels, bluePixels, magentaPixels;
    };
    // Uses EXPECT and not ASSERT because the lambda returns a value, and a fatal check can only
    // return void.
    auto show = [&](const std::string& name) {
        Shown s{0, 0, 0};
        EXPECT_TRUE(platform::RenderMenuToPng(menu, dir.Utf8(name)));
        CBitmap shot;
        EXPECT_TRUE(shot.LoadFromFile(dir.File(name)));
        BITMAP bm{};
        shot.GetBitmap(&bm);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
        shot.GetBitmapBits(static_cast<DWORD>(px.size() * 4), px.data());
        for (std::uint32_t p : px) {
            // Drops the top byte so that alpha does not affect the colour match.
            p &= 0xFFFFFFu;
            s.redPixels += p == 0xFF0000u;
            s.bluePixels += p == 0x0000FFu;
            s.magentaPixels += p == 0xFF00FFu;
        }
        return s;
    };
    const Shown clear = show("clear.png");
    EXPECT_GE(clear.redPixels, 50) << "the unchecked picture beside the item";
    EXPECT_EQ(clear.bluePixels, 0);
    EXPECT_EQ(clear.magentaPixels, 0) << "the key colour is see-through";
    menu.CheckMenuItem(11, MF_BYCOMMAND | MF_CHECKED);
    const Shown ticked = show("checked.png");
    EXPECT_GE(ticked.bluePixels, 50) << "the checked picture";
    EXPECT_EQ(ticked.redPixels, 0);
    EXPECT_FALSE(platform::RenderMenuToPng(reinterpret_cast<HMENU>(0x7777), dir.Utf8("stale.png")));
}

}  // namespace
