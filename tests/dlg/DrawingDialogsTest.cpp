// The drawing tools' dialogs: the Text tool's input, the line attributes and the floating palette,
// driven the way a person would use them.
#include <gtest/gtest.h>

#include "DialogTestUtil.h"
#include "EventWait.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgDrawTool.h"
#include "dlg/DlgDrawlineProprety.h"
#include "dlg/InputText.h"
#include "lang/TextRes.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

using namespace platform::testinput;

// Drives the drawing dialogs and the tool palette with simulated clicks and keys, then checks what
// they hand back. For a modal dialog a test sets a DialogShowHook, which acts on the open dialog
// while DoModal runs and must end by clicking a button that closes it; results are read from the
// dialog object afterwards. The palette is modeless, so those tests create a host window and read
// the commands posted to it. Hooks, skin and language are shared by the whole process, so they
// have to be put back after use.
void ClickAt(CWnd& button) { SendClick(button.GetSafeHwnd(), POINT{5, 5}); }

class DrawingDialogs : public ::testing::Test {
protected:
    // Hooks left behind would act on the dialogs of the next test, and some refer to locals that
    // are gone by then. Pumping last clears messages still queued from this test.
    void TearDown() override {
        DialogShowHook<CInputText>::Set(nullptr);
        DialogShowHook<CDlgDrawlineProprety>::Set(nullptr);
        platform::SetCommonDialogHook(nullptr);
        CConfig::GetInstance()->m_nSkin = 0;
        CColorManager::GetInstance()->m_nSkin = 0;
        platform::PumpPending();
    }
};

TEST_F(DrawingDialogs, TextInputTakesTextFontAndColour) {
    // Stands in for the user's choice in the font dialog; any other common dialog is declined with
    // false. The copy runs to std::end, so the terminating zero of the face name goes with it.
    platform::SetCommonDialogHook([](platform::CommonDialogRequest& r) {
        if (r.kind != platform::CommonDialogKind::Font) return false;
        r.font.lfHeight = -20;
        const char16_t face[] = u"Noto Sans";
        std::copy(std::begin(face), std::end(face), r.font.lfFaceName);
        r.colour = RGB(0, 200, 0);
        return true;
    });
    DialogShowHook<CInputText>::Set([](CInputText& d) {
        d.m_edit.SetWindowText(u"support 2000");
        ClickAt(d.m_btnFont);
        ClickAt(d.m_btnOk);
    });
    CInputText dlg;
    // A start value different from the hook's -20, so the check after OK proves that the chosen
    // font came back.
    dlg.m_logfont.lfHeight = -12;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strText, CString(u"support 2000"));
    EXPECT_EQ(dlg.m_logfont.lfHeight, -20);
    EXPECT_EQ(CString(dlg.m_logfont.lfFaceName), CString(u"Noto Sans"));
    EXPECT_EQ(dlg.m_color, RGB(0, 200, 0));
    // Cancel after choosing a font: the caller gets IDCANCEL and keeps its own font.
    DialogShowHook<CInputText>::Set([](CInputText& d) {
        ClickAt(d.m_btnFont);
        ClickAt(d.m_btnCancel);
    });
    CInputText again;
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}

// The text prompt wears the skin's dialog face in both skins, as the line attributes do.
TEST_F(DrawingDialogs, TextInputFollowsTheSkin) {
    for (int skin : {0, 1}) {
        CConfig::GetInstance()->m_nSkin = skin;
        CColorManager::GetInstance()->m_nSkin = skin;
        COLORREF face = 0;
        DialogShowHook<CInputText>::Set([&](CInputText& d) {
            platform::PumpPending();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(d.GetSafeHwnd(), img));
            // Between the font and OK buttons, below the field.
            CRect font;
            d.m_btnFont.GetWindowRect(&font);
            CRect win;
            d.GetWindowRect(&win);
            // Window rectangles are in screen coordinates while the picture starts at the dialog's
            // own corner, hence the subtraction. The sample lies 10 pixels right of the font
            // button and must hit bare background; moving the buttons can put it on a control.
            face = img.Pixel(font.right + 10 - win.left, font.top + 5 - win.top);
            platform::RenderWindowToPng(d.GetSafeHwnd(), dlgtest::Artefact(skin ? "text_input_white" : "text_input_black"));
            ClickAt(d.m_btnCancel);
        });
        CInputText dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(face, CColorManager::GetInstance()->GetColor(48)) << "skin " << skin;
    }
}

TEST_F(DrawingDialogs, AttributeTimesFollowThePeriod) {
    // The day start is passed in and the time of day is added in seconds: 13:45:30 is 49530, so
    // period 5 gives 1704116730, period 1 drops the 30 seconds, and period 38 keeps just the 46800
    // of the full hours.
    const std::int64_t midnight = 1704067200;
    struct Case {
        int period;
        std::int64_t want;
    } cases[] = {
        {38, midnight + 13 * 3600},            // 4-hour chart: 13:45 becomes 13:00
        {1, midnight + 13 * 3600 + 45 * 60},   // minute chart: seconds dropped
        {5, midnight + 13 * 3600 + 45 * 60 + 30},
    };
    for (const Case& c : cases) EXPECT_EQ(CDlgDrawlineProprety::ComposeTime(midnight, 13, 45, 30, c.period), c.want) << c.period;
    // Without a digit count the surplus decimals are cut, as rounding at the seventh would end in
    // 568, and 2001.5 gets no padding. With a digit count the price is rounded and filled with
    // zeros, as in 1.08500.
    EXPECT_EQ(CDlgDrawlineProprety::FormatPrice(1234.123456789), CString(u"1234.1234567"));
    EXPECT_EQ(CDlgDrawlineProprety::FormatPrice(2001.5), CString(u"2001.5"));
    // With the product's digits the float noise of a stored anchor does not show.
    EXPECT_EQ(CDlgDrawlineProprety::FormatPrice(2265.5595703125, 2), CString(u"2265.56"));
    EXPECT_EQ(CDlgDrawlineProprety::FormatPrice(1.0850000381469727, 5), CString(u"1.08500"));
    EXPECT_EQ(CDlgDrawlineProprety::FormatPrice(2001.5, 0), CString(u"2002"));
    std::int64_t t = 0;
    // The first date has the right form but names a day that does not exist; the second lacks the
    // dashes. Hour 24 is likewise out of range.
    EXPECT_FALSE(CDlgDrawlineProprety::ParseDate(u"2024-02-30", &t));
    EXPECT_FALSE(CDlgDrawlineProprety::ParseDate(u"20240101", &t));
    int h = 0, m = 0, s = 0;
    EXPECT_FALSE(CDlgDrawlineProprety::ParseTimeOfDay(u"24:00", &h, &m, &s));
    // Period 5 locks the time fields although ComposeTime keeps seconds for it, so the anchor's
    // time of day is preserved when only the date is edited.
    EXPECT_TRUE(CDlgDrawlineProprety::DisablesTimeOfDay(5));
    EXPECT_FALSE(CDlgDrawlineProprety::DisablesTimeOfDay(38));
}

TEST_F(DrawingDialogs, AttributesOfAOneAnchorLineAndTheirReturn) {
    std::tm p{};
    p.tm_year = 124;
    p.tm_mon = 0;
    p.tm_mday = 3;
    p.tm_hour = 8;
    // Lets mktime work out daylight saving itself. The anchor is 08:00 local time on 3 January
    // 2024, and the dialog must read and write it as local time too for the two-day difference to
    // come out exactly.
    p.tm_isdst = -1;
    const std::int64_t begin = std::mktime(&p);
    bool secondHidden = false;
    CString shownPrice;
    DialogShowHook<CDlgDrawlineProprety>::Set([&](CDlgDrawlineProprety& d) {
        // A horizontal line has one anchor, so the second price field must be hidden while the
        // first shows. Both this and the price text are read before the edits below change the
        // dialog.
        secondHidden = !(d.m_price[1].GetStyle() & WS_VISIBLE) && (d.m_price[0].GetStyle() & WS_VISIBLE);
        d.m_price[0].GetWindowText(shownPrice);
        d.m_price[0].SetWindowText(u"not a price");
        ClickAt(d.m_btnOk);  // refused: the dialog stays
        d.m_price[0].SetWindowText(u"2050.25");
        d.m_date[0].SetWindowText(u"2024-01-05");
        ClickAt(d.m_btnOk);
    });
    // The return value alone would not show that the first OK was refused; the price 2050.25 does,
    // because it is typed only after that click.
    CDlgDrawlineProprety dlg;
    dlg.m_nLineType = 1;  // horizontal line
    dlg.m_nPeriod = 5;
    dlg.m_tBegin = begin;
    dlg.m_dBeginPrice = 2265.5595703125;  // a float anchor price
    dlg.m_nDigits = 2;
    // The refusal's message box is answered at once.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(secondHidden);
    EXPECT_EQ(shownPrice, CString(u"2265.56"));
    EXPECT_DOUBLE_EQ(dlg.m_dBeginPrice, 2050.25);
    EXPECT_EQ(dlg.m_tBegin, begin + 2 * 86400) << "same time of day, two days later";
}

// A value the attributes refuse keeps the dialog open with the data exchange's message, not the
// dialog's own title: a price that is no number, a date that is none. Typed with the keyboard.
TEST_F(DrawingDialogs, ARefusedAttributeKeepsTheDialogOpenAndSaysWhy) {
    const int savedLang = CTextRes::GetInstance()->GetLangType();
    // The language has to be set before SetDataExchangePrompts, which then takes up the English
    // wording compared below. The same pair of calls in the same order restores the previous
    // language at the end.
    CTextRes::GetInstance()->SetLangType(2);
    SetDataExchangePrompts();
    std::vector<std::string> told;
    // Answers the message box at once, so the hook is not left waiting on it, and keeps the text
    // in the order shown.
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        told.push_back(platform::Utf16ToUtf8(r.text.view()));
        return IDOK;
    });
    std::vector<bool> stayed;
    DialogShowHook<CDlgDrawlineProprety>::Set([&](CDlgDrawlineProprety& d) {
        // Selecting the whole text first makes the typed characters replace the old value instead
        // of being inserted into it.
        auto retype = [](CEdit& e, const char16_t* text) {
            e.SetFocus();
            e.SendMessage(EM_SETSEL, 0, -1);
            TypeText(e.GetSafeHwnd(), text);
            platform::PumpPending();
        };
        // Starts with digits on purpose: a parser that stopped at the letter would accept 12.
        retype(d.m_price[0], u"12a");
        ClickAt(d.m_btnOk);
        platform::PumpPending();
        // ContinueModal stays true until something ends the modal loop, so true here means the
        // click on OK did not close the dialog.
        stayed.push_back(d.ContinueModal() != FALSE);
        // The price is made valid again first, so the next OK can fail only on month 13 and the
        // second message must be the one about the date.
        retype(d.m_price[0], u"2050.25");
        retype(d.m_date[0], u"2024-13-05");
        ClickAt(d.m_btnOk);
        platform::PumpPending();
        stayed.push_back(d.ContinueModal() != FALSE);
        retype(d.m_date[0], u"2024-01-05");
        ClickAt(d.m_btnOk);
    });
    CDlgDrawlineProprety dlg;
    dlg.m_nLineType = 1;  // horizontal line
    dlg.m_nPeriod = 5;
    dlg.m_tBegin = 1704067200;
    dlg.m_dBeginPrice = 2001.5;
    dlg.m_nDigits = 2;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    DialogShowHook<CDlgDrawlineProprety>::Set(nullptr);
    platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(stayed, (std::vector<bool>{true, true}));
    EXPECT_EQ(told, (std::vector<std::string>{"Please enter a number.", "Please enter a valid date and/or time."}));
    EXPECT_DOUBLE_EQ(dlg.m_dBeginPrice, 2050.25);
    CTextRes::GetInstance()->SetLangType(savedLang);
    SetDataExchangePrompts();
}

// OK with the prices left as shown keeps each anchor's price as placed (between two price steps,
// or with more decimals than the edit shows); a price typed over is taken as typed.
TEST_F(DrawingDialogs, AttributesKeepAnAnchorPriceLeftAsShown) {
    // At two digits the fields show 2265.56 and 2270.00. Reading those texts back would move both
    // anchors, so an untouched field has to return the stored number. In the second case just the
    // end price changes, to 2270.5.
    struct Case {
        const char* name;
        const char16_t* typedEnd;  // null: left as shown
        double begin, end, wantBegin, wantEnd;
    } cases[] = {
        {"both left", nullptr, 2265.5595703125, 2270.004, 2265.5595703125, 2270.004},
        {"second typed", u"2270.50", 2265.5595703125, 2270.004, 2265.5595703125, 2270.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogShowHook<CDlgDrawlineProprety>::Set([&](CDlgDrawlineProprety& d) {
            if (c.typedEnd) d.m_price[1].SetWindowText(c.typedEnd);
            ClickAt(d.m_btnOk);
        });
        CDlgDrawlineProprety dlg;
        dlg.m_nLineType = 5;  // a two-anchor line
        dlg.m_nPeriod = 5;
        dlg.m_tBegin = 1704067200;
        dlg.m_tEnd = 1704067200 + 86400;
        dlg.m_dBeginPrice = c.begin;
        dlg.m_dEndPrice = c.end;
        dlg.m_nDigits = 2;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // Compared exactly and without tolerance, because even a shift of 0.0005 would mean the
        // price went through its displayed text.
        EXPECT_EQ(dlg.m_dBeginPrice, c.wantBegin);
        EXPECT_EQ(dlg.m_dEndPrice, c.wantEnd);
        EXPECT_EQ(dlg.m_tEnd, 1704067200 + 86400);
    }
    DialogShowHook<CDlgDrawlineProprety>::Set(nullptr);
}

TEST_F(DrawingDialogs, AttributeLabelsOfATwoAnchorLineStandClearOfTheControls) {
    std::vector<std::pair<CString, CRect>> controls;
    CRect client;
    DialogShowHook<CDlgDrawlineProprety>::Set([&](CDlgDrawlineProprety& d) {
        d.GetClientRect(&client);
        // Converts to client coordinates, the system LabelRect uses, and leaves hidden controls
        // out. For a two-anchor line all nine must be collected: three fields for each anchor and
        // three buttons. A smaller count would mean that some overlaps go unchecked.
        auto add = [&](const char16_t* name, CWnd& w) {
            CRect r;
            w.GetWindowRect(&r);
            d.ScreenToClient(&r);
            if (w.GetStyle() & WS_VISIBLE) controls.emplace_back(CString(name), r);
        };
        for (int i = 0; i < 2; ++i) {
            add(u"date", d.m_date[i]);
            add(u"time", d.m_time[i]);
            add(u"price", d.m_price[i]);
        }
        add(u"colour", d.m_btnColour);
        add(u"ok", d.m_btnOk);
        add(u"cancel", d.m_btnCancel);
        ClickAt(d.m_btnCancel);
    });
    CDlgDrawlineProprety dlg;
    dlg.m_nLineType = 4;  // two anchors
    dlg.m_nPeriod = 5;
    dlg.m_tBegin = 1704268800;
    dlg.m_tEnd = 1704441600;
    dlg.m_dBeginPrice = 2050;
    dlg.m_dEndPrice = 2060;
    dlg.m_nDigits = 2;
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(controls.size(), 9u);
    std::vector<CRect> labels;
    for (int anchor = 0; anchor < 2; ++anchor)
        for (int label = 0; label < 3; ++label) labels.push_back(CDlgDrawlineProprety::LabelRect(anchor, label));
    // Each of the six labels must lie inside the client area, clear of the nine controls and clear
    // of the other labels. The inner loop starts at i + 1, so each pair is compared once.
    // Rectangles that merely touch do not count as overlapping, since right and bottom are
    // exclusive.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(labels[i].left >= client.left && labels[i].top >= client.top && labels[i].right <= client.right &&
                    labels[i].bottom <= client.bottom)
            << "label " << i << " leaves the dialog";
        for (const auto& [name, r] : controls) {
            CRect both;
            EXPECT_FALSE(both.IntersectRect(&labels[i], &r)) << "label " << i << " lies under the " << platform::Utf16ToUtf8(name.GetString());
        }
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            CRect both;
            EXPECT_FALSE(both.IntersectRect(&labels[i], &labels[j])) << "labels " << i << " and " << j;
        }
    }
}

TEST_F(DrawingDialogs, PaletteButtonsPostTheirCommands) {
    RegisterSkinImages();
    // The palette posts its commands to this host window. It is never shown, which does not matter
    // for posted messages.
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, u"KvzPaletteHost", u"view", WS_POPUP, CRect(0, 0, 500, 300), nullptr, 0));
    CDlgDrawTool palette;
    ASSERT_TRUE(palette.CreatePalette(&view));
    auto click = [&](int group, int position) {
        const RECT r = CDlgDrawTool::ButtonRect(group, position);
        SendClick(palette.GetSafeHwnd(), POINT{r.left + 5, r.top + 5});
    };
    // Takes WM_COMMAND alone out of the host's queue and removes what it finds, so each call
    // returns just the commands posted since the one before.
    auto posted = [&]() {
        std::vector<UINT> ids;
        MSG msg{};
        while (::PeekMessage(&msg, view.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(LOWORD(msg.wParam));
        return ids;
    };
    // ToolIndex turns group and position into one running number, while m_nSelIndex below holds
    // the position: the calendar is tool 20 but is selected as 11.
    EXPECT_EQ(CDlgDrawTool::ToolIndex(0, 1), 1);
    EXPECT_EQ(CDlgDrawTool::ToolIndex(1, 11), 20);
    EXPECT_EQ(CDlgDrawTool::ToolIndex(2, 3), 19);
    EXPECT_EQ(CDlgDrawTool::ToolIndex(5, 0), 0);
    click(0, 1);  // segment
    EXPECT_EQ(posted(), (std::vector<UINT>{700}));
    click(0, 1);  // the pressed button again: nothing
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(palette.m_nSelGroup, 0);
    palette.ResetToolButton();
    EXPECT_EQ(palette.m_nSelIndex, -1);
    // Calendar: three clicks post three commands; pressed, released, pressed.
    CDlgDrawTool::s_nCalendarClicks = 0;
    std::vector<int> pressed;
    for (int i = 0; i < 3; ++i) {
        click(1, 11);
        pressed.push_back(palette.m_nSelIndex);
    }
    EXPECT_EQ(posted(), (std::vector<UINT>{719, 719, 719}));
    EXPECT_EQ(pressed, (std::vector<int>{11, -1, 11}));
    // Delete all lines never stays pressed.
    click(0, 9);
    EXPECT_EQ(posted(), (std::vector<UINT>{729}));
    EXPECT_EQ(palette.m_nSelIndex, -1);
    // Pictures and skin colours.
    for (int skin : {0, 1}) {
        CConfig::GetInstance()->m_nSkin = skin;
        palette.ApplyTheme();
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(palette.GetSafeHwnd(), img));
        EXPECT_EQ(img.Pixel(200, 74), skin ? 0xFFFFFFu : 0x201B13u) << skin;
        EXPECT_EQ(img.Pixel(130, 40), skin ? 0xCCC6BBu : 0x554938u) << "separator, skin " << skin;
        const RECT b = CDlgDrawTool::ButtonRect(0, 3);  // horizontal line picture
        // Counts the pixels in one row of the button that differ from the background sampled at
        // (200, 74). More than 8 means a picture was really drawn, without tying the test to its
        // exact look.
        int drawn = 0;
        for (int x = b.left; x < b.right; ++x) drawn += img.Pixel(x, b.top + 10) != img.Pixel(200, 74);
        EXPECT_GT(drawn, 8) << "the picture of the horizontal line, skin " << skin;
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/dlg";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(palette.GetSafeHwnd(), folder + (skin ? "/draw-palette-white.png" : "/draw-palette-black.png"));
    }
    // The palette goes before the window it was created on, so it never refers to a destroyed
    // host.
    palette.DestroyWindow();
    view.DestroyWindow();
}

// Resting the mouse on a palette button shows the tool's name as a tip, in the current language;
// a press hides it.
TEST_F(DrawingDialogs, PaletteButtonsShowTheirNamesAsTips) {
    RegisterSkinImages();
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, u"KvzPaletteHost", u"view", WS_POPUP, CRect(0, 0, 500, 300), nullptr, 0));
    CDlgDrawTool palette;
    ASSERT_TRUE(palette.CreatePalette(&view));
    palette.ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(palette.m_tips.GetSafeHwnd());
    // Shortens the rest needed before a tip appears to 10 ms, so the wait below normally ends
    // quickly and the timeout matters only on failure.
    palette.m_tips.SetDelayTime(TTDT_INITIAL, 10);
    const int saved = CTextRes::GetInstance()->GetLangType();
    struct Case {
        int lang;
        int group, position;
    };
    for (const Case& c : {Case{2, 0, 1}, Case{3, 1, 0}, Case{3, 2, 3}}) {
        SCOPED_TRACE(c.lang);
        CTextRes::GetInstance()->SetLangType(c.lang);
        // Called after the language switch so that the tips take up the new names; LANG_TEXT in
        // the comparison below looks up the same language.
        palette.UpdateLanguage();
        const RECT r = CDlgDrawTool::ButtonRect(c.group, c.position);
        SendMouse(palette.GetSafeHwnd(), Mouse::Move, Button::None, POINT{r.left + 4, r.top + 4});
        SendMouse(palette.GetSafeHwnd(), Mouse::Move, Button::None, POINT{r.left + 6, r.top + 6});
        ASSERT_TRUE(platform::PumpUntil([&] { return palette.m_tips.IsWindowVisible() != FALSE; }, kEventWaitMs));
        TOOLINFO ti{};
        ASSERT_TRUE(palette.m_tips.GetCurrentTool(&ti));
        const int index = CDlgDrawTool::ToolIndex(c.group, c.position);
        // Tip ids are the tool index plus one: the first case, group 0 position 1, is tool 1 and
        // has id 2, while group 2 position 3 is tool 19 with id 20.
        EXPECT_EQ(ti.uId, static_cast<UINT_PTR>(index + 1));
        CString text;
        palette.m_tips.GetText(text, &palette, ti.uId);
        EXPECT_EQ(text, LANG_TEXT(CDlgDrawTool::ToolNameId(index)));
        // If the text resource were missing, both sides of the comparison above could be empty and
        // still agree.
        EXPECT_FALSE(text.IsEmpty());
        SendMouse(palette.GetSafeHwnd(), Mouse::Press, Button::Left, POINT{r.left + 6, r.top + 6}, MK_LBUTTON);
        SendMouse(palette.GetSafeHwnd(), Mouse::Release, Button::Left, POINT{r.left + 6, r.top + 6});
        platform::PumpPending();
        EXPECT_FALSE(palette.m_tips.IsWindowVisible());
        // Away from the buttons before the next case, so the next rest starts a new tip.
        SendMouse(palette.GetSafeHwnd(), Mouse::Move, Button::None, POINT{2, 2});
        platform::PumpPending();
    }
    CTextRes::GetInstance()->SetLangType(saved);
    palette.DestroyWindow();
    view.DestroyWindow();
}

}  // namespace
