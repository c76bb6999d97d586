/*
 * Stands in for the trade windows when there are none: a request to show or fill a dialog becomes
 * a trace-log line, and nothing is displayed. Missing writes most of these lines; requests that
 * carry a product code or a row key instead of a numeric id write their own. The two calls that
 * return a value still give the caller a definite answer.
 */
#include "Gold/GoldTrader/TradeWindows.h"

#include "Gold/GoldTrader/TradeEventText.h"
#include "core/TraceLog.h"
#include "platform/WinUser.h"

namespace {

// The meaning of value depends on the caller: an order status, a result code, a direction, a deal
// action or a line kind.
void Missing(const char16_t* what, std::uint32_t id, int value) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no window for %s: id=%u,value=%d", what, id, value);
}

}  // namespace

void CNoTradeWindows::SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) { Missing(u"order dialog record", order.id, order.Status); }
// A null order is accepted and logged as id 0, so the result code is still recorded; the other
// result calls treat null the same way.
void CNoTradeWindows::ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) {
    Missing(u"market order result", order ? order->id : 0, result);
}
void CNoTradeWindows::ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) {
    Missing(modify ? u"modify order result" : u"pending order result", order ? order->id : 0, result);
}
void CNoTradeWindows::ShowNewOrder(const OrderWindowParam& param) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no order window: code=%s,kind=%d,dir=%d", param.code.GetString(), param.orderKind,
             param.direction);
}
void CNoTradeWindows::ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) { Missing(u"modify order", order.id, lineKind); }

// Returns true because false would refuse the order and nothing would be sent. Seq is logged
// instead of the id, as it is the number the answers carry.
bool CNoTradeWindows::ShowFlashSending(const KVZ3_DATA_ORDER& order) {
    Missing(u"one-click sending", order.Seq, static_cast<int>(order.Direction));
    return true;
}
void CNoTradeWindows::SetFlashDlgOrder(const KVZ3_DATA_ORDER& order) { Missing(u"one-click record", order.id, order.Status); }
void CNoTradeWindows::ShowFlashResult(const KVZ3_DATA_ORDER* order, int result) {
    Missing(u"one-click result", order ? order->id : 0, result);
}

void CNoTradeWindows::SetCloseDlgOrder(const KVZ3_DATA_ORDER& order) { Missing(u"close dialog order", order.id, order.Status); }
void CNoTradeWindows::SetCloseDlgDeal(const KVZ3_DATA_DEAL& deal) { Missing(u"close dialog deal", deal.id, deal.Action); }
void CNoTradeWindows::ShowCloseResult(const KVZ3_DATA_DEAL* deal, int result) {
    Missing(u"close result", deal ? deal->id : 0, result);
}
void CNoTradeWindows::ShowClosePosition(const _st_Data2_Pos& pos, bool, double) { Missing(u"close window", pos.id, pos.Direction); }
void CNoTradeWindows::ShowBatchClose(const CString& code, bool buyPositions) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no batch close window: code=%s,buy=%d", code.GetString(), buyPositions ? 1 : 0);
}

void CNoTradeWindows::ShowStopResult(const _st_Data2_Pos* pos, int result) { Missing(u"stop result", pos ? pos->id : 0, result); }
void CNoTradeWindows::ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int lineKind) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no stop-loss window: pos=%s,line=%d", row.Key.GetString(), lineKind);
}


// The interface declares this pure, so a derived class must still override it and reaches this
// body only by a qualified call. IDCANCEL means a question put to the user is never taken as
// agreed.
int ITradeWindows::ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) {
    WriteLog(LOG_LEVEL_WARNING, u"[trade] message (%s,%u,%d): %s", caption.GetString(), type, systemBox ? 1 : 0, text.GetString());
    return IDCANCEL;
}

