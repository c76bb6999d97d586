#include "VelmoraLoginHost.h"

#include "GoldTrade.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "VelmoraApp.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/MarketData.h"
#include "platform/MessageQueue.h"

CVelmoraLoginHost::CVelmoraLoginHost() = default;

CVelmoraLoginHost::~CVelmoraLoginHost() { Uninstall(); }

bool CVelmoraLoginHost::Install() {
    if (!GetSafeHwnd() && !CreateEx(0, u"KvzLoginHost", u"", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0)) return false;
    ILoginHost::Set(this);
    return true;
}

void CVelmoraLoginHost::Uninstall() {
    if (ILoginHost::Get() == this) ILoginHost::Set(nullptr);
    StopQuoteFlush();
    if (GetSafeHwnd()) DestroyWindow();
}

void CVelmoraLoginHost::StartTrade(HWND notify, const CString& account, const CString& password, int connect) {
    CGoldTrade* trade = CGoldTrade::GetInstance();
    trade->SetHooks(&m_hooks);
    m_hooks.ForgetRequests();
    trade->Start(notify, 0, account, password, GetMainFrame(), connect);
}

void CVelmoraLoginHost::PrepareTradeSession(bool demo) {
    CGoldTrade* trade = CGoldTrade::GetInstance();
    trade->SetEnvironmentText(demo ? u"Demo" : u"Real");
    // A session window of an earlier login follows the environment of this one.
    if (CGoldTraderDlg* dlg = trade->GetTraderDlg()) dlg->SetServerFile(CConfig::GetInstance()->GetEnvServerIni());
    trade->InitSession();
}

void CVelmoraLoginHost::ResetTrade() { CGoldTrade::GetInstance()->Reset(); }

void CVelmoraLoginHost::RestartTradeLogin() {
    CGoldTraderDlg* dlg = CGoldTrade::GetInstance()->GetTraderDlg();
    if (!dlg) return;
    dlg->Reset();
    dlg->LoadServerList();
    ::PostMessage(dlg->GetSafeHwnd(), WM_TRADE_CONNECT, 0, 0);
}

void CVelmoraLoginHost::OnTradeConnectState(int state) {
    if (state == 0) m_hooks.ForgetRequests();
    if (state == 2) m_hooks.RequestMissingQuotes();
}

void CVelmoraLoginHost::OnDictionaryComplete() {
    m_hooks.RequestMissingQuotes();
    StartQuoteFlush();
}

int CVelmoraLoginHost::InitOtherInformation() {
    CVelmoraApp* app = GetVelmoraApp();
    return app ? app->InitOtherInformation() : 0;
}

void CVelmoraLoginHost::StartQuoteFlush() {
    if (m_bFlushing || !GetSafeHwnd()) return;
    m_bFlushing = true;
    SetTimer(kFlushTimer, kFlushMs);
}

void CVelmoraLoginHost::StopQuoteFlush() {
    if (!m_bFlushing) return;
    m_bFlushing = false;
    if (GetSafeHwnd()) KillTimer(kFlushTimer);
}

void CVelmoraLoginHost::Flush() {
    CMarketData& market = CData::GetInstance()->GetMarketData();
    market.FlushChanges();
    if (m_bQuotesLogged) return;
    const std::size_t count = market.GetQuoteCount();
    if (count == 0) return;
    m_bQuotesLogged = true;
    GENERAL_LOG("[app] quotes received: " + std::to_string(count) + " products");
    WriteLog(LOG_LEVEL_EVENT, u"quotes received: %d products", static_cast<int>(count));
}

void CVelmoraLoginHost::OnTimer(UINT_PTR id) {
    if (id == kFlushTimer) {
        Flush();
        return;
    }
    CWnd::OnTimer(id);
}
