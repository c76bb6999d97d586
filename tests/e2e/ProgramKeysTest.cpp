// Typing in the started program against the demo broker, as a person types: a click on a box and
// keys to whatever has the focus. Digits typed into the views' boxes stay there on every page that
// hosts one; a digit on the chart opens the keyboard wizard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ShippedConfig.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::map<std::string, std::string> KeyValues(const fs::path& p) {
    std::map<std::string, std::string> out;
    std::istringstream in(ReadWhole(p));
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

class ProgramKeys : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = dir_.path() / "app";
        fs::create_directories(app_ / "config");
        fs::create_directories(app_ / "log");
        fs::copy_file(fs::path(KVZ3_SOURCE_DIR) / "dist/config/log.conf", app_ / "config/log.conf");
        kvz3test::CopyShippedConfig(app_);
        fs::create_directories(app_ / "DATA/Formular");
        fs::copy_file(fs::path(KVZ3_APP_PROBE).parent_path() / "DATA/Formular/formular.dat", app_ / "DATA/Formular/formular.dat");
        const fs::path screen = dir_.path() / "screen.json";
        std::ofstream(screen) << R"({"screens": [{"name": "Desk", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                              << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        for (const char* d : {"run", "cfg", "data", "home"}) {
            fs::create_directories(dir_.path() / d);
            ::chmod((dir_.path() / d).c_str(), 0700);
        }
        env_ = {{"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
                {"XDG_CONFIG_HOME", (dir_.path() / "cfg").string()},
                {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                {"HOME", (dir_.path() / "home").string()},
                {"QT_QPA_PLATFORM", "offscreen:configfile=" + (dir_.path() / "screen.json").string()}};
    }
    std::string Logs() const {
        std::string all;
        for (const auto& e : fs::recursive_directory_iterator(app_ / "log"))
            if (e.is_regular_file()) all += ReadWhole(e.path());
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
    std::unique_ptr<ChildProcess> StartBroker() {
        auto broker = std::make_unique<ChildProcess>(
            std::vector<std::string>{KVZ3_SIM, "--config", app_.string(), "--port", "0", "--gateway-port", "0", "--gateway-db",
                                     (dir_.path() / "gateway.sqlite").string()},
            env_);
        EXPECT_TRUE(broker->Started());
        EXPECT_TRUE(WaitFor([&] { return fs::exists(app_ / "config/kvz3-sim.ready"); }, 60000));
        return broker;
    }

    TempDir dir_;
    fs::path app_;
    std::map<std::string, std::string> env_;
};

// Every box a page shows: the tick view's strip beside the chart, the full tick list of the
// K-line view, and on the page whose board shows the market depth, a tile's lots box and the
// strip again. Each box is clicked while another pane is the active one.
TEST_F(ProgramKeys, DigitsTypedIntoEveryPagesBoxesStayThereAndOpenNoWizard) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "boxes";
    ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--type-into-boxes", report.string()}, env_);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
    ASSERT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
    const auto facts = KeyValues(report);
    SCOPED_TRACE(ReadWhole(report));
    ASSERT_EQ(facts.count("page"), 0u) << "the default page is not whole";
    for (const char* box : {"striplots", "striprange", "fullfrom", "fullto", "tilelots", "depthstriplots"}) {
        ASSERT_TRUE(facts.count(box)) << box;
        // text|wizard shown|focus on the box
        EXPECT_EQ(facts.at(box), "2|0|1") << box;
    }
    // The board's lots cell: text of its editor|wizard shown|editing.
    ASSERT_TRUE(facts.count("boardlots"));
    EXPECT_EQ(facts.at("boardlots"), "2|0|1") << "a digit on the board's lots cell";
    EXPECT_EQ(facts.at("chartwizard"), "1") << "a digit on the chart opens the wizard";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
