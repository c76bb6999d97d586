// The session window's handling of order and deal acknowledgements and of the simple responses
// that answer trading requests: each result reaches the window that sent the request, and the
// trade pane, the chart trade lines, the order store and the event lines are kept current.
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace {

std::string GoldTraderDlgOrdersNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// Statuses 1 and 3 mean the order is still in the book. The handlers below keep or store such an
// order and treat any other status as refused or gone.
bool Standing(std::uint8_t status) { return status == 1 || status == 3; }

}  // namespace

// 0 stands for an unknown product. Callers test for it and then leave the chart lines alone, since
// these are addressed by product id.
std::int32_t CGoldTraderDlg::ProductIdOfSymbol(const CString& symbol) const {
    const TradeProductEntry* e = m_store->FindSymbolEntry(m_store->GetTradeCode(GoldTraderDlgOrdersNarrow(symbol)));
    return e ? e->productId : 0;
}

// The order's sequence number is looked up among the registered requests to find the window that
// is waiting. A kind of 0 means none is registered; a pending order then still reaches the event
// lines, the store, the pane and the chart, but no request is answered. An answered request is
// removed even if its window is hidden, so it cannot be matched twice.
void CGoldTraderDlg::OnOrderAdded(const KVZ3_DATA_ORDER& order) {
    CTradeEventText* events = CTradeEventText::GetInstance();
    const TradeRequest* req = m_store->FindRequest(order.Seq);
    // The kind is copied out because the entry itself is removed further down.
    const int kind = req ? req->kind : 0;
    switch (order.Type) {
    case 1: {
        // The product's last traded lots; they are its one-click lots unless fixed lots are set.
        if (TradeProductEntry* e = m_store->FindSymbolEntry(m_store->GetTradeCode(GoldTraderDlgOrdersNarrow(order.Symbol)))) {
            e->ownLots = order.Lots;
            if (!m_store->m_TradeSetting.IsConstVol) e->defaultLots = order.Lots;
        }
        if (kind == TRADE_REQ_MARKET) {
            if (m_windows->IsOrderDlgVisible()) m_windows->SetOrderDlgOrder(order);
            m_store->RemoveRequest(order.Seq);
        } else if (kind == TRADE_REQ_FLASH) {
            m_windows->SetFlashDlgOrder(order);
            m_store->RemoveRequest(order.Seq);
        }
        break;
    }
    case 2:
    case 4: {
        events->AddOrderInfo(&order);
        if (kind == TRADE_REQ_PEND) {
            if (m_windows->IsOrderDlgVisible()) {
                m_windows->SetOrderDlgOrder(order);
                // A pending order that is not standing is reported to the window as result -1, one
                // that stands as 0. The last argument is 0 for a new order and 1 for a
                // modification.
                m_windows->ShowPendOrderResult(&order, Standing(order.Status) ? 0 : -1, 0);
            }
            m_store->RemoveRequest(order.Seq);
        }
        // An order that did not stand has had its event line and its answer by now; it must not
        // get into the store, the pane or the chart.
        if (!Standing(order.Status)) break;
        // The pane row and the chart line are added only when the store reports the order as
        // taken, so the three stay in step.
        if (m_store->AddOrUpdateOrder(&order)) {
            m_windows->UpdateGuaDanList(order);
            if (const std::int32_t pid = ProductIdOfSymbol(order.Symbol))
                m_windows->UpdateTradeLines(pid, order.id, TRADE_LINE_ORDER, TRADE_LINE_ADD);
        }
        // This match goes by order id and not by sequence, so a window showing the order learns
        // the result even when no request was registered for it.
        if (m_windows->IsOrderDlgVisible() && m_windows->OrderDlgShows(order.id))
            m_windows->ShowPendOrderResult(&order, 0, 0);
        break;
    }
    case 8:
        if (kind == TRADE_REQ_CLOSE) {
            // The close window takes its answers while it waits for them, shown or not (its close
            // box hides it while sending); it ignores them in any other state.
            m_windows->SetCloseDlgOrder(order);
            m_store->RemoveRequest(order.Seq);
        }
        break;
    default:
        break;
    }
}

// An update can concern an order under either of its two ids, so windows are asked for both. For
// pending types the status then decides: a standing order is replaced everywhere, any other is
// removed from the pane, the chart and the store.
void CGoldTraderDlg::OnOrderUpdated(const KVZ3_DATA_ORDER& order) {
    const bool shownById = [&] {
        // A SecondID of 0 means there is none; it is skipped so that it cannot match a window
        // holding 0.
        return m_windows->OrderDlgShows(order.id) || (order.SecondID && m_windows->OrderDlgShows(order.SecondID));
    }();
    switch (order.Type) {
    case 1:
        if (m_windows->IsOrderDlgVisible() && shownById) m_windows->SetOrderDlgOrder(order);
        if (m_windows->FlashDlgShows(order.id) || (order.SecondID && m_windows->FlashDlgShows(order.SecondID)))
            m_windows->SetFlashDlgOrder(order);
        break;
    case 8:
        if (m_windows->CloseDlgShows(order.id) || (order.SecondID && m_windows->CloseDlgShows(order.SecondID)))
            m_windows->SetCloseDlgOrder(order);
        break;
    case 2:
    case 4: {
        const std::int32_t pid = ProductIdOfSymbol(order.Symbol);
        if (Standing(order.Status)) {
            // Modified: the line compares the stored order with the new one before it is replaced.
            const KVZ3_DATA_ORDER* stored = m_store->GetOrder(order.id);
            if (stored) {
                // A copy is taken because the stored record is overwritten a few lines below, and
                // the event line needs both versions.
                const KVZ3_DATA_ORDER old = *stored;
                CTradeEventText::GetInstance()->UpdateOrderInfo(&old, &order);
            }
            m_store->AddOrUpdateOrder(&order);
            if (pid) m_windows->UpdateTradeLines(pid, order.id, TRADE_LINE_ORDER, TRADE_LINE_UPDATE);
            m_windows->UpdateGuaDanRow(order);
            const TradeRequest* req = m_store->FindRequest(order.Seq);
            // The answer to a modification sent from here is shown as a result and closes its
            // request. A change from elsewhere only refreshes the window, and only if that window
            // shows this order.
            if (req && req->kind == TRADE_REQ_MODIFY) {
                if (m_windows->IsOrderDlgVisible()) m_windows->ShowPendOrderResult(&order, 0, 1);
                m_store->RemoveRequest(order.Seq);
            } else if (m_windows->IsOrderDlgVisible() && shownById) {
                m_windows->SetOrderDlgOrder(order);
            }
        } else {
            // The order left the book; status 2 leaves without an event line.
            m_windows->RemoveGuaDanList(order);
            if (order.Status != 2) CTradeEventText::GetInstance()->RemoveOrderInfo(&order, order.Status, TRUE);
            if (pid) m_windows->UpdateTradeLines(pid, order.id, TRADE_LINE_ORDER, TRADE_LINE_REMOVE);
            m_store->DeleteOrder(order.id);
        }
        break;
    }
    default:
        break;
    }
}

// Works on a copy of the record that is completed from the store, since the event line and the
// chart need the symbol. If the order is not stored, the pane is left alone and the record is used
// as it came.
void CGoldTraderDlg::OnOrderCancelled(std::uint32_t orderId, const KVZ3_DATA_ORDER& order, int flag) {
    KVZ3_DATA_ORDER line = order;
    if (const KVZ3_DATA_ORDER* stored = m_store->GetOrder(orderId)) {
        m_windows->RemoveGuaDanList(*stored);
        // A cancel record without the order's details takes them from the stored order.
        if (line.Symbol.IsEmpty()) {
            // The whole-record copy would overwrite these two, and they are what the cancel record
            // brings. A record with only status 2 and a cancel time thus ends up with the stored
            // symbol, lots and price, but its own status and time.
            const std::uint8_t status = line.Status;
            const std::int64_t cancelTime = line.CancelTime;
            line = *stored;
            line.Status = status;
            line.CancelTime = cancelTime;
        }
    }
    if (line.id == 0) line.id = orderId;
    CTradeEventText::GetInstance()->RemoveOrderInfo(&line, line.Status, flag ? TRUE : FALSE);
    if (const std::int32_t pid = ProductIdOfSymbol(line.Symbol))
        m_windows->UpdateTradeLines(pid, orderId, TRADE_LINE_ORDER, TRADE_LINE_REMOVE);
    // Deleted last, because the stored record is read above to clear the pane and to fill in the
    // details.
    m_store->DeleteOrder(orderId);
}

// Actions are compared as whole values, not tested bit by bit: 160 has its own case, whereas 40
// would reach neither list. Actions 1, 2 and 4 go to the deal list alone, the others listed also
// to the day's profit.
void CGoldTraderDlg::RouteDealToTradeEvents(const KVZ3_DATA_DEAL& deal) {
    switch (deal.Action) {
    case 1:
    case 2:
    case 4:
        m_windows->UpdateDealList(deal);
        break;
    case 8:
    case 16:
    case 32:
    case 64:
    case 128:
    case 160:
        m_windows->UpdateDealList(deal);
        m_windows->UpdateTodayWinDeal(deal);
        break;
    default:
        break;
    }
}

// The event line and the pane come first, then the close window, then the balance. Everything
// after the test for action 8 serves only the trade log.
void CGoldTraderDlg::OnDealAdded(const KVZ3_DATA_DEAL& deal, std::uint32_t seq, int pushed) {
    CTradeEventText::GetInstance()->AddDealInfo(&deal, pushed != 0);
    RouteDealToTradeEvents(deal);
    if (deal.Action == 8 || deal.Action == 128) {
        // OnOrderAdded may have removed the close request already when it took the
        // acknowledgement. The result is therefore also shown by position id below, which needs no
        // registered request.
        const TradeRequest* req = seq ? m_store->FindRequest(seq) : nullptr;
        // Hidden by its close box while sending, the close window still hears its answer: it would
        // wait for it until its time-out and then report one that never happened.
        if (req && req->kind == TRADE_REQ_CLOSE) m_windows->SetCloseDlgDeal(deal);
        if (m_windows->CloseDlgShowsPosition(deal.PositionID)) m_windows->ShowCloseResult(&deal, 0, seq);
    }
    // Only a pushed deal carries its balance over to the account and notifies the views; for any
    // other deal the account stays as it is.
    if (pushed) {
        m_store->m_Account.Balance = deal.Balance;
        m_store->Notify(DU_TRADE_ACCOUNT, 0);
    }
    if (deal.Action != 8 || !IsTradeLogOn()) return;

    // The closed position as the close dialog holds it; without one, the deal's own figures.
    _st_Data2_Pos pos;
    if (!m_windows->GetCloseDlgPosition(pos)) {
        pos.AccountID = m_store->m_Account.AccID;
        pos.OrderID = deal.OrderID;
        pos.Direction = deal.Direction;  // a closing deal carries its position's direction
        pos.Lots = deal.Lots;
        pos.Symbol = deal.Symbol;
        pos.OpenPrice = deal.Price;
    }
    const int account = static_cast<int>(pos.AccountID);
    // Reads row 1 of a pane grid as it stands now, which is why the log is written after the deal
    // has been handed to the event lines and the pane.
    auto cell = [&](int grid, int col) { return m_windows->GetPaneCellText(grid, 1, col); };
    // Cleared once before the first line, so the four lines written below stand together as the
    // record of this one close.
    ClearTradeLog();
    CString line;
    line.Format(u"平仓成功,交易账号=\"%d\",订单号=\"%d\",方向=\"%s\",手数=\"%.2f\",产品=\"%s\"，价格=\"%f\"", account,
                static_cast<int>(pos.OrderID), (pos.Direction == 2 ? LANG_TEXT(8998) : LANG_TEXT(9002)).GetString(), pos.Lots,
                m_store->DisplayNameW(pos.Symbol).GetString(), pos.OpenPrice);
    WriteTradeLog(line, true);
    line.Format(u"仓位动态-当日盈亏,交易账号=\"%d\",产品=\"%s\",方向=\"%s\",手数=\"%s\",开仓价=\"%s\",平仓价=\"%s\",盈亏=\"%s\"",
                account, cell(PANE_GRID_PROFIT, 0).GetString(), cell(PANE_GRID_PROFIT, 1).GetString(),
                cell(PANE_GRID_PROFIT, 2).GetString(), cell(PANE_GRID_PROFIT, 3).GetString(),
                cell(PANE_GRID_PROFIT, 4).GetString(), cell(PANE_GRID_PROFIT, 7).GetString());
    WriteTradeLog(line, true);
    line.Format(u"仓位动态-当日成交,交易账号=\"%d\",单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",类别=\"%s\"", account,
                cell(PANE_GRID_DEALS, 0).GetString(), cell(PANE_GRID_DEALS, 5).GetString(), cell(PANE_GRID_DEALS, 6).GetString(),
                cell(PANE_GRID_DEALS, 2).GetString(), cell(PANE_GRID_DEALS, 8).GetString(), cell(PANE_GRID_DEALS, 4).GetString());
    WriteTradeLog(line, true);
    line.Format(u"仓位动态-实时动态,交易账号=\"%d\",时间=\"%s\",状态=\"%s\",信息=\"%s\"", account,
                cell(PANE_GRID_EVENTS, 0).GetString(), cell(PANE_GRID_EVENTS, 1).GetString(), cell(PANE_GRID_EVENTS, 2).GetString());
    WriteTradeLog(line, true);
}

// The pane and the log receive the same item, so the log keeps what the user was shown.
void CGoldTraderDlg::AddEventLine(const CTradeEventItem& item) {
    m_windows->AddRealInfoRow(item);
    WriteLog(LOG_LEVEL_REQUEST, u"add log:time=%lld,logtype=%d,type=%s,content=%s", static_cast<long long>(item.m_nTime),
             static_cast<int>(item.m_byKind), item.m_strTitle.GetString(), item.m_strLine.GetString());
}

// ---------------------------------------------------------------------------------------------
// Simple responses

namespace {

// The dialogs that wait for an id take the result of a response no request is registered for.
void RouteByWaitedId(ITradeWindows* w, const KVZ3_SIMRESPONSE& r) {
    // Each window is asked on its own, not in an else chain, so one response can reach several.
    // The order window must also be visible, while the one-click and close windows need only be
    // waiting for the id. A match in the order window is treated as a market order.
    CTradeEventText* events = CTradeEventText::GetInstance();
    const int result = static_cast<int>(r.Result);
    // A waited id of 0 means the dialog waits for nothing.
    if (r.ID != 0 && w->FlashDlgWaitedId() == r.ID) {
        events->AddFailInfo(r, TRADE_REQ_FLASH);
        w->ShowFlashResult(nullptr, result);
    }
    if (r.ID != 0 && w->IsOrderDlgVisible() && w->OrderDlgWaitedId() == r.ID) {
        events->AddFailInfo(r, TRADE_REQ_MARKET);
        w->ShowMarketOrderResult(nullptr, result);
    }
    if (r.ID != 0 && w->CloseDlgWaitedId() == r.ID) {
        events->AddFailInfo(r, TRADE_REQ_CLOSE);
        w->ShowCloseResult(nullptr, result, r.MsgID);
    }
}

}  // namespace

// The response's MsgID is the sequence number given out when the request was sent. A registered
// request decides by its kind which window hears the result. Without one, commands 0x1701, 0x1702
// and 0x1709 go to the windows waiting for the order id, and 0x1708 goes to OnOrderSystem, which
// can also drop the order.
void CGoldTraderDlg::RouteSimpleResponse(const KVZ3_SIMRESPONSE& r) {
    CTradeEventText* events = CTradeEventText::GetInstance();
    const int result = static_cast<int>(r.Result);
    switch (r.Cmd) {
    case 0x1701:
    case 0x1702:
    case 0x1708:
    case 0x1709: {
        const TradeRequest* req = m_store->FindRequest(r.MsgID);
        if (!req) {
            if (r.Cmd == 0x1708) OnOrderSystem(r.ID, r.Result, r.Comment);
            else RouteByWaitedId(m_windows, r);
            return;
        }
        // Kept as a value so that the tests below do not depend on the register entry, which is
        // removed at the end.
        const int kind = req->kind;
        events->AddFailInfo(r, kind);
        switch (kind) {
        case TRADE_REQ_MARKET:
            if (m_windows->IsOrderDlgVisible()) m_windows->ShowMarketOrderResult(nullptr, result);
            break;
        case TRADE_REQ_FLASH:
            m_windows->ShowFlashResult(nullptr, result);
            break;
        case TRADE_REQ_PEND:
            if (m_windows->IsOrderDlgVisible()) m_windows->ShowPendOrderResult(nullptr, result, 0);
            break;
        case TRADE_REQ_MODIFY:
            if (m_windows->IsOrderDlgVisible()) m_windows->ShowPendOrderResult(nullptr, result, 1);
            break;
        case TRADE_REQ_CLOSE:
            // A result of 0 is not shown here, because a successful close is reported by
            // OnDealAdded when its deal arrives.
            if (result != 0) m_windows->ShowCloseResult(nullptr, result, r.MsgID);
            break;
        // A cancel lands here: it has no window waiting, so its event line is all the user sees.
        default:
            break;
        }
        // A refused cancel is answered for good too, so its entry goes with the others.
        if ((kind >= TRADE_REQ_MARKET && kind <= TRADE_REQ_FLASH_CLOSE) || kind == TRADE_REQ_CANCEL)
            m_store->RemoveRequest(r.MsgID);
        return;
    }
    // Only a stop loss and take profit request is answered and removed here. Other kinds get their
    // event line and stay registered, and a response without a registered request is ignored.
    case 0x1902: {
        const TradeRequest* req = m_store->FindRequest(r.MsgID);
        if (!req) return;
        events->AddFailInfo(r, req->kind);
        if (req->kind == TRADE_REQ_SLTP) {
            m_windows->ShowStopResult(nullptr, result);
            m_store->RemoveRequest(r.MsgID);
        }
        return;
    }
    default:
        return;
    }
}

// Rebuilds a response from the separate values so that RouteByWaitedId can serve this path too.
// The waiting windows are told of any result, success included; only a non-zero result goes on to
// the log and the removal of the order.
void CGoldTraderDlg::OnOrderSystem(unsigned id, unsigned result, const CString& comment) {
    KVZ3_SIMRESPONSE r;
    r.Cmd = 0x1708;
    r.ID = id;
    r.Result = result;
    r.Comment = comment;
    RouteByWaitedId(m_windows, r);
    if (result == 0) return;
    CString text;
    text.Format(u"CGoldTraderDlg::OnOrderSystem ,id=%u,ret=%d,comment=\"%s\"", id, static_cast<int>(result), comment.GetString());
    WriteLogLine(LOG_LEVEL_WARNING, text);
    // The system refused a pending order: it leaves the pane, the chart and the store.
    const KVZ3_DATA_ORDER* stored = m_store->GetOrder(id);
    // An order that is not in the store has nothing to clear away, so the work ends with the log
    // line.
    if (!stored) return;
    // The pane and the chart are cleared from a copy, and the store entry goes last, so the symbol
    // is still at hand to find the product.
    const KVZ3_DATA_ORDER order = *stored;
    m_windows->RemoveGuaDanList(order);
    if (const std::int32_t pid = ProductIdOfSymbol(order.Symbol))
        m_windows->UpdateTradeLines(pid, id, TRADE_LINE_ORDER, TRADE_LINE_REMOVE);
    m_store->DeleteOrder(id);
}
