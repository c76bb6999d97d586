/*
 * Turns the payload of an acknowledgement frame into a command object and back. Decoding goes in
 * two steps: the factory picks the concrete class from the 16-bit code, then that object's virtual
 * Decode reads its own fields from a reader over the payload. A command comes out only when its
 * fields fit and use up the payload exactly. Encoding runs the same virtual pair the other way and
 * needs no code lookup. No state is kept between calls.
 */
#include "outside/zpconnect/AckCmds.h"

#include <memory>

namespace kvz3 {

// The one place that ties a code to its class, so a code added to the enum stays undecodable until
// it has a case here. The object comes back with its sequence number set but its fields not yet
// read, and the caller owns it.
CAckCmd* CreateAckCmd(std::uint16_t code, std::uint32_t seq) {
    switch (code) {
        case CMD_KEEPALIVE_ACK: return new CKeepAliveAckCmd(seq);
        case CMD_SERVER_NOTIFY_SETTLEMENT: return new CServerNotifySettlementAckCmd(seq);
        case CMD_SERVER_GET_TIME: return new CServerGetTimeAckCmd(seq);
        case CMD_SYMBOL_ADD: return new CSymbolAddAckCmd(seq);
        case CMD_SYMBOL_UPDATE: return new CSymbolUpdateAckCmd(seq);
        case CMD_SYMBOL_DELETE: return new CSymbolDeleteAckCmd(seq);
        case CMD_GROUP_ADD: return new CGroupAddAckCmd(seq);
        case CMD_GROUP_UPDATE: return new CGroupUpdateAckCmd(seq);
        case CMD_GROUP_GET: return new CGroupGetAckCmd(seq);
        case CMD_GROUP_SYMBOL_LIST: return new CGroupSymbolListAckCmd(seq);
        case CMD_GROUP_TRADETIME_LIST: return new CGroupTradeTimeListAckCmd(seq);
        case CMD_GROUP_LIST_VERSION: return new CGroupListVersionAckCmd(seq);
        case CMD_SYMBOL_MARGIN_LEVEL_ADD: return new CSymbolMarginLevelAddAckCmd(seq);
        case CMD_SYMBOL_MARGIN_LEVEL_UPDATE: return new CSymbolMarginLevelUpdateAckCmd(seq);
        case CMD_SYMBOL_MARGIN_LEVEL_DELETE: return new CSymbolMarginLevelDeleteAckCmd(seq);
        case CMD_SYMBOL_MARGIN_LEVEL_LIST: return new CSymbolListMarginLevelAckCmd(seq);
        case CMD_SYMBOL_MARGIN_LEVEL_BATCH_UPDATE: return new CSymbolMarginLevelBatchUpdateAckCmd(seq);
        case CMD_USER_LOGOUT: return new CUserLogoutAckCmd(seq);
        case CMD_USER_LOGIN_INFO: return new CUserLoginInfoAckCmd(seq);
        case CMD_USER_ACCOUNT_LIST: return new CUserAccountListAckCmd(seq);
        case CMD_USER_LOGOUT2: return new CUserLogout2AckCmd(seq);
        case CMD_USER_FORCE_LOGOUT: return new CUserForceLogoutAckCmd(seq);
        case CMD_ACCOUNT_UPDATE: return new CAccountUpdateAckCmd(seq);
        case CMD_ACCOUNT_GET: return new CAccountGetAckCmd(seq);
        case CMD_ORDER_ADD: return new CPendOrderAckCmd(seq);
        case CMD_ORDER_UPDATE: return new COrdersUpdateAckCmd(seq);
        case CMD_ORDER_DELETE: return new COrderDeleteAckCmd(seq);
        case CMD_ORDER_LIST: return new COrderListAckCmd(seq);
        case CMD_ORDER_CANCEL: return new COrderCancelAckCmd(seq);
        case CMD_DEAL_ADD: return new CDealAddAckCmd(seq);
        case CMD_DEAL_UPDATE: return new CDealUpdateAckCmd(seq);
        case CMD_DEAL_TODAY_LIST: return new CDealTodayListAckCmd(seq);
        case CMD_POSITION_ADD: return new CPosAddAckCmd(seq);
        case CMD_POSITION_UPDATE: return new CPosUpdateAckCmd(seq);
        case CMD_POSITION_LIST: return new CPosListAckCmd(seq);
        case CMD_POSITION_HISTORY_LIST: return new CPosHistoryListAckCmd(seq);
        case CMD_HOLIDAY_ADD: return new CHolidayAddAckCmd(seq);
        case CMD_HOLIDAY_UPDATE: return new CHolidayUpdateAckCmd(seq);
        case CMD_HOLIDAY_GET: return new CHolidayGetAckCmd(seq);
        case CMD_HOLIDAY_LIST: return new CHolidayListAckCmd(seq);
        case CMD_TRADETIME_ADD: return new CTradeTimeAddAckCmd(seq);
        case CMD_TRADETIME_UPDATE: return new CTradeTimeUpdateAckCmd(seq);
        case CMD_TRADETIME_DELETE: return new CTradeTimeDeleteAckCmd(seq);
        case CMD_TRADETIME_GET: return new CTradeTimeGetAckCmd(seq);
        case CMD_TRADETIME_LIST: return new CTradeTimeListAckCmd(seq);
        case CMD_COMPANY_GET: return new CCompanyGetAckCmd(seq);
        case CMD_SIMPLE_RESPONSE: return new CSimpleResponseAckCmd(seq);
        // 0x1203, for instance, has no case and ends here; DecodeAckCmd turns the null into an
        // error.
        default: return nullptr;
    }
}

// Returns a command the caller must delete, or null with the reason in error. On success error is
// left as it was, so test the pointer, not the text.
CAckCmd* DecodeAckCmd(std::uint16_t code, std::uint32_t seq, const std::uint8_t* p, std::size_t n,
                      std::string& error) {
    // Held by a smart pointer so that each early return below frees the half-read command.
    std::unique_ptr<CAckCmd> cmd(CreateAckCmd(code, seq));
    if (!cmd) {
        error = "unknown command code";
        return nullptr;
    }
    zpconnect::CZpReader r(p, n);
    // Both are asked, since a Decode may return true while the reader has recorded a failure.
    if (!cmd->Decode(r) || !r.Ok()) {
        error = "command does not fit its frame";
        return nullptr;
    }
    // A command without fields, using the base Decode, reads nothing and returns true, so a 4-byte
    // payload for it is refused only here.
    if (!r.Done()) {
        error = "bytes left over after the command";
        return nullptr;
    }
    return cmd.release();
}

// Yields the command's fields alone: neither code nor sequence number is passed to the writer
// here, so the caller supplies the frame header.
std::vector<std::uint8_t> EncodeAckCmd(const CAckCmd& cmd) {
    zpconnect::CZpWriter w;
    cmd.Encode(w);
    // The writer ends with this call, so its bytes can be given up.
    return std::move(w.Bytes());
}

}  // namespace kvz3
