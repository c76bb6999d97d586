// Typing in the started program against the demo broker, as a person types: a click on a box and
// keys to whatever has the focus. Digits typed into the views' boxes stay there on every page that
// hosts one, a disabled box takes none; a digit on the chart opens the keyboard wizard.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

class ProgramKeys : public kvz3test::StartedProgramFixture {};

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
    const auto facts = kvz3test::Facts(report);
    SCOPED_TRACE(kvz3test::ReadAll(report));
    ASSERT_EQ(facts.count("page"), 0u) << "the default page is not whole";
    for (const char* box : {"striplots", "striprange", "fullfrom", "fullto", "tilelots", "depthstriplots"}) {
        ASSERT_TRUE(facts.count(box)) << box;
        // text|wizard shown|focus on the box
        EXPECT_EQ(facts.at(box), "2|0|1") << box;
    }
    // The full tick list's volume box before its check box is ticked: disabled, it takes no key,
    // and the key opens no wizard of the chart behind it.
    ASSERT_TRUE(facts.count("fulldisabled"));
    EXPECT_EQ(facts.at("fulldisabled"), "|0|1");
    // The board's lots cell: text of its editor|wizard shown|editing.
    ASSERT_TRUE(facts.count("boardlots"));
    EXPECT_EQ(facts.at("boardlots"), "2|0|1") << "a digit on the board's lots cell";
    EXPECT_EQ(facts.at("chartwizard"), "1") << "a digit on the chart opens the wizard";
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
