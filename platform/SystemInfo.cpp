#include "platform/SystemInfo.h"

#include <sys/utsname.h>

#include <QString>
#include <QSysInfo>
#include <cstdio>

namespace platform {

bool GetSystemVersion(int* major, int* minor) {
    int ma = 0, mi = 0;
    utsname u{};
    const bool ok = uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &ma, &mi) == 2;
    if (!ok) ma = mi = 0;
    if (major) *major = ma;
    if (minor) *minor = mi;
    return ok;
}

CString GetSystemVersionText() {
    const QString text = QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelVersion();
    return CString(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace platform
