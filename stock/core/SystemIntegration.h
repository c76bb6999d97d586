// Start at logon as the configuration asks, and the price rounding helpers.
#pragma once

#include "platform/CString.h"

// At start-up: when the configuration's run-at-logon switch is on, makes the autostart entry named
// after the run-at-logon name (the program's file name when none is configured) start this
// program. Nothing is removed when it is off; that is the settings dialog's business.
void ApplyAutoRunSetting();

// The value printed with the given number of decimals and read back.
float RoundFloat(int digits, float value);
// Both values rounded; 1 when a is above b by more than 10^-(digits+1), -1 when below, else 0.
int CompareRounded(int digits, double a, double b);
