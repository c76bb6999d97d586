// "--report-switch FILE": F3 then an account switch at once. Once the demo account's lists show,
// F3 is typed into the main window and, in the same moment, the title bar's account menu switches
// to the real account. From then on every change of the report window is noted in FILE.progress
// ("t.N=MS vis=.. pend=.. outage=.. acct=.." lines: whether it shows, whether it waits for its
// page to show, the note it shows (0 none, 1 failed, 2 late), the account of the statement it
// shows). FILE gets "real.account" (the account the switch logged into), "report.account" (the
// account of the statement shown), "report.visible", "report.note" (the note's first line, when
// one shows) once the report window shows the real account's statement or a note, and the
// program leaves through its Exit command. A stage that never comes ends the run after three
// minutes with "stuck=STAGE".
#pragma once

#include <string>

void StartReportSwitchProbe(const std::string& report);
