// The program against the demo broker where the settings database cannot be written (UserData on
// a full disk, or read-only for a user who is not root): Save Page, asked for twice, is told each
// time with the database's path and the system's reason in the interface language, and logged each
// time; the page list does not take the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "WriteFailures.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using kvz3test::ReadAll;

// The four languages' texts of an id in the program's text table.
std::vector<std::string> TextsOf(int id) {
    std::ifstream in(fs::path(KVZ3_SOURCE_DIR) / "lang/texts.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(std::to_string(id) + "\t", 0) != 0) continue;
        std::vector<std::string> cols;
        std::istringstream row(line);
        for (std::string c; std::getline(row, c, '\t');) cols.push_back(c);
        return std::vector<std::string>(cols.begin() + 1, cols.begin() + std::min<std::size_t>(cols.size(), 5));
    }
    return {};
}

bool HasAny(const std::string& text, const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& p) { return !p.empty() && text.find(p) != std::string::npos; });
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

constexpr int kSaveFailedText = 18776;  // "Saving the layout failed!"

class SavePageFailuresProgram : public kvz3test::StartedProgramFixture {
protected:
    int Run(const std::vector<std::string>& wrapper, const std::vector<std::string>& mode, const fs::path& report) {
        return RunProbeBehind(wrapper, mode, report);
    }

    // A first start makes the account's settings database; a second, behind `wrapper` that makes
    // UserData refuse writes for `reasonText`, saves the page twice.
    void EachSaveIsToldWithThePathAndTheReason(const std::vector<std::string>& wrapper, int reasonText, const std::string& reason) {
        std::unique_ptr<ChildProcess> broker = StartBroker();
        const fs::path first = dir_.path() / "first";
        ASSERT_EQ(Run({}, {"--start-report", first.string()}, first), 0) << Logs();
        const fs::path account = AccountFolder();
        ASSERT_FALSE(account.empty());
        const fs::path database = account / "userconfig.db";
        ASSERT_TRUE(fs::is_regular_file(database));
        const std::string logsBefore = Logs();

        if (prepare_) prepare_();
        const fs::path second = dir_.path() / "second", told = dir_.path() / "told";
        const int code = Run(wrapper, {"--save-page-twice", second.string(), "--messages", told.string()}, second);
        if (restore_) restore_();
        if (code == kvz3test::kCannotMakeFull) GTEST_SKIP() << "this machine cannot give the program a disk that refuses writes";
        EXPECT_EQ(code, 0) << Logs();
        EXPECT_EQ(Facts(second)["saved"], "0");

        // The Save Page boxes: each says the save failed, names the database and gives the reason
        // on the line under it.
        const std::vector<std::string> failed = TextsOf(kSaveFailedText), reasons = TextsOf(reasonText);
        ASSERT_EQ(failed.size(), 4u);
        ASSERT_EQ(reasons.size(), 4u);
        std::vector<std::string> boxes;
        std::istringstream in(ReadAll(told));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("shown=", 0) == 0 && HasAny(line, failed)) boxes.push_back(line);
        ASSERT_EQ(boxes.size(), 2u) << ReadAll(told);
        for (const std::string& box : boxes) {
            SCOPED_TRACE(box);
            const std::size_t at = box.find(database.string() + "|");
            ASSERT_NE(at, std::string::npos) << "the database's path";
            const std::size_t from = at + database.string().size() + 1;
            EXPECT_TRUE(HasAny(box.substr(from, box.find('|', from) - from), reasons)) << "the reason under it";
        }
        EXPECT_GE(Count(Logs().substr(logsBefore.size()), "not saved: " + database.string() + ": " + reason), 2u) << "logged each time";
        broker->Signal(SIGTERM);
        broker->Wait(10000);
    }

    std::function<void()> prepare_, restore_;
};

// UserData on a file system of its own, filled to the last byte.
TEST_F(SavePageFailuresProgram, OnAFullDiskEachSaveIsToldWithThePathAndTheReason) {
    const std::vector<std::string> wrapper = kvz3test::FullDiskWrapper(app_ / "UserData", dir_.path() / "after");
    if (wrapper.empty()) GTEST_SKIP() << "no unshare";
    EachSaveIsToldWithThePathAndTheReason(wrapper, 42804, "No space left on device");
}

// UserData and the account's folder read-only, the program run by a user who is not root.
TEST_F(SavePageFailuresProgram, OnAReadOnlyFolderEachSaveIsToldWithThePathAndTheReason) {
    std::vector<std::string> wrapper;
    if (!kvz3test::NotRootWrapper(KVZ3_APP_PROBE, wrapper)) GTEST_SKIP() << "the build cannot be run by a user who is not root";
    prepare_ = [&] { restore_ = kvz3test::MakeReadOnly(dir_.path(), app_ / "UserData"); };
    EachSaveIsToldWithThePathAndTheReason(wrapper, 42808, "Permission denied");
}

}  // namespace
