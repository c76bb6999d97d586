/*
 * Carries the session controller's calls to the gateway session client and the client's callbacks
 * back to the controller, converting where the two sides use different types, as for the proxy
 * kind, the login and the login answer. Open names the controller that receives the callbacks;
 * while none is set, they are dropped. ResetListPaging is the exception: it bypasses the client
 * and clears static state kept by the answer commands.
 */
#include "Gold/GoldTrader/ZpSessionLink.h"

#include <memory>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "outside/zpconnect/AckCmds.h"
#include "platform/Utf.h"

CZpSessionLink::CZpSessionLink() = default;

CZpSessionLink::~CZpSessionLink() {
    // No handler call may reach the window once this object is gone.
    m_session.Close();
}

// The controller is stored before the session opens, so a callback raised during the opening
// already finds it. The link never deletes it.
void CZpSessionLink::Open(CGoldTraderDlg* handler) {
    m_pDlg = handler;
    m_session.Open(this);
}

void CZpSessionLink::SetTradeData(CTradeDataBase* store) { m_session.SetTradeData(store); }

// The certificate path arrives as UTF-8 and is converted to UTF-16 for the client.
void CZpSessionLink::SetSSL(int channel, bool ssl, const std::string& certFile) {
    m_session.SetSSL(channel, ssl, CString(platform::Utf8ToUtf16(certFile).c_str()));
}

// Type 1 becomes SOCKS4, 2 becomes SOCKS5, and 0 or any other number means no proxy. The proxy
// host, port and credentials are passed along in every case.
void CZpSessionLink::Connect(int channel, const CString& host, std::uint16_t port, const TradeProxy& proxy) {
    const auto type = proxy.type == 1 ? PROXY_TYPE_SOCKS4 : proxy.type == 2 ? PROXY_TYPE_SOCKS5 : PROXY_TYPE_NONE;
    m_session.Connect(channel, host, port, type, proxy.host, proxy.port, proxy.user, proxy.password);
}

void CZpSessionLink::Disconnect(int channel) { m_session.Disconnect(channel); }
void CZpSessionLink::Close() { m_session.Close(); }

void CZpSessionLink::Login2(const TradeLoginParams& p) {
    KVZ3_USERLOGIN login;
    login.LoginType = p.loginType;
    login.UserName = p.userName;
    login.MobileName = p.phoneName;
    login.Password = p.password;
    login.Flag = 1;
    login.MacAddress = p.mac;
    login.CompanyID = p.companyId;
    login.Time = p.time;
    m_session.Login2(login);
    // Zeroes the characters of this record's password field, keeping its length, and only after
    // Login2 has returned, since the login needs them. The caller's parameters are const here;
    // clearing those is left to the caller through ClearSecret.
    for (int i = 0; i < login.Password.GetLength(); ++i) login.Password.SetAt(i, u'\0');
}

void CZpSessionLink::LoginMsgSvr(int channel, std::int64_t key, const std::string& session, const std::string& account,
                                 const std::string& companyId, const std::string& env) {
    m_session.LoginMsgSvr(channel, key, session, account, companyId, env);
}

void CZpSessionLink::InitLoginInfo() { m_session.InitLoginInfo(); }
void CZpSessionLink::LogOut2(std::uint32_t userId, std::uint32_t companyId) { m_session.LogOut2(userId, companyId); }
void CZpSessionLink::KeepLive(std::uint32_t userId) { m_session.KeepLive(userId); }
void CZpSessionLink::Keepalive(int channel) { m_session.Keepalive(channel); }
void CZpSessionLink::GetServerTime(int flag) { m_session.GetServerTime(flag); }
void CZpSessionLink::GetOrderList(int flag, std::uint32_t a, std::uint32_t o) { m_session.GetOrderList(flag, a, o); }
void CZpSessionLink::GetPositionList(int flag, std::uint32_t a, std::uint32_t o) { m_session.GetPositionList(flag, a, o); }
void CZpSessionLink::GetDealTodayList(std::uint32_t a, std::uint32_t o) { m_session.GetDealTodayList(a, o); }
void CZpSessionLink::GetGroupSymbolList(int flag, std::uint32_t g, std::uint32_t o) { m_session.GetGroupSymbolList(flag, g, o); }
void CZpSessionLink::GetGroupTradeTimeList(int flag, std::uint32_t g, std::uint32_t o) {
    m_session.GetGroupTradeTimeList(flag, g, o);
}
void CZpSessionLink::GetMarginLevelList(int flag, std::uint32_t g, std::uint32_t o) { m_session.GetMarginLevelList(flag, g, o); }
void CZpSessionLink::GetMarginLevelBatchUpdateList(int flag, std::uint32_t s, std::uint32_t o) {
    m_session.GetMarginLevelBatchUpdateList(flag, s, o);
}

// The lists and counters are static members of the command classes, so this reset reaches beyond
// this one link. Both lists are cleared together, so the next request for either starts with no
// pages and offset 0.
void CZpSessionLink::ResetListPaging() {
    using Sym = kvz3::CGroupSymbolListAckCmd;
    using Tt = kvz3::CGroupTradeTimeListAckCmd;
    delete Sym::m_s_pList;
    // Without this the static pointer would still refer to the deleted list. When no list was
    // received it is already null, and the delete above does nothing.
    Sym::m_s_pList = nullptr;
    Sym::m_s_uOffset = Sym::m_s_uRevSize = Sym::m_s_uAllSize = 0;
    delete Tt::m_s_pList;
    Tt::m_s_pList = nullptr;
    Tt::m_s_uOffset = Tt::m_s_uRevSize = Tt::m_s_uAllSize = 0;
}

void CZpSessionLink::OnConnected(int channel) {
    if (m_pDlg) m_pDlg->OnConnected(channel);
}
void CZpSessionLink::OnConnectFailed(int channel) {
    if (m_pDlg) m_pDlg->OnConnectFailed(channel);
}
void CZpSessionLink::OnDisconnected(int channel) {
    if (m_pDlg) m_pDlg->OnDisconnected(channel);
}
void CZpSessionLink::OnPacketError(int code) {
    if (m_pDlg) m_pDlg->OnPacketError(code);
}
void CZpSessionLink::OnLoginResult(int channel, int result) {
    if (m_pDlg) m_pDlg->OnLoginResult(channel, result);
}
void CZpSessionLink::OnKeepAlive(int channel) {
    if (m_pDlg) m_pDlg->OnKeepAlive(channel);
}
void CZpSessionLink::OnCmdArrived() {
    if (m_pDlg) m_pDlg->OnCmdArrived();
}

// Copies the client's record into the controller's own type; the record is only read and is not
// freed here. An answer without a record is dropped.
void CZpSessionLink::OnLoginUser(int flag, int, LoginUserRecord* record) {
    if (!m_pDlg || !record) return;
    TradeLoginUserRecord copy;
    copy.userId = record->UserID;
    copy.result = record->Result;
    // The length is bounded by the field size because a full field may have no terminating zero: a
    // 4-byte field holding "ABCD" gives 4 characters and nothing past it is read.
    copy.name = CString(std::string(record->Name, strnlen(record->Name, sizeof record->Name)));
    copy.text = CString(std::string(record->Text, strnlen(record->Text, sizeof record->Text)));
    copy.user = record->User;
    copy.account = record->Account;
    m_pDlg->OnLoginUser(flag, copy);
}

// Ownership is taken before any check, so the buffer is released even when no controller is set.
// It is freed with delete[], so it must come from new char[], and it must end with a zero because
// the string is built up to the first one. A null buffer is ignored.
void CZpSessionLink::OnPushMessage(int kind, char* json) {
    std::unique_ptr<char[]> owned(json);  // ours from now on
    if (m_pDlg && owned) m_pDlg->OnPushMessage(kind, std::string(owned.get()));
}

// The client's answer is returned unchanged here and in the three requests below: false means
// nothing was sent, so the caller must not wait for an answer.
bool CZpSessionLink::PendOrder(int reserved, KVZ3_DATA_ORDER& order) { return m_session.PendOrder(reserved, order); }

bool CZpSessionLink::UpdateOrder(KVZ3_DATA_ORDER& order) { return m_session.UpdateOrder(order); }

bool CZpSessionLink::CancelOrder(std::uint32_t orderId, std::uint32_t userId, std::uint32_t seq, std::uint32_t groupId) {
    return m_session.CancelOrder(orderId, userId, seq, groupId);
}

bool CZpSessionLink::UpdatePosition(_st_Data2_Pos& pos, std::uint32_t seq) { return m_session.UpdatePosition(pos, seq); }
