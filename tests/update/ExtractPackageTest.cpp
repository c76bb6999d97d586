// Extraction of release packages: what a good package leaves behind, and that packages with names
// leaving the folder, damaged data or no archive at all are refused without writing outside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "update/ExtractPackage.h"

namespace fs = std::filesystem;
using namespace updtest;

TEST(ExtractPackage, WritesNestedFilesFoldersTimesAndModes) {
    TempDir dir;
    const std::string big(204800, 'b');
    ASSERT_TRUE(MakeZip(dir.Utf8("p.zip"), {{"bin/a.so", "A", 0100755},
                                            {"bin/sub/b.txt", "B", 0},
                                            {"data/", "", 0},
                                            {"big.bin", big, 0100644},
                                            {"win\\c.txt", "C", 0}}));
    const fs::path out = dir.path() / "out";
    CString error;
    ASSERT_TRUE(ExtractPackage(dir.File("p.zip"), CString(out.string()), &error)) << U8(error);
    EXPECT_EQ(ReadFile(out / "bin/a.so"), "A");
    EXPECT_EQ(ReadFile(out / "bin/sub/b.txt"), "B");
    EXPECT_TRUE(fs::is_directory(out / "data"));
    EXPECT_EQ(ReadFile(out / "big.bin"), big);  // exactly one full piece
    EXPECT_EQ(ReadFile(out / "win/c.txt"), "C");  // a Windows-made name lands in its folder

    struct stat st {};
    ASSERT_EQ(::stat((out / "bin/a.so").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);  // the program stays runnable
    ASSERT_EQ(::stat((out / "bin/sub/b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::tm t{};
    const std::time_t mtime = st.st_mtime;
    localtime_r(&mtime, &t);
    EXPECT_EQ(t.tm_year + 1900, 2020);
    EXPECT_EQ(t.tm_mon, 4);
    EXPECT_EQ(t.tm_mday, 17);
    EXPECT_EQ(t.tm_hour, 10);
}

TEST(ExtractPackage, SecondPackageReplacesFilesOfTheFirst) {
    TempDir dir;
    ASSERT_TRUE(MakeZip(dir.Utf8("1.zip"), {{"a.txt", "one"}, {"keep.txt", "kept"}}));
    ASSERT_TRUE(MakeZip(dir.Utf8("2.zip"), {{"a.txt", "two"}}));
    const CString out(dir.Utf8("out"));
    ASSERT_TRUE(ExtractPackage(dir.File("1.zip"), out));
    ASSERT_TRUE(ExtractPackage(dir.File("2.zip"), out));
    EXPECT_EQ(ReadFile(dir.path() / "out/a.txt"), "two");
    EXPECT_EQ(ReadFile(dir.path() / "out/keep.txt"), "kept");
}

TEST(ExtractPackage, RefusesNamesThatLeaveTheFolder) {
    const char* evil[] = {"../x.txt", "/tmp/abs.txt", "C:\\x.txt", "a/../../x.txt", "..\\x.txt", "ok/..", "d:x"};
    for (const char* name : evil) {
        SCOPED_TRACE(name);
        TempDir dir;
        ASSERT_TRUE(MakeZip(dir.Utf8("evil.zip"), {{"good.txt", "g"}, {name, "evil"}}));
        fs::create_directories(dir.path() / "a/b/out");
        CString error;
        EXPECT_FALSE(ExtractPackage(dir.File("evil.zip"), CString(dir.Utf8("a/b/out")), &error));
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_FALSE(fs::exists(dir.path() / "a/b/x.txt"));
        EXPECT_FALSE(fs::exists(dir.path() / "a/x.txt"));
        EXPECT_FALSE(fs::exists(dir.path() / "x.txt"));
    }
}

TEST(ExtractPackage, NameTable) {
    struct Case {
        const char* name;
        bool ok;
        const char* relative;
    } cases[] = {{"a/b.txt", true, "a/b.txt"},  {"./a//b.txt", true, "a/b.txt"}, {"a\\b\\", true, "a/b/"},
                 {"x/../y", false, ""},         {"..", false, ""},               {"/etc/passwd", false, ""},
                 {"\\\\server\\x", false, ""},  {"E:/x", false, ""},             {"", false, ""},
                 {"./", false, ""},             {"a..b/c", true, "a..b/c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string relative;
        EXPECT_EQ(NormaliseEntryName(c.name, relative), c.ok);
        EXPECT_EQ(relative, c.relative);
    }
}

TEST(ExtractPackage, MissingDamagedAndForeignPackagesFail) {
    TempDir dir;
    CString error;
    EXPECT_FALSE(ExtractPackage(dir.File("none.zip"), dir.File("out"), &error));
    WriteFile(dir.path() / "text.zip", "this is not an archive");
    EXPECT_FALSE(ExtractPackage(dir.File("text.zip"), dir.File("out"), &error));
    WriteFile(dir.path() / "empty.zip", "");
    EXPECT_FALSE(ExtractPackage(dir.File("empty.zip"), dir.File("out"), &error));

    // A flipped byte inside compressed data fails the entry's check instead of passing on garbage.
    std::string payload;
    for (int i = 0; i < 5000; ++i) payload += std::to_string(i * 7919 % 1000) + ",";
    ASSERT_TRUE(MakeZip(dir.Utf8("bad.zip"), {{"data.txt", payload}}));
    std::string bytes = ReadFile(dir.path() / "bad.zip");
    bytes[30 + 8 + 200] ^= 0x55;
    WriteFile(dir.path() / "bad.zip", bytes);
    EXPECT_FALSE(ExtractPackage(dir.File("bad.zip"), dir.File("out2"), &error));
}
