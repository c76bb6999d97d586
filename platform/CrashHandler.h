// The crash handler: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) it writes a report
// folder <report folder>/<date>-<time>-<pid>/ readable by the user alone, with crash.txt (signal,
// fault address, program and version, the faulting thread's stack from the signal's context with
// each frame's module, offset and function symbol, then file and line by addr2line when the
// system has it) and copies of the attached files, then restarts
// the program with its restart arguments when it had run long enough, and lets the signal end the
// process. Nothing is sent anywhere.
#pragma once

#include <vector>

#include "platform/CString.h"

namespace platform {

struct CrashAttachment {
    CString path;         // copied when it exists at the time of the crash
    CString description;  // listed in crash.txt
};

struct CrashHandlerConfig {
    CString appName;
    CString appVersion;
    CString reportFolder;                   // created when missing
    std::vector<CrashAttachment> attachments;
    CString restartProgram;                 // empty: no restart
    std::vector<CString> restartArgs;       // e.g. "/restart"
    int restartTimeoutSeconds = 1;          // a process that crashes sooner is not restarted
};

class CrashHandler {
public:
    // Installs the handlers (replacing an earlier installation); false, with the reason in *error,
    // when they cannot be set. A report folder that cannot be made or written does not stop them
    // (a crash still restarts the program): *noReports then gets the folder and the system's
    // reason, and no report is written.
    static bool Install(const CrashHandlerConfig& config, CString* error = nullptr, CString* noReports = nullptr);
    static void Uninstall();
    static bool IsInstalled();
    // Adds a file to the next report (for files named after the installation).
    static bool AddFile(const CString& path, const CString& description);
};

}  // namespace platform
