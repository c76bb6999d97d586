#include "Gold/GoldTrader/TradeWindows.h"

#include "Gold/GoldTrader/TradeEventText.h"
#include "core/TraceLog.h"
#include "platform/WinUser.h"

namespace {

void Missing(const char16_t* what, std::uint32_t id, int value) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no window for %s: id=%u,value=%d", what, id, value);
}

}  // namespace

void ITradeWindows::SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) { Missing(u"order dialog record", order.id, order.Status); }
void ITradeWindows::ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) {
    Missing(u"market order result", order ? order->id : 0, result);
}
void ITradeWindows::ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) {
    Missing(modify ? u"modify order result" : u"pending order result", order ? order->id : 0, result);
}
void ITradeWindows::ShowNewOrder(const OrderWindowParam& param) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no order window: code=%s,kind=%d,dir=%d", param.code.GetString(), param.orderKind,
             param.direction);
}
void ITradeWindows::ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) { Missing(u"modify order", order.id, lineKind); }

bool ITradeWindows::ShowFlashSending(const KVZ3_DATA_ORDER& order) {
    Missing(u"one-click sending", order.Seq, static_cast<int>(order.Direction));
    return true;
}
void ITradeWindows::SetFlashDlgOrder(const KVZ3_DATA_ORDER& order) { Missing(u"one-click record", order.id, order.Status); }
void ITradeWindows::ShowFlashResult(const KVZ3_DATA_ORDER* order, int result) {
    Missing(u"one-click result", order ? order->id : 0, result);
}

void ITradeWindows::SetCloseDlgOrder(const KVZ3_DATA_ORDER& order) { Missing(u"close dialog order", order.id, order.Status); }
void ITradeWindows::SetCloseDlgDeal(const KVZ3_DATA_DEAL& deal) { Missing(u"close dialog deal", deal.id, deal.Action); }
void ITradeWindows::ShowCloseResult(const KVZ3_DATA_DEAL* deal, int result) {
    Missing(u"close result", deal ? deal->id : 0, result);
}
void ITradeWindows::ShowClosePosition(const _st_Data2_Pos& pos) { Missing(u"close window", pos.id, pos.Direction); }

void ITradeWindows::ShowStopResult(const _st_Data2_Pos* pos, int result) { Missing(u"stop result", pos ? pos->id : 0, result); }
void ITradeWindows::ShowStopLossWindow(const KVZ3_CHICANG_INDENT& row, int lineKind) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] no stop-loss window: pos=%s,line=%d", row.Key.GetString(), lineKind);
}

void ITradeWindows::UpdateGuaDanList(const KVZ3_DATA_ORDER& order) { Missing(u"pending order row", order.id, order.Status); }
void ITradeWindows::UpdateGuaDanRow(const KVZ3_DATA_ORDER& order) { Missing(u"pending order row update", order.id, order.Status); }
void ITradeWindows::RemoveGuaDanList(const KVZ3_DATA_ORDER& order) { Missing(u"pending order row removal", order.id, order.Status); }
void ITradeWindows::UpdateDealList(const KVZ3_DATA_DEAL& deal) { Missing(u"deal row", deal.id, deal.Action); }
void ITradeWindows::UpdateTodayWinDeal(const KVZ3_DATA_DEAL& deal) { Missing(u"profit row", deal.id, deal.Action); }
void ITradeWindows::AddRealInfoRow(const CTradeEventItem& item) {
    WriteLog(LOG_LEVEL_REQUEST, u"[trade] event: %s %s", item.m_strTitle.GetString(), item.m_strLine.GetString());
}

int ITradeWindows::ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) {
    WriteLog(LOG_LEVEL_WARNING, u"[trade] message (%s,%u,%d): %s", caption.GetString(), type, systemBox ? 1 : 0, text.GetString());
    return IDCANCEL;
}

void ITradeWindows::OpenWebPage(int code) { Missing(u"web page", 0, code); }
void ITradeWindows::OpenServiceUrl() { Missing(u"service page", 0, 0); }
void ITradeWindows::ShowTradePane() { Missing(u"trade pane", 0, 0); }
void ITradeWindows::RefreshWebPages() { Missing(u"web pages", 0, 0); }
