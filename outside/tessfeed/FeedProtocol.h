// Our framed protocol between the market-data client and its servers. A frame is a 12-byte header
// {uint32 payload length, uint16 command, uint16 flags, uint32 request id} followed by the payload.
// Payloads are the packed records of TessFeed.h; every field is bounds-checked when decoded, and a
// frame that does not check out is refused as a whole.
#pragma once

#include "outside/tessfeed/TessFeed.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tessfeed {

#pragma pack(push, 1)
struct FrameHeader {
    std::uint32_t length;
    std::uint16_t command;
    std::uint16_t flags;
    std::uint32_t requestId;
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 12);

constexpr std::uint32_t kMaxPayload = 16u << 20;
constexpr int kMaxCount = 1 << 20;  // no list of a frame holds more items

enum Command : std::uint16_t {
    // client to server
    C_HELLO = 1,        // {int32 kind 0 market / 1 history, int32 client type}
    C_LOGIN = 2,        // UTF-16 user name, at most 80 characters
    C_REQ_MARKET = 3,
    C_REQ_ZIXUAN = 4,
    C_REQ_UPTREND = 5,
    C_REQ_KLINE = 6,
    C_REQ_TICK = 7,
    C_REQ_CANCEL = 8,
    C_CLEAR_DATA = 9,
    C_SUBSCRIBE = 10,   // {int32 mode, int32 count, count x int32}
    C_EXIT = 11,
    C_PROBE = 12,       // no payload: how busy the server is (the speed test's question)
    // server to client
    S_NOTIFY_MARKET = 0x101,
    S_MARKET = 0x102,   // {int32 notify} then the page
    S_KLINE = 0x103,
    S_PRICE_FEED = 0x104,
    S_TICK = 0x105,
    S_FINANCE = 0x106,
    S_DICT = 0x107,
    S_UPTREND = 0x108,
    S_SERVER_TIME = 0x109,
    S_SERVER_STATE = 0x10A,
    S_BOURSE_INFO = 0x10B,
    S_BUYSELL = 0x10C,
    S_SNAPSHOT = 0x10D,
    S_LOGIN_STATE = 0x10E,
    S_SPREAD_INFO = 0x10F,
    S_MARKET_STATE = 0x110,
    S_SNAPSHOT_NUM = 0x111,
    S_PAST_DICT = 0x112,  // {int32 count} then the items
    S_NOMINAL_PRICE = 0x113,
    S_FAIR_PRICE = 0x114,
    S_JIESUAN_PRICE = 0x115,
    S_DATASRC_STATE = 0x116,
    S_NET_FLOW = 0x117,
    S_PACKAGE_NUM = 0x118,
    S_BOURSE_TIME = 0x119,
    S_PROBE = 0x11A,    // ProbeRecord, the answer to C_PROBE; only the asker gets it
};

// How busy a market server is: clients served against how many it takes, and whether its quote
// source is up.
struct ProbeRecord {
    std::uint32_t load;
    std::uint32_t capacity;
    std::int32_t sourceUp;
};
// Reads a probe answer from a byte stream: 1 with the record once the stream starts with a whole
// S_PROBE frame, 0 while it is still short, -1 when it holds anything else.
int ReadProbeAnswer(const std::uint8_t* p, std::size_t n, ProbeRecord& out);

struct HelloRecord {
    std::int32_t kind;
    std::int32_t clientType;
};

// Appends one frame.
void AppendFrame(std::vector<std::uint8_t>& out, std::uint16_t command, std::uint32_t requestId,
                 const void* payload, std::size_t length);
void AppendFrame2(std::vector<std::uint8_t>& out, std::uint16_t command, std::uint32_t requestId,
                  const void* a, std::size_t la, const void* b, std::size_t lb);

// Reassembles frames from a byte stream.
class FrameReader {
public:
    // Appends received bytes.
    void Feed(const std::uint8_t* data, std::size_t size);
    // Reads received bytes where they lie: the frames wholly inside them are not copied (only a
    // frame begun in earlier bytes is completed in the reader). The caller keeps the bytes
    // unchanged until KeepRest (FrameDispatcher::Drain calls it before it returns).
    void FeedInPlace(const std::uint8_t* data, std::size_t size);
    // Copies what is unread of the bytes fed in place into the reader.
    void KeepRest();
    // Takes the next whole frame; false when none is complete yet. Sets error (and returns false)
    // when the stream announces a payload above kMaxPayload; the stream is then unusable.
    bool Next(FrameHeader& header, std::vector<std::uint8_t>& payload, std::string& error);
    // As Next, without copying: payload points into the reader (or into the bytes fed in place)
    // and stays valid until the next Feed or KeepRest. Inline: the feed thread takes every frame
    // through it.
    bool NextView(FrameHeader& header, const std::uint8_t*& payload, std::string& error) {
        // The bytes held come first; while they hold part of a frame nothing was fed in place.
        if (pos_ < buf_.size()) return Take(buf_.data(), buf_.size(), pos_, header, payload, error);
        return Take(view_, viewSize_, viewPos_, header, payload, error);
    }
    std::size_t Buffered() const { return buf_.size() - pos_ + viewSize_ - viewPos_; }

private:
    static bool Take(const std::uint8_t* base, std::size_t size, std::size_t& pos, FrameHeader& header,
                     const std::uint8_t*& payload, std::string& error) {
        if (size - pos < sizeof(FrameHeader)) return false;
        std::memcpy(&header, base + pos, sizeof header);
        if (header.length > kMaxPayload) {
            TooLong(header.length, error);
            return false;
        }
        if (size - pos - sizeof header < header.length) return false;
        payload = base + pos + sizeof header;
        pos += sizeof header + header.length;
        return true;
    }
    static void TooLong(std::uint32_t length, std::string& error);
    // Drops the bytes already read from the front of buf_ when that is worth it.
    void Compact();
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = 0;
    const std::uint8_t* view_ = nullptr;  // fed in place, read from viewPos_ on
    std::size_t viewSize_ = 0;
    std::size_t viewPos_ = 0;
};

// Checks a server-to-client payload against its command. Empty text when it is sound.
std::string CheckServerPayload(std::uint16_t command, const std::uint8_t* p, std::size_t n);
// Checks a client-to-server payload against its command.
std::string CheckClientPayload(std::uint16_t command, const std::uint8_t* p, std::size_t n);

// Hands a checked server payload to the callback. The payload is copied into aligned storage
// first. Returns the callback's result, or -1 (and the reason) when the payload is refused.
int DispatchServerFrame(IKDataCallBack* cb, std::uint16_t command, const std::uint8_t* p, std::size_t n,
                        std::string& error);

// A callback that also takes a run of consecutive quote pushes in one call, so that the stores
// take each of their locks once per run rather than once per quote. The quotes are in arrival
// order and the callee's to change (the stores mend them in place rather than copy each); the
// result means what OnNotifyMarket's does.
class IKQuoteRunCallBack {
public:
    virtual int OnNotifyMarketRun(PushedQuote* quotes, std::size_t count) = 0;

protected:
    ~IKQuoteRunCallBack() = default;
};

// Hands the whole frames a reader holds to a callback, in arrival order. Consecutive quote pushes
// are gathered (up to kMaxRun) and handed as one run when the callback is also an
// IKQuoteRunCallBack; any other frame first hands over the run gathered before it.
class FrameDispatcher {
public:
    static constexpr std::size_t kMaxRun = 512;
    enum class Result { Drained, Stopped, Refused, Broken };
    // Called after each frame other than a quote push has been handed over.
    using After = std::function<void(const FrameHeader&, const std::uint8_t*, std::size_t)>;

    explicit FrameDispatcher(IKDataCallBack* cb);
    // Drained: no whole frame left. Stopped: stop was set (checked before each frame). Refused: a
    // payload did not check out (error and command say which; the frames before it were handed
    // over). Broken: the stream announced an oversized frame (error).
    Result Drain(FrameReader& reader, std::string& error, std::uint16_t& command,
                 const std::atomic<bool>* stop = nullptr, const After& after = nullptr);

private:
    void HandOverRun();

    IKDataCallBack* cb_;
    IKQuoteRunCallBack* runCb_;
    std::vector<PushedQuote> run_;  // kMaxRun places, the first runCount_ gathered
    std::size_t runCount_ = 0;
};

}  // namespace tessfeed
