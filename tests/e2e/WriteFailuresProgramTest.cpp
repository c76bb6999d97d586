// The program against the demo broker where the account's files cannot be written: UserData on a
// full disk (a small file system of its own, filled to the last byte), and UserData and the
// account's folder read-only for a user who is not root. The user changes what each file keeps
// (the settings database, setting.ini, User.ini, TradeSetting.ini, OrderInfo.ini, a drawn-line
// file, formular.dat, the page at the exit): each file is told once with its path and the
// system's reason in the interface language, and logged once; the files stay as they were and
// nothing is left beside them. What a cut-off write left goes at the next start.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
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

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Every regular file under a folder, by its path inside it.
std::map<std::string, std::string> FilesUnder(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadAll(e.path());
    return out;
}

// Every file of the program folder and of the user's own folders (but the logs), with its bytes
// and its time of change.
std::map<std::string, std::string> FilesAndTimes(const std::vector<fs::path>& roots) {
    std::map<std::string, std::string> out;
    for (const fs::path& root : roots)
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || e.path().string().find("/log/") != std::string::npos) continue;
            struct stat st {};
            ::stat(e.path().c_str(), &st);
            out[e.path().string()] = ReadAll(e.path()) + "\n@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        }
    return out;
}

// The files of `after` that are not as in `before`.
std::string Changed(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [path, was] : before)
        if (const auto it = after.find(path); it == after.end() || it->second != was) out += path + "\n";
    for (const auto& [path, now] : after)
        if (!before.count(path)) out += path + " (new)\n";
    return out;
}

// Every saved account's "lasttime" of a User.ini a day earlier; false when it names none.
bool ADayEarlier(const fs::path& userIni) {
    const std::string text = ReadAll(userIni);
    static const std::regex kTime(R"((^|\n)(lasttime\d+=)(\d+))");
    std::string out;
    std::size_t from = 0, found = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kTime), end; it != end; ++it, ++found) {
        out += text.substr(from, static_cast<std::size_t>(it->position(3)) - from) + std::to_string(std::stoll((*it)[3].str()) - 86400);
        from = static_cast<std::size_t>(it->position(3) + it->length(3));
    }
    std::ofstream(userIni, std::ios::binary | std::ios::trunc) << out + text.substr(from);
    return found > 0;
}

class WriteFailuresProgram : public kvz3test::StartedProgramFixture {
protected:
    // The user owns everything of the program's and its own folders, as a user does; only
    // UserData and the account's folder are read-only.
    void MakeUserDataReadOnly() {
        const fs::path userData = app_ / "UserData";
        if (::geteuid() == 0)
            for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
                ::lchown(e.path().c_str(), kvz3test::kNobody, kvz3test::kNobody);
        if (::geteuid() == 0) ::lchown(dir_.path().c_str(), kvz3test::kNobody, kvz3test::kNobody);
        for (const auto& e : fs::recursive_directory_iterator(userData))
            if (e.is_directory()) ::chmod(e.path().c_str(), 0555);
        ::chmod(userData.c_str(), 0555);
    }
    void MakeUserDataWritable() {
        const fs::path userData = app_ / "UserData";
        ::chmod(userData.c_str(), 0755);
        for (const auto& e : fs::recursive_directory_iterator(userData))
            if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
    }
    int Run(const std::vector<std::string>& wrapper, const std::vector<std::string>& mode, const fs::path& report) {
        return RunProbeBehind(wrapper, mode, report);
    }
    // Each log file's length now. The program writes several logs side by side (the trace and the
    // general log), so what a later start logged is each file's part past its old length: a cut of
    // all the logs strung together at their old length dropped the start of the trace's new part
    // (the refusals at the login among it) whenever the general log came after the trace.
    std::map<fs::path, std::size_t> LogLengths() const {
        std::map<fs::path, std::size_t> out;
        for (const auto& e : fs::recursive_directory_iterator(app_ / "log"))
            if (e.is_regular_file()) out[e.path()] = ReadAll(e.path()).size();
        return out;
    }
    std::string LogsSince(const std::map<fs::path, std::size_t>& lengths) const {
        std::string out;
        for (const auto& e : fs::recursive_directory_iterator(app_ / "log")) {
            if (!e.is_regular_file()) continue;
            const std::string all = ReadAll(e.path());
            const auto it = lengths.find(e.path());
            out += all.substr(std::min(it == lengths.end() ? std::size_t{0} : it->second, all.size()));
        }
        return out;
    }
    // The lines of the messages shown that name something under the program folder.
    std::string Told(const fs::path& file) const {
        std::string out;
        std::istringstream in(ReadAll(file));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("shown=", 0) == 0 && line.find(app_.string()) != std::string::npos) out += line + "\n";
        return out;
    }

    // A first start writes every kind of file; a second, behind `wrapper` that makes UserData
    // refuse writes for `reasonText` (the system's `reason`), changes each. `after` gives the
    // files of UserData as that start left them.
    void EveryWriteIsToldOnceAndNothingIsHalfMade(const std::vector<std::string>& wrapper, int reasonText,
                                                  const std::string& reason, const std::function<std::map<std::string, std::string>()>& after) {
        std::unique_ptr<ChildProcess> broker = StartBroker();
        const fs::path first = dir_.path() / "first";
        ASSERT_EQ(Run({}, {"--write-everything", first.string()}, first), 0) << Logs();
        const fs::path account = AccountFolder();
        ASSERT_FALSE(account.empty());
        const std::string lineFile = Facts(first)["linefile"];
        ASSERT_FALSE(lineFile.empty());
        const std::vector<fs::path> files = {account / "userconfig.db", account / "setting.ini",       app_ / "UserData/User.ini",
                                             account / "TradeSetting.ini", account / "OrderInfo.ini", app_ / lineFile,
                                             account / "formular.dat"};
        for (const fs::path& f : files) ASSERT_TRUE(fs::is_regular_file(f)) << f;
        // The login and the quit write User.ini's time of the account's last login, in seconds: a
        // second start within the second the first one quit in has nothing to change there, and
        // no write to refuse. The account was last in a day before, as after a night.
        ASSERT_TRUE(ADayEarlier(app_ / "UserData/User.ini"));
        const std::map<std::string, std::string> before = FilesUnder(app_ / "UserData");
        const std::map<fs::path, std::size_t> logsBefore = LogLengths();

        if (prepare_) prepare_();
        const fs::path second = dir_.path() / "second", told = dir_.path() / "told";
        const int code =
            Run(wrapper, {"--write-everything", second.string(), "--watchlist-edit", "new:DFW2;add:XAGUSD;ok", "--messages", told.string()},
                second);
        if (code == kvz3test::kCannotMakeFull) GTEST_SKIP() << "this machine cannot give the program a disk that refuses writes";
        EXPECT_EQ(code, 0) << Logs();
        EXPECT_EQ(Facts(second)["formula"], "1");

        const std::string shown = Told(told), logs = LogsSince(logsBefore);
        const std::vector<std::string> reasons = TextsOf(reasonText);
        ASSERT_EQ(reasons.size(), 4u);
        for (const fs::path& f : files) {
            SCOPED_TRACE(f.string());
            EXPECT_EQ(Count(shown, f.string() + "|"), 1u) << "told once with its path:\n" << shown;
            // The reason stands on the line under the path, in the interface language.
            const std::size_t at = shown.find(f.string() + "|");
            if (at != std::string::npos) {
                const std::string next = shown.substr(at + f.string().size() + 1, shown.find('|', at + f.string().size() + 1) - at - f.string().size() - 1);
                EXPECT_TRUE(std::find_if(reasons.begin(), reasons.end(), [&](const std::string& r) { return next.find(r) != std::string::npos; }) !=
                            reasons.end())
                    << next;
            }
            EXPECT_EQ(Count(logs, "not saved: " + f.string() + ": " + reason), 1u) << "logged once";
        }
        EXPECT_EQ(after(), before) << "the files stay whole, and nothing is left beside them";

        // Space again, and the leftovers of writes cut off by the program's end beside the files: the
        // next start clears them and has nothing to tell.
        for (const fs::path& f : {account / "setting.ini.tmp", account / "TradeSetting.ini.tmp", fs::path(account.string() + "/formular.dat备份")})
            std::ofstream(f) << "";
        const fs::path third = dir_.path() / "third", quiet = dir_.path() / "quiet";
        ASSERT_EQ(Run({}, {"--start-report", third.string(), "--messages", quiet.string()}, third), 0) << Logs();
        EXPECT_EQ(Told(quiet), "");
        EXPECT_EQ(FilesUnder(app_ / "UserData").count("setting.ini.tmp"), 0u);
        for (const auto& [name, bytes] : FilesUnder(app_ / "UserData")) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            EXPECT_EQ(name.find("备份"), std::string::npos) << name;
        }
        broker->Signal(SIGTERM);
        broker->Wait(10000);
    }

    // A start and a quit with nothing changed, then one after a change of the page, on the
    // read-only account folder the first `writableStarts` starts left.
    void QuitWithNothingChanged(int writableStarts);

    std::function<void()> prepare_;
};

// UserData on a file system of its own (in a mount namespace of the program's), filled to the
// last byte: what the program writes is refused for want of space.
// A user file written again through its temporary file keeps its mode (a user who opened his
// folder to his group keeps it open); only the files that hold secrets are the owner's alone.
TEST_F(WriteFailuresProgram, FilesWrittenAgainKeepTheirModesAndOnlySecretsAreOwnerOnly) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    const fs::path first = dir_.path() / "first";
    ASSERT_EQ(Run({}, {"--write-everything", first.string()}, first), 0) << Logs();
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    const std::string lineFile = Facts(first)["linefile"];
    ASSERT_FALSE(lineFile.empty());
    const auto mode = [](const fs::path& f) {
        struct stat st {};
        return ::stat(f.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
    };
    // The saved accounts' passwords.
    const fs::path secret = app_ / "UserData/User.ini";
    EXPECT_EQ(mode(secret), 0600u);
    const std::vector<fs::path> files = {account / "setting.ini", account / "TradeSetting.ini", account / "OrderInfo.ini",
                                         app_ / lineFile, account / "formular.dat"};
    for (const fs::path& f : files) {
        ASSERT_TRUE(fs::is_regular_file(f)) << f;
        ASSERT_EQ(::chmod(f.c_str(), 0644), 0) << f;
    }
    ASSERT_TRUE(ADayEarlier(secret));
    const std::map<std::string, std::string> before = FilesUnder(app_ / "UserData");
    const fs::path second = dir_.path() / "second";
    ASSERT_EQ(Run({}, {"--write-everything", second.string(), "--watchlist-edit", "new:DFW2;add:XAGUSD;ok"}, second), 0) << Logs();
    EXPECT_EQ(Facts(second)["formula"], "1");
    const std::map<std::string, std::string> after = FilesUnder(app_ / "UserData");
    for (const fs::path& f : files) {
        const std::string inside = fs::relative(f, app_ / "UserData").string();
        EXPECT_NE(before.at(inside), after.at(inside)) << f << " was written again";
        EXPECT_EQ(mode(f), 0644u) << f;
    }
    EXPECT_EQ(mode(secret), 0600u);
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

TEST_F(WriteFailuresProgram, AFullDiskRefusesEveryWriteAndEachIsToldOnceWithItsReason) {
    const fs::path userData = app_ / "UserData", after = dir_.path() / "after";
    const std::vector<std::string> wrapper = kvz3test::FullDiskWrapper(userData, after);
    if (wrapper.empty()) GTEST_SKIP() << "no unshare";
    EveryWriteIsToldOnceAndNothingIsHalfMade(wrapper, 42804, "No space left on device", [&] { return FilesUnder(after); });
}

// UserData and the account's folder (with the folders in it) read-only, the program run by a user
// who is not root ("nobody" when the test runs as root): what the program writes is refused for
// want of permission.
TEST_F(WriteFailuresProgram, AReadOnlyAccountFolderRefusesEveryWriteOfAUserWhoIsNotRoot) {
    std::vector<std::string> wrapper;
    if (!kvz3test::NotRootWrapper(KVZ3_APP_PROBE, wrapper)) GTEST_SKIP() << "the build cannot be run by a user who is not root";
    prepare_ = [&] { MakeUserDataReadOnly(); };
    EveryWriteIsToldOnceAndNothingIsHalfMade(wrapper, 42808, "Permission denied", [&] {
        std::map<std::string, std::string> files = FilesUnder(app_ / "UserData");
        // Writable again for the next start (and the folder's removal).
        MakeUserDataWritable();
        return files;
    });
}

// The same read-only account folder: a start and a quit with nothing changed write nothing at all
// (the page kept at the exit, the settings database, the cookies, the web replies) and tell
// nothing of the database; a quit after a change of the page tells its refusal once. The account's
// files are those its first `writableStarts` starts left: after the first, the page kept is the
// default page as it was built; after the second, that page as a start restores it.
void WriteFailuresProgram::QuitWithNothingChanged(int writableStarts) {
    std::vector<std::string> wrapper;
    if (!kvz3test::NotRootWrapper(KVZ3_APP_PROBE, wrapper)) GTEST_SKIP() << "the build cannot be run by a user who is not root";
    std::unique_ptr<ChildProcess> broker = StartBroker();
    for (int i = 0; i < writableStarts; ++i) {
        const fs::path report = dir_.path() / ("start" + std::to_string(i));
        ASSERT_EQ(Run({}, {"--start-report", report.string()}, report), 0) << Logs();
    }
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    MakeUserDataReadOnly();
    const std::vector<fs::path> folders{app_, dir_.path() / "cfg", dir_.path() / "home", dir_.path() / "data"};
    const std::string database = (account / "userconfig.db").string() + "|";

    // The web sign-on of every login passes its replies through two files of the program folder
    // and empties them after reading: they are left empty again, but at a new time.
    const auto files = [&] {
        auto all = FilesAndTimes(folders);
        for (const char* reply : {"redirect.txt", "redirect1.txt"}) all.erase((app_ / "config" / reply).string());
        return all;
    };
    auto before = files();
    const fs::path third = dir_.path() / "third", told3 = dir_.path() / "told3";
    EXPECT_EQ(Run(wrapper, {"--start-report", third.string(), "--messages", told3.string()}, third), 0) << Logs();
    auto after = files();
    // The message centre's replies are kept as the broker sends them, and an earlier start may
    // have quit before one came (or with another notice first): a reply with other bytes is the
    // broker's change, not the quit's. One with the same bytes must keep its time.
    const auto bytes = [](const std::string& kept) { return kept.substr(0, kept.rfind("\n@")); };
    for (const char* reply : {"webmsg_notice.txt", "webmsgD_notice.txt", "webmsg.txt", "webmsgD.txt"}) {
        const std::string path = (app_ / "config" / reply).string();
        const auto was = before.find(path), now = after.find(path);
        if (now != after.end() && (was == before.end() || bytes(was->second) != bytes(now->second))) {
            before.erase(path);
            after.erase(path);
        }
    }
    EXPECT_EQ(Changed(before, after), "");
    EXPECT_EQ(Count(Told(told3), database), 0u) << Told(told3);

    // A column of the board moved: the page and the board's columns are the settings database's,
    // which refuses them; told once.
    const fs::path moved = dir_.path() / "moved", told4 = dir_.path() / "told4";
    EXPECT_EQ(Run(wrapper, {"--page-report", moved.string(), "--move-board-column", "--messages", told4.string()}, moved.string() + ".moved"), 0)
        << Logs();
    EXPECT_TRUE(fs::exists(moved.string() + ".moved"));
    EXPECT_EQ(Count(Told(told4), database), 1u) << Told(told4);
    MakeUserDataWritable();
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

TEST_F(WriteFailuresProgram, AQuitThatChangedNothingWritesNothingWhereAChangeIsRefused) { QuitWithNothingChanged(2); }

// The account set up by one start of root's (the page kept is the default page as it was built),
// then used by a user who may not write it: the page a start restores is that page, its board's
// selected row and its separators included, so a quit with nothing changed has nothing to write.
TEST_F(WriteFailuresProgram, AfterOneStartOfRootsAUserWhoMayNotWriteIsToldNothingAtAQuit) { QuitWithNothingChanged(1); }

}  // namespace
