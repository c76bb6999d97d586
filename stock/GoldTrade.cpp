/*
 * Starts, steers and ends the trade module for the rest of the program. The first start builds the
 * login form, the session window and the account centre, wires them together and registers the
 * window with the data stores; later starts reuse them until Release tears them down. Most
 * operations do nothing without a session window. Order requests pass a dictionary and a
 * reference-product check before they reach that window, and account pages get an address built
 * from the web token and the language.
 */
#include "GoldTrade.h"

#include <vector>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "Gold/GoldTrader/ZpSessionLink.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/TextConvert.h"
#include "web/RealDemoCenter.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "dlg/DlgMiniMode.h"
#include "data/Data.h"
#include "data/MarketData.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/OpenLink.h"
#include "platform/WinApp.h"

// The instance is created on first use and never deleted, so its destructor does not run at exit.
// An orderly shutdown has to call Release itself.
CGoldTrade* CGoldTrade::GetInstance() {
    static CGoldTrade* s = new CGoldTrade();
    return s;
}

// The default factory makes the real gateway link. It is only called when a session window is
// built.
CGoldTrade::CGoldTrade() : m_factory([] { return std::make_unique<CZpSessionLink>(); }) {}

CGoldTrade::~CGoldTrade() { Release(); }

// A running session window keeps the link it was given; a new factory takes effect at the first
// Start, or at the next Start after Release.
void CGoldTrade::SetSessionFactory(std::function<std::unique_ptr<ITradeSessionLink>()> factory) {
    m_factory = std::move(factory);
}

// Only the notify window and the account name are stored here. Without an owner the main window is
// used.
HWND CGoldTrade::Start(HWND notify, int, const CString& account, const CString& password, CWnd* owner, int connect) {
    m_hNotify = notify;
    m_uNotifyMsg = kNotifyMessage;
    m_strUserName = account;
    if (!owner) owner = AfxGetMainWnd();
    return StartTradeModule(owner, account, password, CLangPublic::GetInstance()->GetLang(), connect, m_strEnv);
}

namespace {
// The session window prices the trade side from the quote store: it hears the quotes, the
// dictionary, the connection state and the data hub (the display time zone).
void RegisterForQuotes(HWND wnd, bool on) {
    if (!wnd) return;
    CData* data = CData::GetInstance();
    // The casts bring four different stores to their common base so one loop can handle them.
    // Adding and removing run over the same list, so no store is left holding the handle of a
    // destroyed window.
    for (CDataBase* store : {static_cast<CDataBase*>(&data->GetMarketData()), static_cast<CDataBase*>(&data->GetDict()),
                             static_cast<CDataBase*>(CState::GetInstance()), static_cast<CDataBase*>(data)}) {
        if (on) store->AddWnd(wnd);
        else store->RemoveWnd(wnd);
    }
}
}  // namespace

LRESULT CGoldTrade::NotifyMiniMode(int code) {
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    if (!mini || !mini->GetSafeHwnd()) return code;
    return mini->OnDataUpdate(static_cast<WPARAM>(code), 0);
}

// Language 0 gives 2, 1 gives 3 and 2 gives 1. Language 3 matches no branch: switching from 2 to 3
// leaves 1 in place, while a first start in 3 keeps the initial 2.
void CGoldTrade::FollowLanguage(int language) {
    // The trade module numbers its languages its own way; Vietnamese keeps the one it had.
    if (language == 0) m_nTradeLang = 2;
    else if (language == 1) m_nTradeLang = 3;
    else if (language == 2) m_nTradeLang = 1;
    // On the first start there is no window yet; the value waits in the member and
    // StartTradeModule hands it over later.
    if (m_pTraderDlg) m_pTraderDlg->SetTradeLanguage(m_nTradeLang);
}

// Sets the language everywhere first, then builds or resets the windows, and finally passes on the
// notify target and, if asked, starts connecting.
HWND CGoldTrade::StartTradeModule(CWnd* owner, const CString& account, const CString& password, int language,
                                  int connect, const CString& env) {
    CTextRes::GetInstance()->SetLangType(language);
    FollowLanguage(language);
    CClientConfig::GetInstance()->ApplyLanguageUrlMode(language);

    // This branch ignores owner and env, and does not consult the factory or hooks again. They
    // count only when the windows are built, so changing them needs a Release first.
    if (m_pTraderDlg) {
        // A new login attempt reuses the windows.
        ShowLoginStatus(-1, TLS_CLEAR1, 0);
        m_pTraderDlg->Reset();
    } else {
        // The form is built before the session window, which later receives a plain pointer to it.
        m_pLoginDlg = std::make_unique<CLoginDlg>();
        m_pTraderDlg = std::make_unique<CGoldTraderDlg>(m_pWindows ? *m_pWindows : static_cast<ITradeWindows&>(m_defaultWindows));
        m_pTraderDlg->SetEnvironmentText(env);
        m_pLoginDlg->CreateHidden(owner);
        CLoginDlg::SetInstance(m_pLoginDlg.get());
        m_pTraderDlg->CreateHidden(owner);
        // The handle exists only after CreateHidden, so the registration and the account centre,
        // which both need it, come after that call.
        RegisterForQuotes(m_pTraderDlg->GetSafeHwnd(), true);
        CGoldTraderDlg::SetInstance(m_pTraderDlg.get());
        // The account centre answers the session window.
        m_pRealDemoCenter = std::make_unique<CRealDemoCenter>(m_pTraderDlg->GetSafeHwnd());
        m_pTraderDlg->SetRealDemoCenter(m_pRealDemoCenter.get());
        m_pTraderDlg->SetLoginForm(m_pLoginDlg.get());
        m_pTraderDlg->SetHooks(m_pHooks);
        m_pTraderDlg->SetSessionLink(m_factory ? m_factory() : nullptr);
        // Comes last in the setup, when the form, hooks and session link are already in place.
        m_pTraderDlg->InitSession();
    }
    m_pTraderDlg->SetTradeLanguage(m_nTradeLang);
    m_pLoginDlg->SetNotifyTarget(m_hNotify, m_uNotifyMsg);
    // The connect message is only queued, so the form already holds the account and password when
    // it is handled. Without the flag the form's fields are left alone.
    if (connect) {
        m_pLoginDlg->SetAccount(account);
        m_pLoginDlg->SetPassword(password);
        ::PostMessage(m_pTraderDlg->GetSafeHwnd(), WM_TRADE_CONNECT, 0, 0);
    }
    return m_pTraderDlg->GetSafeHwnd();
}

// The session is logged out and closed while its window still exists, and the stores drop the
// handle before it dies. The window is destroyed before the account centre and the login form
// because it was given plain pointers to both. A second call returns at once.
void CGoldTrade::Release() {
    if (!m_pTraderDlg) return;
    m_pTraderDlg->LogoutAll();
    m_pTraderDlg->CloseSession();
    RegisterForQuotes(m_pTraderDlg->GetSafeHwnd(), false);
    // The global pointer is cleared only if it still names this window, so an instance installed
    // by someone else survives.
    if (CGoldTraderDlg::GetInstance() == m_pTraderDlg.get()) CGoldTraderDlg::SetInstance(nullptr);
    if (CLoginDlg::GetInstance() == m_pLoginDlg.get()) CLoginDlg::SetInstance(nullptr);
    m_pTraderDlg.reset();
    m_pRealDemoCenter.reset();
    m_pLoginDlg.reset();
}

// Keeps the windows, unlike Release, so the next Start takes the reuse path. The login form is
// given the display state only up to 3.
void CGoldTrade::Logout() {
    if (!m_pTraderDlg) return;
    ShowLoginStatus(-1, TLS_CLEAR1, 0);
    m_pTraderDlg->Reset();
    if (m_pLoginDlg && m_pTraderDlg->GetDisplayState() <= 3) m_pLoginDlg->ShowConnectState(m_pTraderDlg->GetDisplayState());
}

// Also false when there is no session window, so false alone does not prove that a login exists.
bool CGoldTrade::IsNotLoggedIn() const {
    return m_pTraderDlg && m_pTraderDlg->GetChannelState(0) != CS_LOGGEDIN;
}

// Passes the stored environment text again, so a change made after the window was built is applied
// before the session is initialised.
void CGoldTrade::InitSession() {
    if (!m_pTraderDlg) return;
    m_pTraderDlg->SetEnvironmentText(m_strEnv);
    m_pTraderDlg->InitSession();
}

// Ends the trade windows before logging out, then clears the views, and reports a failed transfer.
// Unlike Logout, it does not call the session window's own Reset.
void CGoldTrade::Reset() {
    if (!m_pTraderDlg) return;
    WriteLog(LOG_LEVEL_EVENT, u"Reset.");
    m_pTraderDlg->EndTradeWindows();
    m_pTraderDlg->LogoutAll();
    m_pTraderDlg->ClearTradeViews();
    if (m_pLoginDlg) m_pLoginDlg->ShowConnectState(0);
    ShowLoginStatus(0, TLS_TRANSFER_FAILED, 1);
}

CString CGoldTrade::AccountPageUrl(int code) {
    CConfig* config = CConfig::GetInstance();
    const CString base = config->GetRedirectReportUrl();
    int time[2] = {0, 0};
    const CString token = config->GetWebToken(time);
    // Without a token the user gets the plain base address, with no login step.
    if (token.IsEmpty()) return base;
    const int lang = CLangPublic::GetInstance()->GetLang();
    static const char16_t* const kLang[] = {u"zh_CN", u"zh_TW", u"en_US", u"vi_VN"};
    // An unknown language falls back to the first entry, zh_CN, which keeps the index inside the
    // table. With language 2 the page gets en_US.
    const char16_t* langText = kLang[(lang >= 0 && lang <= 3) ? lang : 0];
    const CClientConfig* client = CClientConfig::GetInstance();
    const CString encodedToken(UrlEncode(token));
    CString url;
    const char16_t* head = u"%s/rgsLogin.rgs?lang=%s&platform=KVZ3&pageType=normal&token=%s&service=%s/";
    switch (code) {
    case 101:
        // The head takes four strings: base, language, token and base again. This case adds a
        // fifth %s for its suffix, so the argument list must grow with it.
        url.Format((CString(head) + u"fundDepositOnline.do%s").GetString(), base.GetString(), langText,
                   encodedToken.GetString(), base.GetString(), CString(UrlEncode(client->GetUrl(15, lang))).GetString());
        return url;
    case 201:
        url.Format((CString(head) + u"fundDrawings.do").GetString(), base.GetString(), langText, encodedToken.GetString(),
                   base.GetString());
        return url + client->GetUrl(16, lang);
    case 301:
        url.Format((CString(head) + u"updatePassWord.do").GetString(), base.GetString(), langText,
                   encodedToken.GetString(), base.GetString());
        return url + client->GetUrl(17, lang);
    case 401:
        url.Format((CString(head) + u"personaInfo.do").GetString(), base.GetString(), langText, encodedToken.GetString(),
                   base.GetString());
        return url + client->GetUrl(18, lang);
    default:
        url.Format((CString(head) + u"index.do").GetString(), base.GetString(), langText, encodedToken.GetString(),
                   base.GetString());
        return url + client->GetUrl(14, lang);
    }
}

void CGoldTrade::OpenAccountPage(int code) {
    // Only web addresses reach the browser; the address carries the token, so it is not logged.
    if (!platform::OpenWebLink(AccountPageUrl(code))) WriteLog(LOG_LEVEL_EVENT, u"OpenAccountPage: not opened (%d)", code);
}

CString GetXauusdCode() {
    return CClientConfig::GetInstance()->GetConfigString(CV_CODE_XAUUSD, CLangPublic::GetInstance()->GetLang());
}

CString GetXagusdCode() {
    return CClientConfig::GetInstance()->GetConfigString(CV_CODE_XAGUSD, CLangPublic::GetInstance()->GetLang());
}

// Null brings back the built-in host, and a running session window switches at once. The pointer
// is not owned and must stay valid while installed.
void CGoldTrade::SetTradeWindows(ITradeWindows* windows) {
    m_pWindows = windows;
    if (m_pTraderDlg) m_pTraderDlg->SetTradeWindows(windows ? *windows : static_cast<ITradeWindows&>(m_defaultWindows));
}

namespace {

// The facade's directions are 0 buy and 1 sell; the trade side's 1 buy and 2 sell.
int TradeDirection(int direction) { return direction == 0 ? 1 : direction == 1 ? 2 : 0; }

// The product an order window opens with when its caller has none (a board without a selected
// row, a chart of no product): the first product the trade side lets trade.
std::int32_t FirstTradableProduct() {
    std::vector<TradeProductEntry*> products;
    CTradeData::GetInstance()->CopyProducts(products);
    // The first pass wants an enabled product whose trade status is 1. The second drops the status
    // test, so a window can still open when no product has that status.
    for (const TradeProductEntry* e : products)
        if (e && e->symbol && e->symbol->Enable && e->symbol->TradeStatus == 1 && e->productId) return e->productId;
    for (const TradeProductEntry* e : products)
        if (e && e->symbol && e->symbol->Enable && e->productId) return e->productId;
    // Zero means no candidate; OpenOrderWindow still looks it up in the dictionary, and logs and
    // stops if nothing is found.
    return 0;
}

}  // namespace

void CGoldTrade::OpenOrderWindow(std::int32_t productId, int direction, int orderKind) {
    if (productId == 0) productId = FirstTradableProduct();
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(productId, &info)) {
        GENERAL_LOG("[goldtrade] open order window: cann't find dictinfo, id=" + std::to_string(productId));
        return;
    }
    if (!m_pTraderDlg) return;
    std::string code;
    // ResolveProductCode stands first because it also fills code, which the order window needs
    // below. The order window is refused only when all three tests hold.
    if (CTradeData::GetInstance()->ResolveProductCode(productId, code) && CTradeData::IsReferProduct(productId) &&
        CClientConfig::IsReferSwitch()) {
        m_pTraderDlg->GetTradeWindows()->ShowMessage(LANG_TEXT(10707), CString(), 0, false);
        return;
    }
    m_pTraderDlg->OpenOrderWindow(productId, CString(code), TradeDirection(direction), orderKind);
}

// Unlike OpenOrderWindow, a product id of 0 is not replaced by a default, since this call sends an
// order without a further window. A false result can come from any check here or from FlashOrder.
bool CGoldTrade::AddTrade(std::int32_t productId, int direction, int range, double lots) {
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(productId, &info)) {
        GENERAL_LOG("[goldtrade] open order window: cann't find dictinfo, id=" + std::to_string(productId));
        return false;
    }
    if (!m_pTraderDlg) return false;
    std::string code;
    if (CTradeData::GetInstance()->ResolveProductCode(productId, code) && CTradeData::IsReferProduct(productId) &&
        CClientConfig::IsReferSwitch()) {
        GENERAL_LOG("[goldtrade] addtrade product is Refer. id=" + std::to_string(productId) + ", code=" + code);
        m_pTraderDlg->GetTradeWindows()->ShowMessage(LANG_TEXT(10707), CString(), 0, false);
        return false;
    }
    // Tested last, right before the order goes out. Direction 1, a sell, reaches FlashOrder as 2.
    if (!m_pTraderDlg->CheckQuoteConnection()) return false;
    return m_pTraderDlg->FlashOrder(productId, TradeDirection(direction), range, lots);
}
