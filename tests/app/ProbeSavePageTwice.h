// A mode of the program probe (AppProbe.cpp): Save Page asked for twice.
#pragma once

#include <string>

// Starts the mode once the program is up (FILE: where its facts go).
void StartSavePageTwice(const std::string& report);
