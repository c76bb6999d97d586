#include "TradeWindowHost.h"

#include "dlg/SkinMessageBox.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

int CTradeWindowHost::ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) {
    // Without a visible main window nobody could answer a modal dialog: the request is logged.
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd() || !main->IsWindowVisible())
        return ITradeWindows::ShowMessage(text, caption, type, systemBox);
    if (systemBox) return ::MessageBoxW(main->GetSafeHwnd(), text.GetString(), caption.GetString(), type);
    if (caption.IsEmpty()) return SkinMessageBox(text.GetString(), type, main->GetSafeHwnd());
    return SkinMessageBoxEx(text.GetString(), caption.GetString(), type);
}
