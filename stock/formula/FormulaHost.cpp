/*
 * Supplies the formula engine's default texts, period slots and log output, and holds the
 * installed host and the time-zone offset. Both are atomics, so one thread may set them while
 * another reads. Nothing here frees an installed host, so it must outlive its use.
 */
#include "FormulaHost.h"

#include <atomic>
#include <ctime>

#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"

namespace {

CNoUserFormulaHost g_default;
std::atomic<IFormulaHost*> g_host{nullptr};
std::atomic<int> g_timeZone{0};

}  // namespace

CString IFormulaHost::LoadText(int id) { return LoadTextIn(id, GetLangType()); }

CString IFormulaHost::LoadTextIn(int id, int lang) {
    // A text's languages have consecutive ids: 18436 with lang 2 loads 18438, while a lang outside
    // 0..3 loads 18436 itself.
    return CTextRes::GetInstance()->LoadStringEx(static_cast<UINT>(id + (lang >= 0 && lang <= 3 ? lang : 0)));
}

int IFormulaHost::GetLangType() { return CTextRes::GetInstance()->GetLangType(); }

CString IFormulaHost::GetAppDir() { return ::GetAppDir(); }

std::array<int, 16> IFormulaHost::GetPeriodSlots() {
    return {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15, 8, -1};
}

void IFormulaHost::WriteLog(int level, const CString& text) { WriteLogLine(level, text); }

IFormulaHost& FormulaHost() {
    IFormulaHost* h = g_host.load();
    return h ? *h : g_default;
}

void SetFormulaHost(IFormulaHost* host) { g_host.store(host); }

int GetFormulaTimeZone() { return g_timeZone.load(); }
void SetFormulaTimeZone(int hours) { g_timeZone.store(hours); }

FormulaTimeParts SplitBarTime(std::int32_t t) {
    // Widened first, because adding up to 54000 seconds near the 32-bit limit would overflow.
    std::int64_t v = t;
    const int tz = GetFormulaTimeZone();
    if (tz >= -15 && tz <= 15) v += static_cast<std::int64_t>(tz) * 3600;
    const std::time_t tt = static_cast<std::time_t>(v);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_wday, tm.tm_yday};
}
