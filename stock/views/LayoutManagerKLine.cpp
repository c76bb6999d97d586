// The chart side of the layout manager: making, loading and reaching K-line views, and passing
// trade-line changes to their charts.
#include <algorithm>
#include <cstring>
#include <memory>

#include "chart/KlineTradeLineMgr.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "views/KLineView.h"
#include "views/LayoutManager.h"

// The window is made before AddKLineView because a registry entry keeps the handle it was
// registered with, and later lookups test that handle. The chart number is set first, so it is in
// place when the window is created. Without a host the view is still made and returned, but it has
// no window. The bid and ask line settings are read last, for loaded and unloaded views alike, and
// default to on.
IBusinessWnd* CLayoutManager::CreateKLineView(int chartType, bool load, int codeId, int chartIndex) {
    auto* view = new CKLineView;
    view->SetChartNumber(chartIndex);
    if (m_pHost) view->CreatePane(m_pHost, kKLineViewId, u"KvzKLineView");
    AddKLineView(TakeNextKey(), view);
    view->m_bHighlightActive = true;
    if (load) LoadKLineView(view, codeId, chartType, chartIndex);
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    view->SetShowBidLine(habit->ReadInt(u"ChartParas", u"BidPrice", 1) != 0);
    view->SetShowAskLine(habit->ReadInt(u"ChartParas", u"AskPrice", 1) != 0);
    return view;
}

// A product the dictionary does not know still loads, with key 0. The linkage is settled and the
// handle registered before LoadProduct runs. Chart type 0 then has its indicators recalculated
// over the loaded product.
void CLayoutManager::LoadKLineView(IBusinessWnd* view, int codeId, int chartType, int chartIndex, bool keepLinkage) {
    auto* kview = dynamic_cast<CKLineView*>(view);
    if (!kview) return;
    SymbolInfo info;
    int key = 0;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(codeId, &info)) key = static_cast<int>(info.Key());
    if (!keepLinkage) kview->SetLinked(CUserUsageHabit::GetInstance()->GetChartBool(chartIndex, u"Linkage", 1) != 0);
    RegisterHwnd(kview);
    kview->LoadProduct(codeId, key, chartType, 0);
    if (kview->GetChartType() == 0) kview->GetKLineWnd().RecalcAllIndicators();
}

int CLayoutManager::GetKLineProduct(IBusinessWnd* view) const {
    auto* kview = dynamic_cast<CKLineView*>(view);
    return kview ? kview->GetProduct() : 0;
}

void CLayoutManager::SetKLineWeekly(IBusinessWnd* view) {
    auto* kview = dynamic_cast<CKLineView*>(view);
    if (!kview) return;
    kview->GetKLineWnd().SetPeriod(6, TRUE);
    kview->SwitchChartType(0);
}

// A chart is told only when it has data and shows codeId, so charts of other products keep their
// lines.
void CLayoutManager::UpdateTradeLines(int codeId, int itemId, int kind, int change) {
    for (IBusinessWnd* v : RegisteredViews()) {
        auto* kview = dynamic_cast<CKLineView*>(v);
        if (kview && kview->GetKLineWnd().m_bData && kview->GetKLineWnd().m_nId == codeId)
            kview->GetTradeLines().OnTradeItemChange(static_cast<std::uint32_t>(itemId), kind, change, codeId);
    }
}

void CLayoutManager::RefreshAllTradeLines() {
    // Both registries: a chart of a saved page is only in the handle registry.
    std::vector<IBusinessWnd*> views = RegisteredViews();
    // A view found in both registries is added once, so its lines are not reloaded twice.
    for (IBusinessWnd* v : LinkedRegistryViews())
        if (std::find(views.begin(), views.end(), v) == views.end()) views.push_back(v);
    for (IBusinessWnd* v : views)
        if (auto* kview = dynamic_cast<CKLineView*>(v)) {
            kview->GetTradeLines().Reload(kview->GetKLineWnd().m_nId);
            kview->GetKLineWnd().Redraw();
        }
}
