// The indicator formula editor and its small dialogs: the input check and its fault positions,
// colouring as the user types, saving into the library and computing the saved formula, the
// function table with its tips and insert dialog, the password and note dialogs, the number edit.
#include <gtest/gtest.h>

#include "controls/TextFitter.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "DialogTestUtil.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/DialogEDITZBGSHS.h"
#include "dlg/DialogGSGLMM.h"
#include "dlg/DialogLOGGSSM.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/FloatEdit.h"
#include "dlg/FormulaFunctionTable.h"
#include "dlg/KlineDlgCanUsedPeriod.h"
#include "dlg/KlineDlgEditIndecator.h"
#include "dlg/KlineTreeCtl.h"
#include "dlg/RichEditFormular.h"
#include "formula/CFormularContent.h"
#include "formula/CFormularList.h"
#include "formula/FormularFile.h"
#include "formula/FormularGroup.h"
#include "formula/FormularVietnamese.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "dlg/MainIcon.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinApp.h"

namespace {

using dlgtest::Artefact;
using dlgtest::Press;

using EditorHook = DialogShowHook<CKlineDlgEditScreenStock>;
using Editor = CKlineDlgEditScreenStock;

// An id that the dialog lacks is skipped without a failure here, so a wrong id shows up later,
// when the test reads back a value that was not set.
void SetItem(CDialog& dlg, UINT id, const CString& text) {
    if (CWnd* w = dlg.GetDlgItem(static_cast<int>(id))) w->SetWindowText(text);
}

// One parameter row on screen: name, maximum, minimum, default.
void SetRow(Editor& dlg, int row, const char16_t* name, const char16_t* mx, const char16_t* mn, const char16_t* df) {
    // The cells go in the column order of kRowIds: name, maximum, minimum, default. The keyboard
    // walks a row in another order, with the minimum before the maximum, as the Tab test shows.
    const char16_t* cells[4] = {name, mx, mn, df};
    for (int c = 0; c < 4; ++c) SetItem(dlg, Editor::kRowIds[row][c], cells[c]);
}

// Makes n daily bars from a fixed arithmetic pattern, so two computations over them can be
// compared value by value. Bar 0 closes at 100. Bar 1 closes at 100 + 37 % 23 - 1 = 113, which
// gives open 112, high 115, low 110 and volume 1013. The closes stay between 94 and 122, so prices
// are positive and low < open < close < high holds.
std::vector<KLineBar> Bars(int n) {
    std::vector<KLineBar> bars(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& b = bars[static_cast<std::size_t>(i)];
        b.time = 1700000000 + 86400 * i;
        b.close = static_cast<float>(100 + (i * 37 % 23) - (i % 7));
        b.open = b.close - 1;
        b.high = b.close + 2;
        b.low = b.close - 3;
        b.volume = static_cast<float>(1000 + i * 13 % 97);
    }
    return bars;
}

// The program's built-in library, as shipped beside the program.
std::vector<std::unique_ptr<CFormularContent>> BuiltInLibrary() {
    // Reads the whole file as bytes and hands them to the library reader. The extra brackets
    // around the first iterator keep the line from being parsed as a function declaration.
    const std::string path = platform::Utf16ToUtf8((GetAppDir() + u"DATA/Formular/formular.dat").GetString());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::unique_ptr<CFormularContent>> out;
    // The reader's result is not passed on: if the file cannot be read, callers get whatever is in
    // out. They therefore assert what they need first, such as MACD being there or a least number
    // of records.
    ReadFormularLibrary(bytes.data(), bytes.size(), out);
    return out;
}

// Fixture for tests that open the editor modally. A test hands Run a hook that plays the user.
// Message boxes are answered by the hook from SetUp, which collects their texts in messages. The
// formula store, the language and the skin are process-wide, so TearDown puts them back for the
// next test.
class FormulaEditor : public ::testing::Test {
protected:
    // Skin images are registered before a dialog opens. The message hook captures this, so it must
    // be taken off again before the fixture object goes, which TearDown does.
    void SetUp() override {
        RegisterSkinImages();
        CDlgMessage::SetShowHook([this](CDlgMessage& m) {
            // The text is kept before the box ends. answer is read at the moment the box shows, so
            // a test can choose the reply by setting it before it presses a button.
            messages.push_back(m.m_strText);
            m.EndDialog(answer);
        });
    }
    // The hooks are static and hold lambdas that refer to locals of the finished test, so each one
    // set here or in a test must be cleared. A test that hooks a further kind of dialog needs its
    // own line.
    void TearDown() override {
        EditorHook::Set(nullptr);
        DialogShowHook<CDialogGSGLMM>::Set(nullptr);
        DialogShowHook<CDialogEDITZBGSHS>::Set(nullptr);
        DialogShowHook<CDialogLOGGSSM>::Set(nullptr);
        DialogShowHook<CKlineDlgCanUsedPeriod>::Set(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        CColorManager::GetInstance()->m_nSkin = 0;
        CUserUsageHabit::GetInstance()->m_nTheme = 0;
        CTextRes::GetInstance()->SetLangType(LANG_CHS);
        // Formulas left in the shared store would make a later test's save fail with the message
        // that the name is taken. A test that saves under a new name has to add that name to this
        // list.
        auto& store = CData::GetInstance()->GetKLineData();
        for (const char16_t* name : {u"MYMACD", u"EDITED", u"SYSF", u"LOCKED", u"SECRET", u"stockmode", u"AB CD EF G"})
            if (CFormularContent* r = store.FindFormular(name)) store.RemoveFormular(r);
        // Work still queued by the finished test runs now rather than inside the next test's first
        // dialog.
        platform::PumpPending();
    }
    // Opens the indicator editor on the formula openName, or on a new one when openName is empty,
    // and returns how it ended. The hook gets the dialog as Editor& and has to bring about its
    // end, by pressing OK or Cancel itself or by posting a call that does. Otherwise DoModal does
    // not return.
    INT_PTR Run(const CString& openName, EditorHook::Hook hook) {
        EditorHook::Set(std::move(hook));
        CKlineDlgEditIndecator dlg;
        dlg.m_strOpenName = openName;
        dlg.m_strGroup = u"自编";
        const INT_PTR result = dlg.DoModal();
        // Copied out because dlg is gone once Run returns. saved points to the record itself,
        // which belongs to the store after a successful save, and it is overwritten by every Run.
        saved = dlg.m_pRecord;
        favourites = dlg.m_nFavouriteSubCharts;
        return result;
    }
    // Puts a user formula straight into the store without the editor. The store takes the record
    // over, so the returned pointer is for looking at and changing it, not for deleting it.
    CFormularContent* Add(const char16_t* name, const char16_t* source) {
        auto* r = new CFormularContent();
        r->name = name;
        r->source = source;
        r->group = u"自编";
        r->data.isSystem = 0;
        CData::GetInstance()->GetKLineData().AddFormular(r);
        return r;
    }
    std::vector<CString> messages;
    // The result with which the SetUp hook ends a message box. IDOK stands for agreeing to the
    // question asked.
    INT_PTR answer = IDOK;
    CFormularContent* saved = nullptr;
    int favourites = 0;
};

// Full round trip: the source of the built-in MACD is typed into a new formula, checked, saved,
// written to a library image, read back and computed. Its lines must equal those of the built-in
// record itself.
TEST_F(FormulaEditor, WrittenFormulaSavedReloadedComputesLikeTheBuiltInOne) {
    auto library = BuiltInLibrary();
    CFormularContent* builtIn = nullptr;
    for (auto& r : library)
        if (r->name == u"MACD") builtIn = r.get();
    ASSERT_NE(builtIn, nullptr) << "the built-in library ships MACD";

    CString result;
    // The lambda runs inside DoModal while this function waits, so capturing the locals by
    // reference is sound. The result line is read into result before OK closes the window that
    // holds it.
    const INT_PTR ended = Run(CString(), [&](Editor& dlg) {
        SetItem(dlg, Editor::kNameId, u"MYMACD");
        SetItem(dlg, Editor::kDescriptionId, u"my own MACD");
        SetRow(dlg, 0, u"SHORT", u"200", u"2", u"12");
        SetRow(dlg, 1, u"LONG", u"200", u"2", u"26");
        SetRow(dlg, 2, u"MID", u"200", u"2", u"9");
        dlg.m_edit.SetFocus();
        // Typed key by key and not set with SetWindowText, so that the colouring at work during
        // typing is shown not to disturb the text that gets saved.
        platform::testinput::TypeText(dlg.m_edit.GetSafeHwnd(), builtIn->source.GetString());
        Press(dlg.m_btnTest);
        dlg.GetDlgItem(static_cast<int>(Editor::kResultId))->GetWindowText(result);
        Press(dlg.m_btnOk);
    });
    ASSERT_EQ(ended, IDOK);
    // Text 19512 is what the result line shows for a formula that passes the check. Other tests
    // compare with it to tell success from failure.
    EXPECT_EQ(result, LANG_TEXT(19512));
    EXPECT_TRUE(messages.empty());
    ASSERT_NE(saved, nullptr);
    auto& store = CData::GetInstance()->GetKLineData();
    EXPECT_EQ(store.FindFormular(u"MYMACD"), saved);
    EXPECT_EQ(saved->data.paramCount, 3);
    // The name was entered as LONG and is stored in lower case, so lookups in the record have to
    // use the lower-case form.
    EXPECT_EQ(saved->paramNames[1], CString(u"long"));
    EXPECT_EQ(saved->data.paramDefault[1], 26.0f);
    // No placement was chosen in the dialog, so this also fixes the default of a new formula: it
    // is not on the main chart.
    EXPECT_EQ(saved->data.onMainChart, 0);
    EXPECT_EQ(saved->group, CString(u"自编"));

    // Through the library file and back.
    const auto image = WriteFormularLibrary({saved}, GetFormularHeaderValue());
    std::vector<std::unique_ptr<CFormularContent>> reread;
    ASSERT_TRUE(ReadFormularLibrary(image.data(), image.size(), reread));
    ASSERT_EQ(reread.size(), 1u);
    // The record made by the editor leaves the store before the reread one enters. From here on
    // MYMACD means the record that went through the file, and saved is not used again.
    store.RemoveFormular(saved);
    // release hands the record to the store. Keeping it in the unique_ptr as well would give it
    // two owners.
    store.AddFormular(reread[0].release());
    // builtIn belongs to the local library vector, so the store gets a copy of its own. The copy
    // is named EDITED, which TearDown removes.
    auto* reference = new CFormularContent();
    reference->CopyFrom(builtIn);
    reference->name = u"EDITED";
    store.AddFormular(reference);

    const auto bars = Bars(120);
    ZhiBiaoLineSet mine, theirs;
    // Both calls take the same bars and the same arguments, so a difference in the lines can come
    // only from the two records.
    ASSERT_TRUE(store.ComputeFormular(u"MYMACD", bars.data(), 5, 0, 120, 0, &mine));
    ASSERT_TRUE(store.ComputeFormular(u"EDITED", bars.data(), 5, 0, 120, 0, &theirs));
    ASSERT_EQ(mine.lines.size(), theirs.lines.size());
    ASSERT_GE(mine.lines.size(), 3u);
    // The first three lines are compared from bar 40 on, 80 bars each. The size checks above keep
    // the line index within both results.
    for (std::size_t l = 0; l < 3; ++l)
        for (int i = 40; i < 120; ++i)
            EXPECT_NEAR(mine.lines[l].values[static_cast<std::size_t>(i)], theirs.lines[l].values[static_cast<std::size_t>(i)], 1e-6)
                << "line " << l << " bar " << i;
}

// Each row of the table opens a fresh editor, fills the first parameter row, the lines box and the
// formula, and presses the check button. It then compares the shown text and m_nErrorPos.
TEST_F(FormulaEditor, CheckReportsEachFaultWithItsTextAndPlace) {
    // One number tells where the fault is. -1 means none, 11 to 14 are cells of the first
    // parameter row, and 1000 and up is an offset in the lines box: in "20;abc" the letter a
    // stands at offset 3, so 1003, and in the eight lines the 8 stands at offset 14, so 1014.
    // Other values are offsets in the formula, as 8 for the semicolon of "a:=close;".
    struct Case {
        const char* what;
        const char16_t* row[4];
        const char16_t* lines;
        const char16_t* text;
        int text_id;    // 0: an error from the compiler itself
        int position;   // the error position afterwards; -2: any compiler position
    } cases[] = {
        {"passes", {u"N", u"100", u"1", u"5"}, u"20;80", u"a:ma(close,n);", 19512, -1},
        {"default above maximum", {u"N", u"3", u"1", u"5"}, u"", u"a:close;", 19492, 14},
        {"minimum above default", {u"N", u"9", u"6", u"5"}, u"", u"a:close;", 19492, 14},
        {"empty maximum", {u"N", u"", u"1", u"5"}, u"", u"a:close;", 19484, 12},
        {"maximum not a number", {u"N", u"1e", u"1", u"5"}, u"", u"a:close;", 19488, 12},
        {"name missing", {u"", u"9", u"1", u"5"}, u"", u"a:close;", 18564, 11},
        {"name starts with a digit", {u"5ma", u"9", u"1", u"5"}, u"", u"a:close;", 19556, 11},
        {"name starts with _", {u"_ma", u"9", u"1", u"5"}, u"", u"a:close;", 19556, 11},
        {"name with a minus", {u"ma-5", u"9", u"1", u"5"}, u"", u"a:close;", 19560, 11},
        {"name is a keyword", {u"close", u"9", u"1", u"5"}, u"", u"a:close;", 19508, 11},
        {"letters in the lines", {u"", u"", u"", u""}, u"20;abc", u"a:close;", 19496, 1003},
        {"eight lines", {u"", u"", u"", u""}, u"1;2;3;4;5;6;7;8", u"a:close;", 19500, 1014},
        {"only blanks", {u"", u"", u"", u""}, u"", u"   \r\n  ", 19564, 0},
        {"draws no line", {u"", u"", u"", u""}, u"", u"a:=close;", 19524, 8},
        {"unknown function", {u"", u"", u"", u""}, u"", u"a:foo(close);", 0, -2},
        {"too few arguments", {u"", u"", u"", u""}, u"", u"a:ma(close);", 0, -2},
        {"too many arguments", {u"", u"", u"", u""}, u"", u"a:ma(close,5,6);", 0, -2},
        {"unclosed bracket", {u"", u"", u"", u""}, u"", u"a:ma(close,5;", 0, -2},
    };
    for (const Case& c : cases) {
        // Shows that the hook ran. It is compared with null after the dialog has gone and is not
        // dereferenced.
        Editor* seen = nullptr;
        int position = 0;
        CString result, error;
        Run(CString(), [&](Editor& dlg) {
            seen = &dlg;
            SetRow(dlg, 0, c.row[0], c.row[1], c.row[2], c.row[3]);
            SetItem(dlg, Editor::kLinesId, c.lines);
            dlg.m_edit.SetWindowText(c.text);
            Press(dlg.m_btnTest);
            // The position and texts are copied while the dialog lives. Cancel then leaves nothing
            // in the store, so the next row again starts from a new formula.
            position = dlg.m_nErrorPos;
            error = dlg.m_strError;
            dlg.GetDlgItem(static_cast<int>(Editor::kResultId))->GetWindowText(result);
            Press(dlg.m_btnCancel);
        });
        ASSERT_NE(seen, nullptr) << c.what;
        // A fault in the formula text says where it is.
        const bool inText = c.position >= 0 && c.position < 1000 && c.position != 0 && (c.position < 11 || c.position > 44);
        // For a compiler fault text_id is 0, and the text looked up here is then not compared with
        // anything.
        const CString expected = LANG_TEXT(static_cast<UINT>(c.text_id));
        // A fault inside the formula text is shown with its line and column, so "a:=close;"
        // expects text 19524 with the place of offset 8. Faults in a cell or the lines box, and
        // the blank formula at 0, show the bare text. For compiler faults any text will do except
        // none and the success text. Formula offsets from 11 to 44 would be taken for cells, so a
        // new row should keep its fault out of that range.
        if (c.text_id && inText && c.text_id != 19512) EXPECT_EQ(result, Editor::WithPlace(expected, c.text, c.position)) << c.what;
        else if (c.text_id) EXPECT_EQ(result, expected) << c.what;
        else EXPECT_FALSE(result.IsEmpty() || result == LANG_TEXT(19512)) << c.what;
        // Compiler faults need only some offset from 0 up, so the table does not depend on the
        // exact place the compiler picks.
        if (c.position == -2) EXPECT_GE(position, 0) << c.what;
        else EXPECT_EQ(position, c.position) << c.what;
    }
}

TEST_F(FormulaEditor, CompilerLimitsAreRefusedWithoutHarm) {
    // Three texts that go over a size rather than naming something unknown: 70 output lines l0 to
    // l69, one statement with 3000 additions, and 1000 nested calls of abs with as many closing
    // brackets.
    CString manyLines, longStatement = u"a:close";
    for (int i = 0; i < 70; ++i) {
        CString line;
        line.Format(u"l%d:close;", i);
        manyLines += line;
    }
    for (int i = 0; i < 3000; ++i) longStatement += u"+1";
    longStatement += u";";
    CString deep = u"a:";
    for (int i = 0; i < 1000; ++i) deep += u"abs(";
    deep += u"close";
    for (int i = 0; i < 1000; ++i) deep += u")";
    for (const CString& text : {manyLines, longStatement, deep}) {
        CString result;
        // The text is set in one go. Typing thousands of characters would run the colouring after
        // every key and add nothing to this test.
        Run(CString(), [&](Editor& dlg) {
            dlg.m_edit.SetWindowText(text);
            Press(dlg.m_btnTest);
            dlg.GetDlgItem(static_cast<int>(Editor::kResultId))->GetWindowText(result);
            Press(dlg.m_btnCancel);
        });
        // Which limit is reported is left open. The check must come back, say something, and not
        // say that the formula is good. The failure message shows the first 40 characters, enough
        // to tell the three texts apart.
        EXPECT_NE(result, LANG_TEXT(19512)) << platform::Utf16ToUtf8(text.Left(40).GetString());
        EXPECT_FALSE(result.IsEmpty());
    }
}

// Probes one character of each kind in "a:ma(close,12);". Offset 0 is the defined name, 1 the
// colon, 2 the function ma, 4 the bracket, 5 the keyword close and 11 the number 12.
TEST_F(FormulaEditor, TypingColoursTheTokensByKind) {
    // COLORREF holds blue, green, red from the high byte down. So 0x000078 is a dark red, 0x009600
    // green, 0x0000FF full red and 0xFF0000 blue.
    struct Probe {
        int at;
        COLORREF colour;
    } probes[] = {{0, 0x000078}, {1, 0x009600}, {2, 0x0000FF}, {4, 0x009600}, {5, 0x0000FF}, {11, 0xFF0000}};
    std::vector<COLORREF> seen;
    Run(CString(), [&](Editor& dlg) {
        dlg.m_edit.SetFocus();
        platform::testinput::TypeText(dlg.m_edit.GetSafeHwnd(), u"a:ma(close,12);");
        // Messages still queued after the last key are handled first, so the colours read below
        // are the final ones.
        platform::PumpPending();
        for (const Probe& p : probes) {
            // A selection of exactly one character makes the returned format that character's own.
            // A longer one could span several colours. cbSize has to be set before the call, as
            // the control tells the structure's version by it.
            dlg.m_edit.SetSel(p.at, p.at + 1);
            CHARFORMAT cf{};
            cf.cbSize = sizeof(cf);
            dlg.m_edit.GetSelectionCharFormat(cf);
            seen.push_back(cf.crTextColor);
        }
        Press(dlg.m_btnCancel);
    });
    // Stops here if the hook did not run to its end, since the loop below indexes both arrays
    // together.
    ASSERT_EQ(seen.size(), std::size(probes));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], probes[i].colour) << "character " << probes[i].at;
}

// The check names the line and column of a fault in the formula, in the interface language.
TEST_F(FormulaEditor, CheckShowsWhereTheFaultIs) {
    // place holds just the start of the wording, with the line number but without the column, so
    // the compiler may point at the name or further on. The rows also mix line ends: "\r\n" in the
    // first and "\n" in the second.
    struct Case {
        int lang;
        const char16_t* text;
        const char* place;
    } cases[] = {
        {LANG_ENG, u"a:close;\r\nb:foo(close);", "(line 2, column "},
        {LANG_CHS, u"a:close;\nb:close;\nc:ma(close);", "（第3行，第"},
        {LANG_VIE, u"a:ma(close,5,6);", "(dòng 1, cột "},
    };
    for (const Case& c : cases) {
        // The language is set before the editor opens, so both the dialog and the place added to
        // the fault text use it.
        CTextRes::GetInstance()->SetLangType(c.lang);
        CString result;
        Run(CString(), [&](Editor& dlg) {
            dlg.m_edit.SetWindowText(c.text);
            Press(dlg.m_btnTest);
            dlg.GetDlgItem(static_cast<int>(Editor::kResultId))->GetWindowText(result);
            Press(dlg.m_btnCancel);
        });
        EXPECT_NE(platform::Utf16ToUtf8(result.GetString()).find(c.place), std::string::npos)
            << platform::Utf16ToUtf8(result.GetString());
    }
    // WithPlace words the place in the current language, so Chinese has to be back before the
    // direct call below.
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    EXPECT_EQ(platform::Utf16ToUtf8(Editor::WithPlace(u"x", u"ab\r\ncd\nef", 8).GetString()), "x（第3行，第2列）");
}

// Colours follow every edit: a formula retyped over a coloured one, with a fault further on,
// shows its tokens before the fault in their colours and nothing of the old colours.
TEST_F(FormulaEditor, ColoursFollowEditsUpToAFault) {
    // Offsets in this text: the first statement takes 0 to 7, y is 8, the colon 9, zzz starts at
    // 10, and the final semicolon is 20. The length is 21.
    const CString typed = u"x:close;y:zzz(close);";
    std::vector<COLORREF> seen;
    int error = -1;
    long caretStart = -1, caretEnd = -1;
    CString result;
    Run(CString(), [&](Editor& dlg) {
        dlg.m_edit.SetFocus();
        platform::testinput::TypeText(dlg.m_edit.GetSafeHwnd(), u"a:ma(close,12);");
        platform::PumpPending();
        // Selects the whole text, so the first key typed next replaces the coloured formula. Any
        // colour that outlived its token would then show in the new one.
        dlg.m_edit.SetSel(0, -1);
        // An unknown function in the second statement.
        platform::testinput::TypeText(dlg.m_edit.GetSafeHwnd(), typed.GetString());
        platform::PumpPending();
        // Reads the colour of every character, one at a time. This moves the selection, which is
        // why the caret is set anew before the check.
        for (int at = 0; at < typed.GetLength(); ++at) {
            dlg.m_edit.SetSel(at, at + 1);
            CHARFORMAT cf{};
            cf.cbSize = sizeof(cf);
            dlg.m_edit.GetSelectionCharFormat(cf);
            seen.push_back(cf.crTextColor);
        }
        // The caret somewhere else first: the check puts it at the fault.
        dlg.m_edit.SetSel(0, 0);
        Press(dlg.m_btnTest);
        // Both the fault position and the caret are read before Cancel, and after the loop above
        // has finished with the selection.
        error = dlg.m_nErrorPos;
        dlg.m_edit.GetSel(caretStart, caretEnd);
        dlg.GetDlgItem(static_cast<int>(Editor::kResultId))->GetWindowText(result);
        Press(dlg.m_btnCancel);
    });
    // Start and end both equal the fault position, so the check leaves a bare caret there and
    // selects nothing.
    EXPECT_EQ(caretStart, error) << "the caret stands at the fault";
    EXPECT_EQ(caretEnd, error);
    EXPECT_NE(platform::Utf16ToUtf8(result.GetString()).find("（第1行，第"), std::string::npos)
        << platform::Utf16ToUtf8(result.GetString());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(typed.GetLength()));
    // The first statement in its tokens' colours (name, assignment, keyword).
    EXPECT_EQ(seen[0], 0x000078u);
    EXPECT_EQ(seen[1], 0x009600u);
    EXPECT_EQ(seen[2], 0x0000FFu);
    // From the fault on, the plain colour.
    ASSERT_GT(error, 8);
    // The two bounds make the loop below valid as well as meaningful: the fault must lie past y at
    // offset 8 and inside the text, and a position left at -1 stops the test before it is used as
    // an index.
    ASSERT_LT(error, typed.GetLength());
    // The last character, the closing semicolon, is left out of the comparison.
    for (int at = error; at < typed.GetLength() - 1; ++at) EXPECT_EQ(seen[static_cast<std::size_t>(at)], Editor::kPlainColour) << "character " << at;
}

// Presses OK with different names and reference lines. A refusal must give one message and leave
// the editor open; a save must end it and store the lines.
TEST_F(FormulaEditor, SaveRulesForNamesLinesAndExistingFormulas) {
    // The name rules the rows pin down: a blank name and the reserved names get text 18648, and a
    // name over ten characters gets 18812. STOCKMODEKLINE has fourteen characters and still gets
    // 18648, so the reserved names are tested before the length, and with regard to case. "AB CD
    // EF G" has exactly ten and is saved. Empty pieces between semicolons are dropped: "20;;80"
    // gives 20 and 80.
    struct Case {
        const char16_t* name;
        const char16_t* lines;
        int refusal;  // text id, 0: saved
        std::vector<float> stored;
    } cases[] = {
        {u"   ", u"", 18648, {}},
        {u"STOCKFILTER", u"", 18648, {}},
        {u"STOCKMODEKLINE", u"", 18648, {}},
        {u"ABCDEFGHIJK", u"", 18812, {}},
        {u"stockfilter", u"", 18812, {}},  // not a reserved name, but eleven characters
        {u"stockmode", u"20;80", 0, {20, 80}},
        {u"AB CD EF G", u"20;80;", 0, {20, 80}},
        {u"MYMACD", u"20;;80", 0, {20, 80}},
        {u"EDITED", u"20;-30", 0, {20, -30}},
    };
    for (const Case& c : cases) {
        messages.clear();
        const INT_PTR ended = Run(CString(), [&](Editor& dlg) {
            SetItem(dlg, Editor::kNameId, c.name);
            SetItem(dlg, Editor::kLinesId, c.lines);
            dlg.m_edit.SetWindowText(u"a:close;");
            Press(dlg.m_btnOk);
            // After a save the dialog has already ended, and after a refusal it is still running.
            // Cancel is pressed just in the second case, so that a saved row keeps its IDOK.
            if (dlg.ContinueModal()) Press(dlg.m_btnCancel);
        });
        const std::string what = platform::Utf16ToUtf8(c.name);
        // A refused row has no record to look at, so the checks of the saved lines are skipped.
        if (c.refusal) {
            EXPECT_EQ(ended, IDCANCEL) << what;
            ASSERT_EQ(messages.size(), 1u) << what;
            EXPECT_EQ(messages[0], LANG_TEXT(static_cast<UINT>(c.refusal))) << what;
            continue;
        }
        ASSERT_EQ(ended, IDOK) << what << " " << (messages.empty() ? std::string() : platform::Utf16ToUtf8(messages[0].GetString()));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->name, CString(c.name));
        for (std::size_t k = 0; k < 7; ++k) {
            // Slots past the given values must hold the marker for no line. For "20;80" that is
            // slots 2 to 6; a zero there would stand for a line at 0.
            const float want = k < c.stored.size() ? c.stored[k] : CFormularContent::kNoReferenceLine;
            EXPECT_EQ(saved->data.referenceLines[k], want) << what << " line " << k;
        }
    }
    // A new formula may not take a name the library holds.
    messages.clear();
    // Relies on the table above having saved MYMACD into the store. The refusal leaves the editor
    // open, so Cancel can be pressed without asking.
    EXPECT_EQ(Run(CString(), [&](Editor& dlg) {
                  SetItem(dlg, Editor::kNameId, u"MYMACD");
                  dlg.m_edit.SetWindowText(u"a:close;");
                  Press(dlg.m_btnOk);
                  Press(dlg.m_btnCancel);
              }),
              IDCANCEL);
    ASSERT_EQ(messages.size(), 1u);
    // The message is put together from the name and the text, with the name in front.
    EXPECT_EQ(messages[0], CString(u"MYMACD") + LANG_TEXT(18664));
}

// Eight reference lines fail the check, yet the user may save anyway. The record has room for
// seven, so the eighth is dropped, both in ParseLines and in the saved formula.
TEST_F(FormulaEditor, EightLinesSavedByForceKeepSeven) {
    const auto lines = Editor::ParseLines(u"1;2;3;4;5;6;7;8");
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(lines[k], static_cast<float>(k + 1));
    answer = IDOK;  // save anyway
    // The hook presses OK and nothing else: the question is answered by answer, after which the
    // save itself has to end the dialog.
    EXPECT_EQ(Run(CString(), [&](Editor& dlg) {
                  SetItem(dlg, Editor::kNameId, u"MYMACD");
                  SetItem(dlg, Editor::kLinesId, u"1;2;3;4;5;6;7;8");
                  dlg.m_edit.SetWindowText(u"a:close;");
                  Press(dlg.m_btnOk);
              }),
              IDOK);
    // One question and no second message: agreeing to save is enough.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LANG_TEXT(18652));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->data.referenceLines[6], 7.0f);
}

// The editor's question over a formula that did not pass its check belongs to the editor, which
// it holds, and the window system is told so: a window manager keeps it above the editor. (Told as
// a plain window, it came up behind the editor, which then took no input.)
TEST_F(FormulaEditor, TheQuestionOverAFaultyFormulaStandsAboveTheEditorAndHoldsIt) {
    // Other tests in the same process may have made an application object already. One is created
    // just when there is none, and it then lives until the end of this test.
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    CWnd main;
    // A real main window to own the editor, so that the chain main window, editor, question exists
    // as in the running program.
    ASSERT_TRUE(main.CreateEx(0, u"KvzHost", u"main", WS_POPUP, CRect(0, 0, 1000, 700), nullptr, 0));
    main.ShowWindow(SW_SHOW);
    AfxGetApp()->m_pMainWnd = &main;
    HWND editor = nullptr, owner = nullptr, transientFor = nullptr;
    bool asked = false, editorHeld = false;
    // Replaces the hook from SetUp, which would end the box at once. The look at the windows is
    // posted, so it runs from the box's own message loop, when the box is up and its owner is
    // held. The box stays open until the posted call presses its second button, so m is still
    // there.
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        platform::PostToUiThread([&] {
            asked = m.m_strText == LANG_TEXT(18652);
            const HWND box = m.GetSafeHwnd();
            owner = ::GetWindow(box, GW_OWNER);
            transientFor = platform::testinput::TransientParentOf(box);
            // The editor must be known and disabled. Without the first part a null handle would
            // count as held.
            editorHeld = editor && !::IsWindowEnabled(editor);
            Press(m.m_btnSecond);  // not saved
        });
    });
    // Set directly and not through Run, because the editor below needs a parent window, which Run
    // does not give it.
    EditorHook::Set([&](Editor& dlg) {
        editor = dlg.GetSafeHwnd();
        SetItem(dlg, Editor::kNameId, u"MYMACD");
        SetItem(dlg, Editor::kLinesId, u"1;2;3;4;5;6;7;8");  // more reference lines than it keeps
        dlg.m_edit.SetWindowText(u"a:close;");
        // OK pressed once the editor stands on the screen, as the user presses it.
        platform::PostToUiThread([&dlg] {
            // This press returns after the question has been answered, as the box runs its own
            // message loop inside it. The answer was not to save, so the editor is still open and
            // the next press closes it.
            Press(dlg.m_btnOk);
            Press(dlg.m_btnCancel);
        });
    });
    CKlineDlgEditIndecator dlg(&main);
    dlg.m_strGroup = u"自编";
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The main window pointer is global and main is a local, so it is put back before the
    // assertion below, which leaves the function when it fails.
    AfxGetApp()->m_pMainWnd = savedMain;
    main.DestroyWindow();
    ASSERT_TRUE(asked);
    // Two separate facts: the owner as the program's window layer keeps it, and the parent that
    // the window system was told. The first can be right while the second is missing.
    EXPECT_EQ(owner, editor);
    EXPECT_EQ(transientFor, editor) << "the window system keeps the question above the editor";
    EXPECT_TRUE(editorHeld);
}

// Opens two guarded records. A system formula shows its text but locks the name and the placement;
// a locked one hides its source and cannot be saved.
TEST_F(FormulaEditor, OpeningShowsTheRecordAndGuardsSystemAndEncryptedFormulas) {
    // The blanks around the source are there on purpose: the editor is expected to show the text
    // trimmed.
    CFormularContent* sys = Add(u"SYSF", u"  x:ma(close,n);  ");
    sys->data.isSystem = 1;
    sys->data.onMainChart = 1;
    sys->data.paramCount = 1;
    sys->paramNames[0] = u"n";
    sys->data.paramMax[0] = 100;
    sys->data.paramMin[0] = 0.5f;
    // -1000 stands for a value that is not set, so the default box has to come up empty and not
    // show the number.
    sys->data.paramDefault[0] = -1000;
    sys->data.referenceLines[0] = 20;
    // The marker in the second slot ends the list, so the lines box shows "20.00;" and nothing
    // after it.
    sys->data.referenceLines[1] = CFormularContent::kNoReferenceLine;
    // Both start with the opposite of the expected value, so the test also fails if the hook does
    // not run.
    bool nameReadOnly = false, radiosEnabled = true;
    CString text, lines, minimum, defaultValue;
    Run(u"SYSF", [&](Editor& dlg) {
        nameReadOnly = (dlg.GetDlgItem(static_cast<int>(Editor::kNameId))->GetStyle() & ES_READONLY) != 0;
        radiosEnabled = dlg.GetDlgItem(static_cast<int>(Editor::kMainId))->IsWindowEnabled() ||
                        dlg.GetDlgItem(static_cast<int>(Editor::kSubId))->IsWindowEnabled();
        dlg.m_edit.GetWindowText(text);
        dlg.GetDlgItem(static_cast<int>(Editor::kLinesId))->GetWindowText(lines);
        // Ids 956 and 944 are the minimum and default boxes of the first parameter row.
        dlg.GetDlgItem(956)->GetWindowText(minimum);
        dlg.GetDlgItem(944)->GetWindowText(defaultValue);
        Press(dlg.m_btnCancel);
    });
    EXPECT_TRUE(nameReadOnly);
    EXPECT_FALSE(radiosEnabled);
    EXPECT_EQ(text, CString(u"x:ma(close,n);"));
    EXPECT_EQ(lines, CString(u"20.00;"));
    EXPECT_EQ(minimum, CString(u"0.5"));
    EXPECT_EQ(defaultValue, CString(u""));

    CFormularContent* locked = Add(u"LOCKED", u"x:close;");
    // A lock text that is not empty is enough to make the editor treat the formula as locked.
    locked->lockText1 = u"sealed";
    INT_PTR ended = 0;
    ended = Run(u"LOCKED", [&](Editor& dlg) {
        dlg.m_edit.GetWindowText(text);
        Press(dlg.m_btnOk);  // does nothing
        EXPECT_TRUE(dlg.ContinueModal());
        Press(dlg.m_btnCancel);
    });
    EXPECT_EQ(ended, IDCANCEL);
    EXPECT_TRUE(text.IsEmpty());
    // The editor showed an empty text, and OK was pressed over it. The stored source must not have
    // been replaced by that emptiness.
    EXPECT_EQ(locked->source, CString(u"x:close;"));
}

// The editor's window shows the program's icon file on the desktop, as the main window does.
TEST_F(FormulaEditor, TheWindowShowsTheProgramsIcon) {
    // Reads the width of an icon through GetObject, or 0 when there is no icon or the description
    // comes back incomplete. shown starts at -1, so a hook that did not run cannot match.
    const auto width = [](HICON icon) {
        BITMAP bm{};
        return icon && GetObject(static_cast<HGDIOBJ>(icon), sizeof bm, &bm) == static_cast<int>(sizeof bm) ? bm.bmWidth : 0;
    };
    // The test loads an icon of its own for comparison and destroys it at the end. The one from
    // GetIcon belongs to the dialog and is left alone.
    const HICON program = LoadMainIcon();
    ASSERT_TRUE(program) << "the build draws img/main.ico";
    int shown = -1;
    Run(u"", [&](Editor& dlg) {
        shown = width(dlg.GetIcon(TRUE));
        Press(dlg.m_btnCancel);
    });
    // Compares sizes and not handles, since loading the same file twice may well give two handles.
    EXPECT_EQ(shown, width(program));
    ::DestroyIcon(program);
}

// The password is compared with regard to case: "open123" is refused with one message and no
// editor, "Open123" opens the editor without a message.
TEST_F(FormulaEditor, TreeAsksForThePasswordBeforeTheEditor) {
    CFormularContent* secret = Add(u"SECRET", u"x:close;");
    secret->data.passwordProtected = 1;
    secret->password = u"Open123";
    struct Case {
        const char16_t* typed;
        bool editorRuns;
    } cases[] = {{u"open123", false}, {u"Open123", true}};
    for (const Case& c : cases) {
        messages.clear();
        bool editorRan = false;
        DialogShowHook<CDialogGSGLMM>::Set([&](CDialogGSGLMM& dlg) {
            dlg.GetDlgItem(static_cast<int>(CDialogGSGLMM::kEditId))->SetWindowText(c.typed);
            // Sends the command that pressing OK would send. With a wrong password the dialog
            // stays open, and the next line has to end it or the call would not come back.
            dlg.SendMessage(WM_COMMAND, IDOK, 0);
            if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
        });
        EditorHook::Set([&](Editor& dlg) {
            editorRan = true;
            Press(dlg.m_btnCancel);
        });
        // The tree is not created as a window; the call under test is made on the bare object. It
        // returns null in both rows, once because the password failed and once because the editor
        // was cancelled, so editorRan is what tells them apart.
        CKlineTreeCtl tree;
        EXPECT_EQ(tree.OpenFormularEditor(secret, secret->name, CString()), nullptr);
        EXPECT_EQ(editorRan, c.editorRuns) << platform::Utf16ToUtf8(c.typed);
        EXPECT_EQ(messages.size(), c.editorRuns ? 0u : 1u);
        if (!c.editorRuns && !messages.empty()) {
            EXPECT_EQ(messages[0], LANG_TEXT(18708));
        }
    }
}

// Both buttons open the same kind of dialog, told apart by the caption. The hook writes the
// caption plus " text" into the box, so the saved text shows which button it came from. The guide
// goes into note2 and the explanation into note1, the reverse of the order in which they are
// pressed.
TEST_F(FormulaEditor, NotesEditTheGuideAndTheExplanation) {
    DialogShowHook<CDialogLOGGSSM>::Set([](CDialogLOGGSSM& dlg) {
        CString caption;
        dlg.GetWindowText(caption);
        dlg.GetDlgItem(static_cast<int>(CDialogLOGGSSM::kEditId))->SetWindowText(caption + u" text");
        Press(dlg.m_btnOk);
    });
    Run(CString(), [&](Editor& dlg) {
        SetItem(dlg, Editor::kNameId, u"MYMACD");
        dlg.m_edit.SetWindowText(u"a:close;");
        Press(dlg.m_btnGuide);
        Press(dlg.m_btnExplain);
        Press(dlg.m_btnOk);
    });
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->note2, LANG_TEXT(16080) + u" text");
    EXPECT_EQ(saved->note1, LANG_TEXT(16096) + u" text");
    // The note is also kept in the slot of the language in force, here slot 0 for Chinese.
    EXPECT_EQ(saved->note1ByLang[0], saved->note1);
}

// The shipped indicators' descriptions read in Vietnamese (the file has no Vietnamese slot, so
// the English one stands behind them); a description the user wrote stays as written, and an
// indicator saved in Vietnamese keeps its English text for the English interface.
TEST_F(FormulaEditor, ShippedIndicatorsReadInVietnameseAndKeepTheirEnglish) {
    auto library = BuiltInLibrary();
    ASSERT_GE(library.size(), 40u);
    // working takes over the records, so after this loop the pointers in library are empty and
    // must not be used.
    CFormularList working;
    for (auto& r : library) working.Add(r.release());
    // LANG_VIE stands last on purpose: the checks after the loop, and the editor runs further
    // down, rely on Vietnamese still being set.
    for (int lang : {LANG_ENG, LANG_VIE}) {
        CTextRes::GetInstance()->SetLangType(lang);
        UpdateFormularLanguage(working);
        working.ForEach([&](CFormularContent& r) {
            // Slot 2 holds the English text. A failed assertion leaves just this lambda, so the
            // remaining records are still visited.
            const CString& english = r.descriptionByLang[2];
            ASSERT_FALSE(english.IsEmpty()) << platform::Utf16ToUtf8(r.name.GetString());
            if (lang == LANG_ENG) {
                EXPECT_EQ(r.description, english);
            } else {
                EXPECT_FALSE(r.description.IsEmpty());
                EXPECT_EQ(r.description, VietnameseFormularText(english))
                    << platform::Utf16ToUtf8(r.name.GetString()) << " has no Vietnamese description";
            }
        });
    }
    // A description the user wrote has no translation and shows as written.
    CFormularContent* ma = working.Find(u"MA");
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->description, CString(u"Đường trung bình động"));
    // Changing the slot alone does not alter description. That is refilled by the
    // UpdateFormularLanguage call that follows.
    ma->descriptionByLang[2] = u"my average";
    UpdateFormularLanguage(working);
    EXPECT_EQ(ma->description, CString(u"my average"));

    // Saved in the editor in Vietnamese: unchanged, the English slot keeps the English text;
    // changed, the typed text goes into the slot the Vietnamese interface reads.
    auto& store = CData::GetInstance()->GetKLineData();
    // Two passes over the same steps: first OK with the description as shown, then with a new one
    // typed in.
    for (bool retype : {false, true}) {
        CFormularContent* macd = working.Find(u"MACD");
        ASSERT_NE(macd, nullptr);
        auto* copy = new CFormularContent();
        copy->CopyFrom(macd);  // which leaves the language texts
        copy->descriptionByLang = macd->descriptionByLang;
        copy->name = u"EDITED";
        copy->data.isSystem = 0;
        store.AddFormular(copy);
        // Without an argument the call works on the shared store, where the copy was just added.
        // The editor then shows its Vietnamese description.
        UpdateFormularLanguage();
        ASSERT_EQ(copy->description, CString(u"Trung bình động hội tụ phân kỳ"));
        const INT_PTR ended = Run(u"EDITED", [&](Editor& dlg) {
            if (retype) SetItem(dlg, Editor::kDescriptionId, u"MACD của tôi");
            Press(dlg.m_btnOk);
        });
        ASSERT_EQ(ended, IDOK);
        ASSERT_NE(saved, nullptr);
        // In the first pass the box held the Vietnamese translation, and the slot must still have
        // the English text, or the English interface would show Vietnamese afterwards. In the
        // second pass the typed text replaces it.
        EXPECT_EQ(saved->descriptionByLang[2], CString(retype ? u"MACD của tôi" : u"Moving average convergence divergence"));
        EXPECT_EQ(saved->descriptionByLang[0], macd->descriptionByLang[0]);
        // The next pass adds another EDITED, so this one has to leave the store first.
        store.RemoveFormular(saved);
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    // TearDown sets the language back but does not refill the descriptions in the store, so that
    // is done here.
    UpdateFormularLanguage();
}

// The counter covers formulas that are favourites and not on the main chart. The change is that
// condition after the save minus the same before it. A favourite that moves from the main chart to
// a sub chart counts 0 before and 1 after, so +1; one on the main chart that loses its tick gives
// 0.
TEST_F(FormulaEditor, FavouriteCountFollowsTheBoxAndPlacement) {
    struct Case {
        bool favouriteBefore, mainBefore, favouriteAfter, mainAfter;
        int change;
    } cases[] = {{true, false, false, false, -1}, {false, false, true, false, 1}, {true, true, true, false, 1},
                 {true, false, true, true, -1},   {false, true, false, true, 0},  {true, true, false, true, 0}};
    for (const Case& c : cases) {
        CFormularContent* r = Add(u"MYMACD", u"a:close;");
        r->data.frequentlyUsed = c.favouriteBefore;
        r->data.onMainChart = c.mainBefore;
        // The dialog is made by hand because the counter must have a starting value before it
        // opens. Run leaves it at its default.
        EditorHook::Set([&](Editor& dlg) {
            // Sets the box and the radio buttons without a click, so no command message is sent.
            // The editor has to read their state when OK is pressed.
            CheckDlgButton(dlg.GetSafeHwnd(), static_cast<int>(Editor::kFavouriteId), c.favouriteAfter ? BST_CHECKED : BST_UNCHECKED);
            CheckRadioButton(dlg.GetSafeHwnd(), Editor::kMainId, Editor::kSubId, c.mainAfter ? Editor::kMainId : Editor::kSubId);
            Press(dlg.m_btnOk);
        });
        CKlineDlgEditIndecator dlg;
        dlg.m_strOpenName = u"MYMACD";
        dlg.m_nFavouriteSubCharts = 10;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nFavouriteSubCharts, 10 + c.change)
            << c.favouriteBefore << c.mainBefore << c.favouriteAfter << c.mainAfter;
        EXPECT_EQ(r->data.frequentlyUsed, c.favouriteAfter ? 1 : 0);
        // Each pass adds MYMACD afresh, so the old one goes first. r is not used afterwards.
        CData::GetInstance()->GetKLineData().RemoveFormular(r);
    }
}

// The four rows on screen serve two pages of parameters. Going to the second page is refused until
// all four rows of the first have a name.
TEST_F(FormulaEditor, SecondParameterPageNeedsTheFirstFourNames) {
    int page = -1;
    CString shown;
    Run(CString(), [&](Editor& dlg) {
        SetRow(dlg, 0, u"a", u"9", u"1", u"5");
        // The message carries the wanted page in its first argument: 1 for the second page, 0 for
        // the first. With one name filled in, the page has to stay 0.
        dlg.SendMessage(WM_USER + 100, 1, 0);
        page = dlg.m_nParamPage;
        for (int r = 1; r < 4; ++r) SetRow(dlg, r, r == 1 ? u"b" : r == 2 ? u"c" : u"d", u"9", u"1", u"5");
        dlg.SendMessage(WM_USER + 100, 1, 0);
        EXPECT_EQ(dlg.m_nParamPage, 1);
        // The same boxes now stand for the fifth parameter. Going back must keep e for the second
        // page and bring a, entered before the switch, back into the first row.
        SetRow(dlg, 0, u"e", u"9", u"1", u"6");
        dlg.SendMessage(WM_USER + 100, 0, 0);
        dlg.GetDlgItem(915)->GetWindowText(shown);
        Press(dlg.m_btnCancel);
    });
    EXPECT_EQ(page, 0);
    EXPECT_EQ(shown, CString(u"a"));
}

// A row of parameters is filled from the keyboard: Tab and Shift+Tab walk the boxes in the order
// they stand (the number boxes pass the key on rather than refusing it as a character), and the
// formula text keeps Tab as a character.
TEST_F(FormulaEditor, TabWalksTheParameterBoxesInTheirOrder) {
    using platform::testinput::TypeKey;
    using platform::testinput::TypeText;
    std::array<CString, 4> row;  // name, maximum, minimum, default
    HWND afterRow = nullptr, backFromRow = nullptr, nextName = nullptr, lastOfRow = nullptr;
    bool focused = false;
    CString formula;
    Run(CString(), [&](Editor& shown) {
        // Once the editor stands on the screen and the window system made it the active window.
        platform::PostToUiThread([&, editor = &shown] {
            // editor is a copy of the address taken while the hook ran, because the posted call
            // starts after the hook has returned. The dialog and the test's locals still exist
            // then, as DoModal has not returned.
            Editor& dlg = *editor;
            const HWND name = dlg.GetDlgItem(static_cast<int>(Editor::kRowIds[0][0]))->GetSafeHwnd();
            // A window can take the focus once it is active, which the window system decides in
            // its own time. So SetFocus is tried again on each round until GetFocus agrees or the
            // limit is reached, and focused records the outcome.
            focused = platform::PumpUntil([&] {
                ::SetFocus(name);
                return ::GetFocus() == name;
            }, 10000);
            // Sends Tab to whichever window has the focus at that moment, as key and as character,
            // so a box that swallows it as a character would be found out.
            const auto tab = [](DWORD mods) { TypeKey(::GetFocus(), VK_TAB, u"\t", mods); };
            // The values are typed in the order of the walk, with a Tab before each one but the
            // first. The second value, 0, therefore lands in the minimum, which is column 2 of
            // kRowIds, and 10 in the maximum, which is column 1.
            for (const char16_t* typed : {u"N", u"0", u"10", u"2.5"}) {
                if (*typed != u'N') tab(0);
                TypeText(::GetFocus(), typed);
            }
            for (std::size_t c = 0; c < 4; ++c) dlg.GetDlgItem(static_cast<int>(Editor::kRowIds[0][c]))->GetWindowText(row[c]);
            tab(0);
            afterRow = ::GetFocus();
            // The focus is read after each step: forward from the default to the next row's name,
            // then back with Shift to the default.
            tab(platform::testinput::kShift);
            backFromRow = ::GetFocus();
            nextName = dlg.GetDlgItem(static_cast<int>(Editor::kRowIds[1][0]))->GetSafeHwnd();
            lastOfRow = dlg.GetDlgItem(static_cast<int>(Editor::kRowIds[0][3]))->GetSafeHwnd();
            dlg.m_edit.SetFocus();
            TypeText(dlg.m_edit.GetSafeHwnd(), u"a");
            tab(0);
            // Typed to the window that has the focus now. Had Tab moved the focus away, the b
            // would land elsewhere and the formula would lack it.
            TypeText(::GetFocus(), u"b");
            dlg.m_edit.GetWindowText(formula);
            Press(dlg.m_btnCancel);
        });
    });
    ASSERT_TRUE(focused);
    const auto u8 = [](const CString& t) { return platform::Utf16ToUtf8(t.view()); };
    EXPECT_EQ(u8(row[0]), "N");
    EXPECT_EQ(u8(row[2]), "0") << "the minimum, first after the name";
    EXPECT_EQ(u8(row[1]), "10") << "the maximum";
    EXPECT_EQ(u8(row[3]), "2.5") << "the default";
    EXPECT_EQ(afterRow, nextName) << "Tab from the default goes on to the next row";
    EXPECT_EQ(backFromRow, lastOfRow) << "Shift+Tab goes back to the default";
    EXPECT_EQ(u8(formula), "a\tb");
}

// These tests do without the fixture, so each sets the language it needs. The table is filled in
// place for the current language, so t, a reference, shows the new texts after every
// LocalizeFormulaFunctionTable call.
TEST(FormulaFunctions, TableLayoutLocalisationAndTips) {
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    LocalizeFormulaFunctionTable();
    const auto& t = FormulaFunctionTable();
    // Positions of the category headings, marked by kind -1. Adding or removing a function moves
    // the headings after it, and the indexes used below as well.
    for (int header : {0, 26, 36, 56, 69, 84, 89, 99, 115, 124, 200, 217, 226})
        EXPECT_EQ(t[static_cast<std::size_t>(header)].kind, -1) << header;
    EXPECT_EQ(t[0].nameLine, CString(u"行情函数"));
    EXPECT_TRUE(t[32].nameLine.Find(u"TIME") == 0);
    EXPECT_TRUE(t[229].nameLine.Find(u"DEPLOYWIN") == 0);
    EXPECT_TRUE(t[210].nameLine.Find(u"PARTLINE---") == 0);
    EXPECT_EQ(t[229].help, LANG_TEXT(18272));
    EXPECT_TRUE(t[96].help.IsEmpty());
    // The id works out as 16524 + 736 = 17260. This entry is probed because a miscount at the
    // entry without help would shift the names from here on.
    EXPECT_EQ(t[97].nameLine, LANG_TEXT(16524 + 4 * 184));  // the entry after the one without help

    // A tip needs a whole-word match: CLOSEX finds nothing although CLOSE does. DEPLOYWIN stands
    // in the table and must still give no tip. DYNAINFO(3) and ASKPRICE(2) are looked up with
    // their number.
    struct Tip {
        const char16_t* word;
        bool found;
    } tips[] = {{u"CLOSE", true},  {u"CLOSEX", false}, {u"MA", true},        {u"DYNAINFO(3)", true},
                {u"DEPLOYWIN", false}, {u"", false},   {u"ASKPRICE(2)", true}};
    for (const Tip& tip : tips) {
        const CString text = CRichEditFormular::TipFor(tip.word);
        EXPECT_EQ(!text.IsEmpty(), tip.found) << platform::Utf16ToUtf8(tip.word);
        // A tip that is found starts with the word itself.
        if (tip.found) {
            EXPECT_EQ(text.Find(tip.word), 0);
        }
    }
    CTextRes::GetInstance()->SetLangType(LANG_ENG);
    LocalizeFormulaFunctionTable();
    EXPECT_EQ(t[0].nameLine, LANG_TEXT(16524));
    EXPECT_TRUE(t[210].nameLine.Find(u"PARTLINE---条件画线") == 0);  // stays in every language
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    // The table is shared by the whole process, so it is filled again in Chinese for the tests
    // that follow.
    LocalizeFormulaFunctionTable();
}

TEST(FormulaFunctions, WordUnderTheMouse) {
    // at is a character offset. In "a:MA(CLOSE,5);" offsets 2 and 3 lie on MA, 4 on the bracket,
    // which belongs to no word, and 7 inside CLOSE. ASKPRICE, dynainfo and finance take their
    // bracketed number along, even when the bracket is not closed. Offset 20 lies past the end of
    // "a:close" and gives nothing, and a Chinese character counts as part of a word.
    struct Case {
        const char16_t* text;
        int at;
        const char16_t* word;
    } cases[] = {
        {u"a:MA(CLOSE,5);", 2, u"MA"},           {u"a:MA(CLOSE,5);", 3, u"MA"},
        {u"a:MA(CLOSE,5);", 4, u""},             {u"a:MA(CLOSE,5);", 7, u"CLOSE"},
        {u"x:ASKPRICE(2)+1;", 5, u"ASKPRICE(2)"}, {u"x:dynainfo(3);", 2, u"dynainfo(3)"},
        {u"x:finance(1", 4, u"finance(1"},       {u"a:close", 20, u""},
        {u"中a", 1, u"中a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRichEditFormular::GetWordAt(c.text, c.at), CString(c.word))
            << platform::Utf16ToUtf8(c.text) << " @" << c.at;
}

TEST(FormulaFunctions, InsertDialogListsAndReturnsTheChoice) {
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
    CString firstOfAll, secondOfAll, firstCategory, chosen;
    bool okAfterCategory = true, okAfterFunction = false;
    // The first root item holds all functions in sorted order; the root items after it are the
    // categories.
    DialogShowHook<CDialogEDITZBGSHS>::Set([&](CDialogEDITZBGSHS& dlg) {
        HTREEITEM all = dlg.m_tree.GetRootItem();
        HTREEITEM a = dlg.m_tree.GetChildItem(all);
        firstOfAll = dlg.m_tree.GetItemText(a);
        secondOfAll = dlg.m_tree.GetItemText(dlg.m_tree.GetNextSiblingItem(a));
        HTREEITEM category = dlg.m_tree.GetNextSiblingItem(all);
        firstCategory = dlg.m_tree.GetItemText(category);
        // A category is no function, so choosing one must disable OK. The pump lets the notice of
        // the new selection be handled before the button is looked at.
        dlg.m_tree.SelectItem(category);
        platform::PumpPending();
        okAfterCategory = dlg.m_btnOk.IsWindowEnabled();
        // Finds the entry by the start of its text, since its description may follow the call
        // form.
        for (HTREEITEM f = dlg.m_tree.GetChildItem(all); f; f = dlg.m_tree.GetNextSiblingItem(f))
            if (dlg.m_tree.GetItemText(f).Find(u"MA(X,N)") == 0) dlg.m_tree.SelectItem(f);
        platform::PumpPending();
        okAfterFunction = dlg.m_btnOk.IsWindowEnabled();
        Press(dlg.m_btnOk);
        chosen = dlg.m_strChosen;
    });
    CDialogEDITZBGSHS dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_LT(firstOfAll.Compare(secondOfAll), 0);
    EXPECT_EQ(firstCategory, CString(u"行情函数"));
    EXPECT_FALSE(okAfterCategory);
    EXPECT_TRUE(okAfterFunction);
    EXPECT_EQ(CKlineDlgEditScreenStock::InsertedFunctionText(chosen), CString(u"MA(X,N)"));
    // What goes into the formula is not the entry as listed. The description after the dashes is
    // cut off, some drawing functions get a pattern of arguments to fill in, and LINETHICK comes
    // with a leading comma because it is appended to a statement. HHV(X,N) goes in unchanged.
    struct Case {
        const char16_t* chosen;
        const char16_t* inserted;
    } cases[] = {{u"PARTLINE---条件画线", u"PARTLINE(PRICE,COND1,COLOR1,COND2,COLOR2...)"},
                 {u"RGB---指定颜色", u"RGB(r , g, b)"},
                 {u"LINETHICK--x", u",LINETHICK2"},
                 {u"HHV(X,N)", u"HHV(X,N)"}};
    for (const Case& c : cases)
        EXPECT_EQ(CKlineDlgEditScreenStock::InsertedFunctionText(c.chosen), CString(c.inserted));
    // No TearDown does this here, and the hook refers to locals of this test.
    DialogShowHook<CDialogEDITZBGSHS>::Set(nullptr);
}

TEST_F(FormulaEditor, UsablePeriodsTickedInTheirDialogAreSavedWithTheFormula) {
    using Periods = CKlineDlgCanUsedPeriod;
    CFormularContent* r = Add(u"EDITED", u"a:close;");
    r->data.periodFlags[15] = 0;  // not in the dialog: carried along as it is
    auto click = [](Periods& dlg, UINT id) { Press(*dlg.GetDlgItem(static_cast<int>(id))); };
    struct Case {
        const char* what;
        bool cancel;
        // Flags 0 and 9 belong to the two boxes ticked below. Flags 14 and 15 lie beyond the
        // dialog's fourteen and must come through as they were, 1 and 0.
        std::array<std::uint8_t, 16> expected;
    } cases[] = {
        // Every box cleared is refused; then tick chart and day are ticked and kept.
        {"ticked", false, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        // A cancelled dialog leaves what the first run saved.
        {"cancelled", true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        messages.clear();
        bool stayedOpen = false;
        DialogShowHook<Periods>::Set([&](Periods& dlg) {
            if (c.cancel) {
                click(dlg, 1087);  // changes nothing once cancelled
                dlg.EndDialog(IDCANCEL);
                return;
            }
            // A click toggles a box, so only ticked ones are clicked to clear them all. OK must
            // then be refused with a message and the dialog must remain, which stayedOpen records
            // before the two boxes are ticked and OK is pressed again.
            for (UINT id : Periods::kBoxIds)
                if (IsDlgButtonChecked(dlg.GetSafeHwnd(), static_cast<int>(id))) click(dlg, id);
            click(dlg, IDOK);
            stayedOpen = ::IsWindow(dlg.GetSafeHwnd()) != FALSE;
            click(dlg, 1031);
            click(dlg, 873);
            click(dlg, IDOK);
        });
        const INT_PTR ended = Run(u"EDITED", [&](Editor& dlg) {
            // Returns when the period dialog has closed. The flags reach the record when the
            // editor itself is saved by the next press.
            dlg.OnUsablePeriods();
            Press(dlg.m_btnOk);
        });
        ASSERT_EQ(ended, IDOK) << c.what;
        // Saving an opened formula changes the record in place, so pointers to it held elsewhere
        // stay good.
        ASSERT_EQ(saved, r) << c.what;
        if (!c.cancel) {
            EXPECT_TRUE(stayedOpen) << "no period at all is refused";
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], LANG_TEXT(18632));
        }
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(r->data.periodFlags[i], c.expected[i]) << c.what << " flag " << i;
    }
}

TEST(UsablePeriodsDialog, FlagsGoInAndComeOutByTheirLowByte) {
    CKlineDlgCanUsedPeriod dlg;
    for (int f : dlg.m_nFlags) EXPECT_EQ(f, 1) << "a new dialog allows every period";
    const std::uint8_t in[14] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1};
    dlg.SetFlags(in);
    // 0x100 is not zero, but its low byte is. If GetFlags asked merely whether the value is set,
    // out[0] would be 1 and not match in[0], which is 0.
    dlg.m_nFlags[0] = 0x100;  // only the low byte is given back
    std::uint8_t out[14] = {};
    dlg.GetFlags(out);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(out[i], in[i]) << i;
}

TEST(FormulaNumberEdit, TakesOnlyASignedDecimal) {
    // ch is the key about to be entered into text. A second minus is refused silently, while a
    // letter or a second decimal mark is refused with a beep. A comma counts as a decimal mark:
    // allowed in "12", refused in "1.2". Character 8 is Backspace and must get through.
    struct Case {
        const char16_t* text;
        char16_t ch;
        bool accepted, beep;
    } cases[] = {{u"12", u'3', true, false},  {u"12", u'-', true, false}, {u"-12", u'-', false, false},
                 {u"1.2", u'.', false, true}, {u"12", u'.', true, false}, {u"12", u'a', false, true},
                 {u"12", 8, true, false},     {u"12", u',', true, false}, {u"1.2", u',', false, true}};
    for (const Case& c : cases) {
        bool beep = false;
        EXPECT_EQ(CFloatEdit::Accepts(c.text, c.ch, beep), c.accepted) << platform::Utf16ToUtf8(c.text) << char(c.ch);
        EXPECT_EQ(beep, c.beep);
    }
    // Accepts lets a minus in wherever the caret stands, so one can end up behind the digits. This
    // call removes it there and keeps a leading one.
    EXPECT_EQ(CFloatEdit::WithoutInnerMinus(u"-12"), CString(u"-12"));
    EXPECT_EQ(CFloatEdit::WithoutInnerMinus(u"12-"), CString(u"12"));
    EXPECT_EQ(CKlineDlgEditScreenStock::FormatParam(5), CString(u"5"));
    EXPECT_EQ(CKlineDlgEditScreenStock::FormatParam(0.5f), CString(u"0.5"));
    // -1000 marks a parameter value that is not set, and it is shown as an empty box.
    EXPECT_EQ(CKlineDlgEditScreenStock::FormatParam(-1000), CString(u""));
}

// No label, check box or radio button of the editor is cut in any language: each text fits its
// box at a smaller size where the language needs it, or at the smallest size shows whole as its
// tooltip.
TEST_F(FormulaEditor, EveryLabelFitsItsBoxInEveryLanguage) {
    // The editor is opened anew for each language, since the texts are fitted to their boxes for
    // the language it opens in. The texts that are cut are collected and reported together.
    for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
        CTextRes::GetInstance()->SetLangType(lang);
        std::vector<std::string> cut;
        Run(CString(), [&](Editor& dlg) {
            for (CWnd* child = dlg.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                const CString cls = child->GetClassName();
                // The low four bits of a button's style hold its type. Push buttons, owner-drawn
                // buttons and group boxes are left out, which leaves check boxes and radio
                // buttons.
                const DWORD type = static_cast<DWORD>(child->GetStyle()) & 0x0F;
                const bool box = cls.CompareNoCase(u"Button") == 0 && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON &&
                                 type != BS_OWNERDRAW && type != BS_GROUPBOX;
                if ((cls.CompareNoCase(u"Static") != 0 && !box) || !(child->GetStyle() & WS_VISIBLE)) continue;
                CString text;
                child->GetWindowText(text);
                // The ampersand marks the access key and is not drawn, so it must not count
                // towards the width.
                text.Remove(u'&');
                if (text.IsEmpty() || CTextFitter::TextWidth(*child, text) <= CTextFitter::Room(*child)) continue;
                // Too long even at the smallest size: it is shown at that size, whole in its tooltip.
                LOGFONTW lf{};
                if (CFont* f = CFont::FromHandle(reinterpret_cast<HFONT>(child->SendMessage(WM_GETFONT))); f && f->GetSafeHandle())
                    f->GetLogFont(&lf);
                // A text wider than its box is accepted at the smallest size and reported at any
                // other. The height can be negative in a LOGFONT, hence abs. A control without a
                // font leaves lf at 0 and is reported too.
                if (std::abs(lf.lfHeight) != CTextFitter::kSmallestSize) cut.push_back(platform::Utf16ToUtf8(text.GetString()));
            }
            if (lang == LANG_VIE) platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact("formula_editor_vietnamese"));
            Press(dlg.m_btnCancel);
        });
        EXPECT_TRUE(cut.empty()) << "language " << lang << ": " << ::testing::PrintToString(cut);
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

// Draws the editor in several skins and languages for a person to look at, and checks on the way a
// background pixel, the OK caption, the colour of a defined name and the result line.
TEST_F(FormulaEditor, LooksInBothSkinsAndEnglish) {
    // The Vietnamese look carries a fault in its second statement: the result line names its place.
    const struct {
        int skin;
        int lang;
        const char* png;
        const char16_t* text;
    } looks[] = {{0, LANG_CHS, "formula_editor_black", u"DIF:EMA(CLOSE,N)-EMA(CLOSE,26);DEA:EMA(DIF,9),COLORRED;"},
                 {1, LANG_CHS, "formula_editor_white", u"DIF:EMA(CLOSE,N)-EMA(CLOSE,26);DEA:EMA(DIF,9),COLORRED;"},
                 {1, LANG_ENG, "formula_editor_english", u"DIF:EMA(CLOSE,N)-EMA(CLOSE,26);DEA:EMA(DIF,9),COLORRED;"},
                 {0, LANG_VIE, "formula_editor_vietnamese_fault", u"DIF:EMA(CLOSE,N)-EMA(CLOSE,26);DEA:EMX(DIF,9);"}};
    for (const auto& look : looks) {
        // The skin and the theme are set to the same value before the dialog opens, as both have a
        // say in its looks.
        CColorManager::GetInstance()->m_nSkin = look.skin;
        CUserUsageHabit::GetInstance()->m_nTheme = look.skin;
        CTextRes::GetInstance()->SetLangType(look.lang);
        COLORREF corner = 0;
        CString ok, result;
        Run(CString(), [&](Editor& dlg) {
            SetItem(dlg, Editor::kNameId, u"MYMACD");
            SetRow(dlg, 0, u"N", u"100", u"1", u"12");
            dlg.m_edit.SetFocus();
            platform::testinput::TypeText(dlg.m_edit.GetSafeHwnd(), look.text);
            Press(dlg.m_btnTest);
            dlg.GetDlgItem(static_cast<int>(Editor::kResultId))->GetWindowText(result);
            dlg.m_edit.SetSel(0, 1);
            CHARFORMAT cf{};
            cf.cbSize = sizeof(cf);
            dlg.m_edit.GetSelectionCharFormat(cf);
            EXPECT_EQ(cf.crTextColor, 0x000078u) << "a name the formula defines";
            // Takes the selection off again, so that its highlight does not show in the picture.
            dlg.m_edit.SetSel(0, 0);
            platform::PumpPending();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            CRect client;
            dlg.GetClientRect(&client);
            // A point near the right edge of the client area, where background shows. The image
            // covers the whole window with its frame, so the point goes to screen coordinates and
            // then has the window's corner subtracted.
            CPoint p(client.right - 3, 200);
            dlg.ClientToScreen(&p);
            CRect win;
            dlg.GetWindowRect(&win);
            corner = img.Pixel(p.x - win.left, p.y - win.top);
            dlg.m_btnOk.GetWindowText(ok);
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(look.png));
            Press(dlg.m_btnCancel);
        });
        // Compared while the skin is still set, because GetColor answers for the current one.
        EXPECT_EQ(corner, CColorManager::GetInstance()->GetColor(48)) << look.png;
        EXPECT_EQ(ok, LANG_TEXT(18392));
        // The fault is EMX. The first statement with its semicolon takes offsets 0 to 30, "DEA:"
        // takes 31 to 34, so EMX starts at offset 35, which is column 36.
        if (look.lang == LANG_VIE)
            EXPECT_NE(platform::Utf16ToUtf8(result.GetString()).find("(dòng 1, cột 36)"), std::string::npos)
                << platform::Utf16ToUtf8(result.GetString());
        else
            EXPECT_EQ(result, LANG_TEXT(19512)) << look.png;
    }
    // The small dialogs, once each skin.
    for (int skin : {0, 1}) {
        // The loop above ends on skin 0, so both skins are set anew here for the dialogs drawn
        // below.
        CColorManager::GetInstance()->m_nSkin = skin;
        CUserUsageHabit::GetInstance()->m_nTheme = skin;
        const std::string suffix = skin ? "_white" : "_black";
        dlgtest::RenderDialog<CDialogEDITZBGSHS>("formula_functions" + suffix);
        // The note dialog needs its mode and text before it is drawn, which the extra function
        // supplies. The others are drawn as they come up.
        dlgtest::RenderDialog<CDialogLOGGSSM>("formula_note" + suffix, [](CDialogLOGGSSM& note) {
            note.m_nMode = CDialogLOGGSSM::kExplanation;
            note.m_strText = u"DIF线与DEA线的交叉。";
        });
        dlgtest::RenderDialog<CDialogGSGLMM>("formula_password" + suffix);
        dlgtest::RenderDialog<CKlineDlgCanUsedPeriod>("usable_periods" + suffix);
    }
}

}  // namespace
