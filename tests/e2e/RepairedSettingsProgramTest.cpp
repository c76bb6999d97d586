// Settings files an earlier build or a hand left odd, met by the real program against the demo
// broker: a fixed lot size written with a comma is read as meant and offered at once in every
// lots box, and a damaged login file is set aside without a word on the console (the trace log
// says it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

// Named: the suite's sources are built as one unit.
namespace repairedsettings {

using kvz3test::Facts;
using kvz3test::ReadAll;

class RepairedSettingsProgram : public kvz3test::StartedProgramFixture {
protected:
    // One start with the probe's mode, its console's standard error kept in `console`.
    void Run(const std::vector<std::string>& mode, const fs::path& report, const fs::path& console) {
        std::vector<std::string> argv{KVZ3_APP_PROBE, "--appdir", app_.string()};
        argv.insert(argv.end(), mode.begin(), mode.end());
        ChildProcess program(argv, env_, {}, console.string());
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 240000)) << Logs();
        ASSERT_TRUE(program.Wait(60000));
        EXPECT_EQ(program.ExitCode(), 0);
    }
};

// The fixed one-click lots of TradeSetting.ini as a comma locale wrote them ("0,10"): the order
// window, the trade strip and the one-click lots offer 0.10 in the same session.
TEST_F(RepairedSettingsProgram, FixedLotsWrittenWithACommaAreOfferedAtOnce) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path first = dir_.path() / "first";
    Run({"--start-report", first.string()}, first, dir_.path() / "first.console");
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    std::ofstream(account / "TradeSetting.ini", std::ios::binary | std::ios::trunc)
        << "[TradeSet]\r\nTradeMode=0\r\nCloseMode=0\r\n[VOLSet]\r\nIsConstVol=1\r\nConstVol=0,10\r\nLastVol=1.00\r\n";
    const fs::path lots = dir_.path() / "lots";
    Run({"--lots-offered", lots.string()}, lots, dir_.path() / "lots.console");
    std::map<std::string, std::string> facts = Facts(lots);
    EXPECT_EQ(facts["fixed"], "1/0.10") << ReadAll(lots);
    EXPECT_EQ(facts["oneclick"], "0.10") << ReadAll(lots);
    EXPECT_EQ(facts["strip"], "0.10") << ReadAll(lots);
    EXPECT_EQ(facts["order"], "0.10") << ReadAll(lots);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

// A damaged User.ini at the start (it is read before the trace log opens): set aside and told in
// the window as before, named in the trace log, and nothing of it on the console.
TEST_F(RepairedSettingsProgram, ADamagedLoginFileSaysNothingOnTheConsole) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path first = dir_.path() / "first";
    Run({"--start-report", first.string()}, first, dir_.path() / "first.console");
    const fs::path user = app_ / "UserData" / "User.ini";
    ASSERT_TRUE(fs::exists(user));
    std::string junk(2048, '\0');
    unsigned seed = 11;
    for (char& c : junk) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    std::ofstream(user, std::ios::binary | std::ios::trunc) << junk;
    const fs::path second = dir_.path() / "second", console = dir_.path() / "second.console";
    Run({"--start-report", second.string()}, second, console);
    const std::string printed = ReadAll(console);
    EXPECT_EQ(printed.find("damaged"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(user.string()), std::string::npos) << printed;
    EXPECT_NE(Logs().find("damaged: " + user.string()), std::string::npos) << "the trace log names it";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace repairedsettings
