// Feeds arbitrary bytes to the market-data client's frame reader and payload checks, and reads
// every item a checked payload claims to hold; and to the speed test's reader of a probe answer.
#include "outside/tessfeed/FeedProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs one input through two stages. First a FrameReader cuts it into frames, and
// DispatchServerFrame checks each payload and hands it to a Reader callback, which passes what it
// was given to Touch, so a count that passes the check but exceeds the bytes present causes a read
// past the end. Then the bytes are split into frames twice more, once fed whole and once in small
// slices read in place, and the two results must be identical. The byte sums end in this volatile,
// so the compiler cannot drop the reads.
volatile std::uint64_t g_sink;

// Reads n items byte by byte, so padding and odd tail bytes are covered too and the item type
// needs no knowledge of its fields. With n at 0 nothing is read, even if p points just past the
// payload.
template <class T>
void Touch(const T* p, std::size_t n) {
    std::uint64_t s = 0;
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n * sizeof(T); ++i) s += b[i];
    g_sink = g_sink + s;
}

struct Reader : IKDataCallBack {
    int OnNotifyMarket(const PushedQuote* q) override { Touch(q, 1); return 0; }
    // The items lie directly behind the fixed head, so p + 1 is the first of them. The count comes
    // out of the payload itself, and this callback relies on the dispatcher having compared it
    // with the payload's length.
    int OnMarket(const MarketListPage* p, int) override { Touch(reinterpret_cast<const PushedQuote*>(p + 1), p->num); return 0; }
    // A negative count would become a huge size in this cast, so the check before the callback has
    // to refuse one.
    int OnKLine(const PushedKLine* k) override { Touch(reinterpret_cast<const KLineWireBar*>(k + 1), static_cast<std::size_t>(k->count)); return 0; }
    int OnPriPriceFeed(const ResultRecord* r) override { Touch(r, 1); return 0; }
    int OnTick(const PushedTicks* t) override { Touch(reinterpret_cast<const TickRecord*>(t + 1), static_cast<std::size_t>(t->count)); return 0; }
    int OnFinance(const FinancePayload* f) override { Touch(reinterpret_cast<const FinanceItem*>(f + 1), f->count); return 0; }
    int OnDict(const DictPayload* d) override { Touch(reinterpret_cast<const DictItem*>(d + 1), d->count); return 0; }
    int OnUptrend(const PushedUptrend* u) override { Touch(reinterpret_cast<const UptrendWirePoint*>(u + 1), u->count); return 0; }
    int OnServerTime(std::uint32_t) override { return 0; }
    int OnServerState(const ServerStateRecord* r) override { Touch(r, 1); return 0; }
    int OnBourseInfo(const BourseInfoPayload* b) override { Touch(reinterpret_cast<const BourseRecord*>(b + 1), b->count); return 0; }
    int OnBuySell(const BuySellPayload* b) override { Touch(b, 1); return 0; }
    int OnSnapShotMarket(const PushedQuote* q) override { Touch(q, 1); return 0; }
    int OnLoginState(const LoginStateRecord* r) override { Touch(r, 1); return 0; }
    // Items are counted here as 12 raw bytes each: a count of 3 reads 36 bytes. The cast comes
    // before the multiplication, so the product is formed in size_t.
    int OnSpreadInfo(const SpreadInfoPayload* s) override { Touch(reinterpret_cast<const std::uint8_t*>(s + 1), static_cast<std::size_t>(s->count) * 12); return 0; }
    int OnNotifyMarketState(const MarketStateRecord* r) override { Touch(r, 1); return 0; }
    int OnNotifySnapshotNum(int) override { return 0; }
    int OnPastDictNotify(const PastDictPayload* p) override { Touch(p->items, static_cast<std::size_t>(p->count)); return 0; }
    int OnNominalPriceNotify(const SpecialPriceRecord* r) override { Touch(r, 1); return 0; }
    int OnFairPriceNotify(const SpecialPriceRecord* r) override { Touch(r, 1); return 0; }
    int OnJiesuanPriceNotify(const SpecialPriceRecord* r) override { Touch(r, 1); return 0; }
    int OnDataSrcState(int) override { return 0; }
    int OnNetFlow(const NetFlowRecord* r) override { Touch(r, 1); return 0; }
    int OnPackageNum(int) override { return 0; }
    int OnBourseTime(const BourseTimeRecord* r) override { Touch(r, 1); return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The speed test's reading of a market server's answer.
    tessfeed::ProbeRecord probe{};
    // The record is read only after a positive result; otherwise it keeps its zeros and is left
    // alone.
    if (tessfeed::ReadProbeAnswer(data, size, probe) > 0) Touch(&probe, 1);
    Reader reader;
    tessfeed::FrameReader frames;
    frames.Feed(data, size);
    tessfeed::FrameHeader h{};
    std::vector<std::uint8_t> payload;
    std::string error;
    while (frames.Next(h, payload, error)) {
        std::string why;
        // A negative result ends this loop early, so frames behind a refused one are not
        // dispatched.
        if (tessfeed::DispatchServerFrame(&reader, h.command, payload.data(), payload.size(), why) < 0) break;
        (void)tessfeed::CheckClientPayload(h.command, payload.data(), payload.size());
    }
    // The client reads received slices where they lie and receives into the same buffer once a
    // slice is read: the same frames must come out, whatever the slices (their length taken from
    // the input), up to the same oversized frame.
    if (size > 0) {
        std::vector<std::uint8_t> copied;  // every frame read, header and payload
        // A fresh reader starts again at the first byte, because the loop above may have stopped
        // at a refused payload. The error text is cleared for the same reason: it is compared at
        // the end and must belong to this pass.
        tessfeed::FrameReader whole;
        whole.Feed(data, size);
        error.clear();
        while (whole.Next(h, payload, error)) {
            const auto* hp = reinterpret_cast<const std::uint8_t*>(&h);
            copied.insert(copied.end(), hp, hp + sizeof h);
            copied.insert(copied.end(), payload.begin(), payload.end());
        }
        // Gives 1 to 97 bytes. A first byte of 200 gives 1 + 200 % 97 = 7, so a 20-byte input
        // arrives as slices of 7, 7 and 6. The size test above protects data[0].
        const std::size_t slice = 1 + data[0] % 97;
        std::vector<std::uint8_t> buf(slice), inPlace;
        tessfeed::FrameReader r;
        std::string why;
        for (std::size_t off = 0; off < size && why.empty(); off += slice) {
            const std::size_t n = std::min(slice, size - off);
            std::memcpy(buf.data(), data + off, n);
            r.FeedInPlace(buf.data(), n);
            const std::uint8_t* p = nullptr;
            // The view p may point into buf, so header and payload are appended to inPlace at
            // once, before buf is used again.
            while (r.NextView(h, p, why)) {
                const auto* hp = reinterpret_cast<const std::uint8_t*>(&h);
                inPlace.insert(inPlace.end(), hp, hp + sizeof h);
                inPlace.insert(inPlace.end(), p, p + h.length);
            }
            // Must come before the fill: the unread start of a frame still lies in buf, and the
            // next slices complete it.
            r.KeepRest();
            // Overwriting the slice makes a stale pointer visible: bytes taken from buf too late
            // would come out as 0xA5 and differ from the copied pass.
            std::fill(buf.begin(), buf.end(), std::uint8_t{0xA5});
        }
        // Both passes must also agree on whether an error ended them; the wording of the error is
        // not compared.
        if (inPlace != copied || why.empty() != error.empty()) __builtin_trap();
    }
    return 0;
}
