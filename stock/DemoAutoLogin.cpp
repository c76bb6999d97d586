/*
 * Runs a demo session from a hidden window, with no dialog involved. Start creates the window,
 * registers it with the shared state and the dictionary, starts market data, and then hands the
 * account to the trade module with m_hooks as its callbacks. From there the work is driven by
 * messages: WindowProc passes login states to the hooks and data updates to OnDataUpdate, while a
 * timer calls Flush. Stop takes the registrations back, and m_bStarted keeps Relogin and a second
 * Stop from acting on a session that is not running.
 */
#include "DemoAutoLogin.h"

#include <sys/stat.h>

#include "GoldTrade.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "core/Config.h"
#include "web/RealDemoLogic.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "data/FirstQuoteClock.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

CDemoAutoLogin::CDemoAutoLogin() = default;

// Stop has to run in this body, while m_hooks still exists: the trade module was given its
// address, and members are destroyed only after the body.
CDemoAutoLogin::~CDemoAutoLogin() { Stop(); }

CString CDemoAutoLogin::DemoAccountPath() { return GetAppDir() + u"config/demo/demoaccount.ini"; }

bool CDemoAutoLogin::ReadDemoAccount(const CString& path, CString& name, CString& password, CString& reason) {
    struct stat st {};
    const std::string file = platform::Utf16ToUtf8(path.view());
    if (::stat(file.c_str(), &st) != 0) {
        reason = u"no demo account file " + path;
        return false;
    }
    // One group or other permission bit is enough to refuse the file: mode 0600 passes, 0640 and
    // 0604 do not.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        // It holds a password: only its owner may read it.
        reason = u"demo account file readable by others, not used: " + path;
        return false;
    }
    name = platform::ProfileString(path, u"account", u"name");
    password = platform::ProfileString(path, u"account", u"password");
    if (name.IsEmpty() || password.IsEmpty()) {
        reason = u"demo account file without name or password: " + path;
        // The characters are overwritten before the string is emptied. The name keeps whatever was
        // read, so callers must go by the result and not by a filled name.
        for (int i = 0; i < password.GetLength(); ++i) password.SetAt(i, u'\0');
        password.Empty();
        return false;
    }
    return true;
}

bool CDemoAutoLogin::Start() {
    // An existing window is reused. It has to be there before the steps below, which all pass its
    // handle on.
    if (!GetSafeHwnd() && !CreateEx(0, u"KvzDemoLogin", u"", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0)) return false;
    // Set before the first registration, because Stop does nothing while this is false.
    m_bStarted = true;
    CData* data = CData::GetInstance();
    CState::GetInstance()->AddWnd(GetSafeHwnd());
    data->GetDict().AddWnd(GetSafeHwnd());
    SetTimer(kFlushTimer, kFlushMs);

    CConfig* config = CConfig::GetInstance();
    config->m_bDemo = true;
    // This start stands for the login button: the demo environment's trace level from here on.
    config->LoadClientLogLevel();
    CString name, password, reason;
    const bool haveAccount = ReadDemoAccount(DemoAccountPath(), name, password, reason);
    if (haveAccount) config->SetLoginInfo(name, CString(), 0);
    // A login by account: a mobile login of an earlier session no longer names the user.
    CRealDemoLogic::GetInstance()->loginByPhone = 0;

    // Market data first: the dictionary gates the quotes, and the trade login needs none of it.
    if (!CDataInterface::GetInstance()->StartFromConfig()) {
        GENERAL_LOG("[app] market data: no market server configured");
        WriteLog(LOG_LEVEL_EVENT, u"market data: no market server configured");
    } else {
        WriteLog(LOG_LEVEL_EVENT, u"market data started");
    }
    // A missing account is no failure of Start: the window and its timer stay up, so quotes can
    // still be flushed and counted without a trading login.
    if (!haveAccount) {
        GENERAL_LOG(CString(u"[app] demo login skipped: ") + reason);
        WriteLog(LOG_LEVEL_EVENT, u"demo login skipped: %s", reason.GetString());
        return true;
    }
    CGoldTrade* trade = CGoldTrade::GetInstance();
    // An account switch logs in again the way this start did: market data, then the trade module.
    m_hooks.SetRestartHandler([this](const CString& account, const CString& pass) { Relogin(account, pass); });
    // The hooks go in before Start, so they are in place for the first login state it reports.
    trade->SetHooks(&m_hooks);
    trade->SetEnvironmentText(u"Demo");
    trade->Start(GetSafeHwnd(), 0, name, password, nullptr, 1);
    for (int i = 0; i < password.GetLength(); ++i) password.SetAt(i, u'\0');
    password.Empty();
    GENERAL_LOG(CString(u"[app] demo login started for ") + name);
    WriteLog(LOG_LEVEL_EVENT, u"demo login started for %s", name.GetString());
    return true;
}

void CDemoAutoLogin::Relogin(const CString& account, const CString& password) {
    if (!m_bStarted) return;
    // Window, timer and registrations are kept from Start. Clearing this lets the next Flush that
    // finds quotes write its report again for the new login.
    m_bQuotesLogged = false;
    if (!CDataInterface::GetInstance()->StartFromConfig())
        WriteLog(LOG_LEVEL_EVENT, u"market data: no market server configured");
    CGoldTrade::GetInstance()->Start(GetSafeHwnd(), 0, account, password, nullptr, 1);
    WriteLog(LOG_LEVEL_EVENT, u"login again for %s", account.GetString());
}

void CDemoAutoLogin::Stop() {
    if (!m_bStarted) return;
    // Cleared before Release, so a Relogin that arrives while the trade module shuts down returns
    // at once. The window goes last, since the timer and both registrations are removed by its
    // handle.
    m_bStarted = false;
    CGoldTrade::GetInstance()->Release();
    if (GetSafeHwnd()) {
        KillTimer(kFlushTimer);
        CState::GetInstance()->RemoveWnd(GetSafeHwnd());
        CData::GetInstance()->GetDict().RemoveWnd(GetSafeHwnd());
        DestroyWindow();
    }
}

// Runs on each timer tick. With m_bFlushByFrame set it leaves the changes alone and only does the
// report. While the store is empty m_bQuotesLogged stays false, so the next tick looks again.
void CDemoAutoLogin::Flush() {
    CMarketData& market = CData::GetInstance()->GetMarketData();
    if (!m_bFlushByFrame) market.FlushChanges();
    if (m_bQuotesLogged) return;
    const std::size_t count = market.GetQuoteCount();
    if (count == 0) return;
    m_bQuotesLogged = true;
    // The flush runs twice a second: the store's own time of its first quote is the start-up figure.
    const long long first = static_cast<long long>(FirstStoredQuoteMs());
    GENERAL_LOG("[app] quotes received: " + std::to_string(count) + " products, the first " + std::to_string(first) +
                " ms after the process started");
    WriteLog(LOG_LEVEL_EVENT, u"quotes received: %d products, the first %lld ms after the process started",
             static_cast<int>(count), first);
}

void CDemoAutoLogin::OnTimer(UINT_PTR id) {
    if (id == kFlushTimer) {
        Flush();
        return;
    }
    CWnd::OnTimer(id);
}

// A finished network step counts only when the market state is 3; with another state the notice is
// dropped and no subscription goes out. A dictionary update makes the hooks ask for quotes still
// missing.
void CDemoAutoLogin::OnDataUpdate(int kind) {
    if (kind == DU_NET_STATE_DONE) {
        // The market server is logged in: the subscription goes out, as the login window does.
        if (CState::GetInstance()->m_nMarketState == 3) CDataInterface::GetInstance()->SendSubscription(false);
    } else if (kind == DMP_DICT3) {
        m_hooks.RequestMissingQuotes();
    }
}

// The two private messages end here with 0. The rest, the timer included, goes on to the base
// class.
LRESULT CDemoAutoLogin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TRADE_LOGIN_NOTIFY) {
        m_hooks.OnTradeLoginNotify(wParam, lParam);
        return 0;
    }
    if (message == WM_DATA_UPDATE) {
        OnDataUpdate(static_cast<int>(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
