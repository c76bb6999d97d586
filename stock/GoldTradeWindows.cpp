// The trade facade's window operations: the account menu and the test for trade windows.
#include "GoldTrade.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "core/ClientConfig.h"
#include "lang/TextRes.h"
#include "platform/Dialog.h"
#include "views/PaneManager.h"
#include "core/ClientConfig.h"
#include "web/BehaviorStats.h"
#include "web/DomainUpdateMgr.h"

void CGoldTrade::OpenWebMenu(const CString& text) {
    static const struct {
        const char16_t* text;
        int code;
    } kPages[] = {{u"存款", 100}, {u"取款", 200}, {u"更改密码", 300}, {u"更改个人资料", 400}, {u"客户中心", 500}};
    CGoldTraderDlg* trader = GetTraderDlg();
    for (const auto& p : kPages)
        if (text == CString(p.text)) {
            if (trader) trader->OpenWebPage(p.code);
            return;
        }
    // The online service: its client address, and the usage event of a consultation begun.
    if (text == CString(u"在线客服")) {
        CDomainUpdateMgr::GetInstance()->OpenClientUrl(URL_ONLINE_SERVICE);
        CBehaviorStats::GetInstance()->SendEvent("Advisory", "Begin", "Live800", "");
    }
}

bool CGoldTrade::IsTradeWindow(const CWnd* wnd) {
    if (!wnd) return false;
    // The pane manager floats the trade pane in a window of its own, which counts with it.
    if (CPaneManager* dock = CPaneManager::GetInstance(); dock && wnd->GetSafeHwnd() &&
                                                          wnd->GetSafeHwnd() == dock->GetFloatWnd().GetSafeHwnd())
        return true;
    return dynamic_cast<const CDialog*>(wnd) || dynamic_cast<const CDlgIndent*>(wnd) ||
           dynamic_cast<const CDlgIndentTop*>(wnd) || dynamic_cast<const CPaneManager*>(wnd);
}

void CGoldTrade::ChangeLanguage(int language) {
    // The trade module's own language code, in both places it is kept, then every trade window.
    FollowLanguage(language);
    CClientConfig::GetInstance()->ApplyLanguageUrlMode(language);
    if (CGoldTraderDlg* trader = GetTraderDlg(); trader && trader->GetSafeHwnd()) trader->SetWindowText(LANG_TEXT(7148));
    if (auto* host = m_pWindows ? dynamic_cast<CTradeWindowHost*>(m_pWindows) : &m_defaultWindows) host->ChangeLanguage();
}
