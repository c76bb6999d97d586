// The quote board's grid under quotes: 500 products of one market, every product quoted once per
// round. The board rewrites each product's row from the store and repaints only the rows whose
// cells changed; against the same quotes read from the store, formatted and drawn cell by cell
// straight onto the window with the grid's lines (the floor: the same pixels). A round that moves
// one product shows the cost follows the rows changed. The ratio counts the timed work only (the
// pushes into the store run paused in both).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "core/StockPublic.h"
#include "data/Data.h"
#include "data/DataServices.h"
#include "data/DataTradeBridge.h"
#include "data/State.h"
#include "platform/Dc.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "views/GridManager.h"

namespace {

constexpr int kProducts = 500;
constexpr std::uint32_t kKey = 0x080302;
constexpr std::uint32_t kStart = 1772409600 + 10 * 3600;  // a Monday, 10:00 UTC
constexpr int kWidth = 420, kHeight = 900;

BOOL CountPost(HWND, UINT, WPARAM, LPARAM) { return TRUE; }

std::string KeyOf(int i) { return std::string{'B', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)}; }
std::int32_t IdOf(int i) {
    const std::string k = KeyOf(i);
    return static_cast<std::int32_t>(k[0] | k[1] << 8 | k[2] << 16);
}

PushedQuote Quote(int i, float price, std::uint32_t t) {
    PushedQuote q{};
    q.prevClose = q.open = q.high = q.low = 1.1f;
    q.price = price;
    q.curVolume = 1;
    q.volume = 100;
    q.amount = price * 100;
    q.buy = price + 0.0002f;
    q.sell = price;
    q.time = t;
    q.sortFlag = 1;
    q.marketKey[0] = kKey & 0xFF;
    q.marketKey[1] = (kKey >> 8) & 0xFF;
    q.marketKey[2] = (kKey >> 16) & 0xFF;
    q.productId = IdOf(i);
    return q;
}

void SetUpStores() {
    static bool done = false;
    if (done) return;
    done = true;
    CDataBase::SetPostHook(&CountPost);
    DataServices svc;
    svc.clientIni = [](const CString&, const CString&, int def) { return def; };
    svc.langType = [] { return 2; };
    svc.sessionTable = [](const CString&, int, bool, int&, int&, int&, int&) { return false; };
    SetDataServices(svc);
    InstallDataTradeServices();
    TradeServices trade = GetTradeServices();
    trade.clientConfigInt = [](int, int def) { return def; };
    trade.log = [](int, const CString&) {};
    SetTradeServices(trade);
    CState::GetInstance()->m_bRunning = 1;
    CData* data = CData::GetInstance();
    std::vector<std::uint8_t> dict(4 + kProducts * sizeof(DictItem));
    const std::uint32_t n = kProducts;
    std::memcpy(dict.data(), &n, 4);
    for (int i = 0; i < kProducts; ++i) {
        DictItem d{};
        d.productId = IdOf(i);
        d.marketKey = kKey;
        d.decimals = 5;
        d.pip = 1;
        d.companyType = 1;
        const std::string key = KeyOf(i);
        const std::u16string code(key.begin(), key.end());
        std::memcpy(d.code, code.data(), code.size() * 2);
        std::memcpy(d.nameEn, code.data(), code.size() * 2);
        std::memcpy(dict.data() + 4 + i * sizeof(DictItem), &d, sizeof d);
        KVZ3_DATA_SYMBOL s;
        s.id = static_cast<std::uint32_t>(d.productId);
        s.Name = s.Source = CString(code.c_str());
        s.Digits = 5;
        s.Enable = 1;
        s.TradeStatus = 1;
        s.ProfitCurrency = u"USD";
        CInterfaceLockSymbol::GetInstance()->AddSymbol(s);
        CInterfaceSymbol::GetInstance()->AddSymbol(s);
        CTradeData::GetInstance()->AddOrUpdateProduct(s);
    }
    data->GetDict().ProcessDict(reinterpret_cast<const DictItem*>(dict.data() + 4), n);
    // The market's list, as the feed sends it when the board asks for the group.
    std::vector<PushedQuote> items;
    for (int i = 0; i < kProducts; ++i) items.push_back(Quote(i, 1.1f, kStart - 1));
    std::vector<std::uint8_t> page(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
    const MarketListPage head{kKey, 0, 1, 0, static_cast<std::uint16_t>(items.size())};
    std::memcpy(page.data(), &head, sizeof head);
    std::memcpy(page.data() + sizeof head, items.data(), items.size() * sizeof(PushedQuote));
    data->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(page.data()), false);
    data->GetMarketData().FlushChanges();
}

// Every product moves each round, up or down by a point or two.
void PushRound(int round, int products) {
    CMarketData& md = CData::GetInstance()->GetMarketData();
    for (int i = 0; i < products; ++i) {
        const PushedQuote q = Quote(i, 1.1f + 0.0001f * static_cast<float>((round * 7 + i) % 13), kStart + round);
        md.SaveOneMarket(q.productId, q, QUOTE_PUSH);
    }
}

struct Board {
    std::unique_ptr<CWnd> host = std::make_unique<CWnd>();
    CGridManager grid;
    Board() {
        host->CreateEx(0, u"BenchHost", u"", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        grid.CreateGrid(host.get());
        grid.GetGrid()->MoveWindow(0, 0, kWidth, kHeight);
        CStockPublic* sp = CStockPublic::GetInstance();
        sp->LoadColumnCaptions();
        sp->InitDefaultColumnLists();
        grid.ResetGridTitle(sp->m_listL2);
        grid.PrepareRows(kProducts);
        const GridRowRequest range{1, kProducts, 0, 1};
        grid.UpdateMarketDataEx(BoardBlock{CString(u"bench"), static_cast<std::int32_t>(kKey)}, &range, true);
    }
    ~Board() {
        grid.CancelRequest();
        host->DestroyWindow();
    }
};

double g_floorSeconds = 0.0;

// The floor: each product's quote read from the store, its Name, Ask, Bid and Spread cells formatted
// and drawn onto the window, visible rows only, as the board's own rows are.
void BM_DirectDrawOfTheChangedCells(benchmark::State& state) {
    SetUpStores();
    Board b;  // the same window and columns to draw on
    CGridCtrl& g = *b.grid.GetGrid();
    const int products = static_cast<int>(state.range(0));
    int round = 0;
    std::chrono::duration<double> d{};
    std::int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PushRound(++round, products);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        CClientDC dc(&g);
        CPen pen(PS_SOLID, 1, 0xC0C0C0);
        CPen* oldPen = dc.SelectObject(&pen);
        for (int i = 0; i < products; ++i) {
            QuoteRecord q;
            if (!CData::GetInstance()->GetMarketData().GetOneMarket(IdOf(i), &q, nullptr, false)) continue;
            const int row = i + 1;
            // Every row's texts are kept current; only the visible rows are drawn.
            const float values[4] = {0, q.quote.buy, q.quote.sell, (q.quote.buy - q.quote.sell) * 100000.0f};
            CString texts[4];
            for (int c = 0; c < 4; ++c) {
                if (c == 0) texts[c] = CString(u"BAA");
                else texts[c].Format(c == 3 ? u"%.0f" : u"%.5f", static_cast<double>(values[c]));
            }
            if (!g.IsCellVisible(row, 0)) continue;
            for (int c = 0; c < 4 && c < g.GetColumnCount(); ++c) {
                CRect rc;
                if (!g.GetCellRect(row, c, &rc)) continue;
                const CString& s = texts[c];
                dc.FillSolidRect(&rc, 0x1A1A1A);
                dc.SetTextColor(0x00FF00);
                dc.DrawText(s, &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                if (g.GetGridLines() & GVL_HORZ) {
                    dc.MoveTo(rc.left, rc.bottom);
                    dc.LineTo(rc.right + 1, rc.bottom);
                }
                if (g.GetGridLines() & GVL_VERT) {
                    dc.MoveTo(rc.right, rc.top);
                    dc.LineTo(rc.right, rc.bottom + 1);
                }
            }
        }
        dc.SelectObject(oldPen);
        d += std::chrono::steady_clock::now() - t0;
        ++n;
    }
    if (n > 0 && products == kProducts) g_floorSeconds = d.count() / static_cast<double>(n);
}

// The board's path for pushed quotes: each product's row rewritten from the store, only rows whose
// cells changed repainted.
void BM_BoardChangedRows(benchmark::State& state) {
    SetUpStores();
    Board b;
    const int products = static_cast<int>(state.range(0));
    int round = 0;
    std::chrono::duration<double> d{};
    std::int64_t n = 0, repainted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PushRound(++round, products);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < products; ++i) repainted += b.grid.UpdateProduct(IdOf(i)) ? 1 : 0;
        d += std::chrono::steady_clock::now() - t0;
        ++n;
    }
    state.counters["rows_repainted"] = n > 0 ? static_cast<double>(repainted) / static_cast<double>(n) : 0.0;
    if (n > 0 && products == kProducts && g_floorSeconds > 0)
        state.counters["ratio_vs_direct"] = d.count() / static_cast<double>(n) / g_floorSeconds;
}

BENCHMARK(BM_DirectDrawOfTheChangedCells)->Arg(kProducts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardChangedRows)->Arg(kProducts)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    platform::GuiSession gui(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::PumpPending();
    return 0;
}
