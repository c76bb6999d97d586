// The program's side of the formula library: the logged-in user's library read when the data
// hub starts and written when it is cleared, and the questions of import and export answered
// through the program's dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DialogTestUtil.h"
#include "LabelFit.h"
#include "WindowLook.h"
#include "Gold/GoldTestUtil.h"
#include "GoldTrade.h"
#include "ProgramFormulaHost.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgFormularFugai.h"
#include "dlg/DlgMessage.h"
#include "formula/CFormularContent.h"
#include "formula/CFormularList.h"
#include "formula/FormularFile.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Button.h"
#include "platform/RenderWindow.h"

namespace {

using dlgtest::Artefact;

using FugaiHook = DialogShowHook<CDlgFormularFugai>;

// Only name, source and group are set here; other fields keep what the constructor gave them. The
// group is the same for each record. A caller that puts the record into a list or the store passes
// release(), while one that only exports it must keep the pointer alive over the call.
std::unique_ptr<CFormularContent> Record(const char16_t* name, const char16_t* source) {
    auto r = std::make_unique<CFormularContent>();
    r->name = name;
    r->source = source;
    r->group = u"1.趋向指标";
    return r;
}

// A file that can't be opened gives an empty vector, because the stream iterator then starts at
// its end. Callers notice it through the size or through the reader's result.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works on process-wide objects: the application directory, the formula host, the skin,
// the language and the dialog hooks. SetUp points the directory at a fresh temporary folder, and
// TearDown puts the rest back so that the next test starts from the same state.
class FormulaImportDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        CProgramFormulaHost::Install();
    }
    void TearDown() override {
        // The hooks go first: the lambdas installed by the tests capture locals by reference, and
        // those are gone once the test body has returned.
        FugaiHook::Set(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        CProgramFormulaHost::Uninstall();
        platform::SetAppDirOverride(CString());
        CColorManager::GetInstance()->m_nSkin = 0;
        CTextRes::GetInstance()->SetLangType(LANG_CHS);
        // Messages still queued by the ended dialogs are handled here, so they don't turn up in
        // the next test.
        platform::PumpPending();
    }
    // An export file holding A and B with the source "imported".
    CString ExportAB() {
        // Both records die when this method returns; only the file at the returned path lives on,
        // so an import of it can't see these objects.
        auto a = Record(u"A", u"imported"), b = Record(u"B", u"imported");
        const CString path = dir.File("ab.fnc");
        CDlgMessage::SetShowHook([](CDlgMessage& d) { d.EndDialog(IDOK); });
        EXPECT_TRUE(ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{a.get(), b.get()}, {}, {}}));
        // The message hook is taken out again, so a test that goes on to import has to set its
        // own.
        CDlgMessage::SetShowHook(nullptr);
        return path;
    }
    TempDir dir;
};

TEST_F(FormulaImportDialogs, EachAnswerOfTheOverwriteQuestionDoesWhatItSays) {
    const CString path = ExportAB();
    // Both records of the file clash with the list. An answer for one record is therefore asked
    // for twice, an answer for all once. The close box also gives one question, since it ends the
    // import before B is reached.
    struct Case {
        int button;  // 0: the window's close box
        int asked;
        bool aReplaced, bReplaced;
    } cases[] = {
        {CDlgFormularFugai::kReplaceId, 2, true, true},   {CDlgFormularFugai::kReplaceAllId, 1, true, true},
        {CDlgFormularFugai::kSkipId, 2, false, false},    {CDlgFormularFugai::kSkipAllId, 1, false, false},
        {0, 1, false, false},
    };
    for (const Case& c : cases) {
        // The list is built anew for each case, because an import that replaces A and B would
        // leave nothing of "mine" for the next case to compare.
        CFormularList working;
        working.Add(Record(u"A", u"mine").release());
        working.Add(Record(u"B", u"mine").release());
        int asked = 0;
        CString shownName;
        // Runs once for each question shown, so asked counts the questions and shownName keeps the
        // name from the last one.
        FugaiHook::Set([&](CDlgFormularFugai& dlg) {
            ++asked;
            shownName = dlg.m_strName;
            if (c.button == 0) dlg.SendMessage(WM_CLOSE);
            else static_cast<CButton*>(dlg.GetDlgItem(c.button))->Click();
        });
        CDlgMessage::SetShowHook([](CDlgMessage& d) { d.EndDialog(IDOK); });
        ImportFormulars(path, true, working);
        EXPECT_EQ(asked, c.asked) << c.button;
        EXPECT_EQ(working.Find(u"A")->source == u"imported", c.aReplaced) << c.button;
        EXPECT_EQ(working.Find(u"B")->source == u"imported", c.bReplaced) << c.button;
        // A clash either replaces the record or leaves it; it must not append a second one with
        // the same name.
        EXPECT_EQ(working.GetCount(), 2);
        // Records are asked about in file order. With two questions the last one names B; with one
        // question it names A.
        EXPECT_EQ(shownName, CString(c.asked == 2 ? u"B" : u"A"));
    }
}

TEST_F(FormulaImportDialogs, OverwriteQuestionInBothSkinsAndInEnglish) {
    const struct {
        int skin, lang;
        const char* png;
    } looks[] = {{0, LANG_CHS, "formula_overwrite_black"},        {1, LANG_CHS, "formula_overwrite_white"},
                 {0, LANG_ENG, "formula_overwrite_english"},      {1, LANG_ENG, "formula_overwrite_english_white"},
                 {0, LANG_VIE, "formula_overwrite_vietnamese"},   {1, LANG_VIE, "formula_overwrite_vietnamese_white"},
                 {0, LANG_CHT, "formula_overwrite_traditional"}};
    for (const auto& look : looks) {
        CColorManager::GetInstance()->m_nSkin = look.skin;
        CTextRes::GetInstance()->SetLangType(look.lang);
        // Declared inside the loop so that a look whose hook never runs fails on empty values
        // instead of passing on those of the look before.
        CString caption, replace, question, second;
        int ink = 0;
        std::vector<std::string> faults;
        FugaiHook::Set([&](CDlgFormularFugai& dlg) {
            dlg.GetWindowText(caption);
            dlg.GetDlgItem(CDlgFormularFugai::kReplaceId)->GetWindowText(replace);
            question = dlg.QuestionLine();
            second = dlg.SecondLine();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            // The question is painted in dark text above the buttons.
            for (int y = 0; y < 60 && y < img.height; ++y)
                for (int x = 10; x < 340 && x < img.width; ++x) {
                    const COLORREF p = img.Pixel(x, y);
                    // A pixel counts as ink when all three channels are below 0x60 (96): (40, 40,
                    // 40) adds 1, (40, 40, 200) adds 0. More than 30 such pixels are wanted below.
                    ink += GetRValue(p) < 0x60 && GetGValue(p) < 0x60 && GetBValue(p) < 0x60;
                }
            // Every caption and the question whole, the buttons apart and inside the window.
            faults = kvz3test::LookAtWindow(dlg, Artefact(look.png)).faults;
            for (const std::string& f : kvz3test::CutLabels(dlg)) faults.push_back("cut button: " + f);
            CRect client;
            dlg.GetClientRect(&client);
            // Starts empty, which exempts the first button from the overlap check. The ids below
            // must stay in left-to-right order, since each button is compared only with the one
            // before it: after one that ends at 90, a left edge of 85 is a fault and 90 is not.
            CRect before;
            for (UINT id : {CDlgFormularFugai::kReplaceAllId, CDlgFormularFugai::kReplaceId, CDlgFormularFugai::kSkipId,
                            CDlgFormularFugai::kSkipAllId}) {
                CRect r;
                dlg.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
                // GetWindowRect gives screen coordinates, while the client rectangle starts at 0,
                // so the button is converted before the two are compared.
                dlg.ScreenToClient(&r);
                if (r.right > client.right) faults.push_back("button " + std::to_string(id) + " past the window");
                if (!before.IsRectEmpty() && r.left < before.right) faults.push_back("button " + std::to_string(id) + " over another");
                before = r;
            }
            // The click ends the dialog, and it is the source of the Skip answer expected from the
            // host below.
            static_cast<CButton*>(dlg.GetDlgItem(CDlgFormularFugai::kSkipId))->Click();
        });
        // The host is asked directly, without an import, so the name in the question is exactly
        // the one passed here.
        EXPECT_EQ(CProgramFormulaHost::Instance().AskImportClash(u"MACD"), FormulaClashAnswer::Skip);
        EXPECT_EQ(caption, LANG_TEXT(20400));
        EXPECT_EQ(replace, LANG_TEXT(20404));
        EXPECT_GT(ink, 30) << look.png;
        EXPECT_TRUE(faults.empty()) << look.png << ": " << ::testing::PrintToString(faults);
        // The literal wording is checked for two languages only. The others have passed the
        // caption, ink and layout checks by now.
        if (look.lang != LANG_CHS && look.lang != LANG_ENG) continue;
        if (look.lang == LANG_ENG) {
            EXPECT_EQ(question, CString(u"The indicator name MACD already exists."));
            EXPECT_EQ(second, CString(u"Would you like to replace it?"));
        } else {
            EXPECT_EQ(question, CString(u"公式名MACD已经存在，是否覆盖？"));
            EXPECT_TRUE(second.IsEmpty());
        }
    }
}

TEST_F(FormulaImportDialogs, WithoutAnyoneToAnswerTheImportStopsAtTheFirstClash) {
    // No hook for the overwrite question is set in this test, so nothing answers it. A clashes
    // first and the import gives up there: B is not added and the count stays 1.
    const CString path = ExportAB();
    CFormularList working;
    working.Add(Record(u"A", u"mine").release());
    CDlgMessage::SetShowHook([](CDlgMessage& d) { d.EndDialog(IDOK); });
    EXPECT_FALSE(ImportFormulars(path, true, working));
    EXPECT_EQ(working.Find(u"A")->source, CString(u"mine"));
    EXPECT_EQ(working.GetCount(), 1);
}

TEST_F(FormulaImportDialogs, ExportOverAnExistingFileAsksFirst) {
    auto a = Record(u"A", u"x:c;");
    const CString path = dir.File("out.fnc");
    // The temporary stream is closed at the end of the statement, so the four bytes are on disk
    // before the export looks. The size check below relies on that length.
    std::ofstream(dir.Utf8("out.fnc")) << "keep";
    // IDNO has to come first: it needs the four bytes still in place, and the IDYES round
    // overwrites them.
    for (int answer : {IDNO, IDYES}) {
        CString asked;
        // The first message is taken as the question and gets the answer under test. A later
        // message with another text, such as a report after writing, is ended with IDOK and leaves
        // asked alone.
        CDlgMessage::SetShowHook([&](CDlgMessage& d) {
            if (asked.IsEmpty()) asked = d.m_strText;
            d.EndDialog(asked == d.m_strText ? answer : IDOK);
        });
        const bool written = ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{a.get()}, {}, {}});
        EXPECT_EQ(written, answer == IDYES);
        EXPECT_EQ(asked, path + LANG_TEXT(18608));
        EXPECT_EQ(ReadBytes(dir.path() / "out.fnc").size() == 4, answer == IDNO);
    }
}

TEST_F(FormulaImportDialogs, TheLoggedInUsersLibraryIsReadAtLoginAndWrittenWhenTheDataIsCleared) {
    auto mine = Record(u"MINE", u"x:c;");
    // The folder carries the same account number that is passed to Start below; that is how the
    // library is tied to the logged-in user.
    const auto userDir = dir.path() / "UserData" / "81234567";
    std::filesystem::create_directories(userDir);
    {
        const auto bytes = WriteFormularLibrary({mine.get()}, 0);
        std::ofstream(userDir / "formular.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CGoldTrade* trade = CGoldTrade::GetInstance();
    // The factory has to be in place before Start, so that the login runs on the fake link.
    trade->SetSessionFactory([] { return std::make_unique<FakeSessionLink>(); });
    RecordingHooks hooks;
    trade->SetHooks(&hooks);
    NoticeWnd notify;
    ASSERT_TRUE(notify.CreateEx(0, u"KvzTest", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(trade->Start(notify.GetSafeHwnd(), 0, u"81234567", u"pw", nullptr, 0));

    CKLineData& store = CData::GetInstance()->GetKLineData();
    // Must follow Start, because the library to read depends on the logged-in user. MINE was never
    // added in memory, so finding it shows that the file was read.
    store.Init();
    ASSERT_TRUE(store.FindFormular(u"MINE"));
    store.AddFormular(Record(u"NEW", u"y:o;").release());
    // The store has to be written before it is emptied: afterwards MINE is gone from memory, yet
    // the file holds MINE and the added NEW.
    store.ClearData();
    EXPECT_FALSE(store.FindFormular(u"MINE"));

    std::vector<std::unique_ptr<CFormularContent>> saved;
    const auto bytes = ReadBytes(userDir / "formular.dat");
    ASSERT_TRUE(ReadFormularLibrary(bytes.data(), bytes.size(), saved));
    // An ASSERT, because the lines below index both records.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->name, CString(u"MINE"));
    EXPECT_EQ(saved[1]->name, CString(u"NEW"));
    EXPECT_EQ(saved[1]->source, CString(u"y:o;"));

    trade->Release();
    // The hooks object is a local, so the trade singleton must let go of it before the test
    // returns.
    trade->SetHooks(nullptr);
    notify.DestroyWindow();
}

}  // namespace
