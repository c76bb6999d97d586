// The trade panel under quotes: 200 positions and 100 pending orders over 500 products, every
// product quoted once per flush. The session reprices the rows and the panel rewrites and paints
// only the cells whose text changed; against the same session computing the same figures with no
// window at all. Flushes that move 1, 8 or 32 products show the cost follows the rows changed.
#include <benchmark/benchmark.h>

#include "../InterleavedArgs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "tests/Gold/NoTradeWindows.h"
#include "platform/GuiSession.h"
#include "platform/MessageQueue.h"

namespace {

constexpr int kProducts = 500;
constexpr int kPositions = 200;
constexpr int kOrders = 100;

std::string KeyOf(int i) { return std::string{'B', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)}; }
std::string CodeOf(int i) { return i == 0 ? std::string("USDJPY") : "P" + std::to_string(i) + (i % 10 == 0 ? "JPY" : "USD"); }

std::vector<TradeQuote>& Quotes() {
    static auto* q = new std::vector<TradeQuote>(kProducts);
    return *q;
}

class PanelHooks : public CNoTradePanelHooks {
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
};

class PanelWindows : public CNoTradeWindows {
public:
    CDlgIndent* panel = nullptr;
    // Without the panel (the baseline) the orders go nowhere, as with no trade windows.
    void UpdateGuaDanList(const KVZ3_DATA_ORDER& o) override {
        if (panel) panel->UpdateGuaDanList(o);
    }
    void UpdateTradeLines(std::int32_t, std::uint32_t, int, int) override {}
};

struct Setup {
    CInterfaceSymbol symbols;
    CTradeData store{&symbols};
    PanelWindows windows;
    CGoldTraderDlg dlg{windows, &store, &symbols};
    std::unique_ptr<CDlgIndent> panel;
    PanelHooks hooks;
    std::vector<std::int32_t> ids;
    int round = 0;

    explicit Setup(bool withPanel) {
        TradeServices svc;
        svc.getQuote = [](std::int32_t id, TradeQuote& out) {
            const int i = ((id >> 8) & 0xFF) - 'A' + (((id >> 16) & 0xFF) - 'A') * 26;
            if (i < 0 || i >= kProducts) return false;
            out = Quotes()[std::size_t(i)];
            return true;
        };
        svc.log = [](int, const CString&) {};
        SetTradeServices(svc);
        if (withPanel) {
            panel = std::make_unique<CDlgIndent>(&store);
            panel->SetTrader([this] { return &dlg; });
            panel->Create(nullptr);
            panel->MoveWindow(0, 0, 1600, 220);  // the dock's height
            panel->ShowWindow(SW_SHOW);
            hooks.panel = windows.panel = panel.get();
            dlg.SetHooks(&hooks);
            dlg.SetTradeWindows(windows);
        }
        std::list<KVZ3_DATA_SYMBOL> page;
        for (int i = 0; i < kProducts; ++i) {
            KVZ3_DATA_SYMBOL s;
            s.id = static_cast<std::uint32_t>(i + 1);
            s.Source = CString(KeyOf(i));
            s.Name = s.DipName = CString(CodeOf(i));
            s.BaseCurrency = i == 0 ? u"USD" : u"EUR";
            s.ProfitCurrency = i == 0 || i % 10 == 0 ? u"JPY" : u"USD";
            s.Digits = 5;
            s.Enable = 1;
            s.TradeStatus = 1;
            s.ContractSize = 100000;
            s.MarginInitial = 1000;
            page.push_back(s);
            ids.push_back(TradeKeyToProductId(KeyOf(i)));
            Quotes()[std::size_t(i)] = TradeQuote{1.10010, 1.10000, 1.10005};
        }
        Quotes()[0] = TradeQuote{150.010, 150.000, 150.005};
        dlg.StoreSymbolPage(page, 0);
        dlg.UpdateTradeQuotes(0);
        for (int p = 0; p < kPositions; ++p) {
            _st_Data2_Pos pos;
            pos.id = static_cast<std::uint32_t>(p + 1);
            const int i = (p * 7) % kProducts;
            pos.Symbol = CString(CodeOf(i));
            pos.Direction = static_cast<std::uint8_t>(1 + p % 2);
            pos.Lots = 0.1 * (1 + p % 5);
            pos.OpenPrice = i == 0 ? 149.5 : 1.095;
            dlg.OnPositionOpened(pos);
        }
        for (int o = 0; o < kOrders; ++o) {
            KVZ3_DATA_ORDER order;
            order.id = static_cast<std::uint32_t>(1000 + o);
            order.Symbol = CString(CodeOf((o * 3) % kProducts));
            order.Direction = 1;
            order.Type = 2;
            order.Status = 1;
            order.Lots = 1;
            order.Price = 1.05;
            dlg.OnOrderAdded(order);
        }
        platform::PumpPending();
    }
    // Moves every product, or the first `count` products that hold a position (every 7th).
    std::vector<std::int32_t> MoveQuotes(int count = kProducts) {
        ++round;
        std::vector<std::int32_t> moved;
        for (int i = 0; i < kProducts; ++i) {
            if (count < kProducts && (i % 7 != 0 || i / 7 >= count)) continue;
            const double d = 0.00001 * ((round * 7 + i) % 50);
            TradeQuote& q = Quotes()[std::size_t(i)];
            q.sell = (i == 0 ? 150.0 : 1.1) + d;
            q.buy = q.sell + 0.0001;
            q.price = q.sell;
            moved.push_back(ids[std::size_t(i)]);
        }
        return moved;
    }
};

Setup& WithPanel() {
    static Setup* s = new Setup(true);
    return *s;
}
Setup& WithoutWindows() {
    static Setup* s = new Setup(false);
    return *s;
}

// A burst of quotes as the session receives it, then what the event loop does next: the posted
// repaint invalidates the changed cells in view and the panel paints them (and the account
// figures that moved). Without a window only the session's figures are worked out.
void Flush(benchmark::State& state, Setup& s, int products, bool paint = true) {
    long cells = 0, flushes = 0;
    for (auto _ : state) {
        for (std::int32_t id : s.MoveQuotes(products)) s.dlg.UpdateTradeQuotes(id);
        benchmark::DoNotOptimize(s.dlg.GetFloatingProfitTotal());
        if (s.panel) {
            if (paint) s.panel->PaintPending();
            else s.panel->RepaintDirtyCells();
            cells += s.panel->TakeRedrawCount();
        }
        ++flushes;
    }
    state.counters["positions"] = static_cast<double>(s.store.GetPositionRowCount());
    state.counters["cells/flush"] = flushes ? static_cast<double>(cells) / static_cast<double>(flushes) : 0;
}

// Every product quoted: the panel reprices, rewrites the changed cells and paints those in view.
void BM_PanelQuoteFlush(benchmark::State& state) { Flush(state, WithPanel(), kProducts); }
BENCHMARK(BM_PanelQuoteFlush)->Unit(benchmark::kMicrosecond);

// The panel's share without the text drawing: cells rewritten and invalidated, not yet painted.
void BM_PanelQuoteFlushNoPaint(benchmark::State& state) { Flush(state, WithPanel(), kProducts, false); }
BENCHMARK(BM_PanelQuoteFlushNoPaint)->Unit(benchmark::kMicrosecond);

// The same session and quotes with no window: the floor the panel is held against.
void BM_SameFiguresWithoutWindows(benchmark::State& state) { Flush(state, WithoutWindows(), kProducts); }
BENCHMARK(BM_SameFiguresWithoutWindows)->Unit(benchmark::kMicrosecond);

// A few products move (each holds a position): the cost follows their rows, not the 200 held.
void BM_PanelSomeProductsMove(benchmark::State& state) { Flush(state, WithPanel(), static_cast<int>(state.range(0))); }
BENCHMARK(BM_PanelSomeProductsMove)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SomeProductsWithoutWindows(benchmark::State& state) {
    Flush(state, WithoutWindows(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SomeProductsWithoutWindows)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    platform::GuiSession gui(argc, argv);
    // The path and its baseline in turn (see InterleavedArgs); a flag given wins.
    benchutil::RunInTurn(argc, argv);
    platform::PumpPending();
    return 0;
}
