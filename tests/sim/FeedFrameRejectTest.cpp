// Malformed frames from a server are refused whole, before any callback sees them.
#include "outside/tessfeed/FeedProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace tessfeed;

// Feeds hand-built payloads to DispatchServerFrame and checks that a malformed one returns -1,
// sets an error text and reaches no callback, while a well-formed one gets through.
// CountingCallback raises the same counter in every override, so a call to the wrong handler shows
// up as surely as one to the expected handler. Bytes lays wire structs end to end to build the
// payloads. The second test goes one layer lower and gives FrameReader a header announcing too
// long a payload.
class CountingCallback : public IKDataCallBack {
public:
    int calls = 0;
    // The comma operator counts the call and still returns 0, so the callback itself never signals
    // a failure.
    int OnNotifyMarket(const PushedQuote*) override { return ++calls, 0; }
    int OnMarket(const MarketListPage*, int) override { return ++calls, 0; }
    int OnKLine(const PushedKLine*) override { return ++calls, 0; }
    int OnPriPriceFeed(const ResultRecord*) override { return ++calls, 0; }
    int OnTick(const PushedTicks*) override { return ++calls, 0; }
    int OnFinance(const FinancePayload*) override { return ++calls, 0; }
    int OnDict(const DictPayload*) override { return ++calls, 0; }
    int OnUptrend(const PushedUptrend*) override { return ++calls, 0; }
    int OnServerTime(std::uint32_t) override { return ++calls, 0; }
    int OnServerState(const ServerStateRecord*) override { return ++calls, 0; }
    int OnBourseInfo(const BourseInfoPayload*) override { return ++calls, 0; }
    int OnBuySell(const BuySellPayload*) override { return ++calls, 0; }
    int OnSnapShotMarket(const PushedQuote*) override { return ++calls, 0; }
    int OnLoginState(const LoginStateRecord*) override { return ++calls, 0; }
    int OnSpreadInfo(const SpreadInfoPayload*) override { return ++calls, 0; }
    int OnNotifyMarketState(const MarketStateRecord*) override { return ++calls, 0; }
    int OnNotifySnapshotNum(int) override { return ++calls, 0; }
    int OnPastDictNotify(const PastDictPayload*) override { return ++calls, 0; }
    int OnNominalPriceNotify(const SpecialPriceRecord*) override { return ++calls, 0; }
    int OnFairPriceNotify(const SpecialPriceRecord*) override { return ++calls, 0; }
    int OnJiesuanPriceNotify(const SpecialPriceRecord*) override { return ++calls, 0; }
    int OnDataSrcState(int) override { return ++calls, 0; }
    int OnNetFlow(const NetFlowRecord*) override { return ++calls, 0; }
    int OnPackageNum(int) override { return ++calls, 0; }
    int OnBourseTime(const BourseTimeRecord*) override { return ++calls, 0; }
};

// Copies the raw bytes of each argument, left to right and with no gap between them. It suits
// plain wire structs and integers only: a vector passed here would add its own internals, not its
// elements.
template <class... Parts>
std::vector<std::uint8_t> Bytes(const Parts&... parts) {
    std::vector<std::uint8_t> out;
    (out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&parts),
                reinterpret_cast<const std::uint8_t*>(&parts) + sizeof parts),
     ...);
    return out;
}

TEST(FeedFrames, MalformedPayloadsAreRefusedWhole) {
    struct Case {
        const char* what;
        std::uint16_t command;
        std::vector<std::uint8_t> payload;
    };
    const std::int32_t notify = 1;
    // The last field is the number of items announced. One quote follows in the case below, so the
    // header and the bytes carried disagree.
    const MarketListPage twoItems{0x080301, 0, 1, 0, 2};
    const PushedQuote quote{};
    const PushedKLine negative{1, 1, 0, -5};
    const PushedKLine tooMany{1, 1, 0, 3};
    const KLineWireBar bar{};
    const PushedTicks ticks{1, 2, {}};
    const TickRecord tick{};
    const std::uint32_t dictCount = 1000;
    // The largest 32-bit count: a size worked out in 32 bits could wrap to a small one. With
    // 8-byte items and a 16-byte header, for example, it would come to 8 and seem to fit.
    const PushedUptrend uptrend{1, 0, 0, {}, {}, {}, 0xFFFFFFFFu};
    const Case cases[] = {
        {"quote one byte short", S_NOTIFY_MARKET, std::vector<std::uint8_t>(sizeof(PushedQuote) - 1)},
        {"page announcing two items, carrying one", S_MARKET, Bytes(notify, twoItems, quote)},
        {"page without its header", S_MARKET, Bytes(notify)},
        {"negative bar count", S_KLINE, Bytes(negative)},
        {"bar count above the bars carried", S_KLINE, Bytes(tooMany, bar, bar)},
        {"ticks cut in the middle", S_TICK, [&] {
             // Both announced ticks are there except for the last 3 bytes of the second, so this
             // is a cut inside an item rather than a missing item.
             auto v = Bytes(ticks, tick, tick);
             v.resize(v.size() - 3);
             return v;
         }()},
        {"dictionary announcing 1000 items, carrying none", S_DICT, Bytes(dictCount)},
        {"intraday count wrapping round", S_UPTREND, Bytes(uptrend)},
        {"server state too long", S_SERVER_STATE, std::vector<std::uint8_t>(sizeof(ServerStateRecord) + 4)},
        {"unknown command", 0x1FF, std::vector<std::uint8_t>(8)},
        {"client command from a server", C_LOGIN, std::vector<std::uint8_t>(8)},
    };
    for (const auto& c : cases) {
        // A new callback and error text for each case, so nothing left by an earlier case can hide
        // or cause a failure.
        CountingCallback cb;
        std::string error;
        EXPECT_EQ(DispatchServerFrame(&cb, c.command, c.payload.data(), c.payload.size(), error), -1) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(cb.calls, 0) << c.what;
    }
    CountingCallback cb;
    std::string error;
    // The counterpart to the refused page: the same layout with a count of 1 that matches its one
    // quote. It shows that the refusals come from the mismatch and not from the way the payload is
    // built.
    const auto good = Bytes(notify, MarketListPage{0x080301, 0, 1, 0, 1}, quote);
    EXPECT_EQ(DispatchServerFrame(&cb, S_MARKET, good.data(), good.size(), error), 0) << error;
    EXPECT_EQ(cb.calls, 1);
}

TEST(FeedFrames, OversizedLengthMakesTheStreamUnusable) {
    FrameReader reader;
    FrameHeader h{kMaxPayload + 1, S_DICT, 0, 0};
    // Only the header is fed, so the refusal has to come from the announced length alone, before
    // any payload byte arrives.
    reader.Feed(reinterpret_cast<const std::uint8_t*>(&h), sizeof h);
    FrameHeader out{};
    std::vector<std::uint8_t> payload;
    std::string error;
    EXPECT_FALSE(reader.Next(out, payload, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
