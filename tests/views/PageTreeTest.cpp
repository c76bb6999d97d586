// The page tree: how a split divides its rectangle (rounding per side, fixed and minimum sizes),
// what a saved page's bytes are, hit testing, and the business window's chrome, active pane and
// pane requests to the main view.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/ControlsTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "platform/Time.h"
#include "views/BusinessWnd.h"
#include "views/SeparateBar.h"

namespace {

// A leaf without a window: records the rectangles it was laid out to.
class Leaf : public ITreeNode {
public:
    int layouts = 0;
    bool IsLeaf() const override { return true; }
    void Layout() override { ++layouts; }
    int Show(int) override { return 0; }
    int SerialSize() override { return 25; }
    int Serialise(BYTE* out, int* counter) override {
        PaneRecord r;
        r.nodeIndex = (*counter)++;
        out[0] = kNodeTagLeaf;
        std::memcpy(out + 1, &r, sizeof r);
        return 25;
    }
    bool Activate() override { return false; }
};

template <class T>
T At(const std::vector<BYTE>& b, std::size_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

std::vector<BYTE> SaveTree(ITreeNode& root) {
    std::vector<BYTE> bytes(static_cast<std::size_t>(root.SerialSize()));
    int counter = 0;
    const int n = root.Serialise(bytes.data(), &counter);
    EXPECT_EQ(n, static_cast<int>(bytes.size()));
    return bytes;
}

// The first child's extent along the split.
int FirstExtent(const SplitRects& r, int orientation) {
    return orientation == SPLIT_FIRST_LEFT || orientation == SPLIT_FIRST_RIGHT ? r.first.Width() : r.first.Height();
}

}  // namespace

TEST(SplitLayout, RoundingDiffersBySide) {
    // w * r = 100.3: 100 px in orientations 2 and 1, 101 in 0, 99 in 3 (0-px separator).
    Leaf a, b;
    struct Case {
        int orientation;
        int expected;
    } cases[] = {{SPLIT_FIRST_LEFT, 100}, {SPLIT_FIRST_TOP, 100}, {SPLIT_FIRST_RIGHT, 101}, {SPLIT_FIRST_BOTTOM, 99}};
    for (const Case& c : cases) {
        const SplitRects r = ComputeSplit(CRect(0, 0, 1003, 1003), c.orientation, 0.1, 0, a, b);
        EXPECT_EQ(FirstExtent(r, c.orientation), c.expected) << "orientation " << c.orientation;
        // The two children and the separator tile the node without overlap.
        if (c.orientation == SPLIT_FIRST_LEFT) {
            EXPECT_EQ(r.second.left, r.first.right);
        }
        if (c.orientation == SPLIT_FIRST_RIGHT) {
            EXPECT_EQ(r.second.right, r.first.left);
        }
        if (c.orientation == SPLIT_FIRST_TOP) {
            EXPECT_EQ(r.second.top, r.first.bottom);
        }
        if (c.orientation == SPLIT_FIRST_BOTTOM) {
            EXPECT_EQ(r.second.bottom, r.first.top);
        }
    }
    // Half of 101 gives the first child 51 px and the second the other 50.
    const SplitRects half = ComputeSplit(CRect(0, 0, 101, 40), SPLIT_FIRST_LEFT, 0.5, 0, a, b);
    EXPECT_EQ(half.first.Width(), 51);
    EXPECT_EQ(half.second.Width(), 50);
}

TEST(SplitLayout, SeparatorSitsBetweenTheChildren) {
    Leaf a, b;
    const CRect node(10, 20, 410, 320);
    const SplitRects left = ComputeSplit(node, SPLIT_FIRST_LEFT, 0.25, 2, a, b);
    EXPECT_EQ(left.first, CRect(10, 20, 110, 320));
    EXPECT_EQ(left.separator, CRect(110, 20, 112, 320));
    EXPECT_EQ(left.second, CRect(112, 20, 410, 320));
    const SplitRects bottom = ComputeSplit(node, SPLIT_FIRST_BOTTOM, 0.5, 2, a, b);
    EXPECT_EQ(bottom.first, CRect(10, 171, 410, 320));
    EXPECT_EQ(bottom.separator, CRect(10, 169, 410, 171));
    EXPECT_EQ(bottom.second, CRect(10, 20, 410, 169));
}

TEST(SplitLayout, FixedAndMinimumWidths) {
    const CRect node(3, 3, 1003, 603);
    struct Case {
        const char* what;
        int orientation;
        int fixedA, fixedB, minA;
        bool collapsedA;
        CRect first, second;
    } cases[] = {
        // A fixed board width on the right-hand child keeps it that wide whatever the ratio.
        {"fixed B right", SPLIT_FIRST_LEFT, 0, 300, 0, false, CRect(3, 3, 701, 603), CRect(703, 3, 1003, 603)},
        // The child at the left edge with a fixed width: the width is measured from the node's edge.
        {"fixed A left", SPLIT_FIRST_LEFT, 300, 0, 0, false, CRect(3, 3, 303, 603), CRect(305, 3, 1003, 603)},
        {"fixed A right", SPLIT_FIRST_RIGHT, 300, 0, 0, false, CRect(703, 3, 1003, 603), CRect(3, 3, 701, 603)},
        {"fixed B left", SPLIT_FIRST_RIGHT, 0, 300, 0, false, CRect(305, 3, 1003, 603), CRect(3, 3, 303, 603)},
        // Both fixed: neither applies, the ratio stands.
        {"both fixed", SPLIT_FIRST_LEFT, 300, 200, 0, false, CRect(3, 3, 503, 603), CRect(505, 3, 1003, 603)},
        // A minimum width widens a too-narrow first child, unless it is folded away.
        {"minimum", SPLIT_FIRST_LEFT, 1, 0, 300, false, CRect(3, 3, 303, 603), CRect(305, 3, 1003, 603)},
        {"collapsed", SPLIT_FIRST_LEFT, 1, 0, 300, true, CRect(3, 3, 4, 603), CRect(6, 3, 1003, 603)},
    };
    for (const Case& c : cases) {
        Leaf a, b;
        a.m_nFixedWidth = c.fixedA;
        b.m_nFixedWidth = c.fixedB;
        a.m_nMinWidth = c.minA;
        a.m_bCollapsed = c.collapsedA;
        const SplitRects r = ComputeSplit(node, c.orientation, 0.5, 2, a, b);
        EXPECT_EQ(r.first, c.first) << c.what;
        EXPECT_EQ(r.second, c.second) << c.what;
    }
}

TEST(SplitLayout, StackedFixedHeightAndNoMinimum) {
    Leaf a, b;
    b.m_nFixedHeight = 120;
    a.m_nMinHeight = 500;  // heights have no minimum
    const SplitRects r = ComputeSplit(CRect(0, 0, 400, 400), SPLIT_FIRST_TOP, 0.5, 0, a, b);
    EXPECT_EQ(r.first, CRect(0, 0, 400, 280));
    EXPECT_EQ(r.second, CRect(0, 280, 400, 400));
}

TEST(SeparateBar, LaysOutChildrenAndOwnsThem) {
    auto* a = new Leaf;
    auto* b = new Leaf;
    CSeparateBar split(0.5, 0, 0, 200, 100, SPLIT_FIRST_LEFT, a, b, nullptr, 2);
    EXPECT_EQ(a->m_pParent, &split);
    EXPECT_EQ(b->m_pParent, &split);
    EXPECT_EQ(a->layouts, 1);
    EXPECT_EQ(a->m_rect, CRect(0, 0, 100, 100));
    EXPECT_EQ(b->m_rect, CRect(102, 0, 200, 100));
    EXPECT_EQ(split.m_rcSeparator, CRect(100, 0, 102, 100));
}

TEST(SeparateBar, SetRatio) {
    auto* a = new Leaf;
    auto* b = new Leaf;
    CSeparateBar split(0.5, 0, 0, 1000, 100, SPLIT_FIRST_LEFT, a, b, nullptr, 2);
    split.SetRatio(0.001, false);
    EXPECT_DOUBLE_EQ(split.GetRatio(), 0.01);
    // After a drag the child with the fixed width takes the new width.
    a->m_nFixedWidth = 300;
    split.SetRatio(0.4, true);
    EXPECT_EQ(a->m_nFixedWidth, 399);  // trunc(1000 * 0.4 - 0.5)
    a->m_nFixedWidth = 0;
    b->m_nFixedWidth = 300;
    split.SetRatio(0.7, true);
    EXPECT_EQ(b->m_nFixedWidth, 1000 - 699 - 2);
    // A folded pane keeps its width.
    b->m_bCollapsed = true;
    b->m_nFixedWidth = 1;
    split.SetRatio(0.2, true);
    EXPECT_EQ(b->m_nFixedWidth, 1);
}

TEST(SeparateBar, HitTestAndFind) {
    auto* a = new Leaf;
    auto* b = new Leaf;
    auto* c = new Leaf;
    auto* inner = new CSeparateBar(0.5, 0, 0, 0, 0, SPLIT_FIRST_TOP, b, c, nullptr, 0);
    CSeparateBar root(0.5, 0, 0, 200, 100, SPLIT_FIRST_LEFT, a, inner, nullptr, 2);
    EXPECT_EQ(root.HitTest(100, 50), &root);  // on the 2-px separator
    EXPECT_EQ(root.HitTest(50, 50), a);
    // A point on a 0-px separator is never on it: the leaf holding the point answers.
    EXPECT_EQ(root.HitTest(150, inner->m_pSecond->m_rect.top), c);
    EXPECT_EQ(root.HitTest(150, 10), b);
    EXPECT_EQ(root.HitTest(500, 10), nullptr);
    EXPECT_EQ(root.Find(a), &root);     // a direct child: the root holds it
    EXPECT_EQ(root.Find(c), inner);
    EXPECT_EQ(root.Find(&root), &root);
    Leaf stranger;
    EXPECT_EQ(root.Find(&stranger), nullptr);
}

TEST(PageBytes, OneLeafIsItsRecordWithIndexZero) {
    IBusinessWnd pane;  // no window needed to save
    pane.SetLinked(true);
    const std::vector<BYTE> bytes = SaveTree(pane);
    ASSERT_EQ(bytes.size(), 25u);
    EXPECT_EQ(bytes[0], kNodeTagLeaf);
    EXPECT_EQ(At<std::int32_t>(bytes, 1), 0);   // view kind of the base: 0
    EXPECT_EQ(At<std::int32_t>(bytes, 5), 0);   // node index
    EXPECT_EQ(At<std::int32_t>(bytes, 9), 24);  // header size
    EXPECT_EQ(At<std::int32_t>(bytes, 13), 24); // total size
    EXPECT_EQ(At<std::int32_t>(bytes, 17), 0);  // maximised
    EXPECT_EQ(At<std::int32_t>(bytes, 21), 1);  // linked
}

TEST(PageBytes, SplitRecordsAreInPreOrder) {
    auto* a = new IBusinessWnd;
    auto* b = new IBusinessWnd;
    auto* c = new IBusinessWnd;
    a->SetMaximised(true);
    auto* inner = new CSeparateBar(0.25, 0, 0, 0, 0, SPLIT_FIRST_BOTTOM, b, c, nullptr, 0);
    CSeparateBar root(0.5, 3, 3, 997, 657, SPLIT_FIRST_LEFT, a, inner, nullptr, 2);
    const std::vector<BYTE> bytes = SaveTree(root);
    ASSERT_EQ(bytes.size(), 41u + 25 + 41 + 25 + 25);
    // Root: tag 0, index 0, rectangle, orientation, ratio, children 1 and 2.
    EXPECT_EQ(bytes[0], kNodeTagSplit);
    EXPECT_EQ(At<std::int32_t>(bytes, 1), 0);
    EXPECT_EQ(At<std::int32_t>(bytes, 5), 3);
    EXPECT_EQ(At<std::int32_t>(bytes, 9), 3);
    EXPECT_EQ(At<std::int32_t>(bytes, 13), 997);
    EXPECT_EQ(At<std::int32_t>(bytes, 17), 657);
    EXPECT_EQ(At<std::int32_t>(bytes, 21), SPLIT_FIRST_LEFT);
    EXPECT_DOUBLE_EQ(At<double>(bytes, 25), 0.5);
    EXPECT_EQ(At<std::int32_t>(bytes, 33), 1);
    EXPECT_EQ(At<std::int32_t>(bytes, 37), 2);
    // First child: leaf 1, maximised.
    EXPECT_EQ(bytes[41], kNodeTagLeaf);
    EXPECT_EQ(At<std::int32_t>(bytes, 41 + 5), 1);
    EXPECT_EQ(At<std::int32_t>(bytes, 41 + 17), 1);
    // Second child: split 2 with leaves 3 and 4.
    const std::size_t s = 41 + 25;
    EXPECT_EQ(bytes[s], kNodeTagSplit);
    EXPECT_EQ(At<std::int32_t>(bytes, s + 1), 2);
    EXPECT_EQ(At<std::int32_t>(bytes, s + 21), SPLIT_FIRST_BOTTOM);
    EXPECT_DOUBLE_EQ(At<double>(bytes, s + 25), 0.25);
    EXPECT_EQ(At<std::int32_t>(bytes, s + 33), 3);
    EXPECT_EQ(At<std::int32_t>(bytes, s + 37), 4);
    EXPECT_EQ(At<std::int32_t>(bytes, s + 41 + 5), 3);
    EXPECT_EQ(At<std::int32_t>(bytes, s + 41 + 25 + 5), 4);
}

// A view whose record is larger than the base's: the saved page has room for all of it.
class BigRecordPane : public IBusinessWnd {
public:
#pragma pack(push, 1)
    struct Record : PaneRecord {
        std::int32_t body[30];
    };
#pragma pack(pop)
    int GetViewKind() const override { return BUSINESS_KLINE_VIEW; }
    PaneRecord* SavePaneRecord() const override {
        auto* r = NewPaneRecord<Record>();
        FillPaneHead(r, BUSINESS_KLINE_VIEW, static_cast<int>(sizeof(Record)));
        for (int i = 0; i < 30; ++i) r->body[i] = i + 1;
        return r;
    }
};

TEST(PageBytes, LeafTakesTheViewsWholeRecord) {
    BigRecordPane pane;
    const std::vector<BYTE> bytes = SaveTree(pane);
    ASSERT_EQ(bytes.size(), 1 + sizeof(BigRecordPane::Record));
    EXPECT_EQ(At<std::int32_t>(bytes, 1), BUSINESS_KLINE_VIEW);
    EXPECT_EQ(At<std::int32_t>(bytes, 1 + 24 + 29 * 4), 30);
}

TEST(PaneRecordHead, ShortOrLongHeadersAreReadSafely) {
    IBusinessWnd pane;
    struct Case {
        int headerSize;
        int maximised, linked;
        int expectMax, expectLinked;
    } cases[] = {
        {24, 1, 1, 1, 1},
        {20, 1, 1, 1, 0},  // only the first 20 bytes count: linked reads as 0
        {16, 1, 1, 0, 0},
        {28, 1, 1, 0, 0},  // a longer head is not understood: all zero
        {-5, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        PaneRecord r;
        r.headerSize = c.headerSize;
        r.maximised = c.maximised;
        r.linked = c.linked;
        pane.SetMaximised(!c.expectMax);
        pane.RestorePaneRecord(&r);
        EXPECT_EQ(pane.m_bMaximised, c.expectMax) << c.headerSize;
        EXPECT_EQ(pane.m_bLinked, c.expectLinked) << c.headerSize;
    }
    pane.RestorePaneRecord(nullptr);  // nothing happens
}

TEST(PaneRecordHead, CopyPadsAndFreesWithoutKnowingTheKind) {
    const BYTE shortBytes[8] = {2, 0, 0, 0, 7, 0, 0, 0};
    PaneRecord* r = CopyPaneRecord(shortBytes, 8);
    EXPECT_EQ(r->viewKind, 2);
    EXPECT_EQ(r->nodeIndex, 7);
    EXPECT_EQ(r->totalSize, 0);
    FreePaneRecord(r);
    FreePaneRecord(new (::operator new(sizeof(BigRecordPane::Record))) BigRecordPane::Record());
    FreePaneRecord(nullptr);
}

TEST(BusinessWnd, RefreshDataAtMostEveryFiveSeconds) {
    IBusinessWnd pane;
    EXPECT_FALSE(pane.RefreshData());  // not in the first 5 s
    pane.m_dwLastRefresh = GetTickCount() - 6000;
    EXPECT_TRUE(pane.RefreshData());
    EXPECT_FALSE(pane.RefreshData());
}

// A host that also keeps the commands it is sent.
class CommandHost : public HostWnd {
public:
    using HostWnd::HostWnd;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) posted.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {}});
        return HostWnd::WindowProc(message, wParam, lParam);
    }
};

class BusinessWndTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        host = std::make_unique<CommandHost>(400, 300);
        IBusinessWnd::ActivePaneChangedHook() = [this](IBusinessWnd* p) { notices.push_back(p); };
    }
    void TearDown() override {
        IBusinessWnd::ActivePaneChangedHook() = nullptr;
        IBusinessWnd::Activate(nullptr);
        host.reset();
        CColorManager::GetInstance()->m_nSkin = 0;
        CConfig::GetInstance()->m_nSkin = 0;
        ControlsTest::TearDown();
    }
    std::unique_ptr<IBusinessWnd> MakePane(CRect rc) {
        auto pane = std::make_unique<IBusinessWnd>();
        EXPECT_TRUE(pane->CreatePane(host.get(), 100));
        pane->m_rect = rc;
        pane->Layout();
        Pump();
        return pane;
    }
    int Requests(int code, HWND pane) const {
        int n = 0;
        for (const MSG& m : host->posted)
            n += m.message == WM_BUSINESSWND_CMD && static_cast<int>(m.wParam) == code &&
                 m.lParam == reinterpret_cast<LPARAM>(pane);
        return n;
    }
    std::unique_ptr<CommandHost> host;
    std::vector<IBusinessWnd*> notices;
};

TEST_F(BusinessWndTest, ChromeBorderFollowsTheActivePane) {
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
        auto a = MakePane(CRect(0, 0, 200, 150));
        auto b = MakePane(CRect(200, 0, 400, 150));
        a->m_bHighlightActive = true;
        IBusinessWnd::Activate(a.get());
        Pump();
        const CColorManager* cm = CColorManager::GetInstance();
        Pic pa = Picture(*a), pb = Picture(*b);
        EXPECT_EQ(pa.At(0, 75), cm->GetColor(3)) << "active border, skin " << skin;
        EXPECT_EQ(pa.At(100, 75), cm->GetColor(1)) << "background, skin " << skin;
        EXPECT_EQ(pb.At(0, 75), cm->GetColor(2)) << "inactive border, skin " << skin;
        // The maximise button sits in the top-right hot rectangle.
        EXPECT_EQ(a->HotRect(0), CRect(182, 1, 196, 15));
        EXPECT_TRUE(a->m_btnMax.IsWindowVisible());
        EXPECT_FALSE(a->m_btnClose.IsWindowVisible());
        KeepArtefact(Picture(*host), skin ? "page_panes_white" : "page_panes_black");
    }
}

TEST_F(BusinessWndTest, ActivatingTwiceRepeatsOnlyForKLineViews) {
    auto board = MakePane(CRect(0, 0, 200, 150));
    IBusinessWnd::Activate(board.get());
    EXPECT_EQ(IBusinessWnd::Activate(board.get()), board.get());
    EXPECT_EQ(notices.size(), 1u);
    BigRecordPane chart;  // a K-line view
    ASSERT_TRUE(chart.CreatePane(host.get(), 101));
    IBusinessWnd::Activate(&chart);
    IBusinessWnd::Activate(&chart);
    EXPECT_EQ(notices.size(), 3u);
    // A destroyed active pane leaves no active pane behind.
    chart.DestroyWindow();
    EXPECT_EQ(IBusinessWnd::GetActivePane(), nullptr);
}

TEST_F(BusinessWndTest, ButtonsAndCommandsPostPaneRequests) {
    auto pane = MakePane(CRect(0, 0, 300, 200));
    const HWND h = pane->GetSafeHwnd();
    mouse::Click(pane->m_btnMax, CPoint(5, 5));
    EXPECT_EQ(Requests(BWC_MAXIMISE, h), 1);
    pane->SetMaximised(true);
    mouse::Click(pane->m_btnMax, CPoint(5, 5));
    EXPECT_EQ(Requests(BWC_RESTORE, h), 1);
    struct Case {
        UINT command;
        int code;
    } cases[] = {{ID_PANE_SHOW_BOARD, BWC_SHOW_BOARD}, {ID_PANE_SHOW_KLINE, BWC_SHOW_KLINE},
                 {ID_PANE_SHOW_INTRADAY, BWC_SHOW_INTRADAY}, {ID_PANE_SHOW_TICK, BWC_SHOW_TICK},
                 {ID_PANE_SPLIT_H, BWC_SPLIT_H}, {ID_PANE_SPLIT_V, BWC_SPLIT_V},
                 {ID_PANE_CLOSE, BWC_CLOSE}, {ID_PANE_QUOTE_BOARD, BWC_QUOTE_BOARD}};
    for (const Case& c : cases) {
        pane->SendMessage(WM_COMMAND, c.command, 0);
        Pump();
        EXPECT_EQ(Requests(c.code, h), 1) << c.command;
    }
    // New window on a side: the command itself goes to the main view, naming the pane.
    pane->SendMessage(WM_COMMAND, ID_PANE_NEW_LEFT, 0);
    pane->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    int sides = 0;
    for (const MSG& m : host->posted)
        sides += m.message == WM_COMMAND && m.wParam == ID_PANE_NEW_LEFT && m.lParam == reinterpret_cast<LPARAM>(h);
    EXPECT_EQ(sides, 1);
    // Hiding the button empties its hot rectangle.
    pane->SetShowButton(false);
    EXPECT_TRUE(pane->HotRect(0).IsRectEmpty());
    EXPECT_FALSE(pane->m_btnMax.IsWindowVisible());
}

TEST_F(BusinessWndTest, EscapeAsksToGoBack) {
    auto pane = MakePane(CRect(0, 0, 300, 200));
    MSG msg{pane->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    pane->PreTranslateMessage(&msg);
    Pump();
    EXPECT_EQ(Requests(BWC_BACK, pane->GetSafeHwnd()), 1);
}
