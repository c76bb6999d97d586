// The end of a login: the user's desktop prepared and the hand-over to the second initialisation.
#include <functional>

#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/IniValues.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/State.h"
#include "dlg/DlgDefaultSettingFirst.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/RenYiZhouqi.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWebServices.h"
#include "dlg/LoginWndHolder.h"
#include "platform/Profile.h"

namespace {

// The first-start settings dialog is shown at most once per process.
bool g_firstStartShown = false;

}  // namespace

int (*CDlgLogin::s_firstStartDialog)() = &CDlgDefaultSettingFirst::ShowForLogin;

void CDlgLogin::ResetFirstStartShown() { g_firstStartShown = false; }

void CDlgLogin::CompleteLogin() {
    CState* state = CState::GetInstance();
    const int market = state->m_nMarketState.load();
    if (market != 1 && market != 3) return;
    StopTimer(TIMER_LOGIN_DICT);
    ILoginHost* host = ILoginHost::Get();
    CTradeData* store = CTradeData::GetInstance();
    const bool relogin = host->IsLoggedIn();
    const bool loginVisible = GetSafeHwnd() && IsWindowVisible();
    const bool frameVisible = host->IsMainFrameVisible();
    if (!frameVisible && loginVisible && !relogin) {
        // The first login waits for the trade side's products; their arrival runs this again.
        if (!store->m_byLoginFlags[1]) return;
    } else {
        if (m_nTradeReconnect || (market == 3 && !loginVisible)) {
            // A reconnect of a running session, not a login.
            m_nTradeReconnect = 0;
            return;
        }
        if (!store->m_byLoginFlags[1]) return;
    }
    GENERAL_LOG("[login] complete");
    StopTimer(TIMER_LOGIN_MARKET);
    state->m_bLoginProgress = 0;

    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // The account's own display modes: the theme applied below is stored again, so a mode not
    // read here would overwrite the user's choice with the default.
    habit->LoadFxsmNoShowAgain();
    habit->ReadDefaultMode(&habit->m_nTheme, &habit->m_nChartMode, &habit->m_nUpDownColorMode);
    CData::GetInstance()->GetZiXuan().RemoveUnknownIds();
    host->LoadPages();
    CConfig* config = CConfig::GetInstance();
    config->NotifyIndicatorsChanged();
    config->NotifyListChanged();
    config->NotifySettingsChanged();

    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    ShowLoginProgress(FALSE);

    if (habit->NeedsFirstSetup() && !host->IsMainFrameVisible()) {
        host->SetFirstStartDialogOpen(true);
        if (!g_firstStartShown) {
            g_firstStartShown = true;
            if (s_firstStartDialog) s_firstStartDialog();
            host->SetFirstStartDialogOpen(false);
            // The session ended while the dialog was open (its re-login ended the dialog and
            // brought this window back): this login goes no further.
            if (GetSafeHwnd() && IsWindowVisible()) {
                WriteLog(LOG_LEVEL_EVENT, u"login: the session ended during the first-start settings");
                return;
            }
        } else if (!host->IsMainFrameVisible() && !loginVisible && !relogin) {
            return;
        } else {
            host->SetFirstStartDialogOpen(false);
        }
    }

    store->m_byLoginFlags[0] = 1;
    config->LoadUserSettings();
    CRenYiZhouqi::LoadAccountCounts();
    ILoginWebServices::Get()->OnLoginCompleted();

    if (host->GetMainFrame()) host->ApplyTheme();
    if (!host->IsMainFrameVisible()) {
        const bool noDisclaimer = habit->IsMzsmNoShowAgain();
        // Only a session of the account that agreed passes the disclaimer by; another account
        // logged in at the re-login window is asked as at its first login.
        if (noDisclaimer || ((relogin || host->HasLoginInfo()) && host->IsLoggedInAccount())) {
            // Passed over, the disclaimer still leaves its state behind (not ticked, as agreeing
            // without the tick would): the first-start test reads it, and without it the
            // first-start settings came back at every start.
            if (!habit->HasMzsmNoShowAgain()) habit->SetMzsmNoShowAgain(false);
            habit->UpdateMzsmLastTime();
            host->InitOtherInformation();
        } else if (CLoginWndHolder* holder = CLoginWndHolder::GetInstance()) {
            if (CDlgLoginSM* sm = holder->GetLoginSMDlg()) {
                sm->ApplySkinAndPage();
                sm->ShowWindow(SW_SHOW);
                sm->CenterWindow();
                sm->BringWindowToTop();
            }
        }
    }
    host->SyncTimeZone();
    SaveRememberMarks();
    host->SetLoggedIn();
    ILoginWebServices::Get()->SendUsageEvent(u"Main", u"Login");
}

void CDlgLogin::SaveRememberMarks() {
    CConfig* config = CConfig::GetInstance();
    const bool ticked = m_checkRemember.GetSafeHwnd() ? m_checkRemember.GetCheck() != 0 : IsRememberChecked() != 0;
    CString& name = config->m_bDemo ? config->m_strLastDemoName : config->m_strLastRealName;
    int& check = config->m_bDemo ? config->m_nLastDemoCheck : config->m_nLastRealCheck;
    if (ticked) {
        name = m_strAccount;
        check = 1;
    } else {
        name.Empty();
        check = 0;
    }
    // The login is saved with the accounts now and again at exit.
    config->m_bSaveLogin = true;
    config->SaveCurrentLogin();
    const CString file = CConfig::GetUserIniPath();
    const char16_t* section = config->m_bDemo ? u"DEMO" : u"REAL";
    WritePrivateProfileStringW(section, u"name", name, file);
    WritePrivateProfileStringW(section, u"nCheck", check ? u"1" : u"0", file);
}
