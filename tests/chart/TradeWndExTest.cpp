// The tick view's trade strip: its layout by width and language, what each trade mode does with a
// click, the lots and range edits with their spin arrows and presets, the prices on the buttons,
// and how it looks.
#include <algorithm>

#include "EventWait.h"
#include "TextFaults.h"
#include "chart/ChartTestUtil.h"

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/TradeWndEx.h"
#include "core/UserUsageHabit.h"
#include "data/DataBase.h"
#include "data/DataTradeBridge.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/TextWatch.h"

namespace charttest {
namespace {

struct Call {
    char what;  // 'o' order window, 't' one-click order
    int product, side, range;
    double lots;
    bool operator==(const Call&) const = default;
};

class TradeStripTest : public ChartFixture {
protected:
    std::vector<Call> calls;
    int disclaimerAnswer = IDCANCEL;
    int disclaimers = 0;
    std::unique_ptr<CTradeWndEx> strip;
    int savedMode = 0, savedNoShow = 0;
    TradeServices savedServices;

    void SetUp() override {
        ChartFixture::SetUp();
        // The trade side answers product keys and digits as in the program.
        savedServices = GetTradeServices();
        InstallDataTradeServices();
        savedMode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
        savedNoShow = CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain;
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 0;
        CTradeData::GetInstance()->m_TradeSetting.TradeMode = TRADE_MODE_CONFIRM;
        TradeStripActions& a = CTradeWndEx::Actions();
        a.openOrder = [this](int p, int side) { calls.push_back({'o', p, side, 0, 0}); };
        a.addTrade = [this](int p, int side, int range, double lots) {
            calls.push_back({'t', p, side, range, lots});
            return true;
        };
        a.disclaimer = [this] {
            ++disclaimers;
            return disclaimerAnswer;
        };
    }
    void TearDown() override {
        strip.reset();
        CTradeWndEx::Actions() = TradeStripActions{};
        CTradeData::GetInstance()->ClearProducts();
        CInterfaceSymbol::GetInstance()->Clear();
        CTradeData::GetInstance()->m_TradeSetting.TradeMode = savedMode;
        CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = savedNoShow;
        CTextRes::GetInstance()->SetLangType(0);
        SetTradeServices(savedServices);
        ChartFixture::TearDown();
    }
    KVZ3_DATA_SYMBOL Symbol(std::vector<double> presets = {0.01, 0.1, 1, 5}) {
        KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(id), "101", 2);
        sym.MinVolume = 0.01;
        sym.VolumeStep = 0.01;
        sym.MaxVolume = 50;
        sym.LotPresets = std::move(presets);
        sym.uRange_ = 30;
        sym.SwapBuy = -1.25;
        sym.SwapSell = 0.5;
        sym.PipsRatio = 10;
        return sym;
    }
    void Offer(const KVZ3_DATA_SYMBOL& sym) {
        // The trading record the trade store links to the product, and its locked copy.
        if (!CInterfaceSymbol::GetInstance()->AddSymbol(sym)) CInterfaceSymbol::GetInstance()->UpdateSymbol(sym);
        CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
        CTradeData::GetInstance()->AddOrUpdateProduct(sym);
    }
    void Quote(float price, float prevClose) {
        PushedQuote q = MakeQuote(id, kKey, price, kDay0 + 100);
        q.prevClose = prevClose;
        q.buy = price + 0.5f;
        q.sell = price;
        CData::GetInstance()->GetMarketData().SaveOneMarket(id, q, QUOTE_SINGLE);
    }
    CTradeWndEx* Make(int w = 298, int h = 230) {
        MakeChart(w, h);
        screen->ShowWnd(wnd.get(), FALSE);
        strip = std::make_unique<CTradeWndEx>();
        screen->AddWnd(strip.get(), nullptr, TRUE, RECT{0, 0, w, h});
        return strip.get();
    }
    static void Click(CPriceButtonEx& b) {
        b.OnMouseEnter();
        b.OnLButtonDown(5, 5);
        b.OnLButtonUp(5, 5);
    }
    static CString TextOf(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return s;
    }
    RECT Rect(CVirtualWnd* w) { return screen->GetWndRect(w); }
};

TEST_F(TradeStripTest, LayoutFollowsWidthAndLanguage) {
    // The row under the price buttons at its places per language: the toggle from x 6, the lots
    // label 5 px after it, the lots edit 3 px after that with its 12-px arrows, the range label
    // 3 px on, the range edit after it with its arrows. A label or the toggle narrower than its
    // text (the toggle's widest caption, 2 px either side) in the row's font widens to it; a row
    // that would pass the strip's edge takes the range label's spare room back.
    struct Row {
        int lang, width;
        int toggle, lotsLabel, lotsEdit, rangeLabel, rangeGap, rangeEdit;
    } rows[] = {
        {0, 298, 66, 30, 50, 55, 3, 50}, {1, 298, 66, 30, 50, 55, 3, 50}, {2, 298, 86, 35, 50, 36, 3, 45},
        {3, 360, 50, 35, 35, 98, 8, 35}, {3, 298, 50, 35, 35, 98, 8, 35},
    };
    CFont rowFont;
    rowFont.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 136, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                       FF_SWISS, u"宋体");
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "language " << r.lang << " width " << r.width);
        CTextRes::GetInstance()->SetLangType(r.lang);
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CFont* old = dc.SelectObject(&rowFont);
        auto text = [&](UINT id) { return static_cast<int>(dc.GetTextExtent(CTextRes::GetInstance()->LoadStringW(id)).cx); };
        const int toggleText = std::max({text(13322), text(13326), text(13330)}) + 4;
        const int lotsText = text(10050), rangeText = text(13338);
        dc.SelectObject(old);
        CTradeWndEx* s = Make(r.width);
        const RECT toggle = Rect(&s->ModeToggle()), lotsLabel = s->LotsLabelRect(), rangeLabel = s->RangeLabelRect();
        CRect lots, range;
        s->LotsEdit().GetWindowRect(&lots);
        screen->ScreenToClient(&lots);
        s->RangeEdit().GetWindowRect(&range);
        screen->ScreenToClient(&range);
        EXPECT_EQ(toggle.left, 6);
        EXPECT_EQ(toggle.right - toggle.left, std::max(r.toggle, toggleText));
        EXPECT_EQ(lotsLabel.left, toggle.right + 5);
        EXPECT_EQ(lotsLabel.right - lotsLabel.left, std::max(r.lotsLabel, lotsText));
        EXPECT_EQ(lots.left, lotsLabel.right + 3);
        EXPECT_EQ(lots.Width(), r.lotsEdit);
        EXPECT_EQ(s->LotsUpRect().left, lots.right);
        EXPECT_EQ(s->LotsUpRect().right, lots.right + 12);
        EXPECT_EQ(rangeLabel.left, s->LotsUpRect().right + 3);
        // Where the row would pass the edge, the range label is narrower than its place, never
        // than its word.
        const int end = 6 + std::max(r.toggle, toggleText) + 5 + std::max(r.lotsLabel, lotsText) + 3 + r.lotsEdit + 12 + 3 +
                        std::max(r.rangeLabel, rangeText) + r.rangeGap + r.rangeEdit + 12;
        if (end <= r.width) {
            EXPECT_EQ(rangeLabel.right - rangeLabel.left, std::max(r.rangeLabel, rangeText));
        } else {
            EXPECT_LT(rangeLabel.right - rangeLabel.left, r.rangeLabel);
            EXPECT_GE(rangeLabel.right - rangeLabel.left, rangeText);
        }
        EXPECT_EQ(range.left, rangeLabel.right + r.rangeGap);
        EXPECT_EQ(range.Width(), r.rangeEdit);
        EXPECT_EQ(s->RangeUpRect().left, range.right);
        EXPECT_LE(s->RangeUpRect().right, r.width) << "inside the strip";
        if (r.lang < 2) {
            // Chinese words fit their places: the row stands exactly where it is drawn to.
            EXPECT_EQ(toggle.right, 72);
            EXPECT_EQ(lots.left, 110);
            EXPECT_EQ(range.left, 233);
            EXPECT_EQ(range.right, 283);
        }
        CRect all;
        screen->GetClientRect(&all);
        for (int layer : screen->GetLayerNumbers()) screen->InvalidateLayers(layer, all);
        platform::TextWatch watch;
        Keep("trade_strip_row_" + std::to_string(r.lang) + "_" + std::to_string(r.width));  // drawn afresh under the watch
        EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{});
        strip.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
        wnd.reset();
    }
    // Width 298: P = 111, B = 141, Q = 33.
    CTextRes::GetInstance()->SetLangType(0);
    CTradeWndEx* s = Make(298, 230);
    EXPECT_EQ(s->PriceRect().right, 121);
    EXPECT_EQ(Rect(&s->SellButton()).right, 146);
    EXPECT_EQ(Rect(&s->BuyButton()).left, 152);
    EXPECT_EQ(Rect(&s->Preset(2)).left, 5 + 2 * 36);
    EXPECT_EQ(Rect(&s->Preset(2)).right, 5 + 2 * 36 + 33);
}

TEST_F(TradeStripTest, RangePresetAndRangeTextRules) {
    struct RangeCase {
        int band, largest, want;
    } ranges[] = {{0, 0, 1}, {7, 5, 5}, {3, 0, 0}, {0, 12, 12}, {4, 12, 4}};
    for (const RangeCase& c : ranges) EXPECT_EQ(CTradeWndEx::InitialRange(c.band, c.largest), c.want) << c.band << " " << c.largest;
    struct PresetCase {
        double lots;
        const char16_t* caption;
    } presets[] = {{1.0, u"1"}, {0.5, u"0.50"}, {0.05, u"0.05"}, {10, u"10"}, {2.5, u"2.50"}};
    for (const PresetCase& c : presets) EXPECT_EQ(CTradeWndEx::PresetCaption(c.lots), CString(c.caption)) << c.lots;
    struct TextCase {
        const char16_t* text;
        int want;
    } texts[] = {{u"12", 12}, {u"", 0}, {u"-3", 0}, {u"70000", 65535}, {u"65535", 65535}, {u"x", 0}};
    for (const TextCase& c : texts) EXPECT_EQ(CTradeWndEx::RangeOfText(c.text), c.want) << CStringA(c.text).GetString();
}

TEST_F(TradeStripTest, ConfirmationModeOpensTheOrderWindowAndGreysTheVolume) {
    Offer(Symbol());
    Quote(2000, 1990);
    CTradeWndEx* s = Make();
    s->SetProduct(id);
    EXPECT_FALSE(s->LotsEdit().IsWindowEnabled());
    EXPECT_FALSE(s->RangeEdit().IsWindowEnabled());
    EXPECT_EQ(s->Preset(0).m_bEnabled, 0);
    const CString lots = TextOf(s->LotsEdit());
    Click(s->Preset(1));
    EXPECT_EQ(TextOf(s->LotsEdit()), lots) << "a disabled preset does nothing";
    Click(s->SellButton());
    Click(s->BuyButton());
    s->BuyButton().OnLButtonDblClk(5, 5);
    EXPECT_EQ(calls, (std::vector<Call>{{'o', id, 1, 0, 0}, {'o', id, 0, 0, 0}}));
}

TEST_F(TradeStripTest, OneClickModesSendTheEditsValues) {
    Offer(Symbol());
    Quote(2000, 1990);
    CTradeWndEx* s = Make();
    s->SetProduct(id);
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;
    Click(s->ModeToggle());  // confirmation -> double click
    ASSERT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, TRADE_MODE_DOUBLE);
    EXPECT_EQ(disclaimers, 0) << "not asked once the user chose not to see it again";
    EXPECT_TRUE(s->LotsEdit().IsWindowEnabled());
    s->LotsEdit().SetWindowText(u"0.25");
    s->RangeEdit().SetWindowText(u"70000");
    // Double-click mode: a click sends nothing, the double click (down, up, double click) one order.
    CPriceButtonEx& sell = s->SellButton();
    Click(sell);
    EXPECT_TRUE(calls.empty());
    sell.OnLButtonDblClk(5, 5);
    EXPECT_EQ(calls, (std::vector<Call>{{'t', id, 1, 65535, 0.25}}));
    calls.clear();
    Click(s->ModeToggle());  // double click -> single click
    ASSERT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, TRADE_MODE_SINGLE);
    Click(s->Preset(2));  // "1"
    EXPECT_EQ(TextOf(s->LotsEdit()), CString(u"1.00"));
    s->RangeEdit().SetWindowText(u"8");
    CPriceButtonEx& buy = s->BuyButton();
    Click(buy);
    buy.OnLButtonDblClk(5, 5);  // the double click's first click sent; its notice sends nothing
    EXPECT_EQ(calls, (std::vector<Call>{{'t', id, 0, 8, 1.0}}));
    // A release off the button sends nothing.
    buy.OnMouseLeave();
    buy.OnLButtonDown(5, 5);
    buy.OnLButtonUp(5, 5);
    EXPECT_EQ(calls.size(), 1u);
    // Single click goes straight back to confirmation, without the disclaimer.
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 0;
    Click(s->ModeToggle());
    EXPECT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, TRADE_MODE_CONFIRM);
    EXPECT_EQ(disclaimers, 0);
    // From confirmation the disclaimer is asked; declined, nothing changes; accepted, it steps on.
    Click(s->ModeToggle());
    EXPECT_EQ(disclaimers, 1);
    EXPECT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, TRADE_MODE_CONFIRM);
    disclaimerAnswer = IDOK;
    Click(s->ModeToggle());
    EXPECT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, TRADE_MODE_DOUBLE);
    EXPECT_EQ(s->ModeToggle().m_strText, CTextRes::GetInstance()->LoadStringW(13326, 1));
    EXPECT_EQ(s->SellButton().m_strTip, CTextRes::GetInstance()->LoadStringW(13326, 1));
}

// The windows registered with the trade store (the depth board's tiles) hear of each mode the
// strip's toggle sets, as they do of a change in the trade settings, so they trade by it at once.
TEST_F(TradeStripTest, TheModeToggleTellsTheTradeWindows) {
    struct Listener : CWnd {
        std::vector<WPARAM> notices;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_DATA_UPDATE) notices.push_back(wParam);
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } listener;
    ASSERT_TRUE(listener.CreateEx(0, u"KvzTest", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    CTradeData::GetInstance()->AddWnd(listener.GetSafeHwnd());
    Offer(Symbol());
    CTradeWndEx* s = Make();
    s->SetProduct(id);
    CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain = 1;
    for (const int want : {TRADE_MODE_DOUBLE, TRADE_MODE_SINGLE, TRADE_MODE_CONFIRM}) {
        listener.notices.clear();
        Click(s->ModeToggle());
        ASSERT_EQ(CTradeData::GetInstance()->m_TradeSetting.TradeMode, want);
        EXPECT_TRUE(platform::PumpUntil(
            [&] { return std::count(listener.notices.begin(), listener.notices.end(), WPARAM{36}) == 1; }, kEventWaitMs))
            << "mode " << want;
    }
    listener.DestroyWindow();
}

TEST_F(TradeStripTest, SpinArrowsAndPresetsFollowTheSymbol) {
    Offer(Symbol({0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10}));
    Quote(2000, 1990);
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = TRADE_MODE_SINGLE;
    CTradeWndEx* s = Make();
    s->SetProduct(id);
    EXPECT_EQ(s->GetPresetCount(), 8) << "the first eight of ten";
    EXPECT_EQ(s->Preset(7).GetText(), CString(u"2"));
    EXPECT_TRUE(screen->IsWndShown(&s->Preset(7)));
    EXPECT_EQ(TextOf(s->RangeEdit()), CString(u"30")) << "no remembered band: the largest range";
    struct Case {
        const char16_t* before;
        bool up;
        const char16_t* after;
    } cases[] = {
        {u"0.015", false, u"0.01"},  // within a step of the minimum: the minimum
        {u"0.02", false, u"0.01"},   // one step down
        {u"0.01", false, u"0.01"},   // at the minimum: nothing
        {u"0.0105", false, u"0.0105"},
        {u"0.50", false, u"0.49"},
        {u"0.50", true, u"0.51"},
    };
    for (const Case& c : cases) {
        s->LotsEdit().SetWindowText(c.before);
        const RECT r = c.up ? s->LotsUpRect() : s->LotsDownRect();
        s->OnLButtonDown(r.left + 2, r.top + 2);
        EXPECT_EQ(TextOf(s->LotsEdit()), CString(c.after)) << CStringA(c.before).GetString();
    }
    s->RangeEdit().SetWindowText(u"5");
    s->OnLButtonDown(s->RangeUpRect().left + 1, s->RangeUpRect().top + 1);
    EXPECT_EQ(TextOf(s->RangeEdit()), CString(u"6"));
    s->OnLButtonDown(s->RangeDownRect().left + 1, s->RangeDownRect().top + 1);
    s->OnLButtonDown(s->RangeDownRect().left + 1, s->RangeDownRect().top + 1);
    EXPECT_EQ(TextOf(s->RangeEdit()), CString(u"4"));
    // A symbol update lowering the largest range lowers a range above it.
    KVZ3_DATA_SYMBOL sym = Symbol({});
    sym.uRange_ = 3;
    Offer(sym);
    s->OnSymbolUpdate(sym.id);
    EXPECT_EQ(TextOf(s->RangeEdit()), CString(u"3"));
    // An empty preset list hides every preset.
    s->SetProduct(id);
    EXPECT_EQ(s->GetPresetCount(), 0);
    EXPECT_FALSE(screen->IsWndShown(&s->Preset(0)));
}

// The price boxes show the quote; a product's first prices colour them at once by the day's move
// (against the previous close, rising when there is none), in both skins, and later quotes by
// their move since the read before.
TEST_F(TradeStripTest, PriceButtonsShowTheQuoteAndItsMoves) {
    Offer(Symbol());
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin ? "white skin" : "black skin");
        SetSkin(skin);
        CTradeWndEx* s = Make();
        // The box's face as drawn: its colour a little inside its left edge, off the caption.
        const auto face = [&](CPriceButtonEx& b) {
            const platform::WindowImage img = Picture();
            const RECT r = screen->GetWndRect(&b);
            return img.pixels[static_cast<std::size_t>((r.top + r.bottom) / 2 * img.width + r.left + 3)];
        };
        const auto ground = [&] {
            const platform::WindowImage img = Picture();
            return img.pixels[static_cast<std::size_t>(2 * img.width + 2)];
        };
        s->OnQuote(id);  // before the first product: nothing
        EXPECT_TRUE(s->SellButton().m_strText.IsEmpty());
        Quote(1980, 1990);
        s->SetProduct(emptyId);
        s->SetProduct(id);
        EXPECT_EQ(s->SellButton().m_strText, CTextRes::GetInstance()->LoadStringW(13691, 1) + u"1980.00");
        EXPECT_EQ(s->BuyButton().m_strText, CTextRes::GetInstance()->LoadStringW(13687, 1) + u"1980.50");
        ASSERT_TRUE(s->SellButton().m_bitmap.GetSafeHandle()) << "coloured at once";
        const std::uint32_t fallen = face(s->SellButton());
        EXPECT_NE(fallen, ground()) << "the box stands out from the strip";
        Quote(1981, 1990);
        s->OnQuote(emptyId);  // another product's quote
        EXPECT_EQ(face(s->SellButton()), fallen);
        s->OnQuote(-1);
        const std::uint32_t risen = face(s->SellButton());
        EXPECT_NE(risen, fallen) << "a rise since the read before";
        EXPECT_NE(risen, ground());
        // A new product is coloured by its own day, whatever the old product's prices were.
        KVZ3_DATA_SYMBOL silver = MakeSymbol(static_cast<std::uint32_t>(emptyId), "102", 3);
        Offer(silver);
        PushedQuote q = MakeQuote(emptyId, kKey, 25.0f, kDay0 + 100);
        q.prevClose = 26.0f;
        q.sell = 25.0f;
        q.buy = 25.5f;
        CData::GetInstance()->GetMarketData().SaveOneMarket(emptyId, q, QUOTE_SINGLE);
        s->SetProduct(emptyId);
        EXPECT_EQ(face(s->SellButton()), fallen) << "the new product fell on the day";
        strip.reset();
        screen->DestroyWindow();
        screen.reset();
        host.reset();
        wnd.reset();
    }
    SetSkin(0);
    CTradeWndEx* s = Make();
    COLORREF c = 0;
    EXPECT_EQ(s->GetMoveColor(25.0f, 25.0f, &c), 0);
    EXPECT_EQ(c, CColorManager::GetInstance()->GetColor(174));
    EXPECT_EQ(s->GetMoveColor(25.01f, 25.0f, &c), 1);
    EXPECT_EQ(s->GetMoveColor(24.99f, 25.0f, &c), 2);
}

TEST_F(TradeStripTest, PicturesInBothSkinsAndTwoLanguages) {
    KVZ3_DATA_SYMBOL sym = Symbol();
    sym.SymbolType = 2;
    sym.StartTime = kDay0;
    sym.EndTime = kDay0 + 86400 * 90;
    Offer(sym);
    Quote(2012.5f, 1990);
    for (int skin : {0, 1}) {
        for (int lang : {0, 2}) {
            SetSkin(skin);
            CTextRes::GetInstance()->SetLangType(lang);
            CTradeData::GetInstance()->m_TradeSetting.TradeMode = lang ? TRADE_MODE_SINGLE : TRADE_MODE_CONFIRM;
            CTradeWndEx* s = Make(298, 250);
            s->SetProduct(id);
            s->SetExpiryShown(1);
            EXPECT_FALSE(s->GetExpiryText().IsEmpty());
            Quote(2013.0f, 1990);
            s->OnQuote(id);
            Keep("tradestrip-" + std::string(skin ? "white" : "black") + (lang ? "-en" : "-zh"));
            const platform::WindowImage img = Picture();
            auto at = [&](int x, int y) { return img.pixels[static_cast<std::size_t>(y * img.width + x)]; };
            auto rgb = [](COLORREF k) { return static_cast<std::uint32_t>(GetRValue(k) << 16 | GetGValue(k) << 8 | GetBValue(k)); };
            EXPECT_EQ(at(2, 2), rgb(CColorManager::GetInstance()->GetColor(82))) << "strip background";
            EXPECT_EQ(at(290, 140), rgb(CColorManager::GetInstance()->GetColor(86))) << "trading band";
            EXPECT_EQ(at(150, 112), rgb(CColorManager::GetInstance()->GetColor(166))) << "band line";
            // A preset's caption stands out from its face, switched on (one click) or off.
            const RECT face = screen->GetWndRect(&s->Preset(0));
            const auto luma = [](std::uint32_t c) { return (((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000; };
            const int back = static_cast<int>(luma(at(face.left + 2, face.top + 2)));
            int inked = 0;
            for (int y = face.top; y < face.bottom; ++y)
                for (int x = face.left; x < face.right; ++x) inked += std::abs(static_cast<int>(luma(at(x, y))) - back) > 60;
            EXPECT_GT(inked, 8) << "preset caption on a face of luma " << back;
            // The price buttons' captions show whether or not a move has coloured them yet.
            for (CPriceButtonEx* b : {&s->SellButton(), &s->BuyButton()}) {
                const RECT r = screen->GetWndRect(b);
                const int under = static_cast<int>(luma(at(r.left + 1, r.top + 1)));
                int ink = 0;
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) ink += std::abs(static_cast<int>(luma(at(x, y))) - under) > 60;
                EXPECT_GT(ink, 40) << "price caption on luma " << under;
            }
            strip.reset();
            screen->DestroyWindow();
            screen.reset();
            host.reset();
            wnd.reset();
        }
    }
}

}  // namespace
}  // namespace charttest
