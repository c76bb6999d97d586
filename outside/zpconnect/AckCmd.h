// Acknowledgement commands the gateway session client decodes on its thread and queues in the
// trade store. Every command carries its 16-bit code and the client sequence number of the
// request that caused it (0 for commands the server sends on its own).
#pragma once

#include <cstdint>

namespace zpconnect {
class CZpReader;
class CZpWriter;
}  // namespace zpconnect

namespace kvz3 {

enum AckCmdCode : std::uint16_t {
    CMD_KEEPALIVE_ACK = 0x1009,
    CMD_SERVER_NOTIFY_SETTLEMENT = 0x100C,
    CMD_SERVER_GET_TIME = 0x100D,
    CMD_SYMBOL_ADD = 0x1101,
    CMD_SYMBOL_UPDATE = 0x1102,
    CMD_SYMBOL_DELETE = 0x1103,
    CMD_GROUP_ADD = 0x1201,
    CMD_GROUP_UPDATE = 0x1202,
    CMD_GROUP_GET = 0x1204,
    CMD_GROUP_SYMBOL_LIST = 0x1208,
    CMD_GROUP_TRADETIME_LIST = 0x120C,
    CMD_GROUP_LIST_VERSION = 0x1218,
    CMD_SYMBOL_MARGIN_LEVEL_ADD = 0x1220,
    CMD_SYMBOL_MARGIN_LEVEL_UPDATE = 0x1221,
    CMD_SYMBOL_MARGIN_LEVEL_DELETE = 0x1222,
    CMD_SYMBOL_MARGIN_LEVEL_LIST = 0x1224,
    CMD_SYMBOL_MARGIN_LEVEL_BATCH_UPDATE = 0x3207,
    CMD_USER_LOGOUT = 0x1308,
    CMD_USER_LOGIN_INFO = 0x1309,
    CMD_USER_ACCOUNT_LIST = 0x130A,
    CMD_USER_LOGOUT2 = 0x1315,
    CMD_USER_FORCE_LOGOUT = 0x1316,
    CMD_ACCOUNT_UPDATE = 0x1402,
    CMD_ACCOUNT_GET = 0x1404,
    CMD_ORDER_ADD = 0x1701,
    CMD_ORDER_UPDATE = 0x1702,
    CMD_ORDER_DELETE = 0x1703,
    CMD_ORDER_LIST = 0x1705,
    CMD_ORDER_CANCEL = 0x1709,
    CMD_DEAL_ADD = 0x1801,
    CMD_DEAL_UPDATE = 0x1802,
    CMD_DEAL_TODAY_LIST = 0x1807,
    CMD_POSITION_ADD = 0x1901,
    CMD_POSITION_UPDATE = 0x1902,
    CMD_POSITION_LIST = 0x1905,
    CMD_POSITION_HISTORY_LIST = 0x1906,
    CMD_HOLIDAY_ADD = 0x1C01,
    CMD_HOLIDAY_UPDATE = 0x1C02,
    CMD_HOLIDAY_GET = 0x1C04,
    CMD_HOLIDAY_LIST = 0x1C05,
    CMD_TRADETIME_ADD = 0x1E01,
    CMD_TRADETIME_UPDATE = 0x1E02,
    CMD_TRADETIME_DELETE = 0x1E03,
    CMD_TRADETIME_GET = 0x1E04,
    CMD_TRADETIME_LIST = 0x1E05,
    CMD_COMPANY_GET = 0x2304,
    CMD_SIMPLE_RESPONSE = 0x4001,
};

// Base of every acknowledgement command. Whoever pops a command owns it and deletes it.
class CAckCmd {
public:
    CAckCmd() = default;
    CAckCmd(std::uint16_t code, std::uint32_t seq) : m_uCmd(code), m_uSeq(seq) {}
    CAckCmd(const CAckCmd&) = delete;
    CAckCmd& operator=(const CAckCmd&) = delete;
    virtual ~CAckCmd() = default;

    std::uint16_t GetCmdCode() const { return m_uCmd; }
    std::uint32_t GetSeq() const { return m_uSeq; }
    void SetSeq(std::uint32_t seq) { m_uSeq = seq; }

    // The command's own fields after the frame header. Decode fails on anything that does not
    // fit; a command without fields has nothing to write or read.
    virtual void Encode(zpconnect::CZpWriter&) const {}
    virtual bool Decode(zpconnect::CZpReader&) { return true; }

protected:
    std::uint16_t m_uCmd = 0;
    std::uint32_t m_uSeq = 0;
};

}  // namespace kvz3
