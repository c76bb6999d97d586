// The gateway protocol over TCP (optionally TLS). A frame is a 12-byte header {uint32 payload
// length, uint16 code, uint16 flags (0), uint32 sequence} and its payload (ZpWire byte form); the
// framing is the market feed's. The client sends the requests below; the gateway answers with the
// acknowledgement commands of AckCmds.h under their codes, carrying the request's sequence, plus
// the few session frames listed here.
#pragma once

#include <cstdint>
#include <string>

#include "outside/zpconnect/ZpWire.h"

namespace zpconnect {

enum RequestCode : std::uint16_t {
    REQ_KEEPALIVE = 0x1009,            // KeepAliveRequest; channel 0 answer CMD_KEEPALIVE_ACK
    REQ_SERVER_TIME = 0x100D,          // no payload
    REQ_GROUP_SYMBOL_LIST = 0x1208,    // ListRequest (group id)
    REQ_GROUP_TRADETIME_LIST = 0x120C, // ListRequest (group id)
    REQ_MARGIN_LEVEL_LIST = 0x1224,    // ListRequest (group id)
    REQ_LOGIN_INFO = 0x1309,           // no payload
    REQ_LOGIN2 = 0x1314,               // KVZ3_USERLOGIN
    REQ_LOGOUT2 = 0x1315,              // LogoutRequest, no answer
    REQ_PEND_ORDER = 0x1701,           // KVZ3_DATA_ORDER
    REQ_UPDATE_ORDER = 0x1702,         // KVZ3_DATA_ORDER
    REQ_ORDER_LIST = 0x1705,           // ListRequest (account id)
    REQ_CANCEL_ORDER = 0x1709,         // CancelRequest
    REQ_DEAL_TODAY_LIST = 0x1807,      // ListRequest (account id)
    REQ_UPDATE_POSITION = 0x1902,      // _st_Data2_Pos
    REQ_POSITION_LIST = 0x1905,        // ListRequest (account id)
    REQ_MSG_LOGIN = 0x2101,            // MsgLoginRequest (channel 1)
    REQ_MARGIN_LEVEL_BATCH = 0x3207,   // ListRequest (symbol id)
};

enum SessionFrame : std::uint16_t {
    ANS_LOGIN_USER = 0x1314,    // LoginUserRecord, the answer to REQ_LOGIN2
    ANS_MSG_LOGIN = 0x2101,     // MsgLoginAnswer, channel 1
    ANS_PUSH_MESSAGE = 0x2102,  // PushMessage, channel 1
    ANS_KEEPALIVE = 0x1009,     // channel 1 keep-alive answer, no payload
};

struct ListRequest {
    std::uint32_t Reserved = 0;
    std::uint32_t ID = 0;       // account, group or symbol id
    std::uint32_t Offset = 0;
};

struct KeepAliveRequest {
    std::uint32_t LoginID = 0;
};

struct CancelRequest {
    std::uint32_t OrderID = 0;
    std::uint32_t UserID = 0;
    std::uint32_t GroupID = 0;
};

struct LogoutRequest {
    std::uint32_t UserID = 0;
    std::uint32_t CompanyID = 0;
};

struct MsgLoginRequest {
    std::int64_t Value = 0;
    std::string Session;
    std::string Account;
    std::string Company;
    std::string Environment;
};

struct MsgLoginAnswer {
    std::uint32_t Result = 0;   // 0 success
};

struct PushMessage {
    std::uint32_t Kind = 0;
    std::string Json;           // UTF-8
};

template <class Io> void ZpFields(Io& io, ListRequest& r) { io(r.Reserved), io(r.ID), io(r.Offset); }
template <class Io> void ZpFields(Io& io, KeepAliveRequest& r) { io(r.LoginID); }
template <class Io> void ZpFields(Io& io, CancelRequest& r) { io(r.OrderID), io(r.UserID), io(r.GroupID); }
template <class Io> void ZpFields(Io& io, LogoutRequest& r) { io(r.UserID), io(r.CompanyID); }
template <class Io> void ZpFields(Io& io, MsgLoginRequest& r) {
    io(r.Value), io(r.Session), io(r.Account), io(r.Company), io(r.Environment);
}
template <class Io> void ZpFields(Io& io, MsgLoginAnswer& r) { io(r.Result); }
template <class Io> void ZpFields(Io& io, PushMessage& r) { io(r.Kind), io(r.Json); }

// Where the gateway client writes its log lines (level 1 error .. 5 detail); stderr by default.
using LogSink = void (*)(int level, const char* text);
void SetLogSink(LogSink sink);
void Log(int level, const std::string& text);

}  // namespace zpconnect
