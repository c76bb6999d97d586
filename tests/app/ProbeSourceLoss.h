// "--source-loss FILE": the market server loses its data source while the link stays up. Once the
// main window shows the account's lists and the market feed is logged in with its source, FILE.up
// is written; the test then has the broker lose the source. Once the loss is told
// ("lost=1"), the probe waits for the source to be back on a market link, gold's quotes seconds newer than the
// last the lost source gave ("back=1", with "lamp",
// the status bar's connection lamp, and "market", the market state), writes FILE and leaves
// through the Exit command. A source that does not come back within ninety seconds is noted as
// "back=0".
#pragma once

#include <string>

void StartSourceLossProbe(const std::string& report);
