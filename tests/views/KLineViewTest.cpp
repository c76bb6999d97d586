// The K-line view as a page pane: its commands reach the chart, data notices load the bars, and
// its pane record carries product and chart state to another view; a damaged state is refused.
#include "chart/ChartTestUtil.h"

#include "chart/KLineChartState.h"
#include "views/KLineView.h"

namespace charttest {
namespace {

class KLineViewTest : public ChartFixture {
protected:
    std::unique_ptr<ChartHost> page;
    std::vector<std::unique_ptr<CKLineView>> views;

    void TearDown() override {
        views.clear();
        page.reset();
        ChartFixture::TearDown();
    }
    CKLineView* MakeView() {
        if (!page) page = std::make_unique<ChartHost>(1000, 700);
        auto v = std::make_unique<CKLineView>();
        v->SetChartNumber(1);
        EXPECT_TRUE(v->CreatePane(page.get(), 100, u"KvzKLineView"));
        v->MoveWindow(CRect(0, 0, 1000, 700));
        views.push_back(std::move(v));
        return views.back().get();
    }
};

TEST_F(KLineViewTest, CommandsSetIndicatorsPeriodsPanesAndStyles) {
    StoreBars(id, 200);
    StoreBars(id, 120, 9, 6);  // week bars
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    CKLineWnd& k = v->GetKLineWnd();
    ASSERT_GT(k.VisibleCount(), 0);
    EXPECT_EQ(CKLineView::IndicatorCommandName(33258), CString(u"KDJ"));
    EXPECT_EQ(CKLineView::IndicatorCommandName(33441), CString(u"BDDTQ"));
    EXPECT_TRUE(CKLineView::IndicatorCommandName(33265).IsEmpty());
    EXPECT_TRUE(v->RunCommand(33326));  // main + 2
    EXPECT_EQ(k.GetPaneCount(), 3);
    k.m_nActivePane = 2;
    EXPECT_TRUE(v->RunCommand(33258));
    EXPECT_EQ(k.m_vecSubSet[1]->name, CString(u"KDJ"));
    EXPECT_TRUE(v->RunCommand(33250));  // MA goes on the bars
    EXPECT_EQ(k.GetOverlayIndicatorNames(), std::vector<CString>{u"MA"});
    EXPECT_TRUE(v->RunCommand(33473));
    EXPECT_EQ(k.m_nKlineType, 2);
    EXPECT_TRUE(v->RunCommand(32897));  // weekly
    EXPECT_EQ(k.m_nPeriod, 6);
    EXPECT_GT(k.VisibleCount(), 0);
    EXPECT_FALSE(v->RunCommand(12345));
}

// The drawing-tool commands choose the K-line chart's tool, the palette appears on its command,
// and the managers' messages reach the palette and the managers.
TEST_F(KLineViewTest, DrawingToolCommandsPaletteAndColour) {
    StoreBars(id, 200);
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    struct Case {
        UINT command;
        int tool;
    } cases[] = {{699, DLT_STRAIGHT}, {700, DLT_SEGMENT}, {711, DLT_FIBONACCI}, {718, DLT_TEXT},
                 {725, DLT_DOWN_LEFT_ARROW}, {726, DLT_ERASER}, {731, DLT_RESERVED13}, {698, DLT_POINTER}, {697, DLT_NONE}};
    for (const Case& c : cases) {
        EXPECT_TRUE(v->RunCommand(c.command));
        EXPECT_EQ(CurDrawLineType[DCK_KLINE], c.tool) << c.command;
    }
    EXPECT_TRUE(v->RunCommand(719));
    EXPECT_EQ(CalendarShown, 1);
    EXPECT_TRUE(v->RunCommand(729));  // delete all also switches the calendar off
    EXPECT_EQ(CalendarShown, 0);
    ASSERT_EQ(v->GetDrawPalette(), nullptr);
    EXPECT_TRUE(v->RunCommand(33442));
    ASSERT_NE(v->GetDrawPalette(), nullptr);
    EXPECT_TRUE(v->GetDrawPalette()->IsWindowVisible());
    v->GetDrawPalette()->m_nSelGroup = 0;
    v->GetDrawPalette()->m_nSelIndex = 1;
    ::SendMessage(v->GetSafeHwnd(), WM_DRAWTOOL_END, 700, 0);
    EXPECT_EQ(v->GetDrawPalette()->m_nSelIndex, -1);
    ::SendMessage(v->GetSafeHwnd(), WM_DRAWTOOL_COLOR, 0, RGB(10, 20, 30));
    for (int p = 0; p < 5; ++p) EXPECT_EQ(v->GetDrawLines(p).m_crLine, RGB(10, 20, 30));
    CurDrawLineType[DCK_KLINE] = DLT_NONE;
}

TEST_F(KLineViewTest, DataNoticesLoadTheBarsOfTheViewsProduct) {
    CKLineView* v = MakeView();
    v->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    EXPECT_EQ(v->GetKLineWnd().VisibleCount(), -1);
    StoreBars(id, 80);
    v->SendMessage(WM_DATA_UPDATE, DU_KLINE, id);
    EXPECT_EQ(v->GetKLineWnd().VisibleCount(), 80);
}

TEST_F(KLineViewTest, PaneRecordCarriesProductAndChartStateAndRefusesDamage) {
    StoreBars(id, 200);
    CKLineView* a = MakeView();
    a->LoadProduct(id, static_cast<int>(kKey), 0, 0);
    a->GetKLineWnd().ZoomIn();
    a->GetKLineWnd().ZoomIn();
    std::unique_ptr<PaneRecord, void (*)(PaneRecord*)> rec(a->SavePaneRecord(), [](PaneRecord* r) { FreePaneRecord(r); });
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->viewKind, BUSINESS_KLINE_VIEW);
    EXPECT_EQ(rec->totalSize, 136 + a->GetKLineWnd().GetChartStateSize(true));
    EXPECT_EQ(a->SerialSize(), 137 + a->GetKLineWnd().GetChartStateSize(true));
    CKLineView* b = MakeView();
    b->RestorePaneRecord(rec.get());
    EXPECT_EQ(b->GetProduct(), id);
    EXPECT_EQ(b->GetKLineWnd().m_nBarWidth, 9);
    // The state inside the record is damaged: refused, the view keeps its chart's look.
    auto* bytes = reinterpret_cast<std::uint8_t*>(rec.get());
    const std::int32_t bad = 9;
    std::memcpy(bytes + 128 + 8, &bad, 4);  // first record's type
    CKLineView* c = MakeView();
    c->GetKLineWnd().m_nBarWidth = 3;
    c->RestorePaneRecord(rec.get());
    EXPECT_EQ(c->GetKLineWnd().m_nBarWidth, 3);
    EXPECT_EQ(c->GetProduct(), id);
    // A state size that runs past the record is refused too.
    const std::int32_t huge = 1 << 20;
    std::memcpy(bytes + 124, &huge, 4);
    c->RestorePaneRecord(rec.get());
    EXPECT_EQ(c->GetKLineWnd().m_nBarWidth, 3);
}

}  // namespace
}  // namespace charttest
