// What the program reports about the system it runs on.
#pragma once

#include "platform/CString.h"

namespace platform {

// Kernel release major and minor ("6.1.0-18-amd64" gives 6 and 1); false and 0.0 when unknown.
bool GetSystemVersion(int* major, int* minor);

// The distribution's name and version with the kernel ("Debian GNU/Linux 12 (bookworm), 6.1.0").
CString GetSystemVersionText();

// The hardware address of the first network adapter that has one (loopback and all-zero
// addresses passed over), as "%02X-%02X-%02X-%02X-%02X-%02X"; empty when none can be read.
CString GetMacAddress();

}  // namespace platform
