// A user's file written whole: a write that fails (no room, no permission, a folder in its place)
// leaves the file as it was and nothing beside it, and is told once with the system's reason;
// what a cut-off write left behind goes at the next start.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WriteFailures.h"
#include "platform/DamagedFiles.h"
#include "platform/FileReplace.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetDamagedNotes();
        platform::SetDamagedLogSink([this](const CString& line) { log_.push_back(platform::Utf16ToUtf8(line.view())); });
    }
    void TearDown() override {
        platform::SetDamagedLogSink(nullptr);
        platform::ResetDamagedNotes();
    }
    std::vector<std::string> log_;
};

// Each way a write fails, three writes in a row: the error is the system's, the file keeps its
// bytes, no temporary file stays, and one note and one log line name the file and the reason.
TEST_F(FileReplace, AWriteThatFailsKeepsTheFileLeavesNothingAndIsToldOnceWithItsReason) {
    struct Case {
        const char* name;
        int error;  // 0: a folder stands in the file's place, told as unusable
        std::function<int(const fs::path& file)> write;
    };
    const auto replace = [](const fs::path& file) {
        int error = 0;
        platform::ReplaceFileWhole(CString(file.string()), "the new, longer settings", {}, &error);
        return error;
    };
    const std::vector<Case> cases = {
        {"no room to grow", EFBIG,
         [&](const fs::path& file) {
             kvz3test::NoRoomToGrow full;
             return replace(file);
         }},
        {"a folder in the file's place", 0, replace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "setting.ini";
        if (c.error)
            Write(file, "old");
        else
            fs::create_directories(file);
        const std::vector<std::string> before = Names(dir.path());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.write(file), c.error ? c.error : EISDIR);
        if (c.error) {
            EXPECT_EQ(Read(file), "old");
        }
        EXPECT_EQ(Names(dir.path()), before) << "nothing is left beside the file";
        const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].path, CString(file.string()));
        EXPECT_EQ(notes[0].writeError, c.error);
        EXPECT_EQ(notes[0].unusable, c.error == 0);
        ASSERT_EQ(log_.size(), 1u) << "a failure met again is not logged again";
        EXPECT_NE(log_[0].find(file.string()), std::string::npos) << log_[0];
        if (c.error) {
            EXPECT_NE(log_[0].find(std::strerror(c.error)), std::string::npos) << log_[0];
        }
        log_.clear();
    }
}

// The account's folder read-only, written by a user who is not root (a child process as
// "nobody" when the test runs as root): the write is refused for want of permission, the file
// stays whole and no temporary file is left; the same user can write once the folder lets it.
TEST_F(FileReplace, AReadOnlyFolderRefusesAUserWhoIsNotRootAndKeepsTheFile) {
    TempDir dir;
    const fs::path folder = dir.path() / "account", file = folder / "TradeSetting.ini";
    fs::create_directories(folder);
    Write(file, "[TradeSet]\r\nCloseMode=0\r\n");
    ::chmod(file.c_str(), 0666);
    ::chmod(folder.c_str(), 0555);
    const auto write = [&] {
        return kvz3test::AsUserNotRoot([&] {
            int error = 0;
            return platform::ReplaceFileWhole(CString(file.string()), "[TradeSet]\r\nCloseMode=1\r\n", {}, &error) ? 0 : error;
        });
    };
    EXPECT_EQ(write(), EACCES);
    EXPECT_EQ(Read(file), "[TradeSet]\r\nCloseMode=0\r\n");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"TradeSetting.ini"});
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(write(), 0) << "the same user writes once the folder lets it";
    EXPECT_EQ(Read(file), "[TradeSet]\r\nCloseMode=1\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u) << "the new file keeps the permission bits";
}

// A write of what the file holds already is no write: it succeeds in a folder the user may not
// write (and on a disk with no room), tells nothing and leaves the file itself alone; a whole
// section written back as it stands does the same.
TEST_F(FileReplace, WritingWhatTheFileHoldsWritesNothingAndTellsNothing) {
    TempDir dir;
    const fs::path folder = dir.path() / "account", file = folder / "TradeSetting.ini";
    fs::create_directories(folder);
    const std::string text = "[TradeSet]\r\nTradeMode=0\r\nCloseMode=1\r\n";
    Write(file, text);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ::chmod(folder.c_str(), 0555);
    const int code = kvz3test::AsUserNotRoot([&] {
        int error = 0;
        if (!platform::ReplaceFileWhole(CString(file.string()), text, {}, &error)) return 1;
        if (!WritePrivateProfileSectionW(u"TradeSet", u"TradeMode=0\0CloseMode=1\0", CString(file.string()))) return 2;
        // A change is still refused.
        return platform::ReplaceFileWhole(CString(file.string()), text + "x", {}, &error) ? 3 : error == EACCES ? 0 : 4;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(code, 0);
    {
        kvz3test::NoRoomToGrow full;
        EXPECT_TRUE(platform::ReplaceFileWhole(CString(file.string()), text));
    }
    EXPECT_TRUE(platform::TakeDamagedNotes().empty());
    EXPECT_TRUE(log_.empty());
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was not replaced";
    EXPECT_EQ(Read(file), text);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"TradeSetting.ini"});
}

// Lines from before the program's log is open (its settings are read first) wait for the log,
// and none goes to the console.
TEST(DamagedFilesLog, LinesBeforeTheLogIsOpenGoToItWhenItOpens) {
    platform::ResetDamagedNotes();
    platform::SetDamagedLogSink(nullptr);
    TempDir dir;
    const fs::path file = dir.path() / "User.ini";
    testing::internal::CaptureStderr();
    platform::ReportUnusable(CString(file.string()));
    std::vector<std::string> log;
    platform::SetDamagedLogSink([&](const CString& line) { log.push_back(platform::Utf16ToUtf8(line.view())); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("unusable: " + file.string(), 0), 0u) << log[0];
    platform::SetDamagedLogSink(nullptr);
    platform::ResetDamagedNotes();
}

// The INI writer (setting.ini, User.ini, TradeSetting.ini, OrderInfo.ini) on a disk with no room:
// the write is refused, the file and its other keys stay, and the reason is told once.
TEST_F(FileReplace, AnIniWriteWithNoRoomKeepsTheFileWhole) {
    TempDir dir;
    const fs::path file = dir.path() / "OrderInfo.ini";
    Write(file, "[XAUUSD]\r\nHands=0.10\r\n");
    {
        kvz3test::NoRoomToGrow full;
        EXPECT_FALSE(WritePrivateProfileStringW(u"XAUUSD", u"Hands", u"2.50", CString(file.string())));
        EXPECT_FALSE(WritePrivateProfileStringW(u"XAGUSD", u"Hands", u"1.00", CString(file.string())));
    }
    EXPECT_EQ(Read(file), "[XAUUSD]\r\nHands=0.10\r\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OrderInfo.ini"});
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].writeError, EFBIG);
    EXPECT_TRUE(WritePrivateProfileStringW(u"XAUUSD", u"Hands", u"2.50", CString(file.string())));
    EXPECT_EQ(Read(file), "[XAUUSD]\r\nHands=2.50\r\n");
}

// What writes cut off by the program's end left (the INI writer's and the line files'
// "*.tmp", the formula library's "备份") goes, in the folder and the folders below it; the
// user's own files stay, and a folder is cleared once in a process.
TEST(FileReplaceStart, WhatACutOffWriteLeftIsClearedOnce) {
    TempDir dir;
    const fs::path user = dir.path() / "UserData", account = user / "demo", lines = account / "DrawLineData";
    fs::create_directories(lines);
    fs::create_directories(account / "kept.tmp");  // a folder of the user's: not ours
    for (const fs::path& p : {user / "User.ini", user / "User.ini.tmp", account / "setting.ini", account / "setting.ini.tmp",
                              account / "TradeSetting.ini.tmp", account / "formular.dat", account / "formular.dat备份",
                              lines / "1_5.xml", lines / "1_5.xml.tmp"})
        Write(p, "x");
    EXPECT_EQ(platform::ClearInterruptedWrites(CString(user.string() + "/")), 5);
    EXPECT_EQ(Names(user), (std::vector<std::string>{"User.ini", "demo"}));
    EXPECT_EQ(Names(account), (std::vector<std::string>{"DrawLineData", "formular.dat", "kept.tmp", "setting.ini"}));
    EXPECT_EQ(Names(lines), std::vector<std::string>{"1_5.xml"});
    Write(account / "setting.ini.tmp", "x");
    EXPECT_EQ(platform::ClearInterruptedWrites(CString(user.string() + "/")), 0) << "cleared at the start only";
}

}  // namespace
