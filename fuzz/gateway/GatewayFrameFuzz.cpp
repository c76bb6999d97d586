// Feeds arbitrary bytes to the gateway client's frame reader and command decoder (and to the
// broker's request decoders): whatever decodes must encode back to the same bytes, and a group
// list page must add to its class buffer and read back from it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "outside/tessfeed/FeedProtocol.h"
#include "outside/zpconnect/AckCmds.h"
#include "outside/zpconnect/ZpProtocol.h"

namespace {

template <class T>
void Request(const std::uint8_t* p, std::size_t n) {
    T r;
    if (zpconnect::ZpDecode(p, n, r) && zpconnect::ZpEncode(r) != std::vector<std::uint8_t>(p, p + n)) std::abort();
}

template <class Cmd>
void Group(kvz3::CAckCmd& c) {
    auto* page = dynamic_cast<Cmd*>(&c);
    if (!page) return;
    delete Cmd::m_s_pList;
    Cmd::m_s_pList = nullptr;
    Cmd::m_s_uOffset = Cmd::m_s_uRevSize = Cmd::m_s_uAllSize = 0;
    page->m_uStart = 0;
    if (!page->Depack()) std::abort();
    Cmd back(0);
    if (!back.DecodeEx(*Cmd::m_s_pList) || back.m_List.size() != page->m_List.size()) std::abort();
    delete Cmd::m_s_pList;
    Cmd::m_s_pList = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessfeed::FrameReader reader;
    reader.Feed(data, size);
    tessfeed::FrameHeader h{};
    std::vector<std::uint8_t> payload;
    std::string error;
    while (reader.Next(h, payload, error)) {
        const std::uint8_t* p = payload.data();
        const std::size_t n = payload.size();
        std::string why;
        std::unique_ptr<kvz3::CAckCmd> cmd(kvz3::DecodeAckCmd(h.command, h.requestId, p, n, why));
        if (cmd) {
            if (kvz3::EncodeAckCmd(*cmd) != payload) std::abort();
            Group<kvz3::CGroupSymbolListAckCmd>(*cmd);
            Group<kvz3::CGroupTradeTimeListAckCmd>(*cmd);
        }
        Request<LoginUserRecord>(p, n);
        Request<KVZ3_USERLOGIN>(p, n);
        Request<zpconnect::ListRequest>(p, n);
        Request<zpconnect::MsgLoginRequest>(p, n);
        Request<zpconnect::PushMessage>(p, n);
        Request<KVZ3_DATA_ORDER>(p, n);
        Request<_st_Data2_Pos>(p, n);
        // A saved group list is outside input too.
        kvz3::CGroupTradeTimeListAckCmd cached(0);
        if (cached.DecodeEx(p, n)) {
            delete kvz3::CGroupTradeTimeListAckCmd::m_s_pList;
            kvz3::CGroupTradeTimeListAckCmd::m_s_pList = nullptr;
        }
    }
    return 0;
}
