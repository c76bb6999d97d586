/*
 * Answers which printers exist and which is the default, and runs the page set-up and print
 * dialogs. Each question first looks at a file-level override or hook and only then asks Qt, so a
 * value set there stays in force until it is reset. When no printer is installed, the PDF printer
 * takes the default's place and NewPdfPrinterFile picks the file it writes to.
 */
#include "platform/Printer.h"
#include "platform/detail/ControlClass.h"

#include <algorithm>

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"

namespace platform {

namespace {
std::optional<bool> g_present;
std::optional<InstalledPrinters> g_installed;
CString g_pdfFolder;
std::optional<int> g_setupAnswer;
std::function<bool(PrintChoice&)> g_printHook;
using detail::ToQ;
using detail::FromQ;
}  // namespace

InstalledPrinters GetInstalledPrinters() {
    if (g_installed) return *g_installed;
    InstalledPrinters out;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) out.names.push_back(FromQ(name));
    out.defaultName = FromQ(QPrinterInfo::defaultPrinterName());
    return out;
}

bool DefaultPrinterIsPdf() {
    if (g_present) return false;
    return GetInstalledPrinters().names.empty();
}

bool HasDefaultPrinter() {
    if (g_present) return *g_present;
    const InstalledPrinters printers = GetInstalledPrinters();
    // An empty list counts as having a default, since the PDF printer steps in; a list without a
    // default name gives false.
    return printers.names.empty() || !printers.defaultName.IsEmpty();
}

CString PdfPrinterName() { return CString(u"Print to PDF"); }

void SetDefaultPrinterOverride(std::optional<bool> present) { g_present = present; }

void SetInstalledPrintersOverride(std::optional<InstalledPrinters> printers) { g_installed = std::move(printers); }

CString PdfPrinterFolder() {
    // The override comes first, then the documents folder, then the home folder if Qt knows no
    // documents location.
    if (!g_pdfFolder.IsEmpty()) return g_pdfFolder;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return FromQ(folder);
}

void SetPdfPrinterFolderOverride(const CString& folder) { g_pdfFolder = folder; }

CString NewPdfPrinterFile(const CString& title) {
    // A title may hold anything: what a file name cannot hold becomes "_".
    QString base = ToQ(title).trimmed();
    for (QChar& c : base)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    // A title that is blank or only dots for a folder would make a poor name, so "print" is used.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) base = QStringLiteral("print");
    const QDir folder(ToQ(PdfPrinterFolder()));
    // A fresh account may have no documents folder yet.
    folder.mkpath(QStringLiteral("."));
    QString path = folder.filePath(base + QStringLiteral(".pdf"));
    // Counts up from 2 while the name is taken: "a/b" gives "a_b.pdf", then "a_b (2).pdf".
    for (int n = 2; QFileInfo::exists(path) && n < 10000; ++n) path = folder.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return FromQ(path);
}

void SetPrinterSetupHook(std::optional<int> answer) { g_setupAnswer = answer; }

int RunPrinterSetupDialog(HWND owner) {
    if (g_setupAnswer) return *g_setupAnswer;
    if (IsHeadless()) return IDCANCEL;
    QPrinter printer;
    QPageSetupDialog dlg(&printer, detail::WidgetOf(owner));
    return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void SetPrintDialogHook(std::function<bool(PrintChoice&)> hook) { g_printHook = std::move(hook); }

// The choice is both input and output: it presets the dialog, and cancelling leaves it unchanged.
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
    // Cleared when a real printer was picked, because PrintJob::Start prefers any PDF path over
    // the printer.
    choice.pdfPath = printer.outputFormat() == QPrinter::PdfFormat ? FromQ(printer.outputFileName()) : CString();
    choice.copies = std::max(1, printer.copyCount());
    return true;
}

}  // namespace platform
