// The acknowledgement commands of the trading gateway, one class per code. The session client
// decodes them on its network thread and queues them in the trade store; the program pops them on
// its interface thread, reads them through the members and accessors below and deletes them.
// The broker builds the same classes and encodes them, so both sides share one byte form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <type_traits>
#include <vector>

#include "outside/zpconnect/AckCmd.h"
#include "outside/zpconnect/ZpRecords.h"
#include "outside/zpconnect/ZpWire.h"

// Encode and Decode of a command class from its Fields template.
#define KVZ3_ACK_CODEC()                                                                     \
    void Encode(zpconnect::CZpWriter& w) const override {                                    \
        const_cast<std::remove_cvref_t<decltype(*this)>&>(*this).Fields(w);                  \
    }                                                                                        \
    bool Decode(zpconnect::CZpReader& r) override {                                          \
        Fields(r);                                                                           \
        return r.Ok();                                                                       \
    }

namespace kvz3 {

// A command that carries one record.
template <std::uint16_t Code, class Rec>
class CRecordAckCmd : public CAckCmd {
public:
    explicit CRecordAckCmd(std::uint32_t seq = 0) : CAckCmd(Code, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_Info); }
    KVZ3_ACK_CODEC()

    Rec m_Info{};
};

// A command that carries a whole list at once.
template <std::uint16_t Code, class Rec>
class CListAckCmd : public CAckCmd {
public:
    explicit CListAckCmd(std::uint32_t seq = 0) : CAckCmd(Code, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_List); }
    KVZ3_ACK_CODEC()

    // False when the list is empty.
    bool GetList(std::list<Rec>& out) const {
        out = m_List;
        return !m_List.empty();
    }

    std::list<Rec> m_List;
};

// One page of a list the program asks page by page. m_uStart is the offset the page was asked
// from, m_uOffset the offset of the next page, m_uAllSize the total of the whole list.
template <std::uint16_t Code, class Rec>
class CPagedAckCmd : public CAckCmd {
public:
    explicit CPagedAckCmd(std::uint32_t seq = 0) : CAckCmd(Code, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uStart), io(m_uFinish), io(m_uOffset), io(m_uAllSize), io(m_List); }
    KVZ3_ACK_CODEC()

    bool GetList(std::list<Rec>& out) const {
        out = m_List;
        return true;
    }
    std::uint32_t IsFinish() const { return m_uFinish; }
    std::uint32_t GetOffset() const { return m_uOffset; }

    std::uint32_t m_uStart = 0;
    std::uint32_t m_uFinish = 0;   // non-zero on the last page
    std::uint32_t m_uOffset = 0;   // offset of the next page
    std::uint32_t m_uAllSize = 0;  // records of the whole list
    std::list<Rec> m_List;
};

// The two group lists the program caches. Pages are collected in a class-wide buffer, in the
// program's thread: Depack appends a page, DecodeEx reads a buffer saved earlier. The buffer is
// {uint32 records, uint32 total, uint32 next offset} followed by the records; the program frees
// it with delete and zeroes the counters at each login.
template <std::uint16_t Code, class Rec, class Tag>
class CGroupListAckCmd : public CPagedAckCmd<Code, Rec> {
    using Base = CPagedAckCmd<Code, Rec>;

public:
    static constexpr std::size_t kBufferHeader = 12;

    explicit CGroupListAckCmd(std::uint32_t seq = 0) : Base(seq) {}

    // Adds this page to the class-wide buffer. False for a page that does not continue the
    // records received so far (a repeated or stray page), which is then left out.
    bool Depack() {
        if (this->m_uStart != m_s_uRevSize) return false;
        if (!m_s_pList) m_s_pList = new std::vector<std::uint8_t>(kBufferHeader, 0);
        if (m_s_pList->size() < kBufferHeader) m_s_pList->assign(kBufferHeader, 0);
        zpconnect::CZpWriter w;
        for (const Rec& r : this->m_List) w(r);
        m_s_pList->insert(m_s_pList->end(), w.Bytes().begin(), w.Bytes().end());
        m_s_uRevSize += static_cast<std::uint32_t>(this->m_List.size());
        m_s_uAllSize = this->m_uAllSize;
        m_s_uOffset = this->m_uOffset;
        WriteHeader(*m_s_pList);
        return true;
    }

    // Reads a whole buffer (as Depack left it) into this command's list and makes it the class's
    // collected list. False, with nothing changed, when the buffer does not check out.
    bool DecodeEx(const std::uint8_t* p, std::size_t n) {
        if (!p || n < kBufferHeader) return false;
        zpconnect::CZpReader r(p, n);
        std::uint32_t count = 0, total = 0, next = 0;
        r.GetInt(count), r.GetInt(total), r.GetInt(next);
        if (count > zpconnect::kMaxListItems || count > r.Left()) return false;
        std::list<Rec> list;
        for (std::uint32_t i = 0; i < count && r.Ok(); ++i) r(list.emplace_back());
        if (!r.Done()) return false;
        this->m_List = std::move(list);
        this->m_uStart = 0;
        this->m_uAllSize = total;
        this->m_uOffset = next;
        this->m_uFinish = count == total ? 1 : 0;
        // The buffer may be the class's own: copy before letting the old one go.
        auto* copy = new std::vector<std::uint8_t>(p, p + n);
        delete m_s_pList;
        m_s_pList = copy;
        m_s_uRevSize = count;
        m_s_uAllSize = total;
        m_s_uOffset = next;
        return true;
    }
    bool DecodeEx(const std::vector<std::uint8_t>& buffer) { return DecodeEx(buffer.data(), buffer.size()); }

    static inline std::vector<std::uint8_t>* m_s_pList = nullptr;  // the list received so far
    static inline std::uint32_t m_s_uOffset = 0;   // offset of the next page
    static inline std::uint32_t m_s_uRevSize = 0;  // records received so far
    static inline std::uint32_t m_s_uAllSize = 0;  // total of the list

private:
    static void WriteHeader(std::vector<std::uint8_t>& b) {
        const std::uint32_t v[3] = {m_s_uRevSize, m_s_uAllSize, m_s_uOffset};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) b[std::size_t(i * 4 + k)] = static_cast<std::uint8_t>(v[i] >> (8 * k));
    }
};

class CKeepAliveAckCmd : public CAckCmd {
public:
    explicit CKeepAliveAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_KEEPALIVE_ACK, seq) {}
};

class CServerNotifySettlementAckCmd : public CAckCmd {
public:
    explicit CServerNotifySettlementAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_SERVER_NOTIFY_SETTLEMENT, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uID), io(m_uWeekend), io(m_nTime); }
    KVZ3_ACK_CODEC()

    std::uint32_t m_uID = 0;       // notice id
    std::uint32_t m_uWeekend = 0;  // non-zero: weekend settlement
    std::int64_t m_nTime = 0;      // settlement time, seconds
};

class CServerGetTimeAckCmd : public CAckCmd {
public:
    explicit CServerGetTimeAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_SERVER_GET_TIME, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_nTime); }
    KVZ3_ACK_CODEC()

    std::int64_t m_nTime = 0;      // trade-server time, seconds
};

class CSymbolAddAckCmd : public CRecordAckCmd<CMD_SYMBOL_ADD, KVZ3_DATA_SYMBOL> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetSymbolInfo(KVZ3_DATA_SYMBOL& out) const { return out = m_Info, true; }
};

class CSymbolUpdateAckCmd : public CRecordAckCmd<CMD_SYMBOL_UPDATE, KVZ3_DATA_SYMBOL> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetSymbolInfo(KVZ3_DATA_SYMBOL& out) const { return out = m_Info, true; }
};

class CSymbolDeleteAckCmd : public CAckCmd {
public:
    explicit CSymbolDeleteAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_SYMBOL_DELETE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uSymbolID); }
    KVZ3_ACK_CODEC()

    std::uint32_t m_uSymbolID = 0;
};

class CGroupAddAckCmd : public CRecordAckCmd<CMD_GROUP_ADD, KVZ3_GROUP_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetGroupInfo(KVZ3_GROUP_INFO& out) const { return out = m_Info, true; }
};

class CGroupUpdateAckCmd : public CRecordAckCmd<CMD_GROUP_UPDATE, KVZ3_GROUP_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetGroupInfo(KVZ3_GROUP_INFO& out) const { return out = m_Info, true; }
};

class CGroupGetAckCmd : public CRecordAckCmd<CMD_GROUP_GET, KVZ3_GROUP_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_GROUP_INFO& out) const { return out = m_Info, true; }
};

struct GroupSymbolListTag;
struct GroupTradeTimeListTag;

class CGroupSymbolListAckCmd
    : public CGroupListAckCmd<CMD_GROUP_SYMBOL_LIST, KVZ3_DATA_SYMBOL, GroupSymbolListTag> {
public:
    using CGroupListAckCmd::CGroupListAckCmd;
};

class CGroupTradeTimeListAckCmd
    : public CGroupListAckCmd<CMD_GROUP_TRADETIME_LIST, KVZ3_TRADETIME_INFO, GroupTradeTimeListTag> {
public:
    using CGroupListAckCmd::CGroupListAckCmd;
};

class CGroupListVersionAckCmd : public CRecordAckCmd<CMD_GROUP_LIST_VERSION, KVZ3_GROUP_LIST_VERSION_ITEM> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetListVersionInfo(KVZ3_GROUP_LIST_VERSION_ITEM& out) const { return out = m_Info, true; }
};

class CSymbolMarginLevelAddAckCmd : public CRecordAckCmd<CMD_SYMBOL_MARGIN_LEVEL_ADD, KVZ3_SYMBOL_MARGIN_LEVEL> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetSymbolMarginLevel(KVZ3_SYMBOL_MARGIN_LEVEL& out) const { return out = m_Info, true; }
};

class CSymbolMarginLevelUpdateAckCmd : public CAckCmd {
public:
    explicit CSymbolMarginLevelUpdateAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_SYMBOL_MARGIN_LEVEL_UPDATE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uID), io(m_Info); }
    KVZ3_ACK_CODEC()
    bool GetSymbolMarginLevel(unsigned& id, KVZ3_SYMBOL_MARGIN_LEVEL& out) const {
        id = m_uID;
        out = m_Info;
        return true;
    }

    std::uint32_t m_uID = 0;
    KVZ3_SYMBOL_MARGIN_LEVEL m_Info;
};

class CSymbolMarginLevelDeleteAckCmd : public CAckCmd {
public:
    explicit CSymbolMarginLevelDeleteAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_SYMBOL_MARGIN_LEVEL_DELETE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uID); }
    KVZ3_ACK_CODEC()
    std::uint32_t GetDeleteID() const { return m_uID; }

    std::uint32_t m_uID = 0;
};

class CSymbolListMarginLevelAckCmd : public CPagedAckCmd<CMD_SYMBOL_MARGIN_LEVEL_LIST, KVZ3_SYMBOL_MARGIN_LEVEL> {
public:
    using CPagedAckCmd::CPagedAckCmd;
};

class CSymbolMarginLevelBatchUpdateAckCmd : public CAckCmd {
public:
    explicit CSymbolMarginLevelBatchUpdateAckCmd(std::uint32_t seq = 0)
        : CAckCmd(CMD_SYMBOL_MARGIN_LEVEL_BATCH_UPDATE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uSymbolID), io(m_uStart), io(m_uFinish), io(m_uOffset), io(m_uAllSize), io(m_List); }
    KVZ3_ACK_CODEC()

    bool GetList(std::list<KVZ3_SYMBOL_MARGIN_LEVEL>& out) const {
        out = m_List;
        return true;
    }
    std::uint32_t IsFinish() const { return m_uFinish; }
    std::uint32_t GetOffset() const { return m_uOffset; }
    std::uint32_t GetUpdateSymbolId() const { return m_uSymbolID; }

    std::uint32_t m_uSymbolID = 0;
    std::uint32_t m_uStart = 0;
    std::uint32_t m_uFinish = 0;
    std::uint32_t m_uOffset = 0;
    std::uint32_t m_uAllSize = 0;
    std::list<KVZ3_SYMBOL_MARGIN_LEVEL> m_List;
};

// Log-out answers: result code and the server's comment.
template <std::uint16_t Code>
class CLogoutAckCmdT : public CAckCmd {
public:
    explicit CLogoutAckCmdT(std::uint32_t seq = 0) : CAckCmd(Code, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uRet), io(m_strComment); }
    KVZ3_ACK_CODEC()
    CString GetComment() const { return m_strComment; }

    std::uint8_t m_uRet = 0;
    CString m_strComment;
};

class CUserLogoutAckCmd : public CLogoutAckCmdT<CMD_USER_LOGOUT> {
public:
    using CLogoutAckCmdT::CLogoutAckCmdT;
};

class CUserLogout2AckCmd : public CLogoutAckCmdT<CMD_USER_LOGOUT2> {
public:
    using CLogoutAckCmdT::CLogoutAckCmdT;
};

class CUserLoginInfoAckCmd : public CRecordAckCmd<CMD_USER_LOGIN_INFO, KVZ3_USERLOGININFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_USERLOGININFO& out) const { return out = m_Info, true; }
};

class CUserAccountListAckCmd : public CListAckCmd<CMD_USER_ACCOUNT_LIST, KVZ3_ACCOUNT_INFO> {
public:
    using CListAckCmd::CListAckCmd;
};

class CUserForceLogoutAckCmd : public CAckCmd {
public:
    explicit CUserForceLogoutAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_USER_FORCE_LOGOUT, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uUserID), io(m_uReason); }
    KVZ3_ACK_CODEC()

    std::uint32_t m_uUserID = 0;
    std::uint32_t m_uReason = 0;   // 1, 2 not authorised; 3 password changed; else used elsewhere
};

class CAccountUpdateAckCmd : public CRecordAckCmd<CMD_ACCOUNT_UPDATE, KVZ3_ACCOUNT_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_ACCOUNT_INFO& out) const { return out = m_Info, true; }
};

class CAccountGetAckCmd : public CRecordAckCmd<CMD_ACCOUNT_GET, KVZ3_ACCOUNT_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_ACCOUNT_INFO& out) const { return out = m_Info, true; }
};

class CPendOrderAckCmd : public CRecordAckCmd<CMD_ORDER_ADD, KVZ3_DATA_ORDER> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetOrderInfo(KVZ3_DATA_ORDER& out) const { return out = m_Info, true; }
};

class COrdersUpdateAckCmd : public CRecordAckCmd<CMD_ORDER_UPDATE, KVZ3_DATA_ORDER> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetOrderInfo(KVZ3_DATA_ORDER& out) const { return out = m_Info, true; }
};

class COrderDeleteAckCmd : public CAckCmd {
public:
    explicit COrderDeleteAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_ORDER_DELETE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uID), io(m_uAccountID); }
    KVZ3_ACK_CODEC()
    std::uint32_t GetID() const { return m_uID; }
    std::uint32_t GetAccountID() const { return m_uAccountID; }

    std::uint32_t m_uID = 0;
    std::uint32_t m_uAccountID = 0;
};

class COrderListAckCmd : public CPagedAckCmd<CMD_ORDER_LIST, KVZ3_DATA_ORDER> {
public:
    using CPagedAckCmd::CPagedAckCmd;
};

// A cancelled order. The message id is the sequence number of the cancel request, 0 when the
// server cancelled the order on its own.
class COrderCancelAckCmd : public CAckCmd {
public:
    explicit COrderCancelAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_ORDER_CANCEL, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uID), io(m_uAccountID), io(m_uRet), io(m_Order); }
    KVZ3_ACK_CODEC()
    const KVZ3_DATA_ORDER& GetOrder() const { return m_Order; }
    std::uint32_t GetMsgID() const { return m_uSeq; }
    std::uint32_t GetRet() const { return m_uRet; }
    std::uint32_t GetAccountID() const { return m_uAccountID; }
    std::uint32_t GetID() const { return m_uID; }

    std::uint32_t m_uID = 0;
    std::uint32_t m_uAccountID = 0;
    std::uint32_t m_uRet = 0;
    KVZ3_DATA_ORDER m_Order;
};

class CDealAddAckCmd : public CRecordAckCmd<CMD_DEAL_ADD, KVZ3_DATA_DEAL> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetDealInfo(KVZ3_DATA_DEAL& out) const { return out = m_Info, true; }
};

class CDealUpdateAckCmd : public CRecordAckCmd<CMD_DEAL_UPDATE, KVZ3_DATA_DEAL> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_DATA_DEAL& out) const { return out = m_Info, true; }
};

class CDealTodayListAckCmd : public CAckCmd {
public:
    explicit CDealTodayListAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_DEAL_TODAY_LIST, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uStart), io(m_uFinish), io(m_uOffset), io(m_uAllSize), io(m_Page); }
    KVZ3_ACK_CODEC()
    bool GetList(KVZ3_DATA_DEALTODAYLIST& out) const { return out = m_Page, true; }
    std::uint32_t IsFinish() const { return m_uFinish; }
    std::uint32_t GetOffset() const { return m_uOffset; }

    std::uint32_t m_uStart = 0;
    std::uint32_t m_uFinish = 0;
    std::uint32_t m_uOffset = 0;
    std::uint32_t m_uAllSize = 0;
    KVZ3_DATA_DEALTODAYLIST m_Page;
};

class CPosAddAckCmd : public CRecordAckCmd<CMD_POSITION_ADD, _st_Data2_Pos> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetPosInfo(_st_Data2_Pos& out) const { return out = m_Info, true; }
};

class CPosUpdateAckCmd : public CRecordAckCmd<CMD_POSITION_UPDATE, _st_Data2_Pos> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetPosInfo(_st_Data2_Pos& out) const { return out = m_Info, true; }
};

class CPosListAckCmd : public CPagedAckCmd<CMD_POSITION_LIST, _st_Data2_Pos> {
public:
    using CPagedAckCmd::CPagedAckCmd;
    bool GetPosList(std::list<_st_Data2_Pos>& out) const { return GetList(out); }
};

class CPosHistoryListAckCmd : public CRecordAckCmd<CMD_POSITION_HISTORY_LIST, KVZ3_DATA_POSHISTORYLIST> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetList(KVZ3_DATA_POSHISTORYLIST& out) const { return out = m_Info, true; }
};

class CHolidayAddAckCmd : public CRecordAckCmd<CMD_HOLIDAY_ADD, KVZ3_HOLIDAY_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_HOLIDAY_INFO& out) const { return out = m_Info, true; }
};

class CHolidayUpdateAckCmd : public CRecordAckCmd<CMD_HOLIDAY_UPDATE, KVZ3_HOLIDAY_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_HOLIDAY_INFO& out) const { return out = m_Info, true; }
};

class CHolidayGetAckCmd : public CRecordAckCmd<CMD_HOLIDAY_GET, KVZ3_HOLIDAY_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_HOLIDAY_INFO& out) const { return out = m_Info, true; }
};

class CHolidayListAckCmd : public CListAckCmd<CMD_HOLIDAY_LIST, KVZ3_HOLIDAY_INFO> {
public:
    using CListAckCmd::CListAckCmd;
};

class CTradeTimeAddAckCmd : public CRecordAckCmd<CMD_TRADETIME_ADD, KVZ3_TRADETIME_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_TRADETIME_INFO& out) const { return out = m_Info, true; }
};

class CTradeTimeUpdateAckCmd : public CRecordAckCmd<CMD_TRADETIME_UPDATE, KVZ3_TRADETIME_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_TRADETIME_INFO& out) const { return out = m_Info, true; }
};

class CTradeTimeDeleteAckCmd : public CAckCmd {
public:
    explicit CTradeTimeDeleteAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_TRADETIME_DELETE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uID); }
    KVZ3_ACK_CODEC()

    std::uint32_t m_uID = 0;       // trade-time record id
};

class CTradeTimeGetAckCmd : public CRecordAckCmd<CMD_TRADETIME_GET, KVZ3_TRADETIME_INFO> {
public:
    using CRecordAckCmd::CRecordAckCmd;
    bool GetInfo(KVZ3_TRADETIME_INFO& out) const { return out = m_Info, true; }
};

class CTradeTimeListAckCmd : public CListAckCmd<CMD_TRADETIME_LIST, KVZ3_TRADETIME_INFO> {
public:
    using CListAckCmd::CListAckCmd;
};

class CCompanyGetAckCmd : public CAckCmd {
public:
    explicit CCompanyGetAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_COMPANY_GET, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_uCompanyID), io(m_strName); }
    KVZ3_ACK_CODEC()

    std::uint32_t m_uCompanyID = 0;
    CString m_strName;
};

// The gateway's short answer: a refusal of a request or the result of a few others. MsgID is the
// request's sequence number.
class CSimpleResponseAckCmd : public CAckCmd {
public:
    explicit CSimpleResponseAckCmd(std::uint32_t seq = 0) : CAckCmd(CMD_SIMPLE_RESPONSE, seq) {}
    template <class Io>
    void Fields(Io& io) { io(m_Response); }
    KVZ3_ACK_CODEC()
    const KVZ3_SIMRESPONSE& GetResponse() const { return m_Response; }

    KVZ3_SIMRESPONSE m_Response;
};

// A new, empty command of the class of a code; null for a code the gateway does not send.
CAckCmd* CreateAckCmd(std::uint16_t code, std::uint32_t seq);

// Decodes a command from its frame. Null, with the reason, when the code is unknown or the bytes
// do not make exactly one command of that code.
CAckCmd* DecodeAckCmd(std::uint16_t code, std::uint32_t seq, const std::uint8_t* p, std::size_t n,
                      std::string& error);

// The bytes of a command, for the gateway side.
std::vector<std::uint8_t> EncodeAckCmd(const CAckCmd& cmd);

}  // namespace kvz3
