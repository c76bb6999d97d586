// What a person sees of the login window, classic and new background, in the four languages:
// the fields, the button texts, and the error text drawn after a login with an empty account.
#include <cstdlib>

#include "EventWait.h"
#include "LoginTestUtil.h"
#include "TextFaults.h"
#include "platform/TextWatch.h"
#include "controls/SkinImages.h"
#include "core/ProxySetting.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgSetWeb.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"

namespace {

std::string LoginWindowRenderArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/login";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

void Press(CWnd& button) {
    using namespace platform::testinput;
    const HWND h = button.GetSafeHwnd();
    SendMouse(h, Mouse::Move, Button::None, {10, 10}, 0);
    SendMouse(h, Mouse::Press, Button::Left, {10, 10}, MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, {10, 10}, 0);
}

// Pixels of the tip's red in an area (text is smoothed, so its colour is matched loosely).
int RedPixels(const platform::WindowImage& img, const CRect& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = img.Pixel(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            n += r > 150 && r - g > 70 && r - b > 70;
        }
    return n;
}

class LoginWindowRender : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        RegisterSkinImages();
    }
};

TEST_F(LoginWindowRender, FieldsButtonsAndErrorTextInEveryLanguageAndBackground) {
    for (int background : {0, 1}) {
        for (int lang = 0; lang < 4; ++lang) {
            SCOPED_TRACE("background " + std::to_string(background) + " language " + std::to_string(lang));
            CLangPublic::GetInstance()->SetLang(lang);
            CDlgLogin& dlg = Make(true, background);
            ASSERT_TRUE(dlg.GetSafeHwnd());
            EXPECT_EQ(dlg.GetShownLanguage(), lang);
            CString text;
            dlg.m_btnLogin.GetWindowText(text);
            EXPECT_EQ(text, LANG_TEXT(8264));
            EXPECT_FALSE(text.IsEmpty());
            dlg.m_checkRemember.GetWindowText(text);
            EXPECT_EQ(text, LANG_TEXT(12886));
            EXPECT_EQ(dlg.m_checkRemember.IsWindowVisible() != FALSE, background == 0)
                << "the new background draws its own remember mark";
            EXPECT_EQ(dlg.GetAccountLabel(), LANG_TEXT(13551));
            EXPECT_TRUE(dlg.m_comboAccount.IsWindowVisible());
            EXPECT_TRUE(dlg.m_editPassword.IsWindowVisible());
            EXPECT_TRUE(dlg.m_btnLogin.IsWindowVisible());
            EXPECT_TRUE(dlg.m_btnLogin.IsWindowEnabled());
            // The boxes sit where the layout puts them.
            CRect box;
            dlg.m_editPassword.GetWindowRect(&box);
            dlg.ScreenToClient(&box);
            EXPECT_EQ(box, dlg.GetRegion(12));

            platform::WindowImage before;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), before));
            EXPECT_EQ(RedPixels(before, dlg.GetRegion(15)), 0);

            dlg.m_comboAccount.SetWindowText(u"");
            dlg.m_editPassword.SetWindowText(u"pw");
            Press(dlg.m_btnLogin);
            platform::PumpPending();
            EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(11917));
            EXPECT_TRUE(host.starts.empty());
            platform::WindowImage after;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), after));
            EXPECT_GT(RedPixels(after, dlg.GetRegion(15)), 30) << "the error text is drawn in the tip line";
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginWindowRenderArtefact("login_" + std::to_string(background) + "_" +
                                                                    std::to_string(lang)));
            login->DestroyWindow();
            login.reset();
        }
    }
}

// Texts longer than their regions in a language are drawn smaller, never moved: the Vietnamese
// account label and remember box fit their classic regions whole.
TEST_F(LoginWindowRender, LongTextsFitTheirRegionsInEveryLanguage) {
    for (int lang = 0; lang < 4; ++lang) {
        SCOPED_TRACE("language " + std::to_string(lang));
        CLangPublic::GetInstance()->SetLang(lang);
        CDlgLogin& dlg = Make(true, 0);
        ASSERT_TRUE(dlg.GetSafeHwnd());
        CFont probe;
        const int label = dlg.FitSize(dlg.GetAccountLabel(), dlg.GetRegion(9).Width(), probe);
        const int remember = dlg.FitSize(LANG_TEXT(12886), dlg.GetRegion(13).Width() - 18, probe);
        EXPECT_GE(label, CDlgLogin::kSmallestFitSize) << "account label cut";
        // English "Remember Password" included: the box reaches the password box's right edge.
        EXPECT_GE(remember, CDlgLogin::kSmallestFitSize) << "remember box cut";
        CRect box;
        dlg.m_checkRemember.GetWindowRect(&box);
        dlg.ScreenToClient(&box);
        EXPECT_EQ(box, dlg.GetRegion(13));
        // The language name beside its flag ("Tiếng Việt" used to lose its last letter).
        platform::WindowImage shown;
        {
            platform::TextWatch watch;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), shown));
            const std::string remembered = kvz3test::U8(LANG_TEXT(12886).GetString());
            for (const std::string& fault : kvz3test::TextFaults(watch.Take()))
                EXPECT_EQ(fault.find(remembered), std::string::npos) << fault;
        }
        EXPECT_GE(dlg.GetLanguageNameSize(), CDlgLogin::kSmallestFitSize) << "language name cut";
        if (lang == 3) {
            EXPECT_LT(dlg.GetLanguageNameSize(), 12);
        }
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginWindowRenderArtefact("login_fit_" + std::to_string(lang)));
        login->DestroyWindow();
        login.reset();
    }
}

// The failure texts with their error codes ("... Error Code 10229") are longer than the tip line:
// they show whole, smaller or on two lines above the links, in every language and both looks.
TEST_F(LoginWindowRender, LongFailureTipsShowWhole) {
    for (int background : {0, 1}) {
        for (int lang = 0; lang < 4; ++lang) {
            SCOPED_TRACE("background " + std::to_string(background) + " language " + std::to_string(lang));
            CLangPublic::GetInstance()->SetLang(lang);
            CDlgLogin& dlg = Make(true, background);
            ASSERT_TRUE(dlg.GetSafeHwnd());
            for (UINT id : {7016u, 8815u, 8584u, 23520u}) {
                dlg.SetTipText(LANG_TEXT(id), 1);
                platform::WindowImage img;
                std::vector<platform::DrawnLine> lines;
                {
                    platform::TextWatch watch;
                    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                    lines = watch.Take();
                }
                EXPECT_EQ(kvz3test::TextFaults(lines), std::vector<std::string>{}) << "text " << id;
                // Every word of the tip is drawn between the login button and the links below.
                const CRect room(dlg.GetRegion(15).left, dlg.GetRegion(14).bottom, dlg.GetRegion(15).right,
                                 dlg.GetRegion(18).top);
                std::u16string drawn;
                for (const platform::DrawnLine& l : lines) {
                    CRect common;
                    if (l.text.empty() || !common.IntersectRect(&l.shown, &room)) continue;
                    if (dlg.GetTipText().view().find(l.text) == std::u16string_view::npos) continue;
                    drawn += l.text;
                    EXPECT_TRUE(EqualRect(&common, &l.shown)) << "text " << id << " runs out of its room";
                }
                std::u16string whole(dlg.GetTipText().view());
                std::erase(whole, u' ');
                std::erase(drawn, u' ');
                EXPECT_EQ(drawn, whole) << "text " << id;
                if (id == 7016u)
                    platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginWindowRenderArtefact("login_longtip_" + std::to_string(background) +
                                                                                        "_" + std::to_string(lang)));
            }
            login->DestroyWindow();
            login.reset();
        }
    }
    CLangPublic::GetInstance()->SetLang(0);
}

// A user behind a proxy sets it before any login (and before it is known whether the account is
// real or demo): the globe mark left of the minimise region,
// clear of every region, opens the network settings with a click, in both looks; its tooltip
// names it in the language shown.
// The new background's minimise and close buttons: their pictures are marks on clear ground, so
// each shows its white mark over the window's own background, not a white box (their corners:
// ButtonCornersShowTheBackgroundAsTheScreenPaintsThem).
TEST_F(LoginWindowRender, MinimiseAndCloseShowTheirMarksOverTheNewBackground) {
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::filesystem::copy(bin / "img", dir.path() / "img",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    CDlgLogin& dlg = Make(true, 1);
    ASSERT_TRUE(dlg.GetSafeHwnd());
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginWindowRenderArtefact("login_window_buttons"));
    for (CWnd* w : {static_cast<CWnd*>(&dlg.m_btnMin), static_cast<CWnd*>(&dlg.m_btnClose)}) {
        ASSERT_TRUE(w->GetSafeHwnd()) << "img/btn-min.png and img/btn-close.png are there";
        EXPECT_TRUE(w->IsWindowVisible());
        CRect r;
        w->GetWindowRect(&r);
        dlg.ScreenToClient(&r);
        const int white = img.CountColour(r, RGB(255, 255, 255));
        EXPECT_GT(white, 0) << "the mark shows";
        EXPECT_LT(white, r.Width() * r.Height() / 4) << "white mark on the background, not a white box";
    }
}

// As the screen shows them, each window painted by its own paints (no picture of the whole
// window taken first, which would paint the window under its buttons too): the clear corners of
// the login button, and of the new background's minimise and close buttons, show the background
// picture under them, idle and hovered, in both looks; not the white a child window starts with.
TEST_F(LoginWindowRender, ButtonCornersShowTheBackgroundAsTheScreenPaintsThem) {
    using namespace platform::testinput;
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::filesystem::copy(bin / "img", dir.path() / "img",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    for (int background : {0, 1}) {
        SCOPED_TRACE("background " + std::to_string(background));
        CDlgLogin& dlg = Make(true, background);
        ASSERT_TRUE(dlg.GetSafeHwnd());
        CBitmap back;
        ASSERT_TRUE(back.LoadFromFile(CString((dir.path() / "img" / (background ? "new_login_bk.bmp" : "login-bk.bmp")).string())));
        CDC picture;
        ASSERT_TRUE(picture.CreateCompatibleDC(nullptr));
        CBitmap* old = picture.SelectObject(&back);
        std::vector<CWnd*> buttons{&dlg.m_btnLogin};
        if (background) buttons.insert(buttons.end(), {&dlg.m_btnMin, &dlg.m_btnClose});
        for (bool hovered : {false, true}) {
            for (CWnd* b : buttons) {
                ASSERT_TRUE(b->GetSafeHwnd() && b->IsWindowVisible());
                if (hovered) SendMouse(b->GetSafeHwnd(), Mouse::Move, Button::None, {17, 17}, 0);
                ::UpdateWindow(dlg.GetSafeHwnd());
                ::UpdateWindow(b->GetSafeHwnd());
                platform::PumpPending();
                platform::WindowImage shown;
                ASSERT_TRUE(platform::KeptWindowImage(b->GetSafeHwnd(), shown));
                CRect r;
                b->GetWindowRect(&r);
                dlg.ScreenToClient(&r);
                for (const CPoint corner : {CPoint(0, 0), CPoint(r.Width() - 1, 0), CPoint(0, r.Height() - 1),
                                            CPoint(r.Width() - 1, r.Height() - 1)})
                    EXPECT_EQ(shown.Pixel(corner.x, corner.y), picture.GetPixel(r.left + corner.x, r.top + corner.y))
                        << "button " << b->GetDlgCtrlID() << (hovered ? " hovered" : " idle") << ", corner " << corner.x
                        << "," << corner.y;
            }
        }
        picture.SelectObject(old);
    }
}

TEST_F(LoginWindowRender, NetworkMarkOpensTheProxySettingsInBothLooks) {
    for (int background : {0, 1}) {
        SCOPED_TRACE("background " + std::to_string(background));
        CLangPublic::GetInstance()->SetLang(3);
        CDlgLogin& dlg = Make(true, background);
        ASSERT_TRUE(dlg.GetSafeHwnd());
        const CRect mark = dlg.GetNetSettingsRect();
        CRect client;
        dlg.GetClientRect(&client);
        ASSERT_FALSE(mark.IsRectEmpty());
        EXPECT_TRUE(CRect().IntersectRect(&client, &mark));
        for (int i = 0; i < CDlgLogin::kRegionCount; ++i) {
            CRect both;
            EXPECT_FALSE(both.IntersectRect(&mark, &dlg.GetRegion(i))) << "region " << i;
        }
        for (CWnd* w : {static_cast<CWnd*>(&dlg.m_btnMin), static_cast<CWnd*>(&dlg.m_btnClose)}) {
            if (!w->GetSafeHwnd()) continue;
            CRect r, both;
            w->GetWindowRect(&r);
            dlg.ScreenToClient(&r);
            EXPECT_FALSE(both.IntersectRect(&mark, &r));
        }
        CString tip;
        dlg.FitTooltip().GetText(tip, &dlg, 3);
        EXPECT_EQ(tip, LANG_TEXT(7813));
        // Not part of the caption strip that drags the window.
        CPoint centre = mark.CenterPoint();
        dlg.ClientToScreen(&centre);
        EXPECT_NE(dlg.OnNcHitTest(centre), static_cast<LRESULT>(HTCAPTION));
        // The mark is drawn: white lines over the caption band.
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        int white = 0;
        for (int y = mark.top; y < mark.bottom; ++y)
            for (int x = mark.left; x < mark.right; ++x) white += img.Pixel(x, y) == RGB(255, 255, 255);
        EXPECT_GT(white, 20);
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), LoginWindowRenderArtefact("login_netmark_" + std::to_string(background)));

        int opened = 0;
        DialogShowHook<CDlgSetWeb>::Set([&](CDlgSetWeb& settings) {
            ++opened;
            EXPECT_EQ(settings.GetParent(), &dlg);
            settings.m_comboType.SetCurSel(1);
            settings.OnSelChangeType();
            // A proxy the dialog takes: it refuses an empty address or port and stays open.
            settings.m_editAddr.SetWindowText(u"127.0.0.1");
            settings.m_editPort.SetWindowText(u"1080");
            settings.OnBtnOk();
        });
        using namespace platform::testinput;
        const POINT at{mark.CenterPoint().x, mark.CenterPoint().y};
        SendMouse(dlg.GetSafeHwnd(), Mouse::Move, Button::None, at, 0);
        SendMouse(dlg.GetSafeHwnd(), Mouse::Press, Button::Left, at, MK_LBUTTON);
        SendMouse(dlg.GetSafeHwnd(), Mouse::Release, Button::Left, at, 0);
        platform::PumpPending();
        DialogShowHook<CDlgSetWeb>::Set(nullptr);
        EXPECT_EQ(opened, 1);
        // Whether the account turns out real or demo, its login finds the proxy.
        for (bool demo : {false, true}) {
            ProxySetting p;
            p.Load(CConfig::GetEnvServerIni(demo));
            EXPECT_EQ(p.nType, 1) << "demo " << demo;
            p.SaveTo(CConfig::GetEnvServerIni(demo), 1, 0, u"", u"", u"", u"");
        }
        EXPECT_TRUE(host.starts.empty()) << "no login started by the click";
        login->DestroyWindow();
        login.reset();
    }
    CLangPublic::GetInstance()->SetLang(0);
}

// The globe lights under the pointer and goes out when the pointer moves straight onto the
// minimise button beside it, or out of the window.
TEST_F(LoginWindowRender, TheGlobeGoesOutWhenThePointerLeavesIt) {
    using namespace platform::testinput;
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::filesystem::copy(bin / "img", dir.path() / "img",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    CDlgLogin& dlg = Make(true, 1);
    ASSERT_TRUE(dlg.GetSafeHwnd() && dlg.m_btnMin.GetSafeHwnd());
    const CRect mark = dlg.GetNetSettingsRect();
    // The lit globe's plate shows in the mark's corner, outside the globe's lines.
    const auto lit = [&] {
        ::UpdateWindow(dlg.GetSafeHwnd());
        platform::PumpPending();
        platform::WindowImage shown;
        EXPECT_TRUE(platform::KeptWindowImage(dlg.GetSafeHwnd(), shown));
        return shown.Pixel(mark.left + 1, mark.top + 1) == RGB(60, 80, 120);
    };
    const POINT onGlobe{mark.CenterPoint().x, mark.CenterPoint().y};
    for (const char* away : {"the minimise button", "out of the window"}) {
        SCOPED_TRACE(away);
        SendMouse(dlg.GetSafeHwnd(), Mouse::Move, Button::None, onGlobe, 0);
        platform::PumpPending();
        ASSERT_TRUE(lit());
        if (std::string(away) == "out of the window") SendLeave(dlg.GetSafeHwnd());
        else SendMouse(dlg.m_btnMin.GetSafeHwnd(), Mouse::Move, Button::None, {5, 5}, 0);
        platform::PumpPending();
        EXPECT_FALSE(lit());
    }
}

// While a login runs the progress animation stands in the tip's place (classic: linking.gif at
// (240, 260); new: linking2.gif at the login button's left + 70, the tip's top + 6); after it,
// the window is as it was.
TEST_F(LoginWindowRender, ProgressReplacesTheTipAndDisablesTheInputs) {
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (const char* gif : {"linking.gif", "linking2.gif"}) std::filesystem::copy_file(bin / gif, dir.path() / gif);
    for (int background : {0, 1}) {
        SCOPED_TRACE("background " + std::to_string(background));
        CDlgLogin& dlg = Make(true, background);
        const CRect at = background ? CRect(CPoint(dlg.GetRegion(14).left + 70, dlg.GetRegion(15).top + 6), CSize(16, 16))
                                    : CRect(CPoint(240, 260), CSize(16, 16));
        const auto picture = [&] {
            std::vector<COLORREF> px;
            platform::WindowImage img;
            EXPECT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            for (int y = at.top; y < at.bottom; ++y)
                for (int x = at.left; x < at.right; ++x) px.push_back(img.Pixel(x, y));
            return px;
        };
        const std::vector<COLORREF> before = picture();
        dlg.SetTipText(u"x", 1);
        dlg.ShowLoginProgress(TRUE);
        EXPECT_FALSE(dlg.m_btnLogin.IsWindowEnabled());
        EXPECT_FALSE(dlg.m_comboAccount.IsWindowEnabled());
        EXPECT_FALSE(dlg.m_editPassword.IsWindowEnabled());
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        EXPECT_EQ(RedPixels(img, dlg.GetRegion(15)), 0) << "no tip while the login runs";
        // The animation shows, and its frames go on changing.
        std::vector<std::vector<COLORREF>> seen{picture()};
        EXPECT_TRUE(platform::PumpUntil(
            [&] {
                if (std::vector<COLORREF> now = picture(); now != seen.back()) seen.push_back(std::move(now));
                return seen.size() >= 3;
            },
            kEventWaitMs))
            << "the animation's rectangle changed " << seen.size() - 1 << " times";
        dlg.ShowLoginProgress(FALSE);
        EXPECT_TRUE(dlg.m_btnLogin.IsWindowEnabled());
        EXPECT_TRUE(dlg.m_editPassword.IsWindowEnabled());
        dlg.SetTipText(u"", 0);
        platform::PumpPending();
        EXPECT_EQ(picture(), before) << "nothing of the animation is left";
        // The next login shows it again.
        dlg.ShowLoginProgress(TRUE);
        const std::vector<COLORREF> again = picture();
        EXPECT_TRUE(platform::PumpUntil([&] { return picture() != again; }, kEventWaitMs));
        dlg.ShowLoginProgress(FALSE);
        login->DestroyWindow();
        login.reset();
    }
}

}  // namespace
