// The debugger output and the toolkit's messages reach the program's sink a line at a time while
// one is set, and the standard error stream again once it is taken away.
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

void Keep(const char* line) {
    std::lock_guard lock(g_mutex);
    g_lines.emplace_back(line);
}

Q_LOGGING_CATEGORY(kEngineCategory, "engine.test")

TEST(DebugOutput, LinesAndToolkitMessagesGoToTheSinkWhileOneIsSet) {
    platform::SetDebugOutputSink(&Keep);
    OutputDebugStringW(u"DlgLogin: OnTypeStates LinkHQSrv success\r\n");
    OutputDebugStringA("first\nsecond\n\n  \nthird");
    qWarning("bitmap: nothing to write");
    qCWarning(kEngineCategory) << "page process ended";
    qInfo("Init Parameters:\n  *  no-sandbox\n\n  *  use-gl desktop\n");
    platform::SetDebugOutputSink(nullptr);
    // Back on the standard error stream: the sink hears nothing more.
    OutputDebugStringA("after the sink went\n");
    qWarning("after the sink went");
    std::lock_guard lock(g_mutex);
    const std::vector<std::string> expected{"DlgLogin: OnTypeStates LinkHQSrv success", "first", "second", "third",
                                            "toolkit warning: bitmap: nothing to write",
                                            "toolkit warning (engine.test): page process ended",
                                            "toolkit info: Init Parameters:; *  no-sandbox; *  use-gl desktop"};
    EXPECT_EQ(g_lines, expected);
}

// A fatal toolkit message ends the process where a person who saw it end looks: on the standard
// error stream, sink or not.
TEST(DebugOutputDeathTest, AFatalToolkitMessageStillReachesTheStandardErrorStream) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::SetDebugOutputSink(&Keep);
            qFatal("the web engine cannot go on");
        },
        "the web engine cannot go on");
}

}  // namespace
