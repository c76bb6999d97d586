// A mode of the program probe (AppProbe.cpp): the web requests of a login, a report and an
// account switch, for a test that looks at what the broker's web service received.
#pragma once

#include <string>

// Starts the mode once the program is up (FILE: where its facts go).
void StartStoredCookies(const std::string& report);
