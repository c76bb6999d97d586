// The indicator parameters dialog: which values of the formula record it edits for each kind of
// chart and period, its range question, and the chart values that follow a change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DialogTestUtil.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/KlineDlgChangeIndexParam.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaHost.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

namespace {

using dlgtest::Artefact;
using dlgtest::Press;

using ParamHook = DialogShowHook<CKlineDlgChangeIndexParam>;

// Replaces the row's whole text in one call and sends no keys, so the filter on typed characters
// plays no part here. RowsTakeOnlyATypedNumber sends real keystrokes for that reason.
void Type(CKlineDlgChangeIndexParam& dlg, int row, const char16_t* text) {
    dlg.GetDlgItem(static_cast<int>(CKlineDlgChangeIndexParam::kEditIds[row]))->SetWindowText(text);
}

CString RowText(CKlineDlgChangeIndexParam& dlg, int row) {
    CString s;
    dlg.GetDlgItem(static_cast<int>(CKlineDlgChangeIndexParam::kEditIds[row]))->GetWindowText(s);
    return s;
}

// A moving average with two parameters: N (default 5, 0..100) and M (default 10, 0..100).
CFormularContent* AddAverage(const char16_t* name) {
    // The record is handed to the shared K-line data by AddFormular. The returned pointer lets a
    // test read what the dialog wrote, and serves to take the record out again with
    // RemoveFormular.
    auto* r = new CFormularContent();
    r->name = name;
    r->source = u"A1:MA(CLOSE,N);A2:MA(CLOSE,M);";
    r->data.paramCount = 2;
    r->paramNames = {u"N", u"M"};
    r->data.paramDefault[0] = 5;
    r->data.paramDefault[1] = 10;
    for (int i = 0; i < 2; ++i) {
        r->data.paramMin[i] = 0;
        r->data.paramMax[i] = 100;
    }
    // Fills the period slots from the defaults, so it has to come after paramDefault is set.
    r->ResetPeriodParams();
    CData::GetInstance()->GetKLineData().AddFormular(r);
    return r;
}

// Gives each test a freshly registered TESTAVG record and puts the global state back afterwards.
// The skin, theme, language, hooks and formula list are shared by the whole process, so a change
// left behind would reach the next test.
class IndicatorParamsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        record = AddAverage(u"TESTAVG");
        // An unexpected question fails the test instead of waiting.
        CDlgMessage::SetShowHook([](CDlgMessage& m) {
            ADD_FAILURE() << "unexpected question: " << platform::Utf16ToUtf8(m.m_strText.GetString());
            // For a range question IDNO lets the parameter dialog finish with a clamped value,
            // whereas IDYES would keep it open for correction.
            m.EndDialog(IDNO);
        });
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, so they must not stay installed
        // once that body has returned.
        ParamHook::Set(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        CColorManager::GetInstance()->m_nSkin = 0;
        CUserUsageHabit::GetInstance()->m_nTheme = 0;
        CTextRes::GetInstance()->SetLangType(LANG_CHS);
        CData::GetInstance()->GetKLineData().RemoveFormular(record);
        platform::PumpPending();
    }
    // Installs the hook, fills in the formula name, chart kind and period before the dialog opens,
    // and returns the modal result. The hook works the open dialog from inside DoModal, so it also
    // has to close it, by a button or by EndDialog.
    INT_PTR Run(int chartKind, int period, ParamHook::Hook hook, const char16_t* name = u"TESTAVG") {
        ParamHook::Set(std::move(hook));
        CKlineDlgChangeIndexParam dlg;
        dlg.m_strName = name;
        dlg.m_nChartKind = chartKind;
        dlg.m_nPeriod = period;
        return dlg.DoModal();
    }
    CFormularContent* record = nullptr;
};

// Chart kind 0 stores into the slot of the period, or into all 16 slots when the box is ticked;
// kinds 1 and 2 store into the default and leave the slots alone. Period 8 has no slot, so there
// OK without the tick stores nothing.
TEST_F(IndicatorParamsDialog, OkStoresTheValueWhereTheChartKindAndPeriodSay) {
    struct Case {
        int kind, period;
        bool allPeriods;
        const char16_t* shownFirst;  // row 0 on opening
        int slotsChanged;            // of the first parameter's 16 slots: -1 none, 16 all, else that slot
        bool defaultChanged;
        const char16_t* suffix;
    } cases[] = {
        {0, 5, false, u"5", 8, false, u"(日线)"},
        {0, 35, false, u"5", 0, false, u"(1分)"},
        {0, 15, false, u"5", 13, false, u"(任意日周期)"},
        {0, 8, false, u"0", -1, false, u"(默认)"},  // the year has no slot
        {0, 8, true, u"0", 16, false, u"(默认)"},
        {0, 5, true, u"5", 16, false, u"(日线)"},
        {1, 5, false, u"5", -1, true, u"(默认)"},
        {2, 5, false, u"5", -1, true, u"(默认)"},
    };
    for (const Case& c : cases) {
        // Earlier cases have overwritten the record. The default goes back first because
        // ResetPeriodParams copies it into the slots; the second parameter's default is 10
        // throughout, so the reset alone is enough for it.
        record->data.paramDefault[0] = 5;
        record->ResetPeriodParams();
        CString title, first;
        bool boxShown = false;
        const INT_PTR result = Run(c.kind, c.period, [&](CKlineDlgChangeIndexParam& dlg) {
            dlg.GetWindowText(title);
            first = RowText(dlg, 0);
            // Reads the control's own style bit, which does not depend on whether its parent is on
            // the screen yet.
            boxShown = (dlg.m_chkAllPeriods.GetStyle() & WS_VISIBLE) != 0;
            // 12.5 has an exact float form, so the stored values can be compared without a
            // tolerance.
            Type(dlg, 0, u"12.5");
            // A press toggles the box, so the cases without it count on the dialog opening with
            // the box clear.
            if (c.allPeriods) Press(dlg.m_chkAllPeriods);
            Press(dlg.m_btnOk);
        });
        const std::string where = std::to_string(c.kind) + "/" + std::to_string(c.period);
        EXPECT_EQ(result, IDOK) << where;
        EXPECT_EQ(title, CString(u"TESTAVG") + LANG_TEXT(18792) + c.suffix) << where;
        EXPECT_EQ(first, CString(c.shownFirst)) << where;
        EXPECT_EQ(boxShown, c.kind == 0) << where;
        for (int s = 0; s < 16; ++s) {
            // With 8, only slot 8 is expected to hold 12.5; with 16, every slot is; -1 equals no
            // index, so all slots should still hold 5.
            const bool changed = c.slotsChanged == 16 || c.slotsChanged == s;
            EXPECT_EQ(record->periodParams[0].v[s], changed ? 12.5f : 5.0f) << where << " slot " << s;
        }
        EXPECT_EQ(record->data.paramDefault[0], c.defaultChanged ? 12.5f : 5.0f) << where;
        // The second row keeps what it showed: 0 on a period without a slot.
        const float second = c.allPeriods && c.slotsChanged == 16 && CString(c.shownFirst) == u"0" ? 0.0f : 10.0f;
        EXPECT_EQ(record->periodParams[1].v[8], second) << where;
    }
}

// OK handles the rows from the top and asks at a value outside its range. Yes stops there with the
// dialog open; No clamps the value and goes on to the next row.
TEST_F(IndicatorParamsDialog, OutOfRangeAsksAndYesKeepsTheDialogOpen) {
    std::vector<CString> questions;
    // Captured by reference, so changing it while the dialog is open changes the reply to the
    // later questions.
    int answer = IDYES;
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        questions.push_back(m.m_strText);
        m.EndDialog(answer);
    });
    int rounds = 0;
    const INT_PTR result = Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
        Type(dlg, 0, u"7");
        Type(dlg, 1, u"500");
        Press(dlg.m_btnOk);  // yes: stay and correct
        ++rounds;
        EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
        EXPECT_EQ(record->periodParams[0].v[8], 7.0f) << "rows before the bad one are already stored";
        // The refused 500 was not stored, so the second parameter still has its starting value.
        EXPECT_EQ(record->periodParams[1].v[8], 10.0f);
        answer = IDNO;
        Type(dlg, 0, u"-4");  // below the minimum: clamped up
        Press(dlg.m_btnOk);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(rounds, 1);
    // One question comes from the first OK, for 500, and two from the second, for -4 and again for
    // 500. The assertion also guards the indexing below.
    ASSERT_EQ(questions.size(), 3u);
    CString second;
    // The question counts rows from one, so row index 1 is named as 2.
    second.Format(u"%s%d%s", LANG_TEXT(18856).GetString(), 2, LANG_TEXT(18864).GetString());
    EXPECT_EQ(questions[0], second);
    EXPECT_EQ(record->periodParams[0].v[8], 0.0f);
    EXPECT_EQ(record->periodParams[1].v[8], 100.0f);
}

TEST_F(IndicatorParamsDialog, RestoreRefillsTheRowsAndWritesOnlyWithAllPeriods) {
    // Only the slots become 33 while the default stays 5, which shows whether a value came from
    // the slot or from the default.
    for (float& v : record->periodParams[0].v) v = 33;
    INT_PTR result = Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
        EXPECT_EQ(RowText(dlg, 0), CString(u"33"));
        Press(dlg.m_btnRestore);
        EXPECT_EQ(RowText(dlg, 0), CString(u"5"));
        EXPECT_EQ(record->periodParams[0].v[3], 33.0f);
        Press(dlg.m_btnCancel);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(record->periodParams[0].v[8], 33.0f);
    result = Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
        // The tick has to come before Restore, which looks at the box at the moment it is pressed.
        Press(dlg.m_chkAllPeriods);
        Press(dlg.m_btnRestore);
        Press(dlg.m_btnCancel);
    });
    // The dialog was cancelled, so these values were written by Restore itself and Cancel does not
    // take them back.
    for (float v : record->periodParams[0].v) EXPECT_EQ(v, 5.0f);
}

TEST_F(IndicatorParamsDialog, FormulaWithoutParametersOrUnknownName) {
    auto* bare = new CFormularContent();
    bare->name = u"BARE";
    bare->source = u"x:c;";
    CData::GetInstance()->GetKLineData().AddFormular(bare);
    CString told;
    // Replaces the fixture's hook, since here the message is expected.
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        told = m.m_strText;
        m.EndDialog(IDOK);
    });
    // A formula without parameters gives a message and the result 0, which is neither IDOK nor
    // IDCANCEL. The hook is empty because there is no parameter dialog to work.
    EXPECT_EQ(Run(0, 5, [](CKlineDlgChangeIndexParam&) {}, u"BARE"), 0);
    EXPECT_EQ(told, CString(u"BARE") + LANG_TEXT(18636));
    // In the languages that separate words the name stands apart from the sentence about it.
    CTextRes::GetInstance()->SetLangType(LANG_VIE);
    EXPECT_EQ(Run(0, 5, [](CKlineDlgChangeIndexParam&) {}, u"BARE"), 0);
    EXPECT_EQ(std::u16string(told.view()), u"BARE: Chỉ báo này không cần tham số");
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    // TearDown removes only the fixture's own record, so this one has to be taken out here.
    CData::GetInstance()->GetKLineData().RemoveFormular(bare);

    // Starts as true so that a hook that never ran would fail the check at the end.
    bool rowShown = true;
    EXPECT_EQ(Run(0, 5,
                  [&](CKlineDlgChangeIndexParam& dlg) {
                      rowShown = (dlg.GetDlgItem(static_cast<int>(CKlineDlgChangeIndexParam::kEditIds[0]))->GetStyle() & WS_VISIBLE) != 0;
                      Press(dlg.m_btnOk);  // does nothing without a record
                      EXPECT_TRUE(IsWindow(dlg.GetSafeHwnd()));
                      Press(dlg.m_btnCancel);
                  },
                  u"NO-SUCH"),
              IDCANCEL);
    EXPECT_FALSE(rowShown);
}

// The value rows take only a signed decimal number, typed key by key.
TEST_F(IndicatorParamsDialog, RowsTakeOnlyATypedNumber) {
    CString typed;
    Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
        CWnd* edit = dlg.GetDlgItem(static_cast<int>(CKlineDlgChangeIndexParam::kEditIds[0]));
        // Clears the 5 shown on opening, which would otherwise mix with the typed characters.
        edit->SetWindowText(u"");
        edit->SetFocus();
        // The leading minus, the digits and the first point are taken; the letters, the second
        // point and the minus at the end are dropped, leaving -12.5.
        platform::testinput::TypeText(edit->GetSafeHwnd(), u"-1a2.5.x-");
        typed = RowText(dlg, 0);
        // Closes without OK, because -12.5 lies below the minimum of 0 and would bring up the
        // range question.
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(typed, CString(u"-12.5"));
}

TEST_F(IndicatorParamsDialog, ValuesShowWithoutTrailingZeros) {
    const struct {
        float v;
        // The 10 and 0 rows check that only zeros after a decimal point are dropped: 10 must not
        // turn into 1, nor 0 into an empty text.
        const char16_t* text;
    } cases[] = {{12.5f, u"12.5"}, {10, u"10"}, {0, u"0"}, {0.25f, u"0.25"}, {-3, u"-3"}};
    for (const auto& c : cases) EXPECT_EQ(CKlineDlgChangeIndexParam::FormatValue(c.v), CString(c.text));
}

TEST_F(IndicatorParamsDialog, LooksInBothSkinsAndEnglish) {
    const struct {
        int skin;
        int lang;
        const char* png;
    } looks[] = {{0, LANG_CHS, "indicator_params_black"}, {1, LANG_CHS, "indicator_params_white"},
                 {1, LANG_ENG, "indicator_params_english"}};
    for (const auto& look : looks) {
        // Skin, theme and language are set before Run, so the dialog is created with them already
        // in force.
        CColorManager::GetInstance()->m_nSkin = look.skin;
        CUserUsageHabit::GetInstance()->m_nTheme = look.skin;
        CTextRes::GetInstance()->SetLangType(look.lang);
        COLORREF corner = 0;
        CString ok;
        Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
            platform::PumpPending();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            CRect client;
            dlg.GetClientRect(&client);
            // A point 3 pixels in from the client area's bottom right corner. The image covers the
            // whole window, title bar included, so the point goes to screen coordinates and then
            // has the window's origin subtracted.
            CPoint p(client.right - 3, client.bottom - 3);
            dlg.ClientToScreen(&p);
            CRect win;
            dlg.GetWindowRect(&win);
            corner = img.Pixel(p.x - win.left, p.y - win.top);
            dlg.m_btnOk.GetWindowText(ok);
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(look.png));
            Press(dlg.m_btnCancel);
        });
        EXPECT_EQ(corner, CColorManager::GetInstance()->GetColor(48)) << look.png;
        EXPECT_EQ(ok, LANG_TEXT(9230));
    }
}

// The all-periods box and its whole text lie inside the window, clear of its edge, in every
// language and skin, and a click on the box itself ticks it.
TEST_F(IndicatorParamsDialog, AllPeriodsBoxStandsWholeInsideTheWindow) {
    dlgtest::ForEachSkinAndLanguage([&](int skin, int lang, const std::string& where) {
        // Declared outside the hook because the limits are checked after the dialog has closed.
        CRect client, box;
        int textWidth = 0;
        Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
            platform::PumpPending();
            dlg.GetClientRect(&client);
            dlg.m_chkAllPeriods.GetWindowRect(&box);
            dlg.ScreenToClient(&box);
            CClientDC dc(&dlg.m_chkAllPeriods);
            // The text's width depends on the selected font, so the control's own font is
            // measured; the old one is put back before the device context goes away.
            CFont* old = dc.SelectObject(dlg.m_chkAllPeriods.m_pFont);
            CString text;
            dlg.m_chkAllPeriods.GetWindowText(text);
            textWidth = dc.GetTextExtent(text).cx;
            dc.SelectObject(old);
            // The box is drawn at the control's left end.
            {
                using namespace platform::testinput;
                const HWND h = dlg.m_chkAllPeriods.GetSafeHwnd();
                // Eight pixels in and at half height, this falls on the 14-pixel box and not on
                // the text beside it.
                const POINT at{8, box.Height() / 2};
                SendMouse(h, Mouse::Move, Button::None, at, 0);
                SendMouse(h, Mouse::Press, Button::Left, at, MK_LBUTTON);
                SendMouse(h, Mouse::Release, Button::Left, at, 0);
                platform::PumpPending();
            }
            EXPECT_NE(dlg.m_chkAllPeriods.GetCheck(), 0) << where;
            if (skin == 0 && lang == LANG_ENG) platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact("indicator_params_all_periods"));
            Press(dlg.m_btnCancel);
        });
        EXPECT_GE(box.left, client.left + 8) << where;
        EXPECT_LE(box.right, client.right - 8) << where;
        EXPECT_LE(box.bottom, client.bottom - 4) << where;
        EXPECT_GE(box.Height(), 14) << where << ": the 14-pixel box fits in height";
        // The 19 pixels are the 14 of the box and 5 more between it and the text.
        EXPECT_LE(textWidth + 19, box.Width()) << where << ": box and text fit";
    });
}

TEST_F(IndicatorParamsDialog, ANewValueReachesTheComputedChartValues) {
    std::vector<KLineBar> bars(30);
    for (int i = 0; i < 30; ++i) {
        bars[static_cast<std::size_t>(i)].time = 1700000000 + 86400 * i;
        // The uneven closes keep the averages apart at bar 29: the last five are 13, 13, 15, 2 and
        // 8, giving 10.2 over five bars and 8.33 over three, while ten bars give 10.1. A wrong
        // parameter therefore misses the 1e-4 tolerance.
        bars[static_cast<std::size_t>(i)].close = static_cast<float>(i * i % 17);
        bars[static_cast<std::size_t>(i)].open = bars[static_cast<std::size_t>(i)].high = bars[static_cast<std::size_t>(i)].low =
            bars[static_cast<std::size_t>(i)].close;
    }
    // Works out the expected average independently of the formula engine, over bars at - n + 1 to
    // at. It needs at to be at least n - 1, or the index would go below zero.
    auto average = [&](int n, int at) {
        double s = 0;
        for (int k = at - n + 1; k <= at; ++k) s += bars[static_cast<std::size_t>(k)].close;
        return s / n;
    };
    CKLineData& store = CData::GetInstance()->GetKLineData();
    ZhiBiaoLineSet set;
    ASSERT_TRUE(store.ComputeFormular(u"TESTAVG", bars.data(), 5, 0, 30, 0, &set));
    EXPECT_NEAR(set.lines[0].values[29], average(5, 29), 1e-4);
    Run(0, 5, [&](CKlineDlgChangeIndexParam& dlg) {
        Type(dlg, 0, u"3");
        Press(dlg.m_btnOk);
    });
    // The same bars and period are computed again after OK, so a result kept from the first call
    // would show up as 10.2.
    ASSERT_TRUE(store.ComputeFormular(u"TESTAVG", bars.data(), 5, 0, 30, 0, &set));
    EXPECT_NEAR(set.lines[0].values[29], average(3, 29), 1e-4);
    // OK also stored the untouched second row, with the 10 it was showing.
    EXPECT_NEAR(set.lines[1].values[29], average(10, 29), 1e-4);
    // Another period keeps its own value.
    ASSERT_TRUE(store.ComputeFormular(u"TESTAVG", bars.data(), 1, 0, 30, 0, &set));
    EXPECT_NEAR(set.lines[0].values[29], average(5, 29), 1e-4);
}

}  // namespace
