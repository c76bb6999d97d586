// The started program against the demo broker: on the page's chart, in the black and the white
// skin, Delete Indicator and Reverse Indicator are chosen from the chart's menu with a right
// click and their questions answered with the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

class ChartCommandsProgram : public kvz3test::StartedProgramFixture {};

// Delete Indicator on the K-line (0), intraday (1) and tick (2) charts in each skin: the question
// 20776 with style 36 (Yes/No, question picture 502); No keeps the three panes, Yes leaves two and
// puts the indicator strip away, shown and configured. Reverse Indicator in English: 20780 asked
// with style 4; No changes nothing, Yes turns both axes and the menu ticks it; chosen again it
// turns the sub-panes back without a question.
TEST_F(ChartCommandsProgram, DeleteAndReverseIndicatorAskAndActInBothSkins) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path report = dir_.path() / "chartcommands";
    const auto facts = RunProbe({"--chart-commands"}, report);
    SCOPED_TRACE(kvz3test::ReadAll(report));
    for (const char* skin : {"0", "1"}) {
        for (const char* chart : {"0", "1", "2"}) {
            const std::string key = std::string("delete.") + skin + "." + chart;
            ASSERT_TRUE(facts.count(key)) << key;
            EXPECT_EQ(facts.at(key), "36|502|1|3|2|0|0") << key;
        }
        const std::string key = std::string("reverse.") + skin;
        ASSERT_TRUE(facts.count(key)) << key;
        EXPECT_EQ(facts.at(key), "4|1|00|11|1|10|2") << key;
    }
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
