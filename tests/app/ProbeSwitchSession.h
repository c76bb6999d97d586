// "--switch-session FILE": an account switch and the session after it. Once the demo account's
// lists show (and its My Board once it has products), "demo.account" and "demo.board" (My Board's
// product ids, comma-separated) are noted and the person switches to the real account through the
// title bar's account menu. Once the real account's lists show (and its board), "real.account",
// "real.board", "real.loginbox" (the login window's account box), "real.logindemo" and
// "switch.tip" (1 when the network tip showed at any time during the switch) are noted and FILE.up
// is written; the test then forces the account out. Once the login window is back with a tip,
// "relogin.box" (its account box) and "relogin.demo" are noted and its login button is clicked;
// once the main window shows the lists again, "again.account" and "again.board" are noted, FILE is
// written and the program leaves through its Exit command.
// A stage that never comes ends the run after three minutes with "stuck=STAGE".
#pragma once

#include <string>

void StartSwitchSessionProbe(const std::string& report);
