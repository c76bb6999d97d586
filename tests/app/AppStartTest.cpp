// The application object started as a real process: the order of its start-up as the trace log
// shows it, a second start that hands over and ends, a socket left by a dead instance, and a
// clean shutdown on a termination request.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "PrivateDesktop.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a missing log looks the same as an
// empty one to the callers' searches.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits on the newline alone: a last line without one is kept, a trailing newline adds no empty
// entry, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The message of a trace line (after its prefix).
std::string TraceMessage(const std::string& line) {
    // Skips two "] [" separators, then takes what follows the next "] ". In "[1] [0x1f] [12:00]
    // 6..." the separators are at 2 and 9, the closing "] " at 17, and the message "6..." begins
    // at 19. A line with no "] " in it comes back whole.
    const auto end = line.find("] ", line.find("] [", line.find("] [") + 3) + 3);
    return end == std::string::npos ? line : line.substr(end + 2);
}

class AppProcess : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = dir_.path() / "app";
        fs::create_directories(app_ / "config");
        fs::create_directories(app_ / "log");
        fs::copy_file(fs::path(KVZ3_SOURCE_DIR) / "dist/config/log.conf", app_ / "config/log.conf");
        // The environment is rooted in the same temporary folder as the application, which is why
        // the tests below look for its socket, scheme handler and autostart entry under run, data
        // and cfg there.
        env_ = PrivateDesktopEnv(dir_.path(), "offscreen");
    }

    // Each call uses the same application folder and environment, so two processes started in one
    // test meet as two starts of one installation. The extra arguments go after the folder option.
    std::unique_ptr<ChildProcess> Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{KVZ3_APP_PROBE, "--appdir", app_.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(argv, env_);
    }

    // Looks only at the top level of the log folder, so files under log/general are not
    // considered. Directory order is unspecified, so the tests rely on one .txt file being there;
    // with none the path is empty and Trace() returns an empty string, which lets WaitFor keep
    // polling.
    fs::path TraceFile() const {
        for (const auto& e : fs::directory_iterator(app_ / "log"))
            if (e.path().extension() == ".txt") return e.path();
        return {};
    }
    std::string Trace() const {
        const fs::path p = TraceFile();
        return p.empty() ? std::string() : ReadAll(p);
    }
    // Joins the files in whatever order the directory gives them, so comparing two positions in
    // the result is meaningful only for lines of the same file.
    std::string General() const {
        std::string all;
        if (!fs::exists(app_ / "log/general")) return all;
        for (const auto& e : fs::directory_iterator(app_ / "log/general")) all += ReadAll(e.path());
        return all;
    }

    // Waits until the text shows up in the trace (or the general log).
    bool WaitFor(const std::string& text, bool general = false, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            // The logs are read again in full on each round and matched anywhere in the text, so a
            // line left by an earlier process counts too. Tests that start the application again
            // must clear the old trace first.
            if ((general ? General() : Trace()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TempDir dir_;
    fs::path app_;
    std::map<std::string, std::string> env_;
};

TEST_F(AppProcess, StartsInOrderAndShutsDownCleanlyOnTermination) {
    auto first = Start();
    ASSERT_TRUE(first->Started());
    // This is the last step in the list below, so once it shows up the earlier steps can be read
    // in one go.
    ASSERT_TRUE(WaitFor("initinstance 16.1..")) << Trace();

    const std::vector<std::string> lines = Lines(Trace());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(TraceMessage(lines.front()), "It is starting...");
    const std::vector<std::string> order = {"It is starting...", "os ver:", "6...", "7...", "7.5...", "7.7...",
                                            "7.9...", "7.91...", "cmainframe oncreate end...", "8...", "after delay load library...",
                                            "initinstance 16...", "initinstance 16.1.."};
    std::size_t at = 0;
    for (const auto& line : lines) {
        // Moves on only when the next expected prefix appears; other lines in between are ignored.
        // If "7.7..." were missing, the count would stop at 5 and the failure text would name that
        // step.
        if (at < order.size() && TraceMessage(line).rfind(order[at], 0) == 0) ++at;
    }
    EXPECT_EQ(at, order.size()) << "missing or out of order: " << (at < order.size() ? order[at] : "") << "\n"
                                << Trace();
    // Every line carries its level and thread; the start-up steps are level-1 lines (the toolkit's
    // own warnings, such as a missing translation of its dialogs, come at level 2).
    for (const auto& line : lines) {
        // The prefix "[1] [0x" is seven characters long; the size test comes first so that the
        // indexing stays within the line.
        EXPECT_TRUE(line.size() > 7 && line[0] == '[' && line[1] >= '1' && line[1] <= '5' && line.compare(2, 5, "] [0x") == 0) << line;
        for (const std::string& step : order) {
            if (TraceMessage(line).rfind(step, 0) == 0) {
                EXPECT_EQ(line.rfind("[1] [0x", 0), 0u) << line;
            }
        }
    }

    const std::string general = General();
    const auto init = general.find("[app] ********* InitInstance... ***********");
    const auto sys = general.find("[app] check syssettingini");
    ASSERT_NE(init, std::string::npos) << general;
    EXPECT_LT(init, sys);
    // File, line and function are on every general line.
    EXPECT_NE(general.find("VelmoraApp.cpp:"), std::string::npos);

    // The default action of SIGTERM ends a process without running its code, so the ExitInstance
    // lines checked below show that the application handled the signal itself.
    first->Signal(SIGTERM);
    ASSERT_TRUE(first->Wait(20000));
    EXPECT_EQ(first->ExitCode(), 0);
    const std::string after = General();
    EXPECT_LT(after.find("[app] ExitInstance start."), after.find("[app] ExitInstance end."));
    // Needed beside the comparison above: a missing end line gives npos, which is larger than any
    // position and would pass there.
    EXPECT_NE(after.find("[app] ExitInstance end."), std::string::npos);
}

TEST_F(AppProcess, SecondStartHandsOverAndEnds) {
    auto first = Start();
    ASSERT_TRUE(WaitFor("initinstance 16.1.."));

    auto second = Start();
    // No signal is sent to the second process; it has to end by itself.
    ASSERT_TRUE(second->Wait(20000)) << "the second start kept running";
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_TRUE(WaitFor("[app] active-show request from a second start", true)) << General();
    EXPECT_NE(General().find("[app] Find Process count=2, post active-show cmd"), std::string::npos);
    // The second start never reached its trace log.
    std::size_t starts = 0;
    for (const auto& line : Lines(Trace())) starts += TraceMessage(line) == "It is starting...";
    EXPECT_EQ(starts, 1u);

    first->Signal(SIGTERM);
    ASSERT_TRUE(first->Wait(20000));
    EXPECT_EQ(first->ExitCode(), 0);
}

TEST_F(AppProcess, SocketOfADeadInstanceDoesNotBlockTheStart) {
    {
        auto dead = Start();
        ASSERT_TRUE(WaitFor("initinstance 16.1.."));
        // SIGKILL can't be caught, so the process gets no chance to remove its socket.
        dead->Signal(SIGKILL);
        ASSERT_TRUE(dead->Wait(20000));
    }
    // Without this the wait below would match the dead process's lines at once.
    fs::remove(TraceFile());
    auto next = Start();
    ASSERT_TRUE(WaitFor("initinstance 16.1..")) << General();
    next->Signal(SIGTERM);
    ASSERT_TRUE(next->Wait(20000));
    EXPECT_EQ(next->ExitCode(), 0);
}

TEST_F(AppProcess, InstanceSocketIsTheUsersAlone) {
    auto first = Start();
    ASSERT_TRUE(WaitFor("initinstance 16.1.."));
    bool found = false;
    for (const auto& e : fs::directory_iterator(dir_.path() / "run")) {
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        if (!S_ISSOCK(st.st_mode)) continue;
        found = true;
        // The mask covers the group and other bits: mode 0600 gives 0, while 0660 gives 060 and
        // fails.
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
    // With no socket in the folder the loop would check nothing and still pass.
    EXPECT_TRUE(found);
    first->Signal(SIGTERM);
    ASSERT_TRUE(first->Wait(20000));
}

TEST_F(AppProcess, RegistrationLinkTakesItsOwnRoadAndNoPasswordIsLogged) {
    // The first and third links differ only in pwd against token, and that alone sends them down
    // different roads.
    const struct {
        std::vector<std::string> args;
        const char* road;
    } cases[] = {
        {{"zpkvz3://rgs?login_name=eve&pwd=Pa55-word"}, "7.8..."},
        {{"/restart"}, "7.91..."},
        {{"zpkvz3://rgs?login_name=eve&token=Pa55-word"}, "7.91..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Clears both logs, so that each case is judged on its own lines. The folder is made again
        // at once because iterating over a missing directory throws.
        fs::remove_all(app_ / "log");
        fs::create_directories(app_ / "log");
        auto app = Start(c.args);
        ASSERT_TRUE(WaitFor("initinstance 16.1..")) << Trace();
        app->Signal(SIGTERM);
        ASSERT_TRUE(app->Wait(20000));
        EXPECT_EQ(app->ExitCode(), 0);
        bool road = false;
        for (const auto& line : Lines(Trace())) road |= TraceMessage(line) == c.road;
        EXPECT_TRUE(road) << Trace();
        EXPECT_EQ(Trace().find("Pa55-word"), std::string::npos);
        EXPECT_EQ(General().find("Pa55-word"), std::string::npos);
    }
}

TEST_F(AppProcess, RegistersTheSchemeHandlerAndAppliesRunAtLogon) {
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the process starts.
    std::ofstream(app_ / "config/syssetting.ini") << "[system]\nautorun=1\nautorun_name=Velmora\n";
    auto app = Start();
    ASSERT_TRUE(WaitFor("initinstance 16.1.."));
    EXPECT_NE(Trace().find("use dump out"), std::string::npos) << "crash handler installed";
    const std::string handler = ReadAll(dir_.path() / "data/applications/kvz3-zpkvz3.desktop");
    EXPECT_NE(handler.find("MimeType=x-scheme-handler/zpkvz3;"), std::string::npos) << handler;
    // In a desktop entry %u stands for the link being opened; the quotes keep a program path with
    // spaces in one piece.
    EXPECT_NE(handler.find(std::string("Exec=\"") + KVZ3_APP_PROBE + "\" %u"), std::string::npos) << handler;
    // The entry's file name is the autorun_name written to the settings above.
    const std::string autostart = ReadAll(dir_.path() / "cfg/autostart/Velmora.desktop");
    EXPECT_NE(autostart.find(std::string("Exec=\"") + KVZ3_APP_PROBE + "\""), std::string::npos) << autostart;
    app->Signal(SIGTERM);
    ASSERT_TRUE(app->Wait(20000));
    EXPECT_EQ(app->ExitCode(), 0);
}

}  // namespace
