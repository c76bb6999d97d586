// Shared test entry: a Qt application exists for the whole run, offscreen unless told otherwise.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "ShippedConfig.h"
#include "TempDir.h"
#include "platform/DecimalText.h"

namespace {

// The program folder of this test process: the shipped configuration and the build's program
// files, with the folders the program writes (users' settings, logs, dictionaries) its own. Test
// programs run at once, and a user's file one left in the build folder was read by the next.
class ProcessProgramFolder {
public:
    ProcessProgramFolder() {
        // A test's child process (a death test runs the program again) takes its parent's.
        if (const char* kept = std::getenv(kEnv); kept && *kept && std::filesystem::is_directory(kept)) {
            platform::SetAppDirDefault(CString(std::string(kept) + "/"));
            return;
        }
        own_ = std::make_unique<TempDir>();
        kvz3test::MakeProgramFolder(own_->path());
        platform::SetAppDirDefault(CString(own_->path().string() + "/"));
        setenv(kEnv, own_->path().c_str(), 1);
    }
    ~ProcessProgramFolder() {
        if (!own_) return;
        platform::SetAppDirDefault(CString());
        unsetenv(kEnv);
    }  // the folder goes with own_: its links, not what they point to
    ProcessProgramFolder(const ProcessProgramFolder&) = delete;
    ProcessProgramFolder& operator=(const ProcessProgramFolder&) = delete;

private:
    static constexpr const char* kEnv = "KVZ3_TEST_PROGRAM_FOLDER";
    std::unique_ptr<TempDir> own_;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::UseProgramNumbers();  // as the program does once its application object is made
    ::testing::InitGoogleTest(&argc, argv);
    const ProcessProgramFolder programFolder;
    const int result = RUN_ALL_TESTS();
    // Windows the tests destroyed hand their widgets to the event loop, which never ran again
    // after the last test: they go now, before the application, as the program's loop ends. A
    // web view still alive while the application is taken down gets the engine's late tasks
    // then, and the toolkit crashes on them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
