// The kit's skin manager: what a style file must hold to be taken, and what a taken style
// changes in the standard controls the kit skins (scroll bars, push buttons); a refused file
// and removing the style leave them as they were.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ControlTestUtil.h"
#include "TempDir.h"
#include "platform/Button.h"
#include "platform/ImageFile.h"
#include "platform/Menu.h"
#include "platform/RenderWindow.h"
#include "platform/ScrollBar.h"
#include "platform/XTPSkinManager.h"

namespace {

// Builds a colour set whose eighteen fields all differ, so that a reader or writer mixing up two
// of them fails the comparison. The counter adds 5, 3 and 1 to the three bytes at each step:
// captionBack is 0x102030, captionText 0x152331, and buttonText, the last, 0x655341. No byte
// overflows into its neighbour.
XTPSkinColours SampleColours() {
    XTPSkinColours c;
    COLORREF v = 0x102030;
    for (COLORREF* m : {&c.captionBack, &c.captionText, &c.captionHot, &c.menuBarBack, &c.menuBarText, &c.menuBarHot,
                        &c.menuBack, &c.menuText, &c.menuSelected, &c.commandBarBack, &c.commandBarText, &c.commandBarHot,
                        &c.commandBarPressed, &c.scrollBarGroove, &c.scrollBarThumb, &c.scrollBarArrow, &c.buttonFace,
                        &c.buttonText}) {
        *m = v;
        v += 0x050301;
    }
    // COLORREF keeps red in the low byte, so this is red 0xE0, green 0x50, blue 0x20. The colours
    // set here by hand include those searched for in rendered pictures, which need hues the plain
    // look does not have.
    c.scrollBarGroove = 0x2050E0;  // a red-orange no standard style draws
    c.scrollBarThumb = 0x20A020;
    c.buttonFace = 0xC040C0;
    c.menuBack = 0xA0E0F0;  // pale yellow
    c.menuText = 0x200000;
    return c;
}

// How many pixels of a pop-up menu, as a person sees it, lie near a colour.
int MenuPixelsNear(HMENU menu, COLORREF want, const TempDir& dir) {
    const CString png = dir.File("menu.png"), bmp = dir.File("menu.bmp");
    // The menu is converted to BMP because its pixels can be read directly. The result -1 means
    // that no count was possible; it fails both of the callers' checks, more than 500 and exactly
    // 0.
    if (!platform::RenderMenuToPng(menu, dir.Utf8("menu.png")) || !platform::ReencodeAsBmp(png, bmp)) return -1;
    std::ifstream in(dir.Utf8("menu.bmp"), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u32 = [&](std::size_t at) {
        // BMP numbers are little-endian. The bytes go through unsigned char because a plain char
        // may be signed, and one from 0x80 up would then spoil the higher bits.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                                          static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned char>(b[at + 3]) << 24);
    };
    // 14 bytes of file header and 40 of info header; with these present the fixed positions read
    // below exist.
    if (b.size() < 54) return -1;
    const std::uint32_t offset = u32(10), width = u32(18), height = u32(22) & 0x7FFFFFFF;
    // Byte 28 holds the bits per pixel: 24 gives 3 bytes and 32 gives 4. Anything below 3 would be
    // a palette or packed format and is turned away.
    const unsigned bytes = static_cast<unsigned char>(b[28]) / 8;
    if (bytes < 3) return -1;
    // Rows are padded to a multiple of four bytes: 101 pixels of 3 bytes are 303, and (303 + 3) /
    // 4 * 4 = 304.
    const std::size_t stride = (width * bytes + 3) / 4 * 4;
    int n = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = offset + y * stride + x * bytes;
            // Red at at + 2 is the furthest byte read for a pixel, so this check covers all three
            // and a file cut short gives -1.
            if (at + 2 >= b.size()) return -1;
            // BMP rows hold blue, green, red.
            const int px[3] = {static_cast<unsigned char>(b[at + 2]), static_cast<unsigned char>(b[at + 1]), static_cast<unsigned char>(b[at])};
            bool near = true;
            // Shifting by 8 * i takes red, green and blue in the order px holds them. All three
            // must be within 24: for the red 0xF0 of menuBack, 216 and above pass.
            for (int i = 0; i < 3; ++i) near = near && std::abs(px[i] - static_cast<int>((want >> (8 * i)) & 0xFF)) <= 24;
            n += near ? 1 : 0;
        }
    return n;
}

// Changes the first occurrence only and returns the text as it was if there is none. In the tests
// below the first occurrence of a colour key belongs to NormalBlue.ini, the set written first.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(XTPSkinManager, StyleTextIsReadStrictly) {
    const XTPSkinColours want = SampleColours();
    const std::string good = CXTPSkinManager::FormatStyle("Sample", {{"NormalBlue.ini", want}, {"Other.ini", XTPSkinColours()}});
    XTPSkinColours got;
    std::string why;
    ASSERT_TRUE(CXTPSkinManager::ParseStyle(good, "NormalBlue.ini", got, why)) << why;
    EXPECT_TRUE(got == want);
    // Names as a profile file takes them: any case, a byte-order mark, comments, blanks, CRLF.
    std::string relaxed = "\xEF\xBB\xBF; comment\r\n" + Replace(Replace(good, "[NormalBlue.ini]", "[ normalblue.INI ]"), "CaptionBack=", "captionback = ");
    ASSERT_TRUE(CXTPSkinManager::ParseStyle(relaxed, "NORMALBLUE.ini", got, why)) << why;
    EXPECT_TRUE(got == want);
    ASSERT_TRUE(CXTPSkinManager::ParseStyle(good, "Other.ini", got, why)) << why;
    // got still held the sample colours before this call, so equality with the defaults shows that
    // they were overwritten.
    EXPECT_TRUE(got == XTPSkinColours());

    // Each row spoils one thing in a text that is otherwise accepted, or asks a good text for a
    // set it does not offer. In "empty colour" the inserted line break and semicolon turn the old
    // digits into a comment, while "short colour" puts an extra digit in front of the written
    // ones.
    const struct {
        const char* what;
        std::string text;
        const char* ini;
    } refused[] = {
        {"empty", "", "NormalBlue.ini"},
        {"no header", Replace(good, "[Style]", "[Styles]"), "NormalBlue.ini"},
        {"other format", Replace(good, "KVZ3-STYLE-1", "KVZ3-STYLE-2"), "NormalBlue.ini"},
        {"set not offered", good, "NormalBlack2.ini"},
        {"header asked for", good, "Style"},
        {"no set named", good, ""},
        {"colour missing", Replace(good, "ButtonText=", "ButtonTxt="), "NormalBlue.ini"},
        {"short colour", Replace(good, "CaptionBack=#", "CaptionBack=#1"), "NormalBlue.ini"},
        {"no hash", Replace(good, "CaptionBack=#", "CaptionBack="), "NormalBlue.ini"},
        {"not hex", Replace(good, "MenuBarBack=#", "MenuBarBack=#XY"), "NormalBlue.ini"},
        {"empty colour", Replace(good, "MenuBarBack=#", "MenuBarBack=\n;#"), "NormalBlue.ini"},
        {"line without '='", Replace(good, "MenuBarText=", "MenuBarText "), "NormalBlue.ini"},
        {"broken section", Replace(good, "[NormalBlue.ini]", "[NormalBlue.ini"), "NormalBlue.ini"},
        {"key before any section", "Format=KVZ3-STYLE-1\n" + good, "NormalBlue.ini"},
        {"too large", good + std::string(70 * 1024, ';'), "NormalBlue.ini"},
    };
    for (const auto& r : refused) {
        // Starts with known colours so that a partial write would show: a refusal must leave the
        // output alone even when valid colours came before the bad entry.
        XTPSkinColours untouched = SampleColours();
        // Emptied so that the reason checked below must come from this call and not from the row
        // before.
        why.clear();
        EXPECT_FALSE(CXTPSkinManager::ParseStyle(r.text, r.ini, untouched, why)) << r.what;
        EXPECT_FALSE(why.empty()) << r.what;
        EXPECT_TRUE(untouched == SampleColours()) << r.what;
    }
    // A repeated set counts as first written, as in a profile file.
    const std::string twice = good + "\n[NormalBlue.ini]\n" + Replace(good.substr(good.find("CaptionBack")), "#", "#0");
    // The repeated set has an extra digit in its first colour, which would be refused if it were
    // read. Success therefore shows that the repeat is skipped and not merely overruled.
    ASSERT_TRUE(CXTPSkinManager::ParseStyle(twice, "NormalBlue.ini", got, why)) << why;
    EXPECT_TRUE(got == want);
}

// Sets up a popup with a vertical scroll bar and a push button, and a temporary folder holding a
// valid style file. The tests render the popup and count pixels to see whether a style is in
// effect.
class XTPSkinManagerControls : public ::testing::Test {
protected:
    void SetUp() override {
        SettleQueue();
        ASSERT_TRUE(parent.CreatePopup(300, 200, WS_POPUP | WS_VISIBLE));
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(10, 10, 30, 190), &parent, 1));
        // Range 0 to 100 with a page of 10 leaves the thumb shorter than its track, so both groove
        // and thumb are there to be drawn.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 0, 0};
        bar.SetScrollInfo(&si);
        // The empty caption keeps text from covering the face whose pixels are counted.
        ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(60, 60, 200, 120), &parent, 2));
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a test loads it.
        std::ofstream(dir.Utf8("Sample.cjstyles")) << CXTPSkinManager::FormatStyle("Sample", {{"NormalBlue.ini", SampleColours()}});
    }
    void TearDown() override {
        // The skin manager is not part of the fixture, so a style left loaded would carry over to
        // later tests. TearDown also runs when an assertion has ended the test early.
        XTPSkinManager()->RemoveSkin();
        parent.DestroyWindow();
        SettleQueue();
    }
    // How many pixels of the bar and of the button are near the style's colours (the standard
    // look shades its faces, so a colour is met within a margin).
    std::pair<int, int> StyledPixels() {
        // Lets pending messages, such as repaints after a style change, take effect before the
        // picture is made.
        platform::PumpPending();
        platform::WindowImage image;
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns a pair.
        EXPECT_TRUE(platform::RenderWindow(parent.GetSafeHwnd(), image));
        const XTPSkinColours c = SampleColours();
        const auto near = [&](const RECT& area, std::initializer_list<COLORREF> colours) {
            int n = 0;
            for (int y = area.top; y < area.bottom; ++y)
                for (int x = area.left; x < area.right; ++x) {
                    const COLORREF p = image.Pixel(x, y);
                    for (COLORREF want : colours) {
                        int worst = 0;
                        for (int shift : {0, 8, 16})
                            worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
                        // The channel that is furthest off decides. For the groove's red of 0xE0,
                        // 176 and above pass.
                        if (worst <= 48) {
                            ++n;
                            // A pixel near two of the colours is counted once.
                            break;
                        }
                    }
                }
            return n;
        };
        // These rectangles repeat the positions given to the controls in SetUp and have to change
        // with them. The first number is for the scroll bar, the second for the button.
        return {near(RECT{10, 10, 30, 190}, {c.scrollBarGroove, c.scrollBarThumb}), near(RECT{60, 60, 200, 120}, {c.buttonFace})};
    }
    NoteParent parent;
    CScrollBar bar;
    CButton button;
    TempDir dir;
};

TEST_F(XTPSkinManagerControls, ALoadedStyleColoursScrollBarsAndButtonsUntilRemoved) {
    CXTPSkinManager* kit = XTPSkinManager();
    // The plain look must hold none of the sample colours, or the counts taken after loading would
    // prove nothing.
    EXPECT_EQ(StyledPixels(), std::make_pair(0, 0));
    platform::WindowImage plain;
    ASSERT_TRUE(platform::RenderWindow(parent.GetSafeHwnd(), plain));

    // A refused file changes nothing.
    EXPECT_FALSE(kit->LoadSkin(dir.File("Missing.cjstyles"), u"NormalBlue.ini"));
    EXPECT_FALSE(kit->GetLoadError().IsEmpty());
    // Here the file exists and is well formed but lacks the set asked for, a different refusal
    // from the missing file above.
    EXPECT_FALSE(kit->LoadSkin(dir.File("Sample.cjstyles"), u"NormalBlack2.ini"));
    EXPECT_FALSE(kit->IsLoaded());
    EXPECT_EQ(StyledPixels(), std::make_pair(0, 0));

    // Read after the two refusals, so the difference checked below is due to the successful load.
    const unsigned generation = kit->GetGeneration();
    ASSERT_TRUE(kit->LoadSkin(dir.File("Sample.cjstyles"), u"NormalBlue.ini"));
    EXPECT_TRUE(kit->IsLoaded());
    EXPECT_NE(kit->GetGeneration(), generation);
    EXPECT_TRUE(kit->GetColours() == SampleColours());
    const auto styled = StyledPixels();
    // The picture is kept for people to look at and nothing is asserted about it. Without the
    // variable it goes to artefacts under the working directory.
    const char* artefacts = std::getenv("KVZ3_TEST_ARTEFACTS");
    std::filesystem::create_directories(std::string(artefacts ? artefacts : "artefacts") + "/kitstyle");
    platform::RenderWindowToPng(parent.GetSafeHwnd(), std::string(artefacts ? artefacts : "artefacts") + "/kitstyle/controls.png");
    // The bar covers 20 x 180 = 3600 pixels and the button 140 x 60 = 8400, so 100 asks for clear
    // use of the colours without fixing how the controls are drawn.
    EXPECT_GT(styled.first, 100) << "the scroll bar takes the style's groove and thumb";
    EXPECT_GT(styled.second, 100) << "the push button takes the style's face";

    // A later refusal keeps the loaded style on screen.
    EXPECT_FALSE(kit->LoadSkin(dir.File("Missing.cjstyles"), u"NormalBlue.ini"));
    EXPECT_TRUE(kit->GetColours() == SampleColours());
    EXPECT_EQ(StyledPixels(), styled);

    // Pop-up menus take the style's ground.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"Item one");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 2, u"Item two");
    const int styledMenu = MenuPixelsNear(menu, SampleColours().menuBack, dir);
    EXPECT_GT(styledMenu, 500);

    kit->RemoveSkin();
    EXPECT_FALSE(kit->IsLoaded());
    // The same menu is drawn again, so the change in the count comes from removing the style.
    EXPECT_EQ(MenuPixelsNear(menu, SampleColours().menuBack, dir), 0);
    DestroyMenu(menu);
    platform::PumpPending();
    platform::WindowImage after;
    ASSERT_TRUE(platform::RenderWindow(parent.GetSafeHwnd(), after));
    // Compares the whole picture with the one taken before loading, which also catches changes
    // outside the counted areas or in colours the counts ignore.
    EXPECT_EQ(after.pixels, plain.pixels);
}

}  // namespace
