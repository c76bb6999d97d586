/*
 * Measures how quickly servers accept connections, with one worker thread per kind so the caller
 * never waits for the network while a test runs. A start request picks the server list, copies the
 * settings under m_mutex and launches Run, which probes, ranks and stores the results and then
 * posts a message. The caller collects them with a second Test call whose start is 0. The mutex
 * guards settings and results, while m_running and m_cancel are read and written without it by
 * both sides. A finished thread has to be joined before its slot is reused.
 */
#include "outside/pingrove/PingroveTester.h"

#include <algorithm>
#include <utility>

#include "outside/pingrove/TcpProbe.h"
#include "outside/tessfeed/FeedProtocol.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

namespace {


std::vector<PingroveServer> ReadSection(const CString& file, const char16_t* section, const char16_t* hostKey,
                                        const char16_t* portKey) {
    std::vector<PingroveServer> out;
    const int count = std::min(platform::ProfileInt(file, section, u"count", 0), CPingroveTester::kMaxServers);
    for (int i = 1; i <= count; ++i) {
        CString h, p;
        h.Format(u"%s%d", hostKey, i);
        p.Format(u"%s%d", portKey, i);
        PingroveServer s;
        s.host = platform::ProfileString(file, section, h, u"0.0.0.0").Left(259);
        s.port = platform::ProfileInt(file, section, p, 0);
        out.push_back(s);
    }
    return out;
}

}  // namespace

IPingrove* GetPingroveInterface() { return new CPingroveTester(); }

void ReleasePingroveInterface(IPingrove* p) {
    if (!p) return;
    p->Finish();
    delete p;
}

CPingroveTester::CPingroveTester() : m_strProgramDir(GetAppDir()) {}

CPingroveTester::~CPingroveTester() { StopAll(); }

void CPingroveTester::Init() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancel = false;
}

void CPingroveTester::Finish() { StopAll(); }

// Joins without holding m_mutex, because Run takes that mutex to store its results and would
// otherwise deadlock with the join. The flag is cleared only after the joins; left set, it would
// make the next test end without results.
void CPingroveTester::StopAll() {
    m_cancel = true;
    for (auto& t : m_threads)
        if (t.joinable()) t.join();
    m_cancel = false;
}

void CPingroveTester::Cancel() { StopAll(); }

void CPingroveTester::SetTimeout(int ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Out-of-range values are pulled in, not refused: 0 becomes 1 ms and 90000 becomes 60000.
    m_nTimeoutMs = std::clamp(ms, 1, 60000);
}

void CPingroveTester::SetProgramDir(const CString& dir) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strProgramDir = dir;
}

void CPingroveTester::SetServers(int kind, const std::vector<PingroveServer>& servers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixed[Slot(kind)] = servers;
}

bool CPingroveTester::IsTesting(int kind) const { return m_running[Slot(kind)].load(); }

void CPingroveTester::SetNotify(HWND wnd, UINT message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hNotify = wnd;
    m_uMessage = message;
}

void CPingroveTester::SetEnvironment(int demo) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDemo = demo ? 1 : 0;
}

void CPingroveTester::SetParam(int value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nParam = value;
}

void CPingroveTester::SetUser(const CString& user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strUser = user;
}

void CPingroveTester::SetOption(int flag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nOption = flag;
}

// A running test is not stopped, so it fills its slot again when it finishes.
void CPingroveTester::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& r : m_results) r.clear();
}

// Takes m_mutex itself, so the caller must not hold it. A list given through SetServers wins over
// the files.
std::vector<PingroveServer> CPingroveTester::ConfiguredServers(int kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int slot = Slot(kind);
    if (!m_fixed[slot].empty()) return m_fixed[slot];
    const CString env = m_nDemo ? u"demo" : u"real";
    const CString config = platform::PathJoin(m_strProgramDir, u"config/");
    if (slot == 1) return ReadSection(config + env + u"/tessfeed.ini", u"stocksvr", u"IP", u"port");
    // The account's own server file when it has one, else the environment's.
    CString file = config + u"zpsvr" + env + u".ini";
    // An account names a folder only while it stays inside config/ and is not an environment's
    // own folder (that one holds the environment's files).
    if (!m_strUser.IsEmpty() && m_strUser != u"demo" && m_strUser != u"real") {
        // For account abc this is config/abc/zpsvr.ini; if it does not exist, the real environment
        // falls back to config/zpsvrreal.ini.
        const CString own = platform::PathJoin(config, m_strUser + u"/zpsvr.ini");
        if (platform::IsPathInside(config, own) && PathFileExistsW(own)) file = own;
    }
    return ReadSection(file, u"ZPGAMESVR", u"host", u"port");
}

// Connected servers come first by latency, then the rest in their configured order. For example 40
// ms, not connected, 15 ms becomes 15, 40, not connected, and only the 15 gets preferred. The
// stable sort keeps configured order between equal latencies, and with nothing connected no server
// is preferred.
std::list<TestServerResult> CPingroveTester::RankResults(const std::vector<TestServerResult>& measured) {
    std::vector<TestServerResult> up, down;
    for (const auto& r : measured) (r.connected ? up : down).push_back(r);
    std::stable_sort(up.begin(), up.end(), [](const auto& a, const auto& b) { return a.latency < b.latency; });
    std::list<TestServerResult> out;
    for (auto& r : up) {
        r.preferred = out.empty() ? 1 : 0;
        out.push_back(std::move(r));
    }
    for (auto& r : down) {
        r.preferred = 0;
        out.push_back(std::move(r));
    }
    return out;
}

// Assigning to a std::thread that is still joinable terminates the program, so Test calls this
// before it starts a new one.
void CPingroveTester::JoinFinished(int slot) {
    if (!m_running[slot] && m_threads[slot].joinable()) m_threads[slot].join();
}

int CPingroveTester::Test(int start, int kind, std::list<TestServerResult>& results) {
    const int slot = Slot(kind);
    if (!start) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // During a test this still returns the previous run's list, since Run replaces it only at
        // the end.
        results = m_results[slot];
        return static_cast<int>(results.size());
    }
    JoinFinished(slot);
    if (m_running[slot]) return 0;
    std::vector<PingroveServer> servers = ConfiguredServers(kind);
    HWND wnd;
    UINT message;
    int timeoutMs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wnd = m_hNotify;
        message = m_uMessage;
        timeoutMs = m_nTimeoutMs;
    }
    // Set before the thread exists, so IsTesting is already true when Test returns and Run's own
    // reset to false cannot be overwritten.
    m_running[slot] = true;
    // Run gets its own copies, so later setter calls affect only the next test.
    m_threads[slot] = std::thread(&CPingroveTester::Run, this, slot, std::move(servers), wnd, message, timeoutMs);
    return 1;
}

void CPingroveTester::Run(int slot, std::vector<PingroveServer> servers, HWND wnd, UINT message, int timeoutMs) {
    std::vector<pingrove::ProbeTarget> targets;
    targets.reserve(servers.size());
    for (const auto& s : servers) targets.push_back({platform::Utf16ToUtf8(s.host.view()), s.port});
    // A market server is asked how busy it is: its answer gives the load and whether its quote
    // source is up, and the latency covers the whole exchange.
    pingrove::ProbeExchange ask;
    tessfeed::AppendFrame(ask.question, tessfeed::C_PROBE, 1, nullptr, 0);
    ask.answer = [](const std::vector<std::uint8_t>& bytes, pingrove::ProbeResult& r) {
        tessfeed::ProbeRecord rec{};
        // Only a positive result fills the record fields; the value is handed back to the prober
        // either way.
        const int got = tessfeed::ReadProbeAnswer(bytes.data(), bytes.size(), rec);
        if (got > 0) {
            r.load = rec.load;
            r.capacity = rec.capacity;
            r.sourceUp = rec.sourceUp != 0;
        }
        return got;
    };
    const std::vector<pingrove::ProbeResult> probes =
        pingrove::ProbeConnects(targets, timeoutMs, &m_cancel, slot == 1 ? &ask : nullptr);
    // A cancelled run leaves the earlier results in place and posts nothing.
    if (m_cancel) {
        m_running[slot] = false;
        return;
    }
    std::vector<TestServerResult> measured;
    // Relies on probes holding one result per target, in the order of servers.
    for (std::size_t i = 0; i < servers.size(); ++i) {
        TestServerResult r;
        r.host = servers[i].host;
        r.port = servers[i].port;
        // A market server counts as connected only when its quote source answered.
        r.connected = probes[i].connected && (slot != 1 || (probes[i].answered && probes[i].sourceUp)) ? 1 : 0;
        // Latency follows the TCP connection alone, so a market server whose quote source is down
        // can show 30 ms and still rank among the unconnected ones.
        r.latency = probes[i].connected ? probes[i].latencyMs : -1;
        r.load = probes[i].load;
        r.capacity = probes[i].capacity;
        measured.push_back(r);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[slot] = RankResults(measured);
    }
    // Cleared after the results are stored and before the message is posted, so its receiver finds
    // the new list and can start another test at once. Posting does not wait for the window's
    // thread, which may itself be joining this one in StopAll.
    m_running[slot] = false;
    // One announcement per finished kind; a window that is gone simply does not get it.
    if (wnd && message) ::PostMessage(wnd, message, 0, static_cast<LPARAM>(slot == 1 ? PINGROVE_QUOTE : PINGROVE_TRADE));
}
