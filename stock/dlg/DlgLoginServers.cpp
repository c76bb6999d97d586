// Server lists and the start of the market-data client.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/IniValues.h"
#include "core/TraceLog.h"
#include "core/XmlDoc.h"
#include "data/DataInterface.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginHost.h"
#include "lang/TextRes.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

namespace {

// The first start of the market-data client in the process is direct; every later one is a
// restart on a worker thread.
int ToInt(const CString& text) { return std::atoi(platform::Utf16ToUtf8(text.view()).c_str()); }

// Returned by reference so that callers can clear it. StartDataSources and SwitchMarketServer
// share the one flag.
bool& FirstStart() {
    static bool first = true;
    return first;
}

}  // namespace

// Lays out one header followed by one fixed-size entry per server, in list order. Three servers
// take the header size plus three entry sizes; an empty list gives a header alone with a count of
// 0.
std::vector<std::uint8_t> CDlgLogin::BuildServerBlock(const std::vector<TestedServer>& servers, int demo,
                                                      bool logHosts) {
    const ServerBlockHeader header{2, demo ? 1 : 0, static_cast<std::int32_t>(servers.size())};
    std::vector<std::uint8_t> block(sizeof header + servers.size() * sizeof(ServerBlockEntry));
    std::memcpy(block.data(), &header, sizeof header);
    std::size_t off = sizeof header;
    for (const TestedServer& s : servers) {
        // Zeroing the entry supplies the end mark and clears the unused tail. A host of 1023
        // characters copies 2046 bytes, two per UTF-16 unit. An entry whose host is left empty is
        // still written, so the count in the header always matches the block.
        ServerBlockEntry e{};
        e.kind = s.type;
        e.port = s.port;
        if (logHosts) WriteLog(LOG_LEVEL_DETAIL, u"ip(%s) Length(%d).", s.host.GetString(), s.host.GetLength());
        // A host of 1024 characters or more would not fit with its end mark: it goes empty.
        if (s.host.GetLength() < 1024) {
            std::memcpy(e.address, s.host.GetString(), static_cast<std::size_t>(s.host.GetLength()) * 2);
            if (logHosts) WriteLog(LOG_LEVEL_DETAIL, u"OK ip(%s) port(%d).", s.host.GetString(), s.port);
        }
        std::memcpy(block.data() + off, &e, sizeof e);
        off += sizeof e;
    }
    return block;
}

void CDlgLogin::StartDataSources(const std::vector<std::uint8_t>& block) {
    CDataInterface* di = CDataInterface::GetInstance();
    WriteLog(LOG_LEVEL_EVENT, u"CDataInterface::Initialize start.");
    if (FirstStart()) {
        FirstStart() = false;
        di->Start(block);
    } else {
        di->Restart(block);
    }
    WriteLog(LOG_LEVEL_EVENT, u"CDataInterface::Initialize end.");
}

LRESULT CDlgLogin::OnServerReply(WPARAM wParam, LPARAM) {
    // 3 finishes the login, 2 says the market servers have been tested, and other values are
    // ignored.
    if (wParam == 3) {
        CompleteLogin();
        return 1;
    }
    if (wParam != 2) return 1;
    ILoginHost* host = ILoginHost::Get();
    const std::vector<TestedServer> servers = host->GetTestedServers();
    if (servers.empty()) {
        // One more test is allowed for each login, since OnLoginClick clears the flag. A second
        // empty result ends the attempt with a message and resets the login data.
        if (!m_bMarketTestRetry) {
            m_bMarketTestRetry = 1;
            host->TestQuoteServers(1, GetSafeHwnd());
            return 0;
        }
        SetTipText(LANG_TEXT(23520), 1);
        ShowLoginProgress(FALSE);
        WriteLog(LOG_LEVEL_DETAIL, u"ERR: test connect market server.");
        ResetLoginData();
        return 0;
    }
    // The same length limit as in BuildServerBlock, so a host that goes into the block empty is
    // not recorded here either.
    for (const TestedServer& s : servers)
        if (s.host.GetLength() < 1024) host->SetBlockHost(s.type, s.host);
    StartDataSources(BuildServerBlock(servers, CConfig::GetInstance()->m_bDemo ? 1 : 0, true));
    return 1;
}

void CDlgLogin::SwitchMarketServer(const CString& host, int port) {
    ILoginHost* h = ILoginHost::Get();
    if (!h->GetMainFrame()) return;
    std::vector<TestedServer> servers{{1, host, port}};
    // The chosen server stands first and the tested ones follow as alternatives, without a second
    // copy of it. Choosing B:2 from A:1 and B:2 gives B:2, A:1; the same host on another port is
    // kept.
    for (const TestedServer& s : h->GetTestedServers())
        if (s.host != host || s.port != port) servers.push_back(s);
    CDataInterface::GetInstance()->Restart(BuildServerBlock(servers, CConfig::GetInstance()->m_bDemo ? 1 : 0));
    // The client has been started by the restart above, so a later StartDataSources must not take
    // the first-start path.
    FirstStart() = false;
}

void CDlgLogin::SwitchTradeServer(const CString& host, int port) {
    CConfig* config = CConfig::GetInstance();
    config->m_strServerHost = host;
    // Only the low 16 bits are kept: 70000 would become 4464.
    config->m_wTradePort = static_cast<WORD>(port & 0xFFFF);
    config->m_nConnFlag5 = 1;  // a chosen trade server is to be used
    // Without a trade window the choice is just stored in the configuration.
    if (ILoginHost::Get()->HasTradeWindow()) ILoginHost::Get()->RestartTradeLogin();
}

// Returns 0 when both lists have servers, 1 for an unknown user, 2 for another refusal, 3 when
// there is no Result element or no trade server, and 4 when only market servers are lacking. Both
// lists are cleared first, but with 4 the trade list is filled, so callers should go by the
// result.
int CDlgLogin::ParseServerReply(const std::string& utf8, std::vector<TestedServer>& trade,
                                std::vector<TestedServer>& market) {
    trade.clear();
    market.clear();
    CXmlDoc doc;
    doc.m_strText = CXmlDoc::DecodeUtf8(utf8);
    doc.Parse();
    if (!doc.FindElement(u"Result")) return 3;
    const CString code = doc.GetAttribute(u"Code");
    if (code == u"AMS_NOT_FOUND_USER") return 1;
    if (code != u"AMS_OK") return 2;
    // The Server elements are children of Result, so the search has to step inside it first.
    doc.EnterElement();
    while (doc.FindElement(u"Server")) {
        TestedServer s;
        s.host = doc.GetAttribute(u"Ip");
        // Text that is not a number gives port 0. On the next line, a Type other than ZPGAMESVR
        // puts the server in the market list.
        s.port = ToInt(doc.GetAttribute(u"Port"));
        (doc.GetAttribute(u"Type") == u"ZPGAMESVR" ? trade : market).push_back(s);
    }
    if (trade.empty()) return 3;
    if (market.empty()) return 4;
    return 0;
}

// With write false this only judges the reply; with write true a good reply also replaces the
// account's server file. A bad reply returns before the file is touched, so an earlier list
// survives it.
int CDlgLogin::ParseServerList(const std::string& utf8, bool write) {
    std::vector<TestedServer> trade, market;
    const int result = ParseServerReply(utf8, trade, market);
    if (result != 0) return result;
    if (!write) return 0;
    const CString account = CConfig::GetInstance()->GetAccount();
    const CString file = CConfig::AccountServerIni(account);
    if (file.IsEmpty()) {
        // The account names a folder: one that would leave config/, or an environment's own
        // folder (its server file would be overwritten), is not written.
        WriteLog(LOG_LEVEL_WARNING, u"server list: account name not usable as a folder");
        return 0;
    }
    const CString dir = GetAppDir() + u"config/" + account + u"/";
    SHCreateDirectoryExW(nullptr, dir + u"real", nullptr);
    SHCreateDirectoryExW(nullptr, dir + u"demo", nullptr);
    // Writing a profile key leaves the other keys alone. Without the deletion, going from five
    // servers to two would leave host3 to host5 behind.
    DeleteFileW(file);
    auto put = [&](const CString& section, const CString& key, const CString& value) {
        WritePrivateProfileStringW(section, key, value, file);
    };
    CString v, k;
    v.Format(u"%d", static_cast<int>(trade.size()));
    put(u"ZPGAMESVR", u"count", v);
    for (std::size_t i = 0; i < trade.size(); ++i) {
        // Keys count from 1 while the vector counts from 0: trade[0] becomes host1 and port1. The
        // market section below does the same with IP1 and port1.
        k.Format(u"host%d", static_cast<int>(i + 1));
        put(u"ZPGAMESVR", k, trade[i].host);
        k.Format(u"port%d", static_cast<int>(i + 1));
        v.Format(u"%d", trade[i].port);
        put(u"ZPGAMESVR", k, v);
    }
    v.Format(u"%llu", static_cast<unsigned long long>(std::time(nullptr)));
    put(u"LastDownTime", u"Time", v);
    v.Format(u"%d", static_cast<int>(market.size()));
    put(u"stocksvr", u"count", v);
    for (std::size_t i = 0; i < market.size(); ++i) {
        k.Format(u"IP%d", static_cast<int>(i + 1));
        put(u"stocksvr", k, market[i].host);
        k.Format(u"port%d", static_cast<int>(i + 1));
        v.Format(u"%d", market[i].port);
        put(u"stocksvr", k, v);
    }
    return 0;
}

LRESULT CDlgLogin::OnServerListReply(UINT message, WPARAM text, LPARAM length) {
    // The message hands over a char array made with new[]; it is owned here from the first line,
    // so each way out frees it and the sender must not.
    std::unique_ptr<char[]> buffer(reinterpret_cast<char*>(text));
    const bool have = buffer && length > 0;
    // The text ends at the first zero or at the given length, whichever comes first, so the buffer
    // needs no end mark.
    const std::string utf8 = have ? std::string(buffer.get(), strnlen(buffer.get(), static_cast<std::size_t>(length)))
                                  : std::string();
    buffer.reset();
    ILoginHost* host = ILoginHost::Get();
    CConfig* config = CConfig::GetInstance();
    // CConfig's connection flags: [0] a backup trade-server list is available, [1] it is in use,
    // [2] the account has its own server list.
    switch (message) {
    case WM_SERVERLIST_TRADE:
        // The backup list is only checked here, not saved; the two flags tell the rest of the
        // login that it is there and in use.
        if (have && ParseServerList(utf8, false) == 0) {
            config->m_nConnFlags[0] = 1;
            config->m_nConnFlags[1] = 1;
            host->TestTradeServersForLogin(1, GetSafeHwnd());
            WriteLog(LOG_LEVEL_EVENT, u"Login With backini!");
            return 1;
        }
        config->m_nConnFlags[0] = 0;
        if (host->HasTradeWindow()) host->ResetTrade();
        return 0;
    case WM_SERVERLIST_MARKET:
        if (have && ParseServerList(utf8, false) == 0) {
            // Posted, not called, so this handler finishes first and the market servers are then
            // dealt with as after a normal test.
            PostMessage(WM_LOGIN_SERVER_REPLY, 2, 0);
            WriteLog(LOG_LEVEL_EVENT, u"Marekt Server Login With backini!");
            return 1;
        }
        OnTypeStates(failConHQSvr, 0);
        return 0;
    default: {
        // A reply with text decides the flag by whether it parses. With no text, a server file
        // kept from an earlier login still counts as the account's own list. Either way the trade
        // servers are tested next, so a missing list does not stop the login.
        if (have) {
            config->m_nConnFlags[2] = ParseServerList(utf8, true) == 0 ? 1 : 0;
        } else {
            const CString own = CConfig::AccountServerIni(config->GetAccount());
            config->m_nConnFlags[2] = !own.IsEmpty() && PathFileExistsW(own) ? 1 : 0;
        }
        host->TestTradeServersForLogin(0, GetSafeHwnd());
        return 0;
    }
    }
}
