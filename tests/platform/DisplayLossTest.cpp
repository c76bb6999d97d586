// A program whose X display goes away under it (the server ends) is told once, on its
// user-interface thread, in the way the loss was found first, and ends with the display-loss exit
// code: whether Xlib found it in a round trip (its own handler called exit(), and the program's
// windows went down on the dead connection in the exit handlers) or the toolkit as its loop went
// on (it called exit() too).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "XServer.h"
#include "ChildProcess.h"
#include "EventWait.h"
#include "TempDir.h"
#include "platform/DisplayLoss.h"

namespace fs = std::filesystem;

#ifdef KVZ3_DISPLAY_LOSS_PROBE
namespace {

bool WaitForFile(const fs::path& file, ChildProcess& program) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
    while (!fs::exists(file) && !program.Wait(0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(file);
}

TEST(DisplayLoss, TheProgramIsToldHowItsDisplayWasLostAndEnds) {
    if (!kvz3test::XServer::Available()) GTEST_SKIP() << "no Xvfb here";
    struct Case {
        const char* mode;
        const char* how;
    };
    for (const Case& c : {Case{"xlib", "the X server's connection broke"}, Case{"toolkit", "the X11 connection broke"}}) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        kvz3test::XServer x;
        ASSERT_TRUE(x.Start()) << "the X server did not come up";
        const fs::path ready = dir.path() / "ready", go = dir.path() / "go", report = dir.path() / "report";
        const fs::path console = dir.path() / "console";
        ChildProcess program({KVZ3_DISPLAY_LOSS_PROBE, ready.string(), go.string(), report.string(), c.mode},
                             {{"DISPLAY", x.Name()}, {"QT_QPA_PLATFORM", "xcb"}}, {}, console.string());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitForFile(ready, program)) << "the probe's loop never ran";
        x.Stop();
        std::ofstream(go) << "go\n";
        ASSERT_TRUE(program.Wait(kEventWaitMs));
        std::ifstream in(report);
        std::string told;
        std::getline(in, told);
        EXPECT_EQ(told, std::string("how=") + c.how) << "exit code " << program.ExitCode();
        EXPECT_EQ(program.ExitCode(), platform::kDisplayLostExitCode);
    }
}

}  // namespace
#endif
