// Settings files an earlier build or a hand left odd, met by the real program against the demo
// broker: a fixed lot size written with a comma is read as meant and is what one click trades,
// while the order window and the trade strip keep each product's own lots; and a damaged login
// file is set aside without a word on the console (the trace log says it).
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

// The fixed one-click lots of TradeSetting.ini as a comma locale wrote them ("0,10") are the
// one-click lots of every product, in the same session. The order window and the trade strip
// offer the product's remembered lots (spot gold's 0.30); for a product with nothing remembered
// (spot silver) the order window its smallest preset slot raised to the minimum and the strip
// the minimum (the demo broker's four presets leave the fifth slot empty: 0.01 both).
TEST_F(RepairedSettingsProgram, FixedLotsWrittenWithACommaAreTheOneClickLotsOnly) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path first = dir_.path() / "first";
    Run({"--start-report", first.string()}, first, dir_.path() / "first.console");
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    std::ofstream(account / "TradeSetting.ini", std::ios::binary | std::ios::trunc)
        << "[TradeSet]\r\nTradeMode=0\r\nCloseMode=0\r\n[VOLSet]\r\nIsConstVol=1\r\nConstVol=0,10\r\nLastVol=1.00\r\n";
    // Spot gold's order inputs as an earlier order left them, beside what the program keeps there.
    std::ofstream(account / "OrderInfo.ini", std::ios::binary | std::ios::app)
        << "[XAUUSD]\r\nBand=0\r\nHands=0.30\r\nnPips=0\r\nConPrice=0\r\nConHands=0.30\r\nConPips=0\r\n";
    const fs::path lots = dir_.path() / "lots";
    Run({"--lots-offered", lots.string()}, lots, dir_.path() / "lots.console");
    std::map<std::string, std::string> facts = Facts(lots);
    const std::string gold = std::to_string(0x313031), silver = std::to_string(0x323031);  // "101", "102"
    EXPECT_EQ(facts["fixed"], "1/0.10") << ReadAll(lots);
    const struct {
        const char* prefix;
        const std::string& product;
        const char* order;  // the order window and the strip
        const char* strip;
    } cases[] = {
        {"", gold, "0.30", "0.30"},
        {"other.", silver, "0.01", "0.01"},
    };
    for (const auto& c : cases) {
        const std::string p = c.prefix;
        SCOPED_TRACE("product " + c.product);
        ASSERT_EQ(facts[p + "stripproduct"], c.product) << ReadAll(lots);
        ASSERT_EQ(facts[p + "orderproduct"], c.product) << ReadAll(lots);
        EXPECT_EQ(facts[p + "oneclick"], "0.10") << ReadAll(lots);
        EXPECT_EQ(facts[p + "order"], c.order) << ReadAll(lots);
        EXPECT_EQ(facts[p + "strip"], c.strip) << ReadAll(lots);
    }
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
