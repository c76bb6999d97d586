#include "platform/Printer.h"
#include "platform/detail/ControlClass.h"

#include <algorithm>

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"

namespace platform {

namespace {
std::optional<bool> g_present;
std::optional<int> g_setupAnswer;
std::function<bool(PrintChoice&)> g_printHook;
using detail::ToQ;
using detail::FromQ;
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

void SetPrintDialogHook(std::function<bool(PrintChoice&)> hook) { g_printHook = std::move(hook); }

bool RunPrintDialog(HWND owner, PrintChoice& choice) {
    if (g_printHook) return g_printHook(choice);
    if (IsHeadless() || !IsUiThread()) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!choice.printer.IsEmpty()) printer.setPrinterName(ToQ(choice.printer));
    if (!choice.pdfPath.IsEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(ToQ(choice.pdfPath));
    }
    printer.setCopyCount(std::max(1, choice.copies));
    QWidget* parent = detail::WidgetOf(owner) ? detail::WidgetOf(owner)->window() : nullptr;
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (!detail::RunModal(dlg)) return false;
    choice.printer = FromQ(printer.printerName());
    choice.pdfPath = printer.outputFormat() == QPrinter::PdfFormat ? FromQ(printer.outputFileName()) : CString();
    choice.copies = std::max(1, printer.copyCount());
    return true;
}

}  // namespace platform
