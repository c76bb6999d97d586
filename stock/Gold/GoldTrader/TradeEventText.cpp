/*
 * Words trading events as single lines, keeps them and sends each to the registered windows. Every
 * event goes to AddMade as a maker function that holds copies of its records and builds the item
 * from the store and the text resources. AddMade runs the maker, has Complete add the
 * traditional-Chinese forms, attaches a remake function and passes the item to Add. Since the
 * maker can run again after a language switch, it must own its data and look up texts and store
 * data inside itself. A line with a product code starts with the product's name, which ShownLine
 * relies on.
 */
#include "Gold/GoldTrader/TradeEventText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeSide.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"

namespace {

std::string TradeEventTextNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

CString IdText(std::uint32_t id) {
    CString s;
    s.Format(u"#%d", static_cast<int>(id));
    return s;
}

// A price of an open or new-order line counts as set outside (-0.001, 0.001).
bool IsSet(double price) { return !(price > -0.001 && price < 0.001); }

CString BuyText() { return LANG_TEXT(9002); }
CString SellText() { return LANG_TEXT(8998); }
// The side the deal trades: a closing deal the other way from its position.
CString SideText(const KVZ3_DATA_DEAL& d) { return LANG_TEXT(tradeside::TextId(tradeside::DealSide(d))); }
CString NoneText() { return LANG_TEXT(11485); }
// The full-width colon between a label and its value, used in whatever language the label is.
const CString kColon = u"\uFF1A";

// Title of a deal by its action.
CString DealActionText(int action) {
    // The action is matched as a whole value, not bit by bit. AddDealLine's switch handles the
    // same set, so a new action has to be added in both places: without a case there its line is
    // dropped, without one here its title is empty.
    switch (action) {
    case 1: return LANG_TEXT(13659);
    case 2: return LANG_TEXT(13663);
    case 4: return LANG_TEXT(41380);  // a stop order's fill says stop
    case 8: return LANG_TEXT(13667);
    case 16: return LANG_TEXT(13675);
    case 32: return LANG_TEXT(13679);
    case 64:
    case 0xA0: return LANG_TEXT(13683);
    case 0x80: return LANG_TEXT(13671);
    default: return CString();
    }
}

}  // namespace

// Created on the first call and never deleted, so the `this` held by the items' remake functions
// stays valid until the process ends.
CTradeEventText* CTradeEventText::GetInstance() {
    static CTradeEventText* s = new CTradeEventText();
    return s;
}

// Resolved at each call instead of being stored, so a store given to SetStore also serves items
// that are remade later.
CTradeData* CTradeEventText::GetStore() const { return m_pStore ? m_pStore : CTradeData::GetInstance(); }

int CTradeEventText::Digits(const std::string& code) const { return GetStore()->GetDigits(code); }

CString CTradeEventText::FormatPrice(const std::string& code, double price) const {
    // The clamp keeps the precision usable in a format string; a negative count would give
    // something like "%.-1f".
    const int digits = std::clamp(Digits(code), 0, 10);
    CString f, s;
    // The format is built first: 2 digits give "%.2f", and 1234.5 then prints as 1234.50.
    f.Format(u"%%.%df", digits);
    s.Format(f.GetString(), price);
    return s;
}

CString CTradeEventText::FormatLots(double lots) {
    CString s;
    s.Format(u"%.2f%s", lots, LANG_TEXT(13856).GetString());
    return s;
}

CString CTradeEventText::StopText(const std::string& code, double price, bool points, std::uint16_t distance) const {
    // The flag decides which value counts. In points mode the price is ignored and distance 0
    // means no stop; otherwise the distance is ignored and a price within IsSet's band around zero
    // means no stop.
    if (points) {
        if (distance == 0) return NoneText();
        CString s;
        s.Format(u"%d%s", static_cast<int>(distance), LANG_TEXT(13772).GetString());
        return s;
    }
    return IsSet(price) ? FormatPrice(code, price) : NoneText();
}

void CTradeEventText::AddDealInfo(const KVZ3_DATA_DEAL* dealIn, bool pushed) {
    if (!dealIn) return;
    // Times are whole seconds: a fill pushed in the login's own second (a quick trade at the end of
    // a login or an account switch, a stop hit then) is new all the same.
    if (!pushed && dealIn->Time <= GetStore()->m_nFirstServerTime) return;  // loaded with the lists at login
    AddDealLine(*dealIn);
}

// Rebuilds the deal that an answer would have brought. Action 1 selects the market-open wording,
// which prints the position id and needs no order id. Calling AddDealLine directly skips
// AddDealInfo's login-time test, which could drop a position opened before this login.
void CTradeEventText::AddReloadedFill(const _st_Data2_Pos& pos) {
    KVZ3_DATA_DEAL deal;
    deal.PositionID = pos.id;
    deal.Direction = pos.Direction;
    deal.Action = 1;
    deal.Symbol = pos.Symbol;
    deal.Lots = pos.Lots;
    deal.Price = pos.OpenPrice;
    deal.Time = pos.OpenTime;
    AddDealLine(deal);
}

// Skips the time test of AddOrderInfo, so an order placed before the login is still told.
void CTradeEventText::AddReloadedOrder(const KVZ3_DATA_ORDER& order) { AddOrderLine(order); }

// The line carries no id, only product, side and lots, and the same text serves as title and as
// ending. Direction 1 is a buy and any other value a sell.
void CTradeEventText::AddNotCarriedOut(const KVZ3_DATA_ORDER& sent, std::int64_t time) {
    AddMade([this, sent, time](CTradeEventItem& item) {
        const std::string code = TradeEventTextNarrow(sent.Symbol);
        item.m_nTime = time;
        item.m_byKind = TEK_ORDER;
        item.m_strCode = code;
        item.m_strTitle = LANG_TEXT(42960);
        item.m_strLine = GetStore()->DisplayName(code) + u" " + (sent.Direction == 1 ? BuyText() : SellText()) + u" " +
                         FormatLots(sent.Lots) + u"  " + LANG_TEXT(42960);
        return true;
    });
}

void CTradeEventText::AddDealLine(const KVZ3_DATA_DEAL& dealIn) {
    // The deal is copied into the maker because the caller's record may be gone when the item is
    // made again.
    AddMade([this, d = dealIn](CTradeEventItem& item) {
        const KVZ3_DATA_DEAL* deal = &d;
        CTradeData* store = GetStore();
        const std::string code = TradeEventTextNarrow(deal->Symbol);
        const CString name = store->DisplayName(code);
        const CString action = DealActionText(deal->Action);
        item.m_nTime = deal->Time;
        item.m_strCode = code;
        item.m_strTitle = action;
        // The product name has to come first, as RenameProduct exchanges a name only at the very
        // start of a line.
        CString line = name + u" " + IdText(deal->PositionID) + u" " + action;
        _st_Data2_Pos pos;
        // Stops are not taken from the deal but from its position in the store. When the position
        // is not found, the line simply goes without them; a remake asks the store again.
        const bool havePos = store->GetPositionById(deal->PositionID, pos);
        switch (deal->Action) {
        case 1:
            item.m_byKind = TEK_MARKET_OPEN;
            line += u" " + (deal->Direction == 1 ? LANG_TEXT(8272) : LANG_TEXT(8276)) + u" " + FormatLots(deal->Lots) + u" @" +
                    FormatPrice(code, deal->Price);
            if (havePos) {
                // An opening names both stops even when they are not set, while the order fills
                // below name only those that are set.
                line += u"  " + LANG_TEXT(9890) + kColon + (IsSet(pos.StopLoss) ? FormatPrice(code, pos.StopLoss) : NoneText());
                line += u"  " + LANG_TEXT(9894) + kColon + (IsSet(pos.TakeProfit) ? FormatPrice(code, pos.TakeProfit) : NoneText());
            }
            break;
        case 2:
        case 4:
            item.m_byKind = TEK_ORDER_FILLED;
            line += u"(" + IdText(deal->OrderID) + u" " + SideText(*deal) + u" " + FormatLots(deal->Lots) + u" @ " +
                    FormatPrice(code, deal->Price);
            if (havePos) {
                if (IsSet(pos.StopLoss)) line += u"  " + LANG_TEXT(9938) + kColon + FormatPrice(code, pos.StopLoss);
                if (IsSet(pos.TakeProfit)) line += u"  " + LANG_TEXT(9942) + kColon + FormatPrice(code, pos.TakeProfit);
            }
            line += u")";
            break;
        case 8:
        case 0x80:
        case 64:
        case 0xA0:
            // 8 is a full close, 0x80 a partial one, and the two values left in this group, 64 and
            // 0xA0, are system closes.
            item.m_byKind = deal->Action == 8 ? TEK_MARKET_CLOSE : deal->Action == 0x80 ? TEK_PART_CLOSE : TEK_SYSTEM_CLOSE;
            line += u"(" + IdText(deal->OrderID) + u" " + SideText(*deal) + u" " + FormatLots(deal->Lots) + u" @" +
                    FormatPrice(code, deal->Price) + u")";
            break;
        case 16:
        case 32:
            item.m_byKind = deal->Action == 16 ? TEK_CLOSED_BY_SL : TEK_CLOSED_BY_TP;
            line += u" (" + IdText(deal->OrderID) + u" " + SideText(*deal) + u" " + FormatLots(deal->Lots) + u" @" +
                    FormatPrice(code, deal->Price) + u")";
            break;
        default:
            // Returning false makes AddMade drop the item, so an unknown action is neither kept
            // nor sent.
            return false;
        }
        item.m_strLine = line;
        return true;
    });
}

void CTradeEventText::AddOrderInfo(const KVZ3_DATA_ORDER* orderIn) {
    if (!orderIn) return;
    // An equal time counts as old: with a first server second of 1000, an order of 1000 is skipped
    // and one of 1001 is told.
    if (orderIn->OrderTime <= GetStore()->m_nFirstServerTime) return;
    AddOrderLine(*orderIn);
}

void CTradeEventText::AddOrderLine(const KVZ3_DATA_ORDER& orderIn) {
    AddMade([this, o = orderIn](CTradeEventItem& item) {
        const KVZ3_DATA_ORDER* order = &o;
        CTradeData* store = GetStore();
        const std::string code = TradeEventTextNarrow(order->Symbol);
        // One flag covers both stops of the order: either both are distances in points or both are
        // prices.
        const bool points = order->PointsFlag != 0;
        item.m_nTime = order->OrderTime;
        item.m_byKind = TEK_ORDER;
        item.m_strCode = code;
        item.m_strTitle = LANG_TEXT(26836);
        item.m_strLine = store->DisplayName(code) + u" " + IdText(order->id) + u" " + LANG_TEXT(11705) + u" " +
                         (order->Direction == 1 ? BuyText() : SellText()) + u" " + FormatLots(order->Lots) + u" @" +
                         FormatPrice(code, order->Price) + u"  " + LANG_TEXT(9890) + kColon +
                         StopText(code, order->StopLoss, points, order->StopLossPoints) + u"  " + LANG_TEXT(9894) + kColon +
                         StopText(code, order->TakeProfit, points, order->TakeProfitPoints);
        return true;
    });
}

void CTradeEventText::UpdateOrderInfo(const KVZ3_DATA_ORDER* oldIn, const KVZ3_DATA_ORDER* nowIn) {
    if (!oldIn || !nowIn) return;
    AddMade([this, was = *oldIn, is = *nowIn](CTradeEventItem& item) {
        const KVZ3_DATA_ORDER* old = &was;
        const KVZ3_DATA_ORDER* now = &is;
        CTradeData* store = GetStore();
        const std::string code = TradeEventTextNarrow(now->Symbol);
        const int digits = Digits(code);
        CString line = store->DisplayName(code) + u" " + IdText(now->id) + u" ";
        // Appends one "label: from -> to" part to the line, so only the fields that pass their
        // test below are listed.
        auto change = [&](unsigned label, const CString& from, const CString& to) {
            line += u"  " + LANG_TEXT(label) + kColon + from + u" -> " + to;
        };
        if (!IsPriceEqual(digits, old->Price, now->Price))
            change(10054, FormatPrice(code, old->Price), FormatPrice(code, now->Price));
        // Lots are compared with a tolerance because they are doubles: 0.10 to 0.11 is told, a
        // rounding difference below 0.001 is not.
        if (std::fabs(old->Lots - now->Lots) >= 0.001) {
            CString a, b;
            a.Format(u"%.2f", old->Lots);
            b.Format(u"%.2f", now->Lots);
            change(10098, a, b);
        }
        // Both the price and the distance are compared, and each side is worded by its own
        // PointsFlag, so the old and the new stop may appear in different units.
        if (!IsPriceEqual(digits, old->StopLoss, now->StopLoss) || old->StopLossPoints != now->StopLossPoints)
            change(10058, StopText(code, old->StopLoss, old->PointsFlag != 0, old->StopLossPoints),
                   StopText(code, now->StopLoss, now->PointsFlag != 0, now->StopLossPoints));
        if (!IsPriceEqual(digits, old->TakeProfit, now->TakeProfit) || old->TakeProfitPoints != now->TakeProfitPoints)
            change(10062, StopText(code, old->TakeProfit, old->PointsFlag != 0, old->TakeProfitPoints),
                   StopText(code, now->TakeProfit, now->PointsFlag != 0, now->TakeProfitPoints));
        item.m_nTime = now->OrderTime;
        // The trade clock gives the time of the change. Below one full second it counts as not
        // available, and the order's own time stays.
        const std::int64_t clock = CGoldTraderDlg::GetTradeTimeMs() / 1000;
        if (clock > 0) item.m_nTime = clock;
        item.m_byKind = TEK_ORDER_MODIFY;
        item.m_strCode = code;
        item.m_strTitle = LANG_TEXT(13700);
        item.m_strLine = line;
        return true;
    });
}

void CTradeEventText::RemoveOrderInfo(const KVZ3_DATA_ORDER* orderIn, int reason, BOOL bySystem) {
    if (!orderIn) return;
    AddMade([this, o = *orderIn, reason, bySystem](CTradeEventItem& item) {
        const KVZ3_DATA_ORDER* order = &o;
        CTradeData* store = GetStore();
        const std::string code = TradeEventTextNarrow(order->Symbol);
        CString line = store->DisplayNameW(order->Symbol) + u" " + IdText(order->id);
        // The reason matters only for a removal by the system, where 6 has its own text and all
        // others share one.
        if (!bySystem) line += u" " + LANG_TEXT(8600);
        else line += u"  " + (reason == 6 ? LANG_TEXT(11713) : LANG_TEXT(8604));
        // A cancel time of 0 means none was given, and the trade clock in seconds takes its place.
        item.m_nTime = order->CancelTime ? order->CancelTime : CGoldTraderDlg::GetTradeTimeMs() / 1000;
        item.m_byKind = TEK_ORDER;
        item.m_strCode = code;
        item.m_strTitle = LANG_TEXT(13708);
        item.m_strLine = line;
        return true;
    });
}

void CTradeEventText::UpdatePosInfo(const KVZ3_CHICANG_INDENT& rowIn, const _st_Data2_Pos& updateIn, BOOL) {
    AddMade([this, row = rowIn, update = updateIn](CTradeEventItem& item) {
        CTradeData* store = GetStore();
        // Code is a fixed-size array, so the length is bounded by its size in case no terminator
        // is found in it.
        const std::string code(row.Code, strnlen(row.Code, sizeof row.Code));
        const int digits = Digits(code);
        // 0 equal, 1 changed, 2 both not set.
        auto compare = [&](double a, double b) {
            // Whether a stop is set is judged here by comparing it with 0 at the product's digits,
            // not by the fixed band of IsSet.
            const bool aSet = !IsPriceEqual(digits, a, 0), bSet = !IsPriceEqual(digits, b, 0);
            if (!aSet && !bSet) return 2;
            return IsPriceEqual(digits, a, b) ? 0 : 1;
        };
        auto value = [&](double p) { return IsPriceEqual(digits, p, 0) ? NoneText() : FormatPrice(code, p); };
        CString line = store->DisplayName(code) + u" #" + row.Key;
        if (compare(row.StopLoss, update.StopLoss) != 0)
            line += u" " + LANG_TEXT(9938) + kColon + u" " + value(row.StopLoss) + u" --> " + value(update.StopLoss);
        if (compare(row.TakeProfit, update.TakeProfit) != 0)
            line += u" " + LANG_TEXT(9942) + kColon + u" " + value(row.TakeProfit) + u" --> " + value(update.TakeProfit);
        item.m_nTime = CGoldTraderDlg::GetTradeTimeMs() / 1000;
        item.m_byKind = TEK_STOP_CHANGE;
        item.m_strCode = code;
        item.m_strTitle = LANG_TEXT(12894);
        item.m_strLine = line;
        return true;
    });
}

void CTradeEventText::RemovePosStopInfo(const KVZ3_CHICANG_INDENT& rowIn, const _st_Data2_Pos& updateIn) {
    AddMade([this, row = rowIn, update = updateIn](CTradeEventItem& item) {
        CTradeData* store = GetStore();
        const std::string code(row.Code, strnlen(row.Code, sizeof row.Code));
        CString line = store->DisplayName(code) + u" #" + row.Key + u" " + LANG_TEXT(9234);
        // The row still holds the stops from before the removal, so it tells which of them to
        // name. The update serves only as a source for the time.
        if (IsSet(row.StopLoss)) line += LANG_TEXT(9938);
        if (IsSet(row.TakeProfit)) line += LANG_TEXT(9942);
        item.m_nTime = CGoldTraderDlg::GetTradeTimeMs() / 1000;
        // Without a trade clock the position's opening time is used, so that the item does not end
        // up with time 0.
        if (item.m_nTime == 0) item.m_nTime = update.OpenTime;
        item.m_byKind = TEK_STOP_CHANGE;
        item.m_strCode = code;
        item.m_strTitle = LANG_TEXT(8604);
        item.m_strLine = line;
        return true;
    });
}

void CTradeEventText::AddFailInfo(const KVZ3_SIMRESPONSE& response, int requestKind) {
    struct Row {
        std::uint8_t kind;
        unsigned title;
        unsigned failure;
    };
    static const Row kRows[] = {
        {TEK_MARKET_OPEN, 13659, 11669},  {TEK_MARKET_OPEN, 13659, 11677},   {TEK_ORDER, 13704, 11673},
        {TEK_ORDER_MODIFY, 13700, 11689}, {TEK_MARKET_CLOSE, 13667, 11685},  {TEK_MARKET_CLOSE, 13667, 11681},
        {TEK_STOP_CHANGE, 12894, 11693},  {TEK_CANCEL_FAILED, 13708, 13712}, {TEK_PART_CLOSE, 13671, 11697},
    };
    // Request kinds count from 1 and the table from 0: kind 3 takes the third row, a refused new
    // order. Anything outside 1 to 9 is ignored, which keeps the index inside the table.
    if (requestKind < 1 || requestKind > 9) return;
    const Row& r = kRows[requestKind - 1];
    // The row and the result code are captured by value. No product code is set, so Complete and
    // ShownLine leave out their product name handling.
    AddMade([r, result = static_cast<int>(response.Result)](CTradeEventItem& item) {
        CString english;
        const CString resultText = GetRetCodeTextEn(result, english);
        item.m_nTime = CGoldTraderDlg::GetTradeTimeMs() / 1000;
        item.m_byKind = r.kind;
        item.m_strTitle = LANG_TEXT(r.title);
        item.m_strLine.Format(u"%s\uFF01%s", LANG_TEXT(r.failure).GetString(), resultText.GetString());
        return true;
    });
}

// Replaces whole words from a fixed table, one pair after the other. Characters outside these
// words stay as they are, so a new word in a line text needs its own pair here.
CString CTradeEventText::ToTraditionalLine(const CString& line) {
    static const char16_t* const kPairs[][2] = {
        {u"买入", u"買入"}, {u"卖出", u"賣出"}, {u"止损", u"止損"},   {u"开仓", u"開倉"}, {u"平仓", u"平倉"},
        {u"挂单", u"掛單"}, {u"没有设置", u"沒有設置"}, {u"系统", u"系統"}, {u"拒绝", u"拒絕"}, {u"手动", u"手動"},
        {u"取消", u"取消"}, {u"挂单", u"掛單"}, {u"价格", u"價格"},   {u"数", u"數"},     {u"点", u"點"},
        {u"失败", u"失敗"}, {u"闪电", u"閃電"},
    };
    CString s = line;
    for (const auto& p : kPairs) s.Replace(p[0], p[1]);
    return s;
}

// Titles have their own table because their vocabulary differs; a word added for the lines is not
// converted here.
CString CTradeEventText::ToTraditionalTitle(const CString& title) {
    static const char16_t* const kPairs[][2] = {
        {u"停损", u"停損"}, {u"系统", u"系統"}, {u"市价", u"市價"}, {u"开仓", u"開倉"}, {u"平仓", u"平倉"}, {u"挂单", u"掛單"}, {u"止损", u"止損"},
        {u"止盈", u"止盈"}, {u"设置", u"設置"}, {u"手动", u"手動"}, {u"闪电", u"閃電"}, {u"撤单", u"撤單"}, {u"失败", u"失敗"},
    };
    CString s = title;
    for (const auto& p : kPairs) s.Replace(p[0], p[1]);
    return s;
}

CString CTradeEventText::RenameProduct(const CString& line, const std::vector<CString>& names, const CString& target) {
    if (target.IsEmpty()) return line;
    // The longest written form first: one name can start another ("Gold" in "Gold Mini").
    const CString* found = nullptr;
    // Empty names are skipped, since they would match the start of any line. With "Gold" and "Gold
    // Mini" and the target "XG", the line "Gold Mini #7" becomes "XG #7", not "XG Mini #7".
    for (const CString& n : names)
        if (!n.IsEmpty() && line.Left(n.GetLength()) == n && (!found || n.GetLength() > found->GetLength())) found = &n;
    if (!found) return line;
    return target + line.Mid(found->GetLength());
}

CString CTradeEventText::ShownLine(const CTradeEventItem& item, bool traditional) const {
    const CString& line = traditional && !item.m_strLineCht.IsEmpty() ? item.m_strLineCht : item.m_strLine;
    if (item.m_strCode.empty()) return line;
    const CTradeData* store = GetStore();
    CString chs, cht;
    const CString eng = store->DisplayNames(item.m_strCode, chs, cht);
    // The line may have been written under another language or name setting, so every form the
    // store offers is tried as its beginning.
    const std::vector<CString> names{chs, cht, eng, store->DisplayNameByLang(2, item.m_strCode)};
    return RenameProduct(line, names, store->DisplayName(item.m_strCode));
}

void CTradeEventText::AddMade(std::function<bool(CTradeEventItem&)> make) {
    CTradeEventItem item;
    if (!make(item)) return;
    Complete(item);
    // The remake function keeps the maker and the first time. The maker reads the clock again in
    // some cases, so the old time is put back to leave the event where it happened. The remade
    // item is only returned: it is not added or sent, and has no remake function of its own.
    item.m_remake = [this, make, time = item.m_nTime] {
        CTradeEventItem again;
        if (!make(again)) return CTradeEventItem{};
        again.m_nTime = time;
        Complete(again);
        return again;
    };
    Add(std::move(item));
}

void CTradeEventText::Add(CTradeEventItem item) {
    // The item is stored before it is sent, so a window that asks for the list while handling the
    // message already finds it there.
    m_items.push_back(item);
    while (m_items.size() > kMaxItems) m_items.pop_front();
    // A window may register or remove itself while handling the message, which would invalidate a
    // loop over m_wnds itself; the copy is not affected.
    const std::vector<HWND> wnds = m_wnds;
    for (HWND wnd : wnds) {
        if (!::IsWindow(wnd)) continue;
        // Each window gets its own copy, so changes made by one handler reach neither the next
        // window nor the stored item.
        CTradeEventItem copy = item;
        ::SendMessage(wnd, WM_TRADE_EVENT_LINE, reinterpret_cast<WPARAM>(&copy), 0);
    }
}

void CTradeEventText::Complete(CTradeEventItem& item) const {
    CString cht = item.m_strLineCht.IsEmpty() ? item.m_strLine : item.m_strLineCht;
    if (!item.m_strCode.empty()) {
        // The product's own names stand in each form.
        CString chs, tc;
        GetStore()->DisplayNames(item.m_strCode, chs, tc);
        // Both names must be present and differ; replacing with an empty name would cut the
        // product out of the line.
        if (!chs.IsEmpty() && !tc.IsEmpty() && chs != tc) {
            item.m_strLine.Replace(tc.GetString(), chs.GetString());
            cht.Replace(chs.GetString(), tc.GetString());
        }
    }
    // The word table runs after the names are exchanged. Run earlier, it could change characters
    // inside the simplified name, which would then no longer be found.
    item.m_strLineCht = ToTraditionalLine(cht);
    item.m_strTitleCht = ToTraditionalTitle(item.m_strTitle);
}

// Drops the lines only; the registered windows stay and are not told.
void CTradeEventText::Clear() {
    m_items.clear();
    m_items2.clear();
}

void CTradeEventText::AddWnd(HWND wnd) {
    // Null and already registered windows are ignored, so that a window receives each line once.
    if (wnd && std::find(m_wnds.begin(), m_wnds.end(), wnd) == m_wnds.end()) m_wnds.push_back(wnd);
}

void CTradeEventText::RemoveWnd(HWND wnd) { std::erase(m_wnds, wnd); }
