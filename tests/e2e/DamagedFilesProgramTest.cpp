// Damaged and unusable user files met by the real program against the demo broker: a settings
// database overwritten with random bytes or cut in half, a formula library cut in half, a settings
// file that is a folder, a UserData that is a file. The program is told once, after the login has
// done its work (never from a message loop inside it), with where the copy is; a damaged file is
// kept aside under a dated name, and what the user changes afterwards comes back at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using kvz3test::ReadAll;

class DamagedFilesProgram : public kvz3test::StartedProgramFixture {
protected:
    // The logged-in account's folder.
    fs::path AccountFolder() const {
        if (fs::is_directory(app_ / "UserData"))
            for (const auto& e : fs::directory_iterator(app_ / "UserData"))
                if (e.is_directory() && fs::exists(e.path() / "userconfig.db")) return e.path();
        return {};
    }
    // A start that leaves by itself once its report is written; extra: the probe's mode.
    void Run(const std::vector<std::string>& extra, const fs::path& report) {
        std::vector<std::string> argv{KVZ3_APP_PROBE, "--appdir", app_.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ChildProcess program(argv, env_);
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(report); }, 180000)) << Logs();
        ASSERT_TRUE(program.Wait(60000));
        EXPECT_EQ(program.ExitCode(), 0) << "the sanitized program ended with a report";
    }
    // The messages a start showed that name something under the program folder ("shown=A:TEXT").
    std::vector<std::string> Messages(const fs::path& file) const {
        std::vector<std::string> out;
        std::istringstream in(ReadAll(file));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("shown=", 0) == 0 && line.find(app_.string()) != std::string::npos) out.push_back(line);
        return out;
    }
    static std::vector<fs::path> KeptCopies(const fs::path& of) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(of.parent_path()))
            if (e.path().filename().string().rfind(of.filename().string() + ".damaged-", 0) == 0) out.push_back(e.path());
        return out;
    }
    static void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

    // The account's settings database damaged by `damage` (and its formula library cut in half
    // with it when asked): told once after the login, both kept; a watch-list and a page made
    // afterwards come back at the next start.
    void DamagedDatabaseKeepsTheNextSession(const std::function<std::string(const std::string&)>& damage, bool formulaToo) {
        std::unique_ptr<ChildProcess> broker = StartBroker();
        Run({"--watchlists", (dir_.path() / "lists1").string()}, dir_.path() / "lists1");
        const fs::path account = AccountFolder();
        ASSERT_FALSE(account.empty());
        const fs::path db = account / "userconfig.db", formula = account / "formular.dat";
        const std::string damagedDb = damage(ReadAll(db));
        Write(db, damagedDb);
        std::string damagedFormula;
        if (formulaToo) {
            ASSERT_TRUE(fs::exists(formula));
            const std::string whole = ReadAll(formula);
            damagedFormula = whole.substr(0, whole.size() / 2);
            Write(formula, damagedFormula);
        }

        const fs::path told = dir_.path() / "told";
        Run({"--watchlists", (dir_.path() / "lists2").string(), "--watchlist-edit", "new:Kept;add:XAGUSD;ok", "--messages",
             told.string()},
            dir_.path() / "lists2");
        const std::vector<std::string> shown = Messages(told);
        ASSERT_EQ(shown.size(), 1u) << ReadAll(told);
        EXPECT_EQ(shown[0].rfind("shown=1:", 0), 0u) << "told after the login's work: " << shown[0];
        const std::vector<fs::path> keptDb = KeptCopies(db);
        ASSERT_EQ(keptDb.size(), 1u);
        EXPECT_EQ(ReadAll(keptDb[0]), damagedDb);
        EXPECT_NE(shown[0].find(keptDb[0].string()), std::string::npos) << "the message says where the copy is";
        EXPECT_NE(Logs().find("damaged: " + db.string()), std::string::npos);
        if (formulaToo) {
            const std::vector<fs::path> keptFormula = KeptCopies(formula);
            ASSERT_EQ(keptFormula.size(), 1u);
            EXPECT_EQ(ReadAll(keptFormula[0]), damagedFormula);
            EXPECT_NE(shown[0].find(keptFormula[0].string()), std::string::npos);
        }
        EXPECT_EQ(Facts(dir_.path() / "lists2")["lists"], "MyBoard|Kept");

        // A page saved as the start page in the next session, with nothing to tell any more.
        const fs::path page = dir_.path() / "page", quiet = dir_.path() / "quiet";
        Run({"--page-report", page.string(), "--save-page", "Mine", "--messages", quiet.string()}, page.string() + ".saved");
        EXPECT_TRUE(Messages(quiet).empty()) << ReadAll(quiet);

        // Both come back.
        const fs::path lists = dir_.path() / "lists3", again = dir_.path() / "again";
        {
            ChildProcess program({KVZ3_APP_PROBE, "--appdir", app_.string(), "--watchlists", lists.string(), "--keep-running",
                                  "--page-report", again.string()},
                                 env_);
            ASSERT_TRUE(program.Started());
            ASSERT_TRUE(WaitFor([&] { return fs::exists(lists) && fs::exists(again); }, 180000)) << Logs();
            program.Signal(SIGTERM);
            EXPECT_TRUE(program.Wait(30000));
        }
        EXPECT_EQ(Facts(lists)["before.list.Kept"], "XAGUSD");
        EXPECT_EQ(Facts(again)["page"], "Mine");
        EXPECT_EQ(KeptCopies(db).size(), 1u) << "a sound database is not kept aside";
        broker->Signal(SIGTERM);
        broker->Wait(10000);
    }
};

TEST_F(DamagedFilesProgram, RandomBytesInTheDatabaseAndAHalvedFormulaFileAreToldOnceAfterTheLogin) {
    DamagedDatabaseKeepsTheNextSession(
        [](const std::string&) {
            std::string bytes(4096, '\0');
            unsigned seed = 73;
            for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
            return bytes;
        },
        true);
}

TEST_F(DamagedFilesProgram, ADatabaseCutInHalfIsKeptAsideAndAFreshOneKeepsTheNextSession) {
    DamagedDatabaseKeepsTheNextSession([](const std::string& whole) { return whole.substr(0, whole.size() / 2); }, false);
}

// A settings file that is a folder, and a UserData that is a file: the program runs on, tells
// the path once after the login, and changes nothing of either.
TEST_F(DamagedFilesProgram, AnUnusableSettingsFileOrFolderIsToldOnceWithItsPath) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    Run({"--start-report", (dir_.path() / "first").string()}, dir_.path() / "first");
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    const fs::path setting = account / "setting.ini";
    fs::remove(setting);
    fs::create_directories(setting);
    const fs::path told = dir_.path() / "told";
    Run({"--start-report", (dir_.path() / "second").string(), "--messages", told.string()}, dir_.path() / "second");
    std::vector<std::string> shown = Messages(told);
    ASSERT_EQ(shown.size(), 1u) << ReadAll(told);
    EXPECT_EQ(shown[0].rfind("shown=1:", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(setting.string()), std::string::npos) << shown[0];
    EXPECT_TRUE(fs::is_directory(setting));
    EXPECT_NE(Logs().find("unusable: " + setting.string()), std::string::npos);

    fs::remove_all(app_ / "UserData");
    Write(app_ / "UserData", "not a folder");
    const fs::path told2 = dir_.path() / "told2";
    Run({"--start-report", (dir_.path() / "third").string(), "--messages", told2.string()}, dir_.path() / "third");
    shown = Messages(told2);
    ASSERT_EQ(shown.size(), 1u) << ReadAll(told2);
    EXPECT_EQ(shown[0].rfind("shown=1:", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find((app_ / "UserData").string()), std::string::npos) << shown[0];
    EXPECT_EQ(ReadAll(app_ / "UserData"), "not a folder");
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
