/*
 * Sets up the program's start at logon when the configuration asks for it, and rounds and compares
 * prices by way of their decimal text.
 */
#include "core/SystemIntegration.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Config.h"
#include "platform/DesktopIntegration.h"

void ApplyAutoRunSetting() {
    CConfig* config = CConfig::GetInstance();
    if (!config->IsAutoRun()) return;
    CString name = config->GetAutoRunName();
    if (name.IsEmpty()) {
        const CString program = platform::ProgramPath();
        // ReverseFind gives -1 when there is no slash, and adding 1 then keeps the whole text.
        name = program.Mid(program.ReverseFind(u'/') + 1);
    }
    // The startup shortcut is only the fallback for when SetRunValue reports failure.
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
    // The tolerance is a tenth of the last kept digit and absorbs float noise. With digits = 2 it
    // is 0.001: 1.24 against 1.23 gives 1, while 1.234 and 1.231 both round to 1.23 and give 0.
    const float t = static_cast<float>(std::pow(10.0, -(digits + 1)));
    if (d > t) return 1;
    if (d < -t) return -1;
    return 0;
}
