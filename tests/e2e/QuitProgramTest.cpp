// A quit does not wait for the web services. Against a broker whose web replies never come, the
// report window (F3) open and its page and the program's other web requests still on their way,
// System > Quit and a termination request both end the program at once: the requests under way are
// abandoned, the program lets go of its instance socket (a start meanwhile is no longer told the
// terminal is running) long before any reply could come, and the process ends with exit code 0
// and no sanitizer report.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using kvz3test::ReadAll;

class QuitProgram : public kvz3test::StartedProgramFixture {
protected:
    // The running program's single-instance socket, when it has one.
    bool InstanceSocketThere() const {
        for (const auto& e : fs::directory_iterator(dir_.path() / "run"))
            if (e.path().extension() == ".instance") return true;
        return false;
    }
};

TEST_F(QuitProgram, AQuitAbandonsTheWebRequestsUnderWay) {
    // Replies ten minutes late: past every bound below, and past the program's own time limits.
    std::unique_ptr<ChildProcess> broker = StartBroker({"--web-delay-ms", "600000"});
    struct Case {
        const char* how;
        bool byMenu;
    };
    for (const Case& c : {Case{"System > Quit", true}, Case{"SIGTERM", false}}) {
        SCOPED_TRACE(c.how);
        const fs::path report = dir_.path() / (std::string("quit-") + (c.byMenu ? "menu" : "term"));
        const fs::path console = report.string() + ".console";
        std::vector<std::string> argv{KVZ3_APP_PROBE, "--appdir", app_.string(), "--quit-under-way", report.string()};
        if (c.byMenu) argv.push_back("--quit-by-menu");
        ChildProcess program(argv, env_, {}, console.string());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 240000)) << Logs();
        const std::map<std::string, std::string> facts = Facts(report);
        ASSERT_EQ(facts.at("report"), "1");
        ASSERT_GE(std::stoi(facts.at("requests")), 1) << "web requests under way at the quit";
        ASSERT_TRUE(InstanceSocketThere());
        if (!c.byMenu) program.Signal(SIGTERM);
        const auto quit = std::chrono::steady_clock::now();
        // Before, the exit waited for the web workers' replies (over 20 s here); 10 s is ample for
        // a sanitized program on a busy machine and far below what the peer takes.
        EXPECT_TRUE(WaitFor([&] { return !InstanceSocketThere(); }, 10000)) << "the program still holds its instance\n"
                                                                              << Logs();
        // The toolkit's and the sanitizers' own work at the process's end takes what it takes.
        ASSERT_TRUE(program.Wait(120000));
        RecordProperty(std::string("quit_ms_") + (c.byMenu ? "menu" : "term"),
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit).count()));
        EXPECT_EQ(program.ExitCode(), 0);
        const std::string errors = ReadAll(console);
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    }
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
