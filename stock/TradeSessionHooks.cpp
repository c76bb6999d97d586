#include "TradeSessionHooks.h"

#include "Gold/GoldTrader/TradeData.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketData.h"
#include "dlg/SkinMessageBox.h"

void CTradeSessionHooks::ShowReLoginDialog(const CString& reason) { ::ShowReLoginDialog(reason); }

void CTradeSessionHooks::AfterLogin() {
    GENERAL_LOG("[main] trading lists loaded");
    WriteLog(LOG_LEVEL_EVENT, u"trade session ready");
}

void CTradeSessionHooks::InitDataHub() { CData::GetInstance()->Init(); }

void CTradeSessionHooks::UpdateTradeQuotes(std::int32_t) { RequestMissingQuotes(); }

int CTradeSessionHooks::RequestMissingQuotes() {
    CGoldTraderDlg* dlg = m_dlg ? m_dlg() : nullptr;
    if (!dlg || !CTradeData::IsDictionaryReceived()) return 0;
    CMarketData& market = CData::GetInstance()->GetMarketData();
    CDataInterface* di = CDataInterface::GetInstance();
    int asked = 0;
    for (std::int32_t id : dlg->GetTradedProductIds()) {
        di->AddSubscription(id);
        if (market.HasQuote(id) || m_requested.count(id)) continue;
        QuoteRecord rec{};
        QuoteRequestBlock req;
        req.newRequestId = CDataInterface::NextRequestId();
        if (!market.GetOneMarket(id, &rec, &req, true)) {
            WriteLog(LOG_LEVEL_WARNING, u"OnDataUpdate: get one market error codeid=%d", id);
            continue;
        }
        m_requested.insert(id);
        ++asked;
    }
    di->SendSubscription(true);
    return asked;
}
