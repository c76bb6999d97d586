// Tells the user about the files and stored records the program found damaged or could not use
// (platform/DamagedFiles.h): one message for all of them, shown once the login has done its work,
// from the window queue rather than inside whatever handler found the damage.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/DamagedFiles.h"

class CDamagedFileNotices {
public:
    // Routes the log lines to the trace log and starts listening for notes (program start).
    static void Install();
    static void Uninstall();
    // The login has finished its work: the notes found so far, and every later one, are told.
    static void SessionReady();
    // The main window has come up: notes held back until it shows are told now.
    static void MainWindowShown();
    // Tells what is waiting at once (the program is leaving: the writes of its last state), once
    // the session was ready.
    static void ShowNow();
    // The message for these notes in the interface language.
    static CString MessageText(const std::vector<platform::DamagedNote>& notes);

private:
    static void PostShow();
    static void ShowWaiting();
};
