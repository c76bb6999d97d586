// The application's own commands, on the application object in this process.
#include <gtest/gtest.h>

#include "VelmoraApp.h"
#include "core/LangPublic.h"
#include "dlg/DlgMessage.h"
#include "platform/MessageQueue.h"
#include "platform/Printer.h"

TEST(AppCommands, PrinterSetUpWithoutADefaultPrinterSaysSoAndStops) {
    platform::SetDefaultPrinterOverride(false);
    platform::SetPrinterSetupHook(IDOK);
    CVelmoraApp app;
    CString shown;
    int dialogs = 0;
    CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
        ++dialogs;
        shown = dlg.m_strText;
        dlg.EndDialog(IDOK);
    });
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP, CN_COMMAND, nullptr, nullptr));
    platform::PumpPending();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, LoadLangString(18828));
    EXPECT_FALSE(shown.IsEmpty());

    // With a printer: no message, the set-up dialog's turn.
    platform::SetDefaultPrinterOverride(true);
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(dialogs, 1);
    CDlgMessage::SetShowHook(nullptr);
    platform::SetDefaultPrinterOverride(std::nullopt);
    platform::SetPrinterSetupHook(std::nullopt);
    // Commands the application does not own route on.
    EXPECT_FALSE(app.OnCmdMsg(32771, CN_COMMAND, nullptr, nullptr));
}
