#include "TradeSessionHooks.h"

#include "dlg/DlgMiniMode.h"
#include "MainFrm.h"
#include "VelmoraApp.h"

#include "web/BehaviorStats.h"
#include "web/NewPopDlg.h"
#include "web/WebNoticeMgr.h"
#include "web/WebPageDlg1.h"
#include "web/WxPic.h"

#include "DamagedFileNotices.h"
#include "GoldTrade.h"
#include "TradeWindowHost.h"
#include "ZPStatusBar.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "data/DataBase.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWebServices.h"
#include "dlg/LoginWndHolder.h"
#include "web/PortfolioSync.h"
#include "dlg/RenYiZhouqi.h"
#include "dlg/SkinMessageBox.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "platform/MessageQueue.h"
#include "web/DomainUpdateMgr.h"
#include "platform/ProcessClock.h"
#include "views/KLineView.h"

void CTradeSessionHooks::ShowReLoginDialog(const CString& reason) { ::ShowReLoginDialog(reason); }

void CTradeSessionHooks::AfterLogin() {
    if (CMainFrame* frame = GetMainFrame()) frame->OnTradeLoginInfo();
    GENERAL_LOG("[main] trading lists loaded");
    WriteLog(LOG_LEVEL_EVENT, u"trade session ready");
    SignOnWebServices();
    // Files found damaged or unusable during the login are told now, from the window queue.
    CDamagedFileNotices::SessionReady();
}

void CTradeSessionHooks::SignOnWebServices() {
    // The notices of the message service and the web session its channel logs in with, once per
    // login of an account; a real account's picture (the pictures of the account before go).
    if (CGoldTraderDlg* dlg = m_dlg ? m_dlg() : nullptr) dlg->RefreshWebPages();
    CWxPic::StartForLogin(!CConfig::GetInstance()->m_bDemo);
}

void CTradeSessionHooks::InitDataHub() {
    CData::GetInstance()->Init();
    // The product list arrived or changed: the status bar's notice names its product anew.
    if (g_pZPStatusBar && g_pZPStatusBar->GetSafeHwnd()) g_pZPStatusBar->RefreshNoticeNames();
    // Rows handed over before the product list (a login again after the broker came back) were
    // named by their codes: they are written again with the products' names.
    if (CDlgIndent* panel = WindowHost()->Panel(); panel && panel->GetSafeHwnd()) panel->RefillFromStore();
}

CString CTradeSessionHooks::ServiceHost(const CString& host, int channel) {
    CDomainUpdateMgr* domains = CDomainUpdateMgr::GetInstance();
    return channel == 0 ? domains->ReplaceTradeDomain(host) : domains->ReplaceDomain(host);
}

void CTradeSessionHooks::UpdateTradeQuotes(std::int32_t) { RequestMissingQuotes(); }

int CTradeSessionHooks::RequestMissingQuotes() {
    CGoldTraderDlg* dlg = m_dlg ? m_dlg() : nullptr;
    if (!dlg || !CTradeData::IsDictionaryReceived()) return 0;
    CMarketData& market = CData::GetInstance()->GetMarketData();
    CDataInterface* di = CDataInterface::GetInstance();
    int asked = 0;
    for (std::int32_t id : dlg->GetTradedProductIds()) {
        di->AddSubscription(id);
        if (market.HasQuote(id) || m_requested.count(id)) continue;
        QuoteRecord rec{};
        QuoteRequestBlock req;
        req.newRequestId = CDataInterface::NextRequestId();
        if (!market.GetOneMarket(id, &rec, &req, true)) {
            WriteLog(LOG_LEVEL_WARNING, u"OnDataUpdate: get one market error codeid=%d", id);
            continue;
        }
        m_requested.insert(id);
        ++asked;
    }
    di->SendSubscription(true);
    return asked;
}

void CTradeSessionHooks::ShowPushNotice(const PushNotice& notice, const CString& caption) {
    WriteLog(LOG_LEVEL_DETAIL, u"%s: [%d] %s", caption.GetString(), notice.dataId, notice.updateTime.GetString());
    // A closed pop-up is reported to the session window, which lets it go.
    if (CGoldTraderDlg* dlg = m_dlg ? m_dlg() : nullptr) SetNoticePopupOwner(dlg->GetSafeHwnd());
    ShowPushNoticePopup(notice);
}

void CTradeSessionHooks::ClosePushNotice(HWND popup) { CloseNoticePopup(popup); }

void CTradeSessionHooks::SwitchMiniMode(bool on) {
    // The mini window's switch puts the trade windows above the others (MiniModeHost).
    ShowMiniMode(on);
}

bool CTradeSessionHooks::IsMessageCentreVisible() {
    const CWebNoticeMgr* mgr = CWebNoticeMgr::GetInstance();
    return mgr && mgr->IsNoticeWindowVisible();
}

int CTradeSessionHooks::ShowMessage(const CString& text, UINT type, const CString& caption) {
    return caption.IsEmpty() ? SkinMessageBox(text.GetString(), type) : SkinMessageBoxEx(text.GetString(), caption.GetString(), type);
}

void CTradeSessionHooks::OnEnvironmentChanged(const CString& env) { CGoldTrade::GetInstance()->SetEnvironmentText(env); }

void CTradeSessionHooks::SetProgramLogin(const CString& account, const CString& password) {
    m_strLoginAccount = account;
    m_strLoginPassword = password;
    // The login window holds the account the switch logs in with: a re-login offers it, not the
    // account left. Its remembered account is the login's business (saved at a completed login).
    if (CLoginWndHolder* holder = CLoginWndHolder::GetInstance(); holder && holder->HasLoginDlg())
        holder->GetLoginDlg()->TakeSwitchedLogin(account, password, CConfig::GetInstance()->m_bDemo ? TRUE : FALSE);
}

void CTradeSessionHooks::RestartTradeLink() {
    ForgetRequests();
    if (m_restart) {
        m_restart(m_strLoginAccount, m_strLoginPassword);
    } else {
        WriteLog(LOG_LEVEL_EVENT, u"trade link restart: no login window");
    }
    for (int i = 0; i < m_strLoginPassword.GetLength(); ++i) m_strLoginPassword.SetAt(i, u'\0');
    m_strLoginPassword.Empty();
}


void CTradeSessionHooks::ApplyAccountDisplayModes() {
    // The new account's saved theme, chart mode and colour mode replace the old account's; an
    // account that saved none keeps the theme and chart mode on screen, with red rising.
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    int theme = habit->m_nTheme, chartMode = habit->m_nChartMode, colorMode = 0;
    if (habit->HasSavedChartMode()) habit->ReadDefaultMode(&theme, &chartMode, &colorMode);
    habit->SetChartMode(chartMode);
    habit->SetTheme(theme);
    habit->SetUpDownColorMode(colorMode);
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSafeHwnd()) {
        frame->ApplyTheme();
        if (frame->IsWindowVisible()) frame->ApplyChartMode();
    }
    habit->LoadFxsmNoShowAgain();
    CConfig::GetInstance()->LoadUserSettings();
    CRenYiZhouqi::LoadAccountCounts();
}

void CTradeSessionHooks::ClearTradeEventTexts() {
    if (g_pZPStatusBar && g_pZPStatusBar->GetSafeHwnd()) g_pZPStatusBar->ClearNotice();
    if (CWebPageDlg1* centre = CWebNoticeMgr::MessageCentre(); centre && centre->GetSafeHwnd()) centre->ForgetAccount();
}

void CTradeSessionHooks::LeaveAccount() {
    // A drawing left half-made belongs to nobody after the switch: it is dropped, not finished
    // on the next account's charts or kept in the page of the account left.
    CKLineView::CancelDrawingEverywhere();
    if (CVelmoraApp* app = GetVelmoraApp()) app->KeepPageOfLeavingAccount();
    // Edits of My Board still owed go up under the session of the account they belong to.
    CPortfolioSync::GetInstance()->UploadIfDue();
    // The web session is the account left's: the message channel must not log the next account
    // in with it, nor its pages ask with it.
    CConfig* config = CConfig::GetInstance();
    config->SetWebSid(CString(), 0);
    config->SetWebValues(CString(), CString(), 0);
}

void CTradeSessionHooks::OnAccountSwitched() {
    // The session goes on as the new account: its re-login is not another account's first login.
    if (ILoginHost* login = ILoginHost::Get(); login && login->IsLoggedIn()) login->SetLoggedIn();
    ApplyAccountDisplayModes();
    // The new account's saved lists are in: My Board is built from its own portfolio.
    if (ILoginWebServices* web = ILoginWebServices::Get()) web->OnLoginCompleted();
    // The new account's own pages, with its charts' lines and indicators.
    if (CVelmoraApp* app = GetVelmoraApp()) app->OpenPageOfNewAccount();
    // Its web session (the message channel's login and the notices) and its picture.
    SignOnWebServices();
    // Everything that shows the account or its settings is made again for the new one.
    if (CMainFrame* frame = GetMainFrame()) {
        frame->OnTradeLoginInfo();  // toolbar, account button, status bar's time zone
        if (frame->GetSafeHwnd()) {
            ::PostMessageW(frame->GetSafeHwnd(), WM_DATA_UPDATE, DU_LANGUAGE, 0);
            if (frame->m_wndView.GetSafeHwnd()) {
                frame->m_wndView.RefreshMenuBar();
                frame->m_wndView.RefreshPaneLists();
                frame->m_wndView.Invalidate(FALSE);
            }
        }
    }
    CConfig::GetInstance()->LoadHotKeys();
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance(); mini && mini->GetSafeHwnd()) {
        mini->NotifySwitchAccount();
        mini->SendMessage(WM_DATA_UPDATE, 13, 0);
    }
    if (CTradeWindowHost* host = WindowHost()) {
        if (CDlgIndent* panel = host->Panel(); panel && panel->GetSafeHwnd()) panel->ApplyTradeMode();
        host->OnAccountSwitched();
    }
    RefreshChartTradeLines();
    GENERAL_LOG("[main] account switched, trading lists loaded");
    RequestMissingQuotes();
}

void CTradeSessionHooks::OnTradeLoginNotify(WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
    case TLN_STATUS_TEXT:
    case TLN_STATUS_FAILURE: {
        auto text = platform::TakePayload<CString>(lParam);
        if (text && !text->IsEmpty()) WriteLog(LOG_LEVEL_EVENT, u"trade login: %s", text->GetString());
        break;
    }
    case TLN_SESSION_COMPLETE:
        WriteLog(LOG_LEVEL_EVENT, u"trade login complete, %lld ms after the process started",
                     static_cast<long long>(platform::MillisecondsSinceProcessStart()));
        RequestMissingQuotes();
        RefreshChartTradeLines();
        break;
    case TLN_CONNECT_STATE:
        CState::GetInstance()->SetTradeNetState(static_cast<int>(lParam));
        if (lParam == 0) ForgetRequests();
        break;
    default:
        break;
    }
}

void CTradeSessionHooks::SendUsageEvent(const char* category, const char* action, const char* value) {
    CBehaviorStats::GetInstance()->SendEvent(category, action, value, "");
}

void CTradeSessionHooks::OnPanelItemClicked(int item) {
    CGoldTraderDlg* dlg = m_dlg ? m_dlg() : nullptr;
    if (item == CGoldTraderDlg::PANEL_MINI) {
        if (dlg) dlg->SwitchMiniMode(!dlg->IsMiniMode());
        else ShowMiniMode(!IsMiniModeShown());
        return;
    }
    // The other items need the trading link.
    if (!dlg || dlg->GetChannelState(0) != CS_LOGGEDIN) return;
    switch (item) {
    case CGoldTraderDlg::PANEL_POSITIONS: WindowHost()->ShowTradePane(); break;
    case CGoldTraderDlg::PANEL_REPORTS: WindowHost()->OpenReportPage(0); break;
    case CGoldTraderDlg::PANEL_ACCOUNT: WindowHost()->ShowAccountSummary(dlg); break;
    default: break;
    }
}
