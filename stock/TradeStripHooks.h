// The trade strip of the tick view reaches the trade module through these calls.
#pragma once

// Installs the order window, the one-click order and the disclaimer as the trade strip's actions,
// and the order window as the price ladder's.
void InstallTradeStripActions();
