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

// One package covers each kind of entry the extractor must handle: a file with program rights, one
// with no mode given, a folder entry, a large file and a name with a backslash. The output folder
// does not exist beforehand, so extraction has to create it along with the nested folders.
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
    // The checks go through local time because a zip entry's classic time stamp is a local date
    // and time with no zone. tm_year counts from 1900 and tm_mon from 0, so 2020, 4, 17 and 10
    // mean 17 May 2020, ten o'clock.
    std::tm t{};
    const std::time_t mtime = st.st_mtime;
    localtime_r(&mtime, &t);
    EXPECT_EQ(t.tm_year + 1900, 2020);
    EXPECT_EQ(t.tm_mon, 4);
    EXPECT_EQ(t.tm_mday, 17);
    EXPECT_EQ(t.tm_hour, 10);
}

// Both packages go to the same folder. Extraction overwrites what it also carries, here a.txt, and
// must not clear the folder first, or keep.txt from the first package would be lost.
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
    // Besides plain climbs the list holds absolute names, drive names with and without a slash,
    // and backslash forms. "ok/.." resolves to the output folder itself and is still refused.
    const char* evil[] = {"../x.txt", "/tmp/abs.txt", "C:\\x.txt", "a/../../x.txt", "..\\x.txt", "ok/..", "d:x"};
    for (const char* name : evil) {
        SCOPED_TRACE(name);
        TempDir dir;
        ASSERT_TRUE(MakeZip(dir.Utf8("evil.zip"), {{"good.txt", "g"}, {name, "evil"}}));
        // The output folder lies three levels deep so that a climb of one to three steps would
        // land inside the temporary folder, where the checks below can see it. For example,
        // a/../../x.txt taken from a/b/out would end up as a/b/x.txt.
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
    // The relative column is the cleaned name: backslashes become slashes, "." and empty parts are
    // dropped, and a trailing slash is kept, so "a\b\" gives "a/b/". A ".." part is refused even
    // when the path would stay inside, as in x/../y, while dots within a longer part, as in a..b,
    // are allowed. "./" is refused because nothing remains of it.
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
        // The string starts empty for each case, so the comparison also proves that a refused name
        // leaves no half-built path behind.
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
    // The varying numbers (0, 919, 838 and so on) keep the text from packing down to a few bytes,
    // so the compressed data is long enough to hold the byte changed below.
    for (int i = 0; i < 5000; ++i) payload += std::to_string(i * 7919 % 1000) + ",";
    ASSERT_TRUE(MakeZip(dir.Utf8("bad.zip"), {{"data.txt", payload}}));
    std::string bytes = ReadFile(dir.path() / "bad.zip");
    // A local header has 30 fixed bytes, followed here by the 8 bytes of the name data.txt; 200
    // more lead well into the compressed data. XOR with a non-zero value is certain to change the
    // byte.
    bytes[30 + 8 + 200] ^= 0x55;
    WriteFile(dir.path() / "bad.zip", bytes);
    EXPECT_FALSE(ExtractPackage(dir.File("bad.zip"), dir.File("out2"), &error));
}

namespace {

// Every file and folder under root, by relative path.
std::vector<std::string> Listing(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error code form keeps a missing root from throwing: the loop never starts and the list
    // is empty, which is what the tests want when the output folder was never made. An error on
    // the way ends the walk with what was found so far.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(fs::relative(it->path(), root).string());
    return out;
}

// Sets the declared unpacked size of every entry named `name`, in the local and the central
// header, as a package whose listing lies would.
void Understate(std::string& zip, const std::string& name, std::uint32_t size) {
    // Zip headers store numbers lowest byte first, so 1000, or 0x3E8, is written as E8 03 00 00.
    auto put = [&zip](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // In a local header the name begins at byte 30 and the unpacked size at byte 22. Just the
    // length of the given name is compared, so an entry whose name merely begins with it would be
    // changed too.
    for (std::size_t p = zip.find("PK\x03\x04"); p != std::string::npos; p = zip.find("PK\x03\x04", p + 4))
        if (zip.compare(p + 30, name.size(), name) == 0) put(p + 22, size);
    // The central header has its own layout, with the name at byte 46 and the unpacked size at
    // byte 24. Both copies are changed so that they agree with each other.
    for (std::size_t p = zip.find("PK\x01\x02"); p != std::string::npos; p = zip.find("PK\x01\x02", p + 4))
        if (zip.compare(p + 46, name.size(), name) == 0) put(p + 24, size);
}

}  // namespace

// Each package below is refused whole before a byte is written: the harmless entry ahead of the
// bad one never reaches the folder.
TEST(ExtractPackage, PackagesBeyondTheirBoundOrWithLinksAreRefusedBeforeWriting) {
    PackageBounds tight;
    tight.maxTotalBytes = 100000;
    PackageBounds noRoom;
    // 2^62 still leaves room in 64 bits to add the package's own size without wrapping round.
    noRoom.reserveBytes = 1ull << 62;  // more than any disk has free
    std::string mixed;
    // The text must exceed the 100000 bytes of the tight bound, yet pack poorly enough to pass the
    // default ratio limit; otherwise the disk space case would end as TooLarge instead of NoSpace.
    for (int i = 0; i < 40000; ++i) mixed += std::to_string(i * 7919 % 100000) + ",";
    struct Case {
        const char* what;
        ZipEntry bad;
        PackageBounds bounds;
        PackageRefusal refusal;
    } cases[] = {
        {"4 MB of zeros packed into a few KB", {"bomb.bin", std::string(4u << 20, '\0')}, {}, PackageRefusal::TooLarge},
        {"more than the package may unpack to", {"big.txt", mixed}, tight, PackageRefusal::TooLarge},
        {"more than the disk has free", {"big.txt", mixed}, noRoom, PackageRefusal::NoSpace},
        {"a symbolic link", {"lib/libx.so", "/etc/passwd", 0120777}, {}, PackageRefusal::Entry},
        {"a named pipe", {"pipe", "", 0010644}, {}, PackageRefusal::Entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(MakeZip(dir.Utf8("p.zip"), {{"good.txt", "g", 0100644}, c.bad}));
        const ExtractResult r = ExtractPackageChecked(dir.File("p.zip"), CString(dir.Utf8("out")), c.bounds);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_FALSE(r.reason.IsEmpty());
        EXPECT_TRUE(Listing(dir.path() / "out").empty());
        // The caller gets both figures for its message. The needed amount covers at least the
        // unpacked text, not its packed size.
        if (c.refusal == PackageRefusal::NoSpace) {
            EXPECT_GT(r.neededBytes, r.freeBytes);
            EXPECT_GE(r.neededBytes, mixed.size());
        }
    }
}

TEST(ExtractPackage, AnEntryNeverInflatesBeyondWhatTheListingDeclares) {
    TempDir dir;
    std::string data;
    // The counter is long long because 59999 * 104729 is over six thousand million, too much for a
    // 32-bit int.
    for (long long i = 0; i < 60000; ++i) data += std::to_string(i * 104729 % 99991) + ";";
    ASSERT_TRUE(MakeZip(dir.Utf8("p.zip"), {{"a.txt", data}}));
    std::string zip = ReadFile(dir.path() / "p.zip");
    Understate(zip, "a.txt", 1000);
    WriteFile(dir.path() / "p.zip", zip);
    const ExtractResult r = ExtractPackageChecked(dir.File("p.zip"), CString(dir.Utf8("out")));
    // Which refusal is given is left open. What counts is that the extraction fails and that a.txt
    // is either absent or holds no more than the 1000 declared bytes.
    EXPECT_NE(r.refusal, PackageRefusal::None);
    std::error_code ec;
    const auto size = fs::file_size(dir.path() / "out/a.txt", ec);
    if (!ec) {
        EXPECT_LE(size, 1000u);
    }
}

TEST(ExtractPackage, SizeCheckTable) {
    // The limits are tiny so that each case can sit right at or just past one of them. Entries are
    // pairs of packed and unpacked size, and the cases with 1u << 30 free bytes rule out lack of
    // space as the reason.
    PackageBounds b;
    b.maxEntryBytes = 1000;
    b.maxTotalBytes = 1500;
    b.maxEntries = 3;
    b.maxRatio = 10;
    b.ratioFloorBytes = 100;
    b.reserveBytes = 50;
    struct Case {
        const char* what;
        std::vector<PackageEntrySize> entries;
        std::uint64_t freeBytes;
        PackageRefusal refusal;
    } cases[] = {
        {"fits", {{100, 900}, {60, 500}}, 2000, PackageRefusal::None},
        {"an empty package", {}, 50, PackageRefusal::None},
        {"an entry over its cap", {{500, 1001}}, 1u << 30, PackageRefusal::TooLarge},
        {"the total over its cap", {{500, 900}, {500, 700}}, 1u << 30, PackageRefusal::TooLarge},
        {"too many entries", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 1u << 30, PackageRefusal::TooLarge},
        {"packed ten to one", {{90, 900}}, 1u << 30, PackageRefusal::TooLarge},
        {"a stored large entry packed from nothing", {{0, 500}}, 1u << 30, PackageRefusal::TooLarge},
        {"a small entry packed from nothing", {{0, 100}}, 1u << 30, PackageRefusal::None},
        {"the reserve does not fit", {{100, 900}}, 949, PackageRefusal::NoSpace},
        {"the reserve just fits", {{100, 900}}, 950, PackageRefusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Caps are inclusive, but the ratio is not: 900 from 90 is exactly ten to one and is
        // refused, while 900 from 100 passes. Entries of up to 100 unpacked bytes skip the ratio,
        // so {0, 100} passes and {0, 500} does not. Space needed is the total plus the reserve:
        // 900 + 50 = 950 fits in 950 free bytes but not in 949.
        const PackageSizeCheck check = CheckPackageSizes(c.entries, c.freeBytes, b);
        EXPECT_EQ(check.refusal, c.refusal) << check.detail;
    }
}
