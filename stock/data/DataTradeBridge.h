// Hands the trade store the market data it asks for (dictionary entries, quotes, the trade-server
// clock, the display time zone) through its service hooks, leaving its other hooks as they are.
#pragma once

void InstallDataTradeServices();
