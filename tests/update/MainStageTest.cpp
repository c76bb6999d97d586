// The main stage from its command line to the clean stage: the window is driven as a person
// would (Upgrade, then Restart), the package comes from a loopback server; and the real program
// run as the clean stage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "ChildProcess.h"
#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "core/HttpTestServer.h"
#include "outside/diduvu/ScriptRuntime.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "update/DlgUpdate.h"
#include "update/DownloadJob.h"
#include "update/UpdateApp.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSettings.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

// Presses the window's buttons by their messages when it reaches the step for them.
class Operator : public CWnd {
public:
    // The counters also act as latches. The presses are posted, so the step may still be the same
    // at the next tick, and without them a second press could be queued.
    int upgrades = 0, restarts = 0;
    void OnTimer(UINT_PTR) override {
        // Ticks may come before the update window exists or after it has gone; the cast then gives
        // null and the tick is skipped.
        auto* dlg = dynamic_cast<CDlgUpdate*>(CWnd::FromHandle(GetUpdateWindow()));
        if (!dlg) return;
        if (dlg->m_nStep == 1 && upgrades == 0) {
            ++upgrades;
            dlg->PostMessage(WM_UPD_UPGRADE);
        } else if (dlg->m_nStep == 3 && restarts == 0) {
            ++restarts;
            dlg->PostMessage(WM_UPD_RESTART);
        }
    }
};

}  // namespace

// The hooks, the settings and the download pause are shared by the whole process, so the test sets
// them up before the stage runs and puts them back before its first check, where a failed ASSERT
// could leave early.
TEST(MainStage, UpgradesInstallsRestartsAndHandsOverToTheCleanStage) {
    TempDir dir;
    const fs::path install = dir.path() / "install", stage = dir.path() / "qv_update_def_0001";
    const fs::path marker = dir.path() / "restarted.txt";
    WriteFile(install / "config/zpsvr.ini", "[Version]\nMajor=3\nMinor=0\nThirdVer=0\n");
    WriteFile(install / "KVZ3", "old");
    WriteFile(stage / "qvslib.vrk", "diDuvu script library 1\n");
    // The new program is a shell script that writes its argument count to the marker file, which
    // proves both that it was started and how. It is packed with mode 0100755 because it must be
    // executable after installation.
    const std::string newProgram = "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n";
    ASSERT_TRUE(MakeZip(dir.Utf8("p.zip"),
                        {{"KVZ3", newProgram, 0100755}, {"config/zpsvr.ini", "[Version]\nMajor=2\nMinor=4\nThirdVer=0\n"}}));
    const std::string package = ReadFile(dir.path() / "p.zip");
    HttpTestServer server([&](const TestHttpRequest&) { return HttpTestServer::Reply(200, package); }, false);

    std::mutex mutex;
    std::vector<diduvu::ScriptArgs> execs;
    // Calls to exec are recorded and answered with true, so the test can inspect the hand-over to
    // the clean stage. The hook refers to local variables and must be removed before they go out
    // of scope.
    diduvu::SetScriptHook([&](const std::string& name, const diduvu::ScriptArgs& args) {
        if (name != "exec") return false;
        std::lock_guard lock(mutex);
        execs.push_back(args);
        return true;
    });
    std::vector<CString> boxes;
    // Answering IDOK at once keeps an unexpected message box from waiting for a person; its text
    // is kept so that the check for no boxes fails instead.
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    SetDownloadJobPause(0);
    CUpdateSettings::Instance().Reset();
    CUpdateSettings::Instance().ownFolder = CString(stage.string() + "/");

    Operator op;
    ASSERT_TRUE(op.CreateEx(0, u"KvzOperator", u"", WS_POPUP, CRect(0, 0, 5, 5), nullptr, 0));
    // The timer must be running before RunStage, which does not return until the stage is over;
    // the button presses happen from within that call.
    op.SetTimer(1, 30);
    // The first argument is the program path, as in argv. The destination ends in a slash, yet the
    // hand-over checked below has a single slash before "update". The hash is taken from the very
    // bytes the server sends.
    const int rc = CUpdateApp::RunStage(
        {u"/x/update", u"-lang:2", u"-cmy:", u"-version:2.4.0", CString(("-url:" + server.Url("/p.zip")).c_str()),
         u"-comment:updateInfo.html", u"-restart_exe:KVZ3", CString(("-des:" + install.string() + "/").c_str()),
         CString(("-sha256:" + Sha256(package)).c_str())});
    op.DestroyWindow();
    // Workers are waited for while the hooks are still in place, so a late call is still recorded
    // and none meets a hook that is being taken away.
    platform::WaitForWorkerThreads(10000);
    diduvu::SetScriptHook(nullptr);
    platform::SetMessageBoxHook(nullptr);
    SetDownloadJobPause(1000);
    CUpdateSettings::Instance().Reset();

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(op.upgrades, 1);
    EXPECT_EQ(op.restarts, 1);
    EXPECT_EQ(ReadFile(install / "KVZ3"), newProgram);
    EXPECT_EQ(ReadFile(install / "config/zpsvr.ini"), "[Version]\nMajor=2\nMinor=4\nThirdVer=0\n");
    // The page the window showed was written into the stage folder from the command line.
    EXPECT_NE(ReadFile(stage / "updateInfo.html").find("2.4.0"), std::string::npos);
    // The new main program was started without arguments...
    for (int i = 0; i < 100 && ReadFile(marker).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(marker), "0\n");
    // ...and the installation's updater is asked to remove the stage folder.
    ASSERT_EQ(execs.size(), 1u);
    // The stage folder is passed on with its trailing slash, just as ownFolder was set above.
    const diduvu::ScriptArgs expected = {install.string() + "/update", "-clean", stage.string() + "/"};
    EXPECT_EQ(execs[0], expected);
}

TEST(UpdateProgram, RunsAsTheCleanStageAndWithoutArguments) {
    TempDir dir;
    const fs::path stage = dir.path() / "qv_update_def_1a2b";
    WriteFile(stage / "update", "staged copy");
    // Started without arguments, the program has to end by itself with code 0. The offscreen
    // platform lets Qt run without a display.
    ChildProcess silent({KVZ3_UPDATE_PROGRAM}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(silent.Wait(30000));
    EXPECT_EQ(silent.ExitCode(), 0);
    ChildProcess clean({KVZ3_UPDATE_PROGRAM, "-clean", stage.string() + "/"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(clean.Wait(30000));
    EXPECT_EQ(clean.ExitCode(), 0);
    EXPECT_FALSE(fs::exists(stage));
    // Cleaning removes the stage folder with its contents but must stop there and leave the
    // parent.
    EXPECT_TRUE(fs::exists(dir.path()));
}
