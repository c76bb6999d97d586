// The chart side of the layout manager: making, loading and reaching K-line views. Until the
// K-line view is part of the program, a K-line pane is a plain business pane that keeps its
// product and says which product it stands for.
#include <cstring>
#include <memory>

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "platform/Dc.h"
#include "platform/PaintDc.h"
#include "controls/MemDCLy.h"
#include "views/LayoutManager.h"

namespace {

class CKLinePendingPane : public IBusinessWnd {
public:
    int m_nCodeId = 0;
    int m_nChartType = 0;
    int m_nChartIndex = 0;
    std::uint8_t m_marketKey[4] = {};

    ~CKLinePendingPane() override {
        if (GetSafeHwnd()) DestroyWindow();
    }
    int GetViewKind() const override { return BUSINESS_KLINE_VIEW; }
    PaneRecord* SavePaneRecord() const override {
        auto* r = NewPaneRecord<KLineProductRecord>();
        FillPaneHead(r, BUSINESS_KLINE_VIEW, static_cast<int>(sizeof(KLineProductRecord)));
        InitKLinePaneRecord(r);
        r->codeId = m_nCodeId;
        std::memcpy(r->marketKey, m_marketKey, 4);
        r->chartType = m_nChartType;
        r->reserved44 = 0;
        return r;
    }
    void RestorePaneRecord(const PaneRecord* record) override {
        if (record && record->headerSize == 24 && record->totalSize >= static_cast<int>(sizeof(KLineProductRecord))) {
            const auto* k = static_cast<const KLineProductRecord*>(record);
            if (k->codeId != 0) m_nCodeId = k->codeId;
            std::memcpy(m_marketKey, k->marketKey, 4);
            if (k->chartType >= 0 && k->chartType <= 2) m_nChartType = k->chartType;
        }
        IBusinessWnd::RestorePaneRecord(record);
        Invalidate(FALSE);
    }
    void OnPaint() override {
        CPaintDC paint(this);
        CRect client;
        GetClientRect(&client);
        CMemDCLy dc(&paint, client);
        PaintChrome(dc, client);
        CString code = CData::GetInstance()->GetDict().GetCode(m_nCodeId);
        if (code.IsEmpty()) return;
        CFont* old = dc.SelectObject(&m_font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(CColorManager::GetInstance()->GetColor(174));
        CRect text = client;
        text.DeflateRect(8, 4);
        dc.DrawText(code, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
        dc.SelectObject(old);
    }
};

}  // namespace

IBusinessWnd* CLayoutManager::CreateKLineView(int chartType, bool load, int codeId, int chartIndex) {
    auto* view = new CKLinePendingPane;
    view->m_nChartIndex = chartIndex;
    view->m_nChartType = chartType;
    if (m_pHost) view->CreatePane(m_pHost, kKLineViewId, u"KvzKLineView");
    AddKLineView(TakeNextKey(), view);
    view->m_bHighlightActive = true;
    if (load) LoadKLineView(view, codeId, chartType, chartIndex);
    return view;
}

void CLayoutManager::LoadKLineView(IBusinessWnd* view, int codeId, int chartType, int chartIndex) {
    auto* pane = dynamic_cast<CKLinePendingPane*>(view);
    if (!pane) return;
    SymbolInfo info;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(codeId, &info)) {
        std::memcpy(pane->m_marketKey, info.marketKey, 3);
        pane->m_marketKey[3] = 0;
    }
    pane->SetLinked(CUserUsageHabit::GetInstance()->GetChartBool(chartIndex, u"Linkage", 1) != 0);
    RegisterHwnd(pane);
    pane->m_nCodeId = codeId;
    pane->m_nChartType = chartType;
    pane->Invalidate(FALSE);
}

int CLayoutManager::GetKLineProduct(IBusinessWnd* view) const {
    auto* pane = dynamic_cast<CKLinePendingPane*>(view);
    return pane ? pane->m_nCodeId : 0;
}

void CLayoutManager::SetKLineWeekly(IBusinessWnd*) {}

void CLayoutManager::UpdateTradeLines(int, int, int, int) {}

void CLayoutManager::RefreshAllTradeLines() {}
