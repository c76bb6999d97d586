// The layout manager's tree surgery: registry keys, the two- and four-chart layouts, removing and
// maximising panes, laying the page out, and handing a product to the registered K-line views
// (never to one that is gone).
#include <gtest/gtest.h>

#include <memory>

#include "controls/ControlsTestUtil.h"
#include "views/LayoutManager.h"
#include "views/SeparateBar.h"

namespace {

constexpr int kGold = 101;

// Each test gets a fresh 1000 by 700 host window and a manager attached to it, with no view until
// the test makes one, so the rectangles below can be worked out from those two sizes.
class LayoutManagerTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<HostWnd>(1000, 700);
        layout = std::make_unique<CLayoutManager>();
        layout->SetHost(host.get());
    }
    // The order matters. The root is read only after RemoveAll, which may have changed the tree,
    // and the test deletes it once the manager that refers to it is gone. Deleting a null root is
    // harmless. The host goes last, after the panes placed in it.
    void TearDown() override {
        layout->RemoveAll();
        ITreeNode* r = layout->GetRoot();
        layout.reset();
        delete r;
        host.reset();
        ControlsTest::TearDown();
    }
    // A page of one primary K-line view showing a product.
    IBusinessWnd* PrimaryPage(int product) {
        // The one view serves as both primary and root, so the tree is a single leaf that fills
        // the page until a layout call splits it.
        IBusinessWnd* primary = layout->CreateKLineView(0, true, product, 1);
        layout->SetPrimary(primary);
        layout->SetRoot(primary);
        layout->RecalcLayout(nullptr);
        return primary;
    }
    std::unique_ptr<HostWnd> host;
    std::unique_ptr<CLayoutManager> layout;
};

}  // namespace

TEST_F(LayoutManagerTest, KeysRunFrom103ToFFFFThenAgain) {
    EXPECT_EQ(layout->TakeNextKey(), 103);
    int last = 0;
    // The loop takes 104 up to 65535, so the last key is the highest 16-bit value and the next
    // call must wrap to 103 rather than to 0.
    for (int i = 104; i <= 0xFFFF; ++i) last = layout->TakeNextKey();
    EXPECT_EQ(last, 0xFFFF);
    EXPECT_EQ(layout->TakeNextKey(), 103);
    // This moves the counter past 103, so the check after RemoveAll shows a real reset.
    layout->TakeNextKey();
    layout->RemoveAll();
    EXPECT_EQ(layout->PeekNextKey(), 103);
}

TEST_F(LayoutManagerTest, PageIsLaidOutInsideTheMargins) {
    IBusinessWnd* primary = PrimaryPage(kGold);
    layout->SetBottomMargin(40);
    layout->RecalcLayout(nullptr);
    // A 3 pixel border applies on each side and the bottom margin adds to it: 1000 - 3 = 997
    // across, 700 - 3 - 40 = 657 down.
    EXPECT_EQ(primary->m_rect, CRect(3, 3, 997, 657));
    CRect wr;
    primary->GetWindowRect(&wr);
    // GetWindowRect answers in screen coordinates. Converted to the host's, they show that the
    // window itself moved and not just the stored rectangle.
    host->ScreenToClient(&wr);
    EXPECT_EQ(wr, CRect(3, 3, 997, 657));
}

TEST_F(LayoutManagerTest, TwoChartsPutTheSecondRightOfThePrimary) {
    IBusinessWnd* primary = PrimaryPage(kGold);
    layout->LayoutTwoCharts();
    auto* split = dynamic_cast<CSeparateBar*>(layout->GetRoot());
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->m_pFirst, primary);
    EXPECT_EQ(split->GetOrientation(), SPLIT_FIRST_LEFT);
    EXPECT_DOUBLE_EQ(split->GetRatio(), 0.5);
    EXPECT_EQ(split->m_nSeparatorWidth, 0);
    auto* second = dynamic_cast<IBusinessWnd*>(split->m_pSecond);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetViewKind(), BUSINESS_KLINE_VIEW);
    // The new chart takes over the product of the primary.
    EXPECT_EQ(layout->GetKLineProduct(second), kGold);
    EXPECT_EQ(layout->RegisteredViews().size(), 2u);
    // Back to one chart: the second view is gone and the primary is the page again.
    EXPECT_EQ(layout->KeepPrimaryOnly(), primary);
    EXPECT_EQ(layout->GetRoot(), primary);
    EXPECT_EQ(layout->RegisteredViews(), std::vector<IBusinessWnd*>{primary});
    EXPECT_EQ(layout->FindFirstKLineView(), primary);
}

TEST_F(LayoutManagerTest, FourChartsTree) {
    IBusinessWnd* primary = PrimaryPage(kGold);
    layout->LayoutFourCharts();
    auto* top = dynamic_cast<CSeparateBar*>(layout->GetRoot());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetOrientation(), SPLIT_FIRST_TOP);
    auto* upper = dynamic_cast<CSeparateBar*>(top->m_pFirst);
    auto* lower = dynamic_cast<CSeparateBar*>(top->m_pSecond);
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->GetOrientation(), SPLIT_FIRST_LEFT);
    EXPECT_EQ(lower->GetOrientation(), SPLIT_FIRST_LEFT);
    EXPECT_EQ(upper->m_pFirst, primary);
    for (ITreeNode* n : {upper->m_pSecond, lower->m_pFirst, lower->m_pSecond}) {
        auto* view = dynamic_cast<IBusinessWnd*>(n);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(layout->GetKLineProduct(view), kGold);
        EXPECT_TRUE(layout->IsInHwndRegistry(view));
    }
    // The four quarters tile the page.
    layout->RecalcLayout(nullptr);
    // Two opposite corners are compared: the primary starts at the top left border, and the last
    // pane ends at 1000 - 3 and 700 - 3.
    EXPECT_EQ(primary->m_rect.TopLeft(), CPoint(3, 3));
    EXPECT_EQ(lower->m_pSecond->m_rect.BottomRight(), CPoint(997, 697));
    // Without a primary the other charts go and nothing new is built.
    layout->SetPrimary(nullptr);
    layout->LayoutFourCharts();
    EXPECT_TRUE(layout->RegisteredViews().empty());
    // A root node remains even with no views registered, so it can be asked whether it is a leaf.
    EXPECT_TRUE(layout->GetRoot()->IsLeaf());
}

TEST_F(LayoutManagerTest, RemovingAPaneGivesItsPlaceToTheSibling) {
    IBusinessWnd* primary = PrimaryPage(kGold);
    layout->LayoutTwoCharts();
    auto* split = static_cast<CSeparateBar*>(layout->GetRoot());
    auto* second = static_cast<IBusinessWnd*>(split->m_pSecond);
    // The handle is saved first because the view must not be touched once RemoveView has destroyed
    // its window.
    const HWND gone = second->GetSafeHwnd();
    layout->RemoveView(second);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(layout->GetRoot(), primary);
    // The splitter no longer sits above the survivor, so its parent link must be cleared as well.
    EXPECT_EQ(primary->m_pParent, nullptr);
    EXPECT_EQ(primary->m_rect, CRect(3, 3, 997, 697));
    // The root is never removed; the registries no longer reach the removed view.
    layout->RemoveView(primary);
    EXPECT_EQ(layout->GetRoot(), primary);
    EXPECT_EQ(layout->FindFirstKLineView(), primary);
    auto* record = NewPaneRecord<KLineProductRecord>();
    InitKLinePaneRecord(record);
    // A product other than kGold, so the final check can pass only if the record reached the view.
    record->codeId = 202;
    EXPECT_EQ(layout->ApplyPaneRecordToAll(record, nullptr), 1);  // frees the record
    EXPECT_EQ(layout->GetKLineProduct(primary), 202);
}

TEST_F(LayoutManagerTest, MaximiseAndRemoveTheMaximisedPane) {
    IBusinessWnd* primary = PrimaryPage(kGold);
    layout->LayoutTwoCharts();
    auto* second = static_cast<IBusinessWnd*>(static_cast<CSeparateBar*>(layout->GetRoot())->m_pSecond);
    layout->MaximizeView(second);
    EXPECT_TRUE(second->IsMaximised());
    EXPECT_FALSE(primary->IsWindowVisible());
    EXPECT_EQ(IBusinessWnd::GetActivePane(), second);
    CRect wr;
    second->GetWindowRect(&wr);
    host->ScreenToClient(&wr);
    // A maximised pane covers the whole host, without the 3 pixel border of the normal layout.
    EXPECT_EQ(wr, CRect(0, 0, 1000, 700));
    // Maximising another pane takes the flag from the first.
    layout->MaximizeView(primary);
    EXPECT_FALSE(second->IsMaximised());
    layout->RemoveView(primary);
    EXPECT_EQ(layout->GetMaximised(), nullptr);
    EXPECT_EQ(layout->GetRoot(), second);
    EXPECT_TRUE(second->IsWindowVisible());
    // The survivor returns to the bordered page size, now as the only pane.
    EXPECT_EQ(second->m_rect, CRect(3, 3, 997, 697));
}

TEST_F(LayoutManagerTest, ApplyPaneRecordToAllWithoutViewsKeepsTheRecord) {
    auto* record = NewPaneRecord<KLineProductRecord>();
    InitKLinePaneRecord(record);
    EXPECT_EQ(record->partSize, 124);
    EXPECT_EQ(record->chartType, -1);
    EXPECT_EQ(record->reserved44, -1);
    EXPECT_EQ(record->title, -1);
    // With no view to take it, the result is 0 and ownership stays here. After a nonzero result
    // the record is already freed, and freeing it again would be a double free.
    EXPECT_EQ(layout->ApplyPaneRecordToAll(record, nullptr), 0);
    FreePaneRecord(record);  // still the caller's
}
