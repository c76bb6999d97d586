// The tick view as a page pane: where its panes lie, how it switches between its lists (and asks
// the page to maximise it for the full list), which data notices reach which list, its pane
// record, and folding to a strip and back.
#include "chart/ChartTestUtil.h"

#include <map>

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "data/DataTradeBridge.h"
#include "data/PriceHelpers.h"
#include "platform/PostCoalesced.h"
#include "platform/WndTestUtil.h"
#include "views/FenbiView.h"
#include "views/SeparateBar.h"

namespace charttest {
namespace {

// The page: records the requests its panes post.
class PageHost : public CWnd {
public:
    PageHost() {
        CreateEx(0, u"KvzChartHost", u"page", WS_POPUP, CRect(0, 0, 800, 700), nullptr, 0);
        ShowWindow(SW_SHOW);
    }
    ~PageHost() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_BUSINESSWND_CMD) requests.push_back(static_cast<int>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> requests;
};

class FenbiViewTest : public ChartFixture {
protected:
    std::unique_ptr<PageHost> page;
    std::unique_ptr<CFenbiView> view;
    TradeServices savedServices;

    void SetUp() override {
        ChartFixture::SetUp();
        savedServices = GetTradeServices();
        InstallDataTradeServices();
        CState::GetInstance()->m_nHistoryState = 1;
    }
    void TearDown() override {
        view.reset();
        page.reset();
        CState::GetInstance()->m_nHistoryState = 0;
        SetTradeServices(savedServices);
        ChartFixture::TearDown();
    }
    void StoreTicks(std::int32_t pid, int n) {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{pid, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{kDay0 + static_cast<std::uint32_t>(i), 2000.0f + static_cast<float>(i % 5), 3, {}, static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(pid, reinterpret_cast<const PushedTicks*>(buf.data())));
        PushedQuote q = MakeQuote(pid, kKey, 2000.0f, kDay0 + static_cast<std::uint32_t>(n));
        CData::GetInstance()->GetMarketData().SaveOneMarket(pid, q, QUOTE_SINGLE);
    }
    CFenbiView* MakeView(int w = 300, int h = 600) {
        page = std::make_unique<PageHost>();
        view = std::make_unique<CFenbiView>();
        EXPECT_TRUE(view->CreatePane(page.get(), 102, u"KvzFenbiView"));
        view->MoveWindow(CRect(0, 0, w, h));
        return view.get();
    }
    RECT PaneRect(CVirtualWnd* pane) { return view->GetScreen().GetWndRect(pane); }
};

TEST_F(FenbiViewTest, PanesFillTheScreenInsideAOnePixelBorder) {
    StoreTicks(id, 50);
    CFenbiView* v = MakeView();
    v->SetProductWithKey(id, static_cast<int>(kKey));
    CRect screenRect;
    v->GetScreen().GetWindowRect(&screenRect);
    v->ScreenToClient(&screenRect);
    EXPECT_EQ(screenRect, CRect(1, 1, 299, 599));
    // The trade strip on top, 230 px; the tick list below it to the bottom.
    EXPECT_EQ(CRect(PaneRect(&v->GetTradeStrip())), CRect(0, 0, 298, 230));
    const RECT list = PaneRect(&v->GetTickList());
    EXPECT_EQ(list.top, 230);
    EXPECT_EQ(list.right, 298);
    EXPECT_EQ(list.bottom, 598);
    EXPECT_TRUE(v->GetScreen().IsWndShown(&v->GetTradeStrip()));
    EXPECT_EQ(PaneRect(&v->GetFullList()).bottom, 598);
    EXPECT_TRUE(v->GetScreen().IsWndShown(&v->GetTickList()));
    EXPECT_FALSE(v->GetScreen().IsWndShown(&v->GetFullList()));
    EXPECT_GT(v->GetTickList().ShownCount(), 0);
    // A contract product shows its expiry row: the strip is 250 px high.
    KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(id), "101", 2);
    sym.SymbolType = 2;
    sym.StartTime = kDay0;
    sym.EndTime = kDay0 + 86400 * 30;
    CInterfaceSymbol::GetInstance()->AddSymbol(sym);
    CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
    CTradeData::GetInstance()->AddOrUpdateProduct(sym);
    v->SetProduct(id);
    EXPECT_EQ(PaneRect(&v->GetTradeStrip()).bottom, 250);
    EXPECT_EQ(PaneRect(&v->GetTickList()).top, 250);
    EXPECT_TRUE(v->GetTradeStrip().IsExpiryShown());
    EXPECT_FALSE(v->GetTradeStrip().GetExpiryText().IsEmpty());
    CTradeData::GetInstance()->ClearProducts();
    CInterfaceSymbol::GetInstance()->Clear();
}

TEST_F(FenbiViewTest, SwitchingListsMaximisesForTheFullList) {
    StoreTicks(id, 50);
    CFenbiView* v = MakeView();
    v->SetProductWithKey(id, static_cast<int>(kKey));
    EXPECT_EQ(v->GetListState(), -1);
    // A double click on the tick list opens the full list and asks the page to maximise the view.
    v->GetTickList().OnLButtonDblClk(10, 40);
    platform::PumpPending();
    EXPECT_EQ(v->GetListState(), CFenbiView::kFullList);
    EXPECT_TRUE(v->GetScreen().IsWndShown(&v->GetFullList()));
    EXPECT_FALSE(v->GetScreen().IsWndShown(&v->GetTickList()));
    EXPECT_FALSE(v->GetScreen().IsWndShown(&v->GetTradeStrip()));
    EXPECT_EQ(v->GetTickList().m_bActive, 0);
    EXPECT_GT(v->GetFullList().ShownCount(), 0);
    EXPECT_EQ(page->requests, (std::vector<int>{BWC_MAXIMISE}));
    // The page maximised it; the view's own maximise/restore button now returns to the tick list.
    v->SetMaximised(true);
    v->SendMessage(WM_BUSINESSWND_CMD, kMaxButtonId, 0);
    platform::PumpPending();
    EXPECT_EQ(v->GetListState(), CFenbiView::kTickList);
    EXPECT_TRUE(v->GetScreen().IsWndShown(&v->GetTickList()));
    EXPECT_EQ(v->GetFullList().m_bActive, 0);
    EXPECT_EQ(page->requests, (std::vector<int>{BWC_MAXIMISE, BWC_RESTORE}));
    // Escape in the full list goes back too (the tick view has no chart to return to).
    v->ToggleFullTickList();
    v->SetMaximised(true);
    v->GetFullList().OnKeyDown(VK_ESCAPE);
    EXPECT_EQ(v->GetListState(), CFenbiView::kTickList);
    // The full list opens on the newest ticks without the previous filter.
    v->GetFullList().m_check.SetCheck(BST_CHECKED);
    v->GetFullList().m_fVolumeFrom = 5;
    v->ToggleFullTickList();
    EXPECT_EQ(v->GetFullList().m_check.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(v->GetFullList().m_fVolumeFrom, 0);
}

TEST_F(FenbiViewTest, DataNoticesReachTheListsOfTheirProduct) {
    CFenbiView* v = MakeView();
    v->SetProductWithKey(id, static_cast<int>(kKey));
    EXPECT_EQ(v->GetTickList().ShownCount(), -1) << "no ticks yet";
    StoreTicks(emptyId, 30);
    v->SendMessage(WM_DATA_UPDATE, DU_DETAIL, emptyId);
    EXPECT_EQ(v->GetTickList().ShownCount(), -1) << "another product's ticks change nothing";
    StoreTicks(id, 30);
    v->SendMessage(WM_DATA_UPDATE, DU_DETAIL_TICK, id);
    const int shown = v->GetTickList().ShownCount();
    EXPECT_GT(shown, 0);
    // Kind 40 only repaints: the lists keep what they read.
    CData::GetInstance()->GetDetailData().ClearProduct(id);
    v->SendMessage(WM_DATA_UPDATE, DU_DETAIL_RESET, id);
    EXPECT_EQ(v->GetTickList().ShownCount(), shown);
    v->SendMessage(WM_DATA_UPDATE, DU_ALL_QUOTES, -1);
    EXPECT_EQ(v->GetTickList().ShownCount(), -1) << "a reload finds the cleared store";
}

// The feed faster than the user-interface thread: however many quotes arrive before the queue is
// handled, each window holds at most one waiting notice per kind and product, and once handled the
// tick list ends on the last quote's tick. A quote after that is told again.
TEST_F(FenbiViewTest, QuotesFasterThanTheQueueLeaveOneNoticePerKindAndProductAndTheListEndsOnTheLast) {
    StoreTicks(id, 30);
    CData* data = CData::GetInstance();
    CMarketData& market = data->GetMarketData();
    market.SaveOneMarket(emptyId, MakeQuote(emptyId, kKey, 30.0f, kDay0 + 30), QUOTE_SINGLE);
    CFenbiView* v = MakeView();
    v->SetProductWithKey(id, static_cast<int>(kKey));
    RecordingWnd watcher;
    ASSERT_TRUE(watcher.CreatePopup());
    CDataBase* stores[] = {&market, &data->GetKLineData(), &data->GetDetailData()};
    for (CDataBase* s : stores) s->AddWnd(watcher.GetSafeHwnd());
    platform::PumpPending();
    market.FlushChanges();
    platform::PumpPending();
    watcher.Watch({WM_DATA_UPDATE});
    CDataBase::SetPostHook(nullptr);  // the real queue

    // Two products in turn, all within one second of the day (no day roll).
    constexpr int kQuotes = 4000;
    std::vector<PushedQuote> run;
    for (int i = 0; i < kQuotes; ++i) {
        const bool gold = i % 2 == 0;
        run.push_back(MakeQuote(gold ? id : emptyId, kKey, gold ? 2000.0f + static_cast<float>(i % 40) * 0.25f : 30.0f,
                                kDay0 + 40));
    }
    run[kQuotes - 2].price = 2123.5f;  // the last of the first product
    for (std::size_t from = 0; from < run.size(); from += 100)
        market.SavePushedQuotes(run.data() + from, std::min<std::size_t>(100, run.size() - from));
    market.FlushChanges();
    // Kinds: the K-line and tick notices with every quote, the quote notice of the flush; two products.
    EXPECT_LE(platform::CountPosted(v->GetSafeHwnd(), WM_DATA_UPDATE), 6u);
    EXPECT_LE(platform::CountPosted(watcher.GetSafeHwnd(), WM_DATA_UPDATE), 6u);

    platform::PumpPending();
    EXPECT_EQ(platform::CountPosted(nullptr, 0), 0u);
    std::map<std::pair<int, LPARAM>, int> told;
    for (const Seen& s : watcher.seen) ++told[{static_cast<int>(s.w), s.l}];
    for (int kind : {DU_PRODUCT, DU_KLINE_TICK, DU_DETAIL_TICK})
        for (std::int32_t pid : {id, emptyId}) EXPECT_EQ((told[{kind, pid}]), 1) << kind << " " << pid;
    const TickList& shown = v->GetTickList().m_ticks;
    ASSERT_GT(shown.shownCount, 0);
    const TickRecord& newest = shown.records[static_cast<std::size_t>(shown.firstShownIndex + shown.shownCount - 1)];
    EXPECT_FLOAT_EQ(newest.price, 2123.5f);
    EXPECT_EQ(newest.index, shown.newestIndex);

    // The notice was taken: the next quote posts again and the list follows it.
    watcher.seen.clear();
    PushedQuote next = MakeQuote(id, kKey, 2077.25f, kDay0 + 41);
    market.SavePushedQuotes(&next, 1);
    platform::PumpPending();
    EXPECT_GE(watcher.seen.size(), 2u);
    const TickRecord& after = shown.records[static_cast<std::size_t>(shown.firstShownIndex + shown.shownCount - 1)];
    EXPECT_FLOAT_EQ(after.price, 2077.25f);
    for (CDataBase* s : stores) s->RemoveWnd(watcher.GetSafeHwnd());
    watcher.DestroyWindow();
}

TEST_F(FenbiViewTest, PaneRecordIsTheHeadAndZerosAndRestoresTheFirstProduct) {
    StoreTicks(id, 10);
    CFenbiView* v = MakeView();
    v->SetProductWithKey(emptyId, static_cast<int>(kKey));
    v->SetLinked(true);
    PaneRecord* r = v->SavePaneRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->viewKind, BUSINESS_TICK_VIEW);
    EXPECT_EQ(r->totalSize, 136);
    EXPECT_EQ(r->linked, 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r);
    EXPECT_TRUE(std::all_of(bytes + 24, bytes + 136, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(v->SerialSize(), 137);
    v->RestorePaneRecord(r);
    FreePaneRecord(r);
    EXPECT_EQ(v->GetProduct(), CData::GetInstance()->GetDict().GetFirstQueryId());
    v->RestorePaneRecord(nullptr);  // nothing for none
}

TEST_F(FenbiViewTest, FoldingTwiceGivesBackTheWidth) {
    page = std::make_unique<PageHost>();
    view = std::make_unique<CFenbiView>();
    ASSERT_TRUE(view->CreatePane(page.get(), 102, u"KvzFenbiView"));
    auto* left = new CFenbiView;  // any pane stands in for the chart at the left
    ASSERT_TRUE(left->CreatePane(page.get(), 100, u"KvzFenbiView"));
    left->m_nFixedWidth = 0;
    CSeparateBar split(0.8, 3, 3, 797, 697, SPLIT_FIRST_LEFT, left, view.get(), nullptr, 2);
    view->m_nFixedWidth = 300;
    split.Layout();
    EXPECT_EQ(view->m_rect.Width(), 300);
    view->SendMessage(WM_FENBIVIEW_FOLD, 0, 0);
    EXPECT_TRUE(view->IsFolded());
    EXPECT_EQ(view->m_rect.Width(), 1);
    EXPECT_FALSE(view->GetScreen().IsWindowVisible());
    view->SendMessage(WM_FENBIVIEW_FOLD, 0, 0);
    EXPECT_FALSE(view->IsFolded());
    EXPECT_EQ(view->m_nFixedWidth, 300);
    EXPECT_EQ(view->m_rect.Width(), 300);
    EXPECT_TRUE(view->GetScreen().IsWindowVisible());
    split.ReplaceChild(view.get(), nullptr);
}

}  // namespace
}  // namespace charttest
