// The formula record's two archive formats, the library file, export and import, groups and
// the language switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "TempDir.h"
#include "formula/CFormulaArchive.h"
#include "formula/CFormularContent.h"
#include "formula/CFormularList.h"
#include "formula/FormulaHost.h"
#include "formula/FormularFile.h"
#include "formula/FormularGroup.h"
#include "WriteFailures.h"
#include "platform/DamagedFiles.h"
#include "platform/Utf.h"

namespace {

// Answers the engine's questions from a script and remembers what it was told.
class TestHost : public CNoUserFormulaHost {
public:
    explicit TestHost(const TempDir& dir) : m_dir(CString(dir.path().string() + "/")) { SetFormulaHost(this); }
    ~TestHost() override { SetFormulaHost(nullptr); }
    CString GetAppDir() override { return m_dir; }
    CString GetUserName() override { return user; }
    int GetLangType() override { return lang; }
    bool AskYesNo(const CString&) override { return yes; }
    void ShowMessage(const CString& text) override { shown.push_back(text); }
    FormulaClashAnswer AskImportClash(const CString& name) override {
        asked.push_back(name);
        if (answers.empty()) return FormulaClashAnswer::SkipAll;
        const auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void WriteLog(int, const CString& text) override { logged.push_back(text); }

    CString user = u"alice";
    int lang = 0;
    bool yes = true;
    std::vector<CString> shown, asked, logged;
    std::vector<FormulaClashAnswer> answers;

private:
    CString m_dir;
};

CFormularContent* MakeRecord(const char16_t* name, int params = 0) {
    auto* r = new CFormularContent();
    r->name = name;
    r->source = u"x:c;";
    r->description = u"描述";
    r->group = u"1.趋向指标";
    r->data.paramCount = static_cast<std::uint8_t>(params);
    for (int i = 0; i < params; ++i) {
        r->paramNames[static_cast<std::size_t>(i)].Format(u"p%d", i);
        r->data.paramDefault[i] = static_cast<float>(i + 5);
        r->data.paramMin[i] = 1;
        r->data.paramMax[i] = 100;
    }
    return r;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<std::unique_ptr<CFormularContent>> RoundTrip(const std::vector<const CFormularContent*>& in) {
    const auto bytes = WriteFormularLibrary(in, 0);
    std::vector<std::unique_ptr<CFormularContent>> out;
    EXPECT_TRUE(ReadFormularLibrary(bytes.data(), bytes.size(), out));
    return out;
}

TEST(FormularRecord, ExtendedRoundTripKeepsBlockTextsAndFlags) {
    std::unique_ptr<CFormularContent> a(MakeRecord(u"MACD", 3));
    a->data.referenceLines[0] = 20;
    a->data.referenceLines[1] = CFormularContent::kNoReferenceLine;
    a->data.periodFlags[3] = 0;
    a->data.frequentlyUsed = 1;
    a->data.reserved4[5] = 0x5A;  // reserved bytes travel unchanged
    a->EnsureDisplayBlock();
    (*a->displayBlock)[70] = 0x77;
    a->descriptionByLang = {u"平滑异同", u"平滑異同", u"Moving average"};
    a->groupByLang = {u"1.趋向指标", u"1.趨向指標", u"1.Trend indicators"};
    a->term = u"中期";
    std::unique_ptr<CFormularContent> b(MakeRecord(u"KDJ", 3));
    b->ResetPeriodParams();
    b->periodParams[1].v[4] = 42;  // kept because there are as many entries as parameters

    const auto out = RoundTrip({a.get(), b.get()});
    ASSERT_EQ(out.size(), 2u);
    const CFormularContent& ra = *out[0];
    EXPECT_EQ(std::memcmp(&ra.data, &a->data, sizeof(a->data)), 0);
    EXPECT_EQ(ra.name, u"MACD");
    EXPECT_EQ(ra.paramNames[2], u"p2");
    EXPECT_EQ(ra.descriptionByLang[2], u"Moving average");
    EXPECT_EQ(ra.groupByLang[1], u"1.趨向指標");
    EXPECT_EQ(ra.term, u"中期");
    ASSERT_TRUE(ra.displayBlock);
    EXPECT_EQ((*ra.displayBlock)[70], 0x77);
    // No entries were stored for the first record: rebuilt from the defaults, current values too.
    ASSERT_EQ(ra.periodParams.size(), 3u);
    EXPECT_EQ(ra.periodParams[2].v[9], 7.0f);
    EXPECT_EQ(ra.currentValues[1], 6.0f);
    EXPECT_EQ(out[1]->periodParams[1].v[4], 42.0f);
    EXPECT_FALSE(out[1]->displayBlock);
}

TEST(FormularRecord, StringLengthForms) {
    for (int n : {0, 254, 255, 65533, 65534, 65535, 70000}) {
        CFormulaArchive w(true);
        const CString s(std::u16string(static_cast<std::size_t>(n), u'字'));
        w.WriteString(s);
        const auto& b = w.Buffer();
        ASSERT_GE(b.size(), 4u);
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0xFE);
        EXPECT_EQ(b[2], 0xFF);
        const std::size_t prefix = n < 255 ? 4 : (n < 0xFFFE ? 6 : 10);
        EXPECT_EQ(b.size(), prefix + 2 * static_cast<std::size_t>(n)) << n;
        CFormulaArchive r(b.data(), b.size(), true);
        EXPECT_EQ(r.ReadString(), s) << n;
    }
    // The narrow form without the marker: UTF-8 bytes.
    const std::uint8_t narrow[] = {6, 0xE6, 0x8C, 0x87, 0xE6, 0xA0, 0x87, 0xFF, 0x02, 0x00, 'a', 'b'};
    CFormulaArchive r(narrow, sizeof(narrow), true);
    EXPECT_EQ(r.ReadString(), u"指标");
    EXPECT_EQ(r.ReadString(), u"ab");
    // A length beyond the data is refused before anything is allocated.
    const std::uint8_t huge[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 0x41, 0x00};
    CFormulaArchive h(huge, sizeof(huge), true);
    EXPECT_THROW(h.ReadString(), FormulaArchiveError);
}

// An old-format library as earlier releases wrote it.
std::vector<std::uint8_t> OldLibrary() {
    CFormulaArchive w(true);
    w.WriteU32(0);
    w.WriteU32(1);  // no marker: the count of old-format records
    w.WriteObjectTag();
    w.WriteString(u"");  // lockText1
    for (float v : {12.0f, 26.0f, 9.0f, 0.0f}) w.WriteFloat(v);
    w.WriteString(u"old one");
    w.WriteString(u"DIF:EMA(C,SHORT)-EMA(C,LONG);");
    w.WriteString(u"");
    w.WriteU8(0);
    w.WriteI32(1);
    w.WriteI32(0);
    w.WriteI32(1);
    for (int i = 0; i < 8; ++i) w.WriteFloat(static_cast<float>(i));
    w.WriteString(u"OLDMACD");
    for (const char16_t* p : {u"SHORT", u"LONG", u"MID", u""}) w.WriteString(p);
    w.WriteU8(3);
    w.WriteString(u"");
    w.WriteU8(0);
    for (int i = 0; i < 7; ++i) w.WriteFloat(CFormularContent::kNoReferenceLine);
    w.WriteString(u"");
    for (int i = 0; i < 4; ++i) w.WriteFloat(0);
    return w.Buffer();
}

TEST(FormularRecord, OldFormatReadsWithDefaults) {
    const auto bytes = OldLibrary();
    std::vector<std::unique_ptr<CFormularContent>> out;
    bool extended = true;
    ASSERT_TRUE(ReadFormularLibrary(bytes.data(), bytes.size(), out, &extended));
    EXPECT_FALSE(extended);
    ASSERT_EQ(out.size(), 1u);
    const CFormularContent& r = *out[0];
    EXPECT_EQ(r.name, u"OLDMACD");
    EXPECT_EQ(r.paramNames[1], u"LONG");
    EXPECT_EQ(r.ParamCount(), 3);
    EXPECT_EQ(r.data.paramMax[2], 6.0f);
    for (std::uint8_t f : r.data.periodFlags) EXPECT_EQ(f, 1);
    EXPECT_FALSE(r.displayBlock);
    EXPECT_TRUE(r.periodParams.empty());
    EXPECT_EQ(GetFormularParamValue(1, 5, &r), 26.0f);
}

TEST(FormularRecord, ParameterCountFromAFileStaysWithinEight) {
    std::unique_ptr<CFormularContent> a(MakeRecord(u"WIDE", 8));
    a->data.paramCount = 200;  // a foreign or damaged file
    const auto out = RoundTrip({a.get()});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->ParamCount(), 8);
    EXPECT_LE(out[0]->periodParams.size(), 8u);
    EXPECT_EQ(out[0]->currentValues[7], 12.0f);
}

TEST(FormularRecord, ParameterValuePerPeriod) {
    std::unique_ptr<CFormularContent> a(MakeRecord(u"P", 2));
    EXPECT_EQ(GetFormularParamValue(1, 5, a.get()), 6.0f);  // no entries: the default
    a->ResetPeriodParams();
    a->periodParams[1].v[8] = 30;  // slot 8 is the day period (code 5)
    a->periodParams[1].v[0] = 11;
    EXPECT_EQ(GetFormularParamValue(1, 5, a.get()), 30.0f);
    EXPECT_EQ(GetFormularParamValue(1, 999, a.get()), 11.0f);  // unknown period: slot 0
    a->data.useCurrentValues = 1;
    a->currentValues[1] = 3;
    EXPECT_EQ(GetFormularParamValue(1, 5, a.get()), 3.0f);
}

TEST(FormularRecord, CopyLeavesLanguageTextsAndRejectsOtherClasses) {
    std::unique_ptr<CFormularContent> a(MakeRecord(u"A", 1));
    a->descriptionByLang[0] = u"x";
    CFormularContent b;
    b.CopyFrom(a.get());
    EXPECT_EQ(b.name, u"A");
    EXPECT_TRUE(b.descriptionByLang[0].IsEmpty());

    auto bytes = WriteFormularLibrary({a.get()}, 0);
    bytes[14] = 2;  // schema 2
    std::vector<std::unique_ptr<CFormularContent>> out;
    EXPECT_FALSE(ReadFormularLibrary(bytes.data(), bytes.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(FormularLibrary, SaveAndLoadThroughTheUserFile) {
    TempDir dir;
    TestHost host(dir);
    CFormularList working, copies;
    working.Add(MakeRecord(u"MA", 2));
    working.Add(MakeRecord(u"TEMP"));
    working.Find(u"TEMP")->data.saveMark = CFormularContent::kNeverSaved;
    ASSERT_TRUE(SerializeFormularFile(false, working, nullptr));
    const auto user = dir.path() / "UserData" / "alice" / "formular.dat";
    ASSERT_TRUE(std::filesystem::exists(user));
    EXPECT_FALSE(std::filesystem::exists(user.string() + "备份"));

    CFormularList loaded;
    ASSERT_TRUE(SerializeFormularFile(true, loaded, &copies));
    EXPECT_EQ(loaded.GetCount(), 1);  // the never-saved record stayed out of the file
    ASSERT_TRUE(loaded.Find(u"MA"));
    EXPECT_EQ(copies.GetCount(), 1);
    EXPECT_NE(copies.Find(u"MA"), loaded.Find(u"MA"));
    EXPECT_EQ(GetFormularHeaderValue(), 2u);
    EXPECT_EQ(GetFormularGroups(0).front(), u"1.趋向指标");

    // An empty list leaves the file as it was.
    const auto before = ReadBytes(user);
    CFormularList empty;
    EXPECT_TRUE(SerializeFormularFile(false, empty, nullptr));
    EXPECT_EQ(ReadBytes(user), before);

    // A disk with no room for the new copy: the library stays as it was, no half copy is left
    // beside it, and the user is told once why.
    platform::ResetDamagedNotes();
    working.Add(MakeRecord(u"NEW", 3));
    {
        kvz3test::NoRoomToGrow full;
        EXPECT_FALSE(SerializeFormularFile(false, working, nullptr));
        EXPECT_FALSE(SerializeFormularFile(false, working, nullptr));
    }
    EXPECT_EQ(ReadBytes(user), before);
    EXPECT_FALSE(std::filesystem::exists(user.string() + "备份"));
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].path, CString(user.string()));
    EXPECT_EQ(notes[0].writeError, EFBIG);
    working.Remove(u"NEW");

    // A backup that cannot be created leaves the library untouched.
    std::filesystem::create_directories(user.string() + "备份");
    working.Add(MakeRecord(u"NEW", 3));
    EXPECT_FALSE(SerializeFormularFile(false, working, nullptr));
    EXPECT_EQ(ReadBytes(user), before);
    working.Remove(u"NEW");
    ASSERT_FALSE(host.logged.empty());
    EXPECT_EQ(host.logged.back(), u"formular: the library could not be saved; the file as it was is kept");
    platform::ResetDamagedNotes();

    // Nobody logged in: the program-wide library is read, and nothing is saved.
    std::filesystem::remove_all(dir.path() / "UserData");
    host.user = u"";
    EXPECT_FALSE(SerializeFormularFile(false, working, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "UserData"));
}

TEST(FormularLibrary, OldLibraryIsSavedInTheExtendedFormat) {
    TempDir dir;
    TestHost host(dir);
    const auto user = dir.path() / "UserData" / "alice" / "formular.dat";
    WriteBytes(user, OldLibrary());
    CFormularList working;
    ASSERT_TRUE(SerializeFormularFile(true, working, nullptr));
    ASSERT_EQ(working.GetCount(), 1);
    EXPECT_FALSE(IsFormularExtendedFormat());  // the switch is put back after the load
    ASSERT_TRUE(SerializeFormularFile(false, working, nullptr));
    const auto bytes = ReadBytes(user);
    std::uint32_t marker = 0;
    std::memcpy(&marker, bytes.data() + 4, 4);
    EXPECT_EQ(marker, 0xFFFFFFFFu);
}

// A quit that changed no formula writes nothing: no copy of the shipped library for the user, no
// rewrite of the user's own file (on a disk that takes no byte it still succeeds, telling
// nothing); a change is written, and one that cannot be is told.
TEST(FormularLibrary, ASaveWithNothingChangedWritesNothing) {
    TempDir dir;
    TestHost host(dir);
    platform::ResetDamagedNotes();
    std::unique_ptr<CFormularContent> boll(MakeRecord(u"BOLL", 2));
    boll->paramNames[0] = u"N";
    WriteBytes(dir.path() / "DATA" / "Formular" / "formular.dat", WriteFormularLibrary({boll.get()}, 0));
    const auto user = dir.path() / "UserData" / "alice" / "formular.dat";

    CFormularList shipped;
    ASSERT_TRUE(SerializeFormularFile(true, shipped, nullptr));
    // A computation of the formula lower-cases its parameter names in the record.
    shipped.Find(u"BOLL")->paramNames[0].MakeLower();
    ASSERT_TRUE(SerializeFormularFile(false, shipped, nullptr));
    EXPECT_FALSE(std::filesystem::exists(user.parent_path())) << "nothing changed: no copy of the shipped library";
    shipped.Add(MakeRecord(u"MINE"));
    ASSERT_TRUE(SerializeFormularFile(false, shipped, nullptr));
    ASSERT_TRUE(std::filesystem::exists(user));

    // The next sessions: the library as a session reads it back (its groups in the language).
    {
        CFormularList session;
        ASSERT_TRUE(SerializeFormularFile(true, session, nullptr));
        ASSERT_TRUE(SerializeFormularFile(false, session, nullptr));
    }
    const auto saved = ReadBytes(user);
    CFormularList own;
    ASSERT_TRUE(SerializeFormularFile(true, own, nullptr));
    ASSERT_TRUE(own.Find(u"MINE"));
    {
        kvz3test::NoRoomToGrow full;
        EXPECT_TRUE(SerializeFormularFile(false, own, nullptr)) << "the file holds the library already";
        EXPECT_TRUE(platform::TakeDamagedNotes().empty());
        own.Remove(u"MINE");
        EXPECT_FALSE(SerializeFormularFile(false, own, nullptr));
    }
    EXPECT_EQ(ReadBytes(user), saved);
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].writeError, EFBIG);
    // Back to what the shipped library holds, with a file of the user's own: that file is written.
    ASSERT_TRUE(SerializeFormularFile(false, own, nullptr));
    EXPECT_NE(ReadBytes(user), saved);
    platform::ResetDamagedNotes();
}

TEST(FormularLibrary, FallbackFileOrFolder) {
    for (bool folder : {false, true}) {
        TempDir dir;
        TestHost host(dir);
        std::unique_ptr<CFormularContent> a(MakeRecord(u"BOLL"));
        const auto path = folder ? dir.path() / "DATA" / "Formular" / "formular.dat" : dir.path() / "DATA" / "Formular";
        WriteBytes(path, WriteFormularLibrary({a.get()}, 0));
        CFormularList working;
        ASSERT_TRUE(SerializeFormularFile(true, working, nullptr));
        EXPECT_TRUE(working.Find(u"BOLL")) << folder;
    }
    // Neither file: nothing loaded, nothing said.
    TempDir dir;
    TestHost host(dir);
    CFormularList working;
    EXPECT_TRUE(SerializeFormularFile(true, working, nullptr));
    EXPECT_TRUE(working.IsEmpty());
    EXPECT_TRUE(host.shown.empty());
}

TEST(FormularLibrary, DamagedLibraryKeepsWhatCameBeforeAndTheFile) {
    TempDir dir;
    TestHost host(dir);
    platform::ResetDamagedNotes();
    std::unique_ptr<CFormularContent> a(MakeRecord(u"A")), b(MakeRecord(u"B")), c(MakeRecord(u"C"));
    auto bytes = WriteFormularLibrary({a.get(), b.get(), c.get()}, 0);
    bytes.resize(bytes.size() - 40);  // cut inside the third record
    const auto user = dir.path() / "UserData" / "alice" / "formular.dat";
    WriteBytes(user, bytes);
    CFormularList working;
    EXPECT_FALSE(SerializeFormularFile(true, working, nullptr));
    EXPECT_EQ(working.GetCount(), 2);
    ASSERT_FALSE(host.logged.empty());
    EXPECT_NE(host.logged.back().Find(u"damaged after 2 records"), -1);
    // Nothing is shown by the loader itself (it runs inside the login's handlers): the damage is
    // noted once, with where the copy is, for the program to tell when the login is done.
    EXPECT_TRUE(host.shown.empty());
    std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].path.str(), platform::Utf8ToUtf16(user.string()));
    const std::string kept = platform::Utf16ToUtf8(notes[0].kept.view());
    EXPECT_EQ(kept.rfind(user.string() + ".damaged-", 0), 0u) << kept;
    EXPECT_EQ(ReadBytes(kept), bytes);
    // Read again (a second login), it is neither copied nor told again.
    CFormularList again;
    EXPECT_FALSE(SerializeFormularFile(true, again, nullptr));
    EXPECT_TRUE(platform::TakeDamagedNotes().empty());
    std::size_t copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(user.parent_path()))
        copies += e.path().filename().string().rfind("formular.dat.damaged-", 0) == 0;
    EXPECT_EQ(copies, 1u);
    // The next save writes what was read; the copy stays as it was.
    ASSERT_TRUE(SerializeFormularFile(false, working, nullptr));
    EXPECT_EQ(ReadBytes(kept), bytes);
}

TEST(FormularExchange, ExportSkipsLockedAndProtectsCopies) {
    TempDir dir;
    TestHost host(dir);
    std::unique_ptr<CFormularContent> a(MakeRecord(u"A")), b(MakeRecord(u"B")), locked(MakeRecord(u"L"));
    locked->lockText1 = u"x";
    b->password = u"own";
    b->data.passwordProtected = 1;
    const CString path = dir.File("out");
    ASSERT_TRUE(ExportFormulars(path, true, u"secret", {std::vector<CFormularContent*>{a.get()}, {locked.get()}, {b.get()}}));
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[0], host.LoadText(18612));
    EXPECT_EQ(host.shown[1], host.LoadText(18616) + u"2" + host.LoadText(18620));
    // The library records keep their own protection.
    EXPECT_TRUE(a->password.IsEmpty());
    EXPECT_EQ(a->data.passwordProtected, 0);

    const auto bytes = ReadBytes(dir.path() / "out.xj");
    std::vector<std::unique_ptr<CFormularContent>> out;
    ASSERT_TRUE(ReadFormularExchange(bytes.data(), bytes.size(), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->password, u"secret");
    EXPECT_EQ(out[0]->data.passwordProtected, 1);
    EXPECT_EQ(out[1]->password, u"own");

    EXPECT_EQ(GetExportSourceText(locked.get()), u"");
    EXPECT_EQ(GetExportSourceText(b.get()), host.LoadText(18440));
    EXPECT_EQ(GetExportSourceText(a.get()), u"x:c;");

    // An existing file is replaced only when the user agrees.
    host.yes = false;
    EXPECT_FALSE(ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{a.get()}, {}, {}}));
    host.lang = 2;
    host.yes = true;
    host.shown.clear();
    ASSERT_TRUE(ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{a.get()}, {}, {}}));
    EXPECT_EQ(host.shown.back(), u"1 indicator has been exported.");
    EXPECT_FALSE(ExportFormulars(path, false, u"", {}));
    host.shown.clear();
    ASSERT_TRUE(ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{a.get(), b.get()}, {}, {}}));
    EXPECT_EQ(host.shown.back(), u"2" + host.LoadText(18620));
}

TEST(FormularExchange, ImportClashAnswers) {
    struct Case {
        std::vector<FormulaClashAnswer> answers;
        int asked;
        const char16_t* newOnes;  // which of A, B, C came from the file
        bool result;
    } cases[] = {
        {{FormulaClashAnswer::Overwrite, FormulaClashAnswer::Overwrite}, 2, u"ABC", true},
        {{FormulaClashAnswer::OverwriteAll}, 1, u"ABC", true},
        {{FormulaClashAnswer::Skip, FormulaClashAnswer::Overwrite}, 2, u"BC", true},
        {{FormulaClashAnswer::Overwrite, FormulaClashAnswer::SkipAll}, 2, u"A", true},
        {{FormulaClashAnswer::SkipAll}, 1, u"", false},
    };
    for (const auto& tc : cases) {
        TempDir dir;
        TestHost host(dir);
        host.answers = tc.answers;
        std::unique_ptr<CFormularContent> a(MakeRecord(u"A")), b(MakeRecord(u"B")), c(MakeRecord(u"C"));
        for (auto* r : {a.get(), b.get(), c.get()}) {
            r->source = u"imported";
            r->data.frequentlyUsed = 1;
        }
        const CString path = dir.File("in.fnc");
        ASSERT_TRUE(ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{a.get(), b.get(), c.get()}, {}, {}}));
        host.shown.clear();
        CFormularList working;
        working.Add(MakeRecord(u"A"));
        working.Add(MakeRecord(u"B"));
        EXPECT_EQ(ImportFormulars(path, true, working), tc.result);
        EXPECT_EQ(static_cast<int>(host.asked.size()), tc.asked);
        const CString fresh(tc.newOnes);
        for (const char16_t* n : {u"A", u"B", u"C"}) {
            CFormularContent* r = working.Find(n);
            const bool imported = fresh.Find(n) != -1;
            if (!imported && n[0] == u'C') {
                EXPECT_EQ(r, nullptr);
                continue;
            }
            ASSERT_TRUE(r) << char(n[0]);
            EXPECT_EQ(r->source == u"imported", imported) << char(n[0]);
            if (imported) { EXPECT_EQ(r->data.frequentlyUsed, 0); }
        }
        if (tc.result) { EXPECT_EQ(host.shown.back(), host.LoadText(20384) + CString(std::to_string(fresh.GetLength())) + host.LoadText(20388) + u"!"); }
    }
}

TEST(FormularExchange, ImportErrors) {
    TempDir dir;
    TestHost host(dir);
    CFormularList working;
    EXPECT_FALSE(ImportFormulars(dir.File("missing.fnc"), true, working));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], dir.File("missing.fnc") + host.LoadText(20376));

    std::unique_ptr<CFormularContent> a(MakeRecord(u"A")), b(MakeRecord(u"B"));
    ASSERT_TRUE(ExportFormulars(dir.File("x.fnc"), false, u"", {std::vector<CFormularContent*>{a.get(), b.get()}, {}, {}}));
    auto bytes = ReadBytes(dir.path() / "x.fnc");
    bytes.resize(bytes.size() - 10);
    WriteBytes(dir.path() / "x.fnc", bytes);
    host.shown.clear();
    working.Add(MakeRecord(u"A"));
    working.Find(u"A")->source = u"mine";
    // A damaged file brings in nothing, not even the sound records before the damage.
    EXPECT_FALSE(ImportFormulars(dir.File("x.fnc"), true, working));
    EXPECT_EQ(working.GetCount(), 1);
    EXPECT_EQ(working.Find(u"A")->source, CString(u"mine"));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], host.LoadText(20380));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_FALSE(IsFormularExtendedFormat());  // not left switched on
}

// A file may carry what the formula editor never lets a user type: such a formula is refused at
// import with the editor's reason, the others come in, and the library keeps its own.
TEST(FormularExchange, FormulasTheEditorWouldRefuseAreNotImported) {
    TempDir dir;
    TestHost host(dir);
    std::unique_ptr<CFormularContent> good(MakeRecord(u"GOOD", 2)), range(MakeRecord(u"RANGE", 1)),
        longName(MakeRecord(std::u16string(5000, u'N').c_str(), 1)), param(MakeRecord(u"PARAM", 1)),
        nan(MakeRecord(u"NAN", 1)), empty(MakeRecord(u"  ", 0));
    range->data.paramMin[0] = 300;  // min 300 > max 1, default 5
    range->data.paramMax[0] = 1;
    range->data.paramDefault[0] = 5;
    param->paramNames[0] = u"5ma";
    nan->data.paramDefault[0] = std::nanf("");
    const CString path = dir.File("in.fnc");
    ASSERT_TRUE(ExportFormulars(path, false, u"",
                                {std::vector<CFormularContent*>{range.get(), good.get(), longName.get(), param.get(),
                                                                nan.get(), empty.get()},
                                 {},
                                 {}}));
    host.shown.clear();
    CFormularList working;
    working.Add(MakeRecord(u"RANGE", 1));
    working.Find(u"RANGE")->source = u"mine";
    EXPECT_TRUE(ImportFormulars(path, true, working));
    EXPECT_TRUE(host.asked.empty()) << "a refused formula is not asked about";
    EXPECT_EQ(working.GetCount(), 2);
    ASSERT_TRUE(working.Find(u"GOOD"));
    EXPECT_EQ(working.Find(u"RANGE")->source, CString(u"mine"));
    ASSERT_EQ(host.shown.size(), 2u);
    const CString expected = host.LoadText(47512) + u"\nRANGE: " + host.LoadText(19492) + u"\n" +
                             CString(std::u16string(20, u'N').c_str()) + u"…: " + host.LoadText(47916) + u"\nPARAM: " +
                             host.LoadText(19556) + u"\nNAN: " + host.LoadText(19492) + u"\n  : " + host.LoadText(47912);
    EXPECT_EQ(host.shown[0], expected);
    EXPECT_EQ(host.shown[1], host.LoadText(20384) + u"1" + host.LoadText(20388) + u"!");
    EXPECT_EQ(std::count_if(host.logged.begin(), host.logged.end(), [](const CString& l) { return l.Find(u" refused: ") >= 0; }),
              5);

    // Only refused formulas: nothing comes in, and the user is told why.
    ASSERT_TRUE(ExportFormulars(path, false, u"", {std::vector<CFormularContent*>{range.get()}, {}, {}}));
    host.shown.clear();
    EXPECT_FALSE(ImportFormulars(path, true, working));
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], host.LoadText(47512) + u"\nRANGE: " + host.LoadText(19492));
}

TEST(FormularGroups, SortedRowsAndLanguages) {
    ClearFormularGroups(1);
    for (const char16_t* g : {u"b", u"a", u"c", u"a", u""}) AddFormularGroup(g, 1);
    EXPECT_EQ(GetFormularGroups(1), (std::vector<CString>{u"a", u"b", u"c"}));
    RemoveFormularGroup(u"b", 1);
    EXPECT_EQ(GetFormularGroups(1), (std::vector<CString>{u"a", u"c"}));
    ClearFormularGroups(1);

    TempDir dir;
    TestHost host(dir);
    host.lang = 2;
    CFormularList working;
    for (const char16_t* g : {u"2.反趋向指标", u"1.趋向指标", u"自编"}) {
        auto* r = MakeRecord(g);
        r->group = g;
        ApplyGroupLanguage(r);
        working.Add(r);
    }
    EXPECT_EQ(working.Find(u"2.反趋向指标")->group, u"2.Anti-trend indicators");
    UpdateFormularLanguage(working);
    const auto row = GetFormularGroups(0);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], u"1.Trend indicators");
    EXPECT_EQ(row[1], u"2.Anti-trend indicators");
    EXPECT_EQ(row[2], u"Custom");
    EXPECT_EQ(row[3], u"自编");

    // The language slot's texts replace the shown ones; an empty slot keeps them.
    CFormularList one;
    auto* r = MakeRecord(u"X");
    r->descriptionByLang = {u"中文", u"中文", u"English"};
    one.Add(r);
    UpdateFormularLanguage(one);
    EXPECT_EQ(r->description, u"English");
    EXPECT_EQ(r->group, u"1.Trend indicators") << "a built-in group has a name in every language";
    host.lang = 3;  // Vietnamese reads the English slot
    r->description = u"";
    UpdateFormularLanguage(one);
    EXPECT_EQ(r->description, u"English");
    EXPECT_TRUE(IsNotEmptyString(u" "));
    EXPECT_FALSE(IsNotEmptyString(u""));
}

// The library loaded in Vietnamese, saved, and read again by the next start in English: the
// built-in groups read in English everywhere the working list feeds (the group rows, each
// record), with no Vietnamese name left in the English slot. A library an earlier version
// saved with Vietnamese names in that slot is mended the same way; a user's group stays.
TEST(FormularGroups, BuiltInGroupsFollowASwitchFromVietnameseToEnglish) {
    TempDir dir;
    TestHost host(dir);
    const CString trendVi = host.LoadTextIn(13732, 3), trendEn = host.LoadTextIn(13732, 2);
    ASSERT_NE(trendVi, trendEn);
    {
        CFormularList shipped;
        auto* a = MakeRecord(u"MA");
        a->groupByLang = {u"1.趋向指标", u"1.趨向指標", trendEn};
        auto* b = MakeRecord(u"OLD");  // written by an earlier version in Vietnamese
        b->group = host.LoadTextIn(13736, 3);
        b->groupByLang = {u"2.反趋向指标", u"2.反趨向指標", host.LoadTextIn(13736, 3)};
        auto* c = MakeRecord(u"MINE");
        c->group = u"Của tôi";
        c->groupByLang = {u"", u"", u"Của tôi"};
        shipped.Add(a);
        shipped.Add(b);
        shipped.Add(c);
        ASSERT_TRUE(SerializeFormularFile(false, shipped, nullptr));
    }
    host.lang = 3;
    {
        CFormularList working;
        ASSERT_TRUE(SerializeFormularFile(true, working, nullptr));
        EXPECT_EQ(working.Find(u"MA")->group, trendVi);
        EXPECT_EQ(working.Find(u"MA")->groupByLang[2], trendEn);
        ASSERT_TRUE(SerializeFormularFile(false, working, nullptr));
        // A switch to English while running.
        host.lang = 2;
        UpdateFormularLanguage(working);
        EXPECT_EQ(working.Find(u"MA")->group, trendEn);
        EXPECT_EQ(working.Find(u"OLD")->group, host.LoadTextIn(13736, 2));
    }
    // The next start, in English.
    CFormularList next;
    ASSERT_TRUE(SerializeFormularFile(true, next, nullptr));
    UpdateFormularLanguage(next);
    EXPECT_EQ(next.Find(u"MA")->group, trendEn);
    EXPECT_EQ(next.Find(u"OLD")->group, host.LoadTextIn(13736, 2));
    EXPECT_EQ(next.Find(u"OLD")->groupByLang[2], host.LoadTextIn(13736, 2));
    EXPECT_EQ(next.Find(u"MINE")->group, u"Của tôi");
    const std::vector<CString> rows = GetFormularGroups(0);
    for (const CString& g : rows)
        for (int text = 13732; text <= 13760; text += 4) EXPECT_NE(g, host.LoadTextIn(text, 3)) << "a Vietnamese group row in English";
    EXPECT_NE(std::find(rows.begin(), rows.end(), trendEn), rows.end());
    // And back to Vietnamese: the Vietnamese names return.
    host.lang = 3;
    UpdateFormularLanguage(next);
    EXPECT_EQ(next.Find(u"MA")->group, trendVi);
}

TEST(FormularList, NamesAreUniqueAndSearchStopsAtFifty) {
    CFormularList list;
    list.Add(MakeRecord(u"MA"));
    list.Add(MakeRecord(u"EMA"));
    auto* again = MakeRecord(u"MA");
    list.Add(again);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.At(1), again);  // the replacement goes to the end
    list.Add(again);               // the same record again stays alive
    EXPECT_EQ(list.Find(u"MA"), again);
    EXPECT_TRUE(list.IsNameUsed(u"EMA", again));
    EXPECT_FALSE(list.IsNameUsed(u"MA", again));
    for (int i = 0; i < 60; ++i) {
        CString n;
        n.Format(u"K%d", i);
        list.Add(MakeRecord(n));
    }
    std::vector<std::pair<CString, CString>> found;
    list.Search(u"K", found);
    EXPECT_EQ(found.size(), 50u);
    EXPECT_EQ(found[0].first, u"K0");
    EXPECT_TRUE(list.Remove(u"K3"));
    EXPECT_FALSE(list.Remove(u"K3"));
    list.Find(u"EMA")->data.frequentlyUsed = 1;
    EXPECT_EQ(list.GetFirstShown(), list.Find(u"EMA"));
}

}  // namespace
