// The updater program. Each run is one stage, chosen by its command line:
//   first stage  (-first), run from the installation folder: copies the updater into a new private
//                stage folder and starts that copy with the installation folder as -des;
//   main stage   (neither), run from the stage folder: shows the update window, then starts the
//                installation folder's updater with -clean;
//   clean stage  (-clean <stage folder>), run from the installation folder: deletes the stage.
// Every program is started with an argument list; see UpdateCommandLine() for the lines.
#pragma once

#include <vector>

#include "platform/WinApp.h"

class CMyCommandLineInfo;

class CUpdateApp : public CWinApp {
public:
    // Runs the stage of the process's command line and answers FALSE, so the process ends.
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Runs the stage for this argument list (args[0] the program); the exit code of the run.
    static int RunStage(const std::vector<CString>& args);

    // The folder of the running program, with a trailing '/'.
    static CString GetModuleFolder();
    // Task 2 installs (answering the failure text, empty on success), task 3 restarts the main
    // program; other numbers answer an empty text.
    static CString DoTask(int task);
    static CString InstallUpdate();
    static void RestartProgram();
    // The release-notes page of the own folder, written from the command line when missing.
    static CString EnsureUpdateInfoPage();

    // The files the first stage copies into the stage folder, relative to the own folder.
    static const std::vector<CString>& StagedFiles();

private:
    static int RunFirstStage(const CMyCommandLineInfo& info);
    static int RunMainStage(const CMyCommandLineInfo& info);
    static int RunCleanStage(const CMyCommandLineInfo& info);
};
