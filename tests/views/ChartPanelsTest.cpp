// The chart view's title bar, indicator bar and quote column: what shows at which width, what the
// menus do to the chart, the period and style captions, the tabs and their clicks, the column's
// live prices and switch, and how they look.
#include "chart/ChartTestUtil.h"
#include "TextFaults.h"
#include "TitleBarReach.h"

#include <cstring>
#include <functional>

#include "chart/ChartHelpers.h"
#include "chart/FenShiWnd.h"
#include "chart/TickWnd.h"
#include "config/OwnUserFolder.h"
#include "core/UserUsageHabit.h"
#include "dlg/DialogShowHook.h"
#include "dlg/RenYiZhouqi.h"
#include "data/PriceHelpers.h"
#include "formula/FormularGroup.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/PostCoalesced.h"
#include "platform/TestInput.h"
#include "views/KLineView.h"

namespace charttest {
namespace {

class ChartPanelsTest : public ChartFixture {
protected:
    std::unique_ptr<ChartHost> page;
    std::unique_ptr<CKLineView> view;

    void SetUp() override {
        ChartFixture::SetUp();
        // The column width is a habit of the account: one of this process's own.
        kvz3test::UseOwnUserFolder("chartpanels");
        CUserUsageHabit::GetInstance()->SetChartInt(1, u"QuoteColumnWidth", 0);  // the default width
    }
    void TearDown() override {
        CUserUsageHabit::GetInstance()->SetChartInt(1, u"QuoteColumnWidth", 0);
        platform::SetPopupMenuHook(nullptr);
        CTextRes::GetInstance()->SetLangType(0);
        view.reset();
        page.reset();
        ChartFixture::TearDown();
    }
    CKLineView* MakeView(int w, int h = 500) {
        page = std::make_unique<ChartHost>(w + 2, h + 2);
        view = std::make_unique<CKLineView>();
        view->SetChartNumber(1);
        EXPECT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
        view->MoveWindow(CRect(0, 0, w + 2, h + 2));
        StoreBars(id, 120);
        view->LoadProduct(id, static_cast<int>(kKey), 0, 0);
        platform::PumpPending();
        return view.get();
    }
    // Items of a popup menu: (command, text).
    static std::vector<std::pair<UINT, CString>> Items(HMENU m) {
        std::vector<std::pair<UINT, CString>> out;
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            char16_t buf[128] = {};
            GetMenuStringW(m, static_cast<UINT>(i), buf, 127, MF_BYPOSITION);
            out.emplace_back(GetMenuItemID(m, i), CString(buf));
        }
        return out;
    }
    RECT CtrlRect(CWnd& w) {
        CRect rc;
        w.GetWindowRect(&rc);
        view->GetScreen().ScreenToClient(&rc);
        return rc;
    }
};

TEST_F(ChartPanelsTest, ToolButtonsGiveWayToTheOverflowMenuAsTheBarNarrows) {
    // 700 px: everything fits: seven tools from x 426, linkage at 601, indents at 630 and 653.
    CKLineView* v = MakeView(700);
    CTitleWnd& t = v->GetTitleWnd();
    CVirtualScreen& s = v->GetScreen();
    EXPECT_EQ(t.m_nOverflow, 0);
    ASSERT_EQ(t.m_klineTools.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(s.IsWndShown(t.m_klineTools[static_cast<std::size_t>(k)]));
        EXPECT_EQ(s.GetWndRect(t.m_klineTools[static_cast<std::size_t>(k)]).left, 426 + 25 * k) << k;
    }
    EXPECT_EQ(CtrlRect(t.m_btnLink).left, 601);
    EXPECT_EQ(CtrlRect(t.m_btnIndentLeft).left, 630);
    EXPECT_EQ(CtrlRect(t.m_btnIndentRight).left, 653);
    EXPECT_FALSE(t.m_btnOverflow.IsWindowVisible());
    EXPECT_EQ(s.GetWndRect(&v->GetKLineWnd()).top, 25);

    // 600 px: n = 4: the indents, then Move To Last and the drawing tool go to the overflow menu;
    // the linkage button stands after the tools kept, the overflow button after it at the edge.
    view->MoveWindow(CRect(0, 0, 602, 502));
    EXPECT_EQ(t.m_nOverflow, 4);
    EXPECT_FALSE(s.IsWndShown(t.m_klineTools[6]));
    EXPECT_FALSE(s.IsWndShown(t.m_klineTools[5]));
    EXPECT_TRUE(s.IsWndShown(t.m_klineTools[4]));
    EXPECT_TRUE(t.m_btnOverflow.IsWindowVisible());
    EXPECT_TRUE(t.m_btnLink.IsWindowVisible());
    EXPECT_EQ(CtrlRect(t.m_btnLink).left, 426 + 5 * 25);
    EXPECT_EQ(CtrlRect(t.m_btnOverflow).right, 600);
    EXPECT_FALSE(t.m_btnIndentLeft.IsWindowVisible());
    std::vector<std::pair<UINT, CString>> items;
    platform::SetPopupMenuHook([&](HMENU m) {
        items = Items(m);
        return 0u;
    });
    t.OnButtonClick(TITLE_BTN_OVERFLOW);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].first, 37u);
    EXPECT_EQ(items[1].first, 27u);
    EXPECT_EQ(items[1].second, CTitleWnd::GetToolButtonTip(26));
    EXPECT_EQ(items[2].first, 38u);
    EXPECT_EQ(items[3].first, 39u);

    // 410 px: no slot at all: no tool is shown and all seven rows are in the menu, each item
    // with its picture beside it (both check states), Move To Last and the indents too. The
    // linkage button still stands.
    view->MoveWindow(CRect(0, 0, 412, 502));
    EXPECT_EQ(t.m_nOverflow, 11);
    for (CVirtualButton* b : t.m_klineTools) EXPECT_FALSE(s.IsWndShown(b));
    auto pixels = [](HBITMAP h) {
        BITMAP bm{};
        CBitmap::FromHandle(h)->GetBitmap(&bm);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
        CBitmap::FromHandle(h)->GetBitmapBits(static_cast<DWORD>(px.size() * 4), px.data());
        return px;
    };
    std::map<UINT, std::pair<HBITMAP, HBITMAP>> pictures;
    platform::SetPopupMenuHook([&](HMENU m) {
        items = Items(m);
        for (const auto& [command, text] : items)
            platform::GetMenuItemBitmaps(m, command, MF_BYCOMMAND, &pictures[command].first, &pictures[command].second);
        if (const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS")) {
            std::filesystem::create_directories(dir);
            platform::RenderMenuToPng(m, std::string(dir) + "/title_overflow_menu.png");
        }
        return 0u;
    });
    t.OnButtonClick(TITLE_BTN_OVERFLOW);
    // The price-line button would reach past the overflow button: it is folded into the menu too.
    EXPECT_EQ(t.m_nFolded, 1);
    EXPECT_FALSE(t.m_btnPriceLine.IsWindowVisible());
    EXPECT_TRUE(t.m_btnIndicator.IsWindowVisible());
    EXPECT_LE(CtrlRect(t.m_btnOverflow).right, 410);
    EXPECT_TRUE(t.m_btnLink.IsWindowVisible());
    EXPECT_GE(CtrlRect(t.m_btnLink).left, CtrlRect(t.m_btnIndicator).right);
    EXPECT_GE(CtrlRect(t.m_btnOverflow).left, CtrlRect(t.m_btnLink).right);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].first, CTitleWnd::kFoldedPriceLine);
    EXPECT_EQ(items[0].second, CTextRes::GetInstance()->LoadStringW(13543));
    items.erase(items.begin());
    const std::pair<UINT, UINT> expected[] = {{22, 670}, {17, 607}, {16, 608}, {19, 610}, {18, 609},
                                              {37, CTitleWnd::kMenuLastBitmap},        {27, 606},
                                              {38, CTitleWnd::kMenuIndentLeftBitmap},  {39, CTitleWnd::kMenuIndentRightBitmap}};
    std::vector<std::vector<std::uint32_t>> seen;
    for (const auto& [command, resource] : expected) {
        const auto [unchecked, checked] = pictures[command];
        EXPECT_EQ(unchecked, checked) << command;
        if (resource == 0) {
            EXPECT_EQ(unchecked, nullptr) << command;
            continue;
        }
        ASSERT_NE(unchecked, nullptr) << command;
        CBitmap named;
        ASSERT_TRUE(named.LoadBitmap(resource)) << resource;
        EXPECT_EQ(pixels(unchecked), pixels(named)) << "item " << command << " shows bitmap " << resource;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), pixels(named)), 0) << "item " << command << " has a picture of its own";
        seen.push_back(pixels(named));
    }

    // The folded price-line item opens the price-line menu under the overflow button.
    std::vector<std::vector<std::pair<UINT, CString>>> menus;
    platform::SetPopupMenuHook([&](HMENU m) {
        menus.push_back(Items(m));
        return menus.size() == 1 ? CTitleWnd::kFoldedPriceLine : 0u;
    });
    t.OnButtonClick(TITLE_BTN_OVERFLOW);
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_FALSE(menus[1].empty());
    EXPECT_EQ(menus[1][0].first, 40012u) << "the price-line menu";

    // 250 px: only the product and period buttons stand; style, indicator and price line lead the
    // menu in that order, and none of the bar's buttons reaches past its edge.
    view->MoveWindow(CRect(0, 0, 252, 502));
    EXPECT_EQ(t.m_nFolded, 3);
    for (CWnd* b : {static_cast<CWnd*>(&t.m_btnStyle), static_cast<CWnd*>(&t.m_btnIndicator), static_cast<CWnd*>(&t.m_btnPriceLine)})
        EXPECT_FALSE(b->IsWindowVisible());
    EXPECT_TRUE(t.m_btnPeriod.IsWindowVisible());
    EXPECT_LE(CtrlRect(t.m_btnOverflow).right, 250);
    platform::SetPopupMenuHook([&](HMENU m) {
        items = Items(m);
        return 0u;
    });
    t.OnButtonClick(TITLE_BTN_OVERFLOW);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].first, CTitleWnd::kFoldedStyle);
    EXPECT_EQ(items[1].first, CTitleWnd::kFoldedIndicator);
    EXPECT_EQ(items[2].first, CTitleWnd::kFoldedPriceLine);

    // 200 px (four charts on a 1024x768 screen): the period button goes too and opens its menu
    // from the overflow menu; the product, linkage and overflow buttons stand within the bar.
    view->MoveWindow(CRect(0, 0, 202, 502));
    EXPECT_FALSE(t.m_btnPeriod.IsWindowVisible());
    for (CWnd* b : {static_cast<CWnd*>(&t.m_btnProduct), static_cast<CWnd*>(&t.m_btnLink), static_cast<CWnd*>(&t.m_btnOverflow)}) {
        EXPECT_TRUE(b->IsWindowVisible());
        EXPECT_LE(CtrlRect(*b).right, 200);
    }
    std::vector<std::vector<std::pair<UINT, CString>>> shown;
    platform::SetPopupMenuHook([&](HMENU m) {
        shown.push_back(Items(m));
        return shown.size() == 1 ? CTitleWnd::kFoldedPeriod : 0u;
    });
    t.OnButtonClick(TITLE_BTN_OVERFLOW);
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_FALSE(shown[0].empty());
    EXPECT_EQ(shown[0][0].first, CTitleWnd::kFoldedPeriod);
    EXPECT_GE(shown[1].size(), 11u) << "the period menu";
}

// At every width the bar passes through, growing and narrowing, and with every product name,
// each control of the title bar stands on it whole or is an item of its overflow menu, and the
// linkage button stands; beside each chart and over the full tick list, in English and Vietnamese.
TEST_F(ChartPanelsTest, EveryTitleBarControlStandsOrIsInTheOverflowMenuAtEveryWidth) {
    LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
              MakeDictItem("102", "XAGUSD", kKey, 3, "现货白银", "Spot Silver"),
              MakeDictItem("103", "XPTUSD", kKey, 2, "现货铂金", "Spot Platinum"),
              MakeDictItem("104", "USDX", kKey, 3, "美元指数", "US Dollar Index")});
    const std::int32_t products[] = {id, PackId("103"), PackId("104")};
    std::vector<int> widths = {1400, 960, 900, 800, 760, 740, 734, 720, 700, 680, 660, 640, 620, 600,
                               580, 560, 520, 480, 440, 410, 380, 350, 320, 300, 280, 250, 230, 200};
    widths.insert(widths.end(), widths.rbegin() + 1, widths.rend());  // and back up
    for (int lang : {2, 3}) {
        CTextRes::GetInstance()->SetLangType(lang);
        for (int type : {CT_KLINE, CT_INTRADAY, CT_TICK, CT_TICK_LIST}) {
            CKLineView* v = MakeView(widths.front());
            v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
            v->SwitchChartType(type);
            platform::PumpPending();
            CTitleWnd& t = v->GetTitleWnd();
            const int barType = type == CT_TICK_LIST ? CT_KLINE : type;
            for (int w : widths) {
                view->MoveWindow(CRect(0, 0, w + 2, 502));
                for (std::int32_t product : products) {
                    t.SetProduct(product);
                    EXPECT_EQ(kvz3test::UnreachableTitleControls(t, v->GetScreen(), barType), "")
                        << "language " << lang << ", chart type " << type << ", " << w << " px, product " << product;
                }
            }
        }
    }
}

// A chart whose full tick list is open when it is made (a start with the list open) lays its
// title bar out once it has its size, with the controls of the chart under the list, as the
// chart itself does when the list closes; nothing is cut or lost.
TEST_F(ChartPanelsTest, AFullTickListOpenFromTheStartHasTheTitleBarOfItsChart) {
    LoadDict({MakeDictItem("101", "XAUUSD", kKey, 2, "现货黄金", "Spot Gold"),
              MakeDictItem("103", "XPTUSD", kKey, 2, "现货铂金", "Spot Platinum")});
    CTextRes::GetInstance()->SetLangType(3);
    for (int w : {700, 640, 420}) {
        page = std::make_unique<ChartHost>(w + 2, 502);
        view = std::make_unique<CKLineView>();
        view->SetChartNumber(1);
        ASSERT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
        StoreBars(PackId("103"), 120);
        view->LoadProduct(PackId("103"), static_cast<int>(kKey), CT_TICK_LIST, 0);
        platform::PumpPending();
        view->MoveWindow(CRect(0, 0, w + 2, 502));
        platform::PumpPending();
        ASSERT_EQ(view->GetChartType(), CT_TICK_LIST);
        CTitleWnd& t = view->GetTitleWnd();
        CVirtualScreen& s = view->GetScreen();
        EXPECT_EQ(kvz3test::UnreachableTitleControls(t, s, CT_KLINE), "") << w << " px over the tick list";
        std::vector<RECT> overList;
        for (CWnd* b : {static_cast<CWnd*>(&t.m_btnProduct), static_cast<CWnd*>(&t.m_btnLink)}) overList.push_back(CtrlRect(*b));
        view->OnFullTickListEscape();
        platform::PumpPending();
        ASSERT_EQ(view->GetChartType(), CT_KLINE);
        EXPECT_EQ(kvz3test::UnreachableTitleControls(t, s, CT_KLINE), "") << w << " px on the K-line chart";
        std::vector<RECT> onChart;
        for (CWnd* b : {static_cast<CWnd*>(&t.m_btnProduct), static_cast<CWnd*>(&t.m_btnLink)}) onChart.push_back(CtrlRect(*b));
        for (std::size_t i = 0; i < onChart.size(); ++i) {
            EXPECT_EQ(overList[i].left, onChart[i].left) << w << " px, control " << i;
            EXPECT_EQ(overList[i].right, onChart[i].right) << w << " px, control " << i;
        }
        view.reset();
        page.reset();
    }
}

// The caption buttons stand at their places in every language and skin: on the K-line chart the
// product at 3-88, period 91-171, style 174-257, indicator 260-340 and price line 343-423; beside
// the intraday and tick charts the indicator at 174-234 and the price line at 237-297. A button
// widens only where a text it shows would not fit there in its font (the arrow takes 12 px, and
// 2 px are kept from the frame); the buttons after it move by as much, the tools follow the
// price line, and the overflow count follows the price line's place. No caption is drawn cut.
TEST_F(ChartPanelsTest, CaptionButtonsKeepTheirPlacesAndWidenOnlyForTextsThatDoNotFit) {
    struct Look {
        int lang, skin;
    } looks[] = {{0, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    for (const Look& l : looks) {
        SCOPED_TRACE(testing::Message() << "language " << l.lang << " skin " << l.skin);
        SetSkin(l.skin);
        CTextRes::GetInstance()->SetLangType(l.lang);
        CKLineView* v = MakeView(700, 400);
        v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        platform::PumpPending();
        CTitleWnd& t = v->GetTitleWnd();
        CVirtualScreen& s = v->GetScreen();
        // Every text a button shows: its caption, and the period and style menus' items.
        auto menuTexts = [&](CTitleTextButton& b) {
            std::vector<CString> texts;
            platform::SetPopupMenuHook([&](HMENU m) {
                for (const auto& [command, text] : Items(m)) texts.push_back(text);
                return 0u;
            });
            CRect rc;
            b.GetClientRect(&rc);
            platform::testinput::SendClick(b.GetSafeHwnd(), rc.CenterPoint());
            platform::PumpPending();
            platform::SetPopupMenuHook(nullptr);
            return texts;
        };
        CTitleTextButton* buttons[] = {&t.m_btnProduct, &t.m_btnPeriod, &t.m_btnStyle, &t.m_btnIndicator, &t.m_btnPriceLine};
        std::vector<std::vector<CString>> shown(5);
        for (int i = 0; i < 5; ++i) {
            CString caption;
            buttons[i]->GetWindowText(caption);
            shown[static_cast<std::size_t>(i)].push_back(caption);
        }
        for (int i : {1, 2})
            for (const CString& text : menuTexts(*buttons[i])) shown[static_cast<std::size_t>(i)].push_back(text);
        ASSERT_EQ(shown[1].size(), 15u);
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CFont* old = dc.SelectObject(t.m_btnPeriod.m_pFont);
        std::vector<int> widest(5, 0);
        for (std::size_t i = 0; i < 5; ++i)
            for (const CString& text : shown[i]) widest[i] = std::max(widest[i], static_cast<int>(dc.GetTextExtent(text).cx));
        dc.SelectObject(old);
        // The room a text takes in a button: the arrow's 12 px beside it, and the product's text
        // starts 10 px in. Widened, a button keeps 2 px from the frame either side of the text.
        auto expectWidth = [&](const RECT& r, int place, std::size_t i, const char* what) {
            const int lead = i == 0 ? 10 : 0;
            if (lead + widest[i] + 12 <= place) {
                EXPECT_EQ(r.right - r.left, place) << what << ": its text fits its place";
            } else {
                EXPECT_EQ(r.right - r.left, lead + widest[i] + 12 + (lead ? 2 : 4)) << what << ": widened to its text";
            }
        };
        const int places[] = {85, 80, 83, 80, 80};
        const char* names[] = {"product", "period", "style", "indicator", "price line"};
        int x = 3;
        for (std::size_t i = 0; i < 5; ++i) {
            const RECT r = CtrlRect(*buttons[i]);
            EXPECT_EQ(r.left, x) << names[i];
            EXPECT_EQ(r.top, 2);
            EXPECT_EQ(r.bottom, 22);
            expectWidth(r, places[i], i, names[i]);
            x = r.right + 3;
        }
        const RECT priceLine = CtrlRect(t.m_btnPriceLine);
        if (l.lang < 2) {
            EXPECT_EQ(priceLine.left, 343) << "Chinese words fit their places";
        }
        // The overflow count from the price line's place: (700 - (x4 + 60 + widening) - 20) / 24
        // slots for the ten items.
        const int slots = (700 - (priceLine.left + 60 + (priceLine.right - priceLine.left - 80)) - 20) / 24;
        EXPECT_EQ(t.m_nOverflow, slots > 9 ? 0 : 11 - slots);
        ASSERT_FALSE(t.m_klineTools.empty());
        EXPECT_EQ(s.GetWndRect(t.m_klineTools[0]).left, priceLine.right + 3) << "the tools follow the price line";

        // Beside the intraday and tick charts the style button is away; the indicator stands at
        // its place, the price line right after it, with no blank between the two.
        const RECT style = CtrlRect(t.m_btnStyle);
        for (int type : {1, 2}) {
            v->SwitchChartType(type);
            platform::PumpPending();
            SCOPED_TRACE(type);
            EXPECT_FALSE(t.m_btnStyle.IsWindowVisible());
            const RECT ind = CtrlRect(t.m_btnIndicator), price = CtrlRect(t.m_btnPriceLine);
            EXPECT_EQ(ind.left, style.left);
            expectWidth(ind, 60, 3, "indicator");
            EXPECT_EQ(price.left, ind.right + 3);
            expectWidth(price, 60, 4, "price line");
            if (l.lang < 2) {
                EXPECT_EQ(ind.left, 174);
                EXPECT_EQ(ind.right, 234);
                EXPECT_EQ(price.left, 237);
                EXPECT_EQ(price.right, 297);
            }
            const std::vector<CVirtualButton*>& tools = type == 1 ? t.m_intradayTools : t.m_tickTools;
            ASSERT_FALSE(tools.empty());
            if (s.IsWndShown(tools[0])) {
                EXPECT_EQ(s.GetWndRect(tools[0]).left, price.left + std::max(83, price.right - price.left + 3));
            }
            // At every width where both stand.
            for (int width : {330, 420, 520, 900, 1600}) {
                v->MoveWindow(CRect(0, 0, width, 400));
                platform::PumpPending();
                if (!t.m_btnIndicator.IsWindowVisible() || !t.m_btnPriceLine.IsWindowVisible()) continue;
                EXPECT_EQ(CtrlRect(t.m_btnPriceLine).left, CtrlRect(t.m_btnIndicator).right + 3) << "width " << width;
            }
            v->MoveWindow(CRect(0, 0, 700, 400));
            platform::PumpPending();
        }
        v->SwitchChartType(0);
        platform::PumpPending();

        // Drawn afresh under the watch: every caption whole.
        CRect all;
        s.GetClientRect(&all);
        for (int layer : s.GetLayerNumbers()) s.InvalidateLayers(layer, all);
        for (CTitleTextButton* b : buttons) b->Invalidate();
        platform::TextWatch watch;
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(s.GetSafeHwnd(), img));
        EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{});
        for (CTitleTextButton* b : buttons) EXPECT_FALSE(b->IsCaptionCut());
        view.reset();
        page.reset();
    }
}

TEST_F(ChartPanelsTest, ToolButtonsMoveAndZoomTheChart) {
    CKLineView* v = MakeView(900);
    CKLineWnd& k = v->GetKLineWnd();
    const int width = k.m_nBarWidth;
    v->GetTitleWnd().OnButtonClick(18);  // the zoom-in button
    EXPECT_EQ(k.m_nBarWidth, width + 2);
    v->GetTitleWnd().OnButtonClick(17);
    EXPECT_EQ(k.m_nBarWidth, width);
    const BOOL cross = k.m_bCross;
    v->GetTitleWnd().OnButtonClick(21);
    EXPECT_NE(k.m_bCross, cross);
    // The zoom-out tip after a language change is the other text of the pair.
    EXPECT_EQ(CTitleWnd::GetToolButtonTip(17), CTextRes::GetInstance()->LoadStringW(10920));
    v->GetTitleWnd().UpdateLang();
    EXPECT_EQ(v->GetTitleWnd().m_klineTools[4]->m_strTip, CTextRes::GetInstance()->LoadStringW(10828));
}

// The tick chart's buttons (older, newer, zoom in, zoom out, crosshair) and the intraday chart's
// crosshair button, clicked with the mouse on the title bar, act on the chart they belong to.
TEST_F(ChartPanelsTest, TickAndIntradayToolButtonsActOnTheirCharts) {
    {
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + 3000 * sizeof(TickRecord));
        PushedTicks h{id, 3000, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < 3000; ++i) {
            TickRecord t{1772445600u + static_cast<std::uint32_t>(i) * 5, 2000.0f + static_cast<float>(i % 13), 1, {},
                         static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        CData::GetInstance()->GetDetailData().SaveTicks(id, reinterpret_cast<const PushedTicks*>(buf.data()));
    }
    CKLineView* v = MakeView(900);
    CTitleWnd& t = v->GetTitleWnd();
    CVirtualScreen& s = v->GetScreen();
    auto click = [&](const std::vector<CVirtualButton*>& tools, UINT id) {
        for (CVirtualButton* b : tools) {
            if (b->m_nID != id) continue;
            EXPECT_TRUE(s.IsWndShown(b)) << id;
            const RECT r = s.GetWndRect(b);
            const POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            using namespace platform::testinput;
            SendMouse(s.GetSafeHwnd(), Mouse::Move, Button::None, c);
            SendMouse(s.GetSafeHwnd(), Mouse::Press, Button::Left, c, MK_LBUTTON);
            SendMouse(s.GetSafeHwnd(), Mouse::Release, Button::Left, c);
            platform::PumpPending();
            return;
        }
        ADD_FAILURE() << "no button " << id;
    };
    ASSERT_TRUE(v->RunCommand(33231));
    CTickWnd& tick = v->GetTickWnd();
    ASSERT_GT(tick.Count(), 0);
    const double step = tick.m_fStepWidth;
    click(t.m_tickTools, 31);  // zoom in
    EXPECT_GT(tick.m_fStepWidth, step);
    click(t.m_tickTools, 30);  // zoom out
    EXPECT_DOUBLE_EQ(tick.m_fStepWidth, step);
    ASSERT_TRUE(tick.FollowsNewest());
    click(t.m_tickTools, 29);  // older
    EXPECT_FALSE(tick.FollowsNewest());
    const std::uint32_t older = tick.Tick(tick.First()).index;
    click(t.m_tickTools, 28);  // newer
    EXPECT_GT(tick.Tick(tick.First()).index, older);
    const int tickCross = tick.m_bCross;
    click(t.m_tickTools, 34);
    EXPECT_NE(tick.m_bCross, tickCross);
    click(t.m_tickTools, 34);  // the crosshair state outlives the chart: put back
    EXPECT_EQ(tick.m_bCross, tickCross);

    ASSERT_TRUE(v->RunCommand(33232));
    CFenShiWnd& f = v->GetFenShiWnd();
    const int cross = f.m_bCross;
    const int klineCross = v->GetKLineWnd().m_bCross;
    click(t.m_intradayTools, 27);
    EXPECT_NE(f.m_bCross, cross);
    EXPECT_EQ(v->GetKLineWnd().m_bCross, klineCross) << "the hidden K-line chart is left alone";
    click(t.m_intradayTools, 27);
    EXPECT_EQ(f.m_bCross, cross);
}

TEST_F(ChartPanelsTest, PeriodMenuSetsThePeriodCaptionAndHabit) {
    CKLineView* v = MakeView(900);
    CTitleWnd& t = v->GetTitleWnd();
    StoreBars(id, 60, 3, 6);
    std::vector<std::pair<UINT, CString>> items;
    platform::SetPopupMenuHook([&](HMENU m) {
        items = Items(m);
        return 10u;  // weekly
    });
    t.ShowPeriodMenu(false);
    ASSERT_EQ(items.size(), 14u);
    EXPECT_EQ(items[0].second, CString(u"1") + CTextRes::GetInstance()->LoadStringW(7415));
    EXPECT_EQ(v->GetKLineWnd().m_nPeriod, 6);
    EXPECT_EQ(t.m_btnPeriod.m_nCurItem, 10);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetChartInt(1, u"MinuteType", -1), 10);
    CString caption;
    t.m_btnPeriod.GetWindowText(caption);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(15640));

    // Captions the chart's period gives: a custom period while the custom item is current, a
    // period of no item (the year), and going back to the previous item.
    struct Case {
        int curItem, period, count;
        CString caption;
        int item;
    } cases[] = {
        {14, 16, 10, CString(u"10分钟"), 0},
        {14, 15, 3, CString(u"3日"), 0},
        {14, 17, 4, CString(u"4小时"), 0},
        {9, 8, 0, CString(), 0},
        {9, 2, 0, CString(u"15") + CTextRes::GetInstance()->LoadStringW(7415), 4},
    };
    for (const Case& c : cases) {
        t.m_btnPeriod.m_nCurItem = c.curItem;
        t.SetKlinePeriodCaption(c.period, c.count);
        t.m_btnPeriod.GetWindowText(caption);
        EXPECT_EQ(caption, c.caption) << c.period;
        EXPECT_EQ(t.m_btnPeriod.m_nCurItem, c.item) << c.period;
    }
    // Per language: the minute items are the number and the minutes word; a custom period is the
    // count and the unit word, shown while the custom item is current and again when its dialog
    // is cancelled.
    struct Texts {
        int lang;
        const char16_t *fifteen, *minutes, *hours, *days;
    } texts[] = {
        {0, u"15分钟", u"10分钟", u"4小时", u"120日"},
        {1, u"15分鐘", u"10分鐘", u"4小時", u"120日"},
        {2, u"15Minute(s)", u"10Minute(s)", u"4Hour(s)", u"120Day"},
        {3, u"15Phút", u"10Phút", u"4Giờ", u"120Ngày"},
    };
    for (const Texts& l : texts) {
        SCOPED_TRACE(l.lang);
        CTextRes::GetInstance()->SetLangType(l.lang);
        v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        platform::PumpPending();
        // The menu as the button opens it.
        platform::SetPopupMenuHook([&](HMENU m) {
            items = Items(m);
            return 0u;
        });
        CRect rc;
        t.m_btnPeriod.GetClientRect(&rc);
        platform::testinput::SendClick(t.m_btnPeriod.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        ASSERT_EQ(items.size(), 14u);
        EXPECT_EQ(items[3].second, CString(l.fifteen));
        EXPECT_EQ(items[13].second, CTextRes::GetInstance()->LoadStringW(10868));
        const std::pair<int, const char16_t*> custom[] = {{16, l.minutes}, {17, l.hours}, {15, l.days}};
        for (const auto& [period, text] : custom) {
            const int count = period == 16 ? 10 : period == 17 ? 4 : 120;
            t.m_btnPeriod.SetCurItem(14);
            t.SetKlinePeriodCaption(period, count);
            t.m_btnPeriod.GetWindowText(caption);
            EXPECT_EQ(caption, CString(text)) << period;
            t.m_btnPeriod.SetCurItem(14);  // the custom item again, its dialog cancelled
            t.RestorePeriodCaption();
            t.m_btnPeriod.GetWindowText(caption);
            EXPECT_EQ(caption, CString(text)) << period << " restored";
        }
    }
    // Through the menu and the custom period dialog: ten minutes chosen, then the custom item
    // chosen again and its dialog cancelled: the caption reads the ten minutes still.
    auto custom = [&](bool ok) {
        DialogShowHook<CRenYiZhouqi>::Set([&](CRenYiZhouqi& dlg) {
            if (!ok) {
                dlg.EndDialog(IDCANCEL);
                return;
            }
            if (CWnd* count = dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId))) count->SetWindowText(u"10");
            dlg.SendMessage(WM_USER + 111, 0, 0);
        });
        platform::SetPopupMenuHook([](HMENU) { return 14u; });
        CRect rc;
        t.m_btnPeriod.GetClientRect(&rc);
        platform::testinput::SendClick(t.m_btnPeriod.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        DialogShowHook<CRenYiZhouqi>::Set(nullptr);
        platform::SetPopupMenuHook(nullptr);
        t.m_btnPeriod.GetWindowText(caption);
    };
    custom(true);
    EXPECT_EQ(v->GetKLineWnd().m_nPeriod, 16);
    EXPECT_EQ(caption, CString(u"10Phút"));
    custom(false);
    EXPECT_EQ(caption, CString(u"10Phút"));
    CTextRes::GetInstance()->SetLangType(0);
    v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
    platform::PumpPending();
    // The custom item chosen from day bars, then its dialog cancelled: back to the day caption.
    t.m_btnPeriod.m_nCurItem = 9;
    t.m_btnPeriod.SetCurItem(14);
    t.RestorePeriodCaption();
    EXPECT_EQ(t.m_btnPeriod.m_nCurItem, 9);
    t.m_btnPeriod.GetWindowText(caption);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(15636));
}

TEST_F(ChartPanelsTest, StyleMenuAndChartStyleKeepTheCaptionInStep) {
    CKLineView* v = MakeView(900);
    CTitleWnd& t = v->GetTitleWnd();
    v->GetKLineWnd().SetKlineType(3);
    EXPECT_EQ(t.m_btnStyle.m_nCurItem, 33480);
    CString caption;
    t.m_btnStyle.GetWindowText(caption);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(13294));
    UINT checked = 0;
    platform::SetPopupMenuHook([&](HMENU m) {
        for (int i = 0; i < GetMenuItemCount(m); ++i)
            if (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) checked = GetMenuItemID(m, i);
        return 33472u;
    });
    t.ShowKlineStyleMenu(false);
    EXPECT_EQ(checked, 33480u);
    EXPECT_EQ(v->GetKLineWnd().m_nKlineType, 1);
    EXPECT_EQ(t.m_btnStyle.m_nCurItem, 33472);
    // A dismissed menu changes nothing.
    platform::SetPopupMenuHook([](HMENU) { return 0u; });
    t.ShowKlineStyleMenu(false);
    EXPECT_EQ(v->GetKLineWnd().m_nKlineType, 1);
}

TEST_F(ChartPanelsTest, PriceLineMenuTogglesTheLinesAndHidesPositionItems) {
    CKLineView* v = MakeView(900);
    std::vector<std::pair<UINT, CString>> items;
    platform::SetPopupMenuHook([&](HMENU m) {
        items = Items(m);
        return 40012u;
    });
    const bool before = v->GetKLineWnd().m_bShowBuyLine;
    v->GetTitleWnd().ShowPriceLineMenu();
    platform::PumpPending();
    std::vector<UINT> ids;
    for (auto& [cmd, text] : items)
        if (cmd != 0) ids.push_back(cmd);
    EXPECT_EQ(ids, (std::vector<UINT>{40012, 40013, 40023, 40015, 40017}));
    EXPECT_NE(v->GetKLineWnd().m_bShowBuyLine, before);
}

TEST_F(ChartPanelsTest, ProductCaptionComesFromTheDictionaryWhenTheTradeStoreLacksIt) {
    CKLineView* v = MakeView(900);
    CString caption;
    v->GetTitleWnd().m_btnProduct.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"现货黄金"));
    CTextRes::GetInstance()->SetLangType(2);
    v->GetTitleWnd().SetProduct(emptyId);
    v->GetTitleWnd().m_btnProduct.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Spot Silver"));
    v->GetTitleWnd().SetProduct(0);  // unknown: the caption stays
    v->GetTitleWnd().m_btnProduct.GetWindowText(caption);
    EXPECT_EQ(caption, CString(u"Spot Silver"));
}

TEST_F(ChartPanelsTest, IndicatorTabsFollowTheBarWidthAndPutIndicatorsOnTheChart) {
    CKLineView* v = MakeView(612);
    CZhiBiaoSwitchWnd& z = v->GetSwitchWnd();
    ASSERT_GE(z.m_tabs.size(), 6u) << "the built-in library has Common formulas";
    CVirtualScreen& s = v->GetScreen();
    EXPECT_EQ(s.GetWndRect(&z).top, 500 - 17);
    z.m_nWidth = 612;
    CDC* dc = s.GetWndDC(0, &z);
    z.Draw(0, dc);
    s.ReleaseWndDC(0, dc);
    // Six slots and more tabs than fit: four tabs, ">>" in the fifth slot, setup in the sixth.
    EXPECT_EQ(z.m_rcMore, CRect(257 + 51 * 4, 0, 307 + 51 * 4, z.m_nHeight));
    EXPECT_EQ(z.m_rcSetup.left, 257 + 51 * 5);

    // A click on a sub-chart tab puts it in the active sub-pane and marks it.
    CKLineWnd& k = v->GetKLineWnd();
    int sub = -1;
    for (int i = 0; i < 4; ++i)
        if (!z.m_tabs[static_cast<std::size_t>(i)].mainChart && !z.m_tabs[static_cast<std::size_t>(i)].selected) sub = i;
    ASSERT_GE(sub, 0);
    const CString name = z.m_tabs[static_cast<std::size_t>(sub)].name;
    z.OnLButtonDown(257 + 51 * sub + 10, 5);
    EXPECT_EQ(k.GetActivePaneIndicatorName(), name);
    for (const IndicatorTab& tab : z.m_tabs) {
        if (tab.name == name) {
            EXPECT_TRUE(tab.selected);
        }
    }

    // The ">>" menu starts at the fifth tab; choosing nothing changes nothing.
    std::vector<std::pair<UINT, CString>> items;
    platform::SetPopupMenuHook([&](HMENU m) {
        items = Items(m);
        return 0u;
    });
    z.OnLButtonDown(z.m_rcMore.left + 5, 5);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].first, 5u);
    EXPECT_EQ(k.GetActivePaneIndicatorName(), name);

    // Mode buttons: x 122 is Common, 123 Customized (the built-in library has no own formulas).
    z.OnLButtonDown(123, 5);
    EXPECT_EQ(z.m_bCommon, 0);
    EXPECT_TRUE(z.m_tabs.empty());
    dc = s.GetWndDC(1, &z);
    z.Draw(1, dc);
    s.ReleaseWndDC(1, dc);
    EXPECT_EQ(z.m_rcSetup, CRect(258, 0, 308, z.m_nHeight));
    z.OnLButtonDown(122, 5);
    EXPECT_EQ(z.m_bCommon, 1);
    EXPECT_FALSE(z.m_tabs.empty());
}

TEST_F(ChartPanelsTest, PanelsDrawInBothSkinsAndLanguages) {
    struct Look {
        int skin;
        int lang;
        COLORREF title, bar;
        const char* file;
    } looks[] = {{0, 0, 0x1A1A1A, 0x40372F, "chart-panels-black-zh.png"},
                 {1, 2, 0xF9F6F1, 0xEFE7DA, "chart-panels-white-en.png"}};
    for (const Look& l : looks) {
        SetSkin(l.skin);
        CTextRes::GetInstance()->SetLangType(l.lang);
        CKLineView* v = MakeView(900, 400);
        v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        platform::PumpPending();
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(v->GetScreen().GetSafeHwnd(), img));
        // The title bar's ground between the buttons, and the indicator bar's ground right of its tabs.
        EXPECT_EQ(img.Pixel(400, 1), l.title) << l.file;
        // (The strip ends where the quote column begins.)
        const RECT strip = v->GetScreen().GetWndRect(&v->GetSwitchWnd());
        EXPECT_EQ(img.Pixel(strip.right - 3, img.height - 3), l.bar) << l.file;
        CString caption;
        v->GetTitleWnd().m_btnIndicator.GetWindowText(caption);
        EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(10928));
        if (const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS")) {
            std::filesystem::create_directories(dir);
            platform::RenderWindowToPng(v->GetScreen().GetSafeHwnd(), std::string(dir) + "/" + l.file);
        }
        view.reset();
        page.reset();
    }
}


// In English and Vietnamese, on both skins, the title bar's captions, its overflow menu and the
// indicator menu (with its pop-ups) of the K-line, intraday and tick charts hold no Chinese text.
TEST_F(ChartPanelsTest, TitleBarAndItsMenusSpeakTheLanguageInEverySkinAndChartType) {
    struct Look {
        int skin, lang;
        const char* name;
    } looks[] = {{0, 2, "black-en"}, {1, 2, "white-en"}, {0, 3, "black-vi"}, {1, 3, "white-vi"}};
    auto han = [](const CString& text) {
        for (int i = 0; i < text.GetLength(); ++i)
            if (text[i] >= 0x4E00 && text[i] <= 0x9FFF) return true;
        return false;
    };
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    auto keep = [&](const std::string& file, const std::function<void(const std::string&)>& write) {
        if (!dir) return;
        std::filesystem::create_directories(dir);
        write(std::string(dir) + "/" + file);
    };
    // Every item of a menu and its pop-ups: (path, text).
    std::function<void(HMENU, const std::string&, std::vector<std::pair<std::string, CString>>&)> collect =
        [&](HMENU m, const std::string& path, std::vector<std::pair<std::string, CString>>& out) {
            for (int i = 0; i < GetMenuItemCount(m); ++i) {
                char16_t buf[256] = {};
                GetMenuStringW(m, static_cast<UINT>(i), buf, 255, MF_BYPOSITION);
                out.emplace_back(path + "/" + std::to_string(i), CString(buf));
                if (HMENU sub = GetSubMenu(m, i)) collect(sub, path + "/" + std::to_string(i), out);
            }
        };
    for (const Look& l : looks) {
        SetSkin(l.skin);
        CTextRes::GetInstance()->SetLangType(l.lang);
        UpdateFormularLanguage();  // as the frame does on a language switch
        // 600 px: the last tools, the linkage and the indents go to the overflow menu.
        CKLineView* v = MakeView(600, 400);
        v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        platform::PumpPending();
        CTitleWnd& t = v->GetTitleWnd();
        for (int type : {0, 1, 2}) {
            v->SwitchChartType(type);
            platform::PumpPending();
            const std::string tag = std::string(l.name) + "-" + std::to_string(type);
            keep("chart-title-" + tag + ".png",
                 [&](const std::string& f) { platform::RenderWindowToPng(v->GetScreen().GetSafeHwnd(), f); });
            for (CTitleTextButton* b : {&t.m_btnPeriod, &t.m_btnStyle, &t.m_btnIndicator, &t.m_btnPriceLine}) {
                CString caption;
                b->GetWindowText(caption);
                EXPECT_FALSE(han(caption)) << tag << ": " << platform::Utf16ToUtf8(caption.GetString());
            }
            std::vector<std::pair<std::string, CString>> items;
            std::string menuName;
            platform::SetPopupMenuHook([&](HMENU m) {
                collect(m, menuName, items);
                keep("menu-" + menuName + "-" + tag + ".png", [&](const std::string& f) { platform::RenderMenuToPng(m, f); });
                for (int i = 0; i < GetMenuItemCount(m); ++i)
                    if (HMENU sub = GetSubMenu(m, i))
                        keep("menu-" + menuName + "-" + std::to_string(i) + "-" + tag + ".png",
                             [&](const std::string& f) { platform::RenderMenuToPng(sub, f); });
                return 0u;
            });
            menuName = "overflow";
            // (The intraday bar's two tools still fit at this width.)
            EXPECT_EQ(t.m_nOverflow > 0, type != 1) << tag;
            if (t.m_nOverflow > 0) t.OnButtonClick(TITLE_BTN_OVERFLOW);
            menuName = "indicator";
            t.ShowIndicatorMenu();
            EXPECT_GT(items.size(), 4u) << tag;
            for (const auto& [path, text] : items)
                EXPECT_FALSE(han(text)) << tag << " " << path << ": " << platform::Utf16ToUtf8(text.GetString());
            platform::SetPopupMenuHook(nullptr);
        }
        view.reset();
        page.reset();
    }
    CTextRes::GetInstance()->SetLangType(0);
    UpdateFormularLanguage();
}

// The information bar shows the quote column at the view's left edge for the view's product:
// live prices from the quote store, the charts narrowed beside it, the switch kept in the pane
// record, and no column where the view is too narrow for charts beside it.
TEST_F(ChartPanelsTest, QuoteColumnFollowsTheInformationBarAndTheQuotes) {
    PushedQuote q = MakeQuote(id, kKey, 2000, kDay0 + 100);
    q.prevClose = 1990;
    q.sell = 2000.25f;
    q.buy = 2000.75f;
    CData::GetInstance()->GetMarketData().SaveOneMarket(id, q, QUOTE_SINGLE);
    StoreTickWalk(id, 0, 40, kDay0);
    CKLineView* v = MakeView(900, 500);
    CVirtualScreen& s = v->GetScreen();
    ASSERT_TRUE(v->IsInfoBarOn());
    ASSERT_TRUE(v->IsQuoteColumnShown());
    const RECT column = s.GetWndRect(&v->GetQuoteColumn());
    EXPECT_EQ(v->QuoteColumnWidth(), 240);
    EXPECT_EQ(column.left, 0);
    EXPECT_EQ(column.right, 240);
    EXPECT_EQ(column.top, 25);
    EXPECT_EQ(column.bottom, 500);
    // Its 1-pixel border, the grip over it, then the charts and their strip to the right edge.
    const RECT border = s.GetWndRect(&v->GetColumnBorder());
    EXPECT_EQ(border.left, 240);
    EXPECT_EQ(border.right, 241);
    EXPECT_TRUE(s.IsWndShown(&v->GetColumnBorder()));
    const RECT grip = s.GetWndRect(&v->GetColumnSplitter());
    EXPECT_LE(grip.left, 240);
    EXPECT_GE(grip.right, 241);
    for (CVirtualWnd* w : {static_cast<CVirtualWnd*>(&v->GetKLineWnd()), static_cast<CVirtualWnd*>(&v->GetSwitchWnd())}) {
        EXPECT_EQ(s.GetWndRect(w).left, 241);
        EXPECT_EQ(s.GetWndRect(w).right, 900);
    }
    EXPECT_EQ(s.GetWndRect(&v->GetTitleWnd()).right, 900) << "the title bar spans the view";
    CPriceWnd& ladder = v->GetPriceWnd();
    EXPECT_EQ(ladder.ProductId(), id);
    const int digits = GetPriceDigits(id);
    EXPECT_EQ(ladder.SellButton(0).m_strText, FormatFloatPrice(digits, 2000.25f, false));
    EXPECT_EQ(ladder.BuyButton(0).m_strText, FormatFloatPrice(digits, 2000.75f, false));
    EXPECT_EQ(v->GetMarketWnd().Items().size(), 8u);
    EXPECT_GT(v->GetColumnTickList().ShownCount(), 0);

    // A pushed quote reaches the ladder and the table with the store's notice.
    q.price = 2003.5f;
    q.time = kDay0 + 160;
    CData::GetInstance()->GetMarketData().SaveOneMarket(id, q, QUOTE_PUSH);
    v->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, id);
    EXPECT_FLOAT_EQ(ladder.Quote().quote.price, 2003.5f);
    EXPECT_EQ(v->GetMarketWnd().Items()[0].value, FormatFloatPrice(digits, 2003.5f, false));
    EXPECT_EQ(v->GetMarketWnd().Items()[0].colour, chartpaint::Colour(35));
    v->SendMessage(WM_DATA_UPDATE, DU_PRODUCT, id + 1);
    EXPECT_FLOAT_EQ(ladder.Quote().quote.price, 2003.5f) << "another product's notice";

    // "Information bar" in the chart's menu (ticked while on) switches the column off; the charts
    // take the whole width; the record keeps it.
    UINT state = 0;
    platform::SetPopupMenuHook([&](HMENU m) {
        state = GetMenuState(m, 33350, MF_BYCOMMAND);
        return 33350u;
    });
    v->ShowContextMenu(100, 100);
    platform::SetPopupMenuHook(nullptr);
    ASSERT_NE(state, static_cast<UINT>(-1)) << "the menu offers the information bar";
    EXPECT_TRUE(state & MF_CHECKED);
    EXPECT_FALSE(v->IsQuoteColumnShown());
    EXPECT_FALSE(s.IsWndShown(&v->GetQuoteColumn()));
    EXPECT_FALSE(s.IsWndShown(&v->GetColumnBorder()));
    EXPECT_FALSE(s.IsWndShown(&v->GetColumnSplitter()));
    EXPECT_EQ(s.GetWndRect(&v->GetKLineWnd()).left, 0);
    EXPECT_EQ(s.GetWndRect(&v->GetKLineWnd()).right, 900);
    std::unique_ptr<PaneRecord, void (*)(PaneRecord*)> rec(v->SavePaneRecord(), [](PaneRecord* r) { FreePaneRecord(r); });
    CKLineView* other = MakeView(900, 500);
    ASSERT_TRUE(other->IsQuoteColumnShown());
    // Restored in place, where the page keeps the pane's size (so no WM_SIZE comes): laid out at
    // once for the record's switch.
    other->m_rect = CRect(0, 0, 902, 502);
    other->RestorePaneRecord(rec.get());
    platform::PumpPending();
    EXPECT_FALSE(other->IsInfoBarOn());
    EXPECT_FALSE(other->IsQuoteColumnShown());
    EXPECT_FALSE(other->GetScreen().IsWndShown(&other->GetQuoteColumn()));
    EXPECT_EQ(other->GetScreen().GetWndRect(&other->GetKLineWnd()).left, 0);
    EXPECT_EQ(other->GetScreen().GetWndRect(&other->GetKLineWnd()).right, 900);
    EXPECT_TRUE(other->RunCommand(33350));
    EXPECT_TRUE(other->IsQuoteColumnShown());
    EXPECT_TRUE(other->GetScreen().IsWndShown(&other->GetQuoteColumn()));
    CConfig::GetInstance()->m_aOptions[1] = 1;

    // Too narrow for charts beside it: no column, the chart keeps the width.
    CKLineView* narrow = MakeView(500, 400);
    EXPECT_FALSE(narrow->IsQuoteColumnShown());
    EXPECT_EQ(narrow->GetScreen().GetWndRect(&narrow->GetKLineWnd()).right, 500);
}

// The column's right edge is dragged between the charts' and the column's least widths; the width
// is kept for the chart number and narrowed where a view leaves the charts less room.
// The feed faster than the user-interface thread: thousands of pushed quotes leave the chart view
// at most one waiting notice per kind (K-line, tick and quote notices of the one product), and
// once the queue is handled the column's ladder, table and tick list show the last quote.
TEST_F(ChartPanelsTest, QuotesFasterThanTheQueueLeaveOneNoticePerKindAndTheColumnEndsOnTheLast) {
    PushedQuote q = MakeQuote(id, kKey, 2000, kDay0 + 100);
    q.prevClose = 1990;
    CMarketData& market = CData::GetInstance()->GetMarketData();
    market.SaveOneMarket(id, q, QUOTE_SINGLE);
    StoreTickWalk(id, 0, 40, kDay0);
    CKLineView* v = MakeView(900, 500);
    ASSERT_TRUE(v->IsQuoteColumnShown());
    platform::PumpPending();
    market.FlushChanges();
    platform::PumpPending();
    CDataBase::SetPostHook(nullptr);  // the real queue
    std::vector<PushedQuote> run;
    for (int i = 0; i < 3000; ++i) {
        q.price = 2000.0f + static_cast<float>(i % 50) * 0.25f;
        run.push_back(q);
    }
    run.back().price = 2031.75f;
    for (std::size_t from = 0; from < run.size(); from += 64)
        market.SavePushedQuotes(run.data() + from, std::min<std::size_t>(64, run.size() - from));
    market.FlushChanges();
    EXPECT_LE(platform::CountPosted(v->GetSafeHwnd(), WM_DATA_UPDATE), 3u);
    platform::PumpPending();
    EXPECT_EQ(platform::CountPosted(v->GetSafeHwnd(), 0), 0u);
    const int digits = GetPriceDigits(id);
    EXPECT_FLOAT_EQ(v->GetPriceWnd().Quote().quote.price, 2031.75f);
    EXPECT_EQ(v->GetMarketWnd().Items()[0].value, FormatFloatPrice(digits, 2031.75f, false));
    const TickList& ticks = v->GetColumnTickList().m_ticks;
    ASSERT_GT(ticks.shownCount, 0);
    EXPECT_FLOAT_EQ(ticks.records[static_cast<std::size_t>(ticks.firstShownIndex + ticks.shownCount - 1)].price, 2031.75f);
}

TEST_F(ChartPanelsTest, QuoteColumnEdgeDragSetsItsWidth) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    CKLineView* v = MakeView(900, 500);
    CVirtualSplitterWnd& grip = v->GetColumnSplitter();
    ASSERT_TRUE(v->GetScreen().IsWndShown(&grip));
    struct Case {
        int drag, width;
    } cases[] = {{100, 340}, {-60, 280}, {1000, 900 - 1 - CKLineView::kMinChartWidth}, {-1000, CKLineView::kMinColumnWidth}};
    for (const Case& c : cases) {
        // Pressed in its middle, moved, released, as the screen hands the pointer over.
        grip.OnLButtonDown(2, 10);
        grip.OnMouseMove(2 + c.drag, 10);
        grip.OnLButtonUp(2 + c.drag, 10);
        EXPECT_EQ(v->QuoteColumnWidth(), c.width) << c.drag;
        EXPECT_EQ(v->GetScreen().GetWndRect(&v->GetKLineWnd()).left, c.width + 1) << c.drag;
        EXPECT_EQ(v->GetScreen().GetWndRect(&v->GetColumnBorder()).left, c.width) << c.drag;
        EXPECT_EQ(habit->GetChartInt(1, u"QuoteColumnWidth", 0), c.width);
    }
    // The same through the window's mouse input: the grip lies over the border, above the chart.
    using namespace platform::testinput;
    const HWND h = v->GetScreen().GetSafeHwnd();
    const int border = v->QuoteColumnWidth();
    SendMouse(h, Mouse::Move, Button::None, CPoint(border, 200), 0);
    SendMouse(h, Mouse::Press, Button::Left, CPoint(border, 200), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(border + 150, 200), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(border + 150, 200), 0);
    platform::PumpPending();
    ASSERT_EQ(v->QuoteColumnWidth(), 350);
    EXPECT_EQ(MakeView(900, 500)->QuoteColumnWidth(), 350) << "the next view of that chart number";
    EXPECT_EQ(MakeView(800, 500)->QuoteColumnWidth(), 800 - 1 - CKLineView::kMinChartWidth) << "narrowed for the charts";
}

// The column in both skins and all four languages (PNGs), with the ladder's and table's ground in
// the skin's colour and the price buttons' bitmaps of that skin.
TEST_F(ChartPanelsTest, QuoteColumnDrawsInBothSkinsAndEveryLanguage) {
    PushedQuote q = MakeQuote(id, kKey, 2000, kDay0 + 100);
    q.prevClose = 1990;
    q.sell = 2000.25f;
    q.buy = 2000.75f;
    CData::GetInstance()->GetMarketData().SaveOneMarket(id, q, QUOTE_SINGLE);
    StoreTickWalk(id, 0, 40, kDay0);
    struct Look {
        int skin, lang;
        COLORREF ground;
        const char* file;
    } looks[] = {{0, 0, 0x1A1A1A, "quote-column-black-zh.png"},
                 {1, 1, 0xF7F7F7, "quote-column-white-tw.png"},
                 {1, 2, 0xF7F7F7, "quote-column-white-en.png"},
                 {0, 3, 0x1A1A1A, "quote-column-black-vi.png"}};
    for (const Look& l : looks) {
        SetSkin(l.skin);
        CTextRes::GetInstance()->SetLangType(l.lang);
        CKLineView* v = MakeView(900, 600);
        v->SendMessage(WM_DATA_UPDATE, DU_LANGUAGE, 0);
        v->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        platform::PumpPending();
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(v->GetScreen().GetSafeHwnd(), img));
        const RECT column = v->GetScreen().GetWndRect(&v->GetQuoteColumn());
        // The ladder's ground right of its buttons, on the sell row.
        EXPECT_EQ(img.Pixel(column.right - 3, column.top + 45), l.ground) << l.file;
        // The best sell's button shows its skin's face in the middle (not the key colour).
        const RECT sell = v->GetScreen().GetWndRect(&v->GetPriceWnd().SellButton(0));
        const POINT at{column.left + sell.left + 3, column.top + sell.top + 10};
        EXPECT_NE(img.Pixel(at.x, at.y), l.ground) << l.file;
        EXPECT_NE(img.Pixel(at.x, at.y), 0xFF00FFu) << l.file;
        if (const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS")) {
            std::filesystem::create_directories(dir);
            platform::RenderWindowToPng(v->GetScreen().GetSafeHwnd(), std::string(dir) + "/" + l.file);
        }
    }
    SetSkin(0);

    // A view without a product yet: a skin switch repaints its empty column in the new skin.
    page = std::make_unique<ChartHost>(902, 502);
    view = std::make_unique<CKLineView>();
    ASSERT_TRUE(view->CreatePane(page.get(), 100, u"KvzKLineView"));
    view->MoveWindow(CRect(0, 0, 902, 502));
    view->SwitchChartType(CT_KLINE);
    platform::PumpPending();
    ASSERT_TRUE(view->IsQuoteColumnShown());
    platform::WindowImage before, after;
    ASSERT_TRUE(platform::RenderWindow(view->GetScreen().GetSafeHwnd(), before));
    SetSkin(1);
    view->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
    platform::PumpPending();
    ASSERT_TRUE(platform::RenderWindow(view->GetScreen().GetSafeHwnd(), after));
    const RECT column = view->GetScreen().GetWndRect(&view->GetQuoteColumn());
    EXPECT_EQ(before.Pixel(column.right - 3, column.top + 45), 0x1A1A1Au);
    EXPECT_EQ(after.Pixel(column.right - 3, column.top + 45), 0xF7F7F7u);
    SetSkin(0);
}

}  // namespace
}  // namespace charttest
