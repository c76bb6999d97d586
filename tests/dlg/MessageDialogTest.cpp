// The message dialogs every part of the program uses, the About dialog and the document.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>

#include "DialogTestUtil.h"
#include "DamagedFileNotices.h"
#include "TextFaults.h"
#include "AboutDlg.h"
#include "PrinterSetup.h"
#include "StockDoc.h"
#include "controls/SkinImages.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgMessage.h"
#include "dlg/ExitMarket.h"
#include "dlg/FullScreenTishi.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/LayeredWindow.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Printer.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/MessageWatch.h"
#include "platform/TextWatch.h"
#include "platform/WinApp.h"

namespace {

using dlgtest::Artefact;
using dlgtest::Press;

class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterSkinImages(); }
    void TearDown() override {
        CDlgMessage::SetShowHook(nullptr);
        CColorManager::GetInstance()->m_nSkin = 0;
        CTextRes::GetInstance()->SetLangType(LANG_CHS);
        platform::PumpPending();
    }
};

TEST_F(MessageDialogTest, ButtonsReturnTheirCodesInBothSkins) {
    struct Case {
        UINT style;
        bool second;
        int want;
    };
    const Case cases[] = {{0, false, IDOK},       {MB_YESNO, false, IDYES},   {MB_YESNO, true, IDNO},
                          {33, false, IDOK},      {33, true, IDCANCEL},       {49, true, IDCANCEL}};
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        for (const Case& c : cases) {
            bool seen = false;
            CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
                seen = true;
                EXPECT_EQ((dlg.m_btnSecond.GetStyle() & WS_VISIBLE) != 0, (c.style & MB_TYPEMASK) != MB_OK);
                if (c.style == MB_YESNO && !c.second) {
                    platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "message_white" : "message_black"));
                    // The body follows the skin and its text reads on it.
                    platform::WindowImage img;
                    EXPECT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                    const auto luma = [](COLORREF v) { return (GetRValue(v) * 299 + GetGValue(v) * 587 + GetBValue(v) * 114) / 1000; };
                    const int ground = luma(img.Pixel(12, img.height - 11));
                    if (skin == 1) EXPECT_GT(ground, 200) << "a light body on the white skin";
                    else EXPECT_LT(ground, 60) << "a dark body on the black skin";
                    // The skin's own ground (colour kind 50), under the buttons too.
                    const COLORREF kind50 = CColorManager::GetInstance()->GetColor(48);
                    EXPECT_EQ(img.Pixel(12, img.height - 11), kind50) << skin;
                    EXPECT_EQ(img.Pixel(img.width - 12, 60), kind50) << skin;
                    int ink = 0;
                    for (int y = 30; y < 50; ++y)
                        for (int x = 20; x < img.width - 20; ++x) ink += std::abs(luma(img.Pixel(x, y)) - ground) > 90;
                    EXPECT_GT(ink, 30) << "the message reads, skin " << skin;
                }
                Press(c.second ? dlg.m_btnSecond : dlg.m_btnFirst);
            });
            EXPECT_EQ(SkinMessageBox(u"Close all positions?", c.style), c.want) << skin << " " << c.style;
            EXPECT_TRUE(seen);
        }
    }
}

TEST_F(MessageDialogTest, CaptionsAndButtonTextsComeFromTheCatalogue) {
    CString caption, first, second;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        dlg.GetWindowText(caption);
        dlg.m_btnFirst.GetWindowText(first);
        dlg.m_btnSecond.GetWindowText(second);
        dlg.EndDialog(IDOK);
    });
    CTextRes::GetInstance()->SetLangType(LANG_VIE);
    SkinMessageBox(u"x", MB_OKCANCEL);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(10441));
    EXPECT_EQ(first, CTextRes::GetInstance()->LoadStringW(9230));
    EXPECT_EQ(second, CTextRes::GetInstance()->LoadStringW(9234));
    SkinMessageBoxButtons(u"x", u"Login", nullptr, u"Agree", u"Disagree");
    EXPECT_EQ(caption, CString(u"Login"));
    EXPECT_EQ(first, CString(u"Agree"));
    EXPECT_EQ(second, CString(u"Disagree"));
    SkinMessageBoxEx(u"x", u"Warning", 48);
    EXPECT_EQ(caption, CString(u"Warning"));
}

namespace {
CRect ChildRect(CWnd& parent, CWnd& child) {
    CRect rc;
    child.GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    return rc;
}

int CountOther(const platform::WindowImage& img, const CRect& r, COLORREF ground) {
    int n = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, img.height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, img.width); ++x) n += img.Pixel(x, y) != ground;
    return n;
}
}  // namespace

// Each kind of message in both skins, as the window shows it: its size for the text, the kind's
// picture in its own size with its right edge 2 pixels left of the centred text, at the body's
// top (30 pixels down), the whole window on the skin's ground, and the buttons in their places.
TEST_F(MessageDialogTest, EachKindHasItsSizePictureGroundAndButtonsInBothSkins) {
    // Wider than the box (the font's W is 8 pixels), and wider than the screen.
    const CString wide(std::u16string(90, u'W').c_str()), wider(std::u16string(140, u'W').c_str());
    struct Case {
        const char* name;
        UINT style;
        CString text;
        int lines;
        int height;
        UINT picture;
        int width;  // 0: wider than 700, as the widest line asks
    };
    const Case cases[] = {{"plain", 0, u"Close all positions?", 1, 120, 0, 700},
                          {"stop", MB_ICONHAND, u"Close all positions?", 1, 140, 501, 700},
                          {"question", MB_OKCANCEL | MB_ICONQUESTION, u"Close all positions?", 1, 140, 502, 700},
                          {"warning", MB_ICONEXCLAMATION, u"Close all positions?", 1, 140, 499, 700},
                          {"information", MB_ICONINFORMATION | MB_YESNO, u"Close all positions?", 1, 120, 0, 700},
                          {"five lines", MB_ICONEXCLAMATION, u"one\ntwo\nthree\nfour\nfive", 5, 200, 499, 700},
                          {"empty line dropped", 0, u"one\n\ntwo", 2, 140, 0, 700},
                          {"one wide line", MB_OKCANCEL, wide, 1, 120, 0, 0},
                          {"a wide line among several", 0, u"first\n" + wide, 2, 140, 0, 0},
                          {"a line wider than the screen", 0, u"first\n" + wider, 3, 160, 0, 0}};
    for (const int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        const COLORREF ground = CColorManager::GetInstance()->GetColor(48);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " skin " + std::to_string(skin));
            bool seen = false;
            CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
                seen = true;
                platform::PumpPending();
                CRect rc;
                dlg.GetClientRect(&rc);
                EXPECT_EQ(static_cast<int>(dlg.Lines().size()), c.lines);
                EXPECT_EQ(rc.Height(), c.height);
                const CRect block = dlg.TextBlock();
                if (c.width) {
                    EXPECT_EQ(rc.Width(), c.width);
                } else {
                    EXPECT_GT(block.Width(), 670);
                    // The widest line and 15 pixels each side, and room for a picture before it.
                    EXPECT_EQ(rc.Width(), block.Width() + 30 + (c.picture ? 2 * (32 + 2) : 0));
                    CRect area;
                    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
                    EXPECT_LE(rc.Width(), area.Width()) << "a line wider than the screen is broken, not cut";
                }
                EXPECT_EQ(block.left, (rc.Width() - block.Width()) / 2);
                EXPECT_EQ(block.top, 30);
                EXPECT_EQ(dlg.PictureId(), c.picture);
                platform::WindowImage img;
                ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(std::string("message_kind_") + c.name + "_" + std::to_string(skin)));
                // The skin's ground from edge to edge: no frame, no band.
                for (const CPoint p : {CPoint(0, 0), CPoint(rc.right - 1, 0), CPoint(0, rc.bottom - 1), CPoint(rc.right - 1, rc.bottom - 1),
                                       CPoint(rc.Width() / 2, 12), CPoint(4, rc.Height() / 2), CPoint(rc.right - 5, rc.Height() / 2)})
                    EXPECT_EQ(img.Pixel(p.x, p.y), ground) << p.x << "," << p.y;
                EXPECT_EQ(CountOther(img, CRect(0, 0, rc.right, 30), ground), 0) << "the body starts 30 pixels down";
                // The picture where the kind asks for one, nothing beside the text otherwise.
                const CRect beside(0, 30, block.left, rc.bottom - 40);
                if (c.picture) {
                    const CRect at = dlg.PictureRect();
                    EXPECT_EQ(at.right, block.left - 2);
                    EXPECT_EQ(at.top, 30);
                    EXPECT_EQ(at.Width(), 32) << "drawn in its own size";
                    EXPECT_EQ(at.Height(), 32);
                    EXPECT_GT(CountOther(img, at, ground), at.Width() * at.Height() / 3) << "the picture shows";
                    EXPECT_EQ(CountOther(img, beside, ground), CountOther(img, at, ground)) << "and nothing else beside the text";
                } else {
                    EXPECT_TRUE(dlg.PictureRect().IsRectEmpty());
                    EXPECT_EQ(CountOther(img, beside, ground), 0);
                }
                // A single line beside a picture stands 8 pixels down the body; otherwise a line to each 20 pixels.
                const int firstTop = c.lines == 1 && c.picture ? 38 : 30;
                EXPECT_EQ(CountOther(img, CRect(block.left, 30, block.right, firstTop), ground), 0);
                EXPECT_GT(CountOther(img, CRect(block.left, firstTop, block.right, firstTop + 16), ground), 20) << "the first line";
                // The buttons: one in the middle, or a pair either side of it.
                const int mid = rc.Width() / 2, b = rc.Height();
                if (dlg.SecondResult()) {
                    EXPECT_EQ(ChildRect(dlg, dlg.m_btnFirst), CRect(mid - 78, b - 32, mid - 5, b - 10));
                    EXPECT_EQ(ChildRect(dlg, dlg.m_btnSecond), CRect(mid + 5, b - 32, mid + 78, b - 10));
                    EXPECT_TRUE(dlg.m_btnSecond.GetStyle() & WS_VISIBLE);
                } else {
                    EXPECT_EQ(ChildRect(dlg, dlg.m_btnFirst), CRect(mid - 37, b - 32, mid + 36, b - 10));
                    EXPECT_FALSE(dlg.m_btnSecond.GetStyle() & WS_VISIBLE);
                }
                Press(dlg.m_btnFirst);
            });
            EXPECT_EQ(SkinMessageBox(c.text, c.style), c.style & MB_YESNO ? IDYES : IDOK);
            EXPECT_TRUE(seen);
        }
    }
}

// The quit question: its picture at a third of the width less 5, 40 pixels down, and the question
// beside it, on the skin's ground; OK and Return quit, Cancel, Esc and closing the window stay.
TEST_F(MessageDialogTest, TheQuitQuestionDrawsItsPictureAndQuestionAndAnswersOkOrCancel) {
    using namespace platform::testinput;
    for (const int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CUserUsageHabit::GetInstance()->m_nTheme = skin;
        const COLORREF ground = CColorManager::GetInstance()->GetColor(48);
        for (const int lang : {LANG_CHS, LANG_ENG, LANG_VIE}) {
            CTextRes::GetInstance()->SetLangType(lang);
            SCOPED_TRACE("skin " + std::to_string(skin) + " lang " + std::to_string(lang));
            bool seen = false;
            CDlgMessage::SetShowHook([&](CDlgMessage& box) {
                seen = true;
                auto& dlg = dynamic_cast<CExitMarket&>(box);
                platform::PumpPending();
                CRect rc;
                dlg.GetClientRect(&rc);
                EXPECT_EQ(rc.Height(), 132);
                EXPECT_GE(rc.Width(), 312);
                const CRect at = dlg.PictureRect();
                EXPECT_EQ(at.TopLeft(), CPoint(rc.Width() / 3 - 5, 40));
                EXPECT_EQ(at.Size(), CSize(32, 32));
                const CRect question = dlg.QuestionRect();
                EXPECT_EQ(question.TopLeft(), CPoint(at.right + 10, at.top + 6));
                EXPECT_LE(question.right, rc.right - 10) << "the question fits the window";
                platform::WindowImage img;
                ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
                platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact("exit_question_" + std::to_string(skin) + "_" + std::to_string(lang)));
                EXPECT_EQ(img.Pixel(2, 2), ground);
                EXPECT_EQ(img.Pixel(rc.right - 2, rc.bottom - 2), ground);
                EXPECT_GT(CountOther(img, at, ground), at.Width() * at.Height() / 3) << "the picture shows";
                EXPECT_GT(CountOther(img, question, ground), 30) << "the question reads";
                EXPECT_EQ(CountOther(img, CRect(0, 0, rc.right, 38), ground), 0) << "nothing above the picture";
                EXPECT_EQ(CountOther(img, CRect(0, 38, at.left, 90), ground), 0) << "nothing before the picture";
                const CRect ok = ChildRect(dlg, dlg.m_btnFirst), cancel = ChildRect(dlg, dlg.m_btnSecond);
                EXPECT_EQ(ok.Size(), CSize(75, 23));
                EXPECT_EQ(cancel.Size(), CSize(75, 23));
                EXPECT_EQ(ok.top, 99);
                EXPECT_EQ(cancel.left - ok.left, 112);
                EXPECT_TRUE(dlg.m_btnSecond.GetStyle() & WS_VISIBLE);
                dlg.EndDialog(IDOK);
            });
            CExitMarket ask(nullptr);
            EXPECT_EQ(ask.DoModal(), IDOK);
            EXPECT_TRUE(seen);
        }
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    CUserUsageHabit::GetInstance()->m_nTheme = 0;
    struct Answer {
        int act;  // 0 OK, 1 Cancel, 2 Return, 3 Esc, 4 close box, 5 Alt+F4
        int want;
    };
    for (const Answer a : {Answer{0, IDOK}, {1, IDCANCEL}, {2, IDOK}, {3, IDCANCEL}, {4, IDCANCEL}, {5, IDCANCEL}}) {
        CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
            const HWND h = dlg.GetSafeHwnd();
            switch (a.act) {
            case 0: Press(dlg.m_btnFirst); break;
            case 1: Press(dlg.m_btnSecond); break;
            case 2: TypeKey(h, VK_RETURN, u"\r"); break;
            case 3: TypeKey(h, VK_ESCAPE); break;
            case 4: CloseFromWindowSystem(h); break;
            default: TypeKey(h, VK_F1 + 3, nullptr, kAlt); break;
            }
            platform::PumpPending();
            if (dlg.ContinueModal()) dlg.EndDialog(-5);  // the act went unanswered
        });
        CExitMarket ask(nullptr);
        EXPECT_EQ(ask.DoModal(), a.want) << a.act;
    }
}

// The full-screen tip shows the question picture at the place its layout keeps for it, clear of
// the sentence.
TEST_F(MessageDialogTest, TheFullScreenTipShowsTheQuestionPicture) {
    for (const int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        const COLORREF ground = CColorManager::GetInstance()->GetColor(48);
        bool seen = false;
        CDlgMessage::SetShowHook([&](CDlgMessage& box) {
            seen = true;
            auto& tip = dynamic_cast<CFullScreenTishi&>(box);
            platform::PumpPending();
            EXPECT_EQ(tip.PictureId(), 502u);
            const CRect at = tip.PictureRect();
            EXPECT_EQ(at, CRect(28, 36, 60, 68));
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(tip.GetSafeHwnd(), img));
            platform::RenderWindowToPng(tip.GetSafeHwnd(), Artefact("fullscreen_tip_" + std::to_string(skin)));
            EXPECT_GT(CountOther(img, at, ground), at.Width() * at.Height() / 3) << "the picture shows";
            EXPECT_EQ(CountOther(img, CRect(0, 0, at.left, 100), ground), 0);
            for (CWnd* part : {static_cast<CWnd*>(&tip.m_firstHalf), static_cast<CWnd*>(&tip.m_key), static_cast<CWnd*>(&tip.m_secondHalf),
                               static_cast<CWnd*>(&tip.m_chkAlwaysRemind)}) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(&at, ChildRect(tip, *part))) << "the picture is clear of the text";
            }
            tip.EndDialog(IDCANCEL);
        });
        CFullScreenTishi tip(nullptr);
        EXPECT_EQ(tip.DoModal(), IDCANCEL);
        EXPECT_TRUE(seen);
    }
}

// The tip's sentence stands on one line in both Chinese scripts; only the Vietnamese sentence is
// laid on two, the key and the second half under the first half.
TEST_F(MessageDialogTest, TheFullScreenTipsSentenceIsOneLineInChineseAndTwoInVietnamese) {
    for (const int lang : {LANG_CHS, LANG_CHT, LANG_VIE}) {
        SCOPED_TRACE("language " + std::to_string(lang));
        CTextRes::GetInstance()->SetLangType(lang);
        CRect first, key, second;
        bool seen = false;
        CDlgMessage::SetShowHook([&](CDlgMessage& box) {
            auto* tip = dynamic_cast<CFullScreenTishi*>(&box);
            ASSERT_TRUE(tip);
            const HWND self = tip->GetSafeHwnd();
            // Once the tip has its controls.
            platform::SetMessageWatch([&, tip, self](HWND h, UINT, WPARAM, LPARAM) {
                if (h != self || seen || !tip->m_chkAlwaysRemind.GetSafeHwnd()) return;
                seen = true;
                first = ChildRect(*tip, tip->m_firstHalf);
                key = ChildRect(*tip, tip->m_key);
                second = ChildRect(*tip, tip->m_secondHalf);
                platform::RenderWindowToPng(self, Artefact("fullscreen_tip_lang" + std::to_string(lang)));
                tip->EndDialog(IDCANCEL);
            });
        });
        CFullScreenTishi tip(nullptr);
        tip.DoModal();
        platform::SetMessageWatch(nullptr);
        ASSERT_TRUE(seen);
        EXPECT_EQ(key.top, second.top);
        if (lang == LANG_VIE) {
            EXPECT_GT(key.top, first.top) << "the key on the second line";
            EXPECT_EQ(key.left, first.left);
        } else {
            EXPECT_EQ(key.top, first.top) << "one line";
            EXPECT_GE(key.left, first.right);
            EXPECT_GE(second.left, key.right);
        }
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

// Closing the box (its close box or Alt+F4) is an answer of its own, 8, that no caller takes for
// OK or Yes; Esc answers as the second button (Cancel 2, No), or 2 in a box with one button.
TEST_F(MessageDialogTest, ClosingAnswersEightEscapeTheSecondButtonAndReturnTheFirst) {
    using namespace platform::testinput;
    enum Act { kCloseBox, kAltF4, kEscape, kReturn };
    struct Case {
        Act act;
        UINT style;
        int want;
    };
    const Case cases[] = {{kCloseBox, 0, 8},          {kCloseBox, MB_OKCANCEL, 8}, {kCloseBox, MB_YESNO, 8},
                          {kAltF4, 0, 8},             {kAltF4, MB_OKCANCEL, 8},    {kAltF4, MB_YESNO | MB_ICONQUESTION, 8},
                          {kEscape, 0, IDCANCEL},     {kEscape, MB_OKCANCEL, IDCANCEL}, {kEscape, MB_YESNO, IDNO},
                          {kReturn, 0, IDOK},         {kReturn, MB_OKCANCEL, IDOK},     {kReturn, MB_YESNO, IDYES}};
    for (const Case& c : cases) {
        CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
            const HWND h = dlg.GetSafeHwnd();
            switch (c.act) {
            case kCloseBox: CloseFromWindowSystem(h); break;
            case kAltF4: TypeKey(h, VK_F1 + 3, nullptr, kAlt); break;
            case kEscape: TypeKey(h, VK_ESCAPE); break;
            case kReturn: TypeKey(h, VK_RETURN, u"\r"); break;
            }
            platform::PumpPending();
            if (dlg.ContinueModal()) dlg.EndDialog(-5);  // the act went unanswered
        });
        EXPECT_EQ(SkinMessageBox(u"Close all positions?", c.style), c.want) << c.act << " style " << c.style;
    }
}

TEST_F(MessageDialogTest, WithoutAnyoneToAnswerTheDefaultButtonIsTaken) {
    EXPECT_EQ(SkinMessageBox(u"x", MB_YESNO), IDYES);
    EXPECT_EQ(SkinMessageBox(u"x", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST_F(MessageDialogTest, OleErrorTextIsTheProgramString) {
    CString text;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        text = dlg.m_strText;
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(ShowOleInitError(), IDOK);
    EXPECT_TRUE(text.Find(u"OLE initialization failed.") == 0) << platform::Utf16ToUtf8(text.GetString());
}

TEST_F(MessageDialogTest, ReLoginGoesToTheMainWindowWhenThereIsOne) {
    ShowReLoginDialog(u"kicked");  // no main window: nothing happens
    CString got;
    SetReLoginHandler([&](const CString& r) { got = r; });
    ShowReLoginDialog(u"kicked");
    SetReLoginHandler(nullptr);
    EXPECT_EQ(got, CString(u"kicked"));
}

TEST_F(MessageDialogTest, AboutShowsVersionOneOneOneWithoutConfiguration) {
    platform::SetAppDirOverride(u"/nonexistent-kvz3/");
    EXPECT_EQ(CAboutDlg::VersionLine(), CString(u"version：1.1.1"));
    platform::SetAppDirOverride(CString());
    // The white skin: in the black skin's table colours 50 and 91 are the same grey.
    CColorManager::GetInstance()->m_nSkin = 1;
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(100u, nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindow(dlg.m_btnClose.GetSafeHwnd()));
    platform::WindowImage img;
    ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
    EXPECT_EQ(img.Pixel(5, img.height - 5), CColorManager::GetInstance()->GetColor(50));
    EXPECT_EQ(dlg.m_strLine1.Left(8), CString(u"version："));
    int ink = 0;
    for (int y = 20; y < 45; ++y)
        for (int x = 62; x < 212; ++x) ink += img.Pixel(x, y) != CColorManager::GetInstance()->GetColor(50);
    EXPECT_GT(ink, 20) << "the version line";
    platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact("about"));
    Press(dlg.m_btnClose);
    platform::PumpPending();
}

// The version shows in both skins, though the black skin's text colour is its background colour.
TEST_F(MessageDialogTest, AboutVersionShowsInBothSkins) {
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        CColorManager::GetInstance()->m_nSkin = skin;
        CAboutDlg dlg;
        ASSERT_TRUE(dlg.Create(100u, nullptr));
        dlg.ShowWindow(SW_SHOW);
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
        const COLORREF back = CColorManager::GetInstance()->GetColor(50);
        int ink = 0;
        for (int y = 20; y < 45; ++y)
            for (int x = 62; x < 212; ++x) ink += img.Pixel(x, y) != back;
        EXPECT_GT(ink, 20) << "the version line";
        // A captionless box over a main window of the same dark: its edge has to show.
        auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
        for (const CPoint p : {CPoint(0, img.height / 2), CPoint(img.width / 2, img.height - 1), CPoint(img.width - 1, img.height / 2)})
            EXPECT_GE(std::abs(luma(img.Pixel(p.x, p.y)) - luma(back)), 60) << p.x << "," << p.y;
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "about_white" : "about_black"));
        dlg.DestroyWindow();
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

// The About box keeps the title bar of its layout, with the configuration's "about-tip" as its
// caption: the user drags the box by it.
TEST_F(MessageDialogTest, AboutShowsItsCaptionOnATitleBar) {
    CAboutDlg dlg;
    ASSERT_TRUE(dlg.Create(100u, nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.GetStyle() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, CClientConfig::GetText(TEXT_ABOUT_TIP));
    dlg.DestroyWindow();
}

TEST_F(MessageDialogTest, DocumentBuildsTheIndicatorImageList) {
    CStockDoc doc;
    EXPECT_EQ(CStockDoc::SharedImageList().GetImageCount(), 4);
}

TEST_F(MessageDialogTest, PrinterSetupWithoutADefaultPrinterOnlyTellsTheUser) {
    CString shown;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        shown = dlg.m_strText;
        dlg.EndDialog(IDOK);
    });
    platform::SetPrinterSetupHook(IDOK);
    platform::SetDefaultPrinterOverride(false);
    int start = 7;
    EXPECT_FALSE(OnFilePrintSetup(nullptr, &start));
    EXPECT_EQ(shown, CTextRes::GetInstance()->LoadStringW(18828));
    EXPECT_EQ(start, 7);
    platform::SetDefaultPrinterOverride(true);
    shown.Empty();
    CWnd logo;
    ASSERT_TRUE(logo.CreateEx(0, u"KvzLogo", u"", WS_POPUP, CRect(0, 0, 50, 205), nullptr, 0));
    EXPECT_TRUE(OnFilePrintSetup(&logo, &start));
    EXPECT_TRUE(shown.IsEmpty());
    CRect rc;
    logo.GetWindowRect(&rc);
    EXPECT_EQ(start, LogoAnimationStart(rc.bottom));
    platform::SetDefaultPrinterOverride(std::nullopt);
    platform::SetPrinterSetupHook(std::nullopt);
    EXPECT_EQ(LogoAnimationStart(205), -20);
    EXPECT_EQ(LogoAnimationStart(3), 0);
    logo.DestroyWindow();
}

// A plain top-level window standing for the main window.
class MainStandIn : public CWnd {
public:
    MainStandIn() {
        CreateEx(0, u"KvzHost", u"main", WS_POPUP, CRect(0, 0, 1000, 700), nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~MainStandIn() override { DestroyWindow(); }
};

// Where a top-level window stands among the others (0: the bottom).
int StackingOf(HWND h) {
    int at = -1, i = 0;
    EnumWindows([&](HWND w) {
        if (w == h) at = i;
        ++i;
        return TRUE;
    });
    return at;
}

// The damaged-files notice, long and with its paths, as the program shows it after the login:
// every word of it shows (nothing cut with "..." or left out), and it stands above the main window
// even when no window was active as it came (a display without a window manager activates none
// once the login window has gone), also once the main window is brought forward again.
TEST_F(MessageDialogTest, ALongMessageShowsWholeAboveTheMainWindow) {
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    MainStandIn main;
    AfxGetApp()->m_pMainWnd = &main;
    const CString folder = u"/home/nguoidung/.local/share/kvz3/UserData/86000001/";
    for (const int lang : {LANG_VIE, LANG_CHS, LANG_ENG}) {
        SCOPED_TRACE(lang);
        CTextRes::GetInstance()->SetLangType(lang);
        {
            // The window that was active goes, and nothing takes the activation.
            MainStandIn login;
            login.SetForegroundWindow();
            login.ShowWindow(SW_HIDE);
        }
        platform::PumpPending();
        platform::ResetDamagedNotes();
        CDamagedFileNotices::Install();
        const CString formula = folder + u"formular.dat", db = folder + u"userconfig.db";
        platform::ReportDamaged({formula, CString(), formula + u".damaged-20261216-215617", false});
        platform::ReportDamaged({db, CString(), db + u".damaged-20261216-215617", false});
        platform::ReportDamaged({folder + u"setting.ini", CString(), CString(), true});
        std::u16string drawn, asked;
        bool seen = false, ownedAbove = false, aboveAfterRaise = false;
        std::vector<std::string> faults;
        CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
            // Looked at once it stands on the screen, inside its modal loop.
            platform::PostToUiThread([&] {
                seen = true;
                const HWND box = dlg.GetSafeHwnd();
                asked = dlg.m_strText.str();
                platform::TextWatch watch;
                platform::RenderWindowToPng(box, Artefact("message_long_" + std::to_string(lang)));
                const std::vector<platform::DrawnLine> lines = watch.Take();
                for (const platform::DrawnLine& line : lines) drawn += line.text;
                faults = kvz3test::TextFaults(lines);
                ownedAbove = dlg.IsWindowVisible() && ::GetWindow(box, GW_OWNER) == main.GetSafeHwnd() &&
                             StackingOf(box) > StackingOf(main.GetSafeHwnd());
                main.SetForegroundWindow();
                aboveAfterRaise = StackingOf(box) > StackingOf(main.GetSafeHwnd());
                Press(dlg.m_btnFirst);
            });
        });
        CDamagedFileNotices::SessionReady();
        platform::PumpPending();
        CDamagedFileNotices::Uninstall();
        ASSERT_TRUE(seen);
        EXPECT_EQ(faults, std::vector<std::string>{});
        // Every word, in its order: the lines drawn are the text less its line breaks and blanks.
        const auto squeezed = [](std::u16string s) {
            std::erase_if(s, [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; });
            return s;
        };
        EXPECT_NE(squeezed(drawn).find(squeezed(asked)), std::u16string::npos) << "drawn: " << kvz3test::U8(drawn);
        EXPECT_NE(asked.find(u"formular.dat.damaged-20261216-215617"), std::u16string::npos);
        EXPECT_TRUE(ownedAbove) << "the box belongs to the main window and stands above it";
        EXPECT_TRUE(aboveAfterRaise) << "the main window brought forward keeps the box above it";
    }
    AfxGetApp()->m_pMainWnd = savedMain;
}

// The notices of files damaged or not written stand above the window they are told over, for the
// window system too: a window manager keeps a box above only the window it is told the box is
// transient for. (Told as a plain window, the damaged formula file's notice went behind the main
// window after one click on it, and a drawn line's no-space notice opened beneath it.) The window
// is held while the notice shows.
TEST_F(MessageDialogTest, NoticesOfDamagedAndUnwrittenFilesStandAboveTheirWindowForTheWindowSystem) {
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    MainStandIn main;
    AfxGetApp()->m_pMainWnd = &main;
    main.SetForegroundWindow();
    const CString folder = u"/home/nguoidung/.local/share/kvz3/UserData/86000001/";
    struct Case {
        const char* what;
        std::function<void()> report;
    };
    const Case cases[] = {
        {"the formula file damaged",
         [&] {
             const CString formula = folder + u"formular.dat";
             platform::ReportDamaged({formula, CString(), formula + u".damaged-20261216-215617", false});
         }},
        {"a drawn line not written: no space", [&] { platform::ReportWriteFailed(folder + u"line/XAUUSD.dat", ENOSPC); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ResetDamagedNotes();
        CDamagedFileNotices::Install();
        c.report();
        bool seen = false, held = false;
        HWND owner = nullptr, transientFor = nullptr;
        CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
            platform::PostToUiThread([&] {
                seen = true;
                const HWND box = dlg.GetSafeHwnd();
                owner = ::GetWindow(box, GW_OWNER);
                transientFor = platform::testinput::TransientParentOf(box);
                held = !main.IsWindowEnabled();
                Press(dlg.m_btnFirst);
            });
        });
        CDamagedFileNotices::SessionReady();
        platform::PumpPending();
        CDamagedFileNotices::Uninstall();
        ASSERT_TRUE(seen);
        EXPECT_EQ(owner, main.GetSafeHwnd());
        EXPECT_EQ(transientFor, main.GetSafeHwnd()) << "the window system keeps the notice above the main window";
        EXPECT_TRUE(held);
        EXPECT_TRUE(main.IsWindowEnabled());
    }
    platform::ResetDamagedNotes();
    AfxGetApp()->m_pMainWnd = savedMain;
}

}  // namespace
