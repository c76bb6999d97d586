#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/DamagedFiles.h"
#include "platform/Profile.h"

namespace {

using namespace std::string_literals;

std::string ProfileReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    TempDir dir;
    const CString missing = dir.File("none.ini");
    char16_t buf[260];
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt  ", buf, 260, missing), 4u);  // trailing blanks trimmed
    EXPECT_EQ(std::u16string(buf), u"dflt");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 42, missing), 42u);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"S", u"k", -3, missing)), -3);

    const CString file = dir.File("a.ini");
    WriteAll(dir.Utf8("a.ini"), "[Server]\r\nHost = 127.0.0.1\r\n");
    EXPECT_EQ(GetPrivateProfileStringW(u"Other", u"Host", u"x", buf, 260, file), 1u);
    EXPECT_EQ(GetPrivateProfileStringW(u"Server", u"Port", nullptr, buf, 260, file), 0u);
    EXPECT_EQ(buf[0], 0);
}

// A folder in the place of the file, or a file in the place of its folder: reads give the
// defaults (a folder's read throws from the stream, which ended the program), writes fail, and
// what is in the way is told once; nothing on disk changes.
TEST(Profile, AFileThatCannotBeUsedGivesTheDefaultsAndIsToldOnce) {
    TempDir dir;
    platform::ResetDamagedNotes();
    std::filesystem::create_directories(dir.path() / "setting.ini");
    WriteAll(dir.Utf8("UserData"), "x");
    const CString folderInPlace = dir.File("setting.ini");
    const CString fileInPlace = dir.File("UserData/acc/setting.ini");
    for (const CString& file : {folderInPlace, fileInPlace}) {
        char16_t buf[260];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buf, 260, file), 4u);
            EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 7, file), 7u);
            EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", file));
        }
    }
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].unusable);
    EXPECT_EQ(notes[0].path, folderInPlace);
    EXPECT_EQ(notes[1].path, dir.File("UserData"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "setting.ini"));
    EXPECT_EQ(ProfileReadAll(dir.Utf8("UserData")), "x");
}

TEST(Profile, NamesAreCaseInsensitiveAndValuesTrimmedAndUnquoted) {
    TempDir dir;
    WriteAll(dir.Utf8("b.ini"), "; comment\n[Version]\nversion =  3.1.2  \nQuoted=\"  a b \"\n\n[version2]\nx=1\n");
    const CString file = dir.File("b.ini");
    EXPECT_EQ(platform::ProfileString(file, u"VERSION", u"VERSION").str(), u"3.1.2");
    EXPECT_EQ(platform::ProfileString(file, u"version", u"quoted").str(), u"  a b ");
}

TEST(Profile, BufferKeepsSizeMinusOneCharacters) {
    TempDir dir;
    const CString file = dir.File("c.ini");
    const std::u16string longValue(300, u'黄');
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", longValue.c_str(), file));
    char16_t buf[260];
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", buf, 260, file), 259u);
    EXPECT_EQ(std::u16string(buf), longValue.substr(0, 259));
    EXPECT_EQ(platform::ProfileString(file, u"S", u"k").GetLength(), 300);
}

TEST(Profile, ValuesWithEqualsAndSpacesRoundTripAndWritesKeepTheRest) {
    TempDir dir;
    WriteAll(dir.Utf8("d.ini"), "; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    const CString file = dir.File("d.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"url", u"http://h/p?a=1&b=2 c", file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"9", file));  // same key, other case
    ASSERT_TRUE(WritePrivateProfileStringW(u"新", u"名", u"黄金", file));
    EXPECT_EQ(platform::ProfileString(file, u"A", u"url").str(), u"http://h/p?a=1&b=2 c");
    EXPECT_EQ(platform::ProfileInt(file, u"A", u"x", 0), 9);
    EXPECT_EQ(platform::ProfileString(file, u"新", u"名").str(), u"黄金");
    const std::string text = ProfileReadAll(dir.Utf8("d.ini"));
    EXPECT_NE(text.find("; keep me"), std::string::npos);
    EXPECT_NE(text.find("y=2"), std::string::npos);
    EXPECT_EQ(text.find("x=1"), std::string::npos);

    // Deleting a key, then a section.
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"url", nullptr, file));
    EXPECT_EQ(platform::ProfileString(file, u"A", u"url", u"gone").str(), u"gone");
    ASSERT_TRUE(WritePrivateProfileStringW(u"B", nullptr, nullptr, file));
    EXPECT_EQ(platform::ProfileInt(file, u"B", u"y", -1), -1);
}

// A write of the value already there does not rewrite the file (the rewrite makes a new file,
// so its inode tells), while a changed value, a new key and a deletion still do.
TEST(Profile, WritingTheSameValueLeavesTheFileAlone) {
    TempDir dir;
    WriteAll(dir.Utf8("s.ini"), "[A]\r\nx = 1\r\n");
    const CString file = dir.File("s.ini");
    const auto inode = [&] {
        struct stat st {};
        return ::stat(dir.Utf8("s.ini").c_str(), &st) == 0 ? st.st_ino : ino_t{};
    };
    const ino_t before = inode();
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"1", file));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(ProfileReadAll(dir.Utf8("s.ini")), "[A]\r\nx = 1\r\n");

    const struct {
        const char16_t* key;
        const char16_t* value;
        int expected;
    } changes[] = {{u"x", u"2", 2}, {u"y", u"3", 3}, {u"x", nullptr, -1}};
    for (const auto& c : changes) {
        const ino_t was = inode();
        ASSERT_TRUE(WritePrivateProfileStringW(u"A", c.key, c.value, file));
        EXPECT_NE(inode(), was);
        EXPECT_EQ(platform::ProfileInt(file, u"A", c.key, -1), c.expected);
    }
}

TEST(Profile, ListsSectionsAndKeysDoubleNulTerminated) {
    TempDir dir;
    WriteAll(dir.Utf8("e.ini"), "[One]\na=1\nb=2\n[Two]\n");
    const CString file = dir.File("e.ini");
    char16_t buf[64];
    const DWORD n = GetPrivateProfileSectionNamesW(buf, 64, file);
    EXPECT_EQ(std::u16string(buf, n), std::u16string(u"One\0Two\0", 8));
    EXPECT_EQ(buf[n], 0);
    const DWORD k = GetPrivateProfileStringW(u"one", nullptr, u"", buf, 64, file);
    EXPECT_EQ(std::u16string(buf, k), std::u16string(u"a\0b\0", 4));
    const DWORD s = GetPrivateProfileSectionW(u"One", buf, 64, file);
    EXPECT_EQ(std::u16string(buf, s), std::u16string(u"a=1\0b=2\0", 8));
    // A list that does not fit is cut and returns size - 2.
    EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 5, file), 3u);
}

TEST(Profile, IntegersParseLikeWindows) {
    TempDir dir;
    WriteAll(dir.Utf8("f.ini"), "[N]\na=12abc\nb=-5\nc=0x1F\nd=abc\ne=\n");
    const CString file = dir.File("f.ini");
    struct Case {
        const char16_t* key;
        int expected;
    } cases[] = {{u"a", 12}, {u"b", -5}, {u"c", 31}, {u"d", 0}, {u"e", 0}, {u"zz", 7}};
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"N", c.key, 7, file)), c.expected) << CStringA(c.key).str();
}

TEST(Profile, Utf16FilesAreReadAndWrittenBack) {
    TempDir dir;
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[S]\r\nk=价格\r\n")) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    WriteAll(dir.Utf8("g.ini"), bytes);
    const CString file = dir.File("g.ini");
    EXPECT_EQ(platform::ProfileString(file, u"S", u"k").str(), u"价格");
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"m", u"v", file));
    const std::string after = ProfileReadAll(dir.Utf8("g.ini"));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(platform::ProfileString(file, u"S", u"k").str(), u"价格");
}

std::vector<std::filesystem::path> DamagedCopies(const TempDir& dir, const std::string& name) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind(name + ".damaged-", 0) == 0) out.push_back(e.path());
    return out;
}

// A damaged settings file (random bytes, a NUL, text that is no UTF-8, a line longer than any the
// program writes) is kept aside as it was and told once; its sound lines are read and written
// back in its place, so the next read (and the next start) finds a sound file and says nothing.
// Lines the program does not know are no damage.
TEST(Profile, ADamagedFileIsKeptAsideToldOnceAndItsSoundLinesKept) {
    std::string random(3072, '\0');
    unsigned seed = 11;
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::string head = "[DefaultMode]\r\nTheme=1\r\nChartMode=4\r\n";
    const std::string tail = "[Other]\r\nk=v\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        bool damaged;
        bool soundKept;  // the sound lines around the damage still read
    };
    const Case cases[] = {
        {"random bytes alone", random, true, false},
        {"random bytes amid sound lines", head + random + "\r\n" + tail, true, true},
        {"a NUL in a line", head + "x=a\0b\r\n"s + tail, true, true},
        {"bytes that are no UTF-8", head + "x=\xC3\x28\xFF\r\n" + tail, true, true},
        {"a 10 MB line", head + "x=" + std::string(10 * 1024 * 1024, 'a') + "\r\n" + tail, true, true},
        {"unknown lines and keys", head + "a line of its own\r\n; note\r\n[Unknown]\r\nq=1\r\n\t\r\n" + tail, false, true},
        {"Chinese and Vietnamese values", head + "名=价格\r\nv=Giá mở\r\n" + tail, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        platform::ResetDamagedNotes();
        const CString file = dir.File("setting.ini");
        WriteAll(dir.Utf8("setting.ini"), c.bytes);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(platform::ProfileInt(file, u"DefaultMode", u"Theme", 0), c.soundKept ? 1 : 0);
            EXPECT_EQ(platform::ProfileInt(file, u"DefaultMode", u"ChartMode", 1), c.soundKept ? 4 : 1);
            EXPECT_EQ(platform::ProfileString(file, u"Other", u"k").str(), c.soundKept ? u"v" : u"");
            EXPECT_EQ(platform::ProfileString(file, u"DefaultMode", u"x", u"none").str(), u"none");
        }
        const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
        const auto copies = DamagedCopies(dir, "setting.ini");
        if (!c.damaged) {
            EXPECT_TRUE(notes.empty());
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(ProfileReadAll(dir.Utf8("setting.ini")), c.bytes) << "a sound file is left alone";
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].path, file);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(notes[0].kept, CString(copies[0].string()));
        EXPECT_EQ(ProfileReadAll(copies[0].string()), c.bytes) << "kept as it was";
        const std::string now = ProfileReadAll(dir.Utf8("setting.ini"));
        EXPECT_LT(now.size(), 4096u) << "only the sound lines are written back";
        if (c.soundKept) {
            EXPECT_EQ(now.substr(0, head.size()), head);
        }
        // A write keeps the sound lines; neither it nor a later read finds anything to tell.
        ASSERT_TRUE(WritePrivateProfileStringW(u"DefaultMode", u"Theme", u"0", file));
        EXPECT_EQ(platform::ProfileInt(file, u"DefaultMode", u"ChartMode", 1), c.soundKept ? 4 : 1);
        platform::ResetDamagedNotes();  // as a new start of the program
        EXPECT_EQ(platform::ProfileInt(file, u"DefaultMode", u"Theme", 7), 0);
        EXPECT_TRUE(platform::TakeDamagedNotes().empty());
        EXPECT_EQ(DamagedCopies(dir, "setting.ini").size(), 1u);
    }
}

// Reads are answered from the file as it is now, however soon it changes and whatever its size
// stays: another program (or a test) may write it between two reads.
TEST(Profile, ReadsFollowAFileRewrittenInPlace) {
    TempDir dir;
    const CString file = dir.File("r.ini");
    for (int i = 0; i < 20; ++i) {
        WriteAll(dir.Utf8("r.ini"), "[A]\r\nx=" + std::to_string(i % 10) + "\r\n");
        EXPECT_EQ(platform::ProfileInt(file, u"A", u"x", -1), i % 10);
    }
    std::filesystem::remove(dir.path() / "r.ini");
    EXPECT_EQ(platform::ProfileInt(file, u"A", u"x", -1), -1);
}

}  // namespace
