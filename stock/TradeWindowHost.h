// The trade windows as the program has them so far: the message dialogs are the program's own
// once the main window is up; the order dialogs, the close and stop-loss windows and the trade
// pane join in as they are built (until then their requests are logged).
#pragma once

#include "Gold/GoldTrader/TradeWindows.h"

class CTradeWindowHost : public ITradeWindows {
public:
    int ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) override;
    // The service domains' web index in the desktop's browser, when there is one.
    void OpenServiceUrl() override;
};
