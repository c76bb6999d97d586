// Quote-driven repricing of the trade side: one flush of the quote store changes all 500 traded
// products, and the session window reprices the 200 open positions (floating profit, margin,
// per-product summary, linked cross-currency products). Against a plain loop that recomputes the
// same positions' profit from a flat array of prices.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "tests/Gold/NoTradeWindows.h"

namespace {

constexpr int kProducts = 500;
constexpr int kPositions = 200;

// The second letter steps fastest: 27 gives "BBB" and 499 gives "BFT". Keys stay distinct below
// 676, so 500 products fit.
std::string KeyOf(int i) { return std::string{'B', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)}; }

// Members are declared in dependency order: the store takes the address of symbols, and dlg takes
// windows, store and symbols. The installed quote callback captures this, so the object must stay
// in place while the services are in use.
struct Setup {
    CInterfaceSymbol symbols;
    CTradeData store{&symbols};
    CNoTradeWindows windows;
    CGoldTraderDlg dlg{windows, &store, &symbols};
    std::vector<TradeQuote> quotes = std::vector<TradeQuote>(kProducts);
    // Filled in product order, so ids[i] belongs to quotes[i].
    std::vector<std::int32_t> ids;
    int round = 0;

    Setup() {
        TradeServices svc;
        svc.getQuote = [this](std::int32_t id, TradeQuote& out) {
            // Undoes KeyOf from the id's second and third bytes: 'F' and 'T' give 5 + 19 * 26 =
            // 499. Ids outside the product range are refused before the array is read.
            const int i = ((id >> 8) & 0xFF) - 'A' + (((id >> 16) & 0xFF) - 'A') * 26;
            if (i < 0 || i >= kProducts) return false;
            out = quotes[std::size_t(i)];
            return true;
        };
        svc.log = [](int, const CString&) {};
        SetTradeServices(svc);
        std::list<KVZ3_DATA_SYMBOL> page;
        for (int i = 0; i < kProducts; ++i) {
            KVZ3_DATA_SYMBOL s;
            s.id = static_cast<std::uint32_t>(i + 1);
            s.Source = CString(KeyOf(i));
            // Every tenth product's profit converts through the first one, as crosses do.
            s.Name = s.DipName = CString(i == 0 ? std::string("USDJPY") : "P" + std::to_string(i) + (i % 10 == 0 ? "JPY" : "USD"));
            s.BaseCurrency = i == 0 ? u"USD" : u"EUR";
            s.ProfitCurrency = i == 0 || i % 10 == 0 ? u"JPY" : u"USD";
            s.Digits = 5;
            s.Enable = 1;
            s.TradeStatus = 1;
            s.ContractSize = 100000;
            s.MarginInitial = 1000;
            page.push_back(s);
            ids.push_back(TradeKeyToProductId(KeyOf(i)));
            quotes[std::size_t(i)] = TradeQuote{1.10010, 1.10000, 1.10005};
        }
        // Product 0 is the USDJPY rate, so the 1.1 level the loop gave it is replaced.
        quotes[0] = TradeQuote{150.010, 150.000, 150.005};
        dlg.StoreSymbolPage(page, 0);
        dlg.UpdateTradeQuotes(0);
        for (int p = 0; p < kPositions; ++p) {
            _st_Data2_Pos pos;
            pos.id = static_cast<std::uint32_t>(p + 1);
            // 7 shares no factor with 500, so the 200 positions fall on 200 different products; p
            // = 72 wraps to product 4.
            const int i = (p * 7) % kProducts;
            pos.Symbol = i == 0 ? CString(u"USDJPY") : CString("P" + std::to_string(i) + (i % 10 == 0 ? "JPY" : "USD"));
            pos.Direction = static_cast<std::uint8_t>(1 + p % 2);
            pos.Lots = 0.1 * (1 + p % 5);
            pos.OpenPrice = i == 0 ? 149.5 : 1.095;
            dlg.OnPositionOpened(pos);
        }
    }
    // The offset runs from 0 to 0.00049 and shifts by 7 steps of 50 per round, so no product
    // repeats its price from one round to the next. In round 1, product 7 gets 14 steps: sell
    // 1.10014, buy 1.10024.
    void MoveQuotes() {
        ++round;
        for (int i = 0; i < kProducts; ++i) {
            const double d = 0.00001 * ((round * 7 + i) % 50);
            TradeQuote& q = quotes[std::size_t(i)];
            q.sell = (i == 0 ? 150.0 : 1.1) + d;
            q.buy = q.sell + 0.0001;
            q.price = q.sell;
        }
    }
};

// Built on first use and never deleted, so repeated runs of the benchmark share one set of
// positions and the round count carries on.
Setup& Shared() {
    static Setup* s = new Setup();
    return *s;
}

void BM_QuoteFlushIntoTradeSide(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        // Moving the prices is inside the timed loop, as it is in the baseline.
        s.MoveQuotes();
        for (std::int32_t id : s.ids) s.dlg.UpdateTradeQuotes(id);
        benchmark::DoNotOptimize(s.dlg.GetFloatingProfitTotal());
    }
    // Read back from the store, so a figure other than 200 shows that positions were not held as
    // opened.
    state.counters["positions"] = static_cast<double>(s.store.GetPositionRowCount());
}
BENCHMARK(BM_QuoteFlushIntoTradeSide)->Unit(benchmark::kMicrosecond);

// The same flush as plain arithmetic over arrays: the floor any repricing can reach.
void BM_PlainProfitBaseline(benchmark::State& state) {
    struct Pos {
        int product;
        int dir;
        double lots, open;
    };
    std::vector<Pos> pos;
    // Same products, directions and lots as Setup opens, but with one open price throughout and no
    // currency conversion.
    for (int p = 0; p < kPositions; ++p) pos.push_back({(p * 7) % kProducts, 1 + p % 2, 0.1 * (1 + p % 5), 1.095});
    std::vector<double> bid(kProducts, 1.1), ask(kProducts, 1.1001);
    int round = 0;
    for (auto _ : state) {
        ++round;
        double total = 0;
        for (int i = 0; i < kProducts; ++i) {
            bid[std::size_t(i)] = 1.1 + 0.00001 * ((round * 7 + i) % 50);
            ask[std::size_t(i)] = bid[std::size_t(i)] + 0.0001;
            for (const Pos& p : pos) {
                if (p.product != i) continue;
                // Direction 2 closes at the ask, the other at the bid. Position 1 (product 7, 0.2
                // lots) in round 1: (1.095 - 1.10024) * 100000 * 0.2 = -104.8.
                const double close = p.dir == 2 ? ask[std::size_t(i)] : bid[std::size_t(i)];
                total += (p.dir == 2 ? p.open - close : close - p.open) * 100000 * p.lots;
            }
        }
        // Keeps the compiler from dropping the loop, since the total is not used elsewhere.
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PlainProfitBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
