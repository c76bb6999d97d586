// The shipped pictures as a person sees them in the windows around the login: the first-start
// display defaults with their seven pictures, the login window on its backgrounds, and the
// disclaimer with its background and a check box that shows its state, in both skins.
#include <cstdlib>

#include "LoginTestUtil.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "dlg/DlgDefaultSettingFirst.h"
#include "dlg/DlgLoginSM.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Cursor.h"
#include "config/TestDirs.h"
#include "dlg/LoginWebServices.h"

namespace {

namespace fs = std::filesystem;

std::string LoginPicturesRenderArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/login";
    fs::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Pixels of a rectangle close to a colour (pictures are scaled, so colours are matched loosely).
int Near(const platform::WindowImage& img, const CRect& area, COLORREF want, int tolerance = 24) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = img.Pixel(x, y);
            n += std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
                 std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
                 std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
        }
    return n;
}

CRect ChildRect(CWnd& parent, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

class LoginPictures : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        RegisterSkinImages();
        // The pictures the build drew, beside the program, seen from the test's program folder.
        const fs::path img = fs::canonical("/proc/self/exe").parent_path() / "img";
        ASSERT_TRUE(fs::exists(img / "chart1.png"));
        fs::create_directory_symlink(img, dir.path() / "img");
    }
    void TearDown() override {
        CColorManager::GetInstance()->m_nSkin = 0;
        LoginFixture::TearDown();
    }
};

constexpr COLORREF kAccent = RGB(0xE9, 0x9A, 0x25);

// Seven pictures, none an empty box: the white skin's miniature is light, the black one's dark,
// the chart choices show one, two or four panes, and the chosen ones carry the orange frame.
TEST_F(LoginPictures, FirstStartDialogShowsItsSevenPicturesInBothSkins) {
    for (int skin : {0, 1}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        CColorManager::GetInstance()->m_nSkin = skin;
        CDlgDefaultSettingFirst dlg;
        ASSERT_TRUE(dlg.Create(CDlgDefaultSettingFirst::IDD, nullptr));
        dlg.ShowWindow(SW_SHOW);
        platform::PumpPending();
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginPicturesRenderArtefact(std::string("first_start_") + (skin ? "white" : "black")));
        const CRect white = ChildRect(dlg, dlg.m_picks[0]), black = ChildRect(dlg, dlg.m_picks[1]);
        // Inside each skin miniature, below its title bar: the board's background.
        const CRect whiteBody(white.left + 10, white.top + 30, white.left + 40, white.top + 60);
        const CRect blackBody(black.left + 10, black.top + 30, black.left + 40, black.top + 60);
        EXPECT_GT(Near(img, whiteBody, RGB(255, 255, 255)), 300);
        EXPECT_GT(Near(img, blackBody, RGB(0x10, 0x10, 0x12)), 300);
        // Exactly one skin and one layout carry the chosen frame (black skin, one chart by default).
        // The frame: the top edge of the pick in the orange of a choice (the white miniature has
        // orange marks of its own inside).
        auto framed = [&](int i) {
            const CRect r = ChildRect(dlg, dlg.m_picks[i]);
            return Near(img, CRect(r.left + 4, r.top, r.right - 4, r.top + 1), kAccent, 30) > r.Width() / 2;
        };
        EXPECT_FALSE(framed(0));
        EXPECT_TRUE(framed(1));
        EXPECT_TRUE(framed(2));
        EXPECT_FALSE(framed(3));
        EXPECT_FALSE(framed(4));
        // The chart choices draw rising (red) and falling (green) candles of their panes.
        for (int i = 2; i <= 4; ++i) {
            const CRect r = ChildRect(dlg, dlg.m_picks[i]);
            EXPECT_GT(Near(img, r, RGB(0xE0, 0x3A, 0x3A), 60), 0) << i;
            EXPECT_GT(Near(img, r, RGB(0x2E, 0xB4, 0x4E), 60), 0) << i;
        }
        // Choosing the white skin moves the frame to it.
        dlg.Pick(0);
        platform::PumpPending();
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        EXPECT_TRUE(framed(0));
        EXPECT_FALSE(framed(1));
        dlg.DestroyWindow();
    }
}

// The login window sits on its drawn backgrounds: the classic one with its blue band (no title
// drawn over it: the picture is the window's face), the new one dark; the buttons take their
// pictures.
TEST_F(LoginPictures, LoginWindowUsesItsBackgroundsAndButtons) {
    for (int background : {0, 1}) {
        SCOPED_TRACE("background " + std::to_string(background));
        CDlgLogin& dlg = Make(true, background);
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginPicturesRenderArtefact("login_pictures_" + std::to_string(background)));
        if (background == 0) {
            EXPECT_EQ(img.width, 520);
            EXPECT_EQ(img.height, 310);
            EXPECT_GT(Near(img, CRect(300, 40, 400, 70), RGB(0x26, 0x58, 0xAE), 30), 1000);
            EXPECT_EQ(Near(img, CRect(32, 12, 244, 60), RGB(255, 255, 255), 10), 0) << "no title over the band";
            // The golden login button.
            const CRect button = ChildRect(dlg, dlg.m_btnLogin);
            EXPECT_GT(Near(img, button, RGB(0xF0, 0xC8, 0x68), 40), button.Width() * button.Height() / 3);
        } else {
            EXPECT_EQ(img.width, 654);
            EXPECT_EQ(img.height, 400);
            EXPECT_GT(Near(img, CRect(10, 340, 100, 390), RGB(0x18, 0x24, 0x42), 8), 3000);
            EXPECT_TRUE(dlg.m_btnMin.GetSafeHwnd() && dlg.m_btnClose.GetSafeHwnd());
        }
        login->DestroyWindow();
        login.reset();
    }
}

// The pictures of the login window's places, each from the image folder or the program's
// bitmaps: the classic language area's frame (bitmap 358, lit while hovered); on the new
// background the boxes' white grounds (grey while a login runs) and the remember mark's states.
TEST_F(LoginPictures, ThePlacesOfTheLoginWindowShowTheirPictures) {
    using namespace platform::testinput;
    {
        CDlgLogin& dlg = Make(true, 0);
        const CRect lang = dlg.GetRegion(4);
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        const CRect top(lang.left + 2, lang.top, lang.right - 2, lang.top + 1);
        EXPECT_GT(Near(img, top, RGB(0x5A, 0x8C, 0xDC), 8), top.Width() / 2) << "the frame's normal state";
        SendMouse(dlg.GetSafeHwnd(), Mouse::Move, Button::None, lang.CenterPoint(), 0);
        platform::PumpPending();
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginPicturesRenderArtefact("login_places_classic"));
        EXPECT_GT(Near(img, top, RGB(0xE6, 0xEC, 0xF6), 8), top.Width() / 2) << "the frame's hovered state";
        login->DestroyWindow();
        login.reset();
    }
    CDlgLogin& dlg = Make(true, 1);
    const auto ground = [&](int region) {
        const CRect r = dlg.GetRegion(region);
        return CRect(r.left - 4, r.top, r.left - 2, r.bottom);  // the ground's rim left of the box
    };
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    for (int region : {11, 12}) {
        SCOPED_TRACE("region " + std::to_string(region));
        const CRect rim = ground(region);
        EXPECT_EQ(Near(img, rim, RGB(255, 255, 255), 6), rim.Width() * rim.Height()) << "the white ground";
    }
    // The remember mark: the picture's rounded corner shows the background; a click ticks it.
    const CRect mark(dlg.GetRegion(13).left, dlg.GetRegion(13).top, dlg.GetRegion(13).left + 16, dlg.GetRegion(13).top + 16);
    EXPECT_EQ(Near(img, CRect(mark.left, mark.top, mark.left + 1, mark.top + 1), RGB(255, 255, 255), 40), 0);
    EXPECT_EQ(Near(img, mark, RGB(0x35, 0x99, 0xE3), 20), 0);
    SendMouse(dlg.GetSafeHwnd(), Mouse::Move, Button::None, mark.CenterPoint(), 0);
    SendClick(dlg.GetSafeHwnd(), mark.CenterPoint());
    platform::PumpPending();
    ASSERT_TRUE(dlg.IsRememberChecked());
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginPicturesRenderArtefact("login_places_new"));
    EXPECT_GT(Near(img, mark, RGB(0x35, 0x99, 0xE3), 20), 6) << "the ticked state";
    // While a login runs the grounds turn grey.
    dlg.ShowLoginProgress(TRUE);
    platform::PumpPending();
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginPicturesRenderArtefact("login_places_running"));
    for (int region : {11, 12}) {
        const CRect rim = ground(region);
        EXPECT_EQ(Near(img, rim, RGB(0xC8, 0xCC, 0xD4), 6), rim.Width() * rim.Height()) << "region " << region;
    }
    dlg.ShowLoginProgress(FALSE);
}

// The hand shows over the three links in both looks, and over the advertisement when it shows a
// picture with a link; elsewhere the arrow.
TEST_F(LoginPictures, TheHandShowsOverTheLinksAndTheLinkedAdvertisement) {
    using namespace platform::testinput;
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    kvz3test::WriteFile(dir.path() / "config/zpclt.ini", "[source]\nLoginEnable=1\n");
    CClientConfig::ReleaseInstance();
    web.adFile = CString((dir.path() / "img/checkbox.png").string());
    web.adLink = u"https://example.com/promo";
    for (int background : {0, 1}) {
        SCOPED_TRACE("background " + std::to_string(background));
        CDlgLogin& dlg = Make(true, background);
        dlg.SendMessage(WM_LOGIN_AD_READY, 100, 0);
        platform::PumpPending();
        const HWND h = dlg.GetSafeHwnd();
        const auto pointerAt = [&](CPoint at) {
            SendMouse(h, Mouse::Move, Button::None, at, 0);
            platform::PumpPending();
            return GetCursor();
        };
        for (int region : {18, 19, 20}) EXPECT_EQ(pointerAt(dlg.GetRegion(region).CenterPoint()), hand) << "link " << region;
        EXPECT_NE(pointerAt(dlg.GetRegion(15).CenterPoint() + CPoint(0, 2)), hand);
        if (background == 1) {
            // A place of the picture that no earlier region holds.
            const CPoint ad = dlg.GetRegion(21).TopLeft() + CPoint(10, 10);
            ASSERT_EQ(dlg.HitRegion(ad), 21);
            EXPECT_EQ(pointerAt(ad), hand) << "the linked advertisement";
            web.adLink.Empty();
            dlg.SendMessage(WM_LOGIN_AD_READY, 100, 0);
            EXPECT_NE(pointerAt(ad), hand) << "an advertisement without a link";
            web.adLink = u"https://example.com/promo";
        }
        login->DestroyWindow();
        login.reset();
    }
}

// The disclaimer on its background in both skins; its "don't show again" box is drawn, a click
// ticks it, and agreeing then stores the choice.
TEST_F(LoginPictures, DisclaimerCheckBoxIsDrawnAndTicks) {
    CConfig::GetInstance()->SetLoginInfo(u"acc1", CString(), 0);
    for (int skin : {0, 1}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        CColorManager::GetInstance()->m_nSkin = skin;
        CDlgLoginSM* sm = CLoginWndHolder::GetInstance()->GetLoginSMDlg();
        sm->ApplySkinAndPage();
        sm->ShowWindow(SW_SHOW);
        sm->m_checkNoMore.SetCheck(FALSE);
        platform::PumpPending();
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(sm->GetSafeHwnd(), img));
        // The background: the body between the page frame and the button strip.
        EXPECT_GT(Near(img, CRect(300, 8, 600, 30), skin ? RGB(0xF4, 0xF4, 0xF4) : RGB(0x24, 0x24, 0x24), 4), 4000);
        const CRect box = ChildRect(*sm, sm->m_checkNoMore);
        ASSERT_GT(box.Width(), 20);
        // The box image at the right end: its grey edge, and no tick yet.
        const CRect mark(box.right - 14, box.top, box.right, box.bottom);
        EXPECT_GT(Near(img, mark, skin ? RGB(0x8C, 0x8C, 0x8C) : RGB(0x9B, 0x9B, 0x9B), 6), 20);
        EXPECT_EQ(Near(img, mark, kAccent, 30), 0);
        using namespace platform::testinput;
        const HWND h = sm->m_checkNoMore.GetSafeHwnd();
        SendMouse(h, Mouse::Move, Button::None, {box.Width() - 6, 8}, 0);
        SendMouse(h, Mouse::Press, Button::Left, {box.Width() - 6, 8}, MK_LBUTTON);
        SendMouse(h, Mouse::Release, Button::Left, {box.Width() - 6, 8}, 0);
        platform::PumpPending();
        EXPECT_TRUE(sm->m_checkNoMore.GetCheck());
        ASSERT_TRUE(platform::RenderWindow(sm->GetSafeHwnd(), img));
        platform::RenderWindowToPng(sm->GetSafeHwnd(), LoginPicturesRenderArtefact(std::string("disclaimer_") + (skin ? "white" : "black")));
        EXPECT_GT(Near(img, mark, kAccent, 30), 4);
        sm->Agree();
        EXPECT_EQ(platform::ProfileString(CString((dir.path() / "UserData/acc1/setting.ini").string()), u"MZSM",
                                          u"NotShowAgain"),
                  u"1");
    }
}

// The layout choices' captions lie on a band of their pictures with no drawing in it, in every
// language (the choices are wider in English and Vietnamese): with the caption taken away, the
// place where it is drawn holds one colour.
TEST_F(LoginPictures, LayoutCaptionsLieOnAnEmptyBandOfTheirPictures) {
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        CTextRes::GetInstance()->SetLangType(lang);
        CDlgDefaultSettingFirst dlg;
        ASSERT_TRUE(dlg.Create(CDlgDefaultSettingFirst::IDD, nullptr));
        dlg.ShowWindow(SW_SHOW);
        platform::PumpPending();
        for (int i = 2; i <= 4; ++i) {
            CPngCheckBox& pick = dlg.m_picks[i];
            CString text;
            pick.GetWindowText(text);
            ASSERT_FALSE(text.IsEmpty());
            CRect rc, need;
            pick.GetClientRect(&rc);
            {
                CClientDC dc(&pick);
                CFont* old = dc.SelectObject(pick.m_pFont ? pick.m_pFont : &pick.m_font);
                need = CRect(0, 0, 0, 0);
                dc.DrawText(text, &need, DT_CALCRECT | DT_SINGLELINE);
                dc.SelectObject(old);
            }
            ASSERT_LE(need.Width(), rc.Width() - 4) << "lang " << lang << " pick " << i << ": the caption fits";
            const CRect place(rc.CenterPoint().x - need.Width() / 2 - 1, rc.CenterPoint().y - need.Height() / 2 - 1,
                              rc.CenterPoint().x + need.Width() / 2 + 2, rc.CenterPoint().y + need.Height() / 2 + 2);
            pick.SetWindowText(u"");
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(pick.GetSafeHwnd(), img));
            const COLORREF ground = img.Pixel(place.left, place.top);
            EXPECT_EQ(img.CountColour(place, ground), place.Width() * place.Height())
                << "lang " << lang << " pick " << i << ": drawing under the caption";
            pick.SetWindowText(text);
        }
        if (lang == LANG_VIE) platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginPicturesRenderArtefact("first_start_vi"));
        dlg.DestroyWindow();
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

}  // namespace
