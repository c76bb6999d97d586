// What the session controller asks of the gateway session client, as one small interface: the
// program talks to CZpConSession through an adapter, the tests through a recording fake. Every
// call returns at once; answers come back as handler calls or queued commands.
#pragma once

#include <cstdint>
#include <string>

#include "platform/CString.h"

class CTradeDataBase;
class CGoldTraderDlg;
struct KVZ3_DATA_ORDER;
struct _st_Data2_Pos;

// The trading login as the controller fills it.
struct TradeLoginParams {
    std::uint8_t loginType = 0;    // 3 when the user logged in with a mobile number, else 0
    CString userName;              // the trading account, or the phone prefix and the mobile number
    CString phoneName;             // the same name for a mobile login, else empty
    CString password;
    CString mac;                   // adapter address, empty when it cannot be read
    std::uint32_t companyId = 0;
    std::int64_t time = 0;         // seconds since 1970
    // Wipes the password once the login has been handed over.
    void ClearSecret();
};

struct TradeProxy {
    int type = 0;                  // 0 none, 1 SOCKS4, 2 SOCKS5 (the kinds of the network settings)
    CString host;
    std::uint16_t port = 0;
    CString user;
    CString password;
};

class ITradeSessionLink {
public:
    virtual ~ITradeSessionLink() = default;
    // Handler calls go to the controller from now on.
    virtual void Open(CGoldTraderDlg* handler) = 0;
    virtual void SetTradeData(CTradeDataBase* store) = 0;
    virtual void SetSSL(int channel, bool ssl, const std::string& certFile) = 0;
    virtual void Connect(int channel, const CString& host, std::uint16_t port, const TradeProxy& proxy) = 0;
    virtual void Disconnect(int channel) = 0;
    virtual void Close() = 0;
    virtual void Login2(const TradeLoginParams& login) = 0;
    virtual void LoginMsgSvr(int channel, std::int64_t key, const std::string& session, const std::string& account,
                             const std::string& companyId, const std::string& env) = 0;
    virtual void InitLoginInfo() = 0;
    virtual void LogOut2(std::uint32_t userId, std::uint32_t companyId) = 0;
    virtual void KeepLive(std::uint32_t userId) = 0;
    virtual void Keepalive(int channel) = 0;
    virtual void GetServerTime(int flag) = 0;
    virtual void GetOrderList(int flag, std::uint32_t accountId, std::uint32_t offset) = 0;
    virtual void GetPositionList(int flag, std::uint32_t accountId, std::uint32_t offset) = 0;
    virtual void GetDealTodayList(std::uint32_t accountId, std::uint32_t offset) = 0;
    virtual void GetGroupSymbolList(int flag, std::uint32_t groupId, std::uint32_t offset) = 0;
    virtual void GetGroupTradeTimeList(int flag, std::uint32_t groupId, std::uint32_t offset) = 0;
    virtual void GetMarginLevelList(int flag, std::uint32_t groupId, std::uint32_t offset) = 0;
    virtual void GetMarginLevelBatchUpdateList(int flag, std::uint32_t symbolId, std::uint32_t offset) = 0;
    // Forgets the pages of the group symbol and trade-time lists received so far.
    virtual void ResetListPaging() = 0;
    // Trading requests; the order's sequence number (or `seq`) comes back in every answer.
    // False: the trading link is down and nothing was sent, so no answer will come.
    virtual bool PendOrder(int reserved, KVZ3_DATA_ORDER& order) = 0;
    virtual bool UpdateOrder(KVZ3_DATA_ORDER& order) = 0;
    virtual bool CancelOrder(std::uint32_t orderId, std::uint32_t userId, std::uint32_t seq, std::uint32_t groupId) = 0;
    virtual bool UpdatePosition(_st_Data2_Pos& pos, std::uint32_t seq) = 0;
};
