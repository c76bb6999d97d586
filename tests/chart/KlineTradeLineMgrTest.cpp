// Trade lines of the charted product from the trade store: made on a reload, changed item by item,
// averaged per side, and drawn at their prices on the main pane.
#include "ChartTestUtil.h"

#include <algorithm>
#include <cmath>

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/KlineTradeLineMgr.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/TextWatch.h"
#include "platform/Utf.h"

namespace charttest {
namespace {

class TradeLinesTest : public ChartFixture {
protected:
    CKlineTradeLineMgr mgr;
    std::vector<KVZ3_CHICANG_INDENT*> rows;

    void SetUp() override {
        ChartFixture::SetUp();
        CTradeData* store = CTradeData::GetInstance();
        store->ClearPositionRows();
        store->ClearOrders();
        KVZ3_DATA_SYMBOL s = MakeSymbol(901, "101", 2);
        s.Name = u"XAUUSD";
        s.DipName = u"XAUUSD";
        CInterfaceSymbol::GetInstance()->AddSymbol(s);
        store->AddOrUpdateProduct(s);
        mgr.SetShowMode(1);
        mgr.SetOrderLines(1);
        mgr.SetAverageLines(1);
    }
    void TearDown() override {
        CTradeData::GetInstance()->ClearPositionRows();
        CTradeData::GetInstance()->ClearOrders();
        ChartFixture::TearDown();
    }
    void AddPosition(int id, int dir, double open, double sl, double tp, double lots, std::int64_t time) {
        auto* row = new KVZ3_CHICANG_INDENT();
        row->Key.Format(u"%d", id);
        row->Direction = static_cast<std::uint8_t>(dir);
        row->OpenPrice = open;
        row->StopLoss = sl;
        row->TakeProfit = tp;
        row->Volume = lots;
        row->OpenTime = time;
        row->Product = CTradeData::GetInstance()->FindProduct("101");
        CTradeData::GetInstance()->AddPositionRow(row);
    }
    void AddOrder(std::uint32_t id, double price, double tp, std::int64_t time, double sl = 0) {
        KVZ3_DATA_ORDER o;
        o.id = id;
        o.Direction = 2;
        o.Type = 2;
        o.Status = 1;
        o.Symbol = u"XAUUSD";
        o.Lots = 0.5;
        o.Price = price;
        o.TakeProfit = tp;
        o.StopLoss = sl;
        o.OrderTime = time;
        CTradeData::GetInstance()->AddOrUpdateOrder(&o);
    }
    std::vector<int> Kinds() const {
        std::vector<int> k;
        for (const TradeLine& l : mgr.GetLines()) k.push_back(l.kind);
        return k;
    }
};

TEST_F(TradeLinesTest, ReloadMakesTheLinesOfTheProductInTimeOrder) {
    ASSERT_NE(CTradeData::GetInstance()->FindProduct("101"), nullptr);
    const std::int32_t gold = PackId("101");
    // A take-profit of 0.0005 counts as none; 0.001 would be one.
    AddPosition(11, 1, 2000, 1990, 0.0005, 1, 200);
    AddOrder(21, 2010, 2030, 100);
    AddPosition(12, 1, 2004, 0, 0, 3, 300);
    mgr.Reload(gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP, TLK_POSITION, TLK_POSITION_SL, TLK_POSITION}));
    // Average of the buy side: (1 * 2000 + 3 * 2004) / 4.
    EXPECT_EQ(mgr.GetAverage(true).direction, 1);
    EXPECT_DOUBLE_EQ(mgr.GetAverage(true).price, 2003);
    EXPECT_DOUBLE_EQ(mgr.GetAverage(false).volume, 0);
    // Another product has none.
    mgr.Reload(PackId("102"));
    EXPECT_TRUE(mgr.GetLines().empty());
    // Position lines off: only the order's lines.
    mgr.SetShowMode(0);
    mgr.Reload(gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP}));
}

TEST_F(TradeLinesTest, ItemChangesKeepTheLabelsTheUserPlaced) {
    const std::int32_t gold = PackId("101");
    AddOrder(21, 2010, 0, 100);
    mgr.Reload(gold);
    ASSERT_EQ(mgr.GetLines().size(), 1u);
    const_cast<TradeLine&>(mgr.GetLines().front()).labelPos = 2;
    // The order gains a take-profit: updated in place, its label stays where it was.
    AddOrder(21, 2012, 2040, 100);
    mgr.OnTradeItemChange(21, TLK_ORDER_ALL, TIC_UPDATED, gold);
    ASSERT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP}));
    EXPECT_EQ(mgr.GetLines().front().labelPos, 2);
    EXPECT_DOUBLE_EQ(mgr.GetLines().front().price, 2012);
    AddPosition(11, 2, 2001, 0, 2100, 2, 50);
    mgr.OnTradeItemChange(11, TLK_POSITION_ALL, TIC_ADDED, gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_ORDER, TLK_ORDER_TP, TLK_POSITION, TLK_POSITION_TP}));
    EXPECT_DOUBLE_EQ(mgr.GetAverage(false).price, 2001);
    mgr.OnTradeItemChange(21, TLK_ORDER_ALL, TIC_REMOVED, gold);
    EXPECT_EQ(Kinds(), (std::vector<int>{TLK_POSITION, TLK_POSITION_TP}));
}

// The host of the trade windows fans a position's change out to the chart that shows it: the line
// appears at its price and goes with the position.
TEST_F(TradeLinesTest, PositionLineAppearsOnTheChartAndGoes) {
    StoreBars(id, 200);
    MakeChart(1000, 600);
    mgr.SetWnd(wnd.get());
    mgr.SetAverageLines(0);  // one position's average line would lie on its own line
    wnd->SetTradeLineMgr(&mgr);
    Show(id);
    const float mid = (wnd->m_Series.highPrice + wnd->m_Series.lowPrice) / 2;
    AddPosition(31, 1, mid, 0, 0, 1, 10);
    CKlineTradeLineMgr::NotifyAll(id, 31, TLK_POSITION_ALL, TIC_ADDED);
    ASSERT_EQ(mgr.GetLines().size(), 1u);
    const int y = ToIntWithTolerance(wnd->AxisToY(static_cast<float>(wnd->PriceToAxis(mid, 0, -1)), 0));
    const COLORREF orange = RGB(236, 122, 0);
    const RECT row{wnd->GetChartRight() - 200, y, wnd->GetChartRight() - 1, y + 1};
    EXPECT_GT(Picture().CountColour(row, orange), 150);
    Keep("trade_line");
    CTradeData::GetInstance()->DeletePositionRow(u"31");
    CKlineTradeLineMgr::NotifyAll(id, 31, TLK_POSITION_ALL, TIC_REMOVED);
    EXPECT_TRUE(mgr.GetLines().empty());
    EXPECT_EQ(Picture().CountColour(row, orange), 0);
    wnd->SetTradeLineMgr(nullptr);
}

// Hover, pick-up, move and drop on a live chart: handles and the tip over a line, the pick menu
// for lines on one another (never an open price), the ghost that follows the mouse, a right click
// that cancels, and a position's length handle.
TEST_F(TradeLinesTest, LinesArePickedMovedAndLengthenedWithTheMouse) {
    StoreBars(id, 200);
    MakeChart(1000, 600);
    mgr.SetWnd(wnd.get());
    mgr.SetAverageLines(0);
    wnd->SetTradeLineMgr(&mgr);
    Show(id);
    const float mid = static_cast<float>(std::round((wnd->m_Series.highPrice + wnd->m_Series.lowPrice) / 2));
    // A position open at mid with its stop-loss 0.001 away (the same pixel row), and a pending
    // order at mid: three lines on one row, two of them movable.
    AddPosition(11, 1, mid, mid - 0.001, 0, 1, 10);
    AddOrder(21, mid, 0, 20);
    mgr.Reload(id);
    ASSERT_EQ(Kinds(), (std::vector<int>{TLK_POSITION, TLK_POSITION_SL, TLK_ORDER}));
    Picture();
    const TradeLine first = mgr.GetLines().front();
    const int y = first.y1;
    const int x = 500;
    const COLORREF orange = RGB(236, 122, 0), magenta = RGB(255, 0, 255);
    const CString moveTip = CTextRes::GetInstance()->LoadStringW(10912, 1);

    // Hover: the first line in list order is armed (the open price: no tip), its handles drawn.
    mgr.OnMouseMove(x, y);
    ASSERT_TRUE(mgr.IsArmed());
    EXPECT_EQ(mgr.GetCurrent().kind, TLK_POSITION);
    EXPECT_TRUE(CKlineTradeLineMgr::LastTip().IsEmpty());
    const RECT handle = CKlineTradeLineMgr::StartHandle(mgr.GetCurrent());
    EXPECT_EQ(Picture().Pixel(handle.left + 3, handle.top), orange);
    mgr.OnMouseMove(handle.left + 2, y);
    EXPECT_EQ(CKlineTradeLineMgr::LastTip(), CTextRes::GetInstance()->LoadStringW(10924, 1));
    EXPECT_TRUE(mgr.OnSetCursor());
    mgr.OnMouseMove(x, y + 40);  // off every line
    EXPECT_FALSE(mgr.IsArmed());
    EXPECT_TRUE(CKlineTradeLineMgr::LastTip().IsEmpty());

    // A click on the row: the pick menu lists the stop-loss and the order, not the open price.
    std::vector<std::string> items;
    UINT answer = 2;
    platform::SetPopupMenuHook([&](HMENU m) {
        items.clear();
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            char16_t buf[128] = {};
            GetMenuStringW(m, static_cast<UINT>(i), buf, 128, MF_BYPOSITION);
            items.push_back(platform::Utf16ToUtf8(std::u16string_view(buf)));
        }
        return answer;
    });
    mgr.OnMouseMove(x, y);
    EXPECT_TRUE(mgr.OnLButtonDown(x, y));
    ASSERT_EQ(items.size(), 2u);
    CString want;
    want.Format(u"%s|%s%s|%0.2f|#11", CTextRes::GetInstance()->LoadStringW(8633, 1).GetString(),
                CTextRes::GetInstance()->LoadStringW(9002, 1).GetString(),
                CTextRes::GetInstance()->LoadStringW(9938, 1).GetString(), static_cast<double>(mid) - 0.001);
    EXPECT_EQ(items[0], platform::Utf16ToUtf8(want.view()));
    EXPECT_NE(items[1].find("|#21"), std::string::npos);
    ASSERT_TRUE(mgr.IsHolding());
    EXPECT_EQ(mgr.GetCurrent().kind, TLK_ORDER);
    EXPECT_TRUE(mgr.OnLButtonUp(x, y));
    // The ghost follows the mouse; the line itself stays.
    mgr.OnMouseMove(x, y - 60);
    platform::WindowImage img = Picture();
    const RECT ghostRow{x - 50, y - 60, x + 50, y - 59};
    EXPECT_GT(img.CountColour(ghostRow, magenta), 20);
    EXPECT_GT(img.CountColour(RECT{x - 50, y, x + 50, y + 1}, orange), 50);
    Keep("trade_line_ghost");
    // A right click cancels: nothing held, the ghost gone.
    EXPECT_TRUE(mgr.OnRButtonUp());
    EXPECT_FALSE(mgr.IsHolding());
    EXPECT_EQ(Picture().CountColour(ghostRow, magenta), 0);

    // A dismissed menu picks nothing up.
    answer = 0;
    mgr.OnMouseMove(x, y);
    EXPECT_TRUE(mgr.OnLButtonDown(x, y));
    EXPECT_FALSE(mgr.IsHolding());

    // The open price alone: a click on the line does not pick it up; its handle changes its
    // length, and a right click puts the length back.
    CTradeData::GetInstance()->DeletePositionRow(u"11");
    AddPosition(11, 1, mid, 0, 0, 1, 10);
    CTradeData::GetInstance()->ClearOrders();
    mgr.Reload(id);
    ASSERT_EQ(Kinds(), (std::vector<int>{TLK_POSITION}));
    Picture();
    mgr.OnMouseMove(x, y);
    ASSERT_TRUE(mgr.IsArmed());
    EXPECT_TRUE(mgr.OnLButtonDown(x, y));
    EXPECT_FALSE(mgr.IsHolding());
    const RECT start = CKlineTradeLineMgr::StartHandle(mgr.GetCurrent());
    EXPECT_TRUE(mgr.OnLButtonDown(start.left, y));
    ASSERT_TRUE(mgr.IsAdjusting());
    mgr.OnMouseMove(300, y);
    EXPECT_EQ(mgr.GetLines().front().customLength, 1);
    EXPECT_TRUE(mgr.OnRButtonUp());
    EXPECT_EQ(mgr.GetLines().front().customLength, 0);
    // Dropped this time: the new length stays.
    mgr.OnMouseMove(x, y);
    EXPECT_TRUE(mgr.OnLButtonDown(start.left, y));
    mgr.OnMouseMove(300, y);
    EXPECT_TRUE(mgr.OnLButtonDown(300, y));
    EXPECT_FALSE(mgr.IsHolding());
    EXPECT_EQ(mgr.GetLines().front().customLength, 1);
    Picture();
    EXPECT_EQ(mgr.GetLines().front().x1, static_cast<int>(mgr.GetLines().front().lengthRatio * (wnd->GetChartRight())));
    platform::SetPopupMenuHook(nullptr);
    wnd->SetTradeLineMgr(nullptr);
}

// The lines' price tags on the price axis and the axis's own price labels never run into each
// other: ten positions spread over the pane, on a chart the size of a 1024x768 screen's and of a
// 1920x1080 screen's, in both skins. Each tag stays where its price is.
TEST_F(TradeLinesTest, PriceTagsLeaveTheAxisPriceLabelsClear) {
    StoreBars(id, 200);
    const struct {
        int w, h;
    } sizes[] = {{600, 420}, {1500, 860}};
    for (int skin : {0, 1}) {
        SetSkin(skin);
        for (const auto& size : sizes) {
            const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h) + " skin " + std::to_string(skin);
            MakeChart(size.w, size.h);
            mgr.SetWnd(wnd.get());
            mgr.SetAverageLines(0);
            wnd->SetTradeLineMgr(&mgr);
            Show(id);
            const float lo = wnd->m_Series.lowPrice, hi = wnd->m_Series.highPrice;
            CTradeData::GetInstance()->ClearPositionRows();
            for (int k = 0; k < 10; ++k) AddPosition(40 + k, 1, lo + (hi - lo) * (static_cast<float>(k) + 0.5f) / 10, 0, 0, 1, 10 + k);
            mgr.Reload(id);
            ASSERT_EQ(mgr.GetLines().size(), 10u) << what;
            std::vector<platform::DrawnLine> lines;
            {
                platform::TextWatch watch;
                Picture();
                lines = watch.Take();
            }
            // The texts right of the plot, on the main pane: the axis labels and the tags.
            const int top = wnd->GetPaneRectTop(0), bottom = wnd->GetPaneRectBottom(0);
            std::vector<platform::DrawnLine> axis;
            for (const platform::DrawnLine& l : lines)
                if (l.box.left >= wnd->GetAxisLeft() && l.box.top >= top && l.box.bottom <= bottom) axis.push_back(l);
            int tags = 0;
            for (const TradeLine& l : mgr.GetLines()) {
                const CString text = FormatFloatPrice(wnd->m_nDigits, static_cast<float>(l.price), false);
                const int y = ToIntWithTolerance(wnd->AxisToY(static_cast<float>(wnd->PriceToAxis(static_cast<float>(l.price), 0, -1)), 0));
                tags += std::count_if(axis.begin(), axis.end(), [&](const platform::DrawnLine& d) {
                    return d.text == text.GetString() && d.box.top <= y && y <= d.box.bottom;
                }) > 0;
            }
            EXPECT_GE(tags, 8) << what << ": the tags stand at their prices";
            std::vector<std::string> faults;
            for (std::size_t i = 0; i < axis.size(); ++i)
                for (std::size_t j = i + 1; j < axis.size(); ++j) {
                    const platform::DrawnLine &a = axis[i], &b = axis[j];
                    if (a.text == b.text && EqualRect(&a.box, &b.box)) continue;  // drawn again in place
                    if (a.box.top < b.box.bottom && b.box.top < a.box.bottom)
                        faults.push_back(platform::Utf16ToUtf8(a.text) + " over " + platform::Utf16ToUtf8(b.text));
                }
            EXPECT_TRUE(faults.empty()) << what << ": " << ::testing::PrintToString(faults);
            Keep("trade_line_tags_" + std::to_string(size.w) + "_skin" + std::to_string(skin));
            wnd->SetTradeLineMgr(nullptr);
        }
    }
}

// Positions close together (two at a small size, seven within 0.70 on a large one) with the
// quote among them: each label and number stands apart from the others and stays readable, and on
// the axis no tag stands over another or under the quote's last-price and bid/ask labels (a tag
// that would is left out), in both skins, in English and Vietnamese.
TEST_F(TradeLinesTest, LabelsAndTagsOfCloseLinesStandApart) {
    StoreBars(id, 200);
    const struct {
        int w, h, positions;
        double step;
    } cases[] = {{600, 420, 2, 0.4}, {1500, 860, 7, 0.1}};
    for (int skin : {0, 1}) {
        SetSkin(skin);
        for (int lang : {2, 3}) {
            CTextRes::GetInstance()->SetLangType(lang);
            for (const auto& c : cases) {
                const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " skin " + std::to_string(skin) + " lang " +
                                         std::to_string(lang);
                MakeChart(c.w, c.h);
                mgr.SetWnd(wnd.get());
                mgr.SetAverageLines(0);
                wnd->SetTradeLineMgr(&mgr);
                Show(id);
                const double mid = std::round((wnd->m_Series.highPrice + wnd->m_Series.lowPrice) / 2);
                CTradeData::GetInstance()->ClearPositionRows();
                for (int k = 0; k < c.positions; ++k) AddPosition(200001 + k, 1 + k % 2, mid + c.step * k, 0, 0, 0.1 * (k + 1), 10 + k);
                mgr.Reload(id);
                ASSERT_EQ(mgr.GetLines().size(), static_cast<std::size_t>(c.positions)) << what;
                wnd->m_Quote.valid = 1;
                wnd->m_Quote.quote.price = static_cast<float>(mid + c.step / 2);
                wnd->m_Quote.quote.sell = static_cast<float>(mid + c.step / 2);
                wnd->m_Quote.quote.buy = static_cast<float>(mid + c.step * 1.5);
                wnd->m_bShowBuyLine = wnd->m_bShowSellLine = TRUE;
                std::vector<platform::DrawnLine> lines;
                {
                    platform::TextWatch watch;
                    Picture();
                    lines = watch.Take();
                }
                Keep("trade_line_labels_" + std::to_string(c.w) + "_skin" + std::to_string(skin) + "_lang" + std::to_string(lang));
                // The labels' texts: number, side and lots of each line.
                std::vector<std::u16string> labelTexts;
                for (const TradeLine& l : mgr.GetLines()) {
                    CString n;
                    n.Format(u"#%d", static_cast<int>(l.itemId));
                    labelTexts.push_back(n.GetString());
                    labelTexts.push_back(CTextRes::GetInstance()->LoadStringW(l.direction == 1 ? 9002 : 8998, 1).GetString());
                    labelTexts.push_back(FormatPrice(false, 2, l.volume).GetString());
                }
                std::vector<platform::DrawnLine> labels, axis;
                const int top = wnd->GetPaneRectTop(0), bottom = wnd->GetPaneRectBottom(0);
                for (const platform::DrawnLine& l : lines) {
                    if (l.box.top < top || l.box.bottom > bottom) continue;
                    if (l.box.right <= wnd->GetAxisLeft() && std::find(labelTexts.begin(), labelTexts.end(), l.text) != labelTexts.end())
                        labels.push_back(l);
                    else if (l.box.right > wnd->GetAxisLeft() - 40)
                        axis.push_back(l);
                }
                EXPECT_GE(labels.size(), static_cast<std::size_t>(3 * c.positions)) << what << ": every label drawn";
                // The lines' price tags (the axis's own scale leaves the quote's labels to the chart).
                std::vector<std::u16string> tagTexts;
                for (const TradeLine& l : mgr.GetLines())
                    tagTexts.push_back(FormatFloatPrice(wnd->m_nDigits, static_cast<float>(l.price), false).GetString());
                const auto isTag = [&](const platform::DrawnLine& d) {
                    return std::find(tagTexts.begin(), tagTexts.end(), d.text) != tagTexts.end();
                };
                std::vector<std::string> faults;
                const auto over = [&](const std::vector<platform::DrawnLine>& set, const char* where) {
                    for (std::size_t i = 0; i < set.size(); ++i)
                        for (std::size_t j = i + 1; j < set.size(); ++j) {
                            const platform::DrawnLine &a = set[i], &b = set[j];
                            if (a.text == b.text && EqualRect(&a.shown, &b.shown)) continue;  // drawn again in place
                            if (&set == &axis && !isTag(a) && !isTag(b)) continue;
                            RECT both{};
                            if (IntersectRect(&both, &a.shown, &b.shown))
                                faults.push_back(std::string(where) + ": " + platform::Utf16ToUtf8(a.text) + " over " +
                                                 platform::Utf16ToUtf8(b.text));
                        }
                };
                over(labels, "labels");
                over(axis, "axis");
                EXPECT_TRUE(faults.empty()) << what << ": " << ::testing::PrintToString(faults);
                // Each number still reads beside its line: drawn where its line's label begins.
                for (const TradeLine& l : mgr.GetLines()) {
                    CString n;
                    n.Format(u"#%d", static_cast<int>(l.itemId));
                    const bool shown = std::any_of(labels.begin(), labels.end(), [&](const platform::DrawnLine& d) {
                        return d.text == n.GetString() && d.box.left == l.x1 && d.box.bottom == l.y1;
                    });
                    EXPECT_TRUE(shown) << what << ": " << platform::Utf16ToUtf8(n.GetString());
                }
                wnd->SetTradeLineMgr(nullptr);
            }
        }
    }
    CTextRes::GetInstance()->SetLangType(0);
}

}  // namespace
}  // namespace charttest
