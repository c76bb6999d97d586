#include "data/DataTradeBridge.h"

#include "Gold/GoldTrader/TradeServices.h"
#include "core/Config.h"
#include "data/Data.h"
#include "data/MarketClock.h"
#include "data/DeepReportData.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "platform/MessageQueue.h"

namespace {
void Copy(const SymbolInfo& s, TradeDictEntry& out) {
    out.id = s.nid;
    out.marketKey = s.Key();
    out.decimals = s.nLotSize;
    out.pip = s.ushPip;
    out.code = s.strCode;
    out.displayName = s.strName;
    out.nameChs = s.strNameChs;
    out.nameCht = s.strNameCht;
    out.nameEng = s.NameEng;
    out.companyType = s.CompanyType;
}
}  // namespace

void InstallDataTradeServices() {
    TradeServices s = GetTradeServices();
    s.findDictById = [](std::int32_t id, TradeDictEntry& out) {
        SymbolInfo info;
        if (!CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return false;
        Copy(info, out);
        return true;
    };
    s.findDictByCode = [](const CString& code, TradeDictEntry& out) {
        SymbolInfo info;
        if (!CData::GetInstance()->GetDict().GetSymbolInfoByCode(code, &info)) return false;
        Copy(info, out);
        return true;
    };
    s.dictReceiveCount = [] { return CData::GetInstance()->GetDict().GetDeliveryCount(); };
    // The trade store's notices (symbols, account) reach the windows registered with it.
    s.postMessage = [](TradeWnd w, UINT m, WPARAM wp, LPARAM lp) {
        return PostMessageW(static_cast<HWND>(w), m, wp, lp) != FALSE;
    };
    s.getQuote = [](std::int32_t id, TradeQuote& out) {
        QuoteRecord r;
        if (!CData::GetInstance()->GetMarketData().GetOneMarket(id, &r, nullptr, false)) return false;
        out.buy = IsNoValue(r.quote.buy) ? 0 : r.quote.buy;
        out.sell = IsNoValue(r.quote.sell) ? 0 : r.quote.sell;
        out.price = IsNoValue(r.quote.price) ? 0 : r.quote.price;
        return true;
    };
    s.tradeServerTime = [] { return GetTradeServerTime(); };
    s.setTradeServerTime = [](std::int64_t seconds) { SetTradeServerClock(seconds); };
    s.userTimeZone = [] { return CurrentUserTimeZone(); };
    // Trade changes go to the depth settings' windows; a trading symbol that became unavailable
    // goes to the K-line store's windows.
    s.notifyTradeChanged = [](int kind, LPARAM lp) {
        if (kind == 37) CData::GetInstance()->GetKLineData().Notify(kind, lp);
        else CDeepReportData::GetInstance()->Notify(kind, lp);
    };
    s.quoteState = [] { return CState::GetInstance()->m_nMarketState.load(); };
    // The per-user trade files (trade settings, remembered deviations) live under the login account.
    s.account = [] { return CConfig::GetInstance()->GetAccount(); };
    // The trade windows name a product as the board does.
    s.nameDisplayMode = [] { return CConfig::GetInstance()->m_nDisplayMode; };
    SetTradeServices(s);
}
