// The question asked before the program quits ("是否退出平台"): OK quits (1), Cancel stays (2).
// It is the message dialog with the quit question, caption and the OK/Cancel buttons, so tests
// answer it through the message dialog's hook.
#pragma once

#include "dlg/DlgMessage.h"

class CExitMarket : public CDlgMessage {
public:
    explicit CExitMarket(CWnd* parent);
    static bool IsExitQuestion(const CDlgMessage& dlg);
};
