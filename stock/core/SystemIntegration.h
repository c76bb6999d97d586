// Start at logon as the configuration asks, and the price rounding helpers.
#pragma once

#include "platform/CString.h"

// The run-at-logon name: key autorun_name of section system in config/syssetting.ini, else key
// main-title of section TEXT in config/zpclt.ini, else the program's file name.
CString GetAutoRunName();
// Key autorun of section system in config/syssetting.ini (default 0).
bool IsAutoRun();

// At start-up: when run at logon is on, makes the autostart entry start this program. Nothing is
// removed when it is off; that is the settings dialog's business.
void ApplyAutoRunSetting();

// The value printed with the given number of decimals and read back.
float RoundFloat(int digits, float value);
// Both values rounded; 1 when a is above b by more than 10^-(digits+1), -1 when below, else 0.
int CompareRounded(int digits, double a, double b);
