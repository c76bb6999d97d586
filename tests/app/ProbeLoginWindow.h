// "--login-window FILE": the windows of a start as the X server holds them (the probe runs on an X
// server). Each is noted once it is on the screen, with the keys PREFIX.kind (its window type:
// normal, dialog, utility, ... or none), PREFIX.above (the window its WM_TRANSIENT_FOR names: none,
// main or other), PREFIX.taskbar (0 when its _NET_WM_STATE keeps it off a taskbar), PREFIX.icon
// (the size of its largest _NET_WM_ICON picture, "0x0" when none) and PREFIX.iconcolours (the
// distinct colours that picture shows).
//
// "login": the login window while the demo account's login is under way (a slow broker keeps it
// so), with "login.running" 1 when it still was as the window was read. "mini": the mini window,
// once the main window has shown and its title bar's mini-mode box is clicked. "relogin": the login
// window brought back by the re-login a break asks the main window for (the first-start settings
// are left as they are on the way). The program then leaves
// through its Exit command. A stage that never comes ends the run after three minutes with
// "stuck=STAGE".
#pragma once

#include <string>

void StartLoginWindowProbe(const std::string& report);
