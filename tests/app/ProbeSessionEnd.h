// "--session-end FILE": a session ended from outside while it runs. Once the account's lists show,
// FILE.up gets "account" (the logged-in account); the test then ends the session (the broker
// forces the account out or goes away). Once the login window is back with a tip and the notices
// queued by then have been handled, FILE gets "tip" (the login window's tip), "lang", "frame" (1
// while the main window still shows) and "disclaimer" (1 while the login disclaimer shows), and
// the program leaves through its Exit command.
//
// With "--hold-disclaimer" as well, the login disclaimer is left unanswered: FILE.up is written
// once it shows over the first login (the main window not yet shown). After the session has
// ended as above, the login button of the login window is clicked; once that login is over
// (the disclaimer or the main window shows), "again.disclaimer" and "again.frame" are noted,
// the disclaimer (if shown) is agreed to with its button, and once the main window shows
// "agreed.frame" is noted before FILE is written.
// With "--hold-first-start" instead, the first-start settings dialog is left open over the first
// login: FILE.up is written while it is, the disclaimer is left unanswered, and FILE gets
// "firststart.result" (what the dialog returned) besides the facts above.
// With "--trade-first", once the lists show, gold's 0.1 lot is bought as a one-click order, and
// FILE.up is written once the status bar's notice tells of it; FILE.up and FILE get the status
// bar's notice ("notice").
// A stage that never comes ends the run after three minutes with "stuck=STAGE".
#pragma once

#include <string>

void StartSessionEndProbe(const std::string& report, bool holdDisclaimer, bool holdFirstStart);
void SessionEndProbeTradesFirst();
// While true, the probe's usual agreement to the disclaimer stays away.
bool SessionEndProbeHoldsDisclaimer();
