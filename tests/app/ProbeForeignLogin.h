// "--foreign-login FILE": a login as another account that fails after a session has ended, then a
// quit. Once the first account's lists show, FILE.up gets "account" (the logged-in account); the
// test then ends the session (the broker forces the account out). Once the login window is back
// with a tip, the broker's real account and a wrong password are put into it and its login button
// is clicked; once that login has ended with a tip of its own, FILE gets "foreign.tip", "foreign.db"
// (the account whose settings database is open then) and the program is closed from the login
// window's close button, as a user quits there. A stage that never comes ends the run after three
// minutes with "stuck=STAGE".
#pragma once

#include <string>

void StartForeignLoginProbe(const std::string& report);
