/*
 * Tests the per-user settings database, the read-only default database and the trade-list
 * database, all through one singleton working in a temporary folder. Blobs are read in two calls,
 * first without a buffer to learn the size and then with one of that size. Beyond plain round
 * trips, the tests damage files, block folders, refuse disk growth and kill a writing process,
 * then check what is left on disk and what the user is told. Damage notes are kept outside the
 * database object, so tests that count them clear them first. Releasing the singleton stands for a
 * program restart and needs the base folder set again.
 */
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "TestDirs.h"
#include "WriteFailures.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own base folder and a fresh singleton, and collects the database's log lines
// so that a test can count them.
class DorvaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = kvz3test::MakeTempDir("dorvane");
        db = CDorvane::GetInstance();
        db->SetBaseDir(dir.string());
        CDorvane::SetLogSink([this](const std::string& l) { log.push_back(l); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the fixture does. The instance is
        // released before its folder is removed.
        CDorvane::SetLogSink(nullptr);
        CDorvane::ReleaseInstance();
        fs::remove_all(dir);
    }
    // Reads a config blob with the two-call protocol the program uses.
    std::vector<unsigned char> ReadConfig(E_DB_CONFIG_TYPE kind, bool* found = nullptr) {
        // Returns the blob, or an empty vector when there is none. An empty stored blob looks the
        // same in the return value, so callers that care pass `found`, which reports whether the
        // first call succeeded.
        int size = 0;
        const bool ok = db->LoadUserConfigParamBlobInfo(kind, nullptr, size) != 0;
        if (found) *found = ok;
        if (!ok) return {};
        std::vector<unsigned char> buf(static_cast<size_t>(size));
        // The first call has set size to the stored length, and the buffer is made exactly that
        // long.
        EXPECT_TRUE(db->LoadUserConfigParamBlobInfo(kind, buf.data(), size));
        return buf;
    }
    // Names of the stored entries of one kind, in the order the database lists them; used to check
    // ordering.
    std::vector<std::u16string> Names(E_DB_CONFIG_TYPE kind) {
        std::list<_LayoutInfo> l;
        db->LoadUserAllLayoutBlobInfo(kind, l);
        std::vector<std::u16string> out;
        for (auto& i : l) out.push_back(i.name.str());
        return out;
    }

    fs::path dir;
    CDorvane* db = nullptr;
    std::vector<std::string> log;
};

TEST_F(DorvaneTest, ConfigBlobsRoundTripByKindWithTheSizeProtocol) {
    ASSERT_TRUE(db->OpenDb(u"880011"));
    // Starts as true so that the false below must have been written by the read.
    bool found = true;
    ReadConfig(DB_CONFIG_HOTKEYS, &found);
    EXPECT_FALSE(found) << "absent blob must read as a zero result";

    // Zero bytes in the middle and values above 0x7F show that the blob is stored by length and
    // not as text.
    const std::vector<unsigned char> a = {1, 0, 0, 0, 0xFF, 0x00, 0x7F};
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_HOTKEYS, a.data(), static_cast<int>(a.size())));
    EXPECT_EQ(ReadConfig(DB_CONFIG_HOTKEYS), a);

    // Replacing keeps only the newest bytes, also when the new blob is shorter or empty.
    const std::vector<unsigned char> b = {9};
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_HOTKEYS, b.data(), 1));
    EXPECT_EQ(ReadConfig(DB_CONFIG_HOTKEYS), b);
    // A null pointer is accepted together with size 0 and stores an empty blob, which reads as
    // present, unlike a blob that was never saved.
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, nullptr, 0));
    ReadConfig(DB_CONFIG_VERSION, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(ReadConfig(DB_CONFIG_VERSION).size(), 0u);

    // Kinds are separate, and the data survives closing and reopening the file.
    EXPECT_TRUE(db->CloseDb());
    ASSERT_TRUE(db->OpenDb(u"880011"));
    EXPECT_EQ(ReadConfig(DB_CONFIG_HOTKEYS), b);
    EXPECT_TRUE(db->DelUserConfigParamBlobInfo(DB_CONFIG_HOTKEYS));
    ReadConfig(DB_CONFIG_HOTKEYS, &found);
    EXPECT_FALSE(found);
}

// The disk has no room for a change (a watch-list, a page at exit, the page list): each write
// is refused, the database keeps what it had, and the user is told once, with the file and the
// system's reason; a later change is written again.
TEST_F(DorvaneTest, AChangeTheDiskCannotTakeIsToldOnceAndTheFileKeepsWhatItHad) {
    // Notes left by an earlier test in the same process would spoil the count below.
    platform::ResetDamagedNotes();
    ASSERT_TRUE(db->OpenDb(u"u1"));
    // The old blobs are 3 bytes and the new one 4096, so the change needs room the file does not
    // have.
    const std::vector<unsigned char> old = {1, 2, 3}, changed(4096, 7);
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_ZIXUAN, old.data(), 3));
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"Mine", 0, 0, old.data(), 3));
    {
        // Growth of files is refused only while this object lives; the closing brace lifts the
        // limit, which the last save of the test depends on.
        kvz3test::NoRoomToGrow full;
        EXPECT_FALSE(db->SavUserConfigParamBlobInfo(DB_CONFIG_ZIXUAN, changed.data(), 4096));
        EXPECT_FALSE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"Latest", 1, 0, changed.data(), 4096));
        EXPECT_FALSE(db->SaveUserAllLayoutBlobInfo(DB_CONFIG_LAYOUT, {_LayoutInfo{u"Latest", 1, 0}, _LayoutInfo{u"Mine", 0, 0}}));
        // A delete is refused in the same way, so the page named "Mine" must still be listed
        // afterwards.
        EXPECT_FALSE(db->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"Mine"));
    }
    EXPECT_EQ(ReadConfig(DB_CONFIG_ZIXUAN), old);
    EXPECT_EQ(Names(DB_CONFIG_LAYOUT), std::vector<std::u16string>{u"Mine"});
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    // Four refused writes give one note, so the user is not told again for each attempt.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].path.str(), platform::Utf8ToUtf16(db->UserDbPath()));
    EXPECT_EQ(notes[0].writeError, EFBIG);
    EXPECT_TRUE(fs::exists(db->UserDbPath()));
    // No journal file remains beside the database after the refused writes.
    EXPECT_FALSE(fs::exists(db->UserDbPath() + "-journal"));
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_ZIXUAN, changed.data(), 4096));
    EXPECT_EQ(ReadConfig(DB_CONFIG_ZIXUAN), changed);
}

TEST_F(DorvaneTest, SecondCallNeverWritesPastTheCallersBuffer) {
    ASSERT_TRUE(db->OpenDb(u"u1"));
    std::vector<unsigned char> big(64, 0xAB);
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_OPTIONS, big.data(), 64));
    // The caller sized its buffer for an older, smaller blob.
    std::vector<unsigned char> buf(16 + 8, 0x11);
    // Size goes in as the buffer's capacity and comes back as the stored length: 16 in, 64 out
    // with a zero result, which lets the caller allocate again and retry.
    int size = 16;
    EXPECT_FALSE(db->LoadUserConfigParamBlobInfo(DB_CONFIG_OPTIONS, buf.data(), size));
    EXPECT_EQ(size, 64);
    for (auto c : buf) EXPECT_EQ(c, 0x11);
    // A negative size, and a null pointer with a positive size, are refused before anything is
    // stored.
    EXPECT_FALSE(db->SavUserConfigParamBlobInfo(DB_CONFIG_OPTIONS, big.data(), -1));
    EXPECT_FALSE(db->SavUserConfigParamBlobInfo(DB_CONFIG_OPTIONS, nullptr, 4));
}

TEST_F(DorvaneTest, NamedBlobsKeepTheirIntsAndStoredOrder) {
    ASSERT_TRUE(db->OpenDb(u"u1"));
    const unsigned char p1[] = {1, 2, 3}, p2[] = {4}, p3[] = {5, 6};
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面", 0, 1, p1, 3));
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"Page B", 1, 0, p2, 1));
    // The name "Page B" already exists under the layout kind. Kind and name together identify an
    // entry, so this save must leave the layout page alone.
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, u"Page B", 7, 8, p3, 2));
    // Order of saving, not of spelling: by character code "Page B" would come first.
    EXPECT_EQ(Names(DB_CONFIG_LAYOUT), (std::vector<std::u16string>{u"最新页面", u"Page B"}));

    int size = 0;
    ASSERT_TRUE(db->LoadUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面", nullptr, size));
    ASSERT_EQ(size, 3);
    unsigned char got[3] = {};
    ASSERT_TRUE(db->LoadUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面", got, size));
    EXPECT_EQ(std::vector<unsigned char>(got, got + 3), std::vector<unsigned char>(p1, p1 + 3));
    // Only the case differs from the stored name.
    EXPECT_FALSE(db->LoadUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"page b", nullptr, size)) << "names are exact";

    std::list<_LayoutInfo> schemes;
    ASSERT_TRUE(db->LoadUserAllLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, schemes));
    ASSERT_EQ(schemes.size(), 1u);
    EXPECT_EQ(schemes.front().nIndex, 7);
    EXPECT_EQ(schemes.front().nFlag, 8);

    // Deleting then saving again moves a page to the end, as the page store does at exit.
    ASSERT_TRUE(db->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面"));
    // A second delete finds nothing and reports failure, so the result tells whether an entry was
    // removed.
    EXPECT_FALSE(db->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面"));
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面", 0, 1, p1, 3));
    EXPECT_EQ(Names(DB_CONFIG_LAYOUT), (std::vector<std::u16string>{u"Page B", u"最新页面"}));

    // The page list is stored unchanged: order, index and flag; unlisted pages follow.
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"Extra", 5, 0, p2, 1));
    // Each entry is name, index, flag. "Extra" is left out on purpose to see what happens to a
    // page the list does not mention.
    std::list<_LayoutInfo> pages = {{u"最新页面", 3, 0}, {u"Page B", 4, 1}};
    ASSERT_TRUE(db->SaveUserAllLayoutBlobInfo(DB_CONFIG_LAYOUT, pages));
    std::list<_LayoutInfo> back;
    ASSERT_TRUE(db->LoadUserAllLayoutBlobInfo(DB_CONFIG_LAYOUT, back));
    // All three pages come back: the two listed ones in list order with their new numbers, 3 for
    // the first index and 1 for the second flag, then "Extra".
    ASSERT_EQ(back.size(), 3u);
    auto it = back.begin();
    EXPECT_EQ(it->name.str(), u"最新页面");
    EXPECT_EQ(it->nIndex, 3);
    ++it;
    EXPECT_EQ(it->name.str(), u"Page B");
    EXPECT_EQ(it->nFlag, 1);
    ++it;
    EXPECT_EQ(it->name.str(), u"Extra");
    // Blobs are untouched by the list save.
    ASSERT_TRUE(db->LoadUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面", nullptr, size));
    EXPECT_EQ(size, 3);
}

TEST_F(DorvaneTest, EachUserHasHisOwnFileAndDeleteStartsAfresh) {
    const unsigned char v[] = {9, 0, 0, 0};
    ASSERT_TRUE(db->OpenDb(u"alice"));
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, v, 4));
    EXPECT_TRUE(fs::exists(dir / "UserData" / "alice" / "userconfig.db"));
    // Opening another account switches files without an explicit close, and nothing of alice's may
    // be visible through it.
    ASSERT_TRUE(db->OpenDb(u"bob"));
    bool found = true;
    ReadConfig(DB_CONFIG_VERSION, &found);
    EXPECT_FALSE(found);
    ASSERT_TRUE(db->OpenDb(u"alice"));
    EXPECT_EQ(ReadConfig(DB_CONFIG_VERSION).size(), 4u);

    // The login deletes an outdated database; the next reads find nothing and a save recreates it.
    db->CloseDb();
    // The database is closed first, but the object still knows whose file it was: the delete
    // removes alice's file, and the later save recreates it without another OpenDb.
    ASSERT_TRUE(db->DelUserDb());
    EXPECT_FALSE(fs::exists(dir / "UserData" / "alice" / "userconfig.db"));
    // A read after the delete must report nothing found.
    ReadConfig(DB_CONFIG_VERSION, &found);
    EXPECT_FALSE(found);
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, v, 4));
    EXPECT_TRUE(fs::exists(dir / "UserData" / "alice" / "userconfig.db"));
}

// With no folder of its own set, a user's database lies under the program folder as it is when
// the database is opened: a folder kept from an earlier one would outlive it (a test's own).
TEST_F(DorvaneTest, WithoutAFolderOfItsOwnTheDatabasesFollowTheProgramFolder) {
    const fs::path first = dir / "first", second = dir / "second";
    // An empty base folder means "ask for the program folder", and the getter must keep returning
    // the empty string, not the folder that was resolved.
    db->SetBaseDir("");
    EXPECT_EQ(db->GetBaseDir(), "");
    platform::SetAppDirOverride(CString(first.string() + "/"));
    ASSERT_TRUE(db->OpenDb(u"alice"));
    EXPECT_EQ(db->UserDbPath(), (first / "UserData" / "alice" / "userconfig.db").string());
    db->CloseDb();
    // The program folder moves between the close and the next open, so a path remembered from the
    // first open would still point at "first".
    platform::SetAppDirOverride(CString(second.string() + "/"));
    ASSERT_TRUE(db->OpenDb(u"alice"));
    const unsigned char v[] = {9, 0, 0, 0};
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, v, 4));
    EXPECT_EQ(db->UserDbPath(), (second / "UserData" / "alice" / "userconfig.db").string());
    EXPECT_TRUE(fs::exists(second / "UserData" / "alice" / "userconfig.db"));
    db->CloseDb();
    // The fixture does not reset this override, and later tests would otherwise run against a
    // folder that no longer exists.
    platform::SetAppDirOverride(CString());
}

TEST_F(DorvaneTest, AccountNamesThatLeaveTheUserFolderAreRefused) {
    // Besides path separators and the dot names, a name that merely begins with two dots is
    // refused, although it could not leave the folder.
    for (const char16_t* bad : {u"", u".", u"..", u"../x", u"a/b", u"a\\b", u"..hidden"}) {
        EXPECT_FALSE(db->OpenDb(bad)) << platform::Utf16ToUtf8(bad);
        int size = 0;
        // After a refused open no database is in use, so reads and saves must fail too and not
        // fall back to some default place.
        EXPECT_FALSE(db->LoadUserConfigParamBlobInfo(DB_CONFIG_VERSION, nullptr, size));
        const unsigned char v[] = {1};
        EXPECT_FALSE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, v, 1));
    }
    EXPECT_FALSE(fs::exists(dir / "x"));
    // An ordinary account still opens after the refusals, so a bad name does not block the object.
    EXPECT_TRUE(db->OpenDb(u"13800138000"));
}

// A damaged user file (random bytes, a database cut in half, plain text) is moved aside under a
// dated name and told once; a fresh database keeps what is saved from then on. The account's
// other files are not touched.
TEST_F(DorvaneTest, DamagedUserFileIsKeptAsideAndAFreshOneKeepsWhatIsSaved) {
    const auto folder = dir / "UserData" / "u1";
    const auto path = folder / "userconfig.db";
    // A real database of some size, to be cut.
    db->OpenDb(u"u1");
    std::vector<unsigned char> big(64 * 1024, 7);
    // Eight entries named a to h with 64 KiB each make 524288 bytes of content, well above the
    // 300000 checked below, so half of the file cuts through real data.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, CString(std::u16string(1, static_cast<char16_t>(u'a' + i))), i, 0,
                                              big.data(), static_cast<int>(big.size())));
    db->CloseDb();
    const std::string whole = kvz3test::ReadFile(path);
    ASSERT_GT(whole.size(), 300000u);
    std::string random(4096, '\0');
    // A fixed seed gives the same "random" bytes in each run, so a failure can be repeated. The
    // shift by 16 takes the higher bits, which vary better than the low ones in such a generator.
    unsigned seed = 75;
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"random", random}, {"halved", whole.substr(0, whole.size() / 2)}, {"text", "not a database at all"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetDamagedNotes();
        // Clears the folder between cases, so the file kept aside by one case cannot be mistaken
        // for that of the next.
        fs::remove_all(folder);
        kvz3test::WriteFile(path, c.bytes);
        // A neighbouring file of the same account, compared below to show that recovery moves just
        // the database.
        kvz3test::WriteFile(folder / "setting.ini", "[a]\nb=1\n");
        // Opening succeeds even on a damaged file, because the replacement is already in place
        // when the call returns.
        ASSERT_TRUE(db->OpenDb(u"u1"));
        const unsigned char v[] = {9, 8, 7};
        ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, v, 3));
        const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
        ASSERT_EQ(notes.size(), 1u);
        // A usable replacement exists, so the note is a notice that a file was kept aside, not
        // that the session has no database.
        EXPECT_FALSE(notes[0].unusable);
        EXPECT_EQ(notes[0].path.str(), platform::Utf8ToUtf16(path.string()));
        const fs::path kept = platform::Utf16ToUtf8(notes[0].kept.view());
        EXPECT_EQ(kept.parent_path(), folder);
        // rfind with start position 0 returns 0 exactly when the name begins with this prefix; the
        // dated rest is not compared.
        EXPECT_EQ(kept.filename().string().rfind("userconfig.db.damaged-", 0), 0u) << kept;
        // The user's bytes must be preserved exactly, since the moved file is the one copy of the
        // old data.
        EXPECT_EQ(kvz3test::ReadFile(kept), c.bytes);
        EXPECT_EQ(kvz3test::ReadFile(folder / "setting.ini"), "[a]\nb=1\n");
        // What was saved after is there for the next process.
        CDorvane::ReleaseInstance();
        db = CDorvane::GetInstance();
        db->SetBaseDir(dir.string());
        db->OpenDb(u"u1");
        EXPECT_EQ(ReadConfig(DB_CONFIG_VERSION), std::vector<unsigned char>(v, v + 3));
        // The second open finds a sound file and therefore leaves no note.
        EXPECT_TRUE(platform::TakeDamagedNotes().empty());
        db->CloseDb();
    }
}

// UserData a file, or the user's file a folder: the session runs without a database, told once
// with the path, and nothing is changed on disk.
TEST_F(DorvaneTest, AnUnusableSettingsFolderOrFileIsToldOnceAndLeftAsItIs) {
    for (bool userDataIsAFile : {true, false}) {
        SCOPED_TRACE(userDataIsAFile);
        platform::ResetDamagedNotes();
        fs::remove_all(dir / "UserData");
        // The obstacle sits at a different level in each case: a plain file where the folder
        // UserData belongs, or a folder where the database file belongs. The note has to name the
        // obstacle itself.
        const fs::path blocked = userDataIsAFile ? dir / "UserData" : dir / "UserData" / "u1" / "userconfig.db";
        if (userDataIsAFile)
            kvz3test::WriteFile(blocked, "x");
        else
            fs::create_directories(blocked);
        EXPECT_FALSE(db->OpenDb(u"u1"));
        int size = 0;
        const unsigned char v[] = {1};
        // Six more calls after the failed open. They must fail quietly, adding neither notes nor
        // repeated attempts to open.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(db->LoadUserConfigParamBlobInfo(DB_CONFIG_VERSION, nullptr, size));
            EXPECT_FALSE(db->SavUserConfigParamBlobInfo(DB_CONFIG_VERSION, v, 1));
        }
        const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].unusable);
        EXPECT_EQ(notes[0].path.str(), platform::Utf8ToUtf16(blocked.string()));
        // The obstacle keeps its type: nothing was deleted or moved aside to make room, unlike
        // with a damaged database.
        EXPECT_EQ(fs::is_regular_file(blocked), userDataIsAFile);
        // One open and six calls make seven chances to log, so a line for each of them would
        // exceed the limit of 4.
        EXPECT_LE(log.size(), 4u) << "the unusable file is not tried again at every call";
        // The fixture's log spans both rounds, so it is emptied for the second count.
        log.clear();
    }
}

TEST_F(DorvaneTest, DefaultDatabaseIsReadOnlyAndOptional) {
    int size = 0;
    // Without a default database both calls return zero and create no error for the caller to
    // handle.
    EXPECT_FALSE(db->LoadDefaultConfigParamBlobInfo(DB_CONFIG_FONTS, nullptr, size));
    std::list<_LayoutInfo> l;
    EXPECT_FALSE(db->LoadDefaultAllLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, l));

    // A default database has the same format as a user's: build one and ship it.
    const unsigned char fonts[] = {1, 2, 3, 4}, scheme[] = {7, 7};
    ASSERT_TRUE(db->OpenDb(u"builder"));
    ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_FONTS, fonts, 4));
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, u"经典", 1, 0, scheme, 2));
    // Closing before the copy makes sure the file is complete and no longer in use.
    db->CloseDb();
    fs::create_directories(dir / "config");
    fs::copy_file(dir / "UserData" / "builder" / "userconfig.db", dir / "config" / "defaultconfig.db");
    // The earlier lookups on this instance found no default file, so a fresh instance is used to
    // look for it again.
    CDorvane::ReleaseInstance();
    db = CDorvane::GetInstance();
    db->SetBaseDir(dir.string());

    ASSERT_TRUE(db->LoadDefaultConfigParamBlobInfo(DB_CONFIG_FONTS, nullptr, size));
    EXPECT_EQ(size, 4);
    ASSERT_TRUE(db->LoadDefaultAllLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, l));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l.front().name.str(), u"经典");
    EXPECT_EQ(l.front().nIndex, 1);
    // A named entry is looked up with the same size call as for a user's database: no buffer, and
    // the length comes back as 2.
    ASSERT_TRUE(db->LoadDefaultLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, u"经典", nullptr, size));
    EXPECT_EQ(size, 2);
    // No user is open: user calls find nothing.
    EXPECT_FALSE(db->LoadUserConfigParamBlobInfo(DB_CONFIG_FONTS, nullptr, size));
}

}  // namespace

namespace {

// A writer killed in the middle of its writes leaves either the old or the new blob, never a mix.
TEST(DorvaneCrash, KilledWriterLeavesAWholeBlob) {
    const auto dir = kvz3test::MakeTempDir("dorvane_crash");
    // At 2 MiB one save takes many disk writes, which gives the kill a fair chance to land in the
    // middle of one.
    constexpr int kSize = 2 * 1024 * 1024;
    {
        CDorvane* db = CDorvane::GetInstance();
        db->SetBaseDir(dir.string());
        ASSERT_TRUE(db->OpenDb(u"u1"));
        const std::vector<unsigned char> first(kSize, 'A');
        ASSERT_TRUE(db->SavUserConfigParamBlobInfo(DB_CONFIG_LAYOUT, first.data(), kSize));
        // Released before the fork so that the child does not inherit an open database.
        CDorvane::ReleaseInstance();
    }
    for (int round = 0; round < 3; ++round) {
        // The child reports progress through this pipe, so the parent need not guess how long the
        // start takes.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
            ::close(ready[0]);
            CDorvane* db = CDorvane::GetInstance();
            db->SetBaseDir(dir.string());
            db->OpenDb(u"u1");
            std::vector<unsigned char> blob(kSize);
            // Runs from B to Z and round again, and never uses A, the letter of the blob stored
            // before the first round.
            for (unsigned char fill = 'B';; fill = fill == 'Z' ? 'B' : static_cast<unsigned char>(fill + 1)) {
                std::fill(blob.begin(), blob.end(), fill);
                db->SavUserConfigParamBlobInfo(DB_CONFIG_LAYOUT, blob.data(), kSize);
                // By then the blobs of B and C have both been handed to the save, so the child is
                // past opening the file. The byte is sent again on each pass through C, but the
                // parent reads only the first.
                if (fill == 'C') {
                    const char one = 1;
                    (void)!::write(ready[1], &one, 1);
                }
            }
        }
        ::close(ready[1]);
        char one = 0;
        // The parent has closed its own write end, so if the child dies early the read returns 0
        // instead of waiting forever.
        const bool going = ::read(ready[0], &one, 1) == 1;
        ::close(ready[0]);
        // The delay in microseconds grows by round, 3000, 10000 and 17000, so the kills fall at
        // different points of the writing.
        if (going) ::usleep(static_cast<useconds_t>(3000 + 7000 * round));
        ::kill(child, SIGKILL);
        // Waiting for the child guarantees that it is gone, and its hold on the file with it,
        // before the parent opens the database.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Checked only after the kill and the wait, so a failure here leaves no child process
        // behind.
        ASSERT_TRUE(going) << "the writer got going";

        CDorvane* db = CDorvane::GetInstance();
        db->SetBaseDir(dir.string());
        ASSERT_TRUE(db->OpenDb(u"u1"));
        int size = 0;
        ASSERT_TRUE(db->LoadUserConfigParamBlobInfo(DB_CONFIG_LAYOUT, nullptr, size));
        // The length is the same for all the letters, so any other size means a partly written
        // blob.
        ASSERT_EQ(size, kSize);
        std::vector<unsigned char> got(static_cast<std::size_t>(size));
        ASSERT_TRUE(db->LoadUserConfigParamBlobInfo(DB_CONFIG_LAYOUT, got.data(), size));
        // Counts the bytes equal to the first one: the blob is whole only if that is all 2097152
        // of them. Which letter it is does not matter.
        EXPECT_EQ(std::count(got.begin(), got.end(), got.front()), kSize) << "round " << round;
        CDorvane::ReleaseInstance();
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(DorvaneTest, TradeListsByKindAndGroupWithTheSizeProtocol) {
    // This database needs its folder but no account: no user is opened anywhere in this test.
    ASSERT_TRUE(db->InitTradeInfo(CString((dir / "UserData").string())));
    tagTradeInfoDB none;
    none.nType = 0;
    none.uGroupId = 5;
    EXPECT_FALSE(db->LoadTradeInfoBlobInfo1(&none)) << "nothing stored yet";

    std::vector<unsigned char> a = {1, 2, 3, 4, 5}, b = {9, 8, 7};
    const struct {
        int kind;
        std::uint32_t group;
        std::vector<unsigned char>* data;
        std::uint32_t crc, v2, v3;
    } saves[] = {{0, 5, &a, 0xDEADBEEF, 0xFFFFFFFF, 7}, {1, 5, &b, 1, 2, 3}, {0, 6, &b, 4, 5, 6}};
    for (const auto& s : saves) {
        tagTradeInfoDB rec;
        rec.nType = s.kind;
        rec.uGroupId = s.group;
        rec.uCrc = s.crc;
        rec.uCompressed = 1;
        rec.uVer1 = 3;
        rec.uVer2 = s.v2;
        rec.uVer3 = s.v3;
        rec.pData = s.data->data();
        rec.uLength = static_cast<std::uint32_t>(s.data->size());
        ASSERT_TRUE(db->SaveTradeInfoBlobInfo1(&rec));
    }
    EXPECT_TRUE(fs::exists(dir / "UserData" / "tradeinfo.db"));
    // Reading starts after all three saves, so a later save that replaced an earlier record would
    // be noticed.
    for (const auto& s : saves) {
        tagTradeInfoDB rec;
        rec.nType = s.kind;
        rec.uGroupId = s.group;
        // No buffer is set, so this call fills in the checksum, versions and length; the second
        // call, with pData pointing at a buffer of that length, copies the bytes.
        ASSERT_TRUE(db->LoadTradeInfoBlobInfo1(&rec));
        EXPECT_EQ(rec.uCrc, s.crc);
        EXPECT_EQ(rec.uCompressed, 1);
        EXPECT_EQ(rec.uVer1, 3);
        EXPECT_EQ(rec.uVer2, s.v2);
        EXPECT_EQ(rec.uVer3, s.v3);
        ASSERT_EQ(rec.uLength, s.data->size());
        std::vector<unsigned char> got(rec.uLength);
        rec.pData = got.data();
        ASSERT_TRUE(db->LoadTradeInfoBlobInfo1(&rec));
        EXPECT_EQ(got, *s.data);
    }
    // A buffer shorter than the stored list is never written past.
    tagTradeInfoDB small;
    small.nType = 0;
    small.uGroupId = 5;
    unsigned char two[2] = {0, 0};
    small.pData = two;
    small.uLength = 2;
    // Group 5 of kind 0 holds 5 bytes and the buffer 2, so the call is refused as a whole and no
    // partial copy is made.
    EXPECT_FALSE(db->LoadTradeInfoBlobInfo1(&small));
    EXPECT_EQ(two[0], 0);
    // Saving again replaces the list of that kind and group; it survives a new instance.
    tagTradeInfoDB again;
    again.nType = 0;
    again.uGroupId = 5;
    again.pData = b.data();
    again.uLength = 3;
    // The whole record is replaced, not just its bytes: the length goes from 5 to 3, and the
    // compressed mark from 1 to 0 because it is not set here.
    ASSERT_TRUE(db->SaveTradeInfoBlobInfo1(&again));
    CDorvane::ReleaseInstance();
    db = CDorvane::GetInstance();
    // A new instance has to be told the trade folder again before it can load.
    ASSERT_TRUE(db->InitTradeInfo(CString((dir / "UserData").string())));
    tagTradeInfoDB read;
    read.nType = 0;
    read.uGroupId = 5;
    ASSERT_TRUE(db->LoadTradeInfoBlobInfo1(&read));
    EXPECT_EQ(read.uLength, 3u);
    EXPECT_EQ(read.uCompressed, 0);
}

}  // namespace
