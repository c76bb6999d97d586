#include "platform/Printer.h"

#include <QPrinterInfo>
#include <QString>

namespace platform {

CString DefaultPrinterName() {
    const QString name = QPrinterInfo::defaultPrinterName();
    return CString(std::u16string(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())));
}

}  // namespace platform
