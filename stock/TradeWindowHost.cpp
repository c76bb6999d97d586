#include "TradeWindowHost.h"

#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/KlineTradeLineMgr.h"
#include "core/TraceLog.h"
#include "dlg/SkinMessageBox.h"
#include "platform/OpenLink.h"
#include "web/DomainUpdateMgr.h"
#include "platform/MessageBox.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

int CTradeWindowHost::ShowMessage(const CString& text, const CString& caption, UINT type, bool systemBox) {
    // Without a visible main window nobody could answer a modal dialog: the request is logged.
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd() || !main->IsWindowVisible())
        return ITradeWindows::ShowMessage(text, caption, type, systemBox);
    if (systemBox) return ::MessageBoxW(main->GetSafeHwnd(), text.GetString(), caption.GetString(), type);
    if (caption.IsEmpty()) return SkinMessageBox(text.GetString(), type, main->GetSafeHwnd());
    return SkinMessageBoxEx(text.GetString(), caption.GetString(), type);
}

void CTradeWindowHost::OpenServiceUrl() {
    const CString url = CDomainUpdateMgr::GetInstance()->GetWebIndexUrl();
    if (url.IsEmpty()) return;
    // Only web addresses reach the browser.
    if (!platform::OpenWebLink(url)) WriteLog(LOG_LEVEL_WARNING, u"OpenServiceUrl: not a web address");
}

CTradeWindowHost::CTradeWindowHost() = default;

CTradeWindowHost::~CTradeWindowHost() {
    if (m_orderDlg && m_orderDlg->GetSafeHwnd()) m_orderDlg->DestroyWindow();
}

CDlgOdd* CTradeWindowHost::EnsureOrderDlg() {
    if (!m_orderDlg) m_orderDlg = std::make_unique<CDlgOdd>();
    // The session window may have been made again (account switch): the window follows it.
    m_orderDlg->SetTrader(CGoldTrade::GetInstance()->GetTraderDlg(), CTradeData::GetInstance());
    if (!m_orderDlg->GetSafeHwnd()) m_orderDlg->Create(0u, nullptr);
    return m_orderDlg.get();
}

bool CTradeWindowHost::IsOrderDlgVisible() const {
    return m_orderDlg && m_orderDlg->GetSafeHwnd() && m_orderDlg->IsWindowVisible();
}

std::uint32_t CTradeWindowHost::OrderDlgWaitedId() const { return m_orderDlg ? m_orderDlg->WaitedId() : 0; }

bool CTradeWindowHost::OrderDlgShows(std::uint32_t id) const { return m_orderDlg && m_orderDlg->Shows(id); }

void CTradeWindowHost::SetOrderDlgOrder(const KVZ3_DATA_ORDER& order) {
    if (m_orderDlg) m_orderDlg->SetOrderDlgOrder(order);
}

void CTradeWindowHost::ShowMarketOrderResult(const KVZ3_DATA_ORDER* order, int result) {
    if (m_orderDlg) m_orderDlg->ShowMarketOrderResult(order, result);
}

void CTradeWindowHost::ShowPendOrderResult(const KVZ3_DATA_ORDER* order, int result, int modify) {
    if (m_orderDlg) m_orderDlg->ShowPendOrderResult(order, result, modify);
}

void CTradeWindowHost::ShowNewOrder(const OrderWindowParam& param) {
    if (!EnsureOrderDlg()->ShowNewOrder(param)) ActivateTradeDlg();
}

void CTradeWindowHost::ShowModifyOrder(const KVZ3_DATA_ORDER& order, int lineKind) {
    if (!EnsureOrderDlg()->ShowModifyOrder(order, lineKind)) ActivateTradeDlg();
}

bool CTradeWindowHost::IsTradeDlgOpen() const { return m_orderDlg && m_orderDlg->IsBusy(); }

void CTradeWindowHost::ActivateTradeDlg() {
    if (IsOrderDlgVisible()) m_orderDlg->BringWindowToTop();
}

void CTradeWindowHost::OpenNewOrder() {
    CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg();
    if (!trader) return;
    CTradeData* store = CTradeData::GetInstance();
    std::int32_t productId = 0;
    std::vector<TradeProductEntry*> products;
    store->CopyProducts(products);
    for (const TradeProductEntry* entry : products)
        if (entry && entry->symbol && entry->symbol->Enable) {
            productId = entry->productId;
            break;
        }
    if (!productId) return;
    CGoldTrade::GetInstance()->OpenOrderWindow(productId, 0, 0);  // 0: buy
}

void CTradeWindowHost::UpdateTradeLines(std::int32_t productId, std::uint32_t id, int kind, int action) {
    WriteLog(LOG_LEVEL_UPDATE, u"[trade] trade line: product=%d,id=%u,kind=%d,action=%d", productId, id, kind, action);
    CKlineTradeLineMgr::NotifyAll(productId, id, kind, action);
}
