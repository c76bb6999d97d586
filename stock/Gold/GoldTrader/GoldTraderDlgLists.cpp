// The session window's acknowledgement handling: login information, list loading, trading
// symbols, account, group and time records.
#include <algorithm>

#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/SymbolEntry.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/MarketClock.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/zpconnect/AckCmds.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"

namespace {

// The records carry text as UTF-16 CString, while the symbol sheet, the product entries and the
// code aliases are keyed by UTF-8 std::string. A code has to pass through here before it is used
// as such a key or joined to a narrow log line.
std::string GoldTraderDlgListsNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// The values ListComplete takes. Trade times have no value here because nothing in the login waits
// for them: their pages are stored and cached, but they complete no list.
enum ListKind { LIST_ORDERS, LIST_POSITIONS, LIST_DEALS, LIST_SYMBOLS };

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dispatch loop

LRESULT CGoldTraderDlg::OnKVZ3Cmd(WPARAM, LPARAM) {
    // Drains everything queued now and whatever arrives meanwhile, in arrival order. An answer is
    // a sign of life as good as the keep-alive's: a broker slow to answer queues the keep-alive
    // behind the pages asked before it, and the link that brings them is not lost.
    while (kvz3::CAckCmd* cmd = m_store->PopCmd()) {
        m_lastKeepAlive[0] = Now();
        DispatchCmd(cmd);
        // PopCmd gives the command up to this loop, which frees it right after the dispatch. A
        // handler that keeps a record beyond its own call must therefore store a copy, not a
        // pointer into the command.
        delete cmd;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Login information

void CGoldTraderDlg::ResetListState() {
    // The progress of a list is held in two places, these members and the static members of the
    // acknowledgement classes, and both must go back to zero together. With m_uVersionsReceived at
    // 0, an early page only leaves its offset here, and OnListVersion later goes on from that
    // offset.
    m_uVersionsReceived = 0;
    m_uSymbolListComplete = 0;
    m_uTradeTimeListComplete = 0;
    m_uSymbolNextOffset = 0;
    m_uTradeTimeNextOffset = 0;
    // The pages of an earlier login must neither be stored nor cached under this one.
    using S = kvz3::CGroupSymbolListAckCmd;
    using T = kvz3::CGroupTradeTimeListAckCmd;
    delete S::m_s_pList;
    // The pointer is nulled at once because this runs at each login and OnListVersion deletes the
    // same list when the version moves: a stale pointer would be freed twice.
    S::m_s_pList = nullptr;
    S::m_s_uOffset = S::m_s_uRevSize = S::m_s_uAllSize = 0;
    delete T::m_s_pList;
    T::m_s_pList = nullptr;
    T::m_s_uOffset = T::m_s_uRevSize = T::m_s_uAllSize = 0;
    if (m_session) m_session->ResetListPaging();
}

// The paging state is cleared before the record is handed to OnLoginInfo, which asks for the first
// pages. In the other order an early page could be counted against the offsets of the previous
// login.
void CGoldTraderDlg::OnLoginInfoCmd(const TradeLoginInfo& info) {
    ResetListState();
    CDorvane::GetInstance()->InitTradeInfo(tradesvc::AppDir() + u"UserData");
    WriteLog(LOG_LEVEL_EVENT, u"CMD_USER_LOGIN_INFO start1.");
    // The token is a credential: it is kept, not logged.
    CString line;
    line.Format(u"CMD_USER_LOGIN_INFO(0x%x) , ret = %u,id=%d, AccID = %u, GroupID = %u,token=%s,comment=%s.",
                static_cast<unsigned>(kvz3::CMD_USER_LOGIN_INFO), static_cast<unsigned>(info.result),
                static_cast<int>(info.id), info.account.AccID, info.groupId, info.token.IsEmpty() ? u"" : u"***",
                info.comment.GetString());
    GENERAL_LOG(CString(u"[main] ") + line);
    WriteLogLine(LOG_LEVEL_REQUEST, line);
    OnLoginInfo(0, info.result, &info);
    WriteLog(LOG_LEVEL_EVENT, u"CMD_USER_LOGIN_INFO end1.");
}

// The one way out for a login, good or bad. OnLoginInfoCmd calls it with the broker's record;
// OnSimpleResponse calls it with a null record when a login or a needed list is refused. Only a
// result of 0 together with a record goes on to load the lists.
void CGoldTraderDlg::OnLoginInfo(int, unsigned result, const TradeLoginInfo* info) {
    if (info) {
        // The record is stored before the result is looked at, so the failure path below already
        // works with the account id of this answer. With a null record m_uAccountId keeps the
        // value of the earlier login.
        m_store->m_Account = info->account;
        m_store->m_LoginInfo = info->user;
        // At most the first 32 characters are kept; a shorter token is stored whole.
        m_strToken = info->token.Left(32);
        m_uAccountId = info->account.AccID;
        m_uGroupId = info->groupId;
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo -2.");
        GENERAL_LOG("[main] LoginInfo: userid=" + std::to_string(info->user.id) + ",num=" + GoldTraderDlgListsNarrow(info->number) +
                    ",groupid=" + std::to_string(info->groupId) + ",accountid=" + std::to_string(info->account.AccID) +
                    ",companyid=" + std::to_string(info->companyId));
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo -1.");
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 0.");
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 1.");
    } else {
        GENERAL_LOG("[main] LoginInfo: ERROR! code=" + std::to_string(result));
    }
    WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 7.");
    StopTimer(TIMER_CONNECT_RETRY);
    // A login answer without a record carries no account: it can only end the login.
    if (result != 0 || !info) {
        // A missing record marks the lists as failed, while a record with a failing result leaves
        // the flag as it was.
        m_bListFailed = info ? m_bListFailed : 1;
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 11.");
        // The logout names the account only if it is in the store's account list; an unlisted one
        // is sent as 0, and the session user id then has to identify the login. Result 36 does the
        // same further down.
        if (result == 14 && m_uAccountId != 0 && m_session)
            m_session->LogOut2(m_store->FindListedAccount(m_uAccountId) ? m_uAccountId : 0, m_store->m_nSessionUserId);
        ShowLoginStatus(0, TLS_RESULT_TEXT, static_cast<int>(result));
        // The switch that waited for this login has its answer.
        ShowWaiting(false);
        if (m_bAccountSwitch) {
            // The new account of a switch could not log in: the user hears why.
            m_bAccountSwitch = 0;
            m_hooks->ShowMessage(GetRetCodeText(static_cast<int>(result)), MB_OK, CString());
        }
        Reset();
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 12.");
        // Result 36 ends the session for good: m_bReconnect is cleared, so no countdown starts,
        // and the kick-out state is wiped along with it. Other failures count down to a new
        // attempt if m_bReconnect is set, and otherwise only offer the button.
        if (result == 36) {
            m_bReconnect = 0;
            if (m_session) m_session->LogOut2(m_store->FindListedAccount(m_uAccountId) ? m_uAccountId : 0,
                                              m_store->m_nSessionUserId);
            m_bKickedOut = 0;
            m_nKickReason = 0;
            ShowDisplayState();
        } else {
            ShowDisplayState();
            if (m_bReconnect) {
                StartRetryCountdown(10, 8256);
            } else {
                ShowReconnectButton(8264);
            }
        }
        if (GetSafeHwnd()) Invalidate();
        WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 13.");
        return;
    }
    StartTimer(TIMER_KEEPALIVE, s_keepAliveEveryMs);
    m_state[0] = CS_LOGGEDIN;
    ShowLoginStatus(0, TLS_LOGGED_IN, 0);
    // The sheet must be emptied for each login, because AddOrUpdateTradingSymbol fills it with
    // emplace, which leaves an existing key alone. Entries of the previous account would otherwise
    // survive under the same trade code.
    GetSymbolSheet().clear();
    WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 8.");
    // Products point into the symbol map, so the store's lists go before the map is cleared.
    m_store->ClearTradeLists();
    m_store->ResetCounters();
    // The account's trade settings; a first login writes the defaults.
    CDlgTradeSetting::LoadSettings(m_store);
    m_store->Notify(DU_TRADE_CHANGED, 1);  // 1: loaded; the trade panel applies the account's close mode
    // The group record comes before the login information and clearing the lists switched its
    // symbol mapping off: the user's own group turns it back on, or no quote could be found for
    // a trade code.
    if (m_store->m_Group.id != 0 && m_store->m_Group.id == m_uGroupId) {
        m_store->DeterminePlatformType();
        m_store->SetSymbolMapping(true);
    }
    m_symbols->Clear();
    WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 9.");
    CInterfaceLockSymbol::GetInstance()->Clear();
    m_tradedProducts.clear();
    // Loaded means that the last page of a list is in; handed, below, means that its rows have
    // been passed to the windows. They are separate because a list can be complete before the
    // dictionary is there, and the rows then wait.
    m_bOrdersLoaded = m_bPositionsLoaded = m_bDealsLoaded = m_bSymbolsLoaded = 0;
    m_bOrdersHanded = m_bPositionsHanded = m_bDealsHanded = 0;
    // Lets ShowMainWindow do its work once more for this login; left at 1, the new lists would
    // load without the window ever being brought up for them.
    m_bMainShown = 0;
    m_bListFailed = 0;
    m_bDealsFailed = 0;
    StopTimer(TIMER_DEALS_TIMEOUT);
    StopTimer(TIMER_FIRST_POSITIONS);
    StartTimer(TIMER_FIRST_POSITIONS, 3000);
    // From here the three needed lists have s_listsTimeoutMs to show progress. NoteListProgress
    // restarts this timer with each page, and ShowMainWindow stops it when the last needed list is
    // in.
    StopTimer(TIMER_LISTS_TIMEOUT);
    StartTimer(TIMER_LISTS_TIMEOUT, s_listsTimeoutMs);
    if (m_session) {
        // Only orders and positions are asked for here. Symbols and trade times wait for the
        // version record in OnListVersion, since the cache may already hold them, and the deals
        // are asked when the symbols are complete.
        m_session->GetOrderList(0, m_uAccountId, 0);
        m_session->GetPositionList(0, m_uAccountId, 0);
        m_session->KeepLive(m_store->m_LoginInfo.UserID);
    }
    WriteLog(LOG_LEVEL_EVENT, u"OnLoginInfo 10.");
    // Set last, on the successful path only: from now on a failed login starts the retry countdown
    // instead of showing the button.
    m_bReconnect = 1;
}

// ---------------------------------------------------------------------------------------------
// List loading

void CGoldTraderDlg::ListComplete(int which) {
    // Without the dictionary the loaded flag is still set but the rows are not handed over. The
    // handed flag then stays 0, so a later call of the hand-over method still does the whole work.
    const bool dict = CTradeData::IsDictionaryReceived();
    switch (which) {
    case LIST_ORDERS:
        m_bOrdersLoaded = 1;
        ShowMainWindow();
        if (dict) HandOverOrders();
        break;
    case LIST_POSITIONS:
        m_bPositionsLoaded = 1;
        ShowMainWindow();
        if (dict) {
            FirstReqTick();
            HandOverPositions();
            RefreshProductFigures();
        }
        break;
    case LIST_DEALS:
        m_bDealsLoaded = 1;
        if (dict) HandOverDeals();
        break;
    case LIST_SYMBOLS:
        m_bSymbolsLoaded = 1;
        m_store->m_byLoginFlags[1] = 1;
        // Offset 0 starts from the first page. The deals are not among the lists ShowMainWindow
        // waits for, so a slow or refused answer does not hold up the login; it has its own timer
        // and its own notice.
        AskDeals(0);
        // Orders and positions are asked before the symbols, so their rows may have been stored
        // without a product. They must be linked before RecomputeTotals, which needs the products
        // for its figures.
        m_store->LinkRowsToProducts();
        // Rows made before their symbols arrived hold no margin or profit yet.
        RecomputeTotals();
        m_hooks->InitDataHub();
        ShowMainWindow();
        UpdateTradeQuotes(0);
        WriteLog(LOG_LEVEL_REQUEST, u"LoadAllSymbol Finish!");
        break;
    default:
        break;
    }
}

// Restarts the list timeout, so that it measures the gap between two pages and not the length of
// the whole load. Once the main window is shown, or when the timer is not running, nothing
// happens: a late page cannot arm a timeout that has been stopped.
void CGoldTraderDlg::NoteListProgress() {
    // A slow broker that keeps paging is not a lost page: only a silence ends the login.
    if (m_bMainShown || !IsTimerRunning(TIMER_LISTS_TIMEOUT)) return;
    StopTimer(TIMER_LISTS_TIMEOUT);
    StartTimer(TIMER_LISTS_TIMEOUT, s_listsTimeoutMs);
}

// Called whenever one of the needed lists completes, in whatever order they come. If orders come
// first, then symbols, then positions, the first two calls only write the log line and the third
// does the work. m_bMainShown keeps that work to once per login.
void CGoldTraderDlg::ShowMainWindow() {
    if (m_bSymbolsLoaded && m_bPositionsLoaded && m_bOrdersLoaded && !m_bMainShown) {
        m_bMainShown = 1;
        m_bLinkLost = false;
        StopTimer(TIMER_LISTS_TIMEOUT);
        // The waiting picture of a real/demo switch stays up only until the new account is in.
        ShowWaiting(false);
        if (m_bAccountSwitch) {
            // The switch counts as done here. Left set, a later failed login would be reported to
            // the user as a failed switch in OnLoginInfo.
            m_bAccountSwitch = 0;
            OnAccountSwitched();
        } else {
            m_hooks->AfterLogin();
            m_windows->TradeListsReloaded();
        }
        ShowWaiting(false);
        m_nDisplayState = 2;
        // The dialog's own login form goes before the shared instance, and there may be neither,
        // hence the check before it is used.
        CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
        if (form) form->ShowConnectState(2);
        // The rows are filled and sorted before the window is shown, so it comes up with its lists
        // complete and in order.
        RefillTradeWnd();
        m_tradeWnd.SortAllTradeWnd();
        if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.ShowWindow(SW_SHOW);
        Post(WM_TRADE_SHOW, 0, 0);
        ConnectMessageChannel();
        // The clock timers start only after the lists are in: two run every 500 ms, and
        // TIMER_SERVER_TIME every 30 seconds.
        StartTimer(TIMER_SERVER_CLOCK, 500);
        StartTimer(TIMER_TRADE_TIME_MS, 500);
        StartTimer(TIMER_SERVER_TIME, 30000);
    }
    WriteLog(LOG_LEVEL_EVENT, u"ShowMainWindow");
}

void CGoldTraderDlg::HandOverOrders() {
    if (m_bOrdersHanded) return;
    // The flag is set before the loop, so a call that comes back here while the rows are being
    // passed on returns at once instead of adding each order twice.
    m_bOrdersHanded = 1;
    for (const auto& [id, order] : m_store->m_orders)
        if (order) m_windows->UpdateGuaDanList(*order);
}

void CGoldTraderDlg::HandOverPositions() {
    if (m_bPositionsHanded) return;
    m_bPositionsHanded = 1;
    std::map<std::uint32_t, _st_Data2_Pos> copy;
    // The loop runs over a copy because the handlers it calls may change the store's positions,
    // and a change to the map being walked could invalidate the iterator.
    m_store->CopyPositions(copy);
    for (const auto& [id, pos] : copy) {
        OnPositionOpened(pos);
        m_hooks->UpdateProductSummary(GoldTraderDlgListsNarrow(pos.Symbol));
    }
    m_hooks->PositionsHandedOver();
}

void CGoldTraderDlg::HandOverDeals() {
    if (m_bDealsHanded) return;
    m_bDealsHanded = 1;
    // The two zeros set these deals apart from live ones, which OnDealCmd passes with their own
    // sequence number and a 1.
    for (const KVZ3_DATA_DEAL* deal : m_store->m_dealList)
        if (deal) OnDealAdded(*deal, 0, 0);
}

// Stores one page and either asks for the next or completes the list. The page's own offset goes
// back to the broker as the start of the next page. A null list with finished set still completes,
// so an account without orders does not block the main window.
void CGoldTraderDlg::OnOrderListPage(const std::list<KVZ3_DATA_ORDER>* orders, bool finished, std::uint32_t offset) {
    NoteListProgress();
    if (orders) {
        for (const KVZ3_DATA_ORDER& o : *orders) {
            // Only standing pending orders belong in the store.
            if ((o.Type == 2 || o.Type == 4) && (o.Status == 1 || o.Status == 3)) m_store->AddOrUpdateOrder(&o);
            CString line;
            line.Format(u"CMD_ORDER_LIST(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,Comment = %s, Type = %u.",
                        static_cast<unsigned>(kvz3::CMD_ORDER_LIST), o.id, static_cast<int>(o.Direction),
                        static_cast<int>(o.Status), o.Symbol.GetString(), o.Price, o.Comment.GetString(),
                        static_cast<unsigned>(o.Type));
            GENERAL_LOG(CString(u"[main] ") + line);
            WriteLogLine(LOG_LEVEL_REQUEST, line);
        }
    }
    if (!finished) {
        if (m_session) m_session->GetOrderList(0, m_store->m_Account.AccID, offset);
        return;
    }
    ListComplete(LIST_ORDERS);
}

// Works like OnOrderListPage, but without a filter: each position on the page goes to the store.
// The list counts as loaded only with the page marked finished, and until then each page asks for
// its successor.
void CGoldTraderDlg::OnPositionListPage(const std::list<_st_Data2_Pos>* positions, bool finished, std::uint32_t offset) {
    NoteListProgress();
    if (positions) {
        for (const _st_Data2_Pos& p : *positions) {
            // A position already there (a push before its page, a list asked twice) takes the
            // list's record: the list is the broker's book.
            m_store->PutPosition(p);
            CString line;
            line.Format(u"CMD_POSITION_LIST(0x%x) ,posid = %u , dr = %d,type = %d ,volume = %.2f ,price = %.5f,time = %I64d,swap = %.2f ,Comment = %s name = %s.",
                        static_cast<unsigned>(kvz3::CMD_POSITION_LIST), p.id, static_cast<int>(p.Direction),
                        static_cast<int>(p.Status), p.Lots, p.OpenPrice, static_cast<long long>(p.OpenTime), p.Swap,
                        p.Comment.GetString(), p.Symbol.GetString());
            GENERAL_LOG(CString(u"[main] ") + line);
            WriteLogLine(LOG_LEVEL_REQUEST, line);
        }
    }
    if (!finished) {
        if (m_session) m_session->GetPositionList(0, m_store->m_Account.AccID, offset);
        return;
    }
    ListComplete(LIST_POSITIONS);
}

// Deals do not touch the login's list timeout, as the main window does not wait for them. The
// total is only logged; the finished flag alone decides whether another page is asked.
void CGoldTraderDlg::OnDealTodayPage(const std::list<KVZ3_DATA_DEAL>* deals, std::int64_t time, bool finished,
                                     std::uint32_t offset, std::uint32_t total) {
    if (deals) {
        for (const KVZ3_DATA_DEAL& d : *deals) m_store->AddOrUpdateDeal(&d);
        m_store->m_nMarginLevelTime = time;
        WriteLog(LOG_LEVEL_REQUEST, u"CMD_DEAL_TODAY_LIST(0x%x) size(%d) uTotal(%d)",
                 static_cast<unsigned>(kvz3::CMD_DEAL_TODAY_LIST), static_cast<int>(deals->size()), static_cast<int>(total));
    }
    if (!finished) {
        // AskDeals restarts the deals timer with each page, so that timeout too measures a silence
        // and not the whole load.
        AskDeals(offset);
        return;
    }
    StopTimer(TIMER_DEALS_TIMEOUT);
    // A complete list takes back an earlier failure, and with it the notice of GetDealsNotice.
    m_bDealsFailed = 0;
    ListComplete(LIST_DEALS);
}

// The old timer is stopped before the session is checked: without a session no request goes out,
// and a timer left running would report a missing answer to a question never asked.
void CGoldTraderDlg::AskDeals(std::uint32_t offset) {
    StopTimer(TIMER_DEALS_TIMEOUT);
    if (!m_session) return;
    StartTimer(TIMER_DEALS_TIMEOUT, s_dealsTimeoutMs);
    m_session->GetDealTodayList(m_store->m_Account.AccID, offset);
}

// The notice needs all three conditions: the deals failed, they have not arrived since, and the
// login still stands. RetryDeals uses the same text as its guard, so a retry is possible exactly
// while the notice is due.
CString CGoldTraderDlg::GetDealsNotice() const {
    return m_bDealsFailed && !m_bDealsLoaded && m_state[0] == CS_LOGGEDIN ? LANG_TEXT(kDealsNotLoadedText) : CString();
}

void CGoldTraderDlg::RetryDeals() {
    if (GetDealsNotice().IsEmpty()) return;
    WriteLog(LOG_LEVEL_EVENT, u"the day's deals asked again");
    // Clearing the flag makes the notice empty, so a second click returns at the guard above until
    // the new request has failed as well.
    m_bDealsFailed = 0;
    // Pages already in stay: a deal is kept once by its id.
    AskDeals(0);
}

// ---------------------------------------------------------------------------------------------
// Trading symbols

void CGoldTraderDlg::AddOrUpdateTradingSymbol(KVZ3_DATA_SYMBOL& symbol, int notify) {
    // A record classified as 2 is a removal even if it came as an addition, an update or part of a
    // list page. RemoveTradingSymbol sends its own notifications, so notify has no effect on this
    // path.
    if (CTradeData::ClassifySymbolRecord(symbol) == 2) {
        RemoveTradingSymbol(symbol.id);
        return;
    }
    CInterfaceLockSymbol* locked = CInterfaceLockSymbol::GetInstance();
    if (KVZ3_DATA_SYMBOL* stored = m_symbols->FindSymbol(symbol.id)) {
        // The code is copied first because stored points into the symbol table, and UpdateSymbol
        // below overwrites that record.
        const CString firstCode = stored->DipName;
        symbol.UpdatedCode = symbol.DipName;
        if (!m_symbols->UpdateSymbol(symbol)) m_symbols->AddSymbol(symbol);
        if (!locked->UpdateSymbol(symbol)) locked->AddSymbol(symbol);
        m_store->AddOrUpdateProduct(symbol);
        // The tables and the product were written with UpdatedCode equal to the new DipName; the
        // sheet entry gets the code it was found under. If the stored code is A and the record
        // brings B, the tables hold B as UpdatedCode, while Refresh sees DipName B and UpdatedCode
        // A. This also changes the caller's record, which is why callers pass one of their own.
        symbol.UpdatedCode = firstCode;
        if (CSymbolEntry* entry = FindSymbolEntry(GoldTraderDlgListsNarrow(firstCode))) entry->Refresh(symbol);
    } else {
        SaveSymbolOrderInfo(symbol);
        symbol.UpdatedCode = symbol.DipName;
        // The record must be in the table before the product is built, because entry->symbol has
        // to point to the table's copy and not to the caller's record, which does not live as
        // long.
        m_symbols->AddSymbol(symbol);
        locked->AddSymbol(symbol);
        auto* entry = new TradeProductEntry();
        entry->nameCode = GoldTraderDlgListsNarrow(symbol.Name);
        entry->sourceCode = GoldTraderDlgListsNarrow(symbol.Source);
        entry->symbol = m_symbols->FindSymbol(symbol.id);
        entry->defaultLots = 1.0;
        entry->tradeCode = symbol.DipName;
        entry->productId = TradeKeyToProductId(entry->sourceCode);
        if (entry->symbol && !entry->symbol->LotPresets.empty())
            entry->defaultLots = static_cast<float>(entry->symbol->LotPresets.front());
        // ownLots is taken before the fixed lots can replace the default, so it keeps the
        // product's own value. With presets 0.5, 1 and 2 and a fixed volume of 0.2, ownLots is 0.5
        // and defaultLots 0.2. Without presets both start at 1.0, and a fixed volume of 0.001 or
        // less is ignored.
        entry->ownLots = entry->defaultLots;
        // The account's fixed one-click lots hold for the products of every login.
        if (m_store->m_TradeSetting.IsConstVol && m_store->m_TradeSetting.ConstVol > 0.001)
            entry->defaultLots = m_store->m_TradeSetting.ConstVol;
        // Copied out because the store takes over the entry in the next line; after that call this
        // method does not touch it again.
        const std::string nameCode = entry->nameCode;
        m_store->AddProduct(entry);
        m_store->AddCodeAlias(nameCode, GoldTraderDlgListsNarrow(symbol.DipName));
        // The order windows' entry; one already there under this trade code stays.
        const KVZ3_DATA_SYMBOL* kept = m_symbols->FindSymbol(symbol.id);
        auto sheetEntry = CSymbolEntry::Make(kept ? *kept : symbol);
        GetSymbolSheet().emplace(sheetEntry->tradeCode, std::move(sheetEntry));
    }
    m_tradedProducts.insert(CInterfaceLockSymbol::ProductIdOf(symbol));
    // List pages pass 0, because a page may bring many symbols and ListComplete refreshes
    // everything once at the end. A single pushed record passes 1.
    if (notify) tradesvc::NotifyTradeChanged(DU_TRADE_CHANGED, 0);
}

// The store returns the product id of what it removed, or 0 if there was nothing to remove, and
// then nobody is notified. The id leaves m_tradedProducts before the notifications go out, so a
// listener already sees the state without the product.
void CGoldTraderDlg::RemoveTradingSymbol(std::uint32_t symbolId) {
    const std::int32_t productId = m_store->RemoveTradingSymbol(symbolId);
    if (productId == 0) return;
    m_tradedProducts.erase(productId);
    tradesvc::NotifyTradeChanged(DU_TRADE_CHANGED, 0);
    m_store->Notify(DU_TRADE_PRODUCT, productId);
}

// The common path of cached lists and pages from the broker. The whole page is stored before the
// list is declared complete, because ListComplete links orders and positions to the products added
// here. The list is not const since AddOrUpdateTradingSymbol writes UpdatedCode into each record.
void CGoldTraderDlg::StoreSymbolPage(std::list<KVZ3_DATA_SYMBOL>& symbols, int finished) {
    for (KVZ3_DATA_SYMBOL& s : symbols) AddOrUpdateTradingSymbol(s, 0);
    if (finished) ListComplete(LIST_SYMBOLS);
}

void CGoldTraderDlg::OnSymbolCmd(const KVZ3_DATA_SYMBOL& symbol, bool update) {
    // A copy is needed because AddOrUpdateTradingSymbol changes UpdatedCode in the record it is
    // given.
    KVZ3_DATA_SYMBOL copy = symbol;
    CString line;
    line.Format(u"%s(0x%x) , id = %u , Groupid = %u, Name = %s,Source = %s, Enable = %d ,Digits = %d ,LargePipsRatio = %d, Tradable = %d, DipName = %s.",
                update ? u"CMD_SYMBOL_UPDATE" : u"CMD_SYMBOL_ADD",
                static_cast<unsigned>(update ? kvz3::CMD_SYMBOL_UPDATE : kvz3::CMD_SYMBOL_ADD), copy.id, copy.Groupid,
                copy.Name.GetString(), copy.Source.GetString(), static_cast<int>(copy.Enable),
                static_cast<int>(copy.Digits), GetPointRatio(copy), static_cast<int>(copy.TradeStatus),
                copy.DipName.GetString());
    GENERAL_LOG(CString(u"[main] ") + line);
    WriteLogLine(LOG_LEVEL_EVENT, line);
    // A symbol of another group is logged and announced, but does not enter the tables of this
    // account.
    if (copy.Groupid == m_uGroupId) AddOrUpdateTradingSymbol(copy, 1);
    m_store->Notify(update ? DU_TRADE_SYMBOL_UPDATE : DU_TRADE_SYMBOL_ADD, static_cast<LPARAM>(copy.id));
}

void CGoldTraderDlg::OnSymbolDeleteCmd(std::uint32_t symbolId) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_SYMBOL_DELETE(0x%x) , id = %u.", static_cast<unsigned>(kvz3::CMD_SYMBOL_DELETE), symbolId);
    // For a known symbol this already announces the changed product; the notification below goes
    // out even if the id was unknown.
    RemoveTradingSymbol(symbolId);
    m_store->Notify(DU_TRADE_SYMBOL_DELETE, 0);
}

// Decides for both lists whether the cache will do or the broker must be asked. Pages may have
// come in before this record; they left their offset behind, and the request goes on from there.
// Symbols are settled first, because trade times are read from the cache only if the symbols were.
void CGoldTraderDlg::OnListVersion(const TradeListVersion& version) {
    NoteListProgress();
    // A list whose version moves during a login is read again whole: the pages kept so far are
    // of the old version and must not be saved under the new one.
    if (m_uVersionsReceived) {
        // Each list is judged by itself, by id and version. If the symbols move from version 7 to
        // 8 and the trade times stay the same, only the symbol pages are dropped and asked again
        // from offset 0.
        if (version.symbolListId != m_listVersion.symbolListId || version.symbolListVersion != m_listVersion.symbolListVersion) {
            using L = kvz3::CGroupSymbolListAckCmd;
            delete L::m_s_pList;
            L::m_s_pList = nullptr;
            L::m_s_uOffset = L::m_s_uRevSize = L::m_s_uAllSize = 0;
            m_uSymbolListComplete = 0;
            m_uSymbolNextOffset = 0;
        }
        if (version.tradeTimeListId != m_listVersion.tradeTimeListId ||
            version.tradeTimeListVersion != m_listVersion.tradeTimeListVersion) {
            using L = kvz3::CGroupTradeTimeListAckCmd;
            delete L::m_s_pList;
            L::m_s_pList = nullptr;
            L::m_s_uOffset = L::m_s_uRevSize = L::m_s_uAllSize = 0;
            m_uTradeTimeListComplete = 0;
            m_uTradeTimeNextOffset = 0;
        }
    }
    // Replaced only after the comparison above, which needs the previous version.
    m_listVersion = version;
    CString line;
    line.Format(u"CMD_GROUP_LIST_VERSION(0x%x) , symbol id = %u, ver=%I64u, time id = %u, ver=%I64u.",
                static_cast<unsigned>(kvz3::CMD_GROUP_LIST_VERSION), static_cast<unsigned>(version.symbolListId),
                static_cast<unsigned long long>(version.symbolListVersion), static_cast<unsigned>(version.tradeTimeListId),
                static_cast<unsigned long long>(version.tradeTimeListVersion));
    GENERAL_LOG(CString(u"[main] ") + line);
    WriteLogLine(LOG_LEVEL_REQUEST, line);
    // From here on the page handlers ask for their next page and save a complete list themselves;
    // until now they only noted the offset.
    m_uVersionsReceived = 1;

    // Symbols from the cache when it holds this version of the list.
    int need = 1;
    std::vector<std::uint8_t> raw;
    // A list already completed by pages skips the cache. need then stays 1 and leads to the save
    // below, not to a new request.
    if (!m_uSymbolListComplete && LoadCachedList(0, version.symbolListId, version.symbolListVersion, raw)) {
        using L = kvz3::CGroupSymbolListAckCmd;
        L cached(0);
        std::list<KVZ3_DATA_SYMBOL> list;
        if (!cached.DecodeEx(raw) || !cached.GetList(list)) {
            WriteLog(LOG_LEVEL_WARNING, u"trade list cache of kind %d refused: records do not read", 0);
        } else {
            need = 0;
            WriteLog(LOG_LEVEL_UPDATE, u"read SYMBOL_LIST list size = %d", static_cast<int>(list.size()));
            // Pages had already begun to arrive and announce a different size than the cache
            // holds. With m_s_uAllSize at 250, m_s_uOffset at 100 and 200 cached records, the
            // cached ones are still stored, but the list stays open and the request goes on from
            // 100. With an offset of 0 there is nothing to compare and the cache stands.
            if (L::m_s_uAllSize != list.size() && L::m_s_uOffset > 0) {
                need = 1;
                m_uSymbolNextOffset = L::m_s_uOffset;
                WriteLog(LOG_LEVEL_UPDATE, u"read SYMBOL_LIST list error size all = %d !", static_cast<int>(L::m_s_uAllSize));
            }
            for (const KVZ3_DATA_SYMBOL& s : list) {
                CString one;
                one.Format(u"read SYMBOL_LIST(0x%x) , id = %u , Groupid = %u, Name = %s,Source = %s, Enable = %d ,Digits = %d ,LargePipsRatio = %d, Tradable = %d, DipName = %s, StopLevel = %u, MaxStopL = %u.",
                           static_cast<unsigned>(kvz3::CMD_GROUP_SYMBOL_LIST), s.id, s.Groupid, s.Name.GetString(),
                           s.Source.GetString(), static_cast<int>(s.Enable), static_cast<int>(s.Digits),
                           GetPointRatio(s), static_cast<int>(s.TradeStatus), s.DipName.GetString(), s.StopLevel, s.MaxStopL);
                WriteLogLine(LOG_LEVEL_UPDATE, one);
            }
            // A list that stops short is finished by the pages still missing.
            StoreSymbolPage(list, need == 0 ? 1 : 0);
        }
        UpdateTradeQuotes(0);
    }
    WriteLog(LOG_LEVEL_EVENT, u"GroupListVer: Symbol Need request Finish = %d, offset = %d, bNeedReq = %d, uID(%d),goupid(%d)",
             static_cast<int>(m_uSymbolListComplete), static_cast<int>(m_uSymbolNextOffset), need,
             static_cast<int>(m_store->m_Account.GroupID), static_cast<int>(m_uGroupId));
    if (need) {
        if (!m_uSymbolListComplete) {
            if (m_session) m_session->GetGroupSymbolList(0, m_store->m_Account.GroupID, m_uSymbolNextOffset);
        } else {
            // The pages were all in before the version was known, so OnSymbolListPage could not
            // save them. Now that m_listVersion is set, they can be stored under it.
            SaveSymbolList();
        }
    }

    // Trade times from the cache, tried only when the symbols came from it.
    int need2 = 1;
    if (need == 0 && !m_uTradeTimeListComplete &&
        LoadCachedList(1, version.tradeTimeListId, version.tradeTimeListVersion, raw)) {
        using L = kvz3::CGroupTradeTimeListAckCmd;
        L cached(0);
        std::list<KVZ3_TRADETIME_INFO> list;
        if (!cached.DecodeEx(raw)) {
            WriteLog(LOG_LEVEL_WARNING, u"trade list cache of kind %d refused: records do not read", 1);
        } else {
            need2 = 0;
            cached.GetList(list);
            GENERAL_LOG("[main] read TRADETIME list size = " + std::to_string(list.size()));
            WriteLog(LOG_LEVEL_REQUEST, u"read TRADETIME list size = %d", static_cast<int>(list.size()));
            // The same test as for the symbols: a size that differs from pages already begun
            // leaves the cached times in the store and asks for the rest from the last offset.
            if (L::m_s_uAllSize != list.size() && L::m_s_uOffset > 0) {
                need2 = 1;
                m_uTradeTimeNextOffset = L::m_s_uOffset;
                WriteLog(LOG_LEVEL_UPDATE, u"read TRADETIME list error size all = %d !", static_cast<int>(L::m_s_uAllSize));
            }
            for (const KVZ3_TRADETIME_INFO& t : list) {
                m_store->AddOrUpdateTradeTime(&t);
                WriteLog(LOG_LEVEL_UPDATE, u"read TRADETIME SymbolID = %u, Enable = %d, DayOfWeek = %u, StartTime = %u, EndTime = %u, Holiday = %d",
                         t.SymbolID, static_cast<int>(t.Enable), static_cast<unsigned>(t.DayOfWeek),
                         static_cast<unsigned>(t.StartTime), static_cast<unsigned>(t.EndTime), static_cast<int>(t.Holiday));
            }
        }
    }
    // The group of the login goes first; if it is 0, the id of the group record stands in. With
    // m_uGroupId 0 and m_Group.id 12, the times of group 12 are asked.
    const std::uint32_t timeGroup = m_uGroupId != 0 ? m_uGroupId : m_store->m_Group.id;
    WriteLog(LOG_LEVEL_EVENT, u"GroupListVer: tradetime Need request Finish = %d, offset = %d, bNeedReq = %d, uID(%d),goupid(%d)",
             static_cast<int>(m_uTradeTimeListComplete), static_cast<int>(m_uTradeTimeNextOffset), need2,
             static_cast<int>(m_store->m_Group.id), static_cast<int>(timeGroup));
    if (need2) {
        if (!m_uTradeTimeListComplete) {
            if (m_session) m_session->GetGroupTradeTimeList(0, timeGroup, m_uTradeTimeNextOffset);
        } else {
            SaveTradeTimeList();
        }
    }
}

void CGoldTraderDlg::OnSymbolListPage(const std::list<KVZ3_DATA_SYMBOL>& symbols, bool finished, std::uint32_t offset,
                                      std::uint32_t total, std::uint32_t received) {
    NoteListProgress();
    m_uSymbolListComplete = finished ? 1 : 0;
    // The last page came, but the counts do not agree. With a total of 300 and 280 received, the
    // list is not marked complete and so not cached, because a short list saved under this version
    // would be read again at later logins. The login still goes on, as StoreSymbolPage below gets
    // finished and not this flag.
    if (finished && total != received) {
        m_uSymbolListComplete = 0;
        WriteLog(LOG_LEVEL_EVENT, u"CMD_GROUP_SYMBOL_LIST error rev Offset=%d,GetAll=%d！.", static_cast<int>(offset),
                 static_cast<int>(total));
    }
    if (m_uVersionsReceived) {
        if (m_uSymbolListComplete) SaveSymbolList();
        if (!finished && m_session) m_session->GetGroupSymbolList(0, m_store->m_Account.GroupID, offset);
    } else {
        // Without a version there is nothing to save under and no next request yet: OnListVersion
        // picks up this offset and asks for the remaining pages.
        m_uSymbolNextOffset = offset;
    }
    // The page is const, while storing a symbol writes to its UpdatedCode, so the work is done on
    // a copy.
    std::list<KVZ3_DATA_SYMBOL> copy = symbols;
    for (const KVZ3_DATA_SYMBOL& s : copy) {
        CString line;
        line.Format(u"CMD_GROUP_SYMBOL_LIST(0x%x) , id = %u , Groupid = %u, Name = %s,Source = %s(id:%d), Enable = %d ,Digits = %d ,PipsRatio = %d, Tradable = %d, DipName = %s, StopLevel = %u, MaxStopL = %u.",
                    static_cast<unsigned>(kvz3::CMD_GROUP_SYMBOL_LIST), s.id, s.Groupid, s.Name.GetString(),
                    s.Source.GetString(), static_cast<int>(CInterfaceLockSymbol::ProductIdOf(s)),
                    static_cast<int>(s.Enable), static_cast<int>(s.Digits), GetPointRatio(s),
                    static_cast<int>(s.TradeStatus), s.DipName.GetString(), s.StopLevel, s.MaxStopL);
        GENERAL_LOG(CString(u"[main] ") + line);
        WriteLogLine(LOG_LEVEL_UPDATE, line);
    }
    StoreSymbolPage(copy, finished ? 1 : 0);
    if (finished) UpdateTradeQuotes(0);
}

// Follows OnSymbolListPage step by step, with the same count check before caching, but never calls
// ListComplete. Its pages still hold off the list timeout through NoteListProgress, since they
// show that the broker is answering.
void CGoldTraderDlg::OnTradeTimeListPage(const std::list<KVZ3_TRADETIME_INFO>& times, bool finished,
                                         std::uint32_t offset, std::uint32_t total, std::uint32_t received) {
    NoteListProgress();
    CString line;
    line.Format(u"CMD_GROUP_TRADETIME_LIST count(%d),offset=%d,finished=%d", static_cast<int>(times.size()),
                static_cast<int>(offset), finished ? 1 : 0);
    GENERAL_LOG(CString(u"[main] ") + line);
    WriteLogLine(LOG_LEVEL_REQUEST, line);
    m_uTradeTimeListComplete = finished ? 1 : 0;
    if (finished && total != received) {
        m_uTradeTimeListComplete = 0;
        WriteLog(LOG_LEVEL_EVENT, u"CMD_GROUP_TRADETIME_LIST error rev Offset=%d,GetAll=%d！.", static_cast<int>(offset),
                 static_cast<int>(total));
    }
    if (m_uVersionsReceived) {
        if (m_uTradeTimeListComplete) SaveTradeTimeList();
        if (!finished) {
            WriteLog(LOG_LEVEL_REQUEST, u"GetGroupTradeTimeList uID(%d),goupid(%d)", static_cast<int>(m_store->m_Group.id),
                     static_cast<int>(m_uGroupId));
            if (m_session) m_session->GetGroupTradeTimeList(0, m_uGroupId, offset);
        }
    } else {
        m_uTradeTimeNextOffset = offset;
    }
    for (const KVZ3_TRADETIME_INFO& t : times) {
        m_store->AddOrUpdateTradeTime(&t);
        WriteLog(LOG_LEVEL_DETAIL, u"TRADETIME SymbolID = %u, Enable = %d, DayOfWeek = %u, StartTime = %u, EndTime = %u, Holiday = %d",
                 t.SymbolID, static_cast<int>(t.Enable), static_cast<unsigned>(t.DayOfWeek),
                 static_cast<unsigned>(t.StartTime), static_cast<unsigned>(t.EndTime), static_cast<int>(t.Holiday));
    }
}

// ---------------------------------------------------------------------------------------------
// Single records

void CGoldTraderDlg::OnServerTimeCmd(std::int64_t seconds) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_SERVER_GET_TIME(0x%x) , time = %lld . ",
             static_cast<unsigned>(kvz3::CMD_SERVER_GET_TIME), static_cast<long long>(seconds));
    m_store->m_nLastServerTime = seconds;
    // Keeps the first time that is not 0. Answers of 0, 1000 and 1030 leave 1000 here and 1030 in
    // m_nLastServerTime. An answer of 0 does not move the clocks below.
    if (m_store->m_nFirstServerTime == 0) m_store->m_nFirstServerTime = seconds;
    // The store's clock and the program's trade-server clock (results, status line, holidays,
    // trade breaks and the periods of contracts) follow it.
    if (seconds != 0) {
        m_store->SetServerTime(seconds);
        tradesvc::SetTradeServerTime(seconds);
    }
}

void CGoldTraderDlg::OnGroupGet(const KVZ3_GROUP_INFO& group) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_GROUP_GET(0x%x) , id = %u , Name = %s, Currency = %s, Company = %s, CreateUserID = %d.",
             static_cast<unsigned>(kvz3::CMD_GROUP_GET), group.id, group.Name.GetString(), group.Currency.GetString(),
             group.Company.GetString(), static_cast<int>(group.CreateUserID));
    m_store->m_Group = group;
    // The record has to be stored first, as the type is worked out from the store's group. Symbol
    // mapping is switched on even if no type is found; that case only leaves a warning.
    const bool ok = m_store->DeterminePlatformType();
    m_store->SetSymbolMapping(true);
    if (!ok) WriteLog(LOG_LEVEL_WARNING, u"MakeGroupType error! Name = %s", group.Name.GetString());
}

void CGoldTraderDlg::OnGroupUpdate(const KVZ3_GROUP_INFO& group) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_GROUP_UPDATE(0x%x) , id = %u , Name = %s, Currency = %s, Company = %s, CreateUserID = %d.",
             static_cast<unsigned>(kvz3::CMD_GROUP_UPDATE), group.id, group.Name.GetString(), group.Currency.GetString(),
             group.Company.GetString(), static_cast<int>(group.CreateUserID));
    // Only a named record of the current group replaces the stored one. The notification goes out
    // in either case.
    if (!group.Name.IsEmpty() && group.id == m_store->m_Group.id) m_store->m_Group = group;
    m_store->Notify(DU_TRADE_ACCOUNT, 0);
}

void CGoldTraderDlg::OnAccountCmd(const KVZ3_ACCOUNT_INFO& account, bool get) {
    WriteLog(LOG_LEVEL_REQUEST, u"%s(0x%x) , Enable = %u, AccID = %u, UserID = %u , GroupID = %d,Status = %d ,Balance = %.5f ,Credit = %.2f,Margin = %.2f,Equity = %.5f.",
             get ? u"CMD_ACCOUNT_GET" : u"CMD_ACCOUNT_UPDATE",
             static_cast<unsigned>(get ? kvz3::CMD_ACCOUNT_GET : kvz3::CMD_ACCOUNT_UPDATE),
             static_cast<unsigned>(account.Enable), account.AccID, account.UserID, static_cast<int>(account.GroupID),
             static_cast<int>(account.Status), account.Balance, account.Credit, account.Margin, account.Equity);
    // The account list takes the figures of whichever account is reported; from the next line on
    // only the logged-in account counts.
    m_store->UpdateListedAccount(account);
    if (account.AccID != m_store->m_Account.AccID) return;
    m_store->m_Account = account;
    // Only the answer to a query can end the session here. An update with Enable 0 is stored and
    // announced like any other.
    if (get && account.Enable == 0) {
        OnKickOut(0, 2);
        m_hooks->CloseTradePane();
    }
    m_store->Notify(DU_TRADE_ACCOUNT, 0);
}

void CGoldTraderDlg::OnAccountList(const std::list<KVZ3_ACCOUNT_INFO>& accounts) {
    // The list is replaced as a whole, so an account missing from the new one is no longer listed,
    // and a logout after a failed login then sends 0 for it.
    m_store->m_accounts = accounts;
    for (const KVZ3_ACCOUNT_INFO& a : accounts)
        WriteLog(LOG_LEVEL_REQUEST, u"CMD_USER_ACCOUNT_LIST(0x%x) , AccID = %u, UserID = %u , GroupID = %d,Status = %d ,Balance = %.5f ,Credit = %.2f,Margin = %.2f,Equity = %.5f.",
                 static_cast<unsigned>(kvz3::CMD_USER_ACCOUNT_LIST), a.AccID, a.UserID, static_cast<int>(a.GroupID),
                 static_cast<int>(a.Status), a.Balance, a.Credit, a.Margin, a.Equity);
}

void CGoldTraderDlg::OnForceLogout(std::uint32_t userId, std::uint32_t reason) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_USER_FORCE_LOGOUT, UserID = %u, Reason = %u ", userId, reason);
    OnKickOut(0, static_cast<LPARAM>(reason));
    m_hooks->CloseTradePane();
}

void CGoldTraderDlg::OnDealCmd(const KVZ3_DATA_DEAL& deal, std::uint32_t seq, bool add) {
    const bool isNew = m_store->AddOrUpdateDeal(&deal);
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_DEAL_ADD(0x%x) , id = %u , posid = %u dr = %d,Symbol = %s ,price = %.5f.",
             static_cast<unsigned>(add ? kvz3::CMD_DEAL_ADD : kvz3::CMD_DEAL_UPDATE), deal.id, deal.PositionID,
             static_cast<int>(deal.Direction), deal.Symbol.GetString(), deal.Price);
    // AddOrUpdateDeal tells whether the id was new. A deal pushed twice, or one already brought by
    // the day's list, is thus announced only once, and an update is not announced at all.
    if (add && isNew) OnDealAdded(deal, seq, 1);
}

void CGoldTraderDlg::OnPositionCmd(const _st_Data2_Pos& pos, std::uint32_t seq, bool add) {
    WriteLog(LOG_LEVEL_REQUEST, u"%s(0x%x) ,posid = %u , dr = %d,Status = %d ,volume = %.2f ,price = %.5f, seq = %d.",
             add ? u"CMD_POSITION_ADD" : u"CMD_POSITION_UPDATE",
             static_cast<unsigned>(add ? kvz3::CMD_POSITION_ADD : kvz3::CMD_POSITION_UPDATE), pos.id,
             static_cast<int>(pos.Direction), static_cast<int>(pos.Status), pos.Lots, pos.OpenPrice, static_cast<int>(seq));
    if (add) {
        OnPositionOpened(pos);
        m_store->AddPosition(pos);
        // Direction 1 is reported as "1" and direction 2 as "0"; a position with another direction
        // sends no event.
        if (pos.Direction == 1 || pos.Direction == 2) m_hooks->SendUsageEvent("Trade", "Buy", pos.Direction == 1 ? "1" : "0");
    } else {
        // Any change but a close replaces the record; the close takes it out.
        if (pos.Status != 2 && m_store->RemovePosition(pos.id)) m_store->AddPosition(pos);
        OnPositionUpdated(pos, seq);
    }
}

void CGoldTraderDlg::OnTradeTimeCmd(const KVZ3_TRADETIME_INFO& t, int kind) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_TRADETIME(0x%x) Enable(%d) SymbolID(%d) ID(%u).", static_cast<unsigned>(kind),
             static_cast<int>(t.Enable), static_cast<int>(t.SymbolID), t.id);
    m_store->AddOrUpdateTradeTime(&t);
    // Any kind other than an update is announced as an addition. The record is stored first, so a
    // listener can look it up by the id it is given.
    m_store->Notify(kind == kvz3::CMD_TRADETIME_UPDATE ? DU_TRADE_TIME_UPDATE : DU_TRADE_TIME_ADD, static_cast<LPARAM>(t.id));
    tradesvc::NotifyTradeChanged(DU_TRADE_CHANGED, 0);
}

void CGoldTraderDlg::OnTradeTimeDelete(std::uint32_t id) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_TRADETIME_DELETE id(%d).", static_cast<int>(id));
    m_store->DeleteTradeTime(id);
    // The record is already gone at this point, so listeners get only its id.
    m_store->Notify(DU_TRADE_TIME_DELETE, static_cast<LPARAM>(id));
    tradesvc::NotifyTradeChanged(DU_TRADE_CHANGED, 0);
}

void CGoldTraderDlg::OnHolidayCmd(const KVZ3_HOLIDAY_INFO& h, int kind) {
    WriteLog(LOG_LEVEL_REQUEST, u"CMD_HOLIDAY(0x%x) FromTime(%lld) ToTime(%lld) Enable(%d) ID(%u).",
             static_cast<unsigned>(kind), static_cast<long long>(h.FromTime), static_cast<long long>(h.ToTime),
             static_cast<int>(h.Enable), h.ID);
    m_store->AddOrUpdateHoliday(&h);
    // Holidays of the list are stored silently; only a single addition or update is worth a
    // notification.
    if (kind == kvz3::CMD_HOLIDAY_LIST) return;
    m_store->Notify(kind == kvz3::CMD_HOLIDAY_UPDATE ? DU_HOLIDAY_UPDATE : DU_HOLIDAY_ADD, static_cast<LPARAM>(h.ID));
}

// Sorts the plain answers that carry a result and no record. For the lists a result of 0 needs no
// action, as their data comes in commands of its own. Commands not named here go on to
// RouteSimpleResponse.
void CGoldTraderDlg::OnSimpleResponse(const KVZ3_SIMRESPONSE& r) {
    GENERAL_LOG("SimpleResponse: cmd=" + std::to_string(r.Cmd) + ",ret=" + std::to_string(r.Result) +
                ",msgid=" + std::to_string(r.MsgID) + ",comment=" + platform::Utf16ToUtf8(r.Comment.view()));
    switch (r.Cmd) {
    case 0x1807:
        // The day's deals refused: the session and its other lists stand; the panel says so and
        // the user asks again.
        if (r.Result == 0) return;
        StopTimer(TIMER_DEALS_TIMEOUT);
        // A refusal after the deals are loaded, for instance of a repeated request, leaves the
        // rows valid, so no failure is noted.
        if (!m_bDealsLoaded) m_bDealsFailed = 1;
        return;
    case 0x1705:
    case 0x1208:
    case 0x1905:
        // A list that cannot be loaded ends the session like a failed login.
        if (r.Result == 0) return;
        m_bListFailed = 1;
        OnLoginInfo(0, r.Result, nullptr);
        return;
    case 0x1307:
    case 0x1314:
        // There is no record to pass on, and OnLoginInfo treats a null record as the end of the
        // login even if the result is 0.
        OnLoginInfo(0, r.Result, nullptr);
        return;
    default:
        RouteSimpleResponse(r);
        return;
    }
}
