// The printers of the desktop: whether a default printer is installed, and its set-up dialog.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/CString.h"

#include "platform/WinUser.h"

namespace platform {

// Whether printing has a default printer: the desktop's default one or, on a desktop with no
// printer installed at all, the PDF printer (as Windows offers its own print-to-PDF printer).
// False when printers are installed but none is the default.
bool HasDefaultPrinter();
// Whether the PDF printer stands in for the default one (jobs for the default printer go to a
// PDF file).
bool DefaultPrinterIsPdf();
// The name the PDF printer goes by.
CString PdfPrinterName();
// Tests decide whether a default printer exists; nullopt asks the desktop again.
void SetDefaultPrinterOverride(std::optional<bool> present);
// Tests stand in for the desktop's printers: the installed names and the default one (empty:
// none); nullopt asks the desktop again.
struct InstalledPrinters {
    std::vector<CString> names;
    CString defaultName;
};
void SetInstalledPrintersOverride(std::optional<InstalledPrinters> printers);
// The desktop's printers (or the tests' stand-in).
InstalledPrinters GetInstalledPrinters();
// Where the PDF printer writes files (the user's documents folder); tests point it elsewhere.
CString PdfPrinterFolder();
void SetPdfPrinterFolderOverride(const CString& folder);
// A file name for the PDF printer not yet taken in its folder, named after the document.
CString NewPdfPrinterFile(const CString& title);
// The printer set-up dialog, modal; IDOK or IDCANCEL. Without a window system it is not shown.
int RunPrinterSetupDialog(HWND owner);
// Tests see the dialog's request instead of a dialog.
void SetPrinterSetupHook(std::optional<int> answer);

// What the print dialog chose: a printer by name (empty: the default one) or, when pdfPath is set,
// a PDF file; and the number of copies.
struct PrintChoice {
    CString printer;
    CString pdfPath;
    int copies = 1;
};
// The print dialog (printer, copies), modal; true when the user chose to print. Without a window
// system the hook answers in its place (nothing is printed without one).
bool RunPrintDialog(HWND owner, PrintChoice& choice);
void SetPrintDialogHook(std::function<bool(PrintChoice&)> hook);

}  // namespace platform
