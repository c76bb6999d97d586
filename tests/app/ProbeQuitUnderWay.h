// A mode of the program probe (AppProbe.cpp): a quit while the web service's replies are still
// on their way.
#pragma once

#include <string>

// Starts the mode once the program is up (FILE: where its facts go); byMenu: the probe quits
// through System > Quit itself, else the test ends the program from outside.
void StartQuitUnderWay(const std::string& report, bool byMenu);
