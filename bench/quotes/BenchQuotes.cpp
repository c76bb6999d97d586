// Quote update throughput: 500 products pushing quotes, decoded by the client's frame reader and
// dispatcher (fed in the client's 64 KiB receive slices) and handed through CDataInterface into the
// stores and the 500 ms coalescing, against a plain loop that decodes the same frames into a flat
// array. The stores are filled as in a running session: each product's entries were built by its
// first quotes, and every round's quotes come later than the last (the clock moves on 20 seconds a
// round, so new minute bars open as they would). The first quotes of products new to the stores
// are measured on their own.
#include <benchmark/benchmark.h>

#include "../InterleavedArgs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/State.h"
#include "outside/tessfeed/FeedProtocol.h"

namespace {

constexpr int kProducts = 500;
constexpr int kRounds = 20;
constexpr std::uint32_t kKey = 0x080302;
constexpr std::uint32_t kStart = 1772409600 + 10 * 3600;  // a Monday, 10:00 UTC

BOOL CountPost(HWND, UINT, WPARAM, LPARAM) { return TRUE; }

// Product keys "BAA", "BBA", ... packed like every product id.
std::string KeyOf(int i) { return std::string{'B', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)}; }
std::int32_t IdOf(int i) {
    const std::string k = KeyOf(i);
    return static_cast<std::int32_t>(k[0] | k[1] << 8 | k[2] << 16);
}
int IndexOf(std::int32_t id) { return ((id >> 8) & 0xFF) - 'A' + (((id >> 16) & 0xFF) - 'A') * 26; }

PushedQuote Quote(int i, float price, std::uint32_t t) {
    PushedQuote q{};
    q.prevClose = q.open = q.high = q.low = q.price = price;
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

// Pushes of every product, rounds one second apart, as the server frames them; Restamp moves their
// times on.
struct QuoteStream {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> timeAt;  // where each frame's quote time lies
    std::vector<std::uint32_t> offset;  // each frame's second within the stream
    explicit QuoteStream(int rounds) {
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < kProducts; ++i) {
                const PushedQuote q = Quote(i, 1.1f + 0.0001f * static_cast<float>((r * 7 + i) % 50), kStart + r);
                timeAt.push_back(bytes.size() + sizeof(tessfeed::FrameHeader) + offsetof(PushedQuote, time));
                offset.push_back(static_cast<std::uint32_t>(r));
                tessfeed::AppendFrame(bytes, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
            }
    }
    void Restamp(std::uint32_t start) {
        for (std::size_t f = 0; f < timeAt.size(); ++f) {
            const std::uint32_t t = start + offset[f];
            std::memcpy(bytes.data() + timeAt[f], &t, sizeof t);
        }
    }
    std::size_t Frames() const { return timeAt.size(); }
};

QuoteStream& Stream() {
    static QuoteStream s(kRounds);
    return s;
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
        d.companyType = 1;
        const std::u16string code = u"P" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'A' + i / 26));
        std::memcpy(d.code, code.data(), code.size() * 2);
        std::memcpy(dict.data() + 4 + i * sizeof(DictItem), &d, sizeof d);
        KVZ3_DATA_SYMBOL s;
        s.id = static_cast<std::uint32_t>(i + 1);
        const std::string key = KeyOf(i);
        s.Source = CString(std::u16string(key.begin(), key.end()).c_str());
        s.Digits = 5;
        s.Spread[0] = 2;
        CInterfaceLockSymbol::GetInstance()->AddSymbol(s);
        BourseTimeRecord bt{};
        bt.productId = IdOf(i);
        bt.summerStart = bt.summerEnd = bt.winterStart = bt.winterEnd = 18 * 60;
        data->SaveBourseTime(&bt);
    }
    data->GetDict().ProcessDict(reinterpret_cast<const DictItem*>(dict.data() + 4), n);
}

// The session's clock: the time of the next round's first quote. Weekdays only; past four days
// the stores start again as at a new login.
std::uint32_t g_clock = 0;

void NewSession() {
    CData* data = CData::GetInstance();
    data->GetDetailData().ClearData();
    data->GetKLineData().ClearData();
    for (int i = 0; i < kProducts; ++i) {
        const PushedQuote q = Quote(i, 1.1f, kStart - 1);
        data->GetMarketData().SaveOneMarket(q.productId, q, QUOTE_SINGLE);
    }
    g_clock = kStart;
}

// The next `seconds` of the session's clock, starting a new session when the week runs out.
std::uint32_t Advance(std::uint32_t seconds) {
    if (g_clock == 0 || g_clock + seconds > kStart + 4 * 86400) NewSession();
    const std::uint32_t t = g_clock;
    g_clock += seconds;
    return t;
}

// Feeds the stream through the client's frame reader and dispatcher in receive-sized slices. The
// client keeps one reader and dispatcher for the connection's life, so they outlive a round here.
bool Feed(const QuoteStream& stream, benchmark::State& state) {
    constexpr std::size_t kRecv = 64 * 1024;  // the client's receive buffer
    static tessfeed::FrameReader reader;
    static tessfeed::FrameDispatcher dispatcher(CDataInterface::GetInstance());
    std::string error;
    std::uint16_t command = 0;
    for (std::size_t off = 0; off < stream.bytes.size(); off += kRecv) {
        reader.FeedInPlace(stream.bytes.data() + off, std::min(kRecv, stream.bytes.size() - off));
        if (dispatcher.Drain(reader, error, command) != tessfeed::FrameDispatcher::Result::Drained) {
            state.SkipWithError(error.c_str());
            return false;
        }
    }
    return true;
}

// The steady state: every product already in the stores, each round's quotes later than the last.
void BM_QuotesIntoStores(benchmark::State& state) {
    SetUpStores();
    QuoteStream& stream = Stream();
    CData* data = CData::GetInstance();
    // Quote-built ticks pile up until a day roll clears them; here they are cleared every 100
    // runs of the loop (2,000 rounds, 2,000 ticks a product), which keeps the benchmark's memory
    // small.
    constexpr int kRunsPerTickClear = 100;
    static int sinceTickClear = 0;
    // Every product's entries built before the measured rounds, as at login.
    stream.Restamp(Advance(kRounds));
    if (!Feed(stream, state)) return;
    std::int64_t quotes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stream.Restamp(Advance(kRounds));
        if (++sinceTickClear == kRunsPerTickClear) {
            data->GetDetailData().ClearData();
            sinceTickClear = 0;
        }
        state.ResumeTiming();
        if (!Feed(stream, state)) break;
        data->GetMarketData().FlushChanges();
        quotes += static_cast<std::int64_t>(stream.Frames());
    }
    state.SetItemsProcessed(quotes);
}
BENCHMARK(BM_QuotesIntoStores)->Unit(benchmark::kMillisecond);

// A product's first two quotes after its K-line and tick entries are gone (a new login, the
// first quotes of products the stores have not held): the entries are built and the second
// quote works out the new bars' spans. Items are products.
void BM_FirstQuotesOfNewProducts(benchmark::State& state) {
    SetUpStores();
    static QuoteStream stream(2);
    CData* data = CData::GetInstance();
    std::int64_t products = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stream.Restamp(Advance(2));
        data->GetDetailData().ClearData();
        data->GetKLineData().ClearData();
        state.ResumeTiming();
        if (!Feed(stream, state)) break;
        data->GetMarketData().FlushChanges();
        products += kProducts;
    }
    state.SetItemsProcessed(products);
}
BENCHMARK(BM_FirstQuotesOfNewProducts)->Unit(benchmark::kMicrosecond);

void BM_PlainDecodeBaseline(benchmark::State& state) {
    const auto& stream = Stream().bytes;
    std::vector<PushedQuote> flat(kProducts);
    std::int64_t quotes = 0;
    for (auto _ : state) {
        tessfeed::FrameReader reader;
        reader.Feed(stream.data(), stream.size());
        tessfeed::FrameHeader h{};
        std::vector<std::uint8_t> payload;
        std::string error;
        while (reader.Next(h, payload, error)) {
            if (!tessfeed::CheckServerPayload(h.command, payload.data(), payload.size()).empty()) continue;
            PushedQuote q;
            std::memcpy(&q, payload.data(), sizeof q);
            flat[static_cast<std::size_t>(IndexOf(q.productId)) % kProducts] = q;
            ++quotes;
        }
        benchmark::DoNotOptimize(flat.data());
    }
    state.SetItemsProcessed(quotes);
}
BENCHMARK(BM_PlainDecodeBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The path and its baseline in turn (see InterleavedArgs); a flag given wins.
    benchutil::RunInTurn(argc, argv);
    return 0;
}
