// Recognises each acknowledgement command by its code and hands what it carries to the
// session window's handlers.
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "outside/zpconnect/AckCmd.h"

void CGoldTraderDlg::DispatchCmd(kvz3::CAckCmd* cmd) {
    if (!cmd) return;
    switch (cmd->GetCmdCode()) {
    case kvz3::CMD_KEEPALIVE_ACK:
        OnKeepAliveAnswer(0, 0);
        break;
    default:
        break;  // codes without a handling are only destroyed
    }
}
