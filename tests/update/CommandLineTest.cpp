// The updater's command line and its three stages, with the script runtime's operations recorded
// instead of run where a stage would start a program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "outside/diduvu/ScriptRuntime.h"
#include "platform/MessageBox.h"
#include "update/MyCommandLineInfo.h"
#include "update/UpdateApp.h"
#include "update/UpdateSettings.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

// Puts a program path in front, because ParseArgs gets the list as a program receives it. The
// tests then name only the switches, and the path itself must not turn up as the positional
// argument.
CMyCommandLineInfo Parse(std::vector<CString> args) {
    args.insert(args.begin(), CString(u"/opt/kvz3/update"));
    CMyCommandLineInfo info;
    info.ParseArgs(args);
    return info;
}

struct Call {
    std::string name;
    diduvu::ScriptArgs args;
};

// Records script calls; exec is swallowed, the others run.
struct Recorder {
    // Guards calls, which the script hook appends to.
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<CString> boxes;
    // Both hooks capture this, so the recorder has to stay where it is for as long as they are
    // installed. The script hook's return value decides what happens next: true for "exec" means
    // the call counts as done and no program starts, false lets a call such as del_path really
    // run, so a test can look at its effect on disk.
    Recorder() {
        diduvu::SetScriptHook([this](const std::string& name, const diduvu::ScriptArgs& args) {
            std::lock_guard lock(mutex);
            calls.push_back({name, args});
            return name == "exec";
        });
        // Answers each box with OK at once, so a stage that reports an error goes on without a
        // person and its text stays in boxes.
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    // Takes the hooks out before the members they write to are gone, and resets the settings
    // singleton so that one test's folders and parameters do not reach the next.
    ~Recorder() {
        diduvu::SetScriptHook(nullptr);
        platform::SetMessageBoxHook(nullptr);
        CUpdateSettings::Instance().Reset();
    }
    // Gives the first call of that name, or null if there was none, so callers assert on the
    // result before they read args. The pointer leads into calls and holds only until another call
    // is recorded.
    const Call* Find(const std::string& name) const {
        for (const Call& c : calls)
            if (c.name == name) return &c;
        return nullptr;
    }
};

void MakeInstallation(const fs::path& install) {
    // Each file's content names the file, so a copy that landed under the wrong name would show up
    // in a comparison.
    for (const CString& f : CUpdateApp::StagedFiles()) WriteFile(install / U8(f), "content of " + U8(f));
    // The stages load this library before they do their work; without it they end in the message
    // that MissingScriptLibraryIsReported expects.
    WriteFile(install / "qvslib.vrk", "diDuvu script library 1\n");
}

}  // namespace

// Switch names match in any case but only as a whole: "-firstx" sets nothing. Of the languages
// tried, 1 and 2 are taken, while 3, -1, a letter and an empty value all fall back to 0.
TEST(UpdateCommandLine, SwitchTable) {
    struct Case {
        std::vector<CString> args;
        int lang;
        bool first, clean;
    } cases[] = {
        {{u"-LANG:2"}, 2, false, false},  {{u"-lang:1"}, 1, false, false},  {{u"-lang:3"}, 0, false, false},
        {{u"-lang:-1"}, 0, false, false}, {{u"-lang:x"}, 0, false, false},  {{u"-lang:"}, 0, false, false},
        {{u"-FIRST"}, 0, true, false},    {{u"-first", u"-clean"}, 0, true, true},
        {{u"-firstx"}, 0, false, false},  {{u"-unknown:1", u"-Clean"}, 0, false, true},
    };
    for (const Case& c : cases) {
        const CMyCommandLineInfo info = Parse(c.args);
        SCOPED_TRACE(U8(c.args[0]));
        EXPECT_EQ(info.m_nLang, c.lang);
        EXPECT_EQ(info.m_bFirst, c.first);
        EXPECT_EQ(info.m_bClean, c.clean);
    }
}

TEST(UpdateCommandLine, ValuesStayWholeAndAFolderIsNotASwitch) {
    const CMyCommandLineInfo info =
        Parse({u"-Version:2.4.0", u"-url:http://h/p.zip?a=1 b", u"-comment:new -des:/etc features", u"-cmy:Firm",
               u"-restart_exe:KVZ3", u"-des:/opt/kvz3/", u"-sha256:ABC", u"/tmp/qv_update_def_0a1b/", u"second"});
    EXPECT_EQ(U8(info.m_strVersion), "2.4.0");
    EXPECT_EQ(U8(info.m_strUrl), "http://h/p.zip?a=1 b");
    EXPECT_EQ(U8(info.m_strComment), "new -des:/etc features");  // a value can not add a switch
    EXPECT_EQ(U8(info.m_strCmy), "Firm");
    EXPECT_EQ(U8(info.m_strRestartExe), "KVZ3");
    EXPECT_EQ(U8(info.m_strDes), "/opt/kvz3/");
    EXPECT_EQ(U8(info.m_strSha256), "ABC");
    EXPECT_EQ(U8(info.m_strPositional), "/tmp/qv_update_def_0a1b/");
}

// The installation is complete here, so the silence comes from the empty command line and not from
// a file that could not be found.
TEST(UpdateStages, NoArgumentEndsSilently) {
    Recorder rec;
    TempDir dir;
    MakeInstallation(dir.path());
    CUpdateSettings::Instance().ownFolder = CString(dir.path().string() + "/");
    EXPECT_EQ(CUpdateApp::RunStage({u"/x/update"}), 0);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(rec.boxes.empty());
}

// The folder stays empty, so loading the library fails. "-first" is needed because a call with no
// argument would end quietly before that point.
TEST(UpdateStages, MissingScriptLibraryIsReported) {
    Recorder rec;
    TempDir dir;
    CUpdateSettings::Instance().ownFolder = CString(dir.path().string() + "/");
    EXPECT_NE(CUpdateApp::RunStage({u"/x/update", u"-first"}), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(U8(rec.boxes[0]), "Unable to load the script library qvslib.vrk");
}

TEST(UpdateStages, FirstStageStagesItselfAndStartsTheMainStageWithAnArgumentList) {
    Recorder rec;
    TempDir dir;
    MakeInstallation(dir.path());
    const std::string own = dir.path().string() + "/";
    CUpdateSettings::Instance().ownFolder = CString(own);
    // 64 hex digits, the length of a SHA-256 written as text.
    const std::string sha(64, 'a');
    ASSERT_EQ(CUpdateApp::RunStage({u"/x/update", u"-first", u"-lang:2", u"-version:2.4.0", u"-url:https://h/p.zip",
                                    u"-comment:updateInfo.html", CString(("-sha256:" + sha).c_str())}),
              0);
    EXPECT_TRUE(rec.boxes.empty());
    const Call* exec = rec.Find("exec");
    ASSERT_NE(exec, nullptr);
    // The stage picks its folder at run time and leaves the path in the settings, so it can be
    // read only after RunStage. The path ends in a slash, which is why parent_path comes before
    // filename below.
    const std::string stage = U8(CUpdateSettings::Instance().stageFolder);
    ASSERT_FALSE(stage.empty());
    // "<temp>qv_update_def_<4 lower-case hex digits>/", for this user alone.
    const std::string last = fs::path(stage).parent_path().filename().string();
    // 14 characters of prefix and 4 digits make 18.
    ASSERT_EQ(last.size(), 18u);
    EXPECT_EQ(last.substr(0, 14), "qv_update_def_");
    EXPECT_EQ(last.find_first_not_of("0123456789abcdef", 14), std::string::npos);
    EXPECT_LE(std::stoi(last.substr(14), nullptr, 16), 0x7fff);
    struct stat st {};
    ASSERT_EQ(::stat(stage.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const CString& f : CUpdateApp::StagedFiles()) EXPECT_EQ(ReadFile(stage + U8(f)), ReadFile(own + U8(f)));
    // The whole list is compared, order included. The program is the copy in the stage folder,
    // each switch is an element of its own, "-cmy:" is passed on though it is empty, KVZ3 is
    // filled in although the call did not name it, and "-des:" carries the folder the first stage
    // ran from.
    const diduvu::ScriptArgs expected = {stage + "update",     "-lang:2",         "-cmy:",
                                         "-version:2.4.0",      "-url:https://h/p.zip", "-comment:updateInfo.html",
                                         "-restart_exe:KVZ3",   "-des:" + own,     "-sha256:" + sha};
    EXPECT_EQ(exec->args, expected);
    // exec was swallowed, so no later stage runs that would clear this folder away.
    fs::remove_all(stage);
}

// The notes page is the one staged file that may be absent: the stage starts the next one without
// a message and simply has no copy of the page. Compare the next test, where a missing program
// file ends the stage.
TEST(UpdateStages, FirstStageGoesOnWithoutAReleaseNotesPage) {
    Recorder rec;
    TempDir dir;
    MakeInstallation(dir.path());
    fs::remove(dir.path() / "updateInfo.html");  // a release without notes
    CUpdateSettings::Instance().ownFolder = CString(dir.path().string() + "/");
    ASSERT_EQ(CUpdateApp::RunStage({u"/x/update", u"-first", u"-version:2.4.0", u"-url:http://h/p.zip", u"-comment:"}), 0);
    EXPECT_TRUE(rec.boxes.empty());
    ASSERT_NE(rec.Find("exec"), nullptr);
    const std::string stage = U8(CUpdateSettings::Instance().stageFolder);
    EXPECT_TRUE(fs::exists(stage + "update"));
    EXPECT_FALSE(fs::exists(stage + "updateInfo.html"));
    fs::remove_all(stage);
}

// When a copy fails, the stage names the file in one box, starts nothing and takes back the folder
// it had begun to fill.
TEST(UpdateStages, FirstStageWithAMissingFileReportsItAndRemovesTheStage) {
    Recorder rec;
    TempDir dir;
    MakeInstallation(dir.path());
    fs::remove(dir.path() / "update");
    CUpdateSettings::Instance().ownFolder = CString(dir.path().string() + "/");
    EXPECT_NE(CUpdateApp::RunStage({u"/x/update", u"-first", u"-version:1", u"-url:http://h/p"}), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(U8(rec.boxes[0]), "(2)Failed to copy update");
    EXPECT_EQ(rec.Find("exec"), nullptr);
    // del_path is recorded and also run, so its first argument tells which folder was meant and
    // the disk tells whether it went.
    const Call* del = rec.Find("del_path");
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(fs::exists(del->args.at(0)));
}

// The folder's name decides whether it may be deleted. The two stage folders differ only in their
// last digit, so a deletion by pattern instead of by exact path would take the sibling too.
TEST(UpdateStages, CleanStageDeletesOnlyAStageFolder) {
    Recorder rec;
    TempDir dir;
    MakeInstallation(dir.path());
    CUpdateSettings::Instance().ownFolder = CString(dir.path().string() + "/");
    const fs::path stage = dir.path() / "qv_update_def_7fff";
    const fs::path sibling = dir.path() / "qv_update_def_7ffe";
    WriteFile(stage / "config/zpsvr.ini", "x");
    WriteFile(sibling / "keep.txt", "x");
    // The stage folder handed over with a trailing separator and a stray quote.
    EXPECT_EQ(CUpdateApp::RunStage({u"/x/update", u"-clean", CString((stage.string() + "/\"").c_str())}), 0);
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_TRUE(fs::exists(sibling / "keep.txt"));
    // Any other folder is left alone.
    EXPECT_NE(CUpdateApp::RunStage({u"/x/update", u"-first", u"-clean", CString(dir.path().string().c_str())}), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "update"));
}

TEST(UpdateStages, MainStageRefusesUnsafeOrMissingParameters) {
    const std::string sha = "-sha256:" + std::string(64, 'F');
    // None of the rows has "-first" or "-clean", which leads RunStage to the main stage. Each row
    // spoils or omits one parameter and keeps the others, so a check that got lost shows up as its
    // own failing row.
    const std::vector<std::vector<std::string>> bad = {
        {"-version:2.4.0", sha, "-des:/opt/k"},                                        // no address
        {"-url:http://h/p.zip", sha, "-des:/opt/k"},                                   // no version
        {"-version:2.4.0", "-url:http://h/p.zip", "-des:/opt/k"},                      // no checksum
        {"-version:2.4.0", "-url:http://h/p.zip", "-sha256:abc", "-des:/opt/k"},       // not a checksum
        {"-version:2.4.0", "-url:file:///etc/passwd", sha, "-des:/opt/k"},             // not a web address
        {"-version:2.4.0", "-url:http://h/p.zip", sha, "-des:/opt/k", "-restart_exe:../bin/sh"},
        {"-version:2.4.0", "-url:http://h/p.zip", sha, "-des:relative"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // Made anew for each row: the box count starts at zero, and its destructor resets the
        // settings, so an address from one row can not fill the gap in the next.
        Recorder rec;
        TempDir dir;
        MakeInstallation(dir.path());
        CUpdateSettings::Instance().ownFolder = CString(dir.path().string() + "/");
        std::vector<CString> list = {u"/x/update"};
        for (const auto& a : args) list.push_back(CString(a.c_str()));
        EXPECT_NE(CUpdateApp::RunStage(list), 0);
        ASSERT_EQ(rec.boxes.size(), 1u);
        // One text serves for all the reasons. It comes in Chinese because no row passes "-lang:".
        EXPECT_EQ(U8(rec.boxes[0]), "更新参数错误,请检查软件版本及更新地址！");
        EXPECT_EQ(rec.Find("exec"), nullptr);
    }
}
