// What a test of the started program needs: a program folder with the shipped configuration and
// the built-in indicators, a desktop-sized offscreen screen, private XDG folders, the program's
// logs, and the demo broker started on free ports against that folder.
#pragma once


#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "PrivateDesktop.h"
#include "ShippedConfig.h"
#include "TempDir.h"

namespace kvz3test {

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The key=value lines a probe writes about what it saw.
inline std::map<std::string, std::string> Facts(const std::filesystem::path& p) {
    std::map<std::string, std::string> out;
    std::istringstream in(ReadAll(p));
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

class StartedProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        app_ = dir_.path() / "app";
        fs::create_directories(app_ / "config");
        fs::create_directories(app_ / "log");
        fs::copy_file(fs::path(KVZ3_SOURCE_DIR) / "dist/config/log.conf", app_ / "config/log.conf");
        // The configuration shipped beside the program, as a new user's folder has it.
        CopyShippedConfig(app_);
        // The built-in indicators live beside the program.
        fs::create_directories(app_ / "DATA/Formular");
        fs::copy_file(fs::path(KVZ3_APP_PROBE).parent_path() / "DATA/Formular/formular.dat", app_ / "DATA/Formular/formular.dat");
        // A desktop-sized screen: the main window opens maximised on it.
        const fs::path screen = dir_.path() / "screen.json";
        std::ofstream(screen) << R"({"screens": [{"name": "Desk", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                              << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        env_ = PrivateDesktopEnv(dir_.path(), "offscreen:configfile=" + (dir_.path() / "screen.json").string());
    }
    std::string Logs() const {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(app_ / "log"))
            if (e.is_regular_file()) all += ReadAll(e.path());
        return all;
    }
    // The logged-in account's folder (the one holding its settings database); empty before a login.
    std::filesystem::path AccountFolder() const {
        namespace fs = std::filesystem;
        if (fs::is_directory(app_ / "UserData"))
            for (const auto& e : fs::directory_iterator(app_ / "UserData"))
                if (e.is_directory() && fs::exists(e.path() / "userconfig.db")) return e.path();
        return {};
    }
    // The other process's files are looked at until they say what is awaited.
    bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return pred();
    }
    // extra: the broker's fault options.
    std::unique_ptr<ChildProcess> StartBroker(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{KVZ3_SIM, "--config", app_.string(), "--port", "0", "--gateway-port", "0",
                                      "--gateway-db", (dir_.path() / "gateway.sqlite").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto broker = std::make_unique<ChildProcess>(argv, env_);
        EXPECT_TRUE(broker->Started());
        // The marker comes after every file of the terminal's configuration.
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(app_ / "config/kvz3-sim.ready"); }, 60000));
        return broker;
    }

    // One start of the probe on the program folder, with the mode's arguments (the report's path
    // last): waits for the report and the process's end; the facts, or the progress so far.
    std::map<std::string, std::string> RunProbe(std::vector<std::string> mode, const std::filesystem::path& report) {
        std::vector<std::string> argv{KVZ3_APP_PROBE, "--appdir", app_.string()};
        argv.insert(argv.end(), mode.begin(), mode.end());
        argv.push_back(report.string());
        ChildProcess program(argv, env_);
        EXPECT_TRUE(program.Started());
        const bool done = WaitFor([&] { return std::filesystem::exists(report); }, 240000);
        EXPECT_TRUE(done) << Logs() << "\nprobe facts:\n" << ReadAll(report.string() + ".progress");
        EXPECT_TRUE(program.Wait(60000));
        EXPECT_EQ(program.ExitCode(), 0);
        return Facts(done ? report : std::filesystem::path(report.string() + ".progress"));
    }

    // One start of the probe behind `wrapper` (a command the probe runs under; empty: as it is),
    // with the mode's arguments as given; its exit code, once `report` is there or it ended.
    int RunProbeBehind(const std::vector<std::string>& wrapper, const std::vector<std::string>& mode,
                       const std::filesystem::path& report) {
        std::vector<std::string> argv = wrapper;
        for (const std::string& a : {std::string(KVZ3_APP_PROBE), std::string("--appdir"), app_.string()}) argv.push_back(a);
        argv.insert(argv.end(), mode.begin(), mode.end());
        ChildProcess program(argv, env_);
        EXPECT_TRUE(program.Started());
        const bool done = WaitFor([&] { return std::filesystem::exists(report) || program.Wait(0); }, 240000);
        EXPECT_TRUE(done) << Logs();
        EXPECT_TRUE(program.Wait(120000));
        return program.ExitCode();
    }

    TempDir dir_;
    std::filesystem::path app_;
    std::map<std::string, std::string> env_;
};

}  // namespace kvz3test
