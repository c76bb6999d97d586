// The road from the login button (or an answer of the account centre) to the first state.
#include <cstdlib>
#include <memory>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/PasswordCipher.h"
#include "core/StockPublic.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/State.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "dlg/LoginWebServices.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/SystemInfo.h"
#include "platform/Utf.h"

namespace {

// The characters are overwritten before the string is emptied, because Empty alone need not clear
// the memory that held them.
void DlgLoginStartWipe(CString& s) {
    for (int i = 0; i < s.GetLength(); ++i) s.SetAt(i, u'\0');
    s.Empty();
}

// The text fields of the web records are UTF-8 and must pass through here before they are used as
// CString.
CString FromNarrow(const std::string& s) { return CString(platform::Utf8ToUtf16(s)); }

// Opens the user's settings database, for account names that can name a file only.
void OpenUserDb(const CString& account) {
    // A refused name opens nothing and leaves the database that was open before as it is.
    if (!CConfig::IsSafeAccountName(account)) {
        WriteLog(LOG_LEVEL_WARNING, u"login: account name not usable as a database name");
        return;
    }
    // The page and settings held are the account's whose database is open: they are kept there
    // before another account's is opened, which a quit after a failed login would write them into.
    CDorvane* db = CDorvane::GetInstance();
    if (const CString held = db->TargetAccount(); !held.IsEmpty() && held != account) ILoginHost::Get()->LeaveAccountData();
    db->OpenDb(account);
}

}  // namespace

// Reads and checks the input, resets what belonged to the previous login, then takes one of two
// ways. An account number goes straight to StartLogin; a mobile number first asks the account
// centre, and the login goes on from its answer.
LRESULT CDlgLogin::OnLoginClick(WPARAM, LPARAM) {
    CConfig* config = CConfig::GetInstance();
    config->m_bDemo = m_nDemo != 0;
    config->LoadTradeServers();
    config->LoadClientLogLevel();
    WriteLog(LOG_LEVEL_EVENT, u"Login btn Click begin!");
    // A click while a login is running stops here, before the input is read or the watch-list is
    // cleared.
    if (m_bLoginRunning) return 0;
    int major = 0, minor = 0;
    platform::GetSystemVersion(&major, &minor);
    WriteLog(LOG_LEVEL_EVENT, u"LocalInfo: osver=%d.%d.%d.%d[%s], CurDir=[%s]", major, minor, 0, 2,
             platform::GetSystemVersionText().GetString(), GetAppDir().GetString());
    if (GetSafeHwnd()) {
        UpdateData(TRUE);
        if (m_comboAccount.GetSafeHwnd()) m_comboAccount.GetWindowText(m_strAccount);
    }
    if (!CheckData()) {
        WriteLog(LOG_LEVEL_EVENT, u"Login CheckData return!");
        return 0;
    }
    SetTipText(CString(), 0);
    // Set again because UpdateData may have brought a new choice of environment from the controls
    // since the first time.
    config->m_bDemo = m_nDemo != 0;

    // A new user: quote columns and an empty watch-list.
    CStockPublic::GetInstance()->LoadColumnCaptions();
    CZiXuan& zixuan = CData::GetInstance()->GetZiXuan();
    zixuan.ClearAllBlocks();
    // The watch-list block keeps its simplified-Chinese name in every language.
    zixuan.AddBlock(CTextRes::GetInstance()->LoadStringW(13764, 0));

    // Gives OnServerReply its one repeat of the market server test for this login.
    m_bMarketTestRetry = 0;
    // Every login by the user starts its own count of scheduled retries.
    m_nRetryCount = 0;
    m_nTradeReconnect = 0;
    config->m_nSkin = 0;
    ILoginHost::Get()->ApplySkin();

    // Length alone decides, after CheckData has trimmed the text: eight characters are an account
    // number, nine a mobile number.
    const bool mobile = m_strAccount.GetLength() >= 9;
    CTradeData::GetInstance()->LoadTradeSetting();
    // For a mobile number the account is not known yet, so its database is opened later, in
    // OnPhoneLoginResult.
    if (!mobile && !m_strAccount.IsEmpty()) {
        OpenUserDb(m_strAccount);
        if (config->CheckSettingsVersion() == 1) {
            // An older settings format: the database is thrown away and made anew.
            CDorvane* db = CDorvane::GetInstance();
            // The database has to be closed before its file is deleted; opening it again goes
            // through the same name check.
            db->CloseDb();
            db->DelUserDb();
            OpenUserDb(m_strAccount);
        }
    }
    ILoginHost* host = ILoginHost::Get();
    if (host->HasTradeWindow()) host->ChangeTradeLanguage();
    ILoginWebServices* web = ILoginWebServices::Get();
    // Only the low byte counts: 257 in the configuration would become 1, which is also the
    // default.
    web->SetCompanyId(CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1) & 0xFF);

    if (mobile) {
        web->SetLoginInfo(m_strAccount, CString(), m_strPassword, 1, 1);
        ShowLoginProgress(TRUE);
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] login::IsPhoneNumber %s", m_strAccount.GetString());
        // A true result means only that the question was sent, so the progress display stays on
        // until the answer comes. On false no answer is to be expected, and the display is ended
        // here.
        if (!web->QueryCustomerByMobile(m_strAccount, m_strPassword, GetSafeHwnd())) {
            ShowLoginProgress(FALSE);
            SetTipText(LANG_TEXT(9534), 1);
        }
        return 0;
    }
    // The account number decides between demo and real here and replaces the choice made in the
    // dialog.
    const int demo = web->IsDemoAccount(m_strAccount);
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] login::IsAccountNumber %s, env=%s", m_strAccount.GetString(),
             demo ? u"demo" : u"real");
    config->m_bDemo = demo != 0;
    web->SetPhoneLogin(0, CString());
    web->SetLoginInfo(CString(), m_strAccount, m_strPassword, demo ? 0 : 1, 0);
    StartLogin(demo ? 0 : 1, m_strAccount, m_strPassword);
    WriteLog(LOG_LEVEL_EVENT, u"Login btn Click !");
    return 0;
}

// Trims both inputs in place and returns 1 when neither is empty. The account is checked first, so
// with both empty only its message appears; a failure also moves the focus to the field concerned.
int CDlgLogin::CheckData() {
    m_strAccount.Trim();
    if (m_strAccount.IsEmpty()) {
        SetTipText(LANG_TEXT(11917), 1);
        ShowLoginProgress(FALSE);
        if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetFocus();
        return 0;
    }
    m_strPassword.Trim();
    if (m_strPassword.IsEmpty()) {
        CString text = LANG_TEXT(11913);
        if (m_bNewBk) text.Replace(u"\r\n", u" ");
        SetTipText(text, 1);
        ShowLoginProgress(FALSE);
        if (m_editPassword.GetSafeHwnd()) m_editPassword.SetFocus();
        return 0;
    }
    return 1;
}

// All ways into a login meet here. The caller must have stored the login with SetLoginInfo first,
// because the mobile number and the by-phone mark are read back from there, not passed in.
void CDlgLogin::StartLogin(int real, const CString& account, const CString& password) {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] login::_startlogin breal=%d, account=%s", real, account.GetString());
    CString mobile, a, p;
    int r = 1, byPhone = 0;
    ILoginWebServices::Get()->GetLoginInfo(mobile, a, p, r, byPhone);
    // Only the mobile number and the mark are wanted, so the password that came with them is
    // cleared at once.
    DlgLoginStartWipe(p);
    // After a phone login the box shows the mobile number the user typed, while m_strAccount holds
    // the account that is really logged in.
    if (m_comboAccount.GetSafeHwnd()) m_comboAccount.SetWindowText(byPhone ? mobile : account);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.SetWindowText(password);
    m_strAccount = account;
    m_strPassword = password;

    CConfig* config = CConfig::GetInstance();
    // Must come before the server lists are loaded, since they depend on the environment.
    config->m_bDemo = real == 0;
    config->SetLoginInfo(account, EncryptPassword(password), IsRememberChecked() ? 1 : 0, byPhone ? mobile : CString());
    config->LoadDefaultServers();
    CTradeData::GetInstance()->LoadTradeSetting();

    // The environment is known now: its trade servers decide the count and the first server.
    config->LoadTradeServers();
    m_nTradeServerCount = config->m_nTradeServerCount;
    // Picks a random first server, counted from 1: with 3 servers a random 7 gives 7 % 3 + 1 = 2.
    // A count of 0 or 1 gives 1 and also avoids dividing by zero.
    m_nTradeStart = m_nTradeServerCount <= 1 ? 1 : s_random() % m_nTradeServerCount + 1;
    ILoginHost::Get()->PrepareTradeSession(real == 0);
    CState::GetInstance()->m_bLoginProgress = 1;
    // Comes last because it sets the connection going, which needs the account, the servers and
    // the trade session prepared above.
    OnTypeStates(startlinksvr, 0);
}

LRESULT CDlgLogin::OnPhoneLoginResult(WPARAM, LPARAM lParam) {
    // The payload belongs to this handler from here on and is freed on each return.
    std::unique_ptr<MobileLoginResult> rec = platform::TakePayload<MobileLoginResult>(lParam);
    if (!rec) {
        ShowLoginProgress(FALSE);
        return 0;
    }
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] login::executelogin status=%d", rec->status);
    ILoginWebServices* web = ILoginWebServices::Get();
    CString mobile, ignoredAccount, password;
    int ignoredReal = 1, ignoredPhone = 0;
    web->GetLoginInfo(mobile, ignoredAccount, password, ignoredReal, ignoredPhone);
    const CString account = FromNarrow(rec->account);
    // The password typed at the login stays in use unless the answer brings its own.
    if (!rec->password.empty()) password = FromNarrow(rec->password);
    int real = rec->real;

    // The login is stored before StartLogin because that reads the mobile number back from the web
    // services.
    auto startAs = [&](int asReal) {
        CConfig::GetInstance()->m_bDemo = asReal == 0;
        web->SetLoginInfo(mobile, account, password, asReal, 1);
        web->SetPhoneLogin(1, mobile);
        StartLogin(asReal, account, password);
    };
    auto warn = [&](UINT id) {
        ShowLoginProgress(FALSE);
        SkinMessageBoxEx(LANG_TEXT(id), LANG_TEXT(10441), MB_ICONWARNING);
    };

    // The mobile number has more than one account, so the user chooses: yes starts the real one,
    // no the demo one, and closing the box ends the attempt. A message that yields an error text
    // ends it before the question; one that yields none is passed over.
    if (rec->severalAccounts) {
        if (!rec->message.empty()) {
            const CString text = web->GetBindErrorText(FromNarrow(rec->errorCode), FromNarrow(rec->message));
            if (!text.IsEmpty()) {
                ShowLoginProgress(FALSE);
                SkinMessageBox(text, 0, GetSafeHwnd());
                DlgLoginStartWipe(password);
                return 0;
            }
        }
        const int choice = SkinMessageBoxButtons(LANG_TEXT(13575), LANG_TEXT(10441), GetSafeHwnd(), LANG_TEXT(7222),
                                                 LANG_TEXT(7226));
        if (choice == IDYES) startAs(1);
        else if (choice == IDNO) startAs(0);
        else ShowLoginProgress(FALSE);
        DlgLoginStartWipe(password);
        return 0;
    }

    switch (rec->summary) {
    case 4103:
    case 4105:
    case 4107:
        // With both accounts present the status below decides. Otherwise the user is asked to
        // confirm a password and no login starts from this call; after IDOK the progress display
        // is left running.
        if (!(rec->hasReal && rec->hasDemo)) {
            const int r = web->ConfirmPassword(FromNarrow(rec->realAccount), FromNarrow(rec->demoAccount), 0,
                                               rec->summary != 4107 ? 1 : 0, 1);
            if (r != IDOK) {
                ShowLoginProgress(FALSE);
                SetTipText(CString(), 0);
            }
            DlgLoginStartWipe(password);
            return 0;
        }
        break;
    case 4108:
    case 4114:
        // Having both accounts settles it in favour of the real one, whatever the record said, and
        // the status below is still looked at.
        if (rec->hasReal && rec->hasDemo) {
            real = 1;
            break;
        }
        warn(13611);
        DlgLoginStartWipe(password);
        return 0;
    case 4110:
    case 4112:
    case 4113:
        warn(13611);
        DlgLoginStartWipe(password);
        return 0;
    default: break;
    }

    switch (rec->status) {
    case 2048: {
        ShowLoginProgress(FALSE);
        CString text;
        text.Format(u"%s %s", LANG_TEXT(9534).GetString(), FromNarrow(rec->message).GetString());
        SetTipText(text, 0);
        break;
    }
    case 4096: warn(13611); break;
    case 1:
        ShowLoginProgress(FALSE);
        SetTipText(LANG_TEXT(7056), 0);
        break;
    case 512:
        ShowLoginProgress(FALSE);
        SetTipText(LANG_TEXT(13579), 0);
        break;
    case 1024:
        // An unconfirmed answer asks for the password and ends here. A confirmed one is a normal
        // login and falls through to the default.
        if (!rec->confirmed) {
            // The prompt names the real account whose password both accounts take.
            web->ConfirmPassword(FromNarrow(rec->realAccount), FromNarrow(rec->demoAccount), 1, 1, 1);
            ShowLoginProgress(FALSE);
            SetTipText(CString(), 0);
            break;
        }
        [[fallthrough]];
    // A status not named above means go on with the login.
    default:
        web->SetLoginInfo(mobile, account, password, real, rec->byPhone);
        web->SetPhoneLogin(0, mobile);
        // OnLoginClick skipped this for a mobile number; the account is known only now. It must be
        // open before StartLogin begins the session.
        if (rec->byPhone) OpenUserDb(account);
        StartLogin(real, account, password);
        break;
    }
    // Each return after the password was read clears the local copy, the early ones above
    // included.
    DlgLoginStartWipe(password);
    return 0;
}

LRESULT CDlgLogin::OnBindResult(WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<BindLoginResult> rec = platform::TakePayload<BindLoginResult>(lParam);
    // The payload is taken before this test, so a failed answer is freed too. A failure with a
    // record shows its message and code; one without a record only ends the progress display.
    if (wParam != 0 || !rec) {
        ShowLoginProgress(FALSE);
        if (rec) {
            CString text;
            text.Format(u"%s%s", FromNarrow(rec->errorMessage).GetString(), FromNarrow(rec->errorCode).GetString());
            SetTipText(text, 0);
        }
        return 0;
    }
    ILoginWebServices* web = ILoginWebServices::Get();
    CString mobile, a, p;
    int r = 1, byPhone = 0;
    // Only the mobile number is carried over; account, password and environment come from the
    // answer.
    web->GetLoginInfo(mobile, a, p, r, byPhone);
    DlgLoginStartWipe(p);
    const CString account = FromNarrow(rec->account);
    CString password = FromNarrow(rec->password);
    // Stored as a phone login, so StartLogin shows the mobile number in the account box and passes
    // it to the configuration.
    web->SetLoginInfo(mobile, account, password, rec->real, 1);
    web->SetPhoneLogin(0, mobile);
    StartLogin(rec->real, account, password);
    DlgLoginStartWipe(password);
    return 0;
}
