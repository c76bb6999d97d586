/*
 * Tests the trace log from its formatting helpers up to the lines on disk. The plain tests check
 * file names, the line prefix, masking and the choice of file. The TraceLogFile cases point the
 * program folder at a temporary one, write with WriteLog and read the file back. Level, clock,
 * file name and folder override are state of the whole process, so tests that change the folder or
 * raise the level put them back at the end.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/TraceLog.h"
#include "platform/LogLimiter.h"
#include "platform/AppDir.h"

namespace {

// The single-digit fields show the padding: the file name has none (2026-3-7), while the prefix
// pads to 03-07 and 007.
TraceLogTime FixedTime() { return TraceLogTime{2026, 3, 7, 9, 5, 4, 7}; }

// A program folder of the test's own with its log/ folder, so nothing is written beside the binaries.
std::string ProgramFolder() {
    const auto d = std::filesystem::temp_directory_path() / ("kvz3-trace-" + std::to_string(getpid()));
    // Does nothing when the folder exists, so the function can be called again just to get the
    // path. That path ends in a slash for callers to append to.
    std::filesystem::create_directories(d / "log");
    return d.string() + "/";
}

// Each case writes its own file in the program's log folder and leaves the process state as found.
class TraceLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetAppDirOverride(CString(ProgramFolder()));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name = std::string("trace-") + info->name() + "-" + std::to_string(getpid()) + ".txt";
        // Removes a leftover of the same name, because the tests count every line in the file.
        std::filesystem::remove(ProgramFolder() + "log/" + name);
        ASSERT_TRUE(SetLogFileName(CString(name).GetString()));
    }
    void TearDown() override {
        std::filesystem::remove_all(ProgramFolder());
        // The level goes back to 0 and the clock is unset, or later tests would inherit this
        // case's trace and fixed time.
        SetLogLevel(0);
        SetTraceLogClock(nullptr);
        platform::SetAppDirOverride(CString());
    }
    // Reads the file afresh each time, so a line must have reached it by the time WriteLog
    // returns.
    std::string Contents() const {
        std::ifstream in(ProgramFolder() + "log/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::stringstream ss(Contents());
        // The newline at the end of the file does not add an empty line to the result.
        for (std::string l; std::getline(ss, l);) out.push_back(l);
        return out;
    }
    std::string name;
};

TEST(TraceLogFormat, DayFileNameAndLinePrefix) {
    EXPECT_EQ(CStringA(MakeLogFileName(FixedTime())), "2026-3-7.txt");
    EXPECT_EQ(CStringA(MakeLogFileName(TraceLogTime{2026, 12, 31, 23, 59, 59, 999})), "2026-12-31.txt");
    EXPECT_EQ(CStringA(MakeLogPrefix(3, 0x1a2b, 0xff, FixedTime())), "[3] [0x1a2b:0xff] [2026-03-07 09:05:04 007] ");
}

TEST(TraceLogFormat, SecretsAreMasked) {
    // Inside a URL every query value is masked, even lang, but in a bare query only the password
    // is. "tokens left" stays, since the word alone is not a key with a value.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"GET https://h.example/api?user=bob&pwd=x1&lang=en done", "GET https://h.example/api?user=***&pwd=***&lang=*** done"},
        {"cmd zpkvz3://rgs/?9F00AB12CD", "cmd zpkvz3://rgs/?***"},
        {"query login_name=bob&pwd=s3cret&lang=zh_CN", "query login_name=bob&pwd=***&lang=zh_CN"},
        {"reply {\"token\":\"abc.def\",\"code\":0}", "reply {\"token\":\"***\",\"code\":0}"},
        {"Password: hunter2", "Password: ***"},
        {"side=1 tokens left 50%", "side=1 tokens left 50%"},
        {"http://h/p without query", "http://h/p without query"},
    };
    for (const auto& c : cases) EXPECT_EQ(CStringA(MaskSecretsForLog(CString(c.in))), c.out) << c.in;
}

TEST(TraceLogName, RefusesNamesWithoutDotOrWithAFolder) {
    platform::SetAppDirOverride(CString(ProgramFolder()));
    ASSERT_TRUE(SetLogFileName(u"2026-3-7.txt"));
    const CString before = GetLogFilePath();
    EXPECT_EQ(CStringA(before), ProgramFolder() + "log/2026-3-7.txt");
    for (const char16_t* bad : {static_cast<const char16_t*>(nullptr), u"nodot", u"../x.txt", u"a/b.txt"})
        EXPECT_FALSE(SetLogFileName(bad));
    // A refused name must leave the former path in force.
    EXPECT_EQ(GetLogFilePath(), before);
    platform::SetAppDirOverride(CString());
    std::filesystem::remove_all(ProgramFolder());
}

TEST(TraceLogName, MissingLogFolderIsSilentAndNotCreated) {
    const auto dir = std::filesystem::temp_directory_path() / ("kvz3-nolog-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    platform::SetAppDirOverride(CString(dir.string()));
    ASSERT_TRUE(SetLogFileName(u"x.txt"));
    // High enough to let the line through, so only the absent folder can keep it from being
    // written.
    SetLogLevel(5);
    WriteLog(1, u"nowhere to go");
    EXPECT_FALSE(std::filesystem::exists(dir / "log"));
    SetLogLevel(0);
    platform::SetAppDirOverride(CString());
    std::filesystem::remove_all(dir);
}

TEST_F(TraceLogFile, WritesOnePrefixedLineForAFixedClock) {
    SetTraceLogClock(&FixedTime);
    SetLogLevel(1);
    WriteLog(1, u"It is starting...");
    // The two hex ids differ from run to run and are matched by form only. regex_match covers the
    // whole file, so a second line would fail too.
    const std::regex line(R"(\[1\] \[0x[0-9a-f]+:0x[0-9a-f]+\] \[2026-03-07 09:05:04 007\] It is starting\.\.\.\n)");
    EXPECT_TRUE(std::regex_match(Contents(), line)) << Contents();
}

TEST_F(TraceLogFile, ThresholdFromLoadThroughStartUpToLogin) {
    // {threshold, level written, expected to appear}
    const struct {
        int threshold, level;
        bool written;
    } steps[] = {
        {0, 1, false},                 // before the first start-up line
        {1, 1, true},  {1, 2, false},  // start-up until the login button
        {3, 3, true},  {3, 4, false},  // client_loglevel 3 after the login button
        {0, 1, false},                 // the default level 0 stops the trace
    };
    int expected = 0;
    // A line is written when its level is not above the threshold. The file only grows, so the
    // expected count goes 0, 1, 1, 2, 2, 2.
    for (const auto& s : steps) {
        SetLogLevel(s.threshold);
        WriteLog(s.level, u"step %d/%d", s.threshold, s.level);
        expected += s.written ? 1 : 0;
        ASSERT_EQ(static_cast<int>(Lines().size()), expected) << "threshold " << s.threshold << " level " << s.level;
    }
    const auto lines = Lines();
    EXPECT_NE(lines[0].find("] step 1/1"), std::string::npos);
    // Searching backwards from position 0 can only match at the start, so this tests how the line
    // begins.
    EXPECT_EQ(lines[1].rfind("[3] ", 0), 0u);
}

TEST_F(TraceLogFile, LongMessagesAndPercentSignsAreWrittenAsTheyAre) {
    SetLogLevel(5);
    // Long enough to show a fixed-size buffer that cuts the message.
    const std::string big(5000, 'x');
    WriteLog(2, u"%s|end", big.c_str());
    // Percent signs in an argument must not be expanded again, while %% in the format becomes a
    // single one.
    WriteLog(2, u"%s", u"100%d done, 中文 Tiếng Việt");
    WriteLog(2, u"rate 50%% ok");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(big + "|end"), std::string::npos);
    EXPECT_TRUE(lines[1].ends_with("] 100%d done, 中文 Tiếng Việt"));
    EXPECT_TRUE(lines[2].ends_with("] rate 50% ok"));
}

TEST_F(TraceLogFile, SecretsInALineAreMaskedOnDisk) {
    SetLogLevel(1);
    WriteLog(1, u"rgs login_name=%s&pwd=%s", u"bob", u"topsecret");
    const auto text = Contents();
    EXPECT_EQ(text.find("topsecret"), std::string::npos);
    // The name stays readable because this is a bare query, not a URL.
    EXPECT_NE(text.find("login_name=bob&pwd=***"), std::string::npos);
}

TEST_F(TraceLogFile, ManyThreadsNeverTearALine) {
    SetLogLevel(5);
    constexpr int kThreads = 8, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread repeats a letter of its own 200 times, so bytes from another thread
            // would break the run.
            for (int i = 0; i < kLines; ++i) WriteLog(3, u"thread %d line %d %s", t, i, std::string(200, char('a' + t)).c_str());
        });
    for (auto& th : threads) th.join();

    // The third group takes one letter and \3{199} demands the same letter 199 times more, which
    // makes the 200 written.
    const std::regex line(R"(\[3\] \[0x[0-9a-f]+:0x[0-9a-f]+\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \d{3}\] thread (\d) line (\d+) ([a-h])\3{199})");
    std::map<int, int> perThread;
    const auto lines = Lines();
    ASSERT_EQ(static_cast<int>(lines.size()), kThreads * kLines);
    for (const auto& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        // Ties the letter to the thread number, so thread 2 must have written "c"; a mixed line
        // with a valid shape is caught here.
        ASSERT_EQ(m[3].str()[0], 'a' + std::stoi(m[1].str()));
        ++perThread[std::stoi(m[1].str())];
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(perThread[t], kLines);
}

}  // namespace

namespace {

// Refusals that come again and again (a malformed reply on every poll) reach the file once per
// kind within the minute.
TEST_F(TraceLogFile, RepeatedRefusalsAreWrittenOncePerKind) {
    // The limiter is shared by the whole process: cleared first so that earlier refusals do not
    // suppress these, and cleared again at the end for the tests that follow.
    platform::LogLimiter::Refusals().Clear();
    SetLogLevel(2);
    for (int i = 0; i < 5; ++i) {
        // The second argument is the kind. The byte count runs from 10 to 14, yet only the first
        // text is written, so changing numbers do not make a new kind.
        WriteLogLimitedF(LOG_LEVEL_WARNING, "test: version reply", u"version reply refused (%d bytes)", 10 + i);
        WriteLogLimitedF(LOG_LEVEL_WARNING, "test: message list", u"message service: list of %u messages refused", 9000u);
    }
    const auto lines = Lines();
    // Ten calls of two kinds leave two lines.
    ASSERT_EQ(lines.size(), 2u) << Contents();
    EXPECT_NE(lines[0].find("version reply refused (10 bytes)"), std::string::npos);
    EXPECT_NE(lines[1].find("list of 9000 messages refused"), std::string::npos);
    platform::LogLimiter::Refusals().Clear();
}

}  // namespace
