// Our market-data client: one connection to a server of its kind, a thread that reads frames and
// calls back, reconnection to the next server when the connection is lost.
#pragma once

#include "outside/tessfeed/FeedProtocol.h"
#include "outside/tessfeed/TessFeed.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessfeed {

// Where the client's log lines go (level 1 states, 2 faults, 4 connections). Default: standard error
// for levels up to 2.
using LogSink = void (*)(int level, const char* text);
void SetLogSink(LogSink sink);
void Log(int level, const std::string& text);

// Builds an Init server block from (kind, host, port) entries.
struct ServerAddress {
    int kind;  // 1 market, 2 history
    std::u16string host;
    int port;
};
std::vector<std::uint8_t> BuildServerBlock(int clientType, const std::vector<ServerAddress>& servers);

class CFeedClient final : public IKDataInterface {
public:
    explicit CFeedClient(bool history);

    int Init(IKDataCallBack* callback, const void* serverBlock) override;
    int ReqMarket(const ReqMarketRecord* rec) override;
    int ReqZiXuan(const ReqZiXuanHeader* rec) override;
    int ReqUptrend(const ReqUptrendRecord* rec) override;
    int ReqKLine(const ReqKLineRecord* rec) override;
    int ReqTick(const ReqTickRecord* rec) override;
    int ReqCancel(const ReqCancelRecord* rec) override;
    int Login(const char16_t* userName) override;
    int InformExit() override;
    int ClearData(const ClearDataRecord* rec) override;
    int Subscribe(const SubscribeRecord* rec) override;
    void Release() override;

    // Counters for diagnostics and tests.
    int Connects() const { return connects_.load(); }
    int RejectedFrames() const { return rejected_.load(); }
    bool IsConnected() const { return connected_.load(); }

private:
    ~CFeedClient() override;
    void Run();
    bool ConnectOne(const ServerAddress& s, int& fd);
    void Session(int fd);
    int Send(std::uint16_t command, std::uint32_t requestId, const void* a, std::size_t la,
             const void* b = nullptr, std::size_t lb = 0);
    void ReportState(int state);
    void Pause(int ms);

    const bool history_;
    IKDataCallBack* cb_ = nullptr;
    std::vector<ServerAddress> servers_;
    int clientType_ = 0;
    std::thread io_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> connects_{0};
    std::atomic<int> rejected_{0};
    std::mutex sendMu_;
    int fd_ = -1;  // under sendMu_
    std::vector<std::vector<std::uint8_t>> lastSubscribe_;  // under sendMu_
    std::mutex waitMu_;
    std::condition_variable waitCv_;
    int reported_ = 0;  // the last state this client reported itself (2 or 4); 0 once a session is up
};

}  // namespace tessfeed
