// The quote board's commands and the watch-list, column, product and contract-terms dialogs they
// open, over real stores: what each dialog shows, what its edits leave in the stores (and in the
// saved watch-list after a restart), the limits it refuses, and a dragged row's picture.
#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <cstring>

#include "ShippedConfig.h"
#include "TempDir.h"
#include "LabelFit.h"
#include "TextFaults.h"
#include "controls/ControlsTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "data/DataTestUtil.h"
#include "data/PriceHelpers.h"
#include "data/DataTradeBridge.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/DlgMiniProduct.h"
#include "dlg/DlgProduct.h"
#include "dlg/DlgSpecifications.h"
#include "dlg/EditBlockStock.h"
#include "dlg/EditColumn.h"
#include "dlg/WatchListUpload.h"
#include "grid/DragShowWnd.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "controls/TradeCombobox.h"
#include "grid/GridCellCombo.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/RenderWindow.h"
#include "platform/AppDir.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/PaintDc.h"
#include "platform/SysColor.h"
#include "platform/Menu.h"
#include "platform/TestInput.h"
#include "platform/DecimalText.h"
#include "platform/Utf.h"
#include "platform/WinApp.h"
#include "views/KLineView.h"
#include "views/ReportView.h"

namespace {

constexpr std::uint32_t kBoardDialogsMetals = 0x080301, kBoardDialogsForex = 0x080302;
constexpr std::uint32_t kBoardDialogsTime = 1772445600;

// A window that keeps the commands posted to it.
class BoardDialogsCommandHost : public HostWnd {
public:
    BoardDialogsCommandHost() : HostWnd(600, 400) {}
    std::vector<UINT> commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(static_cast<UINT>(LOWORD(wParam)));
        return HostWnd::WindowProc(message, wParam, lParam);
    }
};

std::vector<CString> g_messages;

class BoardDialogsTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        // The board's tabs are the shipped configuration's groups.
        kvz3test::UseProgramFolder(dir.path());
        savedServices = GetTradeServices();
        InstallDataTradeServices();
        TradeServices s = GetTradeServices();
        s.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(s);
        RegisterSkinImages();
        // Watch-lists start empty in every test: the default block only.
        CData::GetInstance()->GetZiXuan().ClearAllBlocks();
        CData::GetInstance()->GetZiXuan().AddBlock(CZiXuan::DefaultBlockName());
        CStockPublic::GetInstance()->LoadAll();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        LoadDict({MakeDictItem("101", "XAUUSD", kBoardDialogsMetals, 2, "黄金", "Gold"),
                  MakeDictItem("102", "XAGUSD", kBoardDialogsMetals, 3, "白银", "Silver"),
                  MakeDictItem("103", "XPTUSD", kBoardDialogsMetals, 1, "铂金", "Platinum"),
                  MakeDictItem("201", "EURUSD", kBoardDialogsForex, 5, "欧元", "Euro")});
        for (auto [id, digits] : {std::pair{"101", 2}, {"102", 3}, {"103", 1}, {"201", 5}}) {
            KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, digits);
            sym.SwapBuy = -1.25;
            sym.SwapSell = 0.5;
            sym.ContractSize = 100;
            sym.MinVolume = 0.01;
            sym.MaxVolume = 50;
            sym.VolumeStep = 0.01;
            sym.LotPresets = {0.1, 0.5, 1};
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CInterfaceSymbol::GetInstance()->AddSymbol(sym);  // the trading record behind the product
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);
        }
        Page(kBoardDialogsMetals, {MakeQuote(gold, kBoardDialogsMetals, 2350.25f, kBoardDialogsTime), MakeQuote(silver, kBoardDialogsMetals, 28.125f, kBoardDialogsTime),
                       MakeQuote(platinum, kBoardDialogsMetals, 960.5f, kBoardDialogsTime)});
        Page(kBoardDialogsForex, {MakeQuote(euro, kBoardDialogsForex, 1.08512f, kBoardDialogsTime)});
        market().FlushChanges();
        host = std::make_unique<BoardDialogsCommandHost>();
        CReportView::GetHooks().mainView = host->GetSafeHwnd();
        board = std::make_unique<CReportView>();
        ASSERT_TRUE(board->Create(host.get(), 1301));
        board->MoveWindow(0, 0, 600, 400);
        board->SendMessage(WM_DATA_UPDATE, DMP_DICT, 0);
        Pump();
        g_messages.clear();
        CDlgMessage::SetShowHook([](CDlgMessage& dlg) {
            g_messages.push_back(dlg.m_strText);
            dlg.EndDialog(IDOK);
        });
    }
    void TearDown() override {
        CDlgMessage::SetShowHook(nullptr);
        DialogShowHook<CDlgSpecifications>::Set(nullptr);
        DialogShowHook<CEditColumn>::Set(nullptr);
        DialogShowHook<CDlgMiniProduct>::Set(nullptr);
        DialogShowHook<CEditBlockStock>::Set(nullptr);
        DialogShowHook<CDlgEditBlockName>::Set(nullptr);
        DialogShowHook<CDlgProduct>::Set(nullptr);
        CDlgMiniMode::Destroy();
        board.reset();
        CReportView::ForgetLastTab();  // the next test's board starts on its first tab
        CReportView::GetHooks() = CReportView::Hooks();
        host.reset();
        Pump();
        platform::ResetMessageQueue();
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        CTradeData::GetInstance()->CopyPositions(positions);
        for (const auto& [id, p] : positions) CTradeData::GetInstance()->RemovePosition(id);
        CTradeData::GetInstance()->ClearProducts();
        CInterfaceSymbol::GetInstance()->Clear();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        CData::GetInstance()->GetZiXuan().ClearAllBlocks();
        SetTradeServices(savedServices);
        platform::SetAppDirOverride(CString());
        DataFixture::TearDown();
    }
    CMarketData& market() { return CData::GetInstance()->GetMarketData(); }
    CZiXuan& zx() { return CData::GetInstance()->GetZiXuan(); }
    void Page(std::uint32_t bourse, std::vector<PushedQuote> items) {
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{bourse, 0, 1, 0, static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        market().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
    }
    CGridCtrl& grid() { return *board->GetGridManager().GetGrid(); }
    int Col(int id) { return board->GetGridManager().FindColumn(id); }
    int Row(std::int32_t id) { return board->GetGridManager().FindProductRow(id, false); }
    CString Text(std::int32_t id, int columnId) { return grid().GetItemText(Row(id), Col(columnId)); }
    void Select(std::int32_t id) { board->GetGridManager().FindProductRow(id, true); }
    void ShowColumns(ColumnList list) {
        CReportView::BoardColumns() = std::move(list);
        board->OnShowTypeInner();
    }
    std::vector<std::int32_t> Block(const CString& name) {
        std::list<std::int32_t> ids;
        zx().GetBlockItems(name, ids);
        return {ids.begin(), ids.end()};
    }

    const std::int32_t gold = PackId("101"), silver = PackId("102"), platinum = PackId("103"), euro = PackId("201");
    const CString myBoard = CTextRes::GetInstance()->LoadStringW(11985, 1);
    TempDir dir;
    TradeServices savedServices;
    std::unique_ptr<BoardDialogsCommandHost> host;
    std::unique_ptr<CReportView> board;
};

// ---- Board columns and commands ----

TEST_F(BoardDialogsTest, TradingColumnsShowTheSymbolsSwapsLotsAndExpiry) {
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 1;  // one-click trading shows the lots column
    if (TradeProductEntry* e = CTradeData::GetInstance()->FindProductById(gold)) e->defaultLots = 0.3;
    ShowColumns({{8, 85}, {15, 65}, {16, 65}, {30, 60}, {1536, 140}});
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 0;
    EXPECT_EQ(Text(gold, 15), u"0.50%") << "swap (sell)";
    EXPECT_EQ(Text(gold, 16), u"-1.25%") << "swap (buy)";
    EXPECT_EQ(Text(gold, 30), u"0.30") << "the remembered order volume";
    EXPECT_EQ(Text(gold, 1536), u"---") << "a product without an expiry";
}

// Stock (class 1), futures (2) and option (3) rows fill the amount, ratio, volume, valuation,
// limit, settlement, open-interest and option-type columns from what the quote store holds, and a
// column that does not apply to the class stays "---".
TEST_F(BoardDialogsTest, StockFuturesAndOptionRowsFillTheirOwnColumns) {
    const std::vector<int> ids{8, 13, 14, 17, 18, 19, 276, 277, 279, 280, 281, 532, 533, 534, 1046};
    ColumnList list;
    for (int id : ids) list.push_back({id, 60});
    ShowColumns(list);
    struct Product {
        const char* source;
        std::uint32_t key;
    };
    // The options' codes name a March call (month letter C) and a March put (O).
    const Product products[] = {{"301", 0x010301}, {"302", 0x020301}, {"303", 0x030301}, {"304", 0x030301}};
    LoadDict({MakeDictItem("101", "XAUUSD", kBoardDialogsMetals, 2, "黄金", "Gold"), MakeDictItem("102", "XAGUSD", kBoardDialogsMetals, 3, "白银", "Silver"),
              MakeDictItem("103", "XPTUSD", kBoardDialogsMetals, 1, "铂金", "Platinum"), MakeDictItem("201", "EURUSD", kBoardDialogsForex, 5, "欧元", "Euro"),
              MakeDictItem("301", "600000", 0x010301, 3, "浦发银行", "SPDB"), MakeDictItem("302", "CU2606", 0x020301, 3, "沪铜", "Copper"),
              MakeDictItem("303", "XAU02500C6", 0x030301, 3, "黄金", "Gold"), MakeDictItem("304", "XAU02500O6", 0x030301, 3, "黄金", "Gold")});
    auto put = [](PushedQuote& q, int offset, float v) { std::memcpy(reinterpret_cast<std::uint8_t*>(&q) + offset, &v, 4); };
    std::vector<QuoteRecord> records;
    for (const Product& p : products) {
        const std::int32_t id = PackId(p.source);
        CInterfaceLockSymbol::GetInstance()->AddSymbol(MakeSymbol(static_cast<std::uint32_t>(id), p.source, 3));
        PushedQuote q = MakeQuote(id, p.key, 100.0f, kBoardDialogsTime);
        q.high = 101;
        q.low = 98;
        q.value44 = 5;   // buy volume
        q.value48 = 7;   // sell volume
        put(q, 64, 100.5f);  // settlement (futures and options)
        put(q, 68, 1.25f);   // volume ratio (stocks)
        put(q, 72, 250.0f);  // open interest (futures and options)
        Page(p.key, {q});
        std::vector<std::uint8_t> buf(sizeof(FinancePayload) + sizeof(FinanceItem));
        FinancePayload h{};
        h.count = 1;
        FinanceItem f{};
        f.productId = id;
        const float limitUp = 110, limitDown = 90, pe = 15.5f;
        const double shares = 1000;
        std::memcpy(f.data + 8, &limitUp, 4);
        std::memcpy(f.data + 12, &limitDown, 4);
        std::memcpy(f.data + 16, &pe, 4);
        std::memcpy(f.data + 24, &shares, 8);
        std::memcpy(buf.data(), &h, sizeof h);
        std::memcpy(buf.data() + sizeof h, &f, sizeof f);
        market().SaveFinance(reinterpret_cast<const FinancePayload*>(buf.data()));
        QuoteRecord r;
        ASSERT_TRUE(market().GetOneMarket(id, &r, nullptr, false));
        records.push_back(r);
    }
    CGridManager& m = board->GetGridManager();
    m.PrepareRows(static_cast<int>(records.size()));
    auto& page = const_cast<QuotePage&>(m.CurrentPage());
    for (std::size_t j = 0; j < records.size(); ++j) page.records[j] = records[j];
    page.count = static_cast<int>(records.size());
    for (std::size_t j = 0; j < records.size(); ++j) m.FormatRow(static_cast<int>(j) + 1, static_cast<int>(j), records[j].marketKey[2]);
    auto cell = [&](int row, int id) { return platform::Utf16ToUtf8(grid().GetItemText(row, Col(id)).view()); };
    const std::string call = platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringW(23604, 1).view());
    const std::string put_ = platform::Utf16ToUtf8(CTextRes::GetInstance()->LoadStringW(23612, 1).view());
    const std::string amount = platform::Utf16ToUtf8(FormatVolumeEx(100).view());
    const std::string five = platform::Utf16ToUtf8(FormatVolume(5).view()), seven = platform::Utf16ToUtf8(FormatVolume(7).view());
    const std::string interest = platform::Utf16ToUtf8(FormatVolume(250).view());
    // id -> expected text in the stock, futures, call and put rows.
    const std::vector<std::pair<int, std::vector<std::string>>> expected = {
        {13, {amount, "---", "---", "---"}},
        {14, {"1.01%", "1.01%", "1.01%", "1.01%"}},
        {17, {"3.03%", "3.03%", "3.03%", "3.03%"}},
        {18, {seven, seven, seven, seven}},
        {19, {five, five, five, five}},
        {276, {"1.00", "---", "---", "---"}},
        {277, {"15.50", "---", "---", "---"}},
        {279, {"1.25", "---", "---", "---"}},
        {280, {"110.000", "---", "---", "---"}},
        {281, {"90.000", "---", "---", "---"}},
        {532, {"---", "99.000", "99.000", "99.000"}},
        {533, {"---", interest, interest, interest}},
        {534, {"---", "100.500", "100.500", "100.500"}},
        {1046, {"---", "---", call, put_}},
    };
    for (const auto& [id, texts] : expected)
        for (int row = 1; row <= 4; ++row) EXPECT_EQ(cell(row, id), texts[static_cast<std::size_t>(row - 1)]) << "column " << id << ", row " << row;
    // The ratios take the rise colour (a positive change) on an active row.
    EXPECT_EQ(grid().GetItemFgColour(1, Col(14)), CConfig::GetInstance()->GetChangeColor(0.01f));
    KeepArtefact(Picture(*board), "board-stock-futures-option-columns");
}

// The lots column is typed into in place: a double click opens the product's lot sizes with an
// edit part, Enter keeps a size the product allows, Esc and sizes out of range keep the old one.
TEST_F(BoardDialogsTest, LotsCellIsTypedIntoInPlace) {
    using namespace platform::testinput;
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 1;
    if (TradeProductEntry* e = CTradeData::GetInstance()->FindProductById(gold)) e->defaultLots = 0.3;
    ShowColumns({{8, 85}, {2, 70}, {3, 70}, {30, 60}});
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 0;
    const HWND gridWnd = grid().GetSafeHwnd();
    const int row = Row(gold), col = Col(30);
    ASSERT_GT(row, 0);
    ASSERT_GE(col, 0);
    CRect cellRect;
    ASSERT_TRUE(grid().GetCellRect(row, col, &cellRect));
    const double* lots = &CTradeData::GetInstance()->FindProductById(gold)->defaultLots;
    auto* cell = dynamic_cast<CGridCellCombo*>(grid().GetCell(row, col));
    ASSERT_NE(cell, nullptr);
    const auto open = [&] {
        grid().SetFocus();
        SendDoubleClick(gridWnd, cellRect.CenterPoint());
        Pump();
        return cell->GetEditWnd();
    };
    const auto typeOver = [&](CWnd* edit, const char16_t* text) {
        for (int i = 0; i < 6; ++i) TypeKey(edit->GetSafeHwnd(), VK_BACK, u"\b");
        TypeText(edit->GetSafeHwnd(), text);
    };

    CWnd* edit = open();
    ASSERT_NE(edit, nullptr) << "a double click on the lots cell opens its editor";
    auto* list = dynamic_cast<CComboBox*>(edit->GetParent());
    ASSERT_NE(list, nullptr) << "the editor is the edit part of a drop-down list";
    EXPECT_EQ(list->GetCount(), 3) << "the product's lot sizes to choose from";
    KeepArtefact(Picture(*board), "board-lots-edit");
    typeOver(edit, u"0.25");
    TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
    Pump();
    EXPECT_FALSE(grid().IsEditingCell());
    EXPECT_DOUBLE_EQ(*lots, 0.25) << "Enter keeps the typed size";
    EXPECT_EQ(Text(gold, 30), u"0.25");

    edit = open();
    ASSERT_NE(edit, nullptr);
    typeOver(edit, u"7");
    TypeKey(edit->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
    Pump();
    EXPECT_FALSE(grid().IsEditingCell());
    EXPECT_DOUBLE_EQ(*lots, 0.25) << "Esc keeps the old size";
    EXPECT_EQ(Text(gold, 30), u"0.25");

    // Letters never reach the box, nor the digits typed after one until Backspace takes the
    // refusal back; a size above the product's 50 lots is refused.
    edit = open();
    ASSERT_NE(edit, nullptr);
    typeOver(edit, u"x9y9");
    CString typed;
    edit->GetWindowText(typed);
    EXPECT_EQ(typed, u"");
    EXPECT_TRUE(platform::GetBalloonTip(edit->GetSafeHwnd())) << "the refusal is shown under the cell";
    TypeKey(edit->GetSafeHwnd(), VK_BACK, u"\b");
    TypeText(edit->GetSafeHwnd(), u"99");
    edit->GetWindowText(typed);
    EXPECT_EQ(typed, u"99");
    TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
    Pump();
    EXPECT_DOUBLE_EQ(*lots, 0.25);
    EXPECT_EQ(Text(gold, 30), u"0.25");

    // Every way of writing a tenth of a lot is a tenth: the size a one-click order from the board
    // then sends (the depth tile's broker test sends it).
    for (const char16_t* tenth : {u"0.10", u"0,10", u"0.1", u"0,1", u",1", u".10"}) {
        SCOPED_TRACE(platform::Utf16ToUtf8(tenth));
        edit = open();
        ASSERT_NE(edit, nullptr);
        typeOver(edit, u"0.25");
        TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        Pump();
        ASSERT_NEAR(*lots, 0.25, 1e-6);
        edit = open();
        ASSERT_NE(edit, nullptr);
        typeOver(edit, tenth);
        EXPECT_FALSE(platform::GetBalloonTip(edit->GetSafeHwnd()));
        TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");
        Pump();
        EXPECT_NEAR(*lots, 0.10, 1e-6);
        EXPECT_NEAR(platform::ParseDecimal(Text(gold, 30).view()).value_or(0), 0.10, 1e-9) << platform::Utf16ToUtf8(Text(gold, 30).view());
    }

    // Other columns stay read-only.
    CRect nameRect;
    ASSERT_TRUE(grid().GetCellRect(row, Col(8), &nameRect));
    SendDoubleClick(gridWnd, nameRect.CenterPoint());
    Pump();
    EXPECT_FALSE(grid().IsEditingCell());
}

// The lots cell's editor is a trade combo box in the skin's colours, black or white like the board
// around it; an entry of its list is chosen with the arrow keys and kept with Enter.
TEST_F(BoardDialogsTest, TheLotsEditorTakesTheSkinAndAnEntryIsChosenWithTheKeys) {
    using namespace platform::testinput;
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 1;
    ShowColumns({{8, 85}, {2, 70}, {3, 70}, {30, 60}});
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = 0;
    const HWND gridWnd = grid().GetSafeHwnd();
    const int row = Row(gold), col = Col(30);
    ASSERT_GT(row, 0);
    ASSERT_GE(col, 0);
    CRect cellRect;
    ASSERT_TRUE(grid().GetCellRect(row, col, &cellRect));
    auto* cell = dynamic_cast<CGridCellCombo*>(grid().GetCell(row, col));
    ASSERT_NE(cell, nullptr);
    const auto open = [&] {
        grid().SetFocus();
        SendDoubleClick(gridWnd, cellRect.CenterPoint());
        Pump();
        CWnd* edit = cell->GetEditWnd();
        return edit ? dynamic_cast<CTradeCombobox*>(edit->GetParent()) : nullptr;
    };
    COLORREF faces[2] = {};
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
        CTradeCombobox* box = open();
        ASSERT_NE(box, nullptr) << "the editor is a trade combo box";
        faces[skin] = CColorManager::GetInstance()->GetColor(40);
        const Pic pic = Picture(*box);
        ASSERT_FALSE(pic.image.Empty());
        KeepArtefact(pic, skin ? "board-lots-editor-white" : "board-lots-editor-black");
        const CRect all(0, 0, pic.image.width, pic.image.height);
        EXPECT_GT(pic.image.CountColour(all, faces[skin]) * 2, pic.image.width * pic.image.height) << "skin " << skin;
        // Its list, open below it, wears the same face.
        platform::WindowImage list;
        ASSERT_TRUE(platform::RenderDroppedList(box->GetSafeHwnd(), list)) << "the list opens with the editor";
        EXPECT_GT(list.CountColour(CRect(0, 0, list.width, list.height), faces[skin]) * 2, list.width * list.height)
            << "the open list, skin " << skin;
        // Typed into, its edit part shows the digits in the skin's text colour on the face.
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(box->GetComboBoxInfo(&info));
        CWnd* edit = CWnd::FromHandle(info.hwndItem);
        ASSERT_TRUE(edit && edit != box && edit == cell->GetEditWnd());
        ASSERT_EQ(::GetFocus(), edit->GetSafeHwnd()) << "the keyboard is in the edit part";
        const CRect field(info.rcItem);
        const COLORREF ink = CColorManager::GetInstance()->GetColor(41);
        // Text is smoothed at its edges: pixels close to the ink count as ink.
        const auto inkIn = [&](const Pic& p) {
            int n = 0;
            for (int y = field.top; y < field.bottom; ++y)
                for (int x = field.left; x < field.right; ++x) {
                    const COLORREF c = p.At(x, y);
                    if (std::abs(int(GetRValue(c)) - int(GetRValue(ink))) < 48 && std::abs(int(GetGValue(c)) - int(GetGValue(ink))) < 48 &&
                        std::abs(int(GetBValue(c)) - int(GetBValue(ink))) < 48)
                        ++n;
                }
            return n;
        };
        edit->SendMessage(EM_SETSEL, 0, -1);
        TypeKey(edit->GetSafeHwnd(), VK_BACK, u"\b");
        const int inkBefore = inkIn(Picture(*box));
        TypeText(edit->GetSafeHwnd(), u"8.88");
        CString typed;
        edit->GetWindowText(typed);
        EXPECT_EQ(typed, u"8.88");
        const Pic typedPic = Picture(*box);
        KeepArtefact(typedPic, skin ? "board-lots-typed-white" : "board-lots-typed-black");
        EXPECT_GT(inkIn(typedPic), inkBefore + 20) << "the digits in the text colour, skin " << skin;
        EXPECT_GT(typedPic.image.CountColour(field, faces[skin]) * 2, field.Width() * field.Height()) << "on the face, skin " << skin;
        TypeKey(box->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
        Pump();
        EXPECT_FALSE(grid().IsEditingCell());
    }
    EXPECT_NE(faces[0], faces[1]);
    CColorManager::GetInstance()->m_nSkin = 0;
    CConfig::GetInstance()->m_nSkin = 0;

    // Down picks the next entry of the list, Enter keeps it.
    CTradeCombobox* box = open();
    ASSERT_NE(box, nullptr);
    ASSERT_GE(box->GetCount(), 2);
    CString before;
    box->GetWindowText(before);
    const int was = box->GetCurSel();
    TypeKey(box->GetSafeHwnd(), VK_DOWN);
    const int now = box->GetCurSel();
    ASSERT_EQ(now, was + 1) << "Down moves to the next entry";
    CString chosen, shown;
    box->GetLBText(now, chosen);
    box->GetWindowText(shown);
    EXPECT_EQ(shown, chosen);
    EXPECT_NE(shown, before);
    TypeKey(box->GetSafeHwnd(), VK_RETURN, u"\r");
    Pump();
    EXPECT_FALSE(grid().IsEditingCell());
    EXPECT_EQ(Text(gold, 30), chosen) << "the entry chosen is the cell's lots";
    CString shown2;
    // Alt with a digit is a menu key, never the cell's text.
    box = open();
    ASSERT_NE(box, nullptr);
    box->GetWindowText(shown2);
    TypeKey(box->GetSafeHwnd(), '7', u"7", kAlt);
    CString after;
    box->GetWindowText(after);
    EXPECT_EQ(after, shown2);
    TypeKey(box->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
    Pump();
}

// A header dragged past five pixels shows its picture and, dropped on another column, moves its
// column there; the board's list keeps the order through the user's settings.
TEST_F(BoardDialogsTest, AHeaderDraggedOntoAnotherColumnMovesItAndTheOrderIsKept) {
    using namespace platform::testinput;
    ShowColumns({{8, 85}, {2, 70}, {3, 70}, {14, 65}, {30, 60}});
    const HWND w = grid().GetSafeHwnd();
    const auto centre = [&](int col) {
        CRect r;
        grid().GetCellRect(0, col, &r);
        return POINT{r.CenterPoint().x, r.CenterPoint().y};
    };
    const auto ids = [&] {
        std::vector<int> out;
        for (int c = 0; c < grid().GetColumnCount(); ++c) out.push_back(board->GetGridManager().ColumnId(c));
        return out;
    };
    ASSERT_EQ(ids(), (std::vector<int>{8, 2, 3, 14})) << "the lots column only with one-click trading";
    // A wobble of a few pixels is a click, not a move.
    SendMouse(w, Mouse::Press, Button::Left, centre(3), MK_LBUTTON);
    SendMouse(w, Mouse::Move, Button::None, POINT{centre(3).x - 4, centre(3).y + 2}, MK_LBUTTON);
    SendMouse(w, Mouse::Release, Button::Left, POINT{centre(3).x - 4, centre(3).y + 2}, 0);
    Pump();
    EXPECT_EQ(ids(), (std::vector<int>{8, 2, 3, 14}));

    SendMouse(w, Mouse::Press, Button::Left, centre(3), MK_LBUTTON);
    SendMouse(w, Mouse::Move, Button::None, centre(2), MK_LBUTTON);
    CDragShowWnd* picture = grid().GetDragShowWnd();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsWindowVisible()) << "the header's picture follows the mouse";
    KeepArtefact(Picture(*board), "board-column-drag");
    SendMouse(w, Mouse::Move, Button::None, centre(1), MK_LBUTTON);
    SendMouse(w, Mouse::Release, Button::Left, centre(1), 0);
    Pump();
    EXPECT_FALSE(picture->IsWindowVisible());
    EXPECT_EQ(ids(), (std::vector<int>{8, 14, 2, 3}));
    EXPECT_EQ(Text(gold, 14), grid().GetItemText(Row(gold), 1)) << "the cells moved with their header";
    const auto listed = [] {
        std::vector<int> out;
        for (const ColumnEntry& e : CReportView::BoardColumns()) out.push_back(e.id);
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<int>{8, 14, 2, 3, 30})) << "the hidden lots column keeps its place";
    const ColumnList moved = CReportView::BoardColumns();

    // Saved with the user's settings at exit, read back at the next start.
    CDorvane::GetInstance()->SetBaseDir(dir.path().string());
    ASSERT_TRUE(CDorvane::GetInstance()->OpenDb(u"81234567"));
    CConfig::GetInstance()->SaveColumnLists();
    CDorvane::ReleaseInstance();
    CReportView::BoardColumns() = ColumnList{{8, 85}, {2, 70}};
    CDorvane::GetInstance()->SetBaseDir(dir.path().string());
    ASSERT_TRUE(CDorvane::GetInstance()->OpenDb(u"81234567"));
    CConfig::GetInstance()->LoadColumnList(108);
    CDorvane::ReleaseInstance();
    EXPECT_EQ(CReportView::BoardColumns(), moved);
    board->OnShowTypeInner();
    EXPECT_EQ(ids(), (std::vector<int>{8, 14, 2, 3}));
}

TEST_F(BoardDialogsTest, ViewCommandsGoToTheMainViewAndTheMainWindow) {
    board->OnBoardCommand(50004);
    Pump();
    ASSERT_EQ(host->commands.size(), 1u);
    EXPECT_EQ(host->commands[0], 33236u);
}

TEST_F(BoardDialogsTest, ProductSpecificationShowsTheSelectedProductsSheet) {
    std::vector<std::pair<CString, CString>> rows;
    CString caption;
    DialogShowHook<CDlgSpecifications>::Set([&](CDlgSpecifications& dlg) {
        rows = dlg.Rows();
        dlg.GetWindowText(caption);
        KeepArtefact(Picture(dlg), "specifications");
        dlg.EndDialog(IDOK);
    });
    Select(gold);
    board->OnBoardCommand(52221);
    EXPECT_EQ(caption, CTextRes::GetInstance()->LoadStringW(7443, 1));
    ASSERT_GE(rows.size(), 14u);
    EXPECT_EQ(rows[0].second, u"100.00") << "contract size first";
    auto find = [&](UINT label) {
        const CString l = CTextRes::GetInstance()->LoadStringW(label, 1);
        for (const auto& r : rows)
            if (r.first == l) return r.second;
        return CString(u"<none>");
    };
    EXPECT_EQ(find(13487), u"-1.25% / 0.50%") << "swap buy / sell";
    EXPECT_EQ(find(13507), u"2");
    int dayRows = 0;
    for (const auto& r : rows) dayRows += r.second.Find(u":") > 0 && (r.first.IsEmpty() || r.first == CTextRes::GetInstance()->LoadStringW(13483, 1));
    EXPECT_EQ(dayRows, 7) << "one trading-time row per weekday";
}

// A right click on a row that is not the selected one picks that row: the menu's contract-terms
// item opens the sheet of the product under the pointer.
TEST_F(BoardDialogsTest, ContractTermsFromARightClickShowThatRowsProduct) {
    // Told apart by their decimals: silver 3, platinum 1.
    const struct {
        std::int32_t selected, clicked;
        const char16_t* digits;
    } cases[] = {{gold, silver, u"3"}, {silver, platinum, u"1"}};
    const CString digitsLabel = CTextRes::GetInstance()->LoadStringW(13507, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.digits));
        Select(c.selected);
        Pump();
        CString shownDigits = u"<no sheet>";
        DialogShowHook<CDlgSpecifications>::Set([&](CDlgSpecifications& dlg) {
            for (const auto& r : dlg.Rows())
                if (r.first == digitsLabel) shownDigits = r.second;
            dlg.EndDialog(IDOK);
        });
        bool offered = false;
        platform::SetPopupMenuHook([&](HMENU m) {
            offered = (GetMenuState(m, 52221, MF_BYCOMMAND) & MF_GRAYED) == 0;
            return 52221u;
        });
        CRect cell;
        ASSERT_TRUE(grid().GetCellRect(Row(c.clicked), 1, &cell));
        using namespace platform::testinput;
        SendMouse(grid().GetSafeHwnd(), Mouse::Press, Button::Right, cell.CenterPoint(), MK_RBUTTON);
        SendMouse(grid().GetSafeHwnd(), Mouse::Release, Button::Right, cell.CenterPoint());
        Pump();
        platform::SetPopupMenuHook(nullptr);
        EXPECT_TRUE(offered);
        EXPECT_EQ(platform::Utf16ToUtf8(shownDigits.view()), platform::Utf16ToUtf8(c.digits))
            << "the sheet of the row right-clicked";
        EXPECT_EQ(board->GetCurBlock(), c.clicked);
    }
}

// The sheet follows the skin: on the black skin no white table, and the red note stands out from
// the ground it is drawn on; in both skins the texts are whole.
TEST_F(BoardDialogsTest, ProductSpecificationFollowsTheSkin) {
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        CColorManager::GetInstance()->m_nSkin = skin;
        bool seen = false;
        DialogShowHook<CDlgSpecifications>::Set([&](CDlgSpecifications& dlg) {
            seen = true;
            platform::TextWatch watch;
            const Pic pic = Picture(dlg);
            EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{});
            KeepArtefact(pic, skin ? "specifications_white" : "specifications_black");
            const COLORREF ground = CColorManager::GetInstance()->GetColor(50);
            CRect rc;
            dlg.GetClientRect(&rc);
            EXPECT_EQ(pic.At(rc.right - 3, rc.bottom - 3), ground);
            // The table's cells: mostly light on the white skin, nearly none light on the black.
            CRect grid;
            dlg.Grid().GetWindowRect(&grid);
            dlg.ScreenToClient(&grid);
            int light = 0, all = 0;
            for (int y = grid.top; y < grid.bottom; y += 2)
                for (int x = grid.left; x < grid.right; x += 2, ++all) light += luma(pic.At(x, y)) > 200;
            if (skin == 0) EXPECT_LT(light * 10, all) << "a light table on the black skin";
            else EXPECT_GT(light * 2, all);
            // The header's titles stand out from their strip.
            for (int c = 0; c < dlg.Grid().GetColumnCount(); ++c) {
                CRect cell;
                ASSERT_TRUE(dlg.Grid().GetCellRect(0, c, &cell));
                cell.OffsetRect(grid.TopLeft());
                const COLORREF strip = pic.At(cell.right - 3, cell.top + 3);
                int titleInk = 0;
                for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                    for (int x = cell.left + 1; x < cell.right - 1; ++x) titleInk += std::abs(luma(pic.At(x, y)) - luma(strip)) >= 60;
                EXPECT_GT(titleInk, 15) << "header title " << c << " against its strip";
            }
            // The note: enough of its letters far from the ground to be read.
            CRect note;
            dlg.GetDlgItem(CDlgSpecifications::kNoteLabel)->GetWindowRect(&note);
            dlg.ScreenToClient(&note);
            const COLORREF back = pic.At(note.left + 1, note.top + 1);
            int ink = 0;
            for (int y = note.top; y < note.bottom; ++y)
                for (int x = note.left; x < note.right; ++x) ink += std::abs(luma(pic.At(x, y)) - luma(back)) >= 60;
            EXPECT_GT(ink, 40) << "the note's letters against their ground";
            dlg.EndDialog(IDOK);
        });
        Select(gold);
        board->OnBoardCommand(52221);
        EXPECT_TRUE(seen);
    }
    CColorManager::GetInstance()->m_nSkin = 0;
}

TEST_F(BoardDialogsTest, ADamagedSheetOpensAnEmptyTable) {
    std::vector<std::pair<CString, CString>> rows{{u"x", u"y"}};
    DialogShowHook<CDlgSpecifications>::Set([&](CDlgSpecifications& dlg) {
        rows = dlg.Rows();
        dlg.EndDialog(IDOK);
    });
    CDlgSpecifications dlg;
    const char text[] = "{\"contractSize\": \"1";
    char* bytes = new char[sizeof text - 1];
    std::memcpy(bytes, text, sizeof text - 1);
    dlg.SetSpecText(bytes, static_cast<int>(sizeof text - 1));
    dlg.DoModal();
    EXPECT_TRUE(rows.empty());
}

TEST_F(BoardDialogsTest, ColumnChooserStoresTheChoiceAndRefusesTheAmountColumn) {
    DialogShowHook<CEditColumn>::Set([&](CEditColumn& dlg) {
        KeepArtefact(Picture(dlg), "edit_column");
        // The board's own list is the forex page's (0x080302): edit that tab.
        dlg.SelectTab(1);
        // The Amount column cannot be added: a message, and the lists stay.
        const std::vector<CString> before = dlg.Selected(1);
        const CString amount = CStockPublic::GetInstance()->GetColumnCaption(30, kBoardDialogsForex);
        const CString high = CStockPublic::GetInstance()->GetColumnCaption(10, kBoardDialogsForex);
        const CString time = CStockPublic::GetInstance()->GetColumnCaption(5, kBoardDialogsForex);
        auto pick = [&](const CString& caption) {
            for (int i = 0; i < dlg.m_listAvailable.GetItemCount(); ++i)
                dlg.m_listAvailable.SetItemState(i, dlg.m_listAvailable.GetItemText(i, 0) == caption ? LVIS_SELECTED : 0,
                                                 LVIS_SELECTED);
        };
        pick(amount);
        dlg.OnAddColumn();
        EXPECT_EQ(dlg.Selected(1), before);
        pick(high);
        dlg.OnAddColumn();
        pick(time);
        dlg.OnAddColumn();
        dlg.EndDialog(IDOK);
    });
    const ColumnList start = CReportView::BoardColumns();
    ASSERT_TRUE(board->EditColumns());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], u"手数不允许编辑");
    const ColumnList& list = CReportView::BoardColumns();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[4], (ColumnEntry{10, 80})) << "a new column is 80 wide";
    EXPECT_EQ(list[5], (ColumnEntry{5, 140})) << "the time column 140";
    EXPECT_EQ(list[0], start[0]) << "a column that stays keeps its width";
}

TEST_F(BoardDialogsTest, ColumnChooserNeverEmptiesTheListAndMovesOnlyBelowTheThirdRow) {
    DialogShowHook<CEditColumn>::Set([&](CEditColumn& dlg) {
        CListCtrl& sel = dlg.m_listSelected;
        auto only = [&](int row) {
            for (int i = 0; i < sel.GetItemCount(); ++i) sel.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
        };
        const std::vector<CString> start = dlg.Selected(0);
        only(2);
        dlg.OnColumnUp();
        EXPECT_EQ(dlg.Selected(0), start) << "the first three rows do not move up";
        only(3);
        dlg.OnColumnUp();
        EXPECT_EQ(dlg.Selected(0)[2], start[3]);
        for (int i = 0; i < sel.GetItemCount(); ++i) sel.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        dlg.OnRemoveColumn();
        EXPECT_EQ(dlg.Selected(0).size(), 1u) << "removing every row keeps the first";
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(board->EditColumns());
    EXPECT_EQ(CReportView::BoardColumns().size(), 4u) << "cancel stores nothing";
}

// ---- Watch-lists ----

TEST_F(BoardDialogsTest, MyBoardPickerAddsUpToTwentyAndUploadsOnOk) {
    const int uploads = WatchListUploadCount();
    DialogShowHook<CDlgMiniProduct>::Set([&](CDlgMiniProduct& dlg) {
        KeepArtefact(Picture(dlg), "mini_product");
        ASSERT_GE(dlg.TabCount(), 1);
        std::vector<std::int32_t> offered = dlg.MarketIds();
        std::sort(offered.begin(), offered.end());  // the classification's own order
        EXPECT_EQ(offered, (std::vector<std::int32_t>{gold, silver, platinum}));
        EXPECT_TRUE(dlg.AddSelectedRow(silver));
        EXPECT_FALSE(dlg.AddSelectedRow(silver)) << "a product is chosen once";
        dlg.OnOkButton();
    });
    board->OnBoardCommand(50008);
    EXPECT_EQ(Block(myBoard), (std::vector<std::int32_t>{silver}));
    EXPECT_EQ(WatchListUploadCount(), uploads + 1);
}

// Every tab of the My Board picker reads in both skins: a tab not chosen shows its caption on
// the bar's ground (it was grey on the same grey), the chosen one on its fill.
TEST_F(BoardDialogsTest, MyBoardPickerTabsReadInBothSkins) {
    for (const int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        CColorManager::GetInstance()->m_nSkin = skin;
        CUserUsageHabit::GetInstance()->m_nTheme = skin;
        DialogShowHook<CDlgMiniProduct>::Set([&](CDlgMiniProduct& dlg) {
            ASSERT_GE(dlg.TabCount(), 2) << "Metals and Forex";
            const Pic pic = Picture(dlg.m_tab);
            KeepArtefact(Picture(dlg), skin ? "mini_product_white" : "mini_product_black");
            for (int i = 0; i < 2; ++i) {
                const CRect tab = dlg.m_tab.m_items[static_cast<std::size_t>(i)].rect;
                const COLORREF text = i == dlg.m_tab.GetCurSel() ? dlg.m_tab.m_crSelText : dlg.m_tab.m_crText;
                const COLORREF ground = i == dlg.m_tab.GetCurSel() ? dlg.m_tab.m_crSelFill : dlg.m_tab.m_crBack;
                EXPECT_NE(text, ground) << "tab " << i;
                EXPECT_GT(pic.image.CountColour(tab, ground), tab.Width() * tab.Height() / 3) << "tab " << i;
                // Caption pixels: nearer the text colour than the ground (the text is smoothed).
                const auto dist = [](COLORREF a, COLORREF b) {
                    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
                           std::abs(int(GetBValue(a)) - int(GetBValue(b)));
                };
                int inked = 0;
                for (int y = tab.top; y < tab.bottom; ++y)
                    for (int x = tab.left; x < tab.right; ++x)
                        if (dist(pic.At(x, y), text) < dist(pic.At(x, y), ground)) ++inked;
                EXPECT_GT(inked, 10) << "tab " << i << ": its caption";
            }
            // The "My Board" label stands on the dialog's ground, not on a white box of its own.
            CWnd* label = dlg.GetDlgItem(65535);
            ASSERT_NE(label, nullptr);
            CRect at;
            label->GetWindowRect(&at);
            dlg.ScreenToClient(&at);
            const Pic whole = Picture(dlg);
            const COLORREF ground = CColorManager::GetInstance()->GetColor(48);
            EXPECT_GT(whole.image.CountColour(at, ground), at.Width() * at.Height() / 2);
            if (ground != RGB(255, 255, 255)) {
                EXPECT_EQ(whole.image.CountColour(at, RGB(255, 255, 255)), 0);
            }
            dlg.EndDialog(IDCANCEL);
        });
        board->OnBoardCommand(50008);
    }
    CColorManager::GetInstance()->m_nSkin = 0;
    CUserUsageHabit::GetInstance()->m_nTheme = 0;
}

TEST_F(BoardDialogsTest, MyBoardPickerRefusesTheTwentyFirstProduct) {
    // Twenty rows chosen already.
    DialogShowHook<CDlgMiniProduct>::Set([&](CDlgMiniProduct& dlg) {
        for (int i = 0; i < 20; ++i) dlg.m_gridSelected.InsertRow(u"x");
        EXPECT_FALSE(dlg.AddSelectedRow(platinum));
        dlg.m_gridMarket.SetFocusCell(1, 0);
        dlg.OnAddButton();
        dlg.EndDialog(IDCANCEL);
    });
    board->OnBoardCommand(50008);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], u"自选股最多只能添加20个，数量超出");
    EXPECT_TRUE(Block(myBoard).empty()) << "cancel leaves the watch-list as it was";
}

TEST_F(BoardDialogsTest, HeldProductsBlockFollowsTheOpenPositions) {
    _st_Data2_Pos pos;
    pos.id = 7;
    pos.Symbol = u"102";
    pos.Lots = 1;
    CTradeData::GetInstance()->AddPosition(pos);
    board->SendMessage(WM_TIMER, CReportView::kRefreshTimer, 0);
    EXPECT_EQ(Block(CZiXuan::kHeldBlockName), (std::vector<std::int32_t>{silver}));
    EXPECT_EQ(zx().RemoveFromBlock(CZiXuan::kHeldBlockName, silver), -6) << "its products are not removed one by one";
    CTradeData::GetInstance()->RemovePosition(7);
    board->SendMessage(WM_TIMER, CReportView::kRefreshTimer, 0);
    EXPECT_TRUE(Block(CZiXuan::kHeldBlockName).empty());
}

class WatchListManagerTest : public BoardDialogsTest {
protected:
    // Runs the dialog with `body` once it is up; a body that did not close it cancels it.
    INT_PTR Run(std::function<bool(CEditBlockStock&)> body) {
        DialogShowHook<CEditBlockStock>::Set([body](CEditBlockStock& dlg) {
            if (!body(dlg)) dlg.EndDialog(IDCANCEL);
        });
        CEditBlockStock dlg;
        return dlg.DoModal();
    }
    // The manager run with `body` once it shows and its modal loop runs (the show hook runs inside
    // the dialog's set-up; the person's input is queued from another thread to come after it).
    static void Later(std::function<void()> work) { std::thread([&] { platform::RunOnUiThread(work); }).join(); }
    INT_PTR RunShown(std::function<void(CEditBlockStock&)> body) {
        DialogShowHook<CEditBlockStock>::Set([body](CEditBlockStock& shown) {
            Later([body, self = shown.GetSafeHwnd()] {
                if (auto* dlg = dynamic_cast<CEditBlockStock*>(CWnd::FromHandle(self))) body(*dlg);
            });
        });
        CEditBlockStock dlg;
        return dlg.DoModal();
    }
    // A person's click: the pointer comes over the control first, as a hand's does.
    static void Click(CWnd* w, CPoint at = CPoint(-1, -1)) {
        using namespace platform::testinput;
        if (!w) return;
        CRect rc;
        w->GetClientRect(&rc);
        if (at.x < 0) at = rc.CenterPoint();
        SendMouse(w->GetSafeHwnd(), Mouse::Move, Button::None, at);
        SendUserClick(w->GetSafeHwnd(), at);
        platform::PumpPending();
    }
    static void SelectAvailable(CEditBlockStock& dlg, const std::vector<std::int32_t>& ids) {
        for (int i = 0; i < dlg.m_listAvail.GetItemCount(); ++i) {
            const auto id = static_cast<std::int32_t>(dlg.m_listAvail.GetItemData(i));
            const bool on = std::find(ids.begin(), ids.end(), id) != ids.end();
            dlg.m_listAvail.SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
        }
    }
};

TEST_F(WatchListManagerTest, EditsReachTheStoreOnConfirmAndSurviveARestart) {
    zx().SetBlockItems(myBoard, {gold});
    const int uploads = WatchListUploadCount();
    Run([&](CEditBlockStock& dlg) {
        KeepArtefact(Picture(dlg), "edit_block_stock");
        dlg.m_editSearch.SetWindowText(u"XA");  // code search: gold and silver start with XA
        dlg.OnSearchChanged();
        SelectAvailable(dlg, {gold, silver});
        dlg.OnAdd();
        EXPECT_EQ(dlg.WorkingCopy(myBoard)->size(), 2u) << "gold is there already: added once";
        // Put silver first: select row 1, move to top.
        dlg.m_listSelected.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        dlg.OnMoveTop();
        EXPECT_EQ(Block(myBoard), (std::vector<std::int32_t>{gold})) << "nothing reaches the store before confirming";
        dlg.OnConfirm();
        return true;
    });
    EXPECT_EQ(Block(myBoard), (std::vector<std::int32_t>{silver, gold}));
    EXPECT_EQ(WatchListUploadCount(), uploads + 1);
    // A restart reads the blocks back from the saved blob.
    const std::vector<std::uint8_t> blob = zx().BuildBlob();
    CZiXuan fresh;
    ASSERT_TRUE(fresh.LoadBlob(blob.data(), blob.size()));
    std::list<std::int32_t> back;
    fresh.GetBlockItems(myBoard, back);
    EXPECT_EQ(std::vector<std::int32_t>(back.begin(), back.end()), (std::vector<std::int32_t>{silver, gold}));
}

TEST_F(WatchListManagerTest, AFullBlockTakesNoMoreThanFifty) {
    // Only dictionary products are kept in the working copy: make 49 of them known.
    std::vector<DictItem> dict;
    for (int i = 0; i < 49; ++i) {
        const std::string src = std::to_string(300 + i);
        dict.push_back(MakeDictItem(src.c_str(), ("C" + src).c_str(), kBoardDialogsForex, 2, "x", "x"));
    }
    dict.push_back(MakeDictItem("101", "XAUUSD", kBoardDialogsMetals, 2, "黄金", "Gold"));
    dict.push_back(MakeDictItem("102", "XAGUSD", kBoardDialogsMetals, 3, "白银", "Silver"));
    dict.push_back(MakeDictItem("103", "XPTUSD", kBoardDialogsMetals, 1, "铂金", "Platinum"));
    LoadDict(dict);
    std::vector<std::int32_t> stored;
    for (int i = 0; i < 49; ++i) stored.push_back(PackId(std::to_string(300 + i).c_str()));
    // The refusal reads as a sentence of the interface language: the number set apart in the
    // languages that separate words.
    const struct {
        int lang;
        std::u16string refused;
    } langs[] = {
        {LANG_CHS, std::u16string(CTextRes::GetInstance()->LoadStringEx(23412).view()) + u"50," +
                       std::u16string(CTextRes::GetInstance()->LoadStringEx(23416).view())},
        {LANG_ENG, u"Exceeds the maximum number of watch-list products (50), the excess cannot be added"},
        {LANG_VIE, u"Vượt quá số sản phẩm tự chọn tối đa (50), phần vượt quá sẽ không được thêm"},
    };
    for (const auto& l : langs) {
        SCOPED_TRACE(l.lang);
        CTextRes::GetInstance()->SetLangType(l.lang);
        g_messages.clear();
        zx().SetBlockItems(myBoard, stored);
        Run([&](CEditBlockStock& dlg) {
            dlg.m_editSearch.SetWindowText(u"XA");
            dlg.OnSearchChanged();
            SelectAvailable(dlg, {gold, silver});
            dlg.OnAdd();
            EXPECT_EQ(dlg.WorkingCopy(myBoard)->size(), 50u) << "the fiftieth goes in, the fifty-first not";
            dlg.OnAdd();
            return false;
        });
        ASSERT_EQ(g_messages.size(), 2u);
        EXPECT_EQ(std::u16string(g_messages[0].view()), l.refused);
        CString full;
        full.Format(CTextRes::GetInstance()->LoadStringW(26244, 1).GetString(), 50);
        EXPECT_EQ(g_messages[1], full);
        EXPECT_EQ(Block(myBoard).size(), 49u) << "cancel keeps the stored block";
    }
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

TEST_F(WatchListManagerTest, ProtectedBlocksLockTheirEditButtons) {
    zx().AddBlock(CZiXuan::kHeldBlockName);
    Run([&](CEditBlockStock& dlg) {
        auto enabled = [&](UINT id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
        // The default block: delete and rename off, the product buttons on.
        dlg.m_comboBlock.SetCurSel(0);
        dlg.OnBlockChanged();
        EXPECT_FALSE(enabled(2058));
        EXPECT_FALSE(enabled(1229));
        EXPECT_TRUE(enabled(981));
        // The held products: add, remove, remove all, delete and rename off; moves stay.
        dlg.m_comboBlock.SetCurSel(1);
        dlg.OnBlockChanged();
        for (UINT id : {981u, 978u, 1009u, 2058u, 1229u}) EXPECT_FALSE(enabled(id)) << id;
        EXPECT_TRUE(enabled(1010));
        return false;
    });
}

// "New" in the manager asks for the name over the main window, which the manager holds disabled:
// the prompt takes the click and the typing, its OK makes the block, and the keyboard goes back
// to the manager.
TEST_F(WatchListManagerTest, ANewBlockIsNamedWithTheMouseAndKeysOverTheManager) {
    using namespace platform::testinput;
    HostWnd frame(900, 600);
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = &frame;
    frame.SetForegroundWindow();
    Pump();
    const auto centre = [](CWnd& w) {
        CRect rc;
        w.GetClientRect(&rc);
        return rc.CenterPoint();
    };
    // The hooks run inside the dialogs' set-up; what a person does comes once the dialog shows
    // and its modal loop runs (queued from another thread, the task waits for the loop).
    const auto later = [](std::function<void()> work) { std::thread([&] { platform::RunOnUiThread(work); }).join(); };
    bool prompted = false;
    DialogShowHook<CDlgEditBlockName>::Set([&](CDlgEditBlockName& shown) {
      later([&, self = shown.GetSafeHwnd()] {
        auto* found = dynamic_cast<CDlgEditBlockName*>(CWnd::FromHandle(self));
        if (!found) return;
        CDlgEditBlockName& dlg = *found;
        prompted = true;
        EXPECT_TRUE(dlg.IsWindowEnabled()) << "the prompt came up disabled";
        if (!dlg.IsWindowEnabled()) {
            dlg.EndDialog(IDCANCEL);  // nobody could answer it
            return;
        }
        EXPECT_TRUE(dlg.m_edit.IsWindowEnabled());
        for (UINT id : {1u, 2u}) EXPECT_TRUE(dlg.GetDlgItem(id)->IsWindowEnabled()) << id;
        SendUserClick(dlg.m_edit.GetSafeHwnd(), centre(dlg.m_edit));
        EXPECT_EQ(::GetFocus(), dlg.m_edit.GetSafeHwnd());
        TypeText(::GetFocus(), u"Metals");
        SendUserClick(dlg.GetDlgItem(IDOK)->GetSafeHwnd(), centre(*dlg.GetDlgItem(IDOK)));
      });
    });
    HWND manager = nullptr;
    DialogShowHook<CEditBlockStock>::Set([&](CEditBlockStock& shown) {
      later([&, self = shown.GetSafeHwnd()] {
        auto* dlg = dynamic_cast<CEditBlockStock*>(CWnd::FromHandle(self));
        if (!dlg) return;
        manager = self;
        EXPECT_FALSE(frame.IsWindowEnabled()) << "the manager holds the main window";
        SendUserClick(dlg->GetDlgItem(2057)->GetSafeHwnd(), centre(*dlg->GetDlgItem(2057)));
        Pump();
        EXPECT_EQ(::GetActiveWindow(), manager) << "the keyboard is the manager's again";
        dlg->EndDialog(IDCANCEL);
      });
    });
    CEditBlockStock dlg(&frame);
    dlg.DoModal();
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(zx().BlockExists(u"Metals"));
    EXPECT_TRUE(frame.IsWindowEnabled());
    AfxGetApp()->m_pMainWnd = savedMain;
}

// The manager and the name prompt show their labels and buttons whole in every language and skin
// (the system draws them: measured against their controls), with the default block named in the
// language shown.
TEST_F(WatchListManagerTest, LabelsAndButtonsShowWholeInEveryLanguageAndSkin) {
    for (int lang : {0, 1, 2, 3}) {
        CTextRes::GetInstance()->SetLangType(lang);
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CConfig::GetInstance()->m_nSkin = skin;
            CUserUsageHabit::GetInstance()->m_nTheme = skin;
            const std::string tag = std::to_string(lang) + (skin ? "_white" : "_black");
            SCOPED_TRACE(tag);
            auto look = [&](CDialog& dlg, const std::string& name) {
                platform::TextWatch watch;
                const Pic pic = Picture(dlg);
                KeepArtefact(pic, name + "_" + tag);
                EXPECT_EQ(kvz3test::CutLabels(dlg), std::vector<std::string>{}) << name;
                EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << name;
            };
            Run([&](CEditBlockStock& dlg) {
                look(dlg, "edit_block_stock");
                // The default block in the language shown.
                CString first;
                dlg.m_comboBlock.GetLBText(0, first);
                EXPECT_EQ(first, CTextRes::GetInstance()->LoadStringW(25788));
                return false;
            });
            DialogShowHook<CDlgEditBlockName>::Set([&](CDlgEditBlockName& dlg) {
                look(dlg, "edit_block_name");
                dlg.EndDialog(IDCANCEL);
            });
            CDlgEditBlockName prompt;
            prompt.DoModal();
            DialogShowHook<CDlgEditBlockName>::Set(nullptr);
        }
    }
    CColorManager::GetInstance()->m_nSkin = 0;
    CConfig::GetInstance()->m_nSkin = 0;
    CUserUsageHabit::GetInstance()->m_nTheme = 0;
    CTextRes::GetInstance()->SetLangType(0);
}

// The blocks products are picked from are the broker's markets of the shipped configuration,
// named in the interface language, each listing its products; a product is added with the mouse.
TEST_F(WatchListManagerTest, AvailableBlocksListTheMarketsProducts) {
    using namespace platform::testinput;
    for (int lang : {2, 3}) {
        CTextRes::GetInstance()->SetLangType(lang);
        SCOPED_TRACE(lang);
        RunShown([&](CEditBlockStock& dlg) {
            std::vector<CString> names;
            for (int i = 0; i < dlg.m_comboAvail.GetCount(); ++i) {
                CString n;
                dlg.m_comboAvail.GetLBText(i, n);
                names.push_back(n);
            }
            const std::vector<CString> want = lang == 2 ? std::vector<CString>{u"Metals", u"Forex", u"Energy", u"Contracts", u"Indices", u"ETFs"}
                                                        : std::vector<CString>{u"Kim loại quý", u"Ngoại hối", u"Năng lượng", u"Hợp đồng", u"Chỉ số", u"Quỹ ETF"};
            EXPECT_EQ(names, want);
            const auto rows = [&] {
                std::vector<std::int32_t> ids;
                for (int i = 0; i < dlg.m_listAvail.GetItemCount(); ++i) ids.push_back(static_cast<std::int32_t>(dlg.m_listAvail.GetItemData(i)));
                return ids;
            };
            EXPECT_EQ(rows(), (std::vector<std::int32_t>{silver, gold, platinum})) << "in code order";
            // The next block, chosen with the keyboard.
            dlg.m_comboAvail.SetFocus();
            TypeKey(dlg.m_comboAvail.GetSafeHwnd(), VK_DOWN);
            platform::PumpPending();
            EXPECT_EQ(rows(), (std::vector<std::int32_t>{euro}));
            // Euro picked and added to My Board with the mouse.
            CRect row;
            dlg.m_listAvail.GetItemRect(0, &row, LVIR_BOUNDS);
            Click(&dlg.m_listAvail, row.CenterPoint());
            Click(dlg.GetDlgItem(981));
            const BlockSymbolList* copy = dlg.WorkingCopy(myBoard);
            EXPECT_TRUE(copy && copy->size() == 1u) << "euro not added";
            dlg.EndDialog(IDCANCEL);
        });
    }
    CTextRes::GetInstance()->SetLangType(0);
}

// A person makes a list and deletes lists in a row, with the mouse and keys: the new list is the
// one shown after it is made, the held products are never offered for deletion or a new name,
// and the board's tab strip, scrolled to its end before, still leads to every tab afterwards.
TEST_F(WatchListManagerTest, DeletingListsInARowKeepsEveryBoardTabReachable) {
    using namespace platform::testinput;
    const auto enabled = [](CEditBlockStock& dlg, UINT id) { return dlg.GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; };
    // The store's notices reach the windows, as in the program.
    CDataBase::SetPostHook(nullptr);
    const auto u8 = [](const CString& s) { return platform::Utf16ToUtf8(s.view()); };
    zx().AddBlock(CZiXuan::kHeldBlockName);
    board->MoveWindow(0, 0, 200, 400);
    Pump();
    CPageWnd& strip = *board->GetTabStrip();
    ASSERT_TRUE(strip.IsScrollMode());
    const int tabs = strip.GetPageCount();
    ASSERT_EQ(tabs, 4) << "Metals, Forex, My Board, Holdings";
    // The user has looked at the last tabs: the strip is scrolled to its end.
    Click(&strip.RightArrow());
    ASSERT_GT(strip.GetFirstVisible(), 0);
    ASSERT_FALSE(strip.RightArrow().IsWindowEnabled());

    // A list "Z" is made and kept with OK.
    DialogShowHook<CDlgEditBlockName>::Set([&](CDlgEditBlockName& shown) {
        Later([&, self = shown.GetSafeHwnd()] {
            auto* prompt = dynamic_cast<CDlgEditBlockName*>(CWnd::FromHandle(self));
            if (!prompt) return;
            Click(&prompt->m_edit);
            TypeText(::GetFocus(), u"Z");
            Click(prompt->GetDlgItem(IDOK));
        });
    });
    EXPECT_EQ(RunShown([&](CEditBlockStock& dlg) {
                  Click(dlg.GetDlgItem(2057));
                  Pump();
                  EXPECT_EQ(u8(dlg.GetCurBlockName()), "Z") << "the new list is the one shown";
                  EXPECT_TRUE(enabled(dlg, 2058));
                  Click(dlg.GetDlgItem(2065));
              }),
              IDOK);
    ASSERT_TRUE(zx().BlockExists(u"Z"));

    // Reopened: "Z" chosen with the keyboard and deleted; the choice moves on to the held products,
    // which offer neither Delete nor Rename; a click on Delete there asks nothing.
    EXPECT_EQ(RunShown([&](CEditBlockStock& dlg) {
                  dlg.m_comboBlock.SetFocus();
                  TypeKey(dlg.m_comboBlock.GetSafeHwnd(), VK_END);
                  platform::PumpPending();
                  EXPECT_EQ(u8(dlg.GetCurBlockName()), "Z");
                  Click(dlg.GetDlgItem(2058));
                  Pump();
                  EXPECT_FALSE(zx().BlockExists(u"Z"));
                  EXPECT_EQ(u8(dlg.GetCurBlockName()), u8(CZiXuan::kHeldBlockName));
                  CString shown;
                  dlg.m_comboBlock.GetLBText(dlg.m_comboBlock.GetCurSel(), shown);
                  EXPECT_EQ(u8(shown), u8(CTextRes::GetInstance()->LoadStringW(25784, 1))) << "named in the language shown";
                  EXPECT_FALSE(enabled(dlg, 2058));
                  EXPECT_FALSE(enabled(dlg, 1229));
                  const std::size_t asked = g_messages.size();
                  Click(dlg.GetDlgItem(2058));
                  EXPECT_EQ(g_messages.size(), asked) << "asked to delete the held products";
                  Click(dlg.GetDlgItem(2065));
              }),
              IDOK);
    DialogShowHook<CDlgEditBlockName>::Set(nullptr);
    Pump();
    EXPECT_TRUE(zx().BlockExists(CZiXuan::kHeldBlockName));

    // The strip starts again at its first tab and its right arrow leads on to the last one, which
    // a click then shows.
    ASSERT_EQ(strip.GetPageCount(), tabs);
    EXPECT_EQ(strip.GetFirstVisible(), 0);
    EXPECT_TRUE(strip.RightArrow().IsWindowEnabled());
    Click(&strip.RightArrow());
    EXPECT_GT(strip.GetFirstVisible(), 0);
    mouse::Click(strip, strip.GetTabRect(tabs - 1).CenterPoint());
    Pump();
    EXPECT_EQ(strip.m_nCurSel, tabs - 1);
    EXPECT_EQ(u8(board->GetCurTab().name), u8(CZiXuan::kHeldBlockName));
    KeepArtefact(Picture(*board), "board_tabs_after_list_deletes");
    CDataBase::SetPostHook(&PostLog::Hook);
}

TEST(BlockNameTest, NamesAreLettersDigitsOrWideCharactersAndCutAtTwelveBytes) {
    const struct {
        const char16_t* name;
        bool valid;
    } names[] = {{u"Metals2", true}, {u"贵金属", true}, {u"a b", false}, {u"a-b", false}, {u"", true}, {u"\u0080", false}};
    for (const auto& n : names) EXPECT_EQ(CDlgEditBlockName::IsValidName(n.name), n.valid) << platform::Utf16ToUtf8(n.name);
    EXPECT_EQ(CDlgEditBlockName::CutName(u"一二三四五六七"), u"一二三四五六");
    EXPECT_EQ(CDlgEditBlockName::CutName(u"abcdefghijklmn"), u"abcdefghijkl");
    EXPECT_EQ(CDlgEditBlockName::CutName(u"ab一二三四五"), u"ab一二三四五");
}

TEST_F(WatchListManagerTest, ATakenNameIsRefusedAndTheDialogStays) {
    zx().AddBlock(u"Mine");
    DialogShowHook<CDlgEditBlockName>::Set([&](CDlgEditBlockName& dlg) {
        dlg.m_edit.SetWindowText(u"Mine");
        dlg.OnOK();
        dlg.m_edit.SetWindowText(u"a b");
        dlg.OnOK();
        dlg.EndDialog(IDCANCEL);
    });
    CDlgEditBlockName dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "neither name closed the dialog";
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], CTextRes::GetInstance()->LoadStringW(25812, 1));
    EXPECT_EQ(g_messages[1], CTextRes::GetInstance()->LoadStringW(25808, 1));
}

TEST_F(BoardDialogsTest, ADamagedWatchListBlobKeepsThePreviousLists) {
    zx().SetBlockItems(myBoard, {gold, silver});
    std::vector<std::uint8_t> blob = zx().BuildBlob();
    blob.resize(blob.size() - 3);  // cut inside the last id
    EXPECT_FALSE(zx().LoadBlob(blob.data(), blob.size()));
    EXPECT_EQ(Block(myBoard), (std::vector<std::int32_t>{gold, silver}));
}

// ---- Product code table ----

TEST_F(BoardDialogsTest, ProductTableListsTabsSearchesAndRefusesChineseSearchText) {
    DialogShowHook<CDlgProduct>::Set([&](CDlgProduct& dlg) {
        KeepArtefact(Picture(dlg), "product_table");
        ASSERT_GE(dlg.TabCount(), 2);
        std::vector<CString> codes = dlg.Codes();
        std::sort(codes.begin(), codes.end());  // the classification's own order
        EXPECT_EQ(codes, (std::vector<CString>{u"101", u"102", u"103"}));
        dlg.Search(u"XA");
        EXPECT_EQ(dlg.Codes().size(), 2u);
        EXPECT_FALSE(dlg.NextEnabled());
        dlg.m_editSearch.SetWindowText(u"黄金");
        dlg.OnSearch();
        EXPECT_EQ(dlg.Codes().size(), 2u) << "the list stays";
        dlg.OnPick();  // mode -1 only closes
    });
    CDlgProduct dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], CTextRes::GetInstance()->LoadStringW(19584, 1));
}

TEST_F(BoardDialogsTest, ProductTablePagesAHundredProductsAtATime) {
    // 230 products in the metals block: the first page shows the tradable ones, the page buttons
    // every product of the block a hundred at a time.
    std::vector<DictItem> items = {MakeDictItem("101", "XAUUSD", kBoardDialogsMetals, 2, "黄金", "Gold"),
                                   MakeDictItem("201", "EURUSD", kBoardDialogsForex, 5, "欧元", "Euro")};
    for (int i = 0; i < 229; ++i) {
        const std::string code = std::to_string(300 + i);
        items.push_back(MakeDictItem(code.c_str(), ("M" + code).c_str(), kBoardDialogsMetals, 2, "金属", "Metal"));
    }
    LoadDict(items);
    const int total = CData::GetInstance()->GetFenLei().GetProductCount(kBoardDialogsMetals);
    ASSERT_GT(total, 200);
    ASSERT_LT(total, 300);
    const int lastPage = total - 200;
    DialogShowHook<CDlgProduct>::Set([&](CDlgProduct& dlg) {
        EXPECT_TRUE(dlg.NextEnabled()) << "a second page exists";
        EXPECT_FALSE(dlg.PrevEnabled());
        dlg.NextPage();
        EXPECT_EQ(dlg.PageStart(), 100);
        EXPECT_EQ(dlg.Codes().size(), 100u);
        EXPECT_TRUE(dlg.PrevEnabled());
        dlg.NextPage();
        EXPECT_EQ(static_cast<int>(dlg.Codes().size()), lastPage);
        EXPECT_FALSE(dlg.NextEnabled());
        dlg.NextPage();  // nothing beyond the last page
        EXPECT_EQ(dlg.PageStart(), 200);
        EXPECT_EQ(static_cast<int>(dlg.Codes().size()), lastPage);
        dlg.PrevPage();
        EXPECT_EQ(dlg.PageStart(), 100);
        EXPECT_TRUE(dlg.NextEnabled());
        dlg.SelectTab(1);
        dlg.SelectTab(0);
        EXPECT_EQ(dlg.PageStart(), 0) << "a tab shows its first page";
        EXPECT_FALSE(dlg.PrevEnabled());
        dlg.OnPick();
    });
    CDlgProduct dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// ---- Dragging a row ----

TEST_F(BoardDialogsTest, ADraggedRowStartsPastFivePixelsAndGlidesToTheChart) {
    using namespace platform::testinput;
    HostWnd chart(200, 150);
    HWND dropped = nullptr;
    CReportView::GetHooks().isChartView = [&](CWnd* w) { return w && w->GetSafeHwnd() == chart.GetSafeHwnd(); };
    CReportView::GetHooks().dropOnChart = [&](HWND target, std::int32_t id, const tagPAGEITEM&) {
        dropped = target;
        EXPECT_EQ(id, silver);
    };
    CDragCellMoveWnd& drag = board->GetDragWnd();
    CRect cell;
    grid().GetCellRect(Row(silver), 0, &cell);
    const CPoint p = cell.CenterPoint();
    SendMouse(grid().GetSafeHwnd(), Mouse::Press, Button::Left, p, MK_LBUTTON);
    SendMouse(grid().GetSafeHwnd(), Mouse::Move, Button::None, CPoint(p.x + 4, p.y + 3), MK_LBUTTON);
    EXPECT_FALSE(drag.Dragging()) << "five pixels start nothing";
    SendMouse(grid().GetSafeHwnd(), Mouse::Move, Button::None, CPoint(p.x + 40, p.y + 20), MK_LBUTTON);
    EXPECT_TRUE(drag.Dragging());
    SendMouse(grid().GetSafeHwnd(), Mouse::Move, Button::None, CPoint(p.x + 60, p.y + 30), MK_LBUTTON);
    EXPECT_TRUE(drag.IsWindowVisible()) << "the picture follows the cursor";
    EXPECT_GT(drag.ImageRect().Width(), 0);
    SendMouse(grid().GetSafeHwnd(), Mouse::Release, Button::Left, CPoint(p.x + 60, p.y + 30), 0);
    // Nothing under the cursor is a chart here: it glides back and reports nothing.
    for (int i = 0; i < 60; ++i) drag.OnGlideStep();
    EXPECT_FALSE(drag.IsWindowVisible());
    EXPECT_EQ(dropped, nullptr);
}

// The main view's page holds its views in split panes: a chart deep in the page is a target.
class ChartPage {
public:
    ChartPage() : page(1000, 500) {
        EXPECT_TRUE(split.Create(u"KvzTestSplit", u"", WS_CHILD | WS_VISIBLE, CRect(300, 0, 1000, 500), &page, 7));
        chart.SetChartNumber(1);
        EXPECT_TRUE(chart.CreatePane(&split, 100, u"KvzKLineView"));
        chart.MoveWindow(0, 0, 700, 500);
        CReportView::GetHooks().mainView = page.GetSafeHwnd();
    }
    // The chart's centre in the client coordinates of `wnd`.
    CPoint Centre(CWnd& wnd) {
        CRect rc;
        chart.GetWindowRect(&rc);
        CPoint p = rc.CenterPoint();
        wnd.ScreenToClient(&p);
        return p;
    }
    HostWnd page;
    CWnd split;
    CKLineView chart;
};

void Glide(CDragCellMoveWnd& drag) {
    for (int i = 0; i < 200 && (drag.GlideDx() != 0 || drag.GlideDy() != 0 || drag.IsWindowVisible()); ++i) drag.OnGlideStep();
}

TEST_F(BoardDialogsTest, ARowOrATabDroppedOnAChartInThePageShowsItsProductThere) {
    using namespace platform::testinput;
    ChartPage page;
    CDragCellMoveWnd& drag = board->GetDragWnd();
    // A row: pressed, dragged past the threshold and released over the chart.
    CRect cell;
    grid().GetCellRect(Row(silver), 0, &cell);
    const CPoint p = cell.CenterPoint();
    SendMouse(grid().GetSafeHwnd(), Mouse::Press, Button::Left, p, MK_LBUTTON);
    SendMouse(grid().GetSafeHwnd(), Mouse::Move, Button::None, CPoint(p.x + 40, p.y + 20), MK_LBUTTON);
    const CPoint over = page.Centre(grid());
    SendMouse(grid().GetSafeHwnd(), Mouse::Move, Button::None, over, MK_LBUTTON);
    SendMouse(grid().GetSafeHwnd(), Mouse::Release, Button::Left, over, 0);
    EXPECT_EQ(drag.Target(), page.chart.GetSafeHwnd()) << "found below the split pane";
    EXPECT_NE(page.chart.GetProduct(), silver) << "the drop waits for the end of the glide";
    Glide(drag);
    EXPECT_EQ(page.chart.GetProduct(), silver);
    page.chart.MoveWindow(0, 0, 700, 500);  // the page's layout would size the pane again

    // A tab: its picture follows the cursor and the chart shows the tab's product.
    CPageWnd& tabs = *board->GetTabStrip();
    int forex = -1;
    for (const auto& [i, tab] : board->PageMap())
        if (tab.key == static_cast<int>(kBoardDialogsForex)) forex = i;
    ASSERT_GE(forex, 0);
    const CPoint t = tabs.GetTabRect(forex).CenterPoint();
    SendMouse(tabs.GetSafeHwnd(), Mouse::Press, Button::Left, t, MK_LBUTTON);
    Pump();
    EXPECT_EQ(board->GetCurTabIndex(), forex);
    SendMouse(tabs.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(t.x + 3, t.y - 2), MK_LBUTTON);
    EXPECT_FALSE(drag.Dragging());
    SendMouse(tabs.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(t.x + 30, t.y - 30), MK_LBUTTON);
    EXPECT_TRUE(drag.Dragging());
    SendMouse(tabs.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(t.x + 40, t.y - 40), MK_LBUTTON);
    EXPECT_TRUE(drag.IsWindowVisible());
    EXPECT_EQ(drag.ImageRect().Height(), tabs.GetTabRect(forex).Height() - 2) << "the tab's picture";
    const CPoint overTabs = page.Centre(tabs);
    SendMouse(tabs.GetSafeHwnd(), Mouse::Move, Button::None, overTabs, MK_LBUTTON);
    SendMouse(tabs.GetSafeHwnd(), Mouse::Release, Button::Left, overTabs, 0);
    Glide(drag);
    EXPECT_EQ(page.chart.GetProduct(), euro);

    // A tab released over the strip itself is a plain click: no picture, no drop.
    SendMouse(tabs.GetSafeHwnd(), Mouse::Press, Button::Left, tabs.GetTabRect(0).CenterPoint(), MK_LBUTTON);
    SendMouse(tabs.GetSafeHwnd(), Mouse::Move, Button::None, CPoint(t.x + 20, t.y), MK_LBUTTON);
    SendMouse(tabs.GetSafeHwnd(), Mouse::Release, Button::Left, CPoint(t.x + 20, t.y), 0);
    Pump();
    Glide(drag);
    EXPECT_FALSE(drag.IsWindowVisible());
    EXPECT_EQ(page.chart.GetProduct(), euro);
    EXPECT_EQ(board->GetCurTabIndex(), 0);
}

TEST_F(BoardDialogsTest, TheHorizontalBarScrollsColumnsTooWideForTheBoard) {
    using namespace platform::testinput;
    ShowColumns({{8, 85}, {2, 65}, {3, 65}, {10, 65}, {11, 65}, {5, 140}, {15, 65}, {16, 65}, {14, 65}});
    board->MoveWindow(0, 0, 300, 400);
    Pump();
    CGridScrollBar* bar = board->GetHScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsWindowVisible()) << "nine columns do not fit in 300 pixels";
    const int firstCol = grid().GetTopleftNonFixedCell(TRUE).col;
    // A click right of the thumb pages right.
    CRect thumb = bar->GetThumbRect();
    SendClick(bar->GetSafeHwnd(), CPoint(thumb.right + 4, thumb.CenterPoint().y));
    const int paged = grid().GetOwnerHScrollPos();
    EXPECT_GT(paged, 0);
    EXPECT_GT(grid().GetTopleftNonFixedCell(TRUE).col, firstCol) << "the grid shows later columns";
    // The thumb dragged to the end; a line further right changes nothing, a line left goes back 50.
    thumb = bar->GetThumbRect();
    CRect client;
    bar->GetClientRect(&client);
    SendMouse(bar->GetSafeHwnd(), Mouse::Press, Button::Left, thumb.CenterPoint(), MK_LBUTTON);
    SendMouse(bar->GetSafeHwnd(), Mouse::Move, Button::None, CPoint(client.right + 50, thumb.CenterPoint().y), MK_LBUTTON);
    SendMouse(bar->GetSafeHwnd(), Mouse::Release, Button::Left, CPoint(client.right + 50, thumb.CenterPoint().y), 0);
    SCROLLINFO si{};
    bar->GetScrollInfo(&si);
    const int end = si.nMax - static_cast<int>(si.nPage) + 1;
    EXPECT_EQ(grid().GetOwnerHScrollPos(), end);
    board->SendMessage(WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(grid().GetOwnerHScrollPos(), end);
    board->SendMessage(WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(grid().GetOwnerHScrollPos(), end - 50);
    KeepArtefact(Picture(*board), "board_hscroll_black");
    CColorManager::GetInstance()->m_nSkin = 1;
    board->OnSkinChanged();
    KeepArtefact(Picture(*board), "board_hscroll_white");
    CColorManager::GetInstance()->m_nSkin = 0;
    board->OnSkinChanged();
    // In the grey scheme the trade module's start sets, the thumb's face is the track's colour:
    // its outline still sets it apart.
    const ScrollBarSkin before = GetScrollBarSkin();
    InitScrollBarDC(nullptr, 1);
    platform::WindowImage bar1;
    ASSERT_TRUE(platform::RenderWindow(bar->GetSafeHwnd(), bar1));
    thumb = bar->GetThumbRect();
    const int y = thumb.CenterPoint().y;
    EXPECT_EQ(bar1.Pixel(thumb.left, y), GetScrollBarSkin().colour[3]) << "the thumb's outline";
    EXPECT_EQ(bar1.Pixel(thumb.CenterPoint().x, y), GetScrollBarSkin().colour[0]) << "its face";
    EXPECT_EQ(bar1.Pixel(thumb.left > 4 ? 1 : client.right - 2, y), GetScrollBarSkin().colour[2]) << "the track";
    ReleaseScrollBarDC();
    GetScrollBarSkin() = before;
    // Wide enough again: the bar goes and the first columns come back.
    board->MoveWindow(0, 0, 1400, 400);
    Pump();
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_EQ(grid().GetOwnerHScrollPos(), 0);
}

TEST(DragGlideTest, AGlideOf200PixelsSlowsDownOnePixelPerTick) {
    CDragCellMoveWnd drag;  // no window: the steps alone
    drag.StartGlide(CPoint(200, 0));
    EXPECT_EQ(drag.GlideDx(), 20);
    EXPECT_EQ(drag.GlideDy(), 0);
    EXPECT_EQ(drag.AlphaStep(), 3);
    int moved = 0, ticks = 0;
    while (drag.GlideDx() != 0 || drag.GlideDy() != 0) {
        moved += drag.GlideDx();
        drag.OnGlideStep();
        ++ticks;
    }
    EXPECT_EQ(moved, 210);
    EXPECT_EQ(ticks, 20);
}

// ---- Mini mode ----

// Hiding the figures is each account's own choice: after a switch to an account that shows them,
// mini mode shows the figures with the hide button's "shown" picture, and the account that hid
// them finds them hidden with the "hidden" picture again.
TEST_F(BoardDialogsTest, MiniModeHideButtonFollowsTheAccountAcrossASwitch) {
    CConfig* config = CConfig::GetInstance();
    const CString account = config->GetAccount();
    CState::GetInstance()->m_nTradeNetState = 3;
    CState::GetInstance()->m_nMarketState = 3;
    const auto click = [](int id) {
        CWnd* button = CDlgMiniMode::GetInstance()->GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        CRect r;
        button->GetClientRect(&r);
        platform::testinput::SendClick(button->GetSafeHwnd(), r.CenterPoint());
        platform::PumpPending();
    };
    const auto enter = [&](const char16_t* who) {
        config->SetLoginInfo(who, CString(), 0);
        ShowMiniMode(true);
        platform::PumpPending();
    };
    enter(u"81000001");
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    auto* hide = dynamic_cast<CPngButtonEx*>(mini->GetDlgItem(6503));
    ASSERT_NE(hide, nullptr);
    ASSERT_FALSE(mini->IsAccountHidden());
    click(6503);
    ASSERT_TRUE(mini->IsAccountHidden());
    EXPECT_EQ(hide->m_image.GetCount(), 3) << "the hidden picture";
    click(6502);  // back to the full window
    ASSERT_FALSE(mini->IsWindowVisible());
    struct Step {
        const char16_t* account;
        bool hidden;
    } steps[] = {{u"demo0002", false}, {u"81000001", true}, {u"demo0002", false}};
    for (const Step& step : steps) {
        enter(step.account);
        SCOPED_TRACE(platform::Utf16ToUtf8(step.account));
        EXPECT_EQ(mini->IsAccountHidden(), step.hidden);
        EXPECT_EQ(hide->m_image.GetCount(), step.hidden ? 3 : 4) << "the picture says what the figures show";
        click(6502);
    }
    enter(u"81000001");
    click(6503);
    EXPECT_FALSE(mini->IsAccountHidden());
    click(6502);
    config->SetLoginInfo(account, CString(), 0);
    CState::GetInstance()->m_nTradeNetState = 0;
}

TEST_F(BoardDialogsTest, MiniModeShowsTheAccountAndTheWatchListAndGoesBack) {
    zx().SetBlockItems(myBoard, {gold, euro});
    CTradeData* td = CTradeData::GetInstance();
    td->m_Account.Balance = 200;
    td->m_Account.Margin = 100;
    CState::GetInstance()->m_nTradeNetState = 3;
    CState::GetInstance()->m_nMarketState = 3;
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_TRUE(IsMiniModeShown());
    EXPECT_EQ(mini->AccountValue(1), u"200.00");
    EXPECT_EQ(mini->AccountValue(4), u"100.00");
    EXPECT_EQ(mini->AccountValue(7), u"200.00%") << "equity over margin";
    EXPECT_EQ(mini->ShownIds(), (std::vector<std::int32_t>{gold, euro}));
    EXPECT_EQ(mini->Grid().GetItemText(1, 1), u"2350.25") << "the ask at the product's decimals";
    for (bool white : {false, true}) {
        // Both the configuration and the colour set switch, as the frame's skin switch does.
        CConfig::GetInstance()->m_nSkin = white ? 1 : 0;
        CColorManager::GetInstance()->m_nSkin = white ? 1 : 0;
        mini->ApplySkin();
        const Pic pic = Picture(*mini);
        KeepArtefact(pic, white ? "mini_mode_white" : "mini_mode_black");
        // The side buttons' glyphs stand out from their face, which is light on the white skin.
        const auto luma = [](COLORREF c) {
            return static_cast<int>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000);
        };
        CRect window;
        mini->GetWindowRect(&window);
        const auto inked = [&](const Pic& shown, int id, const char* when) {
            CWnd* button = mini->GetDlgItem(id);
            ASSERT_NE(button, nullptr) << id;
            CRect r;
            button->GetWindowRect(&r);
            r.OffsetRect(-window.left, -window.top);
            const int back = luma(shown.At(r.left, r.top));
            if (white) {
                EXPECT_GT(back, 200) << "button " << id << " on the light face";
            }
            int ink = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ink += std::abs(luma(shown.At(x, y)) - back) > 60;
            EXPECT_GT(ink, 8) << "skin " << white << " button " << id << " on luma " << back << " " << when;
        };
        for (int id : {6503, 6504, 6505}) inked(pic, id, "as made");
        // The row chosen with the mouse: its name stands out from the selection's ground.
        {
            CtrlDll::CGridCtrl2& grid = mini->Grid();
            CRect cell;
            ASSERT_TRUE(grid.GetCellRect(1, 0, &cell));
            platform::testinput::SendClick(grid.GetSafeHwnd(), cell.CenterPoint());
            platform::PumpPending();
            const Pic chosen = Picture(*mini);
            CRect g;
            grid.GetWindowRect(&g);
            cell.OffsetRect(g.left - window.left, g.top - window.top);
            const int ground = luma(chosen.At(cell.right - 2, cell.top + 1));
            int ink = 0;
            for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                for (int x = cell.left + 1; x < cell.right - 1; ++x) ink += std::abs(luma(chosen.At(x, y)) - ground) > 60;
            EXPECT_GT(ink, 20) << "skin " << white << ": the chosen row's name on luma " << ground;
        }
        // Folded and opened again, hidden and shown again with the mouse: the pictures the two
        // buttons change to read on this skin's face too (a fold left a blank square in the black
        // skin, and the next entry into mini mode showed it).
        for (int id : {6505, 6503})
            for (const char* when : {"after one click", "after two clicks"}) {
                CRect r;
                mini->GetDlgItem(id)->GetClientRect(&r);
                platform::testinput::SendClick(mini->GetDlgItem(id)->GetSafeHwnd(), r.CenterPoint());
                platform::PumpPending();
                // The pointer leaves the button, as the user's does: the picture's own state shows.
                platform::testinput::SendLeave(mini->GetDlgItem(id)->GetSafeHwnd());
                platform::PumpPending();
                inked(Picture(*mini), id, when);
            }
        EXPECT_TRUE(mini->IsExpanded());
        EXPECT_FALSE(mini->IsAccountHidden());
        // A rebuilt list never leaves a still price white on the row's light face.
        for (int r = 1; r < mini->Grid().GetRowCount(); ++r)
            for (int c : {1, 2}) {
                EXPECT_EQ(mini->Grid().GetItemFgColour(r, c), 0xFFFFFFu);
                EXPECT_NE(mini->Grid().GetItemBkColour(r, c), mini->Grid().GetItemFgColour(r, c)) << r << "," << c;
                EXPECT_NE(mini->Grid().GetItemBkColour(r, c), CColorManager::GetInstance()->GetColor(r % 2 == 0 ? 95 : 97))
                    << "skin " << white << " row " << r << "," << c;
            }
    }
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
    mini->ApplySkin();
    // Vietnamese labels, in the wider window that language takes.
    CTextRes::GetInstance()->SetLangType(3);
    mini->ApplySkin();  // rebuilds the list with the language's column titles
    mini->SendMessage(WM_DATA_UPDATE, 23, 0);  // the language notice
    platform::PumpPending();
    CRect vi;
    mini->GetWindowRect(&vi);
    EXPECT_GE(vi.Width(), 260);
    KeepArtefact(Picture(*mini), "mini_mode_vi");
    // Every account label fits its box whole, in each language.
    for (int lang = 0; lang < 4; ++lang) {
        CTextRes::GetInstance()->SetLangType(lang);
        mini->SendMessage(WM_DATA_UPDATE, 23, 0);
        platform::PumpPending();
        CClientDC dc(mini);
        CFont* old = dc.SelectObject(&mini->LabelFont());
        for (int row = 0; row < CDlgMiniMode::kAccountRows; ++row) {
            const CString text = CTextRes::GetInstance()->LoadStringW(CDlgMiniMode::LabelTextId(row), 1);
            EXPECT_LE(dc.GetTextExtent(text).cx, mini->LabelRect(row).Width()) << "language " << lang << ": " << platform::Utf16ToUtf8(text.view());
        }
        CRect value = mini->LabelRect(0);
        mini->GetClientRect(&value);
        EXPECT_GE(value.right - 27 - mini->LabelRect(0).right, 95) << "room for the values, language " << lang;
        dc.SelectObject(old);
    }
    CTextRes::GetInstance()->SetLangType(0);
    mini->SendMessage(WM_DATA_UPDATE, 23, 0);
    platform::PumpPending();
    // Folding keeps three rows; the grid moves up.
    mini->OnExpandButton();
    EXPECT_FALSE(mini->IsExpanded());
    mini->SendMessage(WM_MINI_BACK, 0, 0);
    EXPECT_FALSE(mini->IsWindowVisible());
    EXPECT_FALSE(IsMiniModeShown());
    CState::GetInstance()->m_nTradeNetState = 0;
}

// The side buttons of the mini window (hide figures, deposit or demo to real, fold) on a demo and
// on a real account, in both skins, idle and under the mouse: each shows a mark that stands out
// from its face by a clear contrast, not a filled plate (the demo-to-real picture was a white
// blob in every state).
TEST_F(BoardDialogsTest, MiniModeSideButtonsShowTheirMarksOnADemoAndARealAccount) {
    using namespace platform::testinput;
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    const auto luminance = [](COLORREF c) {
        const auto lin = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(GetRValue(c)) + 0.7152 * lin(GetGValue(c)) + 0.0722 * lin(GetBValue(c));
    };
    const auto contrast = [&](COLORREF a, COLORREF b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (bool demo : {true, false}) {
        for (bool white : {false, true}) {
            CConfig::GetInstance()->m_bDemo = demo;
            CConfig::GetInstance()->m_nSkin = white ? 1 : 0;
            CColorManager::GetInstance()->m_nSkin = white ? 1 : 0;
            mini->ApplySkin();
            Pump();
            for (int id : {6503, 6504, 6505}) {
                CWnd* button = mini->GetDlgItem(id);
                ASSERT_NE(button, nullptr);
                for (bool hovered : {false, true}) {
                    if (hovered) SendMouse(button->GetSafeHwnd(), Mouse::Move, Button::None, {10, 10}, 0);
                    else SendLeave(button->GetSafeHwnd());
                    Pump();
                    const Pic shown = Picture(*button);
                    const std::string where = std::string(demo ? "demo" : "real") + (white ? " white" : " black") +
                                              " button " + std::to_string(id) + (hovered ? " hovered" : " idle");
                    if (id == 6504 && hovered) KeepArtefact(Picture(*mini), "mini_mode_side_buttons_" + std::string(demo ? "demo_" : "real_") + (white ? "white" : "black"));
                    std::map<COLORREF, int> counts;
                    for (int y = 0; y < shown.image.height; ++y)
                        for (int x = 0; x < shown.image.width; ++x) ++counts[shown.At(x, y)];
                    const COLORREF face = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                              return a.second < b.second;
                                          })->first;
                    int marks = 0, l = shown.image.width, t = shown.image.height, r = -1, b = -1;
                    for (int y = 0; y < shown.image.height; ++y)
                        for (int x = 0; x < shown.image.width; ++x)
                            if (contrast(shown.At(x, y), face) >= 3.0) {
                                ++marks;
                                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
                            }
                    EXPECT_GE(marks, 6) << where << ": a mark stands out from the face";
                    const int box = std::max(r - l + 1, 0) * std::max(b - t + 1, 0);
                    EXPECT_LE(marks * 4, box * 3) << where << ": the mark is no filled blob";
                }
            }
        }
    }
    CConfig::GetInstance()->m_bDemo = false;
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
    mini->ApplySkin();
    mini->SendMessage(WM_MINI_BACK, 0, 0);
}

// A watch-list product whose first quote comes after the list was built: it is subscribed while
// it waits, and its quote gives it its row (the list used to leave it out until it changed).
TEST_F(BoardDialogsTest, MiniModeWatchListProductQuotedLaterGetsItsRow) {
    // The store's notices reach the windows, as in the program.
    CDataBase::SetPostHook(nullptr);
    zx().SetBlockItems(myBoard, {gold, euro});
    market().ClearData();  // no quote has come yet
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    mini->RefreshCustomProductList();
    EXPECT_EQ(mini->Grid().GetRowCount(), 1) << "the header only";
    EXPECT_EQ(mini->ShownIds(), (std::vector<std::int32_t>{gold, euro})) << "both subscribed while they wait";
    Page(kBoardDialogsForex, {MakeQuote(euro, kBoardDialogsForex, 1.08512f, kBoardDialogsTime)});
    market().FlushChanges();
    Pump();
    ASSERT_EQ(mini->Grid().GetRowCount(), 2);
    EXPECT_EQ(static_cast<std::int32_t>(mini->Grid().GetItemData(1, 0)), euro);
    EXPECT_EQ(mini->Grid().GetItemText(1, 1), u"1.08512");
    EXPECT_EQ(mini->ShownIds(), (std::vector<std::int32_t>{euro, gold}));
    Page(kBoardDialogsMetals, {MakeQuote(gold, kBoardDialogsMetals, 2350.25f, kBoardDialogsTime)});
    market().FlushChanges();
    Pump();
    ASSERT_EQ(mini->Grid().GetRowCount(), 3);
    EXPECT_EQ(mini->ShownIds(), (std::vector<std::int32_t>{gold, euro}));
    CDataBase::SetPostHook(&PostLog::Hook);
}

// The row a click picks in the mini window's list reads in either skin, also after a skin switch
// while the window stands: its text stands out from the picked row's background (it was white on
// pale blue on the white skin).
TEST_F(BoardDialogsTest, MiniModeThePickedRowReadsInEitherSkin) {
    zx().SetBlockItems(myBoard, {gold, euro});
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    ASSERT_GE(mini->Grid().GetRowCount(), 3);
    const auto luma = [](COLORREF c) {
        return static_cast<int>(((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000);
    };
    for (bool white : {true, false, true}) {
        SCOPED_TRACE(white ? "white" : "black");
        // The skin switch as the frame makes it: both settings change, then the settings notice.
        CConfig::GetInstance()->m_nSkin = white ? 1 : 0;
        CColorManager::GetInstance()->m_nSkin = white ? 1 : 0;
        mini->SendMessage(WM_DATA_UPDATE, 16, 0);
        Pump();
        CtrlDll::CGridCtrl2& grid = mini->Grid();
        ASSERT_GE(grid.GetRowCount(), 3);
        CRect cell;
        ASSERT_TRUE(grid.GetCellRect(1, 0, &cell));
        platform::testinput::SendClick(grid.GetSafeHwnd(), cell.CenterPoint());
        Pump();
        ASSERT_TRUE(grid.IsCellSelected(1, 0));
        const Pic pic = Picture(grid);
        KeepArtefact(Picture(*mini), white ? "mini_mode_picked_white" : "mini_mode_picked_black");
        const COLORREF picked = CColorManager::GetInstance()->GetColor(100);
        for (int c = 0; c < 4; ++c) {
            ASSERT_TRUE(grid.GetCellRect(1, c, &cell));
            std::map<COLORREF, int> counts;
            for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
                for (int x = cell.left + 1; x < cell.right - 1; ++x) ++counts[pic.At(x, y)];
            const COLORREF back = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                      return a.second < b.second;
                                  })->first;
            // The name and change columns take the picked background; the prices keep their own.
            if (c == 0 || c == 3) {
                EXPECT_EQ(back, picked) << "column " << c;
            }
            int ink = 0;
            for (const auto& [colour, n] : counts) ink += std::abs(luma(colour) - luma(back)) > 90 ? n : 0;
            EXPECT_GT(ink, 8) << "column " << c << " text that reads on " << std::hex << back;
        }
    }
    CConfig::GetInstance()->m_nSkin = 0;
    CColorManager::GetInstance()->m_nSkin = 0;
    mini->ApplySkin();
    mini->SendMessage(WM_MINI_BACK, 0, 0);
}

TEST_F(BoardDialogsTest, MiniModeValuesAreDashesOfflineAndStarsWhenHidden) {
    CTradeData::GetInstance()->m_Account.Balance = 200;
    CState::GetInstance()->m_nTradeNetState = 0;
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    for (int i = 1; i < CDlgMiniMode::kAccountRows; ++i) EXPECT_EQ(mini->AccountValue(i), u"---") << i;
    EXPECT_EQ(GetUpDownColor(0.0), CColorManager::GetInstance()->GetColor(174));
    EXPECT_EQ(GetDirectionColor(0), 0u);
    EXPECT_EQ(GetHighLowColor(2.0f, 0.0f, 2), 0x7F7F7Fu);
}

}  // namespace

TEST_F(BoardDialogsTest, MiniWindowDocksAtTheLeftEdgeSlidesOutAndComesBack) {
    using namespace platform::testinput;
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    mini->MoveWindow(300, 20, 240, 500);
    // Dragged by its title strip until its left edge reaches x = 2: it snaps to the edge at full
    // height above the task bar.
    SendMouse(mini->GetSafeHwnd(), Mouse::Press, Button::Left, CPoint(60, 10), MK_LBUTTON);
    SendMouse(mini->GetSafeHwnd(), Mouse::Move, Button::None, CPoint(60 - 299, 10), MK_LBUTTON);
    SendMouse(mini->GetSafeHwnd(), Mouse::Release, Button::Left, CPoint(60 - 299, 10), 0);
    CRect rc;
    mini->GetWindowRect(&rc);
    EXPECT_EQ(mini->DockEdge(), CDlgMiniMode::DockLeft);
    EXPECT_EQ(rc, CRect(0, -mini->EdgeInset(), 240, cy - mini->TaskbarHeight()));
    EXPECT_EQ(mini->SavedHeight(), 500);

    // The mouse leaves: it slides out a tenth of its width per step until 2 pixels remain.
    ASSERT_TRUE(::SetCursorPos(cx - 10, cy / 2));
    mini->OnMouseWatch();
    EXPECT_FALSE(mini->IsSettled());
    std::vector<int> rights;
    for (int i = 0; i < 30 && !mini->IsSettled(); ++i) {
        mini->OnSlideStep();
        mini->GetWindowRect(&rc);
        rights.push_back(rc.right);
    }
    ASSERT_FALSE(rights.empty());
    EXPECT_EQ(rights.front(), 216);
    EXPECT_EQ(rights.back(), 2);
    EXPECT_EQ(rights.size(), 10u);
    EXPECT_TRUE(mini->IsWindowVisible());
    // While it slides nothing drags or resizes it; touching the strip brings it back.
    mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(1, cy / 2));
    EXPECT_TRUE(mini->IsTracking());
    EXPECT_FALSE(mini->IsSettled());
    EXPECT_NE(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + 60, 10)), HTCAPTION);
    for (int i = 0; i < 30 && !mini->IsSettled(); ++i) mini->OnSlideStep();
    mini->GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 240);
    EXPECT_EQ(mini->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(60, 10)), HTCAPTION) << "settled: the title drags again";

    // Moved back to the middle it is free again with the height it had before docking.
    RECT middle{300, 40, 540, 40 + rc.Height()};
    mini->SnapToScreenEdge(middle);
    EXPECT_EQ(mini->DockEdge(), CDlgMiniMode::DockNone);
    EXPECT_EQ(middle.bottom - middle.top, 500);
    EXPECT_FALSE(mini->IsTracking());
    // The top edge keeps the height; the right edge docks like the left.
    RECT top{300, 1, 540, 501};
    mini->SnapToScreenEdge(top);
    EXPECT_EQ(mini->DockEdge(), CDlgMiniMode::DockTop);
    EXPECT_EQ(top.top, -mini->EdgeInset());
    EXPECT_EQ(top.bottom - top.top, 500);
    RECT right{cx - 241, 40, cx - 1, 540};
    mini->SnapToScreenEdge(right);
    EXPECT_EQ(mini->DockEdge(), CDlgMiniMode::DockRight);
    EXPECT_EQ(right.left, cx - 240);
    EXPECT_EQ(right.right, cx);
    RECT away{300, 40, 540, 540};
    mini->SnapToScreenEdge(away);
}

TEST_F(BoardDialogsTest, MiniWindowResizesByItsEdgeAndCornerWithinItsLimits) {
    using namespace platform::testinput;
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    mini->MoveWindow(300, 20, 240, 500);
    const HWND h = mini->GetSafeHwnd();
    // The bottom-right corner drags both edges.
    SendMouse(h, Mouse::Press, Button::Left, CPoint(237, 497), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(297, 537), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(297, 537), 0);
    CRect rc;
    mini->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(300, 20, 600, 560));
    // The right edge pulled far in stops at 200 wide; the bottom pulled up stops at 400 high.
    SendMouse(h, Mouse::Press, Button::Left, CPoint(299, 200), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(49, 200), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(49, 200), 0);
    mini->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(300, 20, 500, 560));
    SendMouse(h, Mouse::Press, Button::Left, CPoint(100, 539), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(100, 100), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(100, 100), 0);
    mini->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(300, 20, 500, 420));
    EXPECT_EQ(mini->DockEdge(), CDlgMiniMode::DockNone) << "resizing docks nothing";
    // Docked at an edge it does not resize.
    SendMouse(h, Mouse::Press, Button::Left, CPoint(60, 10), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(60 - 299, 10), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(60 - 299, 10), 0);
    ASSERT_EQ(mini->DockEdge(), CDlgMiniMode::DockLeft);
    CRect docked;
    mini->GetWindowRect(&docked);
    SendMouse(h, Mouse::Press, Button::Left, CPoint(docked.Width() - 1, 200), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(docked.Width() + 80, 200), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(docked.Width() + 80, 200), 0);
    mini->GetWindowRect(&rc);
    EXPECT_EQ(rc, docked);
}

TEST(MiniWindowSizingTest, NeverNarrowerThan200OrLowerThan400) {
    struct Case {
        UINT edge;
        RECT in, out;
    } cases[] = {
        {WMSZ_RIGHT, {10, 10, 150, 600}, {10, 10, 210, 600}},
        {WMSZ_LEFT, {10, 10, 150, 600}, {-50, 10, 150, 600}},
        {WMSZ_BOTTOM, {10, 10, 250, 300}, {10, 10, 250, 410}},
        {WMSZ_TOP, {10, 10, 250, 300}, {10, -100, 250, 300}},
        {WMSZ_BOTTOMRIGHT, {10, 10, 100, 100}, {10, 10, 210, 410}},
        {WMSZ_TOPLEFT, {10, 10, 100, 100}, {-100, -300, 100, 100}},
        {WMSZ_BOTTOMRIGHT, {10, 10, 260, 100}, {10, 10, 260, 410}},
        {WMSZ_RIGHT, {10, 10, 300, 300}, {10, 10, 300, 300}},
    };
    for (const Case& c : cases) {
        RECT rc = c.in;
        CDlgMiniMode::ClampSizing(c.edge, rc);
        EXPECT_EQ(CRect(rc), CRect(c.out)) << "edge " << c.edge;
    }
}

TEST_F(BoardDialogsTest, SwitchingModesKeepsBothWindowsLayouts) {
    HostWnd frame(900, 600);
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = &frame;
    frame.MoveWindow(20, 30, 900, 600);
    ShowMiniMode(true);
    CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(frame.IsWindowVisible());
    mini->MoveWindow(500, 40, 260, 520);
    mini->SendMessage(WM_MINI_BACK, 0, 0);
    EXPECT_TRUE(frame.IsWindowVisible());
    CRect rc;
    frame.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(20, 30, 920, 630)) << "the frame comes back where it was";
    // Back to mini: the window is where the user left it, not centred again.
    ShowMiniMode(true);
    mini->GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(500, 40, 760, 560));
    EXPECT_FALSE(frame.IsWindowVisible());
    mini->SendMessage(WM_MINI_BACK, 0, 0);
    AfxGetApp()->m_pMainWnd = savedMain;
}
