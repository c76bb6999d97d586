// The program against the demo broker, run by a user who may not write its folder: an
// administrator's installation (every folder the administrator's, read-only to others) that a
// second user starts ("nobody" when the test runs as root; this user with the folders made
// read-only otherwise) and that keeps no files of that user yet. Crash reports cannot be kept
// there: that is logged once, never asked. A start and a quit that change nothing write nothing
// and tell nothing; a change that cannot be written is still told.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "WriteFailures.h"

namespace fs = std::filesystem;

// Named: the suite's sources are built as one unit beside the write-failure cases.
namespace readonlyfolder {

using kvz3test::Facts;
using kvz3test::ReadAll;


std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ReadOnlyProgramFolderProgram : public kvz3test::StartedProgramFixture {
protected:
    void TearDown() override {
        // Writable again for the folder's removal.
        std::error_code ec;
        ::chmod(app_.c_str(), 0755);
        for (auto it = fs::recursive_directory_iterator(app_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory()) ::chmod(it->path().c_str(), 0755);
    }
    // The wrapper that runs the program as the second user; false when this machine cannot.
    bool SecondUser() { return kvz3test::NotRootWrapper(KVZ3_APP_PROBE, wrapper_); }
    // The program folder as the administrator leaves it: every folder read-only to the second
    // user, who has no files there yet; only the day's log files (made by the administrator's
    // start) take its lines, so what it logs can be read. The crash reports' folder was never made.
    void LockTheProgramFolder() {
        fs::remove_all(app_ / "log" / "crash");
        fs::remove_all(app_ / "UserData");
        std::vector<fs::path> logs;
        for (int day = 0; day < 2; ++day) {
            const std::time_t t = std::time(nullptr) + day * 86400;
            std::tm local{};
            localtime_r(&t, &local);
            char trace[32], general[32];
            std::snprintf(trace, sizeof trace, "%d-%d-%d.txt", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            std::strftime(general, sizeof general, "%Y%m%d.log", &local);
            logs.push_back(app_ / "log" / trace);
            logs.push_back(app_ / "log" / "general" / general);
        }
        fs::create_directories(app_ / "log" / "general");
        for (const fs::path& f : logs) {
            std::ofstream(f, std::ios::app).flush();
            ::chmod(f.c_str(), 0666);
        }
        if (::geteuid() == 0) {
            // The second user's own folders (desktop, reports) are its own, and so is the demo
            // account it logs in with (a file only its owner may read).
            ::lchown((app_ / "config" / "demo" / "demoaccount.ini").c_str(), kvz3test::kNobody, kvz3test::kNobody);
            ::lchown(dir_.path().c_str(), kvz3test::kNobody, kvz3test::kNobody);
            for (const auto& e : fs::directory_iterator(dir_.path()))
                if (e.path() != app_) {
                    ::lchown(e.path().c_str(), kvz3test::kNobody, kvz3test::kNobody);
                    if (e.is_directory())
                        for (const auto& f : fs::recursive_directory_iterator(e.path()))
                            ::lchown(f.path().c_str(), kvz3test::kNobody, kvz3test::kNobody);
                }
        }
        for (const auto& e : fs::recursive_directory_iterator(app_))
            if (e.is_directory()) ::chmod(e.path().c_str(), 0555);
        ::chmod(app_.c_str(), 0555);
    }
    // One start as the second user; its exit code once `report` is there.
    int RunAsSecondUser(const std::vector<std::string>& mode, const fs::path& report) {
        return RunProbeBehind(wrapper_, mode, report);
    }
    // The messages and boxes of a start that name something of the program folder, or are boxes.
    std::string Told(const fs::path& file) const {
        std::string out;
        std::istringstream in(ReadAll(file));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("box=", 0) == 0 || (line.rfind("shown=", 0) == 0 && line.find(app_.string()) != std::string::npos))
                out += line + "\n";
        return out;
    }

    std::vector<std::string> wrapper_;
};

TEST_F(ReadOnlyProgramFolderProgram, NothingChangedIsNothingWrittenAndNothingToldWhileAChangeIsStillTold) {
    if (!SecondUser()) GTEST_SKIP() << "the build cannot be run by a user who is not root";
    std::unique_ptr<ChildProcess> broker = StartBroker();
    // The administrator's own start (its log files and the account's folder's name).
    const fs::path first = dir_.path() / "first";
    RunProbe({"--start-report"}, first);
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    LockTheProgramFolder();
    const std::size_t logsBefore = Logs().size();

    // A start, a login and a quit with nothing changed: no box before the login; once the login
    // is done, that the account's settings cannot be kept (said once), and nothing at the quit;
    // the crash reports' folder logged once.
    const fs::path second = dir_.path() / "second", told = dir_.path() / "told";
    EXPECT_EQ(RunAsSecondUser({"--start-report", second.string(), "--messages", told.string()}, second), 0) << Logs();
    const std::string said = Told(told);
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
    EXPECT_EQ(said.rfind("shown=1:", 0), 0u) << said;
    EXPECT_NE(said.find(account.string()), std::string::npos) << said;
    EXPECT_EQ(said.find("formular.dat"), std::string::npos) << said;
    const std::string logs = Logs().substr(logsBefore);
    EXPECT_EQ(Count(logs, "crash reports are not kept: " + (app_ / "log" / "crash").string() + "/: "), 1u) << logs;
    EXPECT_EQ(Count(logs, "crInstall"), 0u) << logs;
    EXPECT_EQ(Count(logs, "not saved: " + (account / "formular.dat").string()), 0u) << "no formula changed:\n" << logs;
    EXPECT_FALSE(fs::exists(app_ / "UserData"));

    // A change (a formula among others) that cannot be written is told, with its path.
    const fs::path third = dir_.path() / "third", told3 = dir_.path() / "told3";
    EXPECT_EQ(RunAsSecondUser({"--write-everything", third.string(), "--messages", told3.string()}, third), 0) << Logs();
    EXPECT_EQ(Facts(third)["formula"], "1");
    const std::string shown = Told(told3);
    EXPECT_EQ(Count(shown, (account / "formular.dat").string() + "|"), 1u) << shown;
    EXPECT_EQ(Count(shown, "box="), 0u) << shown;
    EXPECT_FALSE(fs::exists(app_ / "UserData"));
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace readonlyfolder
