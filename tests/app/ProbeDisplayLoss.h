// "--display-loss STAGE FILE": the display going away under a running program.
// Stage 1: once the page's chart shows its history, the chart steps to its next period; once that
// period's bars show, FILE gets "period" (the period button's caption) and the program runs on
// until something ends it (the test ends its X server).
// Stage 2: once the page's chart shows its history, FILE gets "period" as the start shows it, and
// the program leaves through its Exit command.
// A stage that never comes ends the run after three minutes with "stuck=1".
#pragma once

#include <string>

void StartDisplayLossProbe(int stage, const std::string& report);
