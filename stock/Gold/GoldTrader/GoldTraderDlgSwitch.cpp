// Switching the running program to another account of the same person, real or demo, without a
// restart: the old session ends, market data stops, the new environment and credentials are put
// everywhere the program keeps them and the trade-server link starts again with them.
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/RealDemoCenter.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "core/Config.h"
#include "core/PasswordCipher.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/State.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageBox.h"

void CGoldTraderDlg::SwitchLoginEx(int real, const CString& account, const CString& password) {
    WriteLog(LOG_LEVEL_EVENT, u"SwitchLoginEx: . bReal=%d, account=%s", real ? 1 : 0, account.GetString());
    DoSwitchLogin(real ? 0 : 1, account, password);
    m_bAccountSwitch = 1;
}

void CGoldTraderDlg::DoSwitchLogin(int env, const CString& account, const CString& password) {
    const bool demo = env == 1;
    CConfig* config = CConfig::GetInstance();
    m_hooks->LeaveAccount();
    // 1. The old session says goodbye while it still can. Its account's settings are saved now, in
    // its own database: a switch whose login fails leaves them unsaved rather than in the other's.
    config->LeaveAccountSettings();
    if (m_session) {
        config->Save();
        const std::uint32_t user = m_store->m_LoginInfo.UserID;
        m_session->LogOut2(m_store->FindListedAccount(user) ? user : 0, m_uCompanyId);
    }
    // 2-3. Nobody trades during the switch.
    CState::GetInstance()->SetTradeNetState(0);
    m_nDisplayState = 3;
    ShowDisplayState();
    m_bReconnect = 0;
    // A link lost before the switch was the session left's: once the reconnect flag is set again
    // below, its mark would have the trade panel tell the switch as that link's reconnection
    // ("Auto-reconnect, 0 seconds left" when its countdown had run out).
    m_bLinkLost = false;
    // 4-5. The trade side starts from nothing.
    m_hooks->ClearTradeEventTexts();
    CTradeEventText::GetInstance()->Clear();
    ShowLoginStatus(-1, TLS_CLEAR1, 0);
    Reset();
    StopTimer(TIMER_CONNECT_COUNTDOWN);
    // Both channels are closed. The loss handling of the trading channel would walk on to the
    // next server with the old account, so the channel is only closed here; the new login starts
    // it below.
    CloseChannel(0);
    if (m_session) m_session->ResetListPaging();
    OnDisconnect(1, 0);
    // 6. Market data stops; its clients are stopped and joined, so none of their threads can call
    // into the stores while they are cleared.
    CDataInterface* feed = CDataInterface::GetInstance();
    feed->m_bHistoryLoggedIn = false;
    if (feed->HasHistory()) WriteLog(LOG_LEVEL_REQUEST, u"Inform Exit!");
    feed->Stop();
    CData::GetInstance()->ClearData();
    // 7. The new environment everywhere.
    m_strEnv = demo ? u"Demo" : u"Real";
    if (m_pRealDemo)
        m_pRealDemo->SetLoginInfo(m_pRealDemo->GetPhone(), account, password, demo ? 0 : 1, m_pRealDemo->GetLoginByPhone());
    config->m_bDemo = demo;
    SetSpeedTestEnvironment(demo ? 1 : 0);
    m_hooks->OnEnvironmentChanged(m_strEnv);
    // 8-9. The new credentials.
    config->SetLoginInfo(account, EncryptPassword(password), config->m_nSavePassword);
    CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    if (form) {
        form->SetAccount(account);
        form->SetPassword(password);
    }
    m_hooks->SetProgramLogin(account, password);
    m_bReconnect = 1;
    // 10. The settings database of the new account.
    CDorvane* db = CDorvane::GetInstance();
    db->CloseDb();
    db->OpenDb(account);
    // 11. The login window logs in again.
    m_hooks->RestartTradeLink();
}

void CGoldTraderDlg::OnAccountSwitched() {
    m_store->LoadTradeSetting();
    m_hooks->OnAccountSwitched();
    const CState* state = CState::GetInstance();
    WriteLog(LOG_LEVEL_EVENT, u"switch account success. realquoteconnect=%d, klinequoteconnect=%d",
             CState::IsUp(state->m_nMarketState) ? 1 : 0, CState::IsUp(state->m_nHistoryState) ? 1 : 0);
}
