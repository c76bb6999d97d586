// Quote update throughput: 500 products pushing quotes, decoded by the client's frame reader and
// dispatcher (fed in the client's 64 KiB receive slices) and handed through CDataInterface into the
// stores and the 500 ms coalescing, against a plain loop that decodes the same frames into a flat
// array.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// kRounds pushes of every product, one second apart, as the server frames them.
const std::vector<std::uint8_t>& Stream() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> out;
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kProducts; ++i) {
                const PushedQuote q = Quote(i, 1.1f + 0.0001f * static_cast<float>((r * 7 + i) % 50), kStart + r);
                tessfeed::AppendFrame(out, tessfeed::S_NOTIFY_MARKET, 0, &q, sizeof q);
            }
        return out;
    }();
    return bytes;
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
    for (int i = 0; i < kProducts; ++i) {
        const PushedQuote q = Quote(i, 1.1f, kStart - 1);
        data->GetMarketData().SaveOneMarket(q.productId, q, QUOTE_SINGLE);
    }
}

void BM_QuotesIntoStores(benchmark::State& state) {
    SetUpStores();
    const auto& stream = Stream();
    CDataInterface* di = CDataInterface::GetInstance();
    CData* data = CData::GetInstance();
    std::int64_t quotes = 0;
    constexpr std::size_t kRecv = 64 * 1024;  // the client's receive buffer
    for (auto _ : state) {
        tessfeed::FrameReader reader;
        tessfeed::FrameDispatcher dispatcher(di);
        std::string error;
        std::uint16_t command = 0;
        for (std::size_t off = 0; off < stream.size(); off += kRecv) {
            reader.Feed(stream.data() + off, std::min(kRecv, stream.size() - off));
            if (dispatcher.Drain(reader, error, command) != tessfeed::FrameDispatcher::Result::Drained)
                state.SkipWithError(error.c_str());
        }
        quotes += static_cast<std::int64_t>(stream.size() / (sizeof(tessfeed::FrameHeader) + sizeof(PushedQuote)));
        data->GetMarketData().FlushChanges();
        state.PauseTiming();
        data->GetDetailData().ClearData();  // quote-built ticks would pile up round after round
        data->GetKLineData().ClearData();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(quotes);
}
BENCHMARK(BM_QuotesIntoStores)->Unit(benchmark::kMillisecond);

void BM_PlainDecodeBaseline(benchmark::State& state) {
    const auto& stream = Stream();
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

BENCHMARK_MAIN();
