// The crash handler in a process that really crashes: the report folder, what is in it, who may
// read it, and the restart with "/restart" only after the program has run long enough.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string CrashHandlerReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<fs::path> Reports(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_directory()) out.push_back(e.path());
    return out;
}

class CrashProbe : public ::testing::Test {
protected:
    void SetUp() override {
        reports_ = dir_.path() / "log" / "crash";
        attachment_ = dir_.path() / "2026-3-5.txt";
        std::ofstream(attachment_) << "[1] [0x1:0x1] [2026-03-05 09:00:00 000] It is starting...\n";
        marker_ = dir_.path() / "restarted";
    }
    std::unique_ptr<ChildProcess> Run(const char* mode) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{KVZ3_CRASH_PROBE, reports_.string(), attachment_.string(), mode},
            std::map<std::string, std::string>{{"KVZ3_CRASH_MARKER", marker_.string()},
                                               {"ASAN_OPTIONS", "allow_user_segv_handler=1:handle_abort=0"}});
    }
    bool WaitForMarker(int ms) {
        for (int i = 0; i < ms / 50; ++i) {
            if (fs::exists(marker_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fs::exists(marker_);
    }
    TempDir dir_;
    fs::path reports_, attachment_, marker_;
};

TEST_F(CrashProbe, SegmentationFaultWritesAPrivateReportAndEndsWithTheSignal) {
    auto p = Run("segv");
    ASSERT_TRUE(p->Wait(20000));
    EXPECT_EQ(p->ExitCode(), 128 + SIGSEGV);

    const auto reports = Reports(reports_);
    ASSERT_EQ(reports.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(reports[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the report holds the trace log: the user's alone";

    const std::string text = CrashHandlerReadAll(reports[0] / "crash.txt");
    EXPECT_NE(text.find("signal: 11 (SIGSEGV)"), std::string::npos) << text;
    EXPECT_NE(text.find("address: 0x0"), std::string::npos) << text;
    EXPECT_NE(text.find("version: version：1.2.3"), std::string::npos) << text;
    EXPECT_NE(text.find("日志文件1: 2026-3-5.txt\n"), std::string::npos) << text;
    EXPECT_NE(text.find("日志文件2: 2026-3-5.txt.absent (missing)"), std::string::npos) << text;
    EXPECT_NE(text.find("stack:\n"), std::string::npos);
    EXPECT_GT(text.size() - text.find("stack:\n"), 40u) << "a stack trace follows";
    EXPECT_EQ(CrashHandlerReadAll(reports[0] / "2026-3-5.txt"), CrashHandlerReadAll(attachment_));

    // It crashed within its first second: no restart loop.
    EXPECT_FALSE(WaitForMarker(1500));
}

// A crash a few milliseconds after the handler came, with a second's turn between them, is still
// a crash at once.
TEST_F(CrashProbe, ACrashJustAfterASecondTurnsIsNotRestarted) {
    auto p = Run("segv-turn");
    ASSERT_TRUE(p->Wait(20000));
    EXPECT_EQ(p->ExitCode(), 128 + SIGSEGV);
    EXPECT_EQ(Reports(reports_).size(), 1u);
    EXPECT_FALSE(WaitForMarker(1500));
}

// The report names the faulting thread's whole stack from the signal's context, innermost first:
// the faulting function and every caller down to main, also when the fault is a jump to an
// address that holds no code (a call through a freed object), with file and line where the
// system can read them.
TEST_F(CrashProbe, TheStackNamesEveryCallerDownToTheFault) {
    struct Case {
        const char* mode;
        std::vector<std::string> chain;
    } cases[] = {
        {"deep", {"ReadNull", "ProbeInnerLevel", "ProbeOuterLevel", "main"}},
        {"nowhere", {"ProbeCallsNowhere", "ProbeInnerLevel", "ProbeOuterLevel", "main"}},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove_all(reports_, ec);
        auto p = Run(c.mode);
        ASSERT_TRUE(p->Wait(20000)) << c.mode;
        EXPECT_EQ(p->ExitCode(), 128 + SIGSEGV) << c.mode;
        const auto reports = Reports(reports_);
        ASSERT_EQ(reports.size(), 1u) << c.mode;
        const std::string text = CrashHandlerReadAll(reports[0] / "crash.txt");
        const std::size_t stack = text.find("stack:\n");
        ASSERT_NE(stack, std::string::npos) << text;
        const std::size_t source = text.find("source:\n");
        const std::string frames = text.substr(stack, source == std::string::npos ? std::string::npos : source - stack);
        std::size_t at = 0;
        for (const std::string& name : c.chain) {
            const std::size_t found = frames.find(name, at);
            EXPECT_NE(found, std::string::npos) << c.mode << ": " << name << " missing or out of order\n" << text;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(frames.find("OnFatalSignal"), std::string::npos) << "the handler's own frames are not the stack\n" << text;
        if (c.mode == std::string("nowhere")) {
            EXPECT_NE(frames.find("#00 0x000000000010 (no code at this address)"), std::string::npos) << text;
        }
        if (::access("/usr/bin/addr2line", X_OK) == 0) {
            ASSERT_NE(source, std::string::npos) << text;
            EXPECT_NE(text.find("CrashProbe.cpp:", source), std::string::npos) << text;
            EXPECT_NE(text.find(c.chain[1] + "(bool)", source), std::string::npos) << "readable names\n" << text;
        }
    }
}

// The time a report takes to write (here an attachment that arrives late, as from a slow disk)
// is not time the program ran: a crash at once stays a crash at once.
TEST_F(CrashProbe, ACrashAtOnceWhoseReportIsSlowToWriteIsNotRestarted) {
    fs::remove(attachment_);
    ASSERT_EQ(::mkfifo(attachment_.c_str(), 0600), 0);
    auto p = Run("segv");
    // Opening the writing end returns once the handler opens the attachment to copy it.
    const int fd = ::open(attachment_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const char line[] = "late line\n";
    EXPECT_EQ(::write(fd, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
    ::close(fd);
    ASSERT_TRUE(p->Wait(20000));
    EXPECT_EQ(p->ExitCode(), 128 + SIGSEGV);
    ASSERT_EQ(Reports(reports_).size(), 1u);
    EXPECT_EQ(CrashHandlerReadAll(Reports(reports_)[0] / "2026-3-5.txt"), "late line\n");
    EXPECT_FALSE(WaitForMarker(1500));
}

TEST_F(CrashProbe, AbortAfterRunningAWhileIsReportedAndRestarted) {
    auto p = Run("abort");
    ASSERT_TRUE(p->Wait(20000));
    EXPECT_EQ(p->ExitCode(), 128 + SIGABRT);
    ASSERT_EQ(Reports(reports_).size(), 1u);
    EXPECT_NE(CrashHandlerReadAll(Reports(reports_)[0] / "crash.txt").find("(SIGABRT)"), std::string::npos);

    auto late = Run("segv-late");
    ASSERT_TRUE(late->Wait(20000));
    EXPECT_EQ(late->ExitCode(), 128 + SIGSEGV);
    EXPECT_TRUE(WaitForMarker(10000)) << "restarted with /restart";
    EXPECT_EQ(Reports(reports_).size(), 2u);
}

// A report folder that cannot be made (a file stands where its parent should be, as a folder this
// user may not write): the handler still goes in, no report is left anywhere, and the program is
// still restarted.
TEST_F(CrashProbe, AReportFolderThatCannotBeMadeStillRestartsTheProgram) {
    std::ofstream(dir_.path() / "log") << "not a folder";
    auto p = Run("segv-late");
    ASSERT_TRUE(p->Wait(20000));
    EXPECT_EQ(p->ExitCode(), 128 + SIGSEGV) << "installed, and the crash ends the process (3: not installed)";
    EXPECT_TRUE(WaitForMarker(10000)) << "restarted with /restart";
    EXPECT_EQ(CrashHandlerReadAll(dir_.path() / "log"), "not a folder");
}

}  // namespace
