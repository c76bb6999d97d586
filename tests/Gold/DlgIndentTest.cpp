// The trade panel driven by the session window: position rows that follow opens, changes and
// closes without doubling, quotes that reprice only their product's cells, pending orders, deals
// and profit, the account figures, the tabs, and the actions on rows.
#include "EventWait.h"
#include "GoldTestUtil.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "Gold/GoldTrader/DlgAccount.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/DlgTradeMZSM.h"
#include "Gold/GoldTrader/DlgTradeSetting.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "Gold/NoTradeWindows.h"
#include "controls/ControlsTestUtil.h"
#include "controls/PngButtonEx.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "grid/GridDefs.h"
#include "grid/GridScrollBar.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "data/State.h"
#include "platform/TestInput.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"
#include "platform/PaintDc.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "platform/AppDir.h"
#include "TempDir.h"

namespace {

// The session's calls as the program's hooks pass them to the panel.
class PanelHooks : public RecordingHooks {
public:
    CDlgIndent* panel = nullptr;
    void OnPositionRow(const KVZ3_CHICANG_INDENT& row, int action) override {
        if (action == 1) panel->InsertChiCangList(row);
        else if (action == 0) panel->RemoveChiCangList(row.Key);
        else panel->UpdateChiCangList(row);
    }
    void PushTradeQuote(const TradeProductEntry& e) override { panel->UpdateChiCangQuote(e); }
    void UpdateProductSummary(const std::string& code) override { panel->UpdateProductSummary(code); }
    void RefreshAccountFigures() override { panel->RefreshAccountRow(); }
    void ClearTradeViews() override { panel->ClearPanel(); }
    void OnSettlement() override { panel->ClearTradeLists(); }
};

class PanelWindows : public CNoTradeWindows {
public:
    CDlgIndent* panel = nullptr;
    int answer = IDCANCEL;
    std::vector<CString> messages;
    std::vector<CString> captions;
    std::vector<UINT> types;
    std::vector<std::string> opened;
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& o) override { panel->UpdateGuaDanList(o); }
    void UpdateGuaDanRow(const KVZ3_DATA_ORDER& o) override { panel->UpdateGuaDanRow(o); }
    void RemoveGuaDanList(const KVZ3_DATA_ORDER& o) override { panel->RemoveGuaDanList(o); }
    void UpdateDealList(const KVZ3_DATA_DEAL& d) override { panel->UpdateDealList(d); }
    void UpdateTodayWinDeal(const KVZ3_DATA_DEAL& d) override { panel->UpdateTodayWinDeal(d); }
    void AddRealInfoRow(const CTradeEventItem& i) override { panel->AddRealInfoRow(i); }
    int ShowMessage(const CString& text, const CString& caption, UINT type, bool) override {
        messages.push_back(text);
        captions.push_back(caption);
        types.push_back(type);
        return answer;
    }
    void ShowClosePosition(const _st_Data2_Pos& p, bool, double) override { opened.push_back("close " + std::to_string(p.id)); }
    void ShowStopLossWindow(const KVZ3_CHICANG_INDENT& r, int) override {
        opened.push_back("stop " + platform::Utf16ToUtf8(r.Key.view()));
    }
    void ShowModifyOrder(const KVZ3_DATA_ORDER& o, int) override { opened.push_back("modify " + std::to_string(o.id)); }
    void ShowBatchClose(const CString& code, bool buy) override {
        opened.push_back("batch " + platform::Utf16ToUtf8(code.view()) + (buy ? " buy" : " sell"));
    }
    void UpdateTradeLines(std::int32_t, std::uint32_t, int, int) override {}
};

KVZ3_DATA_SYMBOL Symbol(std::uint32_t id, const char* source, const char* code, const char16_t* base, const char16_t* profit,
                        int digits, std::uint32_t contract) {
    KVZ3_DATA_SYMBOL s = TradingSymbol(id, source, code);
    s.BaseCurrency = base;
    s.ProfitCurrency = profit;
    s.Digits = static_cast<std::uint8_t>(digits);
    s.ContractSize = contract;
    s.MarginInitial = 1000;
    return s;
}

_st_Data2_Pos Position(std::uint32_t id, const char16_t* code, int dir, double lots, double open) {
    _st_Data2_Pos p;
    p.id = id;
    p.Symbol = code;
    p.Direction = static_cast<std::uint8_t>(dir);
    p.Lots = lots;
    p.OpenPrice = open;
    p.Status = 1;
    p.OpenTime = 1700000000 + id;
    return p;
}

KVZ3_DATA_ORDER Order(std::uint32_t id, const char16_t* code, int dir, int type, double price) {
    KVZ3_DATA_ORDER o;
    o.id = id;
    o.Symbol = code;
    o.Direction = static_cast<std::uint8_t>(dir);
    o.Type = static_cast<std::uint8_t>(type);
    o.Status = 1;
    o.Lots = 1;
    o.Price = price;
    o.OrderTime = 1700000100;
    return o;
}

KVZ3_DATA_DEAL Deal(std::uint32_t id, std::uint32_t pos, int action, int dir, double price, double profit) {
    KVZ3_DATA_DEAL d;
    d.id = id;
    d.PositionID = pos;
    d.OrderID = id + 1000;
    d.Action = static_cast<std::uint16_t>(action);
    d.Direction = static_cast<std::uint8_t>(dir);
    d.Symbol = u"XAUUSD";
    d.Lots = 1;
    d.Price = price;
    d.Profit = profit;
    d.Time = 1700000200 + id;
    return d;
}

CString S(const char* s) { return CString(s); }
std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

class PanelTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        CTextRes::GetInstance()->SetLangType(2);
        CTradeEventText::GetInstance()->SetStore(store.get());
        CTradeEventText::GetInstance()->Clear();
        TradeServices s = GetTradeServices();
        s.getQuote = [this](std::int32_t id, TradeQuote& out) {
            auto it = quotes.find(id);
            if (it == quotes.end()) return false;
            out = it->second;
            return true;
        };
        s.quoteState = [] { return 3; };
        SetTradeServices(s);
        CState::GetInstance()->m_nTradeNetState = 3;
        CState::GetInstance()->m_nMarketState = 3;
        ConnectAndLogin();
        std::list<KVZ3_DATA_SYMBOL> page = {
            Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100),
            Symbol(2, "202", "USDJPY", u"USD", u"JPY", 3, 100000),
            Symbol(3, "203", "EURJPY", u"EUR", u"JPY", 3, 100000),
            Symbol(4, "204", "EURUSD", u"EUR", u"USD", 5, 100000),
        };
        dlg->StoreSymbolPage(page, 0);
        panel = std::make_unique<CDlgIndent>(store.get());
        panel->SetTrader([this] { return dlg.get(); });
        ASSERT_TRUE(panel->Create(nullptr));
        panel->MoveWindow(0, 0, 1400, 320);
        panel->ShowWindow(SW_SHOW);
        hooksP.panel = panel.get();
        windows.panel = panel.get();
        dlg->SetHooks(&hooksP);
        dlg->SetTradeWindows(windows);
        CDlgIndent::s_message = [this](const CString& t, const CString& c, UINT type) {
            return windows.ShowMessage(t, c, type, false);
        };
    }
    void TearDown() override {
        CDlgIndent::s_message = nullptr;
        dlg->SetHooks(nullptr);
        dlg->SetTradeWindows(noWindows);
        panel.reset();
        CTradeEventText::GetInstance()->SetStore(nullptr);
        CTradeEventText::GetInstance()->Clear();
        CState::GetInstance()->m_nTradeNetState = 0;
        CState::GetInstance()->m_nMarketState = 0;
        CColorManager::GetInstance()->m_nSkin = 0;
        CTextRes::GetInstance()->SetLangType(0);
        SessionTest::TearDown();
    }
    void Quote(const char* source, double bid, double ask) {
        const std::int32_t id = TradeKeyToProductId(source);
        quotes[id] = TradeQuote{ask, bid, (bid + ask) / 2};
        dlg->UpdateTradeQuotes(id);
    }
    CString Cell(UINT grid, int row, int col) const { return panel->GetCellText(grid, row, col); }
    int PosRow(std::uint32_t id) const {
        CString key;
        key.Format(u"%u", id);
        return panel->FindRow(CDlgIndent::ID_CHICANG, 11, key);
    }
    int Rows(UINT grid) const { return panel->GetDataRowCount(grid); }

    std::map<std::int32_t, TradeQuote> quotes;
    PanelHooks hooksP;
    PanelWindows windows;
    std::unique_ptr<CDlgIndent> panel;
};

// A language switch with positions and orders shown: every header is the new language's and
// every cell stays under its header, then and after the next quotes.
TEST_F(PanelTest, ALanguageSwitchKeepsEveryCellUnderItsHeader) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnPositionOpened(Position(21, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnOrderAdded(Order(22, u"XAUUSD", 2, 4, 1990.00));
    for (const int lang : {3, 2, 3}) {
        CLangPublic::GetInstance()->SetLang(lang);
        platform::PumpPending();
        for (const double bid : {2011.25, 2012.75}) {
            Quote("101", bid, bid + 0.30);
            const int row = PosRow(21);
            ASSERT_GT(row, 0) << lang;
            for (int c = 0; c < 12; ++c)
                EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, 0, c)), U8(LANG_TEXT(9870 + 4 * c))) << "language " << lang << " column " << c;
            const struct {
                int col;
                std::string text;
            } cells[] = {
                {1, U8(LANG_TEXT(9106))},
                {2, "1.00"},
                {3, "2000.00"},
                {4, U8(CString([&] { CString t; t.Format(u"%.2f", bid); return t; }()))},
                {5, ""},
                {6, ""},
                {7, "0.00"},
                {8, "0.00"},
                {9, U8(CString([&] { CString t; t.Format(u"%.2f", (bid - 2000.00) * 100); return t; }()))},
                {11, "21"},
            };
            for (const auto& c : cells)
                EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, row, c.col)), c.text) << "language " << lang << " column " << c.col;
            const int order = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("22"));
            ASSERT_GT(order, 0);
            static constexpr UINT kOrderHeaders[10] = {10042, 10046, 10050, 10225, 10054, 10058, 10062, 10066, 10070, 10074};
            for (int c = 0; c < 10; ++c)
                EXPECT_EQ(U8(Cell(CDlgIndent::ID_GUADAN, 0, c)), U8(LANG_TEXT(kOrderHeaders[c]))) << "language " << lang << " column " << c;
            EXPECT_EQ(U8(Cell(CDlgIndent::ID_GUADAN, order, 1)), U8(LANG_TEXT(9110))) << lang;
            EXPECT_EQ(U8(Cell(CDlgIndent::ID_GUADAN, order, 3)), U8(LANG_TEXT(7895))) << lang;
            EXPECT_EQ(U8(Cell(CDlgIndent::ID_GUADAN, order, 4)), "1990.00") << lang;
            EXPECT_EQ(U8(Cell(CDlgIndent::ID_GUADAN, order, 7)), U8(LANG_TEXT(8432))) << lang;
        }
    }
}

// With nothing held, a language switch still repaints every list's titles: a mark drawn over a
// header cell is painted over by the new language's title.
TEST_F(PanelTest, ALanguageSwitchRepaintsTheTitlesOfEmptyLists) {
    panel->SelectChiCangTab();
    platform::PumpPending();
    constexpr COLORREF kMark = RGB(1, 2, 3);
    const UINT lists[] = {CDlgIndent::ID_CHICANG, CDlgIndent::ID_CHICANG_SUM};
    for (const int lang : {2, 3}) {
        for (UINT id : lists) {
            CtrlDll::CGridCtrl2* grid = panel->GetGrid(id);
            grid->UpdateWindow();
            CRect cell;
            ASSERT_TRUE(grid->GetCellRect(0, 0, &cell)) << id;
            CClientDC dc(grid);
            dc.FillSolidRect(cell.left + 1, cell.top + 1, 3, 3, kMark);
            ASSERT_EQ(dc.GetPixel(cell.left + 2, cell.top + 2), kMark) << id;
        }
        CLangPublic::GetInstance()->SetLang(lang);
        platform::PumpPending();
        for (UINT id : lists) {
            CtrlDll::CGridCtrl2* grid = panel->GetGrid(id);
            CRect cell;
            ASSERT_TRUE(grid->GetCellRect(0, 0, &cell));
            CClientDC dc(grid);
            EXPECT_NE(dc.GetPixel(cell.left + 2, cell.top + 2), kMark) << "language " << lang << " list " << id;
        }
    }
}

// The expanded summary shows each quote's profit together with the position rows, not a quote
// behind them.
TEST_F(PanelTest, TheSummaryProfitMovesWithThePositionRow) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnPositionOpened(Position(31, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(32, u"XAUUSD", 1, 0.5, 2004.00));
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    platform::PumpPending();
    for (const double bid : {2011.00, 2013.40, 2009.90}) {
        Quote("101", bid, bid + 0.30);
        CString want;
        want.Format(u"%.2f", (bid - 2000.00) * 100 + (bid - 2004.00) * 50);
        ASSERT_GE(Rows(CDlgIndent::ID_CHICANG_SUM), 1);
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG_SUM, 1, 4)), U8(want)) << bid;
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG_SUM, 2, 4)), U8(want)) << "the total follows too, " << bid;
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, PosRow(31), 9)), U8([&] { CString t; t.Format(u"%.2f", (bid - 2000.00) * 100); return t; }()));
    }
}

TEST_F(PanelTest, PositionRowsFollowOpensChangesAndClosesWithoutDoubling) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnPositionOpened(Position(11, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(12, u"XAUUSD", 2, 2, 2020.00));
    dlg->OnPositionOpened(Position(13, u"XAUUSD", 1, 0.5, 2005.00));
    ASSERT_EQ(Rows(CDlgIndent::ID_CHICANG), 3);
    // Newest first, with the session's figures.
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 1, 11), S("13"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 3, 11), S("11"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(11), 1), S("Buy"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(12), 1), S("Sell"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(11), 4), S("2010.50"));  // a buy closes at the bid
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(12), 4), S("2010.80"));  // a sell at the ask
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(11), 9), S("1050.00"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(12), 9), S("1840.00"));

    // The same position handed over again (a list after its add) replaces its row.
    dlg->OnPositionOpened(Position(12, u"XAUUSD", 2, 2, 2020.00));
    EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 3);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 1, 11), S("12")) << "the replaced row comes back on top";
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 2, 11), S("13"));

    // A close in the middle leaves the others reachable by their ids.
    dlg->OnPositionClosed(Position(12, u"XAUUSD", 2, 2, 2020.00));
    EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 2);
    EXPECT_EQ(PosRow(12), -1);
    _st_Data2_Pos changed = Position(11, u"XAUUSD", 1, 1, 2000.00);
    changed.StopLoss = 1990.00;
    dlg->OnPositionUpdated(changed, 0);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(11), 5), S("1990.00"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(13), 5), S(""));
    EXPECT_EQ(panel->GetTabCaption(CDlgIndent::TAB_POSITIONS), S("Open Positions(2)"));
    // The summary beside the list: one row per product and side, then the total.
    panel->SelectChiCangTab();
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    panel->RefreshSummaryIfDue();
    ASSERT_EQ(Rows(CDlgIndent::ID_CHICANG_SUM), 2);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, 1, 1), S("Buy"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, 1, 2), S("1.50"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, 1, 3), S("2001.67"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, 2, 0), S("Total"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, 2, 4), Cell(CDlgIndent::ID_CHICANG_SUM, 1, 4));
}

TEST_F(PanelTest, AQuoteRewritesOnlyTheCellsOfItsProductThatChanged) {
    Quote("101", 2010.50, 2010.80);
    Quote("204", 1.10000, 1.10010);
    Quote("202", 150.000, 150.020);
    Quote("203", 161.000, 161.030);
    dlg->OnPositionOpened(Position(21, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(22, u"XAUUSD", 2, 1, 2030.00));
    dlg->OnPositionOpened(Position(23, u"EURUSD", 1, 1, 1.09000));
    dlg->OnPositionOpened(Position(24, u"EURJPY", 1, 1, 160.000));  // profit converts through USDJPY
    panel->TakeRedrawCount();
    const CString eurClose = Cell(CDlgIndent::ID_CHICANG, PosRow(23), 4);

    Quote("101", 2011.00, 2011.30);
    // Two rows, close price and profit each, once the burst is handled.
    platform::PumpPending();
    EXPECT_EQ(panel->TakeRedrawCount(), 4);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(21), 4), S("2011.00"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(22), 4), S("2011.30"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(23), 4), eurClose);
    CColorManager* cm = CColorManager::GetInstance();
    // A buy above its open and a sell below its open both gain.
    EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_CHICANG)->GetItemFgColour(PosRow(21), 4), cm->GetColor(172));
    EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_CHICANG)->GetItemFgColour(PosRow(22), 4), cm->GetColor(172));
    // The same prices again change nothing.
    Quote("101", 2011.00, 2011.30);
    platform::PumpPending();
    EXPECT_EQ(panel->TakeRedrawCount(), 0);

    // USDJPY moves the EURJPY row's profit, not its close price.
    const CString jpyClose = Cell(CDlgIndent::ID_CHICANG, PosRow(24), 4);
    const CString jpyProfit = Cell(CDlgIndent::ID_CHICANG, PosRow(24), 9);
    Quote("202", 140.000, 140.020);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(24), 4), jpyClose);
    EXPECT_NE(Cell(CDlgIndent::ID_CHICANG, PosRow(24), 9), jpyProfit);
    CString expected;
    expected.Format(u"%.2f", store->FindPositionRow(u"24")->Profit);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(24), 9), expected);
}

// The rows a quote marks are found through what the panel keeps per product; positions, orders
// and summary rows that come, go or move afterwards are still the ones a later quote writes.
TEST_F(PanelTest, AQuoteReachesRowsThatCameWentOrMovedSinceTheLastQuote) {
    std::list<KVZ3_DATA_SYMBOL> page = {
        Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100),
        Symbol(2, "202", "USDJPY", u"USD", u"JPY", 3, 100000),
        Symbol(3, "203", "EURJPY", u"EUR", u"JPY", 3, 100000),
        Symbol(4, "204", "EURUSD", u"EUR", u"USD", 5, 100000),
    };
    page.front().PipsRatio = 1;  // a point of gold is 0.01: an order 20 points off is near
    dlg->StoreSymbolPage(page, 0);
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    Quote("101", 2010.50, 2010.80);
    Quote("204", 1.10000, 1.10010);
    Quote("202", 150.000, 150.020);
    Quote("203", 161.000, 161.030);
    dlg->OnPositionOpened(Position(41, u"XAUUSD", 1, 1, 2000.00));
    platform::PumpPending();
    Quote("101", 2011.00, 2011.30);
    Quote("202", 150.100, 150.120);
    auto gold = [&](double bid) {
        CString close, profit;
        close.Format(u"%.2f", bid);
        profit.Format(u"%.2f", (bid - 2000.00) * 100);
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, PosRow(41), 4)), U8(close)) << bid;
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, PosRow(41), 9)), U8(profit)) << bid;
        const int sum = panel->FindRow(CDlgIndent::ID_CHICANG_SUM, 0, S("XAUUSD"));
        ASSERT_GT(sum, 0);
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG_SUM, sum, 4)), U8(profit)) << "the summary row, " << bid;
    };
    gold(2011.00);

    // Rows above it push the gold row down; the summary gains rows; a converting row joins USDJPY.
    dlg->OnPositionOpened(Position(42, u"EURUSD", 1, 1, 1.09000));
    dlg->OnPositionOpened(Position(44, u"EURJPY", 1, 1, 160.000));
    platform::PumpPending();
    panel->RefreshSummaryIfDue();
    const CString euroClose = Cell(CDlgIndent::ID_CHICANG, PosRow(42), 4);
    Quote("101", 2012.00, 2012.30);
    gold(2012.00);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(42), 4), euroClose) << "another product's row is not the gold one";
    const CString yenProfit = Cell(CDlgIndent::ID_CHICANG, PosRow(44), 9);
    Quote("202", 140.000, 140.020);
    CString expected;
    expected.Format(u"%.2f", store->FindPositionRow(u"44")->Profit);
    EXPECT_NE(Cell(CDlgIndent::ID_CHICANG, PosRow(44), 9), yenProfit);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(44), 9), expected) << "a row converting through a product quoted before it came";

    // A pending order of the product placed after its quotes takes the proximity colour.
    const COLORREF plain = CColorManager::GetInstance()->GetColor(98);
    const COLORREF orange = 0x0A80DD;
    dlg->OnOrderAdded(Order(45, u"XAUUSD", 1, 2, 2012.40));  // a buy waits on the ask
    CtrlDll::CGridCtrl2* orders = panel->GetGrid(CDlgIndent::ID_GUADAN);
    Quote("101", 2011.00, 2011.30);
    EXPECT_EQ(orders->GetItemFgColour(panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("45")), 4), plain);
    Quote("101", 2012.00, 2012.30);
    EXPECT_EQ(orders->GetItemFgColour(panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("45")), 4), orange);

    // The rows above it go: the gold row moves up and still follows.
    dlg->OnPositionClosed(Position(42, u"EURUSD", 1, 1, 1.09000));
    dlg->OnPositionClosed(Position(44, u"EURJPY", 1, 1, 160.000));
    platform::PumpPending();
    panel->RefreshSummaryIfDue();
    ASSERT_EQ(PosRow(41), 1);
    Quote("101", 2013.00, 2013.30);
    gold(2013.00);

    // With the summary folded away (not rebuilt), a row above moves the gold row alone.
    panel->ToggleSummary();
    ASSERT_FALSE(panel->IsSummaryExpanded());
    dlg->OnPositionOpened(Position(47, u"EURUSD", 1, 1, 1.09000));
    ASSERT_EQ(PosRow(41), 2);
    Quote("101", 2014.00, 2014.30);
    EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, PosRow(41), 4)), "2014.00");
    EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, PosRow(41), 9)), "1400.00");
}

// A quote paints the cells and account figures it changed and nothing else: marks drawn over the
// windows' images stay where nothing changed and are painted over where something did.
// A stop set later needs a wider column: everything right of it moves, so the whole list, titles
// and other rows included, is painted again (no half-moved rows over each other).
TEST_F(PanelTest, AStopThatWidensItsColumnRepaintsTheWholeList) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnPositionOpened(Position(41, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(42, u"XAUUSD", 1, 1, 2001.00));
    panel->SelectChiCangTab();
    platform::PumpPending();
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_CHICANG);
    grid->UpdateWindow();
    const int before = grid->GetColumnWidth(6);
    CRect title, other;
    ASSERT_TRUE(grid->GetCellRect(0, 9, &title));
    ASSERT_TRUE(grid->GetCellRect(PosRow(42), 9, &other));
    constexpr COLORREF kMark = RGB(1, 2, 3);
    {
        CClientDC dc(grid);
        for (const CRect& r : {title, other}) dc.FillSolidRect(r.left + 1, r.top + 1, 3, 3, kMark);
    }
    _st_Data2_Pos changed = Position(41, u"XAUUSD", 1, 1, 2000.00);
    changed.TakeProfit = 123456.75;
    dlg->OnPositionUpdated(changed, 0);
    ASSERT_GT(grid->GetColumnWidth(6), before) << "the take-profit column widened";
    platform::PumpPending();
    grid->UpdateWindow();
    CClientDC dc(grid);
    EXPECT_NE(dc.GetPixel(title.left + 2, title.top + 2), kMark) << "the title right of the widened column";
    EXPECT_NE(dc.GetPixel(other.left + 2, other.top + 2), kMark) << "another row's cell right of it";
}

TEST_F(PanelTest, AQuotePaintsOnlyTheCellsAndFiguresItChanged) {
    Quote("101", 2010.50, 2010.80);
    Quote("204", 1.10000, 1.10010);
    dlg->OnPositionOpened(Position(31, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(32, u"EURUSD", 1, 1, 1.09000));
    panel->SelectChiCangTab();
    platform::PumpPending();
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_CHICANG);
    grid->UpdateWindow();
    panel->UpdateWindow();

    constexpr COLORREF kMark = RGB(1, 2, 3);
    struct Mark {
        CWnd* wnd;
        CRect area;
        bool repainted;
        const char* what;
    };
    CRect gold, euro, name;
    ASSERT_TRUE(grid->GetCellRect(PosRow(31), 4, &gold));
    ASSERT_TRUE(grid->GetCellRect(PosRow(32), 4, &euro));
    ASSERT_TRUE(grid->GetCellRect(PosRow(31), 0, &name));
    const Mark marks[] = {
        {grid, gold, true, "gold close price"},
        {grid, euro, false, "euro close price"},
        {grid, name, false, "gold name"},
        {panel.get(), panel->AccountFigureRect(2), true, "equity"},
        {panel.get(), panel->AccountFigureRect(1), false, "balance"},
        {panel.get(), panel->AccountLabelRect(2), false, "equity label"},
    };
    for (const Mark& m : marks) {
        CClientDC dc(m.wnd);
        dc.FillSolidRect(m.area.left + 1, m.area.top + 1, 3, 3, kMark);
        ASSERT_EQ(dc.GetPixel(m.area.left + 2, m.area.top + 2), kMark) << m.what;
    }
    Quote("101", 2015.00, 2015.30);
    panel->PaintPending();
    for (const Mark& m : marks) {
        CClientDC dc(m.wnd);
        EXPECT_EQ(dc.GetPixel(m.area.left + 2, m.area.top + 2) != kMark, m.repainted) << m.what;
    }
}

// Quotes write the rows in sight at once; a row out of sight is written when it comes into sight
// or is read. Scrolled into view it shows the latest figure, and a copy of the list has every
// row's current figures.
TEST_F(PanelTest, RowsOutOfSightShowTheLatestFiguresWhenTheyComeIntoSight) {
    Quote("101", 2010.50, 2010.80);
    // Lots of 0.1 to 2.0: each row's profit text is its own.
    for (std::uint32_t id = 100; id < 120; ++id) dlg->OnPositionOpened(Position(id, u"XAUUSD", 1, 0.1 * (id - 99), 2000.00));
    panel->SelectChiCangTab();
    platform::PumpPending();
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_CHICANG);
    grid->UpdateWindow();
    const int newest = PosRow(119), oldest = PosRow(100);
    ASSERT_TRUE(grid->IsCellVisible(newest, 9));
    ASSERT_FALSE(grid->IsCellVisible(oldest, 9)) << "the oldest position sits below the panel's edge";

    Quote("101", 2015.00, 2015.30);
    panel->PaintPending();
    EXPECT_FALSE(grid->IsRowStale(newest)) << "a row in sight is written for the burst's repaint";
    EXPECT_TRUE(grid->IsRowStale(oldest)) << "a row out of sight waits";

    // The wheel brings the oldest row into sight: it is drawn with the quote's figures.
    platform::TextWatch watch;
    const HWND h = grid->GetSafeHwnd();
    for (int i = 0; i < 10; ++i) platform::testinput::SendWheel(h, -120, CPoint(60, 60));
    platform::PumpPending();
    grid->UpdateWindow();
    ASSERT_TRUE(grid->IsCellVisible(oldest, 9));
    const std::vector<platform::DrawnLine> lines = watch.Take();
    auto drawn = [&](const char16_t* text) {
        return std::any_of(lines.begin(), lines.end(), [&](const platform::DrawnLine& l) { return l.text == text; });
    };
    EXPECT_TRUE(drawn(u"150.00")) << "the oldest row's profit at 2015.00";
    EXPECT_TRUE(drawn(u"2015.00"));
    EXPECT_FALSE(drawn(u"105.00")) << "its profit before the quote";

    // Now the newest row is out of sight; a copy of the whole list reads its latest figures.
    ASSERT_FALSE(grid->IsCellVisible(newest, 9));
    Quote("101", 2020.50, 2020.80);
    panel->PaintPending();
    EXPECT_TRUE(grid->IsRowStale(newest));
    grid->SelectAllCells();
    const std::string copied = grid->CopyTextFromGrid();
    EXPECT_NE(copied.find("4100.00"), std::string::npos) << "the newest row's profit at 2020.50";
    EXPECT_EQ(copied.find("3000.00"), std::string::npos) << "its profit before the quote";
    EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, newest, 4)), "2020.50");
}

// The pending orders' price cells: the arrow shows where the order waits (a buy limit and a sell
// stop below the market), white on the black skin and grey on the white one.
TEST_F(PanelTest, PendingOrderPriceCellsPointWhereTheOrderWaits) {
    Quote("101", 2010.50, 2010.80);
    const struct {
        std::uint32_t id;
        int dir, type;
        bool up;
    } orders[] = {{51, 1, 2, false}, {52, 2, 4, false}, {53, 2, 2, true}, {54, 1, 4, true}};
    for (const auto& o : orders) dlg->OnOrderAdded(Order(o.id, u"XAUUSD", o.dir, o.type, 2000.00));
    auto pixel = [](CBitmap* b, int x, int y) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(b);
        const COLORREF c = dc.GetPixel(x, y);
        dc.SelectObject(old);
        return c;
    };
    const int savedTheme = CUserUsageHabit::GetInstance()->m_nTheme;
    for (int theme : {0, 1}) {
        CUserUsageHabit::GetInstance()->m_nTheme = theme;
        panel->ApplySkin();
        const COLORREF ink = theme == 0 ? 0xFFFFFF : 0x505050;
        for (const auto& o : orders) {
            const int row = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S(std::to_string(o.id).c_str()));
            ASSERT_GT(row, 0);
            CBitmap* b = panel->GetGrid(CDlgIndent::ID_GUADAN)->GetCell(row, 4)->GetInlinePicture();
            ASSERT_TRUE(b && b->GetSafeHandle()) << o.id;
            // The bar is at the top of an arrow up and at the bottom of an arrow down.
            EXPECT_EQ(pixel(b, 2, 1), o.up ? ink : 0xFF00FFu) << o.id << " theme " << theme;
            EXPECT_EQ(pixel(b, 2, 10), o.up ? 0xFF00FFu : ink) << o.id << " theme " << theme;
        }
    }
    CUserUsageHabit::GetInstance()->m_nTheme = savedTheme;
    panel->ApplySkin();
}

TEST_F(PanelTest, PendingOrdersDealsProfitAndSettlement) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnOrderAdded(Order(31, u"XAUUSD", 1, 2, 1990.00));
    dlg->OnOrderAdded(Order(32, u"XAUUSD", 2, 4, 2000.00));
    ASSERT_EQ(Rows(CDlgIndent::ID_GUADAN), 2);
    const int row31 = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("31"));
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, row31, 3), S("Limit"));
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, row31, 4), S("1990.00"));
    KVZ3_DATA_ORDER moved = Order(31, u"XAUUSD", 1, 2, 1995.50);
    dlg->OnOrderUpdated(moved);
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("31")), 4), S("1995.50"));
    dlg->OnOrderCancelled(32, Order(32, u"XAUUSD", 2, 4, 2000.00), 0);
    EXPECT_EQ(Rows(CDlgIndent::ID_GUADAN), 1);
    EXPECT_EQ(panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("32")), -1);

    // An opening and a closing deal: both are today's deals, the closing one is today's profit.
    KVZ3_DATA_DEAL open = Deal(41, 77, 1, 1, 2000.00, 0);
    KVZ3_DATA_DEAL close = Deal(42, 77, 8, 1, 2010.00, 1000.00);
    close.OpenPrice = 2000.00;
    close.OpenTime = open.Time;
    store->AddOrUpdateDeal(&open);
    dlg->OnDealAdded(open, 0, 0);
    store->AddOrUpdateDeal(&close);
    dlg->OnDealAdded(close, 0, 0);
    EXPECT_EQ(Rows(CDlgIndent::ID_TODAYDEAL), 2);
    ASSERT_EQ(Rows(CDlgIndent::ID_TODAYWIN), 1);
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYDEAL, panel->FindRow(CDlgIndent::ID_TODAYDEAL, 0, S("41")), 4), S("Open"));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYDEAL, panel->FindRow(CDlgIndent::ID_TODAYDEAL, 0, S("42")), 4), S("Close"));
    // The closing deal of a buy position reads as a sell.
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYDEAL, panel->FindRow(CDlgIndent::ID_TODAYDEAL, 0, S("42")), 5), S("Sell"));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN, 1, 3), S("2000.00")) << "the open price the closing deal carries";
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN, 1, 4), S("2010.00"));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN, 1, 7), S("1000.00"));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN, 1, 9), S("77"));
    // The profit summary ends with its total.
    const int sumRows = Rows(CDlgIndent::ID_TODAYWIN_SUM);
    ASSERT_EQ(sumRows, 2);
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN_SUM, 2, 0), S("Total"));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN_SUM, 2, 5), S("1000.00"));
    // An event line goes on top of the real-time list and into the status line.
    CTradeEventItem item;
    item.m_nTime = 1700000300;
    item.m_strTitle = u"Close";
    item.m_strLine = u"XAUUSD #77 closed";
    dlg->AddEventLine(item);
    EXPECT_EQ(Rows(CDlgIndent::ID_REALINFO), 1);
    EXPECT_EQ(Cell(CDlgIndent::ID_REALINFO, 1, 2), S("XAUUSD #77 closed"));
    EXPECT_EQ(panel->GetLastEventText(), S("  XAUUSD #77 closed"));

    // The day's settlement empties deals and profit; orders and events stay.
    hooksP.OnSettlement();
    EXPECT_EQ(Rows(CDlgIndent::ID_TODAYDEAL), 0);
    EXPECT_EQ(Rows(CDlgIndent::ID_TODAYWIN), 0);
    EXPECT_EQ(Rows(CDlgIndent::ID_TODAYWIN_SUM), 0);
    EXPECT_EQ(Rows(CDlgIndent::ID_GUADAN), 1);
    EXPECT_EQ(Rows(CDlgIndent::ID_REALINFO), 1);
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYDEAL, 0, 0), S("Execution ID")) << "the header row stays";
}

TEST_F(PanelTest, AccountFiguresFromTheStoreAndOfflineDashes) {
    struct Case {
        double balance, net, margin;
        const char* equity;
        const char* freeMargin;
        const char* used;
        const char* level;
    } cases[] = {
        {1000, -12.5, 200, "987.50", "787.50", "200.00", "493.75%"},
        {1000, 0, 0, "1000.00", "1000.00", "0.00", "---"},
        {5000, 250.255, 1000, "5250.26", "4250.26", "1000.00", "525.03%"},
    };
    for (const Case& c : cases) {
        store->m_Account.Balance = c.balance;
        store->m_Account.Margin = c.margin;
        store->m_dTotals[0] = c.net;
        panel->RefreshAccountRow();
        SCOPED_TRACE(c.balance);
        EXPECT_EQ(panel->GetAccountValue(2), S(c.equity));
        EXPECT_EQ(panel->GetAccountValue(5), S(c.freeMargin));
        EXPECT_EQ(panel->GetAccountValue(7), S(c.level));
    }
    // Without the trade server every figure but the account reads "---".
    CState::GetInstance()->m_nTradeNetState = 0;
    panel->RefreshAccountRow();
    EXPECT_EQ(panel->GetAccountValue(1), S("---"));
    EXPECT_EQ(panel->GetAccountValue(2), S("---"));
    EXPECT_FALSE(panel->GetAccountValue(0).IsEmpty());
    // An account with nothing at risk never sounds the margin warning.
    CDlgIndent::ResetMarginWarning();
    store->m_Account.Balance = 0;
    store->m_Account.Margin = 0;
    store->m_dTotals[0] = 0;
    panel->UpdateAccountRow();
    EXPECT_FALSE(CDlgIndent::MarginWarned());
}

// The margin warning sounds once each time the served stop-out level reaches the equity, with no
// margin in use as well, and whether or not the figures are shown; without a level it is silent.
TEST_F(PanelTest, TheMarginWarningSoundsWhenTheStopOutReachesTheEquityWithNoMarginUsed) {
    std::vector<std::string> played;
    CDlgIndent::s_soundPlayer = [&](int kind, const CString& file) {
        EXPECT_EQ(kind, 4);
        played.push_back(U8(file));
    };
    // The store's notices reach the panel as in the program.
    const TradeServices saved = GetTradeServices();
    TradeServices posting = saved;
    posting.postMessage = [](TradeWnd w, UINT msg, WPARAM wp, LPARAM lp) {
        return ::PostMessageW(static_cast<HWND>(w), msg, wp, lp) != FALSE;
    };
    SetTradeServices(posting);
    CDlgIndent::ResetMarginWarning();
    store->m_dTotals[0] = 0;
    struct Case {
        double balance, margin, stopOut;
        int tradeState;
        std::size_t sounded;  // warnings so far
    } cases[] = {
        {1000, 0, 0, 3, 0},       // no level served
        {1000, 0, 1000, 3, 1},    // the level reached with nothing held
        {1000, 0, 1100, 3, 1},    // still under it: once
        {1000, 0, 999.99, 3, 1},  // back over the level
        {1000, 0, 1200, 3, 2},    // and under it again
        {1000, 250, 300, 3, 2},   // margin in use, equity over the level
        {200, 250, 300, 3, 3},    // and under it
        {1000, 0, 100, 0, 3},     // offline, over the level
        {1000, 0, 1500, 0, 4},    // offline, under it: it sounds though the figures are dashes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "balance " << c.balance << " margin " << c.margin << " stop-out " << c.stopOut
                                        << " state " << c.tradeState);
        CState::GetInstance()->m_nTradeNetState = c.tradeState;
        KVZ3_ACCOUNT_INFO account = store->m_Account;
        account.Balance = c.balance;
        account.Margin = c.margin;
        account.StopOut = c.stopOut;
        dlg->OnAccountCmd(account, false);  // the gateway's account update
        platform::PumpPending();
        EXPECT_EQ(played.size(), c.sounded);
        EXPECT_EQ(CDlgIndent::MarginWarned(), c.stopOut > 0 && c.stopOut >= c.balance);
    }
    EXPECT_EQ(played, std::vector<std::string>(played.size(), "margin_warn.wav"));
    CDlgIndent::s_soundPlayer = nullptr;
    CDlgIndent::ResetMarginWarning();
    SetTradeServices(saved);
}

TEST_F(PanelTest, EachTabShowsItsListsAndButtons) {
    struct Case {
        int tab;
        UINT shown;
        bool positionsSummary, profitSummary;
    } cases[] = {
        {CDlgIndent::TAB_POSITIONS, CDlgIndent::ID_CHICANG, true, false},
        {CDlgIndent::TAB_ORDERS, CDlgIndent::ID_GUADAN, false, false},
        {CDlgIndent::TAB_DEALS, CDlgIndent::ID_TODAYDEAL, false, false},
        {CDlgIndent::TAB_PROFIT, CDlgIndent::ID_TODAYWIN, false, true},
        {CDlgIndent::TAB_EVENTS, CDlgIndent::ID_REALINFO, false, false},
    };
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    for (const Case& c : cases) {
        panel->SelectTab(c.tab);
        SCOPED_TRACE(c.tab);
        for (UINT id : {CDlgIndent::ID_CHICANG, CDlgIndent::ID_GUADAN, CDlgIndent::ID_TODAYDEAL, CDlgIndent::ID_TODAYWIN,
                        CDlgIndent::ID_REALINFO})
            EXPECT_EQ(panel->GetGrid(id)->IsWindowVisible() != FALSE, id == c.shown) << id;
        EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible() != FALSE, c.positionsSummary);
        EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_TODAYWIN_SUM)->IsWindowVisible() != FALSE, c.profitSummary);
    }
    // Collapsed, no summary is shown even on its tab.
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    panel->ToggleSummary();
    EXPECT_FALSE(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    panel->ToggleSummary();
    EXPECT_TRUE(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    // A click on a tab selects it.
    const CRect tab = panel->GetTabRect(CDlgIndent::TAB_EVENTS);
    panel->OnMouseMove(0, tab.CenterPoint());
    panel->OnLButtonUp(0, tab.CenterPoint());
    EXPECT_EQ(panel->GetCurTab(), CDlgIndent::TAB_EVENTS);
}

// The summary's state is the account's, kept across restarts: each start is a new configuration
// read from disk, and the panel is built before the login names the account, as in the program.
TEST_F(PanelTest, AnAccountsSummaryStateSurvivesARestart) {
    const CString savedDir = GetAppDir();
    TempDir home;
    platform::SetAppDirOverride(CString(home.path().string() + "/"));
    auto start = [&](const char16_t* account) {
        CConfig::ReleaseInstance();
        auto p = std::make_unique<CDlgIndent>(store.get());
        EXPECT_TRUE(p->Create(nullptr));
        EXPECT_TRUE(p->IsSummaryExpanded()) << "no account yet: the summary opens";
        CConfig::GetInstance()->SetLoginInfo(account, CString(), 0);
        p->OnDataUpdate(36, 1);  // the account's trade settings are loaded
        return p;
    };
    auto exit = [](std::unique_ptr<CDlgIndent>& p) {
        CConfig::GetInstance()->Save();
        p.reset();
    };
    auto p = start(u"acc1");
    EXPECT_TRUE(p->IsSummaryExpanded()) << "a first start opens it";
    p->ToggleSummary();
    exit(p);
    p = start(u"acc1");
    EXPECT_FALSE(p->IsSummaryExpanded()) << "closed before the exit, closed after the start";
    EXPECT_FALSE(p->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    // Another account keeps its own state.
    CConfig::GetInstance()->SetLoginInfo(u"acc2", CString(), 0);
    p->OnDataUpdate(36, 1);
    EXPECT_TRUE(p->IsSummaryExpanded());
    CConfig::GetInstance()->SetLoginInfo(u"acc1", CString(), 0);
    p->OnDataUpdate(36, 1);
    EXPECT_FALSE(p->IsSummaryExpanded());
    p->ToggleSummary();
    exit(p);
    p = start(u"acc1");
    EXPECT_TRUE(p->IsSummaryExpanded()) << "opened before the exit, open after the start";
    exit(p);
    CConfig::ReleaseInstance();
    platform::SetAppDirOverride(savedDir);
}

// The account column's eye and go-front buttons are pictures: the eye of the theme, crossed out
// on the white theme while the figures are hidden (a click hides them), the deposit picture on
// the go-front button when the server names none.
TEST_F(PanelTest, TheAccountColumnsButtonsShowTheirPictures) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int theme = habit->m_nTheme;
    const int hidden = habit->ReadInt(u"IndentInfo", u"AccountHide", 0);
    if (hidden) panel->ToggleAccountHidden();
    auto* eye = dynamic_cast<CPngButtonEx*>(panel->AccountEyeButton());
    auto* front = dynamic_cast<CPngButtonEx*>(panel->GoFrontButton());
    ASSERT_TRUE(eye && front);
    auto render = [](CWnd* w) {
        platform::WindowImage img;
        EXPECT_TRUE(platform::RenderWindow(w->GetSafeHwnd(), img));
        return img.pixels;
    };
    auto click = [&] {
        CRect rc;
        eye->GetClientRect(&rc);
        platform::testinput::SendMouse(eye->GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                       rc.CenterPoint());
        platform::testinput::SendClick(eye->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    habit->m_nTheme = 1;
    panel->OnDataUpdate(DU_USER_HABIT, 0);
    ASSERT_TRUE(eye->IsWindowVisible());
    CString caption;
    eye->GetWindowText(caption);
    EXPECT_TRUE(caption.IsEmpty());
    EXPECT_TRUE(eye->m_image.IsValid());
    EXPECT_EQ(eye->m_image.GetCount(), 4);
    EXPECT_TRUE(front->m_image.IsValid());
    EXPECT_EQ(front->m_image.GetCount(), 4);
    const auto shown = render(eye);
    click();
    EXPECT_TRUE(panel->IsAccountHidden());
    EXPECT_EQ(eye->m_image.GetCount(), 3) << "the crossed-out eye";
    EXPECT_NE(render(eye), shown);
    click();
    EXPECT_FALSE(panel->IsAccountHidden());
    EXPECT_EQ(eye->m_image.GetCount(), 4);
    // The black theme keeps its one eye picture whatever the state.
    habit->m_nTheme = 0;
    panel->OnDataUpdate(DU_USER_HABIT, 0);
    click();
    EXPECT_EQ(eye->m_image.GetCount(), 4);
    click();
    habit->m_nTheme = theme;
    panel->OnDataUpdate(DU_USER_HABIT, 0);
}

// At the main window's smallest width nothing in the tab-strip row overlaps: the tabs give way to
// the row's buttons in every language, on the positions and the orders tab; wide, they keep the
// widths of their captions.
TEST_F(PanelTest, AtTheSmallestWidthTheTabsLeaveRoomForTheButtons) {
    dlg->OnPositionOpened(Position(81, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnOrderAdded(Order(82, u"XAUUSD", 1, 2, 1990.00));
    store->m_TradeSetting.CloseMode = 2;  // the deviation button shows beside the close mode
    panel->OnDataUpdate(36, 0);
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    for (int lang : {0, 1, 2, 3}) {
        CTextRes::GetInstance()->SetLangType(lang);
        panel->OnDataUpdate(DU_LANGUAGE, 0);
        panel->MoveWindow(0, 0, 800, 220);
        for (int tab : {CDlgIndent::TAB_POSITIONS, CDlgIndent::TAB_ORDERS}) {
            panel->SelectTab(tab);
            int buttons = 0;
            for (UINT id : {5003u, 5004u, 5005u, 5006u}) {
                CWnd* b = panel->GetDlgItem(static_cast<int>(id));
                if (!b || !b->IsWindowVisible()) continue;
                ++buttons;
                CRect r;
                b->GetWindowRect(&r);
                panel->ScreenToClient(&r);
                for (int t = 0; t < CDlgIndent::kTabs; ++t) {
                    const CRect tabRect = panel->GetTabRect(t);
                    CRect both;
                    EXPECT_FALSE(both.IntersectRect(&r, &tabRect)) << "language " << lang << " tab " << t << " button " << id;
                    EXPECT_GT(panel->GetTabRect(t).Width(), 0);
                }
            }
            EXPECT_EQ(buttons, 2) << lang << " " << tab;
        }
        // The deviation setting is written whole, right of its button and inside the frame.
        panel->SelectTab(CDlgIndent::TAB_POSITIONS);
        CRect client, button;
        panel->GetClientRect(&client);
        panel->GetDlgItem(5006)->GetWindowRect(&button);
        panel->ScreenToClient(&button);
        const CRect value = panel->DeviationValueRect();
        EXPECT_LT(value.right, client.right) << lang;
        EXPECT_GE(value.left, button.right) << lang;
        CClientDC dc(panel.get());
        CFont font;
        font.CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
        CFont* oldFont = dc.SelectObject(&font);
        EXPECT_LE(dc.GetTextExtent(LANG_TEXT(13278)).cx, value.Width()) << lang;
        dc.SelectObject(oldFont);
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            panel->ApplySkin();
            panel->SelectTab(CDlgIndent::TAB_POSITIONS);
            platform::PumpPending();
            platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/narrow-" + std::to_string(lang) + (skin ? "-white" : "-black") + ".png");
        }
        CColorManager::GetInstance()->m_nSkin = 0;
        panel->ApplySkin();
        panel->MoveWindow(0, 0, 1600, 220);
        EXPECT_GE(panel->GetTabRect(0).Width(), 83) << lang;
        for (int t = 1; t < CDlgIndent::kTabs; ++t) EXPECT_EQ(panel->GetTabRect(t).left, panel->GetTabRect(t - 1).right);
    }
    store->m_TradeSetting.CloseMode = 0;
    CTextRes::GetInstance()->SetLangType(2);
}

TEST_F(PanelTest, RowActionsGoThroughTheSessionsGuards) {
    Quote("101", 2010.50, 2010.80);
    store->AddPosition(Position(51, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(51, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnOrderAdded(Order(52, u"XAUUSD", 1, 2, 1990.00));
    const int posRow = PosRow(51);
    const int orderRow = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("52"));
    EXPECT_EQ(panel->ChiCangMenuItems(posRow),
              (std::vector<UINT>{CDlgIndent::CMD_CLOSE, 0, CDlgIndent::CMD_SLTP, 0, CDlgIndent::CMD_BATCH_CLOSE}));
    EXPECT_EQ(panel->GuaDanMenuItems(orderRow), (std::vector<UINT>{CDlgIndent::CMD_MODIFY, CDlgIndent::CMD_CANCEL}));
    EXPECT_TRUE(panel->ChiCangMenuItems(0).empty()) << "the header has no menu";

    // A click on the close price opens the close window, on the stops the stop-loss window.
    panel->OnChiCangClick(posRow, 4);
    panel->OnChiCangClick(posRow, 5);
    // Double-click close mode: a single click on the price opens nothing.
    store->m_TradeSetting.CloseMode = 2;
    panel->OnChiCangClick(posRow, 4);
    store->m_TradeSetting.CloseMode = 0;
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"close 51", "stop 51"}));
    // The menu's batch close takes the row's product and side.
    panel->GetGrid(CDlgIndent::ID_CHICANG)->SetFocusCell(posRow, 0);
    panel->OnMenuCommand(CDlgIndent::CMD_BATCH_CLOSE);
    EXPECT_EQ(windows.opened.back(), "batch XAUUSD buy");

    // Modify opens the order window; cancel asks first and sends only on OK.
    panel->GetGrid(CDlgIndent::ID_GUADAN)->SetFocusCell(orderRow, 0);
    panel->OnMenuCommand(CDlgIndent::CMD_MODIFY);
    EXPECT_EQ(windows.opened.back(), "modify 52");
    windows.answer = IDCANCEL;
    panel->OnMenuCommand(CDlgIndent::CMD_CANCEL);
    EXPECT_EQ(link->Count("CancelOrder"), 0);
    windows.answer = IDOK;
    panel->OnGuaDanDblClick(orderRow, 1);
    EXPECT_EQ(link->Count("CancelOrder 52"), 1);
    // A double-click on the price cell cancels nothing.
    panel->OnGuaDanDblClick(orderRow, 4);
    EXPECT_EQ(link->Count("CancelOrder"), 1);
    // The buttons without a selected order explain how to choose one.
    panel->GetGrid(CDlgIndent::ID_GUADAN)->SetFocusCell(-1, -1);
    panel->GetGrid(CDlgIndent::ID_GUADAN)->ResetSelectedRange();
    windows.messages.clear();
    panel->OnCancelButton();
    ASSERT_EQ(windows.messages.size(), 1u);
    EXPECT_EQ(windows.messages[0], LANG_TEXT(11545));
}

// The Modify and Cancel buttons on a selected order, clicked: a product whose record lets no
// trade is refused with its own text (no icon); one outside its trading period with the hours'
// text (exclamation), Modify by the open check and Cancel by the close check, so a close-only
// product may be cancelled but not modified; a tradable one opens or cancels.
TEST_F(PanelTest, TheModifyAndCancelButtonsTellWhyAnOrdersProductIsRefused) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnOrderAdded(Order(81, u"XAUUSD", 1, 2, 1990.00));
    panel->SelectGuaDanTab();
    const int row = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("81"));
    ASSERT_GT(row, 0);
    constexpr UINT kOpens = 0;  // no message: the window opens, or the cancel is asked and sent
    struct Case {
        const char* what;
        int enable, status, type;
        std::int64_t start;  // the contract's first day (type 2)
        UINT modifyText, cancelText;
    } cases[] = {
        {"tradable", 1, 1, 0, 0, kOpens, kOpens},
        {"not tradable", 1, 0, 0, 0, 11553, 11553},
        {"reference quote only", 1, 2, 0, 0, 11553, 11553},
        {"its group forbids it", 0, 1, 0, 0, 11553, 11553},
        {"close only", 1, 3, 0, 0, 8029, kOpens},
        {"a contract not begun", 1, 1, 2, 4102444800, 8029, 8029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVZ3_DATA_SYMBOL sym = Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100);
        sym.Enable = static_cast<std::uint8_t>(c.enable);
        sym.TradeStatus = static_cast<std::uint8_t>(c.status);
        sym.SymbolType = static_cast<std::uint8_t>(c.type);
        sym.StartTime = c.start;
        std::list<KVZ3_DATA_SYMBOL> page = {sym};
        dlg->StoreSymbolPage(page, 0);
        for (const UINT id : {5003u, 5004u}) {
            const bool modify = id == 5003;
            panel->GetGrid(CDlgIndent::ID_GUADAN)->SetFocusCell(row, 0);
            windows.messages.clear();
            windows.types.clear();
            windows.opened.clear();
            windows.answer = IDOK;
            const int cancelled = link->Count("CancelOrder 81");
            CWnd* button = panel->GetDlgItem(static_cast<int>(id));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->IsWindowVisible());
            CRect rc;
            button->GetClientRect(&rc);
            platform::testinput::SendClick(button->GetSafeHwnd(), rc.CenterPoint());
            ASSERT_TRUE(platform::PumpUntil([&] { return !windows.messages.empty() || !windows.opened.empty(); }, kEventWaitMs))
                << (modify ? "modify" : "cancel");
            const UINT text = modify ? c.modifyText : c.cancelText;
            if (text == kOpens) {
                if (modify) {
                    EXPECT_TRUE(windows.messages.empty());
                    EXPECT_EQ(windows.opened, std::vector<std::string>{"modify 81"});
                } else {
                    ASSERT_EQ(windows.messages.size(), 1u);
                    EXPECT_EQ(windows.messages[0], LANG_TEXT(10437)) << "the cancel question";
                    EXPECT_EQ(link->Count("CancelOrder 81"), cancelled + 1);
                }
                continue;
            }
            ASSERT_EQ(windows.messages.size(), 1u) << (modify ? "modify" : "cancel");
            EXPECT_EQ(windows.messages[0], LANG_TEXT(text)) << (modify ? "modify" : "cancel");
            EXPECT_EQ(windows.types[0], text == 11553 ? 0u : 48u);
            EXPECT_TRUE(windows.opened.empty());
            EXPECT_EQ(link->Count("CancelOrder 81"), cancelled);
        }
    }
}

// A right click on a pending order checks its product before offering the menu: a product with
// no trading symbol offers nothing, a switched-off symbol tells the hours' text, a product that may
// not be closed now its trade-status text; a tradable one gets the menu. A double click (cancel)
// on an order of a product without a trading symbol says the product cannot be traded.
TEST_F(PanelTest, APendingOrdersRightClickChecksItsProductBeforeTheMenu) {
    using namespace platform::testinput;
    Quote("101", 2010.50, 2010.80);
    dlg->OnOrderAdded(Order(91, u"XAUUSD", 1, 2, 1990.00));
    dlg->OnOrderAdded(Order(92, u"XAGUSD", 1, 2, 24.00));
    panel->SelectGuaDanTab();
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_GUADAN);
    const int row = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("91"));
    const int orphan = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("92"));
    ASSERT_GT(row, 0);
    ASSERT_GT(orphan, 0);
    int menus = 0;
    platform::SetPopupMenuHook([&](HMENU) {
        ++menus;
        return 0u;
    });
    const auto rightClick = [&](int at) {
        CRect r;
        ASSERT_TRUE(grid->GetCellRect(at, 1, &r));
        SendMouse(grid->GetSafeHwnd(), Mouse::Press, Button::Right, r.CenterPoint(), MK_RBUTTON);
        SendMouse(grid->GetSafeHwnd(), Mouse::Release, Button::Right, r.CenterPoint(), 0);
        platform::PumpPending();
    };
    struct Case {
        const char* what;
        int enable, status;
        UINT text;  // 0: the menu
    } cases[] = {
        {"tradable", 1, 1, 0},
        {"its symbol switched off", 0, 1, 8705},
        {"a reference quote, not to be closed", 1, 2, 10734},
        {"close only", 1, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVZ3_DATA_SYMBOL sym = Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100);
        sym.TradeStatus = static_cast<std::uint8_t>(c.status);
        std::list<KVZ3_DATA_SYMBOL> page = {sym};
        dlg->StoreSymbolPage(page, 0);
        // A page with the flag off takes the symbol away (as the silver order's below); the stored
        // record is switched off where it is.
        const TradeProductEntry* entry = store->FindSymbolEntry("XAUUSD");
        ASSERT_TRUE(entry && entry->symbol);
        const_cast<KVZ3_DATA_SYMBOL*>(entry->symbol)->Enable = static_cast<std::uint8_t>(c.enable);
        menus = 0;
        windows.messages.clear();
        windows.captions.clear();
        windows.types.clear();
        rightClick(row);
        if (c.text == 0) {
            EXPECT_EQ(menus, 1);
            EXPECT_TRUE(windows.messages.empty());
            continue;
        }
        EXPECT_EQ(menus, 0) << "no menu after the refusal";
        ASSERT_EQ(windows.messages.size(), 1u);
        EXPECT_EQ(windows.messages[0], LANG_TEXT(c.text));
        EXPECT_EQ(windows.captions[0], LANG_TEXT(10441));
        EXPECT_EQ(windows.types[0], 48u);
    }
    // The silver order's product has no trading symbol: no menu and no message.
    menus = 0;
    windows.messages.clear();
    rightClick(orphan);
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(windows.messages.empty());
    platform::SetPopupMenuHook(nullptr);
    // Its cancel, by a double click, is refused: the product cannot be traded.
    windows.answer = IDOK;
    CRect r;
    ASSERT_TRUE(grid->GetCellRect(orphan, 1, &r));
    SendDoubleClick(grid->GetSafeHwnd(), r.CenterPoint());
    ASSERT_TRUE(platform::PumpUntil([&] { return !windows.messages.empty(); }, kEventWaitMs));
    EXPECT_EQ(windows.messages[0], LANG_TEXT(11553));
    EXPECT_EQ(link->Count("CancelOrder 92"), 0);
}

// A click on a close-only position's close price while it may not be closed (a contract not begun)
// tells the close-only text under the hours' caption; the same refusal on its stop-loss cell has
// the panel's own caption.
TEST_F(PanelTest, AClosePriceClickOnAClosedCloseOnlyProductHasTheHoursCaption) {
    using namespace platform::testinput;
    Quote("101", 2010.50, 2010.80);
    store->AddPosition(Position(95, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(95, u"XAUUSD", 1, 1, 2000.00));
    KVZ3_DATA_SYMBOL sym = Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100);
    sym.TradeStatus = 3;
    sym.SymbolType = 2;
    sym.StartTime = 4102444800;
    std::list<KVZ3_DATA_SYMBOL> page = {sym};
    dlg->StoreSymbolPage(page, 0);
    const int row = PosRow(95);
    ASSERT_GT(row, 0);
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_CHICANG);
    for (const int col : {4, 5}) {
        SCOPED_TRACE(col);
        windows.messages.clear();
        windows.captions.clear();
        windows.opened.clear();
        CRect r;
        ASSERT_TRUE(grid->GetCellRect(row, col, &r));
        SendClick(grid->GetSafeHwnd(), r.CenterPoint());
        ASSERT_TRUE(platform::PumpUntil([&] { return !windows.messages.empty(); }, kEventWaitMs));
        EXPECT_EQ(windows.messages[0], LANG_TEXT(10390));
        EXPECT_EQ(windows.captions[0], LANG_TEXT(col == 4 ? 8029 : 10441));
        EXPECT_TRUE(windows.opened.empty());
    }
}

// A click on a pending order's price, stop-loss or take-profit cell opens it for a change, as the
// panel's own hint says; a click elsewhere in the row does not.
TEST_F(PanelTest, AClickOnAPendingOrdersPriceOrStopsOpensItsChange) {
    Quote("101", 2010.50, 2010.80);
    KVZ3_DATA_ORDER o = Order(61, u"XAUUSD", 1, 2, 1990.00);
    o.StopLoss = 1985.00;
    dlg->OnOrderAdded(o);
    panel->SelectGuaDanTab();
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_GUADAN);
    const int row = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("61"));
    ASSERT_GT(row, 0);
    auto click = [&](int col) {
        CRect r;
        ASSERT_TRUE(grid->GetCellRect(row, col, &r)) << col;
        platform::testinput::SendClick(grid->GetSafeHwnd(), r.CenterPoint());
        platform::PumpUntil([&] { return false; }, 30);
    };
    for (int col : {4, 5, 6}) {
        windows.opened.clear();
        click(col);
        ASSERT_TRUE(platform::PumpUntil([&] { return !windows.opened.empty(); }, kEventWaitMs)) << col;
        EXPECT_EQ(windows.opened.back(), "modify 61") << col;
    }
    windows.opened.clear();
    click(1);
    click(9);
    EXPECT_TRUE(windows.opened.empty()) << "the side and the id are no way to a change";
    // The grid's cell button in the id column cancels after the question.
    windows.answer = IDOK;
    panel->OnGuaDanCellButton(row, 5);
    EXPECT_EQ(link->Count("CancelOrder"), 0);
    panel->OnGuaDanCellButton(row, 9);
    EXPECT_EQ(link->Count("CancelOrder 61"), 1);
}

// Stops set in points show their points; the duration follows the order's expiry byte.
TEST_F(PanelTest, PendingStopsInPointsAndTheDuration) {
    KVZ3_DATA_ORDER daily = Order(71, u"XAUUSD", 1, 2, 1990.00);
    daily.Flag = 1;
    daily.PointsFlag = 1;
    daily.StopLoss = 1985.00;
    daily.StopLossPoints = 500;
    daily.TakeProfit = 1995.00;  // points 0: shown as 1
    KVZ3_DATA_ORDER weekly = Order(72, u"XAUUSD", 2, 4, 1980.00);
    weekly.Flag = 2;
    weekly.CancelTime = 1700500000;
    weekly.StopLoss = 1990.5;
    weekly.TakeProfit = 0.0005;  // nothing
    dlg->OnOrderAdded(daily);
    dlg->OnOrderAdded(weekly);
    const int r71 = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("71"));
    const int r72 = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("72"));
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, r71, 5), u"500");
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, r71, 6), u"1");
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, r71, 7), LANG_TEXT(8416));
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, r72, 5), u"1990.50");
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, r72, 6), u"");
    EXPECT_EQ(Cell(CDlgIndent::ID_GUADAN, r72, 7), LANG_TEXT(8432)) << "a cancel time is no daily expiry";
}

// A new display time zone rewrites the times of every list and rebuilds the events.
TEST_F(PanelTest, ATimeZoneChangeRewritesThePanelsTimes) {
    const int savedZone = CurrentUserTimeZone();
    Quote("101", 2010.50, 2010.80);
    store->AddPosition(Position(81, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(81, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnOrderAdded(Order(82, u"XAUUSD", 1, 2, 1990.00));
    const KVZ3_DATA_DEAL open = Deal(83, 81, 1, 1, 2000.00, 0);
    KVZ3_DATA_DEAL close = Deal(84, 81, 8, 2, 2005.00, 500);
    close.OpenPrice = open.Price;
    close.OpenTime = open.Time;
    for (const KVZ3_DATA_DEAL& d : {open, close}) {
        store->m_dealList.push_back(new KVZ3_DATA_DEAL(d));
        panel->UpdateDealList(d);
        panel->UpdateTodayWinDeal(d);
    }
    // An event of the order: the events list holds it (through the session window or here).
    const KVZ3_DATA_ORDER eventOrder = Order(82, u"XAUUSD", 1, 2, 1990.00);
    CTradeEventText::GetInstance()->AddOrderInfo(&eventOrder);
    platform::PumpUntil([] { return false; }, 30);
    if (Rows(CDlgIndent::ID_REALINFO) == 0)
        for (const CTradeEventItem& item : CTradeEventText::GetInstance()->GetInfoList()) panel->AddRealInfoRow(item);
    const std::list<CTradeEventItem> events = CTradeEventText::GetInstance()->GetInfoList();
    ASSERT_FALSE(events.empty());
    const int zone = savedZone == 3 ? 4 : 3;
    SetUserTimeZone(zone);
    const int pos = PosRow(81), order = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("82"));
    const int deal = panel->FindRow(CDlgIndent::ID_TODAYDEAL, 0, S("84"));
    const int win = panel->FindRow(CDlgIndent::ID_TODAYWIN, 8, S("84"));
    ASSERT_TRUE(platform::PumpUntil([&] { return Cell(CDlgIndent::ID_GUADAN, order, 8) == FormatUserTime(1700000100); }, kEventWaitMs))
        << platform::Utf16ToUtf8(Cell(CDlgIndent::ID_GUADAN, order, 8).view());
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, pos, 10), FormatUserTime(1700000081));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYDEAL, deal, 9), FormatUserTime(close.Time));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN, win, 10), FormatUserTime(open.Time));
    EXPECT_EQ(Cell(CDlgIndent::ID_TODAYWIN, win, 11), FormatUserTime(close.Time));
    EXPECT_EQ(Cell(CDlgIndent::ID_REALINFO, 1, 0), FormatUserTime(events.back().m_nTime));
    EXPECT_EQ(Rows(CDlgIndent::ID_REALINFO), static_cast<int>(events.size())) << "rebuilt, not doubled";
    SetUserTimeZone(savedZone);
    platform::PumpUntil([&] { return Cell(CDlgIndent::ID_GUADAN, order, 8) == FormatUserTime(1700000100); }, kEventWaitMs);
}

// The account's trade settings, once loaded, apply the close mode and the default deviation; the
// last position's close folds the summary away.
TEST_F(PanelTest, LoadedSettingsApplyTheTradeModeAndNoPositionsFoldTheSummary) {
    panel->OnDeviationButton();
    ASSERT_FALSE(panel->IsDeviationDefault());
    store->m_TradeSetting.CloseMode = 1;
    // What the store sends once the session has loaded the account's settings.
    panel->SendMessage(WM_DATA_UPDATE, DU_TRADE_CHANGED, 1);
    EXPECT_TRUE(panel->IsDeviationDefault());
    EXPECT_EQ(panel->GetCloseMode(), 1);
    store->m_TradeSetting.CloseMode = 0;
    panel->SendMessage(WM_DATA_UPDATE, DU_TRADE_CHANGED, 0);

    Quote("101", 2010.50, 2010.80);
    store->AddPosition(Position(91, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(91, u"XAUUSD", 1, 1, 2000.00));
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    ASSERT_TRUE(panel->IsSummaryExpanded());
    panel->UpdateEmptyState();
    EXPECT_TRUE(panel->IsSummaryExpanded()) << "a position is listed";
    ASSERT_TRUE(panel->RemoveChiCangList(u"91"));
    EXPECT_FALSE(panel->IsSummaryExpanded());
    EXPECT_FALSE(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->IsWindowVisible());
    panel->ToggleSummary();  // put the user's choice back
}

// The close-mode button runs the disclaimer itself: a person ticks "don't show again" and accepts,
// or declines; only the acceptance moves the mode on and keeps the tick.
TEST_F(PanelTest, TheDisclaimerItselfAcceptsOrDeclines) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int savedNoShow = habit->m_bFxsmNoShowAgain;
    habit->m_bFxsmNoShowAgain = 0;
    store->m_TradeSetting.CloseMode = 0;
    CDlgIndent::s_disclaimer = [this] {
        CDlgTradeMZSM dlg(panel.get());
        return static_cast<int>(dlg.DoModal());
    };
    auto clickIn = [](CWnd& w) {
        CRect r;
        w.GetClientRect(&r);
        platform::testinput::SendMouse(w.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                       r.CenterPoint());
        platform::testinput::SendClick(w.GetSafeHwnd(), r.CenterPoint());
    };
    bool drawn = false;
    // Declined: the box ticked but nothing kept.
    DialogShowHook<CDlgTradeMZSM>::Set([&](CDlgTradeMZSM& d) {
        clickIn(d.m_checkNoShow);
        clickIn(d.m_btnDisagree);
    });
    panel->SendMessage(CDlgIndent::kMsgCloseMode, 0, 0);
    EXPECT_EQ(panel->GetCloseMode(), 0);
    EXPECT_EQ(habit->m_bFxsmNoShowAgain, 0);
    // Accepted with the box ticked: the mode moves on and the disclaimer is waived from now on.
    DialogShowHook<CDlgTradeMZSM>::Set([&](CDlgTradeMZSM& d) {
        drawn = d.HasBackground();
        platform::WindowImage image;
        if (platform::RenderWindow(d.GetSafeHwnd(), image)) {
            const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
            const std::string folder = std::string(dir ? dir : "artefacts") + "/tradepanel";
            std::filesystem::create_directories(folder);
            platform::RenderWindowToPng(d.GetSafeHwnd(), folder + "/trade-disclaimer.png");
        }
        clickIn(d.m_checkNoShow);
        clickIn(d.m_btnAccept);
    });
    panel->SendMessage(CDlgIndent::kMsgCloseMode, 0, 0);
    EXPECT_EQ(panel->GetCloseMode(), 2);
    EXPECT_EQ(habit->m_bFxsmNoShowAgain, 1);
    EXPECT_TRUE(drawn) << "the skin's background picture";
    DialogShowHook<CDlgTradeMZSM>::Set(nullptr);
    CDlgIndent::s_disclaimer = nullptr;
    habit->m_bFxsmNoShowAgain = savedNoShow;
    habit->SaveFxsmNoShowAgain();
    store->m_TradeSetting.CloseMode = 0;
}

// The disclaimer's "don't show again" box reads on the dialog's ground in both skins (its dark
// face hid the dark text on the white one).
TEST_F(PanelTest, TheDisclaimersBoxReadsInBothSkins) {
    const auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        int ink = -1;
        DialogShowHook<CDlgTradeMZSM>::Set([&](CDlgTradeMZSM& d) {
            platform::WindowImage box;
            EXPECT_TRUE(platform::RenderWindow(d.m_checkNoShow.GetSafeHwnd(), box));
            const int ground = luma(box.Pixel(2, 2));
            ink = 0;
            for (int y = 0; y < box.height; ++y)
                for (int x = 0; x < box.width - 30; ++x) ink += std::abs(luma(box.Pixel(x, y)) - ground) > 90;  // the text, not the box picture
            // The buttons' rounded corners show the dialog's ground, as the box does.
            for (CPngButtonEx* b : {&d.m_btnAccept, &d.m_btnDisagree}) {
                platform::WindowImage face;
                EXPECT_TRUE(platform::RenderWindow(b->GetSafeHwnd(), face));
                EXPECT_EQ(face.Pixel(0, 0), box.Pixel(2, 2)) << "a button's corner, skin " << skin;
            }
            d.EndDialog(IDCANCEL);
        });
        CDlgTradeMZSM dlg(panel.get());
        dlg.DoModal();
        EXPECT_GT(ink, 20) << "skin " << skin;
    }
    DialogShowHook<CDlgTradeMZSM>::Set(nullptr);
    CColorManager::GetInstance()->m_nSkin = 0;
}

// The event list holds as many lines as the event store, newest on top.
TEST_F(PanelTest, EventListKeepsTheNewestPastItsBound) {
    const int bound = static_cast<int>(CTradeEventText::kMaxItems);
    CTradeEventItem item;
    item.m_nTime = 1767607200;
    item.m_byKind = TEK_MARKET_OPEN;
    item.m_strTitle = u"Market Open";
    for (int i = 0; i < bound + 5; ++i) {
        item.m_strLine.Format(u"line %d", i);
        panel->AddRealInfoRow(item);
    }
    EXPECT_EQ(Rows(CDlgIndent::ID_REALINFO), bound);
    CString top, bottom;
    top.Format(u"line %d", bound + 4);
    bottom.Format(u"line %d", 5);
    EXPECT_EQ(Cell(CDlgIndent::ID_REALINFO, 1, 2), top);
    EXPECT_EQ(Cell(CDlgIndent::ID_REALINFO, bound, 2), bottom);
}

TEST_F(PanelTest, ClearingKeepsHeadersAndARefillRestoresEveryList) {
    Quote("101", 2010.50, 2010.80);
    dlg->OnPositionOpened(Position(61, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnOrderAdded(Order(62, u"XAUUSD", 1, 2, 1990.00));
    panel->ClearPanel();
    EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 0);
    EXPECT_EQ(Rows(CDlgIndent::ID_GUADAN), 0);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 0, 11), S("Position ID"));
    EXPECT_TRUE(panel->GetLastEventText().IsEmpty());
    panel->RefillFromStore();
    EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 1);
    EXPECT_EQ(Rows(CDlgIndent::ID_GUADAN), 1);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 1, 4), S("2010.50"));
    // A language change rewrites headers and cells.
    CTextRes::GetInstance()->SetLangType(0);
    panel->ResetGridHeaders();
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 0, 11), LANG_TEXT(9914));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, 1, 1), LANG_TEXT(9106));
    EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 1);
}

TEST_F(PanelTest, AccountSummaryWindowShowsTheSameFigures) {
    store->m_Account.Balance = 1000;
    store->m_Account.Margin = 200;
    store->m_dTotals[0] = -12.5;
    store->m_Group.Currency = u"USD";
    CDlgAccount summary(store.get());
    summary.ShowCentred(nullptr);
    ASSERT_TRUE(summary.GetSafeHwnd());
    EXPECT_TRUE(summary.IsWindowVisible());
    EXPECT_EQ(summary.GetCell(1, 1), S("USD"));
    EXPECT_EQ(summary.GetCell(1, 3), S("1000.00"));
    EXPECT_EQ(summary.GetCell(2, 1), S("987.50"));
    EXPECT_EQ(summary.GetCell(2, 3), S("200.00"));
    EXPECT_EQ(summary.GetCell(3, 3), S("787.50"));
    EXPECT_EQ(summary.GetCell(4, 1), S("-12.50"));
    EXPECT_EQ(summary.GetCell(4, 3), S("493.75%"));
    EXPECT_EQ(summary.GetCellColour(4, 1), CColorManager::GetInstance()->GetColor(173)) << "a loss in the fall colour";
    EXPECT_EQ(summary.GetCell(1, 0), LANG_TEXT(12650));
    // An account notice refreshes it; offline the values read "---" but the account stays.
    CState::GetInstance()->m_nTradeNetState = 1;
    summary.SendMessage(WM_DATA_UPDATE, DU_TRADE_ACCOUNT, 0);
    EXPECT_EQ(summary.GetCell(1, 3), S("---"));
    EXPECT_FALSE(summary.GetCell(0, 1).IsEmpty());
    // Enter does not close it; Esc hides it.
    summary.OnCancel();
    EXPECT_FALSE(summary.IsWindowVisible());
}

// The account summary window follows a skin switch made while it exists, shown or not: its table
// takes the new skin's ground and texts as the window does.
TEST_F(PanelTest, AccountSummaryWindowFollowsASkinSwitch) {
    CColorManager* cm = CColorManager::GetInstance();
    CDlgAccount summary(store.get());
    summary.ShowCentred(nullptr);
    ASSERT_TRUE(summary.GetSafeHwnd());
    for (int skin : {1, 0, 1}) {
        SCOPED_TRACE(skin);
        cm->m_nSkin = skin;
        CConfig::GetInstance()->NotifySettingsChanged();
        platform::PumpPending();
        const COLORREF ground = cm->GetColor(140);
        EXPECT_EQ(summary.GetCellBackColour(1, 0), ground);
        EXPECT_EQ(summary.GetCellBackColour(1, 3), ground);
        EXPECT_EQ(summary.GetCellColour(1, 0), cm->GetColor(142)) << "a label";
        EXPECT_EQ(summary.GetCellColour(1, 1), cm->GetColor(141)) << "a figure";
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(summary.GetSafeHwnd(), image));
        EXPECT_EQ(image.Pixel(20, 60), ground) << "the table stands on the window's ground";
        if (skin == 0) summary.OnCancel();  // hidden, it still follows
    }
}

// The catalogue writes an ampersand for labels that read mnemonic marks ("Net Floating P&&L"); the
// summary's table draws its cells as they are, so each label reads as a label shows it, in every
// language and after a switch.
TEST_F(PanelTest, AccountSummaryLabelsReadAsALabelShowsThem) {
    CTextRes* texts = CTextRes::GetInstance();
    texts->SetLangType(0);
    CDlgAccount summary(store.get());
    summary.ShowCentred(nullptr);
    ASSERT_TRUE(summary.GetSafeHwnd());
    for (int lang : {2, 3, 1, 0}) {
        SCOPED_TRACE(lang);
        texts->SetLangType(lang);
        CLangPublic::GetInstance()->Notify(DU_LANGUAGE, 0);  // as a language chosen from the menu tells the windows
        platform::PumpPending();
        platform::TextWatch watch;
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(summary.GetSafeHwnd(), image));
        std::vector<std::string> drawn;
        for (const platform::DrawnLine& l : watch.Take()) drawn.push_back(platform::Utf16ToUtf8(l.text));
        for (const std::string& t : drawn) EXPECT_EQ(t.find("&&"), std::string::npos) << t;
        std::string want = platform::Utf16ToUtf8(LANG_TEXT(8673).view());
        for (std::size_t at; (at = want.find("&&")) != std::string::npos;) want.erase(at, 1);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), want), drawn.end()) << want;
    }
}

// Stops and pending prices within 20 points of the market are orange; a point is the product's
// last digit times its point ratio, and the colour follows the quotes both ways.
TEST_F(PanelTest, StopsAndPendingPricesNearTheMarketAreOrange) {
    std::list<KVZ3_DATA_SYMBOL> page = {Symbol(1, "101", "XAUUSD", u"XAU", u"USD", 2, 100),
                                        Symbol(4, "204", "EURUSD", u"EUR", u"USD", 5, 100000)};
    page.front().PipsRatio = 1;
    page.back().PipsRatio = 10;
    dlg->StoreSymbolPage(page, 0);
    const COLORREF plain = CColorManager::GetInstance()->GetColor(98);
    const COLORREF orange = 0x0A80DD;
    Quote("101", 2010.50, 2010.80);
    // A buy closes at the bid, 2010.50: a stop 20 points (0.20) away is near, 21 points is not.
    _st_Data2_Pos near = Position(81, u"XAUUSD", 1, 1, 2000.00);
    near.StopLoss = 2010.30;
    near.TakeProfit = 2010.71;
    dlg->OnPositionOpened(near);
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_CHICANG);
    const int row = PosRow(81);
    ASSERT_GT(row, 0);
    EXPECT_EQ(grid->GetItemFgColour(row, 5), orange);
    EXPECT_EQ(grid->GetItemFgColour(row, 6), plain);
    // The bid rises 0.02: the stop-loss leaves the zone, the take-profit enters it.
    Quote("101", 2010.52, 2010.82);
    EXPECT_EQ(grid->GetItemFgColour(row, 5), plain);
    EXPECT_EQ(grid->GetItemFgColour(row, 6), orange);
    // A ratio of 10 on five digits: a point is 0.0001, so 0.0020 is near and 0.0021 is not.
    Quote("204", 1.10000, 1.10010);
    dlg->OnOrderAdded(Order(82, u"EURUSD", 1, 2, 1.10210));  // a buy waits on the ask: 20 points
    dlg->OnOrderAdded(Order(83, u"EURUSD", 2, 2, 1.09790));  // a sell on the bid: 21 points
    Quote("204", 1.10000, 1.10010);
    CtrlDll::CGridCtrl2* orders = panel->GetGrid(CDlgIndent::ID_GUADAN);
    const int r82 = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("82"));
    const int r83 = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("83"));
    EXPECT_EQ(orders->GetItemFgColour(r82, 4), orange);
    EXPECT_EQ(orders->GetItemFgColour(r83, 4), plain);
    Quote("204", 1.09990, 1.09995);
    EXPECT_EQ(orders->GetItemFgColour(panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("82")), 4), plain);
    EXPECT_EQ(orders->GetItemFgColour(panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("83")), 4), orange);
}

// The position summary's total row carries the lots of every position beside the profit.
TEST_F(PanelTest, TheSummaryTotalRowAddsTheLots) {
    Quote("101", 2010.50, 2010.80);
    Quote("204", 1.10000, 1.10010);
    dlg->OnPositionOpened(Position(91, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(92, u"XAUUSD", 2, 0.5, 2004.00));
    dlg->OnPositionOpened(Position(93, u"EURUSD", 2, 2.25, 1.10500));
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    platform::PumpPending();
    const int rows = Rows(CDlgIndent::ID_CHICANG_SUM);
    ASSERT_EQ(rows, 4);
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, rows, 0), S("Total"));
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, rows, 2), S("3.75"));
}

// The position summary puts a product's side on top when it comes (the side of the newest
// position first) and keeps it there while the side holds lots; the profit summary lists the
// sides in the order of their first close. Data rows are 26 px high, the positions' total 30.
TEST_F(PanelTest, SummaryRowsComeInTheOrderTheirSidesCameIn) {
    Quote("101", 2010.50, 2010.80);
    Quote("204", 1.10000, 1.10010);
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    const CString gold = store->DisplayName("XAUUSD"), euro = store->DisplayName("EURUSD");
    auto open = [&](std::uint32_t id, const char16_t* code, int dir, double price) {
        dlg->OnPositionOpened(Position(id, code, static_cast<std::uint8_t>(dir), 1, price));
        panel->RefreshSummaryIfDue();
        platform::PumpPending();
    };
    auto rows = [&](UINT grid) {
        std::vector<std::string> out;
        for (int r = 1; r <= Rows(grid); ++r) out.push_back(U8(Cell(grid, r, 0)) + " " + U8(Cell(grid, r, 1)));
        return out;
    };
    const std::string buy = U8(LANG_TEXT(9106)), sell = U8(LANG_TEXT(9110)), total = U8(LANG_TEXT(10603)) + " ";
    open(91, u"XAUUSD", 1, 2000.00);
    open(92, u"EURUSD", 2, 1.10500);
    open(93, u"XAUUSD", 2, 2004.00);
    const std::vector<std::string> want = {U8(gold) + " " + sell, U8(euro) + " " + sell, U8(gold) + " " + buy, total};
    EXPECT_EQ(rows(CDlgIndent::ID_CHICANG_SUM), want);
    open(94, u"XAUUSD", 1, 2001.00);
    EXPECT_EQ(rows(CDlgIndent::ID_CHICANG_SUM), want) << "a side already shown keeps its place";
    CtrlDll::CGridCtrl2* sum = panel->GetGrid(CDlgIndent::ID_CHICANG_SUM);
    for (int r = 1; r < sum->GetRowCount() - 1; ++r) EXPECT_EQ(sum->GetRowHeight(r), 26) << "row " << r;
    EXPECT_EQ(sum->GetRowHeight(sum->GetRowCount() - 1), 30) << "the total";

    // Gold's buy closed first, then the euro's sell: the profit summary keeps that order.
    KVZ3_DATA_DEAL first = Deal(601, 91, 8, 1, 2010.00, 10);
    KVZ3_DATA_DEAL second = Deal(602, 92, 8, 2, 1.10000, 5);
    second.Symbol = u"EURUSD";
    for (KVZ3_DATA_DEAL* d : {&first, &second}) {
        store->AddOrUpdateDeal(d);
        dlg->OnDealAdded(*d, 0, 0);
    }
    const std::vector<std::string> closes = {U8(gold) + " " + U8(LANG_TEXT(9002)), U8(euro) + " " + U8(LANG_TEXT(8998)), total};
    EXPECT_EQ(rows(CDlgIndent::ID_TODAYWIN_SUM), closes);
    CtrlDll::CGridCtrl2* wins = panel->GetGrid(CDlgIndent::ID_TODAYWIN_SUM);
    for (int r = 1; r < wins->GetRowCount(); ++r) EXPECT_EQ(wins->GetRowHeight(r), 26) << "row " << r;
}

// A realised profit is coloured as the figure shown: one that rounds to 0.00 is flat in today's
// profit list and in its summary, a cent either way rises or falls.
TEST_F(PanelTest, ARealisedProfitThatRoundsToNothingIsFlat) {
    CColorManager* cm = CColorManager::GetInstance();
    const COLORREF up = cm->GetColor(172), down = cm->GetColor(173), flat = cm->GetColor(174);
    const struct {
        double profit;
        COLORREF colour;
    } cases[] = {{0.004, flat}, {0.0005, flat}, {-0.004, flat}, {0.006, up}, {-0.006, down}, {0.0, flat}};
    std::uint32_t id = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profit);
        panel->ClearTradeLists();
        KVZ3_DATA_DEAL close = Deal(++id, 77, 8, 1, 2010.00, c.profit);
        store->AddOrUpdateDeal(&close);
        dlg->OnDealAdded(close, 0, 0);
        ASSERT_EQ(Rows(CDlgIndent::ID_TODAYWIN), 1);
        EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_TODAYWIN)->GetItemFgColour(1, 7), c.colour) << U8(Cell(CDlgIndent::ID_TODAYWIN, 1, 7));
        ASSERT_EQ(Rows(CDlgIndent::ID_TODAYWIN_SUM), 2);
        EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_TODAYWIN_SUM)->GetItemFgColour(1, 5), c.colour) << "the product's row";
        EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_TODAYWIN_SUM)->GetItemFgColour(2, 5), c.colour) << "the total";
    }
}

// The summary's total row is the account's net floating profit rounded to cents, coloured by the
// net itself, not the sum of the rounded sides: the sides can add up to a cent more, and a net
// just off 0 keeps its own colour where the rounded sides cancel or point the other way. Both
// the rebuilt summary and a quote's in-place update.
TEST_F(PanelTest, TheSummaryTotalIsTheRoundedNetInTheNetsColour) {
    CColorManager* cm = CColorManager::GetInstance();
    const COLORREF up = cm->GetColor(172), down = cm->GetColor(173);
    Quote("101", 2010.50, 2010.80);
    dlg->OnPositionOpened(Position(71, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(72, u"XAUUSD", 2, 1, 2020.00));
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    platform::PumpPending();
    ASSERT_EQ(Rows(CDlgIndent::ID_CHICANG_SUM), 3);
    const struct {
        const char* name;
        double buy, sell;  // the sides' amounts; the net is their sum
        const char* total;
        COLORREF colour;
    } cases[] = {
        {"sides a cent over the net", 10.005, 5.005, "15.01", up},  // the rounded sides make 15.02
        {"just above 0", 0.009, -0.006, "0.00", up},                 // the rounded sides cancel
        {"just below 0", 0.006, -0.009, nullptr, down},              // the rounded sides cancel; "%.2f" of -0
    };
    double bid = 2011.00;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A quote reprices the rows; the store's figures are then what the case holds.
        auto hold = [&] {
            ProductProfitRecord& rec = store->ProductInfoFor("XAUUSD");
            rec.buy.amount = c.buy;
            rec.sell.amount = c.sell;
            store->m_dTotals[0] = c.buy + c.sell;
        };
        auto check = [&](const char* how) {
            const int total = Rows(CDlgIndent::ID_CHICANG_SUM);
            ASSERT_EQ(Cell(CDlgIndent::ID_CHICANG_SUM, total, 0), S("Total")) << how;
            if (c.total) {
                EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG_SUM, total, 4)), c.total) << how;
            }
            EXPECT_EQ(panel->GetGrid(CDlgIndent::ID_CHICANG_SUM)->GetItemFgColour(total, 4), c.colour) << how;
        };
        Quote("101", bid, bid + 0.30);
        bid += 1.00;
        hold();
        check("in place");
        panel->UpdateProductSummary("XAUUSD");
        panel->RefreshSummaryIfDue();
        check("rebuilt");
    }
}

// The summary button's caption: one character under the other in Chinese, one turned line in
// English and Vietnamese, whole in every language (no stray marks from a half-drawn chevron).
TEST_F(PanelTest, TheSummaryCaptionRunsDownTheButtonInEveryLanguage) {
    dlg->OnPositionOpened(Position(95, u"XAUUSD", 1, 1, 2000.00));
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    for (int skin : {0, 1}) {
        for (int lang : {0, 2, 3}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            panel->ApplySkin();
            CLangPublic::GetInstance()->SetLang(lang);
            platform::PumpPending();
            CWnd* button = panel->SummaryButton();
            ASSERT_TRUE(button->IsWindowVisible());
            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(button->GetSafeHwnd(), image));
            // The extent of the caption's ink: text colour differs from the face's corner.
            const COLORREF face = image.Pixel(2, 2);
            int top = image.height, bottom = -1, left = image.width, right = -1;
            for (int y = 0; y < image.height; ++y)
                for (int x = 3; x < image.width - 3; ++x)
                    if (image.Pixel(x, y) != face && image.Pixel(x, y) != image.Pixel(0, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            const std::string tag = std::to_string(skin) + "-" + std::to_string(lang);
            ASSERT_GE(bottom, 0) << tag;
            // The strip follows the skin: a light face with dark text on the white skin, a dark
            // face with light text on the black one.
            const auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
            int ink = 0, inked = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    if (std::abs(luma(image.Pixel(x, y)) - luma(face)) > 100) {
                        ++inked;
                        ink += luma(image.Pixel(x, y));
                    }
            ASSERT_GT(inked, 10) << tag << ": the caption stands out from the face";
            if (skin == 1) {
                EXPECT_GT(luma(face), 180) << tag << ": a light strip";
                EXPECT_LT(ink / inked, 110) << tag << ": dark text";
            } else {
                EXPECT_LT(luma(face), 90) << tag << ": a dark strip";
                EXPECT_GT(ink / inked, 150) << tag << ": light text";
            }
            // A column of text clearly taller than wide, inside the button.
            EXPECT_GT(bottom - top, 3 * (right - left)) << tag;
            EXPECT_GT(top, 0) << tag;
            EXPECT_LT(bottom, image.height - 1) << tag;
            EXPECT_TRUE(platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/summary-caption-" + tag + ".png"));
        }
    }
    CLangPublic::GetInstance()->SetLang(2);
    platform::PumpPending();
}

// Every figure of the account row and of the account summary stands out from its background in
// both skins (the flat profit colour of the black skin vanished on the white one); the summary's
// equity label is "Equity" in English.
TEST_F(PanelTest, AccountFiguresReadableInBothSkins) {
    store->m_Account.Balance = 1000;
    store->m_Account.Margin = 200;
    store->m_Group.Currency = u"USD";
    CDlgAccount summary(store.get());
    summary.ShowCentred(nullptr);
    summary.ChangeLanguage();
    EXPECT_EQ(U8(summary.GetCell(2, 0)), "Equity");
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        panel->ApplySkin();
        summary.ChangeSkin();
        for (double net : {12.5, -12.5, 0.0}) {
            store->m_dTotals[0] = net;
            panel->RefreshAccountRow();
            summary.UpdateAccountInfo();
            const std::string tag = std::to_string(skin) + " " + std::to_string(net);
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_NE(summary.GetCellColour(r, c), summary.GetCellBackColour(r, c)) << tag << " cell " << r << "," << c;
            for (int i = 0; i < 8; ++i)
                EXPECT_NE(panel->GetAccountValueColour(i), panel->GetAccountBackColour(i)) << tag << " figure " << i;
        }
        std::string name = folder + "/account-summary-" + (skin ? "white" : "black") + ".png";
        EXPECT_TRUE(platform::RenderWindowToPng(summary.GetSafeHwnd(), name));
        EXPECT_TRUE(platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/account-row-" + (skin ? "white" : "black") + ".png"));
    }
}

// The panel's account labels read whole at their own size in every language: the column makes
// room for the longest (the Vietnamese stop-out label) and for the account's figure before the
// eye button; the figures come after the labels, the lists and the tabs after the column.
TEST_F(PanelTest, AccountLabelsReadWholeAtTheirSizeInEveryLanguage) {
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    CState::GetInstance()->m_nTradeNetState = 3;
    store->m_Group.Currency = u"USD";
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    const UINT labels[8] = {8653, 8657, 8661, 11561, 8677, 8669, 8673, 11565};
    for (const char16_t* login : {u"81234567", u"8123456789012"}) {
        for (int lang : {0, 1, 2, 3}) {
            const std::string tag = std::to_string(lang) + " " + U8(CString(login));
            store->m_strLoginAccount = login;
            panel->RefreshAccountRow();
            CLangPublic::GetInstance()->SetLang(lang);
            platform::PumpPending();
            const CRect column = panel->AccountColumnRect();
            CClientDC dc(panel.get());
            CFont* old = dc.SelectObject(&panel->AccountLabelFont());
            for (int i = 0; i < 8; ++i) {
                const CRect label = panel->AccountLabelRect(i), figure = panel->AccountFigureRect(i);
                EXPECT_LE(dc.GetTextExtent(LANG_TEXT(labels[i])).cx, label.Width()) << tag << " " << U8(LANG_TEXT(labels[i]));
                EXPECT_GE(figure.left, label.right) << tag << " " << i;
                EXPECT_GE(column.right - figure.left, 90) << tag << " " << i << ": room for the figure";
            }
            // The account's figure (login and currency) ends before the eye button.
            dc.SelectObject(&panel->AccountFigureFont());
            const CString account = panel->GetAccountValue(0);
            EXPECT_NE(account.Find(login), -1) << tag;
            EXPECT_LE(dc.GetTextExtent(account).cx, panel->AccountFigureRect(0).Width()) << tag << " " << U8(account);
            dc.SelectObject(old);
            CRect eye;
            panel->AccountEyeButton()->GetWindowRect(&eye);
            panel->ScreenToClient(&eye);
            EXPECT_LE(panel->AccountFigureRect(0).right, eye.left) << tag;
            EXPECT_LE(eye.right, column.right) << tag;
            CRect list;
            panel->GetGrid(CDlgIndent::ID_CHICANG)->GetWindowRect(&list);
            panel->ScreenToClient(&list);
            EXPECT_GE(list.left, column.right) << tag;
            EXPECT_GE(panel->GetTabRect(0).left, column.right) << tag << ": the tabs start after the column";
            if (lang >= 2) {
                EXPECT_TRUE(platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/account-column-" + std::to_string(lang) + "-" +
                                                                                  U8(CString(login)) + ".png"));
            }
        }
    }
    CLangPublic::GetInstance()->SetLang(2);
    platform::PumpPending();
}

// The account summary's labels read whole at the labels' own size (16-pixel Arial) and its figures
// at theirs in every language: the label columns take the longest label (the Vietnamese stop-out
// label) and the window widens around them, the grid inside it.
TEST_F(PanelTest, AccountSummaryLabelsReadWholeAtTheirSizeInEveryLanguage) {
    store->m_Account.Balance = 1234567.89;
    store->m_Account.Margin = 200;
    store->m_Account.StopOut = 1234.5;
    store->m_Group.Currency = u"USD";
    CState::GetInstance()->m_nTradeNetState = 3;
    CDlgAccount summary(store.get());
    summary.ShowCentred(nullptr);
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    std::map<int, int> widths;
    for (int lang : {0, 1, 2, 3}) {
        CLangPublic::GetInstance()->SetLang(lang);
        platform::PumpPending();
        summary.UpdateAccountInfo();
        const CtrlDll::CGridCtrl2& grid = summary.Grid();
        int columns = 0;
        for (int c = 0; c < 4; ++c) columns += grid.GetColumnWidth(c);
        CRect client, placed;
        summary.GetClientRect(&client);
        grid.GetWindowRect(&placed);
        EXPECT_LE(columns, placed.Width()) << lang << ": the grid shows every column";
        EXPECT_EQ(client.Width(), summary.WindowWidth()) << lang;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) {
                CGridCellBase* cell = grid.GetCell(r, c);
                ASSERT_TRUE(cell);
                const LOGFONT* font = cell->GetFont();
                ASSERT_TRUE(font);
                EXPECT_EQ(std::abs(font->lfHeight), c % 2 ? 14 : 16) << lang << " cell " << r << "," << c;
                EXPECT_LE(cell->GetTextExtent(cell->GetText()).cx, grid.GetColumnWidth(c))
                    << lang << " cell " << r << "," << c << " " << U8(CString(cell->GetText()));
            }
        widths[lang] = client.Width();
        if (lang < 2) continue;
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            summary.ChangeSkin();
            const std::string name = folder + "/account-summary-" + (lang == 2 ? "en-" : "vi-") + (skin ? "white" : "black") + ".png";
            EXPECT_TRUE(platform::RenderWindowToPng(summary.GetSafeHwnd(), name));
        }
    }
    EXPECT_EQ(widths[2], CDlgAccount::kWidth) << "English fits the usual width";
    EXPECT_GT(widths[3], CDlgAccount::kWidth) << "Vietnamese widens the window";
    CLangPublic::GetInstance()->SetLang(2);
    platform::PumpPending();
}

// The id cell's button, clicked with the mouse: on a pending order it cancels after the question
// (and only on OK), on a position it opens the close window; the rest of the cell does neither.
TEST_F(PanelTest, TheIdCellsButtonCancelsAnOrderOrClosesAPosition) {
    Quote("101", 2010.50, 2010.80);
    store->AddPosition(Position(97, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(97, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnOrderAdded(Order(98, u"XAUUSD", 1, 2, 1990.00));
    for (int skin : {1, 0}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        panel->ApplySkin();
        panel->SelectGuaDanTab();
        platform::PumpPending();
        CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_GUADAN);
        const int row = panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("98"));
        ASSERT_GT(row, 0);
        CRect button, cell;
        ASSERT_TRUE(grid->GetCellButtonRect(row, 9, &button));
        ASSERT_TRUE(grid->GetCellRect(row, 9, &cell));
        EXPECT_TRUE(cell.PtInRect(button.TopLeft()) && cell.PtInRect(CPoint(button.right - 1, button.bottom - 1)));
        // The picture is there: its middle differs from the row's background.
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(grid->GetSafeHwnd(), image));
        EXPECT_NE(image.Pixel(button.left + 1, button.top + 1), grid->GetItemBkColour(row, 9)) << skin;
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::RenderWindowToPng(grid->GetSafeHwnd(), folder + "/order-cell-button-" + (skin ? "white" : "black") + ".png"));
        // Beside the button the cell is only a cell.
        windows.messages.clear();
        platform::testinput::SendClick(grid->GetSafeHwnd(), CPoint(cell.left + 4, cell.CenterPoint().y));
        platform::PumpPending();
        EXPECT_TRUE(windows.messages.empty());
        windows.answer = IDCANCEL;
        platform::testinput::SendClick(grid->GetSafeHwnd(), button.CenterPoint());
        ASSERT_TRUE(platform::PumpUntil([&] { return !windows.messages.empty(); }, kEventWaitMs)) << skin;
        EXPECT_EQ(link->Count("CancelOrder"), 0) << "declined";
    }
    CtrlDll::CGridCtrl2* grid = panel->GetGrid(CDlgIndent::ID_GUADAN);
    CRect button;
    ASSERT_TRUE(grid->GetCellButtonRect(panel->FindRow(CDlgIndent::ID_GUADAN, 9, S("98")), 9, &button));
    windows.answer = IDOK;
    platform::testinput::SendClick(grid->GetSafeHwnd(), button.CenterPoint());
    ASSERT_TRUE(platform::PumpUntil([&] { return link->Count("CancelOrder 98") == 1; }, kEventWaitMs));

    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    platform::PumpPending();
    CtrlDll::CGridCtrl2* positions = panel->GetGrid(CDlgIndent::ID_CHICANG);
    ASSERT_TRUE(positions->GetCellButtonRect(PosRow(97), 11, &button));
    windows.opened.clear();
    platform::testinput::SendClick(positions->GetSafeHwnd(), button.CenterPoint());
    ASSERT_TRUE(platform::PumpUntil([&] { return !windows.opened.empty(); }, kEventWaitMs));
    EXPECT_EQ(windows.opened.back(), "close 97");
}

// Pictures of the panel for a person to look at: both skins, docked (with its title strip) and
// floating, with rows in every list.
TEST_F(PanelTest, PicturesInBothSkinsDockedAndFloating) {
    Quote("101", 2010.50, 2010.80);
    Quote("204", 1.10000, 1.10010);
    store->m_Account.Balance = 10000;
    dlg->OnPositionOpened(Position(71, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(72, u"EURUSD", 2, 2, 1.10500));
    dlg->OnOrderAdded(Order(73, u"XAUUSD", 1, 2, 1990.00));
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
    std::filesystem::create_directories(folder);
    for (int skin : {0, 1}) {
        for (int state : {PANE_DOCKED, PANE_FLOATING}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            panel->ApplySkin();
            panel->SetPaneState(state);
            platform::PumpPending();
            platform::WindowImage image;
            ASSERT_TRUE(platform::RenderWindow(panel->GetSafeHwnd(), image));
            // The account column and the tab strip are painted in the skin's colours.
            const int stripTop = state == PANE_DOCKED ? CDlgIndent::kTopStripHeight : 0;
            EXPECT_EQ(image.Pixel(1000, stripTop + 21), CColorManager::GetInstance()->GetColor(90)) << skin << state;
            EXPECT_EQ(panel->GetTopStrip()->IsWindowVisible() != FALSE, state == PANE_DOCKED);
            const std::string name = std::string(skin ? "white" : "black") + (state == PANE_DOCKED ? "-docked" : "-floating");
            EXPECT_TRUE(platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/" + name + ".png"));
        }
    }
}

// The close-mode button: faster modes only past the trade disclaimer (or with it waived), single
// click straight back to confirmation, and the positions list's tooltip following the mode.
TEST_F(PanelTest, TheCloseModeButtonCyclesPastTheDisclaimer) {
    // The trade settings file of an account of the test's own.
    TempDir home;
    const TradeServices savedServices = GetTradeServices();
    TradeServices s = savedServices;
    s.appDir = [&home] { return CString(home.path().string() + "/"); };
    s.account = [] { return CString(u"81234567"); };
    SetTradeServices(s);
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int savedNoShow = habit->m_bFxsmNoShowAgain;
    habit->m_bFxsmNoShowAgain = 0;
    store->m_TradeSetting.CloseMode = 0;
    panel->ApplyTradeMode();
    EXPECT_FALSE(panel->IsCloseModeTipActive()) << "confirmation needs no tip";
    int asked = 0;
    int answer = IDCANCEL;
    CDlgIndent::s_disclaimer = [&] {
        ++asked;
        return answer;
    };
    struct Step {
        int answer;
        int wantMode;
        int wantAsked;
    } steps[] = {
        {IDCANCEL, 0, 1},  // declined: nothing changes
        {IDOK, 2, 2},      // double click
        {IDOK, 1, 3},      // single click
        {IDOK, 0, 3},      // straight back, without asking
    };
    for (const Step& s : steps) {
        answer = s.answer;
        panel->SendMessage(CDlgIndent::kMsgCloseMode, 0, 0);
        EXPECT_EQ(panel->GetCloseMode(), s.wantMode) << "after answer " << s.answer;
        EXPECT_EQ(asked, s.wantAsked);
        EXPECT_EQ(panel->GetCloseModeTip(), CTextRes::GetInstance()->LoadStringW(s.wantMode == 0 ? 13270 : s.wantMode == 1 ? 13274 : 13346, 1));
        EXPECT_EQ(panel->IsCloseModeTipActive(), s.wantMode != 0);
    }
    // Waived with "don't show again": no question.
    habit->m_bFxsmNoShowAgain = 1;
    panel->SendMessage(CDlgIndent::kMsgCloseMode, 0, 0);
    EXPECT_EQ(panel->GetCloseMode(), 2);
    EXPECT_EQ(asked, 3);
    // The mode is saved with the trade settings: a fresh load reads it back.
    store->m_TradeSetting.CloseMode = 0;
    CDlgTradeSetting::LoadSettings(store.get());
    EXPECT_EQ(store->m_TradeSetting.CloseMode, 2);
    // The deviation button flips the default deviation; applying the trade mode restores it.
    panel->SendMessage(CDlgIndent::kMsgDeviation, 0, 0);
    EXPECT_FALSE(panel->IsDeviationDefault());
    panel->ApplyTradeMode();
    EXPECT_TRUE(panel->IsDeviationDefault());
    CDlgIndent::s_disclaimer = nullptr;
    habit->m_bFxsmNoShowAgain = savedNoShow;
    store->m_TradeSetting.CloseMode = 0;
    SetTradeServices(savedServices);
}

// The positions list's close-mode tip, under a real pointer: with a quick close mode the pointer
// resting on the list brings it after 0.1 s (and it stays up to 65.5 s), naming the mode in the
// language of the moment; the pointer leaving the list takes it away.
TEST_F(PanelTest, TheCloseModeTipComesAfterATenthOfASecondOverThePositions) {
    using namespace platform::testinput;
    const CToolTipCtrl& tip = panel->CloseModeTipWindow();
    ASSERT_TRUE(tip.GetSafeHwnd());
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 100);
    EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 100);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 65534);
    EXPECT_EQ(tip.GetMaxTipWidth(), 150);
    EXPECT_NE(tip.GetStyle() & TTS_CLOSE, 0u);
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    store->m_TradeSetting.CloseMode = 2;
    panel->SendMessage(WM_DATA_UPDATE, DU_TRADE_CHANGED, 0);  // the mode as stored
    ASSERT_TRUE(panel->IsCloseModeTipActive());
    CtrlDll::CGridCtrl2* g = panel->GetGrid(CDlgIndent::ID_CHICANG);
    CRect rc;
    g->GetClientRect(&rc);
    for (int lang : {3, 2}) {
        CLangPublic::GetInstance()->SetLang(lang);
        platform::PumpPending();
        EXPECT_EQ(panel->GetCloseModeTip(), CTextRes::GetInstance()->LoadStringW(13346, 1)) << lang;
        SendMouse(g->GetSafeHwnd(), Mouse::Move, Button::None, CPoint(rc.CenterPoint().x, rc.CenterPoint().y));
        SendMouse(g->GetSafeHwnd(), Mouse::Move, Button::None, CPoint(rc.CenterPoint().x + 3, rc.CenterPoint().y + 2));
        EXPECT_TRUE(platform::PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, kEventWaitMs)) << "the tip shows, language " << lang;
        SendLeave(g->GetSafeHwnd());
        EXPECT_TRUE(platform::PumpUntil([&] { return tip.IsWindowVisible() == FALSE; }, kEventWaitMs)) << "and goes with the pointer";
    }
    store->m_TradeSetting.CloseMode = 0;
    panel->SendMessage(WM_DATA_UPDATE, DU_TRADE_CHANGED, 0);
    EXPECT_FALSE(panel->IsCloseModeTipActive());
}

// The positions summary's scroll bar wears the skin of the moment: dark on the black skin, light
// on the white one, at the start and after each switch at run time (back to black included).
TEST_F(PanelTest, TheSummarysScrollBarFollowsASkinSwitch) {
    Quote("101", 2010.50, 2010.80);
    Quote("202", 150.100, 150.120);
    Quote("203", 160.100, 160.120);
    Quote("204", 1.10000, 1.10010);
    std::uint32_t id = 80;
    for (const char16_t* code : {u"XAUUSD", u"USDJPY", u"EURJPY", u"EURUSD"})
        for (int dir : {1, 2}) {
            const double open = code[0] == u'X' ? 2000.0 : code[3] == u'J' ? 150.0 : 1.1;
            store->AddPosition(Position(++id, code, dir, 1, open));
            dlg->OnPositionOpened(Position(id, code, dir, 1, open));
        }
    panel->MoveWindow(0, 0, 1400, 200);
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    platform::PumpPending();
    CtrlDll::CGridCtrl2* sum = panel->GetGrid(CDlgIndent::ID_CHICANG_SUM);
    ASSERT_EQ(Rows(CDlgIndent::ID_CHICANG_SUM), 9);
    CGridScrollBar* bar = sum->GetVScrollBar();
    ASSERT_TRUE(bar && bar->IsWindowVisible()) << "nine rows do not fit";
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    CColorManager* cm = CColorManager::GetInstance();
    int step = 0;
    for (int skin : {0, 1, 0}) {
        SCOPED_TRACE(std::to_string(step++) + (skin ? " white" : " black"));
        cm->m_nSkin = skin;
        panel->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        platform::PumpPending();
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(panel->GetSafeHwnd(), image));
        CRect at;
        bar->GetWindowRect(&at);
        panel->ScreenToClient(&at);
        const CRect thumb = bar->GetThumbRect() + at.TopLeft();
        ASSERT_FALSE(thumb.IsRectEmpty());
        const COLORREF track = image.Pixel(at.CenterPoint().x, thumb.bottom + (at.bottom - thumb.bottom) / 2);
        const COLORREF face = image.Pixel(thumb.CenterPoint().x, thumb.CenterPoint().y);
        const COLORREF edge = image.Pixel(thumb.left, thumb.CenterPoint().y);
        const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(dir ? dir : "artefacts") + "/trade-panel";
        std::filesystem::create_directories(folder);
        platform::RenderWindowToPng(panel->GetSafeHwnd(), folder + "/summary-scroll-" + std::to_string(step) + ".png");
        const COLORREF ground = cm->GetColor(94);
        if (skin == 0) {
            EXPECT_LT(luma(track), 80) << "a dark track on the black skin";
            EXPECT_LT(luma(face), 128) << "a grey thumb";
            EXPECT_GT(luma(face) - luma(track), 20) << "the thumb stands out from the track";
        } else {
            EXPECT_GT(luma(track), 180) << "a light track on the white skin";
        }
        EXPECT_LT(std::abs(luma(track) - luma(ground)), 60) << "the track sits with the list's ground";
        EXPECT_GT(std::abs(luma(edge) - luma(track)), 20) << "the thumb's outline sets it apart";
    }
}

// A click on the product column's header steps the name display mode; the names are rewritten.
TEST_F(PanelTest, AHeaderClickOnTheProductColumnStepsTheNameDisplayMode) {
    Quote("101", 2010.50, 2010.80);
    store->AddPosition(Position(61, u"XAUUSD", 1, 1, 2000.00));
    dlg->OnPositionOpened(Position(61, u"XAUUSD", 1, 1, 2000.00));
    const CString before = Cell(CDlgIndent::ID_CHICANG, PosRow(61), 0);
    CConfig* config = CConfig::GetInstance();
    const int saved = config->m_nDisplayMode;
    config->m_nDisplayMode = 0;
    struct Click {
        UINT grid;
        int col;
        int wantMode;
    } clicks[] = {
        {CDlgIndent::ID_CHICANG, 0, 2}, {CDlgIndent::ID_CHICANG, 1, 2},   // only the product column
        {CDlgIndent::ID_TODAYDEAL, 0, 2}, {CDlgIndent::ID_TODAYDEAL, 2, 0},  // deals name their product in column 2
        {CDlgIndent::ID_GUADAN, 0, 2}, {CDlgIndent::ID_TODAYWIN, 0, 0},
    };
    for (const Click& c : clicks) {
        GV_NOTIFY nm{};
        nm.hdr.hwndFrom = panel->GetGrid(c.grid)->GetSafeHwnd();
        nm.hdr.idFrom = c.grid;
        nm.hdr.code = static_cast<UINT>(GVN_CLICK);
        nm.iRow = 0;
        nm.iColumn = c.col;
        panel->SendMessage(WM_NOTIFY, c.grid, reinterpret_cast<LPARAM>(&nm));
        EXPECT_EQ(config->m_nDisplayMode, c.wantMode) << "grid " << c.grid << " column " << c.col;
    }
    EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 1) << "rewriting the names doubles no row";
    EXPECT_EQ(Cell(CDlgIndent::ID_CHICANG, PosRow(61), 0), before);
    config->m_nDisplayMode = saved;
}

// A language switch, a skin switch and a click on the product column's title write the rows
// again; the list keeps the row the user picked and the place it was scrolled to. Removing a
// pending order takes its list back to the top, where the newest are.
TEST_F(PanelTest, RewritingTheListsKeepsThePickedRowAndTheScroll) {
    using namespace platform::testinput;
    Quote("101", 2010.50, 2010.80);
    for (std::uint32_t id = 101; id <= 124; ++id) {
        store->AddPosition(Position(id, u"XAUUSD", 1, 1, 2000.00 + id));
        dlg->OnPositionOpened(Position(id, u"XAUUSD", 1, 1, 2000.00 + id));
    }
    panel->SelectTab(CDlgIndent::TAB_POSITIONS);
    platform::PumpPending();
    CtrlDll::CGridCtrl2* g = panel->GetGrid(CDlgIndent::ID_CHICANG);
    CRect cell;
    g->GetCellRect(1, 2, &cell);
    for (int i = 0; i < 3; ++i) SendWheel(g->GetSafeHwnd(), -120, cell.CenterPoint());
    platform::PumpPending();
    const int scrolled = g->GetScrollPos32(SB_VERT);
    ASSERT_GT(scrolled, 0) << "the list scrolled down";
    const int top = g->GetTopleftNonFixedCell().row;
    g->GetCellRect(top + 2, 2, &cell);
    SendClick(g->GetSafeHwnd(), cell.CenterPoint());
    platform::PumpPending();
    ASSERT_EQ(g->GetFocusCell().row, top + 2);
    const CString picked = Cell(CDlgIndent::ID_CHICANG, top + 2, 11);
    CColorManager* cm = CColorManager::GetInstance();
    const CConfig* config = CConfig::GetInstance();
    const int savedMode = config->m_nDisplayMode;
    const std::function<void()> steps[] = {
        [] { CLangPublic::GetInstance()->SetLang(3); },
        [&] {
            cm->m_nSkin = 1;
            panel->SendMessage(WM_DATA_UPDATE, DU_CONFIG, 0);
        },
        [&] {
            CRect head;
            g->GetCellRect(0, 0, &head);
            SendClick(g->GetSafeHwnd(), head.CenterPoint());
        },
        [] { CLangPublic::GetInstance()->SetLang(2); },
    };
    int step = 0;
    for (const auto& run : steps) {
        SCOPED_TRACE(step++);
        run();
        platform::PumpPending();
        ASSERT_GE(g->GetFocusCell().row, 1);
        EXPECT_EQ(U8(Cell(CDlgIndent::ID_CHICANG, g->GetFocusCell().row, 11)), U8(picked)) << "the picked row";
        EXPECT_EQ(g->GetScrollPos32(SB_VERT), scrolled) << "the place scrolled to";
        EXPECT_EQ(Rows(CDlgIndent::ID_CHICANG), 24);
    }
    CConfig::GetInstance()->m_nDisplayMode = savedMode;

    // Pending orders scrolled down; one goes and the list is back at its top.
    for (std::uint32_t id = 201; id <= 224; ++id) dlg->OnOrderAdded(Order(id, u"XAUUSD", 1, 2, 1900.00 + id));
    panel->SelectTab(CDlgIndent::TAB_ORDERS);
    platform::PumpPending();
    CtrlDll::CGridCtrl2* orders = panel->GetGrid(CDlgIndent::ID_GUADAN);
    orders->GetCellRect(1, 2, &cell);
    for (int i = 0; i < 3; ++i) SendWheel(orders->GetSafeHwnd(), -120, cell.CenterPoint());
    platform::PumpPending();
    ASSERT_GT(orders->GetScrollPos32(SB_VERT), 0);
    dlg->OnOrderCancelled(210, Order(210, u"XAUUSD", 1, 2, 2110.00), 0);
    platform::PumpPending();
    EXPECT_EQ(Rows(CDlgIndent::ID_GUADAN), 23);
    EXPECT_EQ(orders->GetScrollPos32(SB_VERT), 0);
}

// Just before the main window shows after a login, the trade pane comes back as the user left it:
// docked or floating, or closed again (the dock made before the login gives way).
TEST_F(PanelTest, TheMainWindowsShowingBringsThePaneBackAsLeft) {
    HostWnd manager(10, 10);
    const HWND savedManager = CDlgIndentTop::GetPaneManager();
    CDlgIndentTop::SetPaneManager(manager.GetSafeHwnd());
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    struct Case {
        int closed, floating;
        int want;  // the show code the manager hears: 1 float, 2 dock, 3 close
    } cases[] = {{0, 0, 2}, {0, 1, 1}, {1, 0, 3}, {1, 1, 3}};
    for (const Case& c : cases) {
        habit->WriteInt(u"IndentInfo", u"ClosePane", c.closed);
        habit->WriteInt(u"IndentInfo", u"FloatPane", c.floating);
        manager.posted.clear();
        dlg->WindowProc(WM_TRADE_PANE_SHOW, 0, 0);
        const int heard = manager.Count(WM_SHOW_TRADE_PANE);
        ASSERT_EQ(heard, 1) << c.closed << "/" << c.floating;
        EXPECT_EQ(static_cast<int>(manager.posted.back().wParam), c.want) << c.closed << "/" << c.floating;
        EXPECT_EQ(habit->ReadInt(u"IndentInfo", u"FloatPane", 0), c.floating) << "the choice to float stays kept";
    }
    habit->WriteInt(u"IndentInfo", u"ClosePane", 0);
    habit->WriteInt(u"IndentInfo", u"FloatPane", 0);
    CDlgIndentTop::SetPaneManager(savedManager);
}

}  // namespace
