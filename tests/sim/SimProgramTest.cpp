// The demo broker program as the run command starts it: everything it keeps lives under the
// folder given by --config, so two runs with two folders share nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "TempDir.h"
#include "sim/gateway/GatewayServer.h"

namespace fs = std::filesystem;

namespace {

bool WaitForFile(const fs::path& p, ChildProcess& program) {
    // The broker writes the demo login once its gateway listens; a broker that ended early never will.
    for (;;) {
        if (fs::exists(p)) return true;
        if (program.Wait(0)) return fs::exists(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(SimProgram, KeepsItsBookUnderTheConfigFolder) {
    TempDir dir;
    const fs::path data = dir.path() / "data", home = dir.path() / "home";
    fs::create_directories(data);
    fs::create_directories(home);
    const std::map<std::string, std::string> env{{"XDG_DATA_HOME", data.string()}, {"HOME", home.string()}};
    for (const char* run : {"first", "second"}) {
        const fs::path config = dir.path() / run;
        fs::create_directories(config);
        ChildProcess broker({KVZ3_SIM, "--config", config.string(), "--port", "0", "--gateway-port", "0", "--web-port", "0",
                             "--web-tls-port", "0"},
                            env);
        ASSERT_TRUE(broker.Started());
        ASSERT_TRUE(WaitForFile(config / "config/demo/demoaccount.ini", broker)) << run;
        EXPECT_TRUE(fs::exists(config / "sim/gateway.sqlite")) << run;
        struct stat st {};
        ASSERT_EQ(::stat((config / "sim").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the book is the user's alone";
        broker.Signal(SIGTERM);
        EXPECT_TRUE(broker.Wait(20000));
    }
    EXPECT_FALSE(fs::exists(data / "kvz3-sim")) << "a book outside the given folder";
    EXPECT_FALSE(fs::exists(home / ".local/share/kvz3-sim"));
}

// A terminal started beside the broker waits for the marker: once it is there, every file the
// terminal reads is whole, and a marker left by an earlier run is not taken for this run's.
TEST(SimProgram, MarksItsConfigurationReadyOnlyWhenEveryFileIsWritten) {
    TempDir dir;
    const fs::path config = dir.path() / "app", marker = config / "config/kvz3-sim.ready";
    fs::create_directories(config / "config");
    {
        std::ofstream stale(marker);
        stale << "stale\n";
    }
    const std::map<std::string, std::string> env{{"XDG_DATA_HOME", (dir.path() / "data").string()},
                                                 {"HOME", (dir.path() / "home").string()}};
    ChildProcess broker({KVZ3_SIM, "--config", config.string(), "--port", "0", "--gateway-port", "0", "--web-port", "0",
                         "--web-tls-port", "0"},
                        env);
    ASSERT_TRUE(broker.Started());
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        if (read(marker).find("webtls=") != std::string::npos) break;
        ASSERT_FALSE(broker.Wait(0)) << "the broker ended before its configuration was ready";
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no marker";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(read(marker).find("feed="), std::string::npos);
    EXPECT_NE(read(config / "config/kvz3-sim-ca.pem").find("-----END CERTIFICATE-----"), std::string::npos);
    EXPECT_NE(read(config / "kvz3sim.pem").find("-----END PUBLIC KEY-----"), std::string::npos);
    EXPECT_NE(read(config / "config/zpclt.ini").find("list-url"), std::string::npos);
    EXPECT_NE(read(config / "config/demo/demoaccount.ini").find("password="), std::string::npos);
    broker.Signal(SIGTERM);
    EXPECT_TRUE(broker.Wait(20000));
}

}  // namespace

// The login answer carries its result in one byte: the broker refuses to start with a code it
// could only send cut to another code, and starts with one it can carry.
TEST(SimProgram, RefusesALoginResultItsAnswerCannotCarry) {
    TempDir dir;
    for (const char* code : {"999999", "-1", "256", "0", "abc"}) {
        SCOPED_TRACE(code);
        ChildProcess broker({KVZ3_SIM, "--port", "0", "--gateway-port", "0", "--web-port", "0", "--web-tls-port", "0",
                             "--gateway-db", dir.Utf8("g.sqlite"), "--gateway-refuse-login", code},
                            {});
        ASSERT_TRUE(broker.Started());
        ASSERT_TRUE(broker.Wait(20000));
        EXPECT_EQ(broker.ExitCode(), 2);
    }
    sim::GatewayOptions options;
    options.database = dir.Utf8("g.sqlite");
    options.refuseLoginResult = 999999;
    sim::GatewayServer gateway(options);
    EXPECT_FALSE(gateway.Start());
    EXPECT_FALSE(gateway.SetRefuseLogin(-1));
    EXPECT_TRUE(gateway.SetRefuseLogin(255));
}
