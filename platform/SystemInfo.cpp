/*
 * Reads the kernel version, a readable system name and a network adapter's hardware address from
 * the system, anew on each call.
 */
#include "platform/SystemInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <QString>
#include <QSysInfo>
#include <cstdio>

namespace platform {

bool GetSystemVersion(int* major, int* minor) {
    int ma = 0, mi = 0;
    utsname u{};
    const bool ok = uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &ma, &mi) == 2;
    // sscanf may have filled in the major number before it failed, so both are cleared: a release
    // of "6" gives 0 and 0.
    if (!ok) ma = mi = 0;
    if (major) *major = ma;
    if (minor) *minor = mi;
    return ok;
}

CString GetSystemVersionText() {
    const QString text = QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelVersion();
    return CString(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

CString GetMacAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return CString();
    CString out;
    for (const ifaddrs* a = list; a && out.IsEmpty(); a = a->ifa_next) {
        // getifaddrs may list an adapter once per address family, and ifa_addr may be null; only
        // AF_PACKET entries carry the hardware address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen != 6) continue;
        const unsigned char* m = ll->sll_addr;
        // The OR is zero only if all six bytes are.
        if ((m[0] | m[1] | m[2] | m[3] | m[4] | m[5]) == 0) continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        // A filled out ends the loop by its condition, not by a return, so the list is still freed
        // below.
        out = CString(buf);
    }
    freeifaddrs(list);
    return out;
}

}  // namespace platform
