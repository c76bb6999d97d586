#include "platform/Printer.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Headless.h"
#include "platform/detail/WndWidget.h"

namespace platform {

namespace {
std::optional<bool> g_present;
std::optional<int> g_setupAnswer;
}  // namespace

bool HasDefaultPrinter() {
    if (g_present) return *g_present;
    return !QPrinterInfo::defaultPrinter().isNull();
}

void SetDefaultPrinterOverride(std::optional<bool> present) { g_present = present; }

void SetPrinterSetupHook(std::optional<int> answer) { g_setupAnswer = answer; }

int RunPrinterSetupDialog(HWND owner) {
    if (g_setupAnswer) return *g_setupAnswer;
    if (IsHeadless()) return IDCANCEL;
    QPrinter printer;
    QPageSetupDialog dlg(&printer, detail::WidgetOf(owner));
    return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace platform
