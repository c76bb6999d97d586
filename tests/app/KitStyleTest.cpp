// The kit styles of the View menu: chosen with the mouse from the menu bar, each recolours the
// frame's caption strip, menu bar and command bar while the page keeps the black or white skin; a
// style file that is missing or damaged changes nothing but a log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TempDir.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/XTPSkinManager.h"

namespace {

namespace fs = std::filesystem;

std::string KitMenuText(HMENU menu, int pos) {
    char16_t buf[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(pos), buf, 128, MF_BYPOSITION);
    return platform::Utf16ToUtf8(buf);
}

// The item reading `text` anywhere in a menu, with its state; 0 when none reads so.
UINT KitFindItem(HMENU menu, const std::string& text, UINT* state = nullptr) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (UINT id = KitFindItem(sub, text, state)) return id;
        } else if (KitMenuText(menu, i) == text) {
            if (state) *state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            return GetMenuItemID(menu, i);
        }
    }
    return 0;
}

std::string KitReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string KitArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/kitstyle";
    fs::create_directories(folder);
    return folder + "/" + name + ".png";
}

// The style items of the View menu by command, in the four languages of the menus.
struct StyleItem {
    UINT id;
    const char* file;
    const char* text[4];  // simplified Chinese, traditional Chinese, English, Vietnamese
};
const StyleItem kStyles[] = {
    {33447, "DeepBeaut.cjstyles", {"深邃橙", "深邃橙", "Deep Orange", "Cam sẫm"}},
    {33448, "LiveXP.cjstyles", {"经典蓝", "經典藍", "Classic Blue", "Xanh cổ điển"}},
    {33449, "DzVista.cjstyles", {"远景银", "遠景銀", "Vista Silver", "Bạc Vista"}},
    {33450, "Aquanox.cjstyles", {"浅水青", "淺水青", "Shallow Aqua", "Xanh nước nông"}},
    {33451, "Vista.cjstyles", {"远景黑", "遠景黑", "Vista Black", "Đen Vista"}},
    {33452, "market_Pink.cjstyles", {"市场粉", "市場粉", "Market Pink", "Hồng thị trường"}},
    {33453, "market_green.cjstyles", {"市场绿", "市場綠", "Market Green", "Xanh lá thị trường"}},
};

class KitStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::UseProgramFolder(AppDir());
        fs::create_directories(AppDir() / "log");
        SetLogLevel(5);
        ASSERT_TRUE(SetLogFileName(u"kitstyle-test.txt"));
        kvz3test::OpenFrameStore(dir_.path().string(), u"kitstyle");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        SetSkin(0);
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        platform::SetPopupMenuHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        XTPSkinManager()->RemoveSkin();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        SetSkin(0);
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
        SetLogLevel(0);
        platform::SetAppDirOverride(CString());
    }
    fs::path AppDir() const { return dir_.path() / "app"; }
    static void SetSkin(int skin) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
    }
    static std::string LogText() { return KitReadFile(platform::Utf16ToUtf8(GetLogFilePath().view())); }

    // Clicks the menu bar's items in turn; the pop-up that holds the item reading `text` chooses
    // it. Returns the item's state as the pop-up showed it (-1: no pop-up holds it).
    UINT ChooseWithMouse(const std::string& text, bool choose = true) {
        UINT state = static_cast<UINT>(-1);
        platform::SetPopupMenuHook([&](HMENU menu) {
            UINT s = 0;
            const UINT id = KitFindItem(menu, text, &s);
            if (id) state = s;
            return choose ? id : 0u;
        });
        CMenuBar& bar = frame_->m_wndMenuBar;
        for (int i = 0; i < bar.GetItemCount() && state == static_cast<UINT>(-1); ++i) {
            const CRect rc = bar.GetItemRect(i);
            platform::testinput::SendClick(bar.GetSafeHwnd(), POINT{rc.CenterPoint().x, rc.CenterPoint().y});
        }
        platform::SetPopupMenuHook(nullptr);
        platform::PumpPending();
        return state;
    }

    // What a person sees of the frame at the points the kit and the skin colour.
    struct Look {
        COLORREF caption = 0, menuBar = 0, commandBar = 0, page = 0;
        bool operator==(const Look&) const = default;
    };
    Look Read(const std::string& artefact) {
        platform::WindowImage image;
        EXPECT_TRUE(platform::RenderWindow(frame_->GetSafeHwnd(), image));
        if (!artefact.empty()) platform::RenderWindowToPng(frame_->GetSafeHwnd(), KitArtefact(artefact));
        CRect bar;
        frame_->m_wndMenuBar.GetWindowRect(&bar);
        frame_->ScreenToClient(&bar);
        CRect page;
        frame_->m_wndView.GetWindowRect(&page);
        frame_->ScreenToClient(&page);
        Look look;
        // The strip right of the menu, the menu bar's ground left of its first word, the command bar
        // right of its buttons and the page's middle.
        look.caption = image.Pixel(frame_->m_wndTitleBar.m_rcTopLogo.left + 40, 15);
        look.menuBar = image.Pixel(bar.left + 2, bar.top + 3);
        look.commandBar = image.Pixel(1000, CTitlBar::kHeight + 15);
        look.page = image.Pixel(page.CenterPoint().x, page.CenterPoint().y);
        return look;
    }
    std::vector<UINT> Ticked() {
        std::vector<UINT> ids;
        HMENU view = frame_->m_wndView.GetViewMenu();
        for (const StyleItem& s : kStyles)
            if (GetMenuState(view, s.id, MF_BYCOMMAND) & MF_CHECKED) ids.push_back(s.id);
        return ids;
    }
    // The program folder's styles as files of its own, so a test can damage one.
    fs::path OwnStyles() {
        const fs::path link = AppDir() / "toolkit";
        const fs::path shipped = fs::canonical(link);
        fs::remove(link);
        fs::create_directories(link);
        fs::copy(shipped, link, fs::copy_options::recursive);
        return link / "styles";
    }

    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
};

// In each skin every style is reached with the mouse: the tick moves to it, the caption strip,
// the menu bar and the command bar take its colours, and the page keeps the skin's ground.
TEST_F(KitStyleTest, EachStyleChosenFromTheMenuRecoloursTheKitPartsInBothSkins) {
    EXPECT_TRUE(Ticked().empty());
    // The look of each skin before any style.
    Look plainLooks[2];
    for (int skin : {1, 0}) {
        ChooseWithMouse(skin ? "白色风格" : "黑色风格");
        ASSERT_EQ(CColorManager::GetInstance()->m_nSkin, skin);
        plainLooks[skin] = Read("");
        EXPECT_EQ(plainLooks[skin].page, CColorManager::GetInstance()->GetColor(0));
    }
    Look previous = plainLooks[0];
    for (int skin : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        ChooseWithMouse(skin ? "白色风格" : "黑色风格");
        ASSERT_EQ(CColorManager::GetInstance()->m_nSkin, skin);
        const Look& plain = plainLooks[skin];
        for (const StyleItem& s : kStyles) {
            SCOPED_TRACE(s.file);
            const UINT state = ChooseWithMouse(s.text[LANG_CHS]);
            ASSERT_NE(state, static_cast<UINT>(-1)) << "no menu offers the style";
            EXPECT_EQ(frame_->m_nSkinStyleCmd, static_cast<int>(s.id));
            EXPECT_EQ(Ticked(), std::vector<UINT>{s.id});
            ASSERT_TRUE(XTPSkinManager()->IsLoaded());
            EXPECT_EQ(fs::path(platform::Utf16ToUtf8(XTPSkinManager()->GetStylePath().view())).filename(), s.file);
            const XTPSkinColours& kit = XTPSkinManager()->GetColours();
            const Look look = Read(std::string("style_") + std::to_string(s.id) + (skin ? "_white" : "_black"));
            EXPECT_EQ(look.caption, kit.captionBack);
            EXPECT_EQ(look.menuBar, kit.menuBarBack);
            EXPECT_EQ(look.commandBar, kit.commandBarBack);
            EXPECT_EQ(look.page, plain.page) << "the page keeps the skin";
            EXPECT_NE(look.caption, plain.caption);
            EXPECT_NE(look.menuBar, plain.menuBar);
            EXPECT_NE(look.caption, previous.caption) << "each style looks its own";
            previous = look;
        }
        // A skin switch keeps the style on the kit's parts and recolours only the page.
        ChooseWithMouse(skin ? "黑色风格" : "白色风格");
        const Look switched = Read("");
        EXPECT_EQ(switched.caption, previous.caption);
        EXPECT_EQ(switched.menuBar, previous.menuBar);
        EXPECT_NE(switched.page, previous.page);
        EXPECT_EQ(Ticked(), std::vector<UINT>{kStyles[6].id});
    }
}

// The items read in each language's menu, and the tick follows the menus into a new language.
TEST_F(KitStyleTest, TheItemsStandInEveryLanguageAndKeepTheTick) {
    ChooseWithMouse(kStyles[3].text[LANG_CHS]);
    ASSERT_EQ(frame_->m_nSkinStyleCmd, static_cast<int>(kStyles[3].id));
    for (int lang : {LANG_CHT, LANG_ENG, LANG_VIE, LANG_CHS}) {
        SCOPED_TRACE(testing::Message() << "language " << lang);
        kvz3test::ChooseLanguage(*frame_, lang);
        platform::PumpPending();
        for (const StyleItem& s : kStyles) {
            const UINT state = ChooseWithMouse(s.text[lang], false);
            ASSERT_NE(state, static_cast<UINT>(-1)) << s.text[lang];
            EXPECT_EQ((state & MF_CHECKED) != 0, s.id == kStyles[3].id) << s.text[lang];
        }
    }
}

// A style file that is missing or damaged is refused with a log line: the look, the tick and the
// loaded colours stay those of the style chosen before.
TEST_F(KitStyleTest, AMissingOrDamagedStyleFileKeepsTheLook) {
    const fs::path styles = OwnStyles();
    ChooseWithMouse(kStyles[0].text[LANG_CHS]);
    ASSERT_EQ(frame_->m_nSkinStyleCmd, static_cast<int>(kStyles[0].id));
    const XTPSkinColours before = XTPSkinManager()->GetColours();
    const Look look = Read("");

    const StyleItem& victim = kStyles[4];
    const fs::path file = styles / victim.file;
    const std::string good = KitReadFile(file);
    ASSERT_FALSE(good.empty());
    const auto without = [&](const std::string& key) {
        std::string t = good;
        const auto at = t.find(key + "=");
        if (at != std::string::npos) t.erase(at, t.find('\n', at) - at + 1);
        return t;
    };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        if (const auto at = t.find(from); at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"missing", [&] { fs::remove(file); }},
        {"empty", [&] { std::ofstream(file, std::ios::trunc); }},
        {"cut in half", [&] { std::ofstream(file, std::ios::trunc) << good.substr(0, good.size() / 2); }},
        {"binary", [&] { std::ofstream(file, std::ios::trunc | std::ios::binary) << std::string("\x50\x4B\x03\x04\0\0\xFF", 7) + good; }},
        {"not a style", [&] { std::ofstream(file, std::ios::trunc) << replaced("KVZ3-STYLE-1", "KVZ3-STYLE-9"); }},
        {"colour missing", [&] { std::ofstream(file, std::ios::trunc) << without("MenuBarBack"); }},
        {"colour unreadable", [&] { std::ofstream(file, std::ios::trunc) << replaced("CaptionBack=#", "CaptionBack=#GG"); }},
        {"other colour set", [&] { std::ofstream(file, std::ios::trunc) << replaced("[NormalBlack2.ini]", "[NormalBlue.ini]"); }},
        {"huge", [&] { std::ofstream(file, std::ios::trunc) << good << std::string(70 * 1024, ';'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        ChooseWithMouse(victim.text[LANG_CHS]);
        EXPECT_EQ(frame_->m_nSkinStyleCmd, static_cast<int>(kStyles[0].id));
        EXPECT_EQ(Ticked(), std::vector<UINT>{kStyles[0].id});
        EXPECT_TRUE(XTPSkinManager()->GetColours() == before);
        EXPECT_EQ(Read(""), look);
        EXPECT_NE(LogText().find(std::string("refused")), std::string::npos);
        std::ofstream(file, std::ios::trunc) << good;
    }
    // Mended, the style loads.
    ChooseWithMouse(victim.text[LANG_CHS]);
    EXPECT_EQ(frame_->m_nSkinStyleCmd, static_cast<int>(victim.id));
    EXPECT_NE(Read("").caption, look.caption);
}

// The settings may name a kit skin for a colour skin: switching to that skin loads it; a skin
// they name nothing for keeps the kit's style, and a named file that is missing changes nothing.
TEST_F(KitStyleTest, TheSettingsCanNameTheKitSkinOfAColourSkin) {
    const CString ini = CString((AppDir() / "config" / "zpclt.ini").string());
    ASSERT_TRUE(platform::WriteProfileString(ini, u"skin", u"dir", u"toolkit/styles"));
    ASSERT_TRUE(platform::WriteProfileString(ini, u"skin", u"skin-1-filename", u"Aquanox.cjstyles"));
    ASSERT_TRUE(platform::WriteProfileString(ini, u"skin", u"skin-1-ini", u"NormalShallow.ini"));
    ChooseWithMouse("白色风格");
    ASSERT_TRUE(XTPSkinManager()->IsLoaded());
    EXPECT_EQ(platform::Utf16ToUtf8(XTPSkinManager()->GetIniName().view()), "NormalShallow.ini");
    const Look styled = Read("settings_named_white");
    EXPECT_EQ(styled.caption, XTPSkinManager()->GetColours().captionBack);
    EXPECT_EQ(styled.page, CColorManager::GetInstance()->GetColor(0));

    ChooseWithMouse("黑色风格");
    EXPECT_EQ(Read("").caption, styled.caption);

    ASSERT_TRUE(platform::WriteProfileString(ini, u"skin", u"skin-1-filename", u"Gone.cjstyles"));
    ChooseWithMouse("白色风格");
    EXPECT_EQ(platform::Utf16ToUtf8(XTPSkinManager()->GetIniName().view()), "NormalShallow.ini");
    EXPECT_EQ(Read("").caption, styled.caption);
    EXPECT_NE(LogText().find("Gone.cjstyles"), std::string::npos);
}

}  // namespace
