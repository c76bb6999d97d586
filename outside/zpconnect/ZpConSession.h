// The trading gateway session: channel 0 to the trading gateway, channel 1 to the message server.
// Calls return at once and never block on the network for long; results come back through the
// handler and, for the gateway's commands, through the trade store's queue. Every handler call is
// made on the session's own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "outside/zpconnect/TradeDataBase.h"
#include "outside/zpconnect/ZpRecords.h"
#include "platform/CString.h"

enum PROXY_TYPE : int {
    PROXY_TYPE_NONE = 0,
    PROXY_TYPE_SOCKS4 = 1,  // SOCKS4a: the proxy resolves the host name
    PROXY_TYPE_SOCKS5 = 2,
    PROXY_TYPE_HTTP = 3,    // HTTP CONNECT
};

// What the program hears from the session. The order of the functions is part of the contract.
class IZpConSessionHandler {
public:
    virtual void OnConnected(int channel) = 0;
    virtual void OnConnectFailed(int channel) = 0;
    virtual void OnDisconnected(int channel) = 0;
    // A frame that did not check out arrived (its code); the channel is closed after it.
    virtual void OnPacketError(int code) = 0;
    // Login result of a channel; only the low byte counts.
    virtual void OnLoginResult(int channel, int result) = 0;
    virtual void OnKeepAlive(int channel) = 0;
    // One or more commands were queued in the trade store.
    virtual void OnCmdArrived() = 0;
    // Answer to Login2; flag 0 is the trading channel. The record is valid during the call only.
    virtual void OnLoginUser(int flag, int reserved, LoginUserRecord* record) = 0;
    // A notice from the message server: UTF-8 JSON allocated with new[]; the receiver deletes it.
    virtual void OnPushMessage(int kind, char* json) = 0;
    virtual ~IZpConSessionHandler() = default;
};

class CZpConSession {
public:
    static constexpr int kChannels = 2;

    CZpConSession();
    ~CZpConSession();
    CZpConSession(const CZpConSession&) = delete;
    CZpConSession& operator=(const CZpConSession&) = delete;

    bool Open(IZpConSessionHandler* handler);
    void SetTradeData(CTradeDataBase* store);
    // TLS for the next Connect of the channel. The peer is verified against the system's
    // certificate store plus the CA file, when one is named.
    void SetSSL(int channel, bool ssl, const CString& caFile);
    // Starts connecting; OnConnected or OnConnectFailed follows. A channel already open is closed
    // first, without callbacks.
    void Connect(int channel, const CString& host, std::uint16_t port, PROXY_TYPE proxyType,
                 const CString& proxyHost, std::uint16_t proxyPort, const CString& proxyUser,
                 const CString& proxyPassword);

    void Login2(KVZ3_USERLOGIN& login);
    void LoginMsgSvr(int channel, std::int64_t value, const std::string& session, const std::string& account,
                     const std::string& company, const std::string& environment);
    void InitLoginInfo();

    void GetOrderList(int reserved, std::uint32_t accountId, std::uint32_t offset);
    void GetPositionList(int reserved, std::uint32_t accountId, std::uint32_t offset);
    void GetGroupSymbolList(int reserved, std::uint32_t groupId, std::uint32_t offset);
    void GetGroupTradeTimeList(int reserved, std::uint32_t groupId, std::uint32_t offset);
    void GetMarginLevelList(int reserved, std::uint32_t groupId, std::uint32_t offset);
    void GetMarginLevelBatchUpdateList(int reserved, std::uint32_t symbolId, std::uint32_t offset);
    void GetDealTodayList(std::uint32_t accountId, std::uint32_t offset);

    void KeepLive(std::uint32_t loginId);  // channel 0
    void Keepalive(int channel);           // channel 1
    void GetServerTime(int reserved);

    // The order's Seq travels as the request's sequence and comes back in every answer.
    // False: the channel is down and nothing went out (no answer will ever come).
    bool PendOrder(int reserved, KVZ3_DATA_ORDER& order);
    bool UpdateOrder(KVZ3_DATA_ORDER& order);
    bool CancelOrder(std::uint32_t orderId, std::uint32_t userId, std::uint32_t seq, std::uint32_t groupId);
    bool UpdatePosition(_st_Data2_Pos& pos, std::uint32_t seq);
    void LogOut2(std::uint32_t userId, std::uint32_t companyId);

    // After these return, the channel (or the whole session) makes no further handler calls.
    void Disconnect(int channel);
    void Close();

    // True while the channel's connection is up (for tests and diagnostics).
    bool IsConnected(int channel) const;

    struct Link;

private:
    // False when the channel is not connected; a failed write closes the link (its loss is reported).
    bool Send(int channel, std::uint16_t code, std::uint32_t seq, const std::vector<std::uint8_t>& payload);
    std::shared_ptr<Link> Take(int channel);

    mutable std::mutex m_mutex;
    IZpConSessionHandler* m_pHandler = nullptr;
    CTradeDataBase* m_pTradeData = nullptr;
    bool m_bSSL[kChannels] = {false, false};
    std::string m_strCAFile[kChannels];
    std::shared_ptr<Link> m_link[kChannels];
};
