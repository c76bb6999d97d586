// The trace log: one text file per day under <program folder>/log/, written by WriteLog from any
// thread. A line is written only when its level is not above the process-wide threshold.
#pragma once

#include <atomic>

#include "platform/CString.h"

enum LogLevel {
    LOG_LEVEL_EVENT = 1,    // start-up steps, state changes
    LOG_LEVEL_WARNING = 2,  // errors and anomalies
    LOG_LEVEL_REQUEST = 3,  // trading requests, connections, gateway commands
    LOG_LEVEL_DETAIL = 4,   // keep-alive, connection and login errors
    LOG_LEVEL_UPDATE = 5,   // every received update
};

// Local wall-clock time of a log line.
struct TraceLogTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Threshold: 0 at load (nothing written), 1 from the first start-up line, then the configured
// client_loglevel from the login on.
void SetLogLevel(int threshold);
namespace tracelog {
extern std::atomic<int> g_threshold;  // SetLogLevel's
}
// Asked before every line the feed thread might write: read in place, not through a call.
inline int GetLogLevel() { return tracelog::g_threshold.load(std::memory_order_relaxed); }

// Sets the log path to <program folder>/log/<name>; false (path unchanged) for a null name or one
// without "." or with a folder part.
bool SetLogFileName(const char16_t* name);
CString GetLogFilePath();

// The day's file name "%d-%d-%d.txt" (no leading zeros) and the line prefix
// "[level] [0xpid:0xtid] [Y-MM-DD hh:mm:ss mmm] ".
CString MakeLogFileName(const TraceLogTime& t);
CString MakeLogPrefix(int level, DWORD pid, DWORD tid, const TraceLogTime& t);
TraceLogTime CurrentLogTime();
// Replaces the clock of the log lines (tests); null restores the local clock.
void SetTraceLogClock(TraceLogTime (*clock)());

// Masks what must never reach a log: the query values of URLs and the values of password and
// token keys.
CString MaskSecretsForLog(const CString& text);

// Writes one finished line (the text is not treated as a format).
void WriteLogLine(int level, const CString& message);

// A refusal line: written at most once a minute per kind (a short fixed text), saying how many of
// its kind were left out since the last one.
void WriteLogLimited(int level, const char* kind, const CString& message);

// The message is a Windows-style wide format: callers logging free text double every "%".
template <class... Args>
void WriteLog(int level, const char16_t* format, const Args&... args) {
    if (level > GetLogLevel() || !format) return;
    CString message;
    message.Format(format, args...);
    WriteLogLine(level, message);
}

template <class... Args>
void WriteLogLimitedF(int level, const char* kind, const char16_t* format, const Args&... args) {
    if (!format) return;
    CString message;
    message.Format(format, args...);
    WriteLogLimited(level, kind, message);
}
