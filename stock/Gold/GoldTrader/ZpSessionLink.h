// The gateway session client behind the session window: calls go to CZpConSession, and its
// handler calls come back to the window as the posts the window expects.
#pragma once

#include <memory>

#include "Gold/GoldTrader/TradeSessionLink.h"
#include "outside/zpconnect/ZpConSession.h"

// Implements the trade-session interface for the trade window on top of one CZpConSession held by
// value. Requests come in through the public ITradeSessionLink overrides, and results come back
// through the handler overrides. The handler base is private, so outside code cannot treat a link
// as a session handler; only the class itself can pass itself on as one. Handler calls arrive on
// the session's threads, so code added to them must not touch window state directly.
class CZpSessionLink : public ITradeSessionLink, private IZpConSessionHandler {
public:
    CZpSessionLink();
    ~CZpSessionLink() override;

    void Open(CGoldTraderDlg* handler) override;
    void SetTradeData(CTradeDataBase* store) override;
    void SetSSL(int channel, bool ssl, const std::string& certFile) override;
    void Connect(int channel, const CString& host, std::uint16_t port, const TradeProxy& proxy) override;
    void Disconnect(int channel) override;
    void Close() override;
    void Login2(const TradeLoginParams& login) override;
    void LoginMsgSvr(int channel, std::int64_t key, const std::string& session, const std::string& account,
                     const std::string& companyId, const std::string& env) override;
    void InitLoginInfo() override;
    void LogOut2(std::uint32_t userId, std::uint32_t companyId) override;
    void KeepLive(std::uint32_t userId) override;
    void Keepalive(int channel) override;
    void GetServerTime(int flag) override;
    void GetOrderList(int flag, std::uint32_t accountId, std::uint32_t offset) override;
    void GetPositionList(int flag, std::uint32_t accountId, std::uint32_t offset) override;
    void GetDealTodayList(std::uint32_t accountId, std::uint32_t offset) override;
    void GetGroupSymbolList(int flag, std::uint32_t groupId, std::uint32_t offset) override;
    void GetGroupTradeTimeList(int flag, std::uint32_t groupId, std::uint32_t offset) override;
    void GetMarginLevelList(int flag, std::uint32_t groupId, std::uint32_t offset) override;
    void GetMarginLevelBatchUpdateList(int flag, std::uint32_t symbolId, std::uint32_t offset) override;
    void ResetListPaging() override;
    bool PendOrder(int reserved, KVZ3_DATA_ORDER& order) override;
    bool UpdateOrder(KVZ3_DATA_ORDER& order) override;
    bool CancelOrder(std::uint32_t orderId, std::uint32_t userId, std::uint32_t seq, std::uint32_t groupId) override;
    bool UpdatePosition(_st_Data2_Pos& pos, std::uint32_t seq) override;

    // Returns a reference into this object, so it must not be kept beyond the link's lifetime.
    CZpConSession& Session() { return m_session; }

private:
    // IZpConSessionHandler: the session's threads; each forwards to the window, which only posts.
    void OnConnected(int channel) override;
    void OnConnectFailed(int channel) override;
    void OnDisconnected(int channel) override;
    void OnPacketError(int code) override;
    void OnLoginResult(int channel, int result) override;
    void OnKeepAlive(int channel) override;
    void OnCmdArrived() override;
    void OnLoginUser(int flag, int reserved, LoginUserRecord* record) override;
    void OnPushMessage(int kind, char* json) override;

    // Held by value: it is built with the link and destroyed with it, after m_pDlg because members
    // go in reverse order.
    CZpConSession m_session;
    // A plain pointer that does not own the window. It is null in a new link, so a handler call
    // has no window to go to until one is set.
    CGoldTraderDlg* m_pDlg = nullptr;
};
