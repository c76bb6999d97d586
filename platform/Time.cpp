/*
 * Takes calendar time from NowMs, which tests can override, and breaks it down with localtime_r or
 * gmtime_r; FromTm and FormatTm turn the result into SYSTEMTIME or text. Tick counts and Sleep use
 * the real clocks and do not follow the override.
 */
#include "platform/Time.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex g_nowMutex;
std::function<std::int64_t()> g_now;

SYSTEMTIME FromTm(const std::tm& tm, int ms) {
    SYSTEMTIME st{};
    // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

CString FormatTm(const std::tm& tm, LPCWSTR pattern) {
    if (!pattern) return CString();
    const CStringA fmt(pattern);
    if (fmt.IsEmpty()) return CString();
    char buf[512];
    // strftime answers 0 when the text does not fit, and leaves the buffer undefined. Passing n as
    // the length then gives an empty string without reading it.
    const std::size_t n = std::strftime(buf, sizeof buf, fmt.GetString(), &tm);
    return CString(CStringA(buf, static_cast<int>(n)));
}

}  // namespace

namespace platform {

void SetNowOverride(std::function<std::int64_t()> nowMs) {
    std::lock_guard<std::mutex> lock(g_nowMutex);
    g_now = std::move(nowMs);
}

std::int64_t NowMs() {
    {
        std::lock_guard<std::mutex> lock(g_nowMutex);
        // The override runs under the lock, which is not recursive, so it must not call NowMs or
        // SetNowOverride itself.
        if (g_now) return g_now();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace platform

void GetLocalTime(SYSTEMTIME* st) {
    if (!st) return;
    const std::int64_t ms = platform::NowMs();
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    *st = FromTm(tm, static_cast<int>(ms % 1000));
}

void GetSystemTime(SYSTEMTIME* st) {
    if (!st) return;
    const std::int64_t ms = platform::NowMs();
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    *st = FromTm(tm, static_cast<int>(ms % 1000));
}

ULONGLONG GetTickCount64() {
    using namespace std::chrono;
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keeps the low 32 bits, which start again from 0 about every 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

CTime::CTime(int year, int month, int day, int hour, int min, int sec, int dst) {
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 61) {
        t_ = 0;
        return;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // With -1 mktime works out itself whether summer time applies on that date.
    tm.tm_isdst = dst;
    const std::time_t t = std::mktime(&tm);
    // mktime reports failure as -1, which is turned into the same 0 as an out-of-range field.
    t_ = t == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(t);
}

CTime::CTime(const SYSTEMTIME& st, int dst) : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst) {}

// The division drops the milliseconds, as CTime holds whole seconds.
CTime CTime::GetCurrentTime() { return CTime(platform::NowMs() / 1000); }

std::tm CTime::Local() const {
    const std::time_t t = static_cast<std::time_t>(t_);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::tm CTime::GetGmtTm() const {
    const std::time_t t = static_cast<std::time_t>(t_);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    // CTime has no fraction of a second to give, so the milliseconds are 0.
    st = FromTm(Local(), 0);
    return true;
}

CString CTime::Format(LPCWSTR pattern) const { return FormatTm(Local(), pattern); }

CString CTime::FormatGmt(LPCWSTR pattern) const { return FormatTm(GetGmtTm(), pattern); }
