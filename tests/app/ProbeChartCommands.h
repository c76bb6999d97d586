// A mode of the program probe (AppProbe.cpp): the chart commands Delete Indicator and Reverse
// Indicator chosen from the page chart's menu in both skins.
#pragma once

#include <string>

// Starts the mode once the program is up (FILE: where its facts go).
void StartChartCommands(const std::string& report);
