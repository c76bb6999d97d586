// Damaged and unusable user files met by the real program against the demo broker: a settings
// database overwritten with random bytes or cut in half, a formula library cut in half, a settings
// file that is a folder, a UserData that is a file. The program is told once, after the login has
// done its work (never from a message loop inside it), with where the copy is; a damaged file is
// kept aside under a dated name, and what the user changes afterwards comes back at the next start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgramFixture.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

using kvz3test::Facts;
using kvz3test::ReadAll;

class DamagedFilesProgram : public kvz3test::StartedProgramFixture {
protected:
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
    // How many lines of the logs tell `file` damaged and kept (a file read twice in a start, as the
    // formula library is at the dictionary and at the login, still makes one line).
    std::size_t DamagedLines(const fs::path& file) const {
        const std::string logs = Logs(), line = "damaged: " + file.string() + ", kept as ";
        std::size_t n = 0;
        for (std::size_t at = logs.find(line); at != std::string::npos; at = logs.find(line, at + 1)) ++n;
        return n;
    }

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
            // The account's own library, as a session that changed a formula leaves it (one that
            // changed none writes none).
            if (!fs::exists(formula)) fs::copy_file(app_ / "DATA/Formular/formular.dat", formula);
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
        EXPECT_EQ(DamagedLines(db), 1u) << Logs();
        if (formulaToo) {
            EXPECT_EQ(DamagedLines(formula), 1u) << Logs();
            const std::vector<fs::path> keptFormula = KeptCopies(formula);
            ASSERT_EQ(keptFormula.size(), 1u);
            EXPECT_EQ(ReadAll(keptFormula[0]), damagedFormula);
            EXPECT_NE(shown[0].find(keptFormula[0].string()), std::string::npos);
            // The library's records before the damage are still used; the database starts anew.
            // In the language the program speaks.
            std::string partly = "(none)", defaults = "(none)";
            for (UINT lang = 0; lang < 4; ++lang) {
                const std::string d = platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringEx(42700 + lang).view());
                if (shown[0].find(d) == std::string::npos) continue;
                defaults = d;
                partly = platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringEx(42724 + lang).view());
            }
            const std::size_t under = shown[0].find(partly), formulaAt = shown[0].find(keptFormula[0].string());
            EXPECT_NE(under, std::string::npos) << shown[0];
            EXPECT_GT(formulaAt, under) << "the library stands under what is still used: " << shown[0];
            EXPECT_LT(shown[0].find(keptDb[0].string()), under) << "the database under the defaults: " << shown[0];
            EXPECT_LT(shown[0].find(defaults), shown[0].find(keptDb[0].string()));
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
    // Logged once, though the session reads and writes it again and again.
    const std::string logs = Logs(), unusable = "unusable: " + setting.string();
    EXPECT_NE(logs.find(unusable), std::string::npos);
    EXPECT_EQ(logs.find(unusable), logs.rfind(unusable)) << logs;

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

// The stored bytes of the start page (the page marked to open at the start), or empty.
std::string StartPageBlob(const fs::path& db) {
    sqlite3* h = nullptr;
    std::string out;
    if (sqlite3_open_v2(db.string().c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT data FROM layout_blob WHERE flag=1", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
            out.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

bool ReplaceStartPageBlob(const fs::path& db, const std::string& bytes) {
    sqlite3* h = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(db.string().c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "UPDATE layout_blob SET data=?1 WHERE flag=1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(h) == 1;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return ok;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

// A damaged file of each kind is told once, in one message after the login with where its copy
// is, and kept aside as it was; the start after finds it sound, says nothing and keeps no new
// copy. The sound part stays: a settings file with an over-long line keeps its first-start
// choices, a line file its good line.
TEST_F(DamagedFilesProgram, EachDamagedFileIsToldOnceAndTheNextStartIsQuiet) {
    std::unique_ptr<ChildProcess> broker = StartBroker();
    // A start that makes the account's files, a drawn-line file's place and a start page of its own.
    const fs::path first = dir_.path() / "first";
    Run({"--page-report", first.string(), "--save-page", "Mine"}, first.string() + ".saved");
    const fs::path account = AccountFolder();
    ASSERT_FALSE(account.empty());
    const fs::path setting = account / "setting.ini", user = app_ / "UserData" / "User.ini", db = account / "userconfig.db";
    const fs::path lineFile = Facts(first)["linefile"];
    ASSERT_FALSE(lineFile.empty());
    ASSERT_TRUE(fs::exists(setting));
    ASSERT_TRUE(fs::exists(user));
    ASSERT_FALSE(StartPageBlob(db).empty());

    const auto insertLine = [](const fs::path& file, const std::string& line) {
        std::string text = ReadAll(file);
        const std::size_t at = text.find('\n');
        text.insert(at == std::string::npos ? text.size() : at + 1, line + "\r\n");
        Write(file, text);
        return text;
    };
    const auto noBinary = [](const std::string& text) {
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x09) return false;
        return true;
    };
    struct Case {
        const char* what;
        // Damages the files; the places whose copies ("<place>.damaged-…") must be kept, with the
        // bytes they must hold (empty: not compared).
        std::function<std::vector<std::pair<fs::path, std::string>>()> damage;
        // Looks at the start that told it (its start report) and at the files afterwards.
        std::function<void(std::map<std::string, std::string>&)> check;
        // The file's sound part is still used (a settings line, a drawn line), else the defaults:
        // the message says which.
        bool soundPartUsed;
    };
    // Whether the message carries the heading `id` in any of the four languages.
    const auto heads = [](const std::string& message, UINT id) {
        for (int lang = 0; lang < 4; ++lang) {
            const CString text = CTextRes::GetInstance()->LoadStringEx(id + static_cast<UINT>(lang));
            if (!text.IsEmpty() && message.find(platform::Utf16ToUtf8(text.view())) != std::string::npos) return true;
        }
        return false;
    };
    const Case cases[] = {
        {"random bytes in setting.ini and User.ini",
         [&] {
             Write(setting, RandomBytes(3072, 5));
             Write(user, RandomBytes(3072, 6));
             return std::vector<std::pair<fs::path, std::string>>{{setting, RandomBytes(3072, 5)}, {user, RandomBytes(3072, 6)}};
         },
         [&](std::map<std::string, std::string>&) {
             EXPECT_TRUE(noBinary(ReadAll(setting))) << "no junk written back at the quit";
             EXPECT_TRUE(noBinary(ReadAll(user)));
         },
         true},
        {"a 10 MB line in setting.ini and User.ini",
         [&] {
             const std::string line = "x=" + std::string(10 * 1024 * 1024, 'a');
             const std::string s = insertLine(setting, line), u = insertLine(user, line);
             return std::vector<std::pair<fs::path, std::string>>{{setting, s}, {user, u}};
         },
         [&](std::map<std::string, std::string>& facts) {
             EXPECT_EQ(facts["firststart"], "0") << "the first-start choices around the line are kept";
             EXPECT_LT(fs::file_size(setting), 65536u);
             EXPECT_LT(fs::file_size(user), 65536u);
         },
         true},
        {"a drawn-line file with a damaged line",
         [&] {
             const std::string text =
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<DrawLine type=\"0\" text=\"\" font=\"0,0,0,0,0,0,0,0,0,0,0,0,0,\" color=\"FF0000\" begin_time=\"100\" "
                 "begin_offset=\"0.000000\" begin_price=\"2001.500000\" end_time=\"200\" end_offset=\"0.000000\" end_price=\"2002.000000\"/>\r\n"
                 "<DrawLine type=\"99\" begin_time=\"1\"/>\r\n";
             fs::create_directories(lineFile.parent_path());
             Write(lineFile, text);
             return std::vector<std::pair<fs::path, std::string>>{{lineFile, text}};
         },
         [&](std::map<std::string, std::string>&) {
             const std::string now = ReadAll(lineFile);
             EXPECT_NE(now.find("begin_price=\"2001.5"), std::string::npos) << "the good line is kept: " << now;
             EXPECT_EQ(now.find("type=\"99\""), std::string::npos) << now;
         },
         true},
        {"a damaged start page",
         [&] {
             std::string page = StartPageBlob(db);
             page[0] = 7;  // no kind of page part
             EXPECT_TRUE(ReplaceStartPageBlob(db, page));
             return std::vector<std::pair<fs::path, std::string>>{{account / "userconfig.db.page-Mine", page}};
         },
         [&](std::map<std::string, std::string>&) { EXPECT_TRUE(StartPageBlob(db).empty()) << "the refused page left the store"; },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(++n);
        // Copies kept by the cases before.
        const auto copiesBefore = [&] {
            std::map<fs::path, std::vector<fs::path>> out;
            for (const fs::path& place : {setting, user, lineFile, account / "userconfig.db.page-Mine"}) out[place] = KeptCopies(place);
            return out;
        }();
        const auto newCopies = [&](const fs::path& place) {
            std::vector<fs::path> out;
            for (const fs::path& p : KeptCopies(place))
                if (std::find(copiesBefore.at(place).begin(), copiesBefore.at(place).end(), p) == copiesBefore.at(place).end())
                    out.push_back(p);
            return out;
        };
        const auto kept = c.damage();
        std::map<fs::path, std::size_t> linesBefore;
        for (const auto& [place, bytes] : kept) linesBefore[place] = DamagedLines(place);
        const fs::path told = dir_.path() / ("told" + tag), report = dir_.path() / ("start" + tag);
        Run({"--start-report", report.string(), "--messages", told.string()}, report);
        // Each damaged file makes one line in the log of the start that read it, however often it read it.
        for (const auto& [place, bytes] : kept)
            if (place.filename().string().find(".page-") == std::string::npos) {
                EXPECT_EQ(DamagedLines(place) - linesBefore[place], 1u) << place;
            }
        std::vector<std::string> shown = Messages(told);
        ASSERT_EQ(shown.size(), 1u) << ReadAll(told);
        EXPECT_EQ(shown[0].rfind("shown=1:", 0), 0u) << "told after the login's work: " << shown[0];
        EXPECT_EQ(heads(shown[0], 42724), c.soundPartUsed) << "what is still used: " << shown[0];
        EXPECT_EQ(heads(shown[0], 42700), !c.soundPartUsed) << "the defaults: " << shown[0];
        for (const auto& [place, bytes] : kept) {
            const std::vector<fs::path> copies = newCopies(place);
            ASSERT_EQ(copies.size(), 1u) << place;
            if (!bytes.empty()) {
                EXPECT_TRUE(ReadAll(copies[0]) == bytes) << "kept as it was: " << copies[0];
            }
            EXPECT_NE(shown[0].find(copies[0].string()), std::string::npos) << "the message says where the copy is: " << shown[0];
        }
        std::map<std::string, std::string> facts = Facts(report);
        c.check(facts);

        const fs::path quiet = dir_.path() / ("quiet" + tag), again = dir_.path() / ("again" + tag);
        Run({"--start-report", again.string(), "--messages", quiet.string()}, again);
        EXPECT_TRUE(Messages(quiet).empty()) << ReadAll(quiet);
        for (const auto& [place, bytes] : kept) EXPECT_EQ(newCopies(place).size(), 1u) << "no new copy: " << place;
        c.check(facts);
    }
    broker->Signal(SIGTERM);
    broker->Wait(10000);
}

}  // namespace
