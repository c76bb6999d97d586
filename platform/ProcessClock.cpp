#include "platform/ProcessClock.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <cstdlib>

namespace platform {

namespace {
std::atomic<std::int64_t> g_mainEnteredMs{-1};
}  // namespace

void NoteMainEntered() { g_mainEnteredMs.store(MillisecondsSinceProcessStart()); }

std::int64_t MainEnteredMs() { return g_mainEnteredMs.load(); }

std::int64_t MillisecondsSinceProcessStart() {
    // Field 22 of /proc/self/stat: the start time in clock ticks after boot. The command name
    // (field 2) may hold spaces and parentheses, so the fields are counted after its last ')'.
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    // After ')' come field 3 (state) onwards; the start time is the 20th of them.
    unsigned long long start = 0;
    int field = 2;
    for (const char* s = p + 1; *s; ++s) {
        if (*s != ' ') continue;
        ++field;
        if (field == 22) {
            start = std::strtoull(s + 1, nullptr, 10);
            break;
        }
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (field != 22 || ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const std::int64_t nowMs = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const std::int64_t startMs = static_cast<std::int64_t>(start) * 1000 / ticks;
    return nowMs - startMs;
}

}  // namespace platform
