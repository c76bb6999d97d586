// The program on an X server of its own, logged in against the demo broker, when that server ends
// under it (a desktop session's end, a remote display's link lost): it keeps what a quit keeps,
// says in its log why it ended and ends without a crash. Xlib and the toolkit called exit(), whose
// exit handlers destroyed the main window on the dead connection: the program crashed there, and
// nothing a quit saves was saved.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "StartedProgramFixture.h"
#include "XServer.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;

class DisplayLossProgram : public kvz3test::StartedProgramFixture {};

TEST_F(DisplayLossProgram, TheDisplayGoingAwayEndsTheProgramWithWhatAQuitKeepsAndNoCrash) {
    if (!kvz3test::XServer::Available()) GTEST_SKIP() << "no Xvfb here";
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const std::map<std::string, std::string> offscreen = env_;
    kvz3test::XServer x;
    ASSERT_TRUE(x.Start()) << "the X server did not come up";
    env_["QT_QPA_PLATFORM"] = "xcb";
    env_["DISPLAY"] = x.Name();
    const fs::path report = dir_.path() / "lost";
    const fs::path console = dir_.path() / "lost.console";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--display-loss", "1", report.string()}, env_, {},
                         console.string());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report) || program.Wait(0); }, 240000)) << Logs();
    const auto set = Facts(report);
    ASSERT_EQ(set.count("stuck"), 0u) << Logs();
    ASSERT_EQ(set.count("period"), 1u) << Logs();
    ASSERT_NE(set.at("period"), set.at("before")) << "the chart did not step to its next period";

    // The session ends: the server goes, and with it the program's connection.
    x.Stop();
    ASSERT_TRUE(program.Wait(120000)) << "the program runs on without its display\n" << Logs();
    const std::string errors = kvz3test::ReadAll(console);
    // Which of the two reports of the loss (Xlib's, the toolkit's) came first, for the record.
    if (const auto at = errors.find("the connection to the display was lost"); at != std::string::npos)
        std::printf("%s\n", errors.substr(at, errors.find('\n', at) - at).c_str());
    EXPECT_EQ(program.ExitCode(), 1) << "128 + the signal when it crashed\n" << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    const fs::path crashes = app_ / "log" / "crash";
    EXPECT_TRUE(!fs::exists(crashes) || fs::is_empty(crashes)) << "a crash report was written";
    const std::string logs = Logs();
    EXPECT_NE(logs.find("The display went away"), std::string::npos) << logs;

    // The next start (on the offscreen screen) shows the chart on the period it was left on.
    env_ = offscreen;
    const auto again = RunProbe({"--display-loss", "2"}, dir_.path() / "again");
    EXPECT_EQ(again.count("stuck"), 0u) << Logs();
    EXPECT_EQ(again.count("period") ? again.at("period") : "(not read)", set.at("period")) << "the page was not kept";
    broker->Signal(SIGTERM);
    EXPECT_TRUE(broker->Wait(20000));
}

}  // namespace
