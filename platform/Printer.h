// The printers of the desktop: whether a default printer is installed, and its set-up dialog.
#pragma once

#include <functional>
#include <optional>

#include "platform/CString.h"

#include "platform/WinUser.h"

namespace platform {

bool HasDefaultPrinter();
// Tests decide whether a default printer exists; nullopt asks the desktop again.
void SetDefaultPrinterOverride(std::optional<bool> present);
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
