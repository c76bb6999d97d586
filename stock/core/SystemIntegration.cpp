#include "core/SystemIntegration.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/AppDir.h"
#include "platform/DesktopIntegration.h"
#include "platform/Profile.h"

namespace {

CString ReadIni(const CString& file, const char16_t* section, const char16_t* key) {
    char16_t buf[260] = {};
    GetPrivateProfileStringW(section, key, u"", buf, 260, file);
    return CString(buf);
}

}  // namespace

// These read the files directly until the configuration store serves them.
CString GetAutoRunName() {
    CString name = ReadIni(GetAppDir() + u"config/syssetting.ini", u"system", u"autorun_name");
    if (name.IsEmpty()) name = ReadIni(GetAppDir() + u"config/zpclt.ini", u"TEXT", u"main-title");
    if (name.IsEmpty()) {
        const CString program = platform::ProgramPath();
        name = program.Mid(program.ReverseFind(u'/') + 1);
    }
    return name;
}

bool IsAutoRun() {
    return GetPrivateProfileIntW(u"system", u"autorun", 0, GetAppDir() + u"config/syssetting.ini") != 0;
}

void ApplyAutoRunSetting() {
    if (!IsAutoRun()) return;
    const CString name = GetAutoRunName();
    if (!SetRunValue(name)) CreateStartupShortcut(name);
}

float RoundFloat(int digits, float value) {
    if (digits < 0) digits = 0;
    if (digits > 15) digits = 15;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(value));
    return std::strtof(buf, nullptr);
}

int CompareRounded(int digits, double a, double b) {
    const float d = RoundFloat(digits, static_cast<float>(a)) - RoundFloat(digits, static_cast<float>(b));
    const float t = static_cast<float>(std::pow(10.0, -(digits + 1)));
    if (d > t) return 1;
    if (d < -t) return -1;
    return 0;
}
