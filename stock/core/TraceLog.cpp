/*
 * Builds a log line, masks secrets in it and appends it to the log file. WriteLogLine drops lines
 * above the threshold and hands the rest to WriteLogLineAtAnyLevel, which opens, writes and closes
 * the file under the lock that SetLogFileName also takes. WriteLogLimited first counts the message
 * under its kind, then takes one of these two ways by level. No line reaches the disk until
 * SetLogFileName has set a path, so that call must come first.
 */
#include "core/TraceLog.h"

#include "platform/LogLimiter.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/MyAutoLock.h"
#include "core/MyCriticalSection.h"
#include "platform/AppDir.h"


namespace {

// Beyond this the line is written with its prefix only.
constexpr int kMaxMessageChars = 204800;

// Null selects the system clock in CurrentLogTime. Atomic, since one thread may swap the clock
// while another stamps a line.
std::atomic<TraceLogTime (*)()> g_clock{nullptr};

// The lock covers the path and also the whole append, so that lines of several threads do not mix.
struct LogState {
    CMyCriticalSection lock;
    CString path;
};

LogState& State() {
    static LogState* state = new LogState;  // never destroyed: loggers may run during exit
    return *state;
}

bool IsKeyChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// "&" and "#" must stay in this set: MaskSecretsForLog relies on them to step from one query pair
// to the next and to stop at the fragment.
bool IsValueEnd(char16_t c) {
    return c == u'&' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'"' || c == u'\'' ||
           c == u',' || c == u';' || c == u'#' || c == u'<' || c == u'>';
}

bool IsSecretKey(std::u16string key) {
    for (auto& c : key)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    static const char16_t* const kKeys[] = {u"pwd", u"password", u"passwd", u"pass", u"token", u"secret", u"sid"};
    for (const auto* k : kKeys)
        if (key == k) return true;
    return false;
}

// Masks the value that starts at s[i]; returns the index after the mask.
std::size_t MaskValue(std::u16string& s, std::size_t i) {
    std::size_t e = i;
    while (e < s.size() && !IsValueEnd(s[e])) ++e;
    // An empty value stays empty. The mask has a fixed width, so it does not show how long the
    // value was: "a=12345&b" with i = 2 becomes "a=***&b" and 5, the index of "&", is returned.
    if (e > i) s.replace(i, e - i, u"***");
    return i + (e > i ? 3 : 0);
}

}  // namespace

std::atomic<int> tracelog::g_threshold{0};

void SetLogLevel(int threshold) { tracelog::g_threshold.store(threshold, std::memory_order_relaxed); }

bool SetLogFileName(const char16_t* name) {
    if (!name) return false;
    const CString file(name);
    if (file.Find(u'.') < 0 || file.Find(u'/') >= 0 || file.Find(u'\\') >= 0) return false;
    auto& st = State();
    CMyAutoLock guard(st.lock);
    // The folder is not created here; while it is missing, fopen fails and lines are dropped.
    st.path = GetAppDir() + u"log/" + file;
    return true;
}

CString GetLogFilePath() {
    auto& st = State();
    CMyAutoLock guard(st.lock);
    return st.path;
}

CString MakeLogFileName(const TraceLogTime& t) {
    CString s;
    s.Format(u"%d-%d-%d.txt", t.year, t.month, t.day);
    return s;
}

CString MakeLogPrefix(int level, DWORD pid, DWORD tid, const TraceLogTime& t) {
    CString s;
    s.Format(u"[%d] [0x%x:0x%x] [%d-%02d-%02d %02d:%02d:%02d %03d] ", level, pid, tid, t.year, t.month, t.day,
             t.hour, t.minute, t.second, t.millisecond);
    return s;
}

TraceLogTime CurrentLogTime() {
    if (auto clock = g_clock.load()) return clock();
    // One reading feeds both the seconds and the milliseconds, so that they belong to the same
    // instant.
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    TraceLogTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

void SetTraceLogClock(TraceLogTime (*clock)()) { g_clock.store(clock); }

CString MaskSecretsForLog(const CString& text) {
    std::u16string s = text.str();
    // Query values of every URL.
    for (std::size_t p = s.find(u"://"); p != std::u16string::npos; p = s.find(u"://", p + 3)) {
        std::size_t q = p + 3;
        while (q < s.size() && s[q] != u'?' && !IsValueEnd(s[q])) ++q;
        if (q >= s.size() || s[q] != u'?') continue;
        std::size_t i = q + 1;
        while (i < s.size() && s[i] != u'#' && !(IsValueEnd(s[i]) && s[i] != u'&')) {
            std::size_t k = i;
            while (k < s.size() && s[k] != u'=' && !IsValueEnd(s[k])) ++k;
            if (k < s.size() && s[k] == u'=') {
                i = MaskValue(s, k + 1);
            } else {
                i = MaskValue(s, i);  // a bare or encrypted query
            }
            if (i < s.size() && s[i] == u'&') ++i;
            else break;
        }
    }
    // key=value and "key":"value" of password and token keys anywhere else.
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A word is tested only from its first character, so the tail of a longer word is not
        // taken for a key.
        if (!IsKeyChar(s[i]) || (i > 0 && IsKeyChar(s[i - 1]))) continue;
        std::size_t e = i;
        while (e < s.size() && IsKeyChar(s[e])) ++e;
        if (!IsSecretKey(s.substr(i, e - i))) {
            i = e;
            continue;
        }
        // In "pwd": "abc" the key is followed by its closing quote and perhaps blanks; both are
        // passed before ":" or "=" is looked for.
        std::size_t v = e;
        if (v < s.size() && s[v] == u'"') ++v;
        while (v < s.size() && s[v] == u' ') ++v;
        if (v >= s.size() || (s[v] != u'=' && s[v] != u':')) {
            i = e;
            continue;
        }
        ++v;
        while (v < s.size() && s[v] == u' ') ++v;
        if (v < s.size() && s[v] == u'"') {
            std::size_t close = s.find(u'"', v + 1);
            // Without a closing quote the rest of the text is masked.
            if (close == std::u16string::npos) close = s.size();
            if (close > v + 1) s.replace(v + 1, close - v - 1, u"***");
            i = v + 4;
        } else {
            i = MaskValue(s, v);
        }
    }
    return CString(std::move(s));
}

namespace {
// The line written, its level aside.
void WriteLogLineAtAnyLevel(int level, const CString& message) {
    auto& st = State();
    CMyAutoLock guard(st.lock);
    if (st.path.IsEmpty()) return;
    // Opened and closed for each line, so a new path takes effect with the next line.
    FILE* f = std::fopen(CStringA(st.path).GetString(), "a");
    if (!f) return;  // missing log folder or no access: the trace is best effort
    CString line = MakeLogPrefix(level, static_cast<DWORD>(getpid()), static_cast<DWORD>(syscall(SYS_gettid)),
                                 CurrentLogTime());
    if (message.GetLength() <= kMaxMessageChars) line += MaskSecretsForLog(message);
    line += u'\n';
    // The length must come from the converted text: one UTF-16 character can take several bytes.
    const CStringA bytes(line);
    std::fwrite(bytes.GetString(), 1, static_cast<std::size_t>(bytes.GetLength()), f);
    std::fclose(f);
}
}  // namespace

void WriteLogLimited(int level, const char* kind, const CString& message) {
    // The kind is counted whatever the level, so that the count stays true when the level rises.
    if (!kind) return;
    std::uint64_t left = 0;
    if (!platform::LogLimiter::Refusals().Allow(kind, left)) return;
    // A warning or worse is written whatever the level set: the limit keeps it from flooding the
    // log, and a refusal nobody can see helps nobody.
    auto write = level <= LOG_LEVEL_WARNING ? &WriteLogLineAtAnyLevel : &WriteLogLine;
    if (left == 0) return write(level, message);
    CString line;
    // Capped before the cast, as a 64-bit count may not fit the int that "%d" expects.
    line.Format(u"%s (%d more like it left out)", message.GetString(), static_cast<int>(std::min<std::uint64_t>(left, 1000000000)));
    write(level, line);
}

void WriteLogLine(int level, const CString& message) {
    // Tested again here because callers can come directly, without WriteLog's check.
    if (level > GetLogLevel()) return;
    WriteLogLineAtAnyLevel(level, message);
}

