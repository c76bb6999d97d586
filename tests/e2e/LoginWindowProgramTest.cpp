// The windows of a start as the X server holds them, in the started program on an X server of the
// test's own against the demo broker: the login window is an application window (a normal window,
// transient for nobody, on the taskbar) with the program's icon while a slow login is under way and
// when a re-login brings it back, and the mini window carries the program's icon too. The login
// window was a dialog kept above the hidden main window and off the taskbar, with no icon, the only
// window on the screen.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "StartedProgramFixture.h"
#include "XServer.h"

namespace {

class LoginWindowProgram : public kvz3test::StartedProgramFixture {};

TEST_F(LoginWindowProgram, TheLoginWindowIsAnApplicationWindowWithTheProgramsIconAndSoIsTheMiniWindow) {
    if (!kvz3test::XServer::Available()) GTEST_SKIP() << "no Xvfb here";
    kvz3test::XServer x;
    ASSERT_TRUE(x.Start()) << "the X server did not come up";
    env_["QT_QPA_PLATFORM"] = "xcb";
    env_["DISPLAY"] = x.Name();
    // The program's pictures beside it, as installed; the configuration names the windows' icon
    // (a smaller one than the main window's, which an owned window showed for want of its own).
    kvz3test::MakeProgramFolder(app_);
    std::ofstream(app_ / "config/zpclt.ini", std::ios::app) << "\n[PIC]\nmain-ico=html-logo.ico\n";
    // Each of the broker's trading answers comes seconds late: the login stays under way a while.
    std::unique_ptr<ChildProcess> broker = StartBroker({"--gateway-delay-ms", "2000"});
    const auto facts = RunProbe({"--login-window"}, dir_.path() / "windows");
    std::string told;
    for (const auto& [k, v] : facts) told += k + "=" + v + "\n";
    SCOPED_TRACE(told);
    const auto fact = [&](const std::string& key) { return facts.count(key) ? facts.at(key) : std::string("(none)"); };
    EXPECT_EQ(fact("stuck"), "(none)");
    EXPECT_EQ(fact("login.running"), "1") << "the login window was read once the login was over";
    // Each a normal window on the taskbar, transient for nobody.
    for (const char* window : {"login", "relogin", "mini"}) {
        SCOPED_TRACE(window);
        const std::string p = std::string(window) + ".";
        EXPECT_EQ(fact(p + "kind"), "normal");
        EXPECT_EQ(fact(p + "above"), "none");
        EXPECT_EQ(fact(p + "taskbar"), "1");
        // The icon the configuration names, a picture with the program's mark on it.
        EXPECT_EQ(fact(p + "icon"), "32x32");
        EXPECT_GE(std::atoi(fact(p + "iconcolours").c_str()), 2) << "a blank icon";
    }
    broker->Signal(SIGTERM);
    broker->Wait(20000);
}

}  // namespace
