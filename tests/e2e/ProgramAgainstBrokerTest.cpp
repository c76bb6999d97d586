// The real program started against the demo broker, as the run command starts both: the broker
// writes the demo environment's addresses and demo login, the program logs in by itself and says
// in its trace log that quotes arrived. The demo password never reaches a log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ProgramAgainstBroker : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = dir_.path() / "app";
        fs::create_directories(app_ / "config");
        fs::create_directories(app_ / "log");
        fs::copy_file(fs::path(KVZ3_SOURCE_DIR) / "dist/config/log.conf", app_ / "config/log.conf");
        for (const char* d : {"run", "cfg", "data", "home"}) {
            fs::create_directories(dir_.path() / d);
            ::chmod((dir_.path() / d).c_str(), 0700);
        }
        env_ = {{"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
                {"XDG_CONFIG_HOME", (dir_.path() / "cfg").string()},
                {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                {"HOME", (dir_.path() / "home").string()},
                {"QT_QPA_PLATFORM", "offscreen"}};
    }
    std::string Logs() const {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(app_ / "log"))
            if (e.is_regular_file()) all += ReadAll(e.path());
        return all;
    }
    bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return pred();
    }

    TempDir dir_;
    fs::path app_;
    std::map<std::string, std::string> env_;
};

TEST_F(ProgramAgainstBroker, LogsInAndReceivesQuotes) {
    ChildProcess broker({KVZ3_SIM, "--config", app_.string(), "--port", "0", "--gateway-port", "0", "--gateway-db",
                         (dir_.path() / "gateway.sqlite").string()},
                        env_);
    ASSERT_TRUE(broker.Started());
    const fs::path account = app_ / "config/demo/demoaccount.ini";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(account) && fs::exists(app_ / "config/zpsvrdemo.ini"); }, 20000));
    std::string password;
    {
        std::istringstream in(ReadAll(account));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("password=", 0) == 0) password = line.substr(9);
    }
    ASSERT_FALSE(password.empty());

    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string()}, env_);
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(WaitFor([&] { return Logs().find("quotes received: ") != std::string::npos; }, 60000)) << Logs();
    EXPECT_NE(Logs().find("trade login complete"), std::string::npos);
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(20000));
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(Logs().find(password), std::string::npos) << "the demo password reached a log";
    broker.Signal(SIGTERM);
    broker.Wait(10000);
}

}  // namespace
