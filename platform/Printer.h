// The system's printers, as the print commands ask for them.
#pragma once

#include "platform/CString.h"

namespace platform {

// The default printer's name; empty when the system has none.
CString DefaultPrinterName();

}  // namespace platform
