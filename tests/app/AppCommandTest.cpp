// The application's own commands, on the application object in this process.
#include <gtest/gtest.h>

#include "VelmoraApp.h"
#include "core/LangPublic.h"
#include "dlg/DlgMessage.h"
#include "platform/MessageQueue.h"
#include "platform/Printer.h"

TEST(AppCommands, PrinterSetUpWithoutADefaultPrinterSaysSoAndStops) {
    if (!platform::DefaultPrinterName().IsEmpty()) GTEST_SKIP() << "this machine has a default printer";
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
    CDlgMessage::SetShowHook(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, LoadLangString(18828));
    EXPECT_FALSE(shown.IsEmpty());
    // Commands the application does not own route on.
    EXPECT_FALSE(app.OnCmdMsg(32771, CN_COMMAND, nullptr, nullptr));
}
