// Time in the Windows/MFC shapes the program uses: SYSTEMTIME, tick counts, CTime and CTimeSpan.
// CTime holds seconds since 1970 (64-bit) and breaks down in local time, like MFC.
#pragma once

#include <ctime>
#include <functional>

#include "platform/CString.h"
#include "platform/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME keeps its Windows layout");

void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);
// Milliseconds since an arbitrary start (monotonic); the 32-bit one wraps like Windows'.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
void Sleep(DWORD ms);

namespace platform {

// Tests fix "now" (seconds and milliseconds since 1970, UTC); an empty function restores the clock.
void SetNowOverride(std::function<std::int64_t()> nowMs);
std::int64_t NowMs();

}  // namespace platform

class CTimeSpan {
public:
    CTimeSpan() = default;
    explicit CTimeSpan(std::int64_t seconds) : s_(seconds) {}
    CTimeSpan(LONG days, int hours, int mins, int secs)
        : s_(((static_cast<std::int64_t>(days) * 24 + hours) * 60 + mins) * 60 + secs) {}
    std::int64_t GetTotalSeconds() const { return s_; }
    std::int64_t GetTotalMinutes() const { return s_ / 60; }
    std::int64_t GetTotalHours() const { return s_ / 3600; }
    std::int64_t GetDays() const { return s_ / 86400; }
    int GetHours() const { return static_cast<int>((s_ / 3600) % 24); }
    int GetMinutes() const { return static_cast<int>((s_ / 60) % 60); }
    int GetSeconds() const { return static_cast<int>(s_ % 60); }
    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(s_ + o.s_); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(s_ - o.s_); }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    std::int64_t s_ = 0;
};

class CTime {
public:
    CTime() = default;
    CTime(std::int64_t t) : t_(t) {}  // NOLINT: MFC converts from __time64_t implicitly
    // Local date and time; an impossible date gives 0 (the MFC "invalid" time) instead of asserting.
    CTime(int year, int month, int day, int hour, int min, int sec, int dst = -1);
    explicit CTime(const SYSTEMTIME& st, int dst = -1);

    static CTime GetCurrentTime();

    std::int64_t GetTime() const { return t_; }
    int GetYear() const { return Local().tm_year + 1900; }
    int GetMonth() const { return Local().tm_mon + 1; }
    int GetDay() const { return Local().tm_mday; }
    int GetHour() const { return Local().tm_hour; }
    int GetMinute() const { return Local().tm_min; }
    int GetSecond() const { return Local().tm_sec; }
    int GetDayOfWeek() const { return Local().tm_wday + 1; }  // 1 = Sunday, as MFC
    bool GetAsSystemTime(SYSTEMTIME& st) const;
    std::tm GetLocalTm() const { return Local(); }
    std::tm GetGmtTm() const;

    // strftime patterns (%Y-%m-%d %H:%M:%S …) in local time or UTC.
    CString Format(LPCWSTR pattern) const;
    CString FormatGmt(LPCWSTR pattern) const;

    CTime operator+(CTimeSpan s) const { return CTime(t_ + s.GetTotalSeconds()); }
    CTime operator-(CTimeSpan s) const { return CTime(t_ - s.GetTotalSeconds()); }
    CTimeSpan operator-(CTime o) const { return CTimeSpan(t_ - o.t_); }
    CTime& operator+=(CTimeSpan s) {
        t_ += s.GetTotalSeconds();
        return *this;
    }
    CTime& operator-=(CTimeSpan s) {
        t_ -= s.GetTotalSeconds();
        return *this;
    }
    auto operator<=>(const CTime&) const = default;

private:
    std::tm Local() const;
    std::int64_t t_ = 0;
};
