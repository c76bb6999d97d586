// crash_probe REPORTDIR ATTACHMENT MODE [MARKER]
// Installs the crash handler with ATTACHMENT and a restart of itself with "/restart", waits a
// moment when MODE ends in "-late" (so the restart is allowed), then crashes: MODE "segv", "abort",
// "segv-late", or "segv-turn": installed just before the monotonic clock's second turns and
// crashed just after it, a few milliseconds later; "deep": a null read two named calls down;
// "nowhere": a call to an address that is no code, two named calls down. Started with "/restart" it only writes MARKER ("restarted") and ends.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/CrashHandler.h"
#include "platform/DesktopIntegration.h"

namespace {
volatile int* g_null = nullptr;

// A real invalid read, not one the sanitizers would stop first.
__attribute__((no_sanitize("address", "undefined"), noinline)) int ReadNull() { return *g_null; }

// Named callers, so a report can be checked for the whole chain down to the fault.
using Jump = int (*)();
volatile std::uintptr_t g_noCode = 0x10;
__attribute__((no_sanitize("address", "undefined"), noinline)) int ProbeCallsNowhere() {
    // A call into no code, as through a freed object's function table.
    const auto target = reinterpret_cast<Jump>(g_noCode);
    return target() + 1;
}
__attribute__((noinline)) int ProbeInnerLevel(bool nowhere) { return (nowhere ? ProbeCallsNowhere() : ReadNull()) + 1; }
__attribute__((noinline)) int ProbeOuterLevel(bool nowhere) { return ProbeInnerLevel(nowhere) + 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "/restart") == 0) {
        const char* marker = std::getenv("KVZ3_CRASH_MARKER");
        if (marker) std::ofstream(marker) << "restarted";
        return 0;
    }
    if (argc < 4) return 2;
    platform::CrashHandlerConfig config;
    config.appName = u"crash_probe";
    config.appVersion = u"version：1.2.3";
    config.reportFolder = CString(argv[1]);
    config.attachments.push_back({CString(argv[2]), CString(u"日志文件1")});
    config.attachments.push_back({CString(std::string(argv[2]) + ".absent"), CString(u"日志文件2")});
    config.restartProgram = platform::ProgramPath();
    config.restartArgs = {CString(u"/restart")};
    const std::string mode = argv[3];
    if (mode == "segv-turn") {
        timespec now{};
        do clock_gettime(CLOCK_MONOTONIC, &now);
        while (now.tv_nsec < 985000000L);
        if (!platform::CrashHandler::Install(config)) return 3;
        const time_t second = now.tv_sec;
        do clock_gettime(CLOCK_MONOTONIC, &now);
        while (now.tv_sec == second);
        return ReadNull();
    }
    if (!platform::CrashHandler::Install(config)) return 3;
    if (mode.size() > 5 && mode.substr(mode.size() - 5) == "-late") sleep(2);
    if (mode == "deep") return ProbeOuterLevel(false);
    if (mode == "nowhere") return ProbeOuterLevel(true);
    if (mode.rfind("segv", 0) == 0) return ReadNull();
    if (mode == "abort") std::abort();
    return 4;
}
