/*
 * Opens the printer setup dialog if a default printer exists, first starting the timer of an
 * optional logo window.
 */
#include "PrinterSetup.h"

#include <algorithm>
#include <cmath>

#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/Printer.h"
#include "platform/Wnd.h"

int LogoAnimationStart(int bottom) {
    // A bottom of 805 gives -sqrt(1600) = -40; the clamp keeps the root's argument from going
    // negative, so 5 or less gives 0.
    return -static_cast<int>(std::sqrt(2.0 * std::max(bottom - 5, 0)));
}

bool OnFilePrintSetup(CWnd* logoWindow, int* logoStart) {
    if (!platform::HasDefaultPrinter()) {
        SkinMessageBox(LANG_TEXT(18828).GetString(), 0, nullptr);
        return false;
    }
    if (logoWindow && logoWindow->GetSafeHwnd()) {
        CRect rc;
        logoWindow->GetWindowRect(&rc);
        if (logoStart) *logoStart = LogoAnimationStart(rc.bottom);
        logoWindow->SetTimer(100, 20);
    }
    platform::RunPrinterSetupDialog(logoWindow ? logoWindow->GetSafeHwnd() : nullptr);
    return true;
}
