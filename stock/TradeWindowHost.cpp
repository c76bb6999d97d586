#include "TradeWindowHost.h"

#include "core/TraceLog.h"
#include "dlg/SkinMessageBox.h"
#include "platform/OpenLink.h"
#include "web/DomainUpdateMgr.h"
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

void CTradeWindowHost::OpenServiceUrl() {
    const CString url = CDomainUpdateMgr::GetInstance()->GetWebIndexUrl();
    if (url.IsEmpty()) return;
    // Only web addresses reach the browser.
    if (!platform::OpenWebLink(url)) WriteLog(LOG_LEVEL_WARNING, u"OpenServiceUrl: not a web address");
}
