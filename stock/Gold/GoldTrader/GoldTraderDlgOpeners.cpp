// What the charts, the quote board, the trade strip and the menus ask of the session window: open
// an order window, change a pending order or a position's stops from a chart line, cancel an order
// or close a position from a chart line's menu, place a one-click market order, open account pages.
// One set of admission checks guards them all; nothing refused reaches the gateway or the register.
#include <atomic>
#include <cmath>

#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "core/ClientConfig.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "outside/zpconnect/CommTools.h"
#include "platform/GdiTypes.h"
#include "platform/MessageBox.h"
#include "platform/SysColor.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

namespace {

std::string GoldTraderDlgOpenersNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

}  // namespace

// The counter is shared by all windows and starts at 256, so the first number handed out is 257.
// The number registers a request before it is sent and finds that request again when the answer
// comes back. Each request therefore needs a fresh one; OnDealAdded reads 0 as no request at all.
std::uint32_t CGoldTraderDlg::NextClientSeq() {
    static std::atomic<std::uint32_t> seq{256};
    return ++seq;
}

// The reason is the code CanTradeSymbol fills in when it refuses. A code without a case here gets
// the general text 8029, so a new reason still yields a message, only a less exact one.
CString CGoldTraderDlg::GetTradeForbidText(int reason) {
    switch (reason) {
    case 0: return LANG_TEXT(10382);
    case 2: return LANG_TEXT(10707);
    case 3: return LANG_TEXT(10390);
    case 405: return LANG_TEXT(10386);
    default: return LANG_TEXT(8029);
    }
}

// The two values are what QuerySymbolStatus reports, and the first match wins. Flag 1 with status
// 3 gives text 10390, flag 3 gives 10386 whatever the status, and flag 1 with status 1 matches
// nothing and falls through to 8029. Callers preset both to -1, so a query that leaves them alone
// ends in the -1/-1 case.
CString CGoldTraderDlg::GetCloseForbidText(int flag, int status) {
    if (flag == 1 && (status == 0 || status == 2)) return LANG_TEXT(10734);
    if (flag == 1 && status == 3) return LANG_TEXT(10390);
    if (flag == 3) return LANG_TEXT(10386);
    // No trading symbol for the product at all.
    if (flag == -1 && status == -1) return LANG_TEXT(11553);
    return LANG_TEXT(8029);
}

// With a window the text travels as a WM_TRADE_NOTICE message to that window; without a handle
// there is nothing to receive it, so the message is shown directly.
void CGoldTraderDlg::PostNotice(const CString& text) {
    if (GetSafeHwnd()) platform::PostString(GetSafeHwnd(), WM_TRADE_NOTICE, 0, text);
    else m_windows->ShowMessage(text, LANG_TEXT(10441), 0, false);
}

// States 1 and 3 count as connected. Any other state has already produced its notice when this
// returns 0, so callers just stop and add no message of their own.
int CGoldTraderDlg::CheckQuoteConnection() {
    const int state = tradesvc::QuoteState();
    if (state == 1 || state == 3) return 1;
    PostNotice(LANG_TEXT(12061));
    return 0;
}

// The checks run in a fixed order and the first failure ends them, so the user gets a single
// notice: login, quote link, reference product, product trading state, and last an order window
// already open. Only the two product refusals are logged, and only with logRefusal set. A true
// result means the caller may open its window at once.
bool CGoldTraderDlg::OpenCheck(std::int32_t productId, const char* logName, bool logRefusal) {
    if (m_state[0] != CS_LOGGEDIN) {
        PostNotice(LANG_TEXT(10697));
        return false;
    }
    if (!CheckQuoteConnection()) return false;
    // Building a std::string compares the text and not the pointer. The name changes nothing but
    // the key under which the product id is logged.
    const bool order = std::string(logName) == "openorderwindow";
    const std::string idKey = order ? " sourceid=" : " id=";
    // Both conditions are needed: with the configuration switch off, a reference product goes on
    // to the ordinary CanTradeSymbol check.
    if (CTradeData::IsReferProduct(productId) && CClientConfig::IsReferSwitch()) {
        if (logRefusal)
            GENERAL_LOG("[main] " + std::string(logName) + " product is Refer." + idKey + std::to_string(productId));
        PostNotice(LANG_TEXT(10707));
        return false;
    }
    int reason = 0;
    if (!m_store->CanTradeSymbol(productId, reason)) {
        if (logRefusal)
            GENERAL_LOG("[main] " + std::string(logName) + " product is disable trade." + idKey + std::to_string(productId) +
                        ",code=" + std::to_string(reason));
        PostNotice(GetTradeForbidText(reason));
        return false;
    }
    // An open trade window is brought forward instead of a second one being created, and false
    // keeps the caller from going on. As this test is last, a refused product still gets its
    // notice while a window is open.
    if (m_windows->IsTradeDlgOpen()) {
        m_windows->ActivateTradeDlg();
        return false;
    }
    return true;
}

void CGoldTraderDlg::OpenOrderWindow(std::int32_t productId, const CString& code, int direction, int orderKind) {
    if (!OpenCheck(productId, "openorderwindow", true)) return;
    OrderWindowParam param;
    param.code = code;
    param.productId = productId;
    param.orderKind = orderKind;
    param.direction = direction;
    m_windows->ShowNewOrder(param);
}

// The line kind decides what the dragged price means. Kinds 4 to 6 belong to an order: 4 sets its
// price, 5 its stop loss, 6 its take profit. Kinds 0 to 3 belong to a position: 1 sets the stop
// loss, 2 the take profit, while 0 and 3 open the window with the stops as they are. Any other
// kind opens nothing.
void CGoldTraderDlg::OpenDealWindow(std::int32_t productId, std::uint32_t id, int lineKind, double price) {
    if (!OpenCheck(productId, "opendealwindow", true)) return;
    if (lineKind >= 4 && lineKind <= 6) {
        const KVZ3_DATA_ORDER* stored = m_store->GetOrder(id);
        if (!stored) return;
        // The new price goes into a copy, so the stored order keeps its old values while the user
        // is still deciding in the window.
        KVZ3_DATA_ORDER order = *stored;
        if (lineKind == 4) order.Price = price;
        else if (lineKind == 5) order.StopLoss = price;
        else order.TakeProfit = price;
        m_windows->ShowModifyOrder(order, lineKind);
    } else if (lineKind >= 0 && lineKind <= 3) {
        // Positions are looked up by the id written as decimal text, so id 1234 is sought under
        // "1234".
        CString key;
        key.Format(u"%u", id);
        _st_Data2_Pos pos;
        if (!m_store->GetPosition(key, pos)) return;  // closed meanwhile
        KVZ3_CHICANG_INDENT row;
        CCommTools::CopyStruct(pos, row);
        if (lineKind == 1) row.StopLoss = price;
        else if (lineKind == 2) row.TakeProfit = price;
        m_windows->ShowStopLossWindow(row, lineKind);
    }
}

// Uses the same kind ranges as OpenDealWindow but carries no new price: the record is shown
// unchanged, with -1 in place of a line kind. Product refusals are not logged here, though the
// user still gets the notice.
void CGoldTraderDlg::OpenDealWindowById(std::int32_t productId, std::uint32_t id, int lineKind) {
    if (!OpenCheck(productId, "opendealwindow", false)) return;
    if (lineKind >= 4 && lineKind <= 6) {
        const KVZ3_DATA_ORDER* stored = m_store->GetOrder(id);
        if (stored) m_windows->ShowModifyOrder(*stored, -1);
    } else if (lineKind >= 0 && lineKind <= 3) {
        CString key;
        key.Format(u"%u", id);
        _st_Data2_Pos pos;
        if (!m_store->GetPosition(key, pos)) return;
        KVZ3_CHICANG_INDENT row;
        CCommTools::CopyStruct(pos, row);
        m_windows->ShowStopLossWindow(row, -1);
    }
}

// Only kinds 4 (cancel the order) and 0 (close the position) act. Neither goes through OpenCheck:
// a cancel needs the user's confirmation and a session, a close needs CanClosePosition, no other
// trade window open and a quote link.
void CGoldTraderDlg::CancelOrderOrClose(std::int32_t, std::uint32_t id, int lineKind, bool quickClose, double price) {
    if (lineKind == 4) {
        m_windows->CloseModalDialogs();
        if (m_windows->ShowMessage(LANG_TEXT(10437), LANG_TEXT(10441), 33, false) != IDOK) return;
        // Tested after the user has answered, so what counts is the session at that moment and not
        // the one present when the question appeared.
        if (!m_session) return;
        const std::uint32_t seq = NextClientSeq();
        // Registered before sending, so that an answer can find its request however soon it
        // arrives. If the send fails no answer is due, and the entry is taken out again below.
        m_store->AddRequest(seq, TRADE_REQ_CANCEL);
        WriteLog(LOG_LEVEL_REQUEST, u"CancelOrder: id=%u,seq=%u", id, seq);
        if (!m_session->CancelOrder(id, m_store->m_LoginInfo.UserID, seq, m_store->GetOrderOwner())) {
            m_store->RemoveRequest(seq);
            PostNotice(LANG_TEXT(10697));
        }
    } else if (lineKind == 0) {
        CString key;
        key.Format(u"%u", id);
        _st_Data2_Pos pos;
        if (!m_store->GetPosition(key, pos)) return;
        const std::string code = GoldTraderDlgOpenersNarrow(pos.Symbol);
        if (m_store->CanClosePosition(code)) {
            if (m_windows->IsTradeDlgOpen()) m_windows->ActivateTradeDlg();
            else if (CheckQuoteConnection()) m_windows->ShowClosePosition(pos, quickClose, price);
        } else {
            // Preset to -1 so that a query which sets nothing leads GetCloseForbidText to its text
            // for a product without a trading symbol.
            int enable = -1, status = -1;
            m_store->QuerySymbolStatus(code, enable, status);
            m_windows->ShowMessage(GetCloseForbidText(enable, status), LANG_TEXT(10441), 48, false);
        }
    }
}

// Follows the same gate as the single close in CancelOrderOrClose: the product must allow closing,
// then an open trade window takes precedence, and the quote link is checked only when a new window
// is really to be shown.
void CGoldTraderDlg::OpenBatchClose(const std::string& code, bool buyPositions) {
    if (!m_store->CanClosePosition(code)) {
        int enable = -1, status = -1;
        m_store->QuerySymbolStatus(code, enable, status);
        m_windows->ShowMessage(GetCloseForbidText(enable, status), LANG_TEXT(10441), 48, false);
        return;
    }
    if (m_windows->IsTradeDlgOpen()) m_windows->ActivateTradeDlg();
    else if (CheckQuoteConnection()) m_windows->ShowBatchClose(CString(platform::Utf8ToUtf16(code).c_str()), buyPositions);
}

// Sends without an order window. True means only that the session accepted the order for sending;
// the outcome arrives later, through OnOrderAdded or RouteSimpleResponse, matched by the sequence
// number.
bool CGoldTraderDlg::FlashOrder(std::int32_t productId, int direction, int range, double lots) {
    int reason = 0;
    if (!m_store->CanTradeSymbol(productId, reason)) {
        PostNotice(GetTradeForbidText(reason));
        return false;
    }
    // Positions and orders share one limit: 60 positions with 40 orders make 100 and are refused,
    // 99 together still pass.
    if (m_store->GetPositionCount() + m_store->GetOrderCount() >= 100) {
        CString text;
        text.Format(LANG_TEXT(11585).GetString(), 100);
        m_windows->ShowMessage(text, LANG_TEXT(10441), 48, true);
        return false;
    }
    lots = tradedlg::RoundTo(lots, 4);
    // The lots are rounded first, so 0.00004 becomes 0 and is refused while 0.0001 passes. The
    // negated comparison also turns away a value that is not a number.
    if (!(lots - tradedlg::RoundTo(0, 4) > 1e-5)) {
        m_windows->ShowMessage(LANG_TEXT(39920), CString(), 0, false);
        return false;
    }
    TradeProductEntry* entry = m_store->FindProduct(TradeProductIdToKey(productId));
    if (!entry || !entry->symbol || !m_session) return false;
    const KVZ3_DATA_SYMBOL& sym = *entry->symbol;

    KVZ3_DATA_ORDER order;
    // Fields not assigned below, such as the stops and their points, go out as zero, and the log
    // line further down reads them too.
    CCommTools::ZeroStruct(order);
    order.UserID = m_store->m_LoginInfo.UserID;
    order.Direction = static_cast<std::uint8_t>(direction);
    order.Type = 1;
    order.Status = 1;
    order.Symbol = sym.Name;
    order.Lots = lots;
    double price = direction == 1 ? entry->buy : entry->sell;
    if (price == 0) {
        // The quote-driven copy is not there yet: the quote store has the price.
        TradeQuote q;
        if (tradesvc::GetQuote(productId, q)) price = direction == 1 ? q.buy : q.sell;
    }
    order.Price = tradedlg::RoundTo(price, sym.Digits);
    order.PointsFlag = 0;
    // The field holds 16 bits, so the range must lie between 0 and 65535 to survive the cast.
    order.Deviation = static_cast<std::uint16_t>(range);
    order.Flag = 1;
    // The lots are remembered before anything is sent, so they are kept even if the order does not
    // go out.
    SaveOrderLots(lots, sym.Source);

    // The sending window must be up first because it is where the result is shown. If it cannot be
    // shown, no sequence number has been used and no request registered.
    if (!m_windows->ShowFlashSending(order)) return false;
    const std::uint32_t seq = NextClientSeq();
    order.Seq = seq;
    m_store->AddRequest(seq, TRADE_REQ_FLASH);
    WriteLog(LOG_LEVEL_REQUEST,
             u"【闪电市价下单】accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f,usedip=%d,stoploss=%.6f,takeprofit=%.6f,losspoint=%d,winpoint=%d",
             static_cast<int>(order.UserID), static_cast<int>(order.Direction), static_cast<int>(order.Type),
             static_cast<int>(order.Status), order.Symbol.GetString(), order.Lots, static_cast<int>(order.Deviation), order.Price,
             static_cast<int>(order.PointsFlag), order.StopLoss, order.TakeProfit, static_cast<int>(order.StopLossPoints),
             static_cast<int>(order.TakeProfitPoints));
    if (!m_session->PendOrder(0, order)) {
        // Nothing went out: no answer will come for this sequence.
        m_store->RemoveRequest(seq);
        WriteLog(LOG_LEVEL_REQUEST, u"one-click order not sent: the trading link is down, seq=%u", seq);
        m_windows->ShowFlashResult(nullptr, CDlgFlashTradeShow::kNotSentResult);
        return false;
    }
    return true;
}

void CGoldTraderDlg::OpenWebPage(int code) { m_windows->OpenWebPage(code); }
void CGoldTraderDlg::OpenServiceUrl() { m_windows->OpenServiceUrl(); }
void CGoldTraderDlg::ShowTradePane() { m_windows->ShowTradePane(); }
void CGoldTraderDlg::ShowSwapHistory() { m_windows->ShowSwapHistory(); }
void CGoldTraderDlg::RefreshWebPages() { m_windows->RefreshWebPages(); }

// Takes a trade code rather than a product id and returns 0 on every path, so the sender cannot
// tell a refusal from success.
LRESULT CGoldTraderDlg::OnOpenOrderRequest(const char* tradeCode) {
    if (m_state[0] != CS_LOGGEDIN) {
        PostNotice(LANG_TEXT(10697));
        return 0;
    }
    if (m_windows->IsTradeDlgOpen()) {
        m_windows->ActivateTradeDlg();
        return 0;
    }
    if (!CheckQuoteConnection() || !tradeCode || !*tradeCode) return 0;
    const std::string code = m_store->GetTradeCode(tradeCode);
    int result = 0;
    // This refusal is only logged; the user sees no notice for it.
    if (!m_store->CanOpenPosition(result, code)) {
        WriteLog(LOG_LEVEL_REQUEST, u"open order refused: code=%s,result=%d", CString(platform::Utf8ToUtf16(code).c_str()).GetString(),
                 result);
        return 0;
    }
    const TradeProductEntry* e = m_store->FindSymbolEntry(code);
    OrderWindowParam param;
    // Without a symbol entry the window still opens, with the code itself as its name and 0 as the
    // product id.
    param.code = e && e->symbol ? e->symbol->Name : CString(platform::Utf8ToUtf16(code).c_str());
    param.productId = e ? e->productId : 0;
    m_windows->ShowNewOrder(param);
    return 0;
}

// The trade windows are ended before the session they send through is closed, and the views are
// cleared after that. The session window itself is hidden, not destroyed, so kind 1 of
// OnCopyDataRequest can show it again.
void CGoldTraderDlg::CloseOnRequest() {
    WriteLog(LOG_LEVEL_EVENT, u"session window closed on request");
    EndTradeWindows();
    CloseSession();
    ClearTradeViews();
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

// Only entering mini mode can be refused; switching back does not look at open message boxes.
// False means that nothing was changed.
bool CGoldTraderDlg::SwitchMiniMode(bool on) {
    // A system message box still waiting for its answer would be left behind the swap.
    if (on && platform::OpenMessageBoxCount() > 0) {
        m_windows->ShowMessage(LANG_TEXT(41372), LANG_TEXT(10441), MB_ICONQUESTION, false);
        return false;
    }
    SetMiniMode(on);
    m_hooks->SwitchMiniMode(on);
    RepaintPanel();
    return true;
}

LRESULT CGoldTraderDlg::OnCopyDataRequest(ULONG_PTR kind) {
    switch (kind) {
    case 0:
        CloseOnRequest();
        break;
    case 1:
        // The status panel, at the desktop's right edge 50 pixels from the top; a visible one
        // stays where it is.
        if (GetSafeHwnd() && !IsWindowVisible()) {
            CRect rc;
            GetWindowRect(&rc);
            // With a screen 1920 wide and a panel 300 wide the left edge lands at 1620. SWP_NOSIZE
            // makes the two zero sizes ignored.
            SetWindowPos(nullptr, ::GetSystemMetrics(SM_CXSCREEN) - rc.Width(), 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ShowWindow(SW_SHOW);
            BringWindowToTop();
        }
        break;
    case 3:
        if (m_state[0] != CS_LOGGEDIN) PostNotice(LANG_TEXT(10697));
        break;
    case 4: m_windows->ShowTradePane(); break;
    case 5: ShowSwapHistory(); break;
    default: break;
    }
    return TRUE;
}
