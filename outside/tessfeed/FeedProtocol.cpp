/*
 * Builds, splits, checks and dispatches the frames of the feed connection. AppendFrame2 writes a
 * header and its payload; FrameReader takes received bytes and yields whole frames, from its own
 * buffer or straight from the caller's bytes. FrameDispatcher drains the reader, gathers
 * consecutive quotes into runs and gives the other frames to DispatchServerFrame, which has
 * CheckServerPayload test the size before a callback sees a typed record. Records are copied in
 * their memory layout, so both ends must agree on struct layout and byte order.
 */
#include "outside/tessfeed/FeedProtocol.h"

#include <algorithm>
#include <cstring>

namespace tessfeed {

void AppendFrame(std::vector<std::uint8_t>& out, std::uint16_t command, std::uint32_t requestId,
                 const void* payload, std::size_t length) {
    AppendFrame2(out, command, requestId, payload, length, nullptr, 0);
}

// Takes the payload in two parts so that a fixed record and its variable tail need not be joined
// first. The header carries the sum of both lengths; a part of length 0 may have a null pointer.
void AppendFrame2(std::vector<std::uint8_t>& out, std::uint16_t command, std::uint32_t requestId,
                  const void* a, std::size_t la, const void* b, std::size_t lb) {
    FrameHeader h{static_cast<std::uint32_t>(la + lb), command, 0, requestId};
    const auto* hp = reinterpret_cast<const std::uint8_t*>(&h);
    out.insert(out.end(), hp, hp + sizeof h);
    if (la) out.insert(out.end(), static_cast<const std::uint8_t*>(a), static_cast<const std::uint8_t*>(a) + la);
    if (lb) out.insert(out.end(), static_cast<const std::uint8_t*>(b), static_cast<const std::uint8_t*>(b) + lb);
}

// Drops bytes already read. A fully read buffer is simply cleared; otherwise the unread rest is
// moved only when more than 64 KiB is read and that is over half of the buffer. With 70000 of
// 100000 bytes read, 30000 are moved; with 70000 of 200000 nothing happens yet, which keeps the
// cost of moving below what was read. Positions into buf_ taken earlier are invalid afterwards.
void FrameReader::Compact() {
    if (pos_ > 0 && pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    } else if (pos_ > (1u << 16) && pos_ * 2 > buf_.size()) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
    }
}

// The copying way in: the bytes belong to the reader at once, so the caller may reuse its buffer
// right after the call.
void FrameReader::Feed(const std::uint8_t* data, std::size_t size) {
    KeepRest();
    Compact();
    buf_.insert(buf_.end(), data, data + size);
}

// Moves the unread part of the caller's bytes behind those already held and forgets the pointer.
// It must run before the caller reuses or frees its buffer, and before new bytes are added, or the
// stream would lose its order. A second call does nothing.
void FrameReader::KeepRest() {
    if (viewPos_ < viewSize_) {
        Compact();
        buf_.insert(buf_.end(), view_ + viewPos_, view_ + viewSize_);
    }
    view_ = nullptr;
    viewSize_ = viewPos_ = 0;
}

// Borrows the caller's bytes instead of copying them all: just enough to finish a begun frame goes
// into buf_, the rest is read where it lies. The bytes must stay unchanged until KeepRest, which
// Drain calls on its way out.
void FrameReader::FeedInPlace(const std::uint8_t* data, std::size_t size) {
    KeepRest();
    Compact();
    std::size_t used = 0;
    // A frame begun in the bytes held is completed from the new ones first, so that every frame
    // lies whole either in the reader or in the caller's bytes.
    std::size_t at = pos_;
    // Steps over the frames lying whole in buf_. Afterwards at is the start of an incomplete or
    // oversized frame, or the end of the buffer if nothing is left over.
    for (;;) {
        FrameHeader h{};
        if (buf_.size() - at < sizeof h) break;
        std::memcpy(&h, buf_.data() + at, sizeof h);
        if (h.length > kMaxPayload || buf_.size() - at - sizeof h < h.length) break;
        at += sizeof h + h.length;
    }
    if (at < buf_.size()) {
        auto append = [&](std::size_t want) {
            // Takes no more than the input has. If that is too little the frame stays begun, the
            // view is empty and the next feed carries on.
            const std::size_t take = std::min(want, size - used);
            buf_.insert(buf_.end(), data + used, data + used + take);
            used += take;
        };
        // The header comes first, because the length needed to complete the frame is in it.
        if (buf_.size() - at < sizeof(FrameHeader)) append(sizeof(FrameHeader) - (buf_.size() - at));
        if (buf_.size() - at >= sizeof(FrameHeader)) {
            FrameHeader h{};
            std::memcpy(&h, buf_.data() + at, sizeof h);
            // An oversized frame is refused when it is read; what follows it is never read.
            if (h.length > kMaxPayload) append(size - used);
            else append(sizeof h + h.length - (buf_.size() - at));
        }
    }
    view_ = data + used;
    viewSize_ = size - used;
    viewPos_ = 0;
}

// Copies the payload out, so unlike the pointer from NextView it stays valid when the reader is
// fed again.
bool FrameReader::Next(FrameHeader& header, std::vector<std::uint8_t>& payload, std::string& error) {
    const std::uint8_t* p = nullptr;
    if (!NextView(header, p, error)) return false;
    payload.assign(p, p + header.length);
    return true;
}

void FrameReader::TooLong(std::uint32_t length, std::string& error) {
    error = "frame length " + std::to_string(length) + " above the limit";
}

namespace {

// Reads a value at any offset; memcpy avoids a misaligned access, as the payload can start
// anywhere in the received bytes.
template <class T>
T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string Exact(std::size_t n, std::size_t want, const char* what) {
    // An empty string means the payload is accepted, here and in the checks built on it.
    if (n == want) return {};
    return std::string(what) + ": length " + std::to_string(n) + ", expected " + std::to_string(want);
}

// A header of hsize bytes whose count (read by countOf) is followed by count items of isize bytes.
template <class CountFn>
std::string List(const std::uint8_t* p, std::size_t n, std::size_t hsize, std::size_t isize, CountFn countOf,
                 const char* what) {
    // Must come before countOf, which reads inside the header.
    if (n < hsize) return std::string(what) + ": short header";
    // A long long holds signed and unsigned 32-bit counts unchanged, so -1 is caught as negative
    // and a large unsigned count is compared at its real size.
    long long count = countOf(p);
    if (count < 0 || count > kMaxCount) return std::string(what) + ": bad count " + std::to_string(count);
    // The size must match exactly, so a callback that walks count items stays inside the payload
    // and surplus bytes are refused too.
    std::size_t want = hsize + static_cast<std::size_t>(count) * isize;
    return Exact(n, want, what);
}

}  // namespace

// Returns an empty string for a sound payload, else the reason. Just sizes and counts are tested;
// the values inside the records are not. A new command needs a case here and one in
// DispatchServerFrame, or its frames are refused as unknown.
std::string CheckServerPayload(std::uint16_t command, const std::uint8_t* p, std::size_t n) {
    switch (command) {
    case S_NOTIFY_MARKET:
    case S_SNAPSHOT:
        return Exact(n, sizeof(PushedQuote), "quote");
    case S_MARKET:
        // A 4-byte notify value stands before the page, so the page header and its count are
        // looked for behind it.
        if (n < 4) return "market page: short";
        return List(p + 4, n - 4, sizeof(MarketListPage), sizeof(PushedQuote),
                    [](const std::uint8_t* q) { return Load<std::uint16_t>(q + 10); }, "market page");
    case S_KLINE:
        return List(p, n, sizeof(PushedKLine), sizeof(KLineWireBar),
                    [](const std::uint8_t* q) { return Load<std::int32_t>(q + 12); }, "K-line");
    case S_PRICE_FEED:
        return Exact(n, sizeof(ResultRecord), "price feed");
    case S_TICK:
        return List(p, n, sizeof(PushedTicks), sizeof(TickRecord),
                    [](const std::uint8_t* q) { return Load<std::int32_t>(q + 4); }, "ticks");
    case S_FINANCE:
        return List(p, n, sizeof(FinancePayload), sizeof(FinanceItem),
                    [](const std::uint8_t* q) { return Load<std::uint16_t>(q); }, "finance");
    case S_DICT:
        return List(p, n, sizeof(DictPayload), sizeof(DictItem),
                    [](const std::uint8_t* q) { return static_cast<long long>(Load<std::uint32_t>(q)); }, "dictionary");
    case S_PAST_DICT:
        return List(p, n, 4, sizeof(DictItem), [](const std::uint8_t* q) { return Load<std::int32_t>(q); },
                    "past dictionary");
    case S_UPTREND:
        return List(p, n, sizeof(PushedUptrend), sizeof(UptrendWirePoint),
                    [](const std::uint8_t* q) { return static_cast<long long>(Load<std::uint32_t>(q + 24)); },
                    "intraday");
    case S_SERVER_TIME:
    case S_SNAPSHOT_NUM:
    case S_DATASRC_STATE:
    case S_PACKAGE_NUM:
        return Exact(n, 4, "value");
    case S_SERVER_STATE:
        return Exact(n, sizeof(ServerStateRecord), "server state");
    case S_LOGIN_STATE:
        return Exact(n, sizeof(LoginStateRecord), "login state");
    case S_BOURSE_INFO:
        return List(p, n, sizeof(BourseInfoPayload), sizeof(BourseRecord),
                    [](const std::uint8_t* q) { return Load<std::uint16_t>(q); }, "bourse info");
    case S_BUYSELL:
        return Exact(n, sizeof(BuySellPayload), "buy/sell");
    case S_SPREAD_INFO:
        return List(p, n, sizeof(SpreadInfoPayload), 12, [](const std::uint8_t* q) { return Load<std::int32_t>(q + 8); },
                    "spread info");
    case S_MARKET_STATE:
        return Exact(n, sizeof(MarketStateRecord), "market state");
    case S_NOMINAL_PRICE:
    case S_FAIR_PRICE:
    case S_JIESUAN_PRICE:
        return Exact(n, sizeof(SpecialPriceRecord), "special price");
    case S_NET_FLOW:
        return Exact(n, sizeof(NetFlowRecord), "net flow");
    case S_BOURSE_TIME:
        return Exact(n, sizeof(BourseTimeRecord), "trading time");
    default:
        return "unknown command " + std::to_string(command);
    }
}

// The same kind of check for frames going to a server; it has to stay in step with what
// CFeedClient sends.
std::string CheckClientPayload(std::uint16_t command, const std::uint8_t* p, std::size_t n) {
    switch (command) {
    case C_HELLO:
        return Exact(n, sizeof(HelloRecord), "hello");
    case C_LOGIN:
        // UTF-16 text has an even number of bytes, and 160 bytes are the 80 units to which Login
        // cuts a name. An empty name passes.
        if (n % 2 != 0 || n > 160) return "login: bad name length " + std::to_string(n);
        return {};
    case C_REQ_MARKET:
        return Exact(n, sizeof(ReqMarketRecord), "market request");
    case C_REQ_ZIXUAN:
        return List(p, n, sizeof(ReqZiXuanHeader), sizeof(ZiXuanItem),
                    [](const std::uint8_t* q) { return Load<std::uint16_t>(q + 4); }, "quote request");
    case C_REQ_UPTREND:
        return Exact(n, sizeof(ReqUptrendRecord), "intraday request");
    case C_REQ_KLINE:
        return Exact(n, sizeof(ReqKLineRecord), "K-line request");
    case C_REQ_TICK:
        return Exact(n, sizeof(ReqTickRecord), "tick request");
    case C_REQ_CANCEL:
        return Exact(n, sizeof(ReqCancelRecord), "cancel");
    case C_CLEAR_DATA:
        return Exact(n, sizeof(ClearDataRecord), "clear data");
    case C_SUBSCRIBE:
        // Mode and count take 8 bytes and each id 4, so a subscription of three ids must be 20
        // bytes long.
        return List(p, n, 8, 4, [](const std::uint8_t* q) { return Load<std::int32_t>(q + 4); }, "subscription");
    case C_EXIT:
        return Exact(n, 0, "exit");
    case C_PROBE:
        return Exact(n, 0, "probe");
    default:
        return "unknown command " + std::to_string(command);
    }
}

// Reads the answer to a probe from all bytes received so far: 1 when it is complete, 0 while more
// are needed, -1 when it is something else. The header is judged as soon as it is there, so a
// wrong server is recognised without waiting for a payload.
int ReadProbeAnswer(const std::uint8_t* p, std::size_t n, ProbeRecord& out) {
    if (n < sizeof(FrameHeader)) return 0;
    FrameHeader h;
    std::memcpy(&h, p, sizeof h);
    if (h.command != S_PROBE || h.length != sizeof(ProbeRecord)) return -1;
    if (n < sizeof h + sizeof out) return 0;
    std::memcpy(&out, p + sizeof h, sizeof out);
    return 1;
}

int DispatchServerFrame(IKDataCallBack* cb, std::uint16_t command, const std::uint8_t* p, std::size_t n,
                        std::string& error) {
    error = CheckServerPayload(command, p, n);
    if (!error.empty()) return -1;
    // Aligned copy: the records are read through typed pointers.
    thread_local std::vector<std::uint64_t> store;
    // Rounded up to whole 8-byte words plus one spare: 13 bytes give 20 / 8 + 1 = 3 words, 24
    // bytes. The spare word is room for the past dictionary below, which shifts its items 4 bytes
    // towards the end. The buffer is kept per thread and used again, so a callback must copy what
    // it needs after it returns.
    if (store.size() < (n + 7) / 8 + 1) store.resize((n + 7) / 8 + 1);
    auto* a = reinterpret_cast<std::uint8_t*>(store.data());
    if (n) std::memcpy(a, p, n);
    if (!cb) return 0;
    switch (command) {
    case S_NOTIFY_MARKET: return cb->OnNotifyMarket(reinterpret_cast<const PushedQuote*>(a));
    case S_SNAPSHOT: return cb->OnSnapShotMarket(reinterpret_cast<const PushedQuote*>(a));
    case S_MARKET: {
        // The page starts 4 bytes in; move it to an aligned start.
        std::int32_t notify = Load<std::int32_t>(a);
        std::memmove(a, a + 4, n - 4);
        return cb->OnMarket(reinterpret_cast<const MarketListPage*>(a), notify);
    }
    case S_KLINE: return cb->OnKLine(reinterpret_cast<const PushedKLine*>(a));
    case S_PRICE_FEED: return cb->OnPriPriceFeed(reinterpret_cast<const ResultRecord*>(a));
    case S_TICK: return cb->OnTick(reinterpret_cast<const PushedTicks*>(a));
    case S_FINANCE: return cb->OnFinance(reinterpret_cast<const FinancePayload*>(a));
    case S_DICT: return cb->OnDict(reinterpret_cast<const DictPayload*>(a));
    case S_PAST_DICT: {
        // The items follow a 4-byte count and are moved from offset 4 to 8 for alignment. The
        // count is read first, and the pointer already names the place they are moved to.
        PastDictPayload pd{Load<std::int32_t>(a), reinterpret_cast<const DictItem*>(a + 8)};
        std::memmove(a + 8, a + 4, n - 4);
        return cb->OnPastDictNotify(&pd);
    }
    case S_UPTREND: return cb->OnUptrend(reinterpret_cast<const PushedUptrend*>(a));
    case S_SERVER_TIME: return cb->OnServerTime(Load<std::uint32_t>(a));
    case S_SNAPSHOT_NUM: return cb->OnNotifySnapshotNum(Load<std::int32_t>(a));
    case S_DATASRC_STATE: return cb->OnDataSrcState(Load<std::int32_t>(a));
    case S_PACKAGE_NUM: return cb->OnPackageNum(Load<std::int32_t>(a));
    case S_SERVER_STATE: return cb->OnServerState(reinterpret_cast<const ServerStateRecord*>(a));
    case S_LOGIN_STATE: return cb->OnLoginState(reinterpret_cast<const LoginStateRecord*>(a));
    case S_BOURSE_INFO: return cb->OnBourseInfo(reinterpret_cast<const BourseInfoPayload*>(a));
    case S_BUYSELL: return cb->OnBuySell(reinterpret_cast<const BuySellPayload*>(a));
    case S_SPREAD_INFO: return cb->OnSpreadInfo(reinterpret_cast<const SpreadInfoPayload*>(a));
    case S_MARKET_STATE: return cb->OnNotifyMarketState(reinterpret_cast<const MarketStateRecord*>(a));
    case S_NOMINAL_PRICE: return cb->OnNominalPriceNotify(reinterpret_cast<const SpecialPriceRecord*>(a));
    case S_FAIR_PRICE: return cb->OnFairPriceNotify(reinterpret_cast<const SpecialPriceRecord*>(a));
    case S_JIESUAN_PRICE: return cb->OnJiesuanPriceNotify(reinterpret_cast<const SpecialPriceRecord*>(a));
    case S_NET_FLOW: return cb->OnNetFlow(reinterpret_cast<const NetFlowRecord*>(a));
    case S_BOURSE_TIME: return cb->OnBourseTime(reinterpret_cast<const BourseTimeRecord*>(a));
    default: error = "unknown command"; return -1;
    }
}

// A callback object that also implements IKQuoteRunCallBack gets quotes in runs; for others, or a
// null one, the cast gives null and quotes are dispatched one by one. The run buffer is allocated
// once at full size, so gathering does not allocate.
FrameDispatcher::FrameDispatcher(IKDataCallBack* cb)
    : cb_(cb), runCb_(dynamic_cast<IKQuoteRunCallBack*>(cb)) {
    if (runCb_) run_.resize(kMaxRun);
}

// The count is reset before the callback, so the same quotes are not handed over a second time. A
// count above zero implies that runCb_ is set, since Drain gathers just in that case.
void FrameDispatcher::HandOverRun() {
    if (runCount_ == 0) return;
    const std::size_t n = runCount_;
    runCount_ = 0;
    runCb_->OnNotifyMarketRun(run_.data(), n);
}

// Handles frames until none is whole, a stop is seen or a frame is refused. Every way out hands
// over the gathered quotes first, so none wait for the next call. The after function runs once a
// frame has been dispatched, but not for quotes gathered into a run.
FrameDispatcher::Result FrameDispatcher::Drain(FrameReader& reader, std::string& error, std::uint16_t& command,
                                               const std::atomic<bool>* stop, const After& after) {
    // The caller may reuse bytes it fed in place once this returns.
    struct Keep {
        FrameReader& r;
        ~Keep() { r.KeepRest(); }
    } keep{reader};
    FrameHeader h{};
    const std::uint8_t* p = nullptr;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            HandOverRun();
            return Result::Stopped;
        }
        if (!reader.NextView(h, p, error)) {
            HandOverRun();
            // No further frame with an empty error just means that more bytes are needed, so the
            // caller must pass an error string that is empty at the start.
            return error.empty() ? Result::Drained : Result::Broken;
        }
        // The length test is the whole check CheckServerPayload makes for a quote. One of the
        // wrong size goes on to the dispatch below and is refused there.
        if (runCb_ && h.command == S_NOTIFY_MARKET && h.length == sizeof(PushedQuote)) {
            // Straight into its place in the run (a copy on the way doubled the bytes moved).
            std::memcpy(&run_[runCount_], p, sizeof(PushedQuote));
            if (++runCount_ >= kMaxRun) HandOverRun();
            continue;
        }
        // Quotes that came before this frame are delivered before it, so the callbacks see the
        // order of arrival.
        HandOverRun();
        if (DispatchServerFrame(cb_, h.command, p, h.length, error) < 0) {
            // Set just for a refused frame, so that the caller can name the command in its log.
            command = h.command;
            return Result::Refused;
        }
        if (after) after(h, p, h.length);
    }
}

}  // namespace tessfeed
