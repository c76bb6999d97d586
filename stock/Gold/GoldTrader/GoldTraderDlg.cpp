/*
 * Runs the trading session behind a hidden window: it walks the server lists, logs in on two
 * channels (0 for trading, 1 for messages), watches the keep-alives and starts over when the
 * trading link is lost. The session client's callbacks only post messages, and WindowProc hands
 * these to the handlers that change the state. Each channel goes from idle through connecting and
 * connected to logged in, and handlers check that state to drop late answers. Timers drive the
 * retries, countdowns and timeouts. A reset ends the trade windows first, then the channels, then
 * the stored data.
 */
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/DlgWaiting.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"

#include <sys/sysinfo.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/RealDemoCenter.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/ProxySetting.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "outside/zpconnect/AckCmd.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/Utf.h"

namespace {

CGoldTraderDlg*& GoldTraderDlgInstance() {
    static CGoldTraderDlg* p = nullptr;
    return p;
}

std::int64_t& TradeTimeMs() {
    static std::int64_t v = 0;
    return v;
}

// A do-nothing hooks object stands in until real hooks are set, so m_hooks can be called without a
// null check.
IGoldTraderHooks& NoHooks() {
    static CNoTradePanelHooks h;
    return h;
}

std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string GoldTraderDlgNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// Process CPU use since the previous call, in percent of the machine; the first call gives 0.
double GetCpuUsage() {
    static std::clock_t lastCpu = 0;
    static std::int64_t lastMs = 0;
    const std::clock_t cpu = std::clock();
    const std::int64_t now = SteadyMs();
    double usage = 0;
    // The first call has no earlier sample and two calls within one millisecond would divide by
    // zero, so both give 0. Example: 500 ms of CPU time in 1000 ms on 4 processors is 500 * 100 /
    // 1000 / 4 = 12.5 percent.
    if (lastMs != 0 && now > lastMs) {
        const double cpuMs = 1000.0 * static_cast<double>(cpu - lastCpu) / CLOCKS_PER_SEC;
        const long cpus = std::max(1L, static_cast<long>(get_nprocs()));
        usage = cpuMs * 100.0 / static_cast<double>(now - lastMs) / static_cast<double>(cpus);
    }
    lastCpu = cpu;
    lastMs = now;
    return usage;
}

}  // namespace

// Overwrites each character before emptying the string, because emptying alone need not touch the
// characters.
void TradeLoginParams::ClearSecret() {
    for (int i = 0; i < password.GetLength(); ++i) password.SetAt(i, u'\0');
    password.Empty();
}

CGoldTraderDlg* CGoldTraderDlg::GetInstance() { return GoldTraderDlgInstance(); }
void CGoldTraderDlg::SetInstance(CGoldTraderDlg* dlg) { GoldTraderDlgInstance() = dlg; }
std::int64_t CGoldTraderDlg::GetTradeTimeMs() { return TradeTimeMs(); }

// A null store or symbol map falls back to the shared instance. The window itself is made later by
// CreateHidden; until then Post drops its messages and the timer calls only record ids.
CGoldTraderDlg::CGoldTraderDlg(ITradeWindows& windows, CTradeData* store, CInterfaceSymbol* symbols)
    : m_nowMs(SteadyMs),
      m_random([] { return std::rand(); }),
      m_store(store ? store : CTradeData::GetInstance()),
      m_symbols(symbols ? symbols : CInterfaceSymbol::GetInstance()),
      m_hooks(&NoHooks()),
      m_windows(&windows) {
    // The silence limit is measured from these times, so they start at now and not at zero.
    m_lastKeepAlive[0] = m_lastKeepAlive[1] = Now();
    CTradeEventText::GetInstance()->SetStore(m_store);
}

// The order matters: the event texts let go of the window while its handle still exists, the
// session is closed before the panel goes, and the window is destroyed last. The shared instance
// and the event store are cleared only when they still point at this object, so a successor that
// has registered itself keeps its own.
CGoldTraderDlg::~CGoldTraderDlg() {
    CDlgWaiting::ReleaseShared();
    if (GoldTraderDlgInstance() == this) GoldTraderDlgInstance() = nullptr;
    CTradeEventText* events = CTradeEventText::GetInstance();
    if (GetSafeHwnd()) events->RemoveWnd(GetSafeHwnd());
    if (events->GetStore() == m_store) events->SetStore(nullptr);
    ReleaseSpeedTest();
    if (m_session) m_session->Close();
    m_pPanel.reset();
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CGoldTraderDlg::CreateHidden(CWnd* owner) {
    m_pOwner = owner;
    // No parent, so it never shows in the owner's child list; a tool window stays off the task bar.
    if (!CreateEx(WS_EX_TOOLWINDOW, u"GoldDlg", u"", WS_POPUP, CRect(0, 0, 501, 164), nullptr, 0)) return FALSE;
    CTradeEventText::GetInstance()->SetStore(m_store);
    CTradeEventText::GetInstance()->AddWnd(GetSafeHwnd());
    CreatePanelResources();
    // The balloon tip, with the default GUI font; it carries no icon.
    m_infoTip.Create(this);
    if (m_tradeWnd.Create(LANG_TEXT(8228), this, 1361, WM_TRADE_OPEN_ORDER)) m_tradeWnd.MoveWindow(&m_rcTradeWnd);
    InitSpeedTest();
    return TRUE;
}

void CGoldTraderDlg::SetSessionLink(std::unique_ptr<ITradeSessionLink> link) { m_session = std::move(link); }

void CGoldTraderDlg::SetHooks(IGoldTraderHooks* hooks) { m_hooks = hooks ? hooks : &NoHooks(); }

void CGoldTraderDlg::SetTradeWindows(ITradeWindows& windows) { m_windows = &windows; }

// Without a window the message is dropped silently, so callbacks that arrive before creation have
// no effect.
void CGoldTraderDlg::Post(UINT msg, WPARAM w, LPARAM l) {
    if (GetSafeHwnd()) ::PostMessage(GetSafeHwnd(), msg, w, l);
}

// ---------------------------------------------------------------------------------------------
// Handler operations (session client threads): only posts, with heap copies.

void CGoldTraderDlg::OnConnected(int channel) {
    // For both channels wParam carries the channel and lParam the outcome, 0 for success and 1 for
    // failure. OnConnect reads them that way, and other channel numbers are ignored.
    if (channel == 0) Post(WM_TRADE_CONNECT_RESULT, 0, 0);
    else if (channel == 1) Post(WM_MSGSVR_CONNECT_RESULT, 1, 0);
}

void CGoldTraderDlg::OnConnectFailed(int channel) {
    if (channel == 0) Post(WM_TRADE_CONNECT_RESULT, 0, 1);
    else if (channel == 1) Post(WM_MSGSVR_CONNECT_RESULT, 1, 1);
}

void CGoldTraderDlg::OnDisconnected(int channel) {
    if (channel == 0) Post(WM_TRADE_DISCONNECT, 0, 0);
    else if (channel == 1) Post(WM_MSGSVR_DISCONNECT, 1, 0);
}

void CGoldTraderDlg::OnPacketError(int code) {
    CString text;
    text.Format(u"%s %x", LANG_TEXT(12057).GetString(), code);
    if (GetSafeHwnd()) platform::PostString(GetSafeHwnd(), WM_TRADE_NOTICE, 0, text);
}

void CGoldTraderDlg::OnLoginResult(int channel, int result) {
    if (channel == 1) {
        // Only the low byte travels, as OnLogin reads it: a result of 0x105 arrives as 5.
        Post(WM_MSGSVR_LOGIN_RESULT, 1, result & 0xFF);
    } else if (channel == 0 && GetSafeHwnd()) {
        // The trading login's handler reads a record; a bare result travels in one too.
        auto rec = std::make_unique<TradeLoginUserRecord>();
        rec->result = static_cast<std::uint8_t>(result & 0xFF);
        platform::PostPayload(GetSafeHwnd(), WM_TRADE_LOGIN_RESULT, 0, std::move(rec));
    }
}

void CGoldTraderDlg::OnKeepAlive(int channel) {
    if (channel == 0 || channel == 1) Post(WM_TRADE_KEEPALIVE, static_cast<WPARAM>(channel), 0);
}

void CGoldTraderDlg::OnCmdArrived() { Post(WM_TRADE_CMD, 0, 0); }

void CGoldTraderDlg::OnLoginUser(int flag, const TradeLoginUserRecord& record) {
    if (flag != 0 || !GetSafeHwnd()) return;
    // The record is copied to the heap because the message is handled after this call has
    // returned. OnLogin takes it over, or RemoveChannelMessages frees it when the channel is
    // closed first.
    platform::PostPayload(GetSafeHwnd(), WM_TRADE_LOGIN_RESULT, 0, std::make_unique<TradeLoginUserRecord>(record));
}

void CGoldTraderDlg::OnPushMessage(int kind, const std::string& json) {
    if (!GetSafeHwnd()) return;
    platform::PostPayload(GetSafeHwnd(), WM_TRADE_PUSH_MSG, static_cast<WPARAM>(kind), std::make_unique<std::string>(json));
}

// ---------------------------------------------------------------------------------------------
// Window procedure

LRESULT CGoldTraderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TRADE_NOTICE: {
        // Texts are owned here and shown in the program's message dialog.
        auto text = platform::TakePayload<CString>(lParam);
        if (text) {
            WriteLogLine(LOG_LEVEL_EVENT, *text);
            m_windows->ShowMessage(*text, LANG_TEXT(10441), 0, false);
        }
        return 0;
    }
    case WM_TRADE_SHOW:
        return 0;
    case WM_TRADE_OPEN_ORDER:
        return OnOpenOrderRequest(reinterpret_cast<const char*>(lParam));
    case WM_TRADE_PUSH_CLOSE:
    case WM_CLOSE:
        // A closing notice pop-up goes for good; a close of this window closes the session.
        WriteLog(LOG_LEVEL_WARNING, u"CGoldTraderDlg::WindowProc WM_PUSH_CLOSE");
        if (wParam) m_hooks->ClosePushNotice(reinterpret_cast<HWND>(wParam));
        if (message == WM_CLOSE) CloseOnRequest();
        return 0;
    case WM_COPYDATA:
        // The bytes that come with the request are not read.
        return lParam ? OnCopyDataRequest(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData) : TRUE;
    case WM_TRADE_CONNECT:
        return OnStartConnect(wParam, lParam);
    case WM_TRADE_KEEPALIVE:
        return OnKeepAliveAnswer(wParam, lParam);
    // Both channels share one handler for each kind of event, and wParam tells them apart. That is
    // why the posts for the message channel carry a 1.
    case WM_TRADE_CONNECT_RESULT:
    case WM_MSGSVR_CONNECT_RESULT:
        return OnConnect(wParam, lParam);
    case WM_TRADE_DISCONNECT:
    case WM_MSGSVR_DISCONNECT:
        return OnDisconnect(wParam, lParam);
    case WM_TRADE_LOGIN_RESULT:
    case WM_MSGSVR_LOGIN_RESULT:
        return OnLogin(wParam, lParam);
    case WM_TRADE_KICKOUT:
        return OnKickOut(wParam, lParam);
    case WM_TRADE_CMD:
        return OnKVZ3Cmd(wParam, lParam);
    case WM_TRADE_PUSH_MSG:
        return OnPushNotice(wParam, lParam);
    case WM_TRADE_SPEEDTEST_RESULT:
        return OnSpeedTestResult(wParam, lParam);
    case WM_TRADE_RECONNECT_NOW:
        return OnReconnectNow(wParam, lParam);
    case WM_TRADE_PANE_SHOW:
        if (HWND pm = CDlgIndentTop::GetPaneManager(); pm && ::IsWindow(pm)) {
            CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
            const int floating = habit->ReadInt(u"IndentInfo", u"FloatPane", 0);
            if (habit->ReadInt(u"IndentInfo", u"ClosePane", 0) == 0) {
                ::SendMessageW(pm, WM_SHOW_TRADE_PANE, floating != 0 ? 1 : 2, 0);
            } else {
                // The account's pane was closed by its user: the dock made at the start (before the
                // account was known) gives it up again, and the choice to float it stays kept.
                ::SendMessageW(pm, WM_SHOW_TRADE_PANE, 3, 0);
                // The pane message is sent, not posted, so its handling is finished here and the
                // stored choice can be compared with the value read before it.
                if (habit->ReadInt(u"IndentInfo", u"FloatPane", 0) != floating) habit->WriteInt(u"IndentInfo", u"FloatPane", floating);
            }
        }
        return 0;
    case WM_USER + 1:  // the data bus
        return OnDataUpdate(wParam, lParam);
    case WM_TRADE_EVENT_LINE:
        // Sent in-process by the event texts; the item lives for the send only.
        if (wParam) AddEventLine(*reinterpret_cast<const CTradeEventItem*>(wParam));
        return 0;
    default:
        // Messages not handled above are offered to the real/demo switch first, and only those it
        // declines reach the base class.
        if (HandleRealDemoMessage(message, wParam, lParam)) return 0;
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Set-up

void CGoldTraderDlg::InitSession() {
    if (m_session) {
        m_session->Open(this);
        m_session->SetTradeData(m_store);
    }
    // Starts from a clean state: not connected, not kicked out and no account known yet.
    m_nDisplayState = 0;
    m_bReconnect = 0;
    m_bKickedOut = 0;
    m_nKickReason = 0;
    m_uAccountId = 0;
    // A server file chosen before this call is kept; the environment's file is only the default.
    if (m_strServerFile.IsEmpty()) m_strServerFile = CConfig::GetInstance()->GetEnvServerIni();
    // The certificate authority file that verifies the gateway's TLS certificate.
    const CString clientIni = GetAppDir() + u"config/zpclt.ini";
    CString certName = platform::ProfileString(clientIni, u"TPC_D", u"TPC_D", CString());
    // The name can be empty as well as absent in the ini file, so the default is applied after
    // reading.
    if (certName.IsEmpty()) certName = u"TPC_D";
    m_strCertFile = GoldTraderDlgNarrow(GetAppDir() + certName);
    if (m_session) {
        // Only the certificate file matters at this point. ConnectCurrent sets the TLS flag again
        // for each server, from the type of its entry.
        m_session->SetSSL(0, false, m_strCertFile);
        m_session->SetSSL(1, false, m_strCertFile);
    }
    // Comes last because it reads the counts and hosts from m_strServerFile, which is settled
    // above.
    LoadServerList();
}

const char16_t* CGoldTraderDlg::SectionOf(int channel) { return channel == 0 ? u"ZPGAMESVR" : u"ZPMARKETSVR"; }

int CGoldTraderDlg::ReadCount(int channel) const {
    // A missing count reads as 1, so a section that holds just host1 and port1 works without it.
    return platform::ProfileInt(m_strServerFile, SectionOf(channel), u"count", 1);
}

CGoldTraderDlg::ServerEntry CGoldTraderDlg::ReadServer(int channel, int index) const {
    CString key;
    ServerEntry e;
    key.Format(u"host%d", index);
    e.host = platform::ProfileString(m_strServerFile, SectionOf(channel), key, u"0.0.0.0").Left(260);
    key.Format(u"port%d", index);
    e.port = static_cast<std::uint16_t>(platform::ProfileInt(m_strServerFile, SectionOf(channel), key, 0));
    key.Format(u"type%d", index);
    e.type = platform::ProfileInt(m_strServerFile, SectionOf(channel), key, 0);
    return e;
}

namespace {

// " through SOCKS5 proxy host:port" for a log line; empty without a proxy. Never the credentials.
CString ProxyForLog(const TradeProxy& proxy) {
    CString text;
    if (proxy.type != 0)
        text.Format(u" through SOCKS%d proxy %s:%d", proxy.type == 1 ? 4 : 5, proxy.host.GetString(), static_cast<int>(proxy.port));
    return text;
}

}  // namespace

// Reads the proxy settings afresh on each call, so a change takes effect at the next connect. A
// type outside 0 to 2 counts as no proxy; by the log text, 1 is SOCKS4 and 2 is SOCKS5.
TradeProxy CGoldTraderDlg::LoadProxy() const {
    ProxySetting setting;
    setting.Load(m_strServerFile);
    TradeProxy p;
    p.type = setting.nType >= 0 && setting.nType <= 2 ? setting.nType : 0;
    p.host = setting.Addr;
    // A typed port past 65535 would wrap round to another port: the proxy connect fails instead.
    const bool portOk = setting.Port > 0 && setting.Port <= 65535;
    if (p.type != 0 && !portOk) WriteLog(LOG_LEVEL_WARNING, u"proxy port %d out of range", setting.Port);
    p.port = portOk ? static_cast<std::uint16_t>(setting.Port) : 0;
    p.user = setting.Name;
    p.password = setting.Password;
    return p;
}

// Puts both channels back to idle and picks a starting server for each. It only overwrites the
// state and disconnects nothing, so a link that has to be closed must be closed before.
void CGoldTraderDlg::LoadServerList() {
    for (int c = 0; c < kChannels; ++c) {
        m_state[c] = CS_IDLE;
        m_index[c] = 1;
        m_count[c] = ReadCount(c);
        m_fail[c] = 0;
    }
    std::srand(GetTickCount());
    const int msgCount = m_count[1];
    // The remainder plus 1 gives an index from 1 to the count: with 3 servers a random 7 gives 7 %
    // 3 + 1 = 2. An empty list gives 1 and avoids a division by zero.
    m_index[1] = msgCount > 0 ? m_random() % msgCount + 1 : 1;
    m_index[0] = PickStartServer(m_count[0]);
}

// Returns the index, from 1, of the trade server to try first: the chosen host, else a tested
// server, else a random one. The chosen host is compared by name alone, while a tested server must
// match in port too.
int CGoldTraderDlg::PickStartServer(int count) {
    if (count <= 0) return 1;
    // The login's chosen trade server first, when this list holds it.
    const CString host = CConfig::GetInstance()->GetTradeHost();
    if (!host.IsEmpty())
        for (int i = 1; i <= count; ++i)
            if (ReadServer(0, i).host == host) return i;
    // Else the fastest server of the last speed test that this list holds.
    for (const TestedServerInfo& t : CConfig::GetInstance()->m_listTestedTradeServers) {
        // A negative latency rules a server out. The first remaining match in list order wins, so
        // the order of the tested list decides and latencies are not compared here.
        if (t.latency < 0) continue;
        for (int i = 1; i <= count; ++i) {
            const ServerEntry e = ReadServer(0, i);
            if (e.host == t.host && e.port == t.port) return i;
        }
    }
    return m_random() % count + 1;
}

// ---------------------------------------------------------------------------------------------
// Timers and small steps

void CGoldTraderDlg::StartTimer(UINT_PTR id, UINT ms) {
    // The id is recorded even when there is no window and so no running timer. Starting an id that
    // already runs restarts its interval.
    m_timers.insert(id);
    if (GetSafeHwnd()) SetTimer(id, ms);
}

void CGoldTraderDlg::StopTimer(UINT_PTR id) {
    m_timers.erase(id);
    if (GetSafeHwnd()) KillTimer(id);
}

void CGoldTraderDlg::ShowReconnectButton(int textId) {
    m_nReconnectText = textId;
    m_bReconnectShown = true;
    UpdateReconnectButton();
}

void CGoldTraderDlg::HideReconnectButton() {
    m_bReconnectShown = false;
    UpdateReconnectButton();
}

void CGoldTraderDlg::ShowDisplayState() {
    // The login form that was set has priority over the shared one, and either may be absent.
    // Display states above 3 are not passed to the form.
    CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
    if (form && m_nDisplayState <= 3) form->ShowConnectState(m_nDisplayState);
}

// Gives 5 to 12 seconds: a random 10 gives 10 % 8 + 5 = 7. The spread keeps clients that lost the
// same server from all returning in the same second.
int CGoldTraderDlg::RandomCountdown() { return m_random() % 8 + 5; }

// Starts the wait before the next trade connect. OnTimer takes one second off at each tick and
// calls OnStartConnect at zero; the button lets the user go ahead sooner. Call it after Reset,
// which stops this timer.
void CGoldTraderDlg::StartRetryCountdown(int seconds, int buttonText) {
    m_nTradeCountdown = seconds;
    StartTimer(TIMER_CONNECT_COUNTDOWN, 1000);
    ShowReconnectButton(buttonText);
    ShowLoginStatus(0, TLS_COUNTDOWN, 0);
    if (GetSafeHwnd()) Invalidate();
}

// Empties the window's queue of a channel's messages, so that results of a closed connection are
// not taken for those of the next one.
void CGoldTraderDlg::RemoveChannelMessages(int channel) {
    if (!GetSafeHwnd()) return;
    const UINT first = channel == 0 ? kChannel0MsgFirst : kChannel1MsgFirst;
    const UINT last = channel == 0 ? kChannel0MsgLast : kChannel1MsgLast;
    MSG msg{};
    while (PeekMessage(&msg, GetSafeHwnd(), first, last, PM_REMOVE)) {
        // A trading login answer carries a record that is ours to free.
        if (msg.message == WM_TRADE_LOGIN_RESULT && msg.wParam == 0)
            platform::TakePayload<TradeLoginUserRecord>(msg.lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// Connection

void CGoldTraderDlg::ConnectCurrent(int channel) {
    if (!m_session) return;
    // The entry is read from the file at each attempt, so edits to the server list count from the
    // next connect on.
    const ServerEntry e = ReadServer(channel, m_index[channel]);
    // Type 2 switches TLS on for this server; other types connect without it.
    m_session->SetSSL(channel, e.type == 2, m_strCertFile);
    // Must be set before any result can be handled, including the failure posted just below,
    // because OnConnect ignores results in other states.
    m_state[channel] = CS_CONNECTING;
    if (e.host == u"0.0.0.0" && e.port == 0) {
        WriteLog(LOG_LEVEL_EVENT, u"error Connect IP empty!!!");
        // An empty entry counts as a failed attempt, so the walk goes on to the next server
        // instead of leaving the channel connecting for ever.
        Post(channel == 0 ? WM_TRADE_CONNECT_RESULT : WM_MSGSVR_CONNECT_RESULT, static_cast<WPARAM>(channel), 1);
        return;
    }
    const TradeProxy proxy = LoadProxy();
    // The hook may replace the host, so the log shows the address that is really used.
    const CString host = m_hooks->ServiceHost(e.host, channel);
    WriteLog(LOG_LEVEL_EVENT, u"Connect IP:%s Port:%d!%s", host.GetString(), static_cast<int>(e.port),
             ProxyForLog(proxy).GetString());
    m_session->Connect(channel, host, e.port, proxy);
    if (channel == 0) ShowLoginStatus(0, TLS_CONNECTING, 0);
}

LRESULT CGoldTraderDlg::OnStartConnect(WPARAM wParam, LPARAM) {
    // A wParam of 1 abandons the session: everything is reset and no reconnect stays planned.
    // Other values start a connect.
    if (wParam == 1) {
        ShowLoginStatus(-1, TLS_CLEAR1, 0);
        Reset();
        m_bReconnect = 0;
        m_bLinkLost = false;
        StopTimer(TIMER_CONNECT_COUNTDOWN);
        ShowDisplayState();
        return 0;
    }
    // An attempt under way or an open link is left alone, so repeated requests do no harm.
    if (m_state[0] != CS_IDLE) return 0;
    m_bKickedOut = 0;
    m_nKickReason = 0;
    StopTimer(TIMER_CONNECT_COUNTDOWN);
    StopTimer(TIMER_RECONNECT);
    HideReconnectButton();
    m_nDisplayState = 1;
    ShowDisplayState();
    ShowLoginStatus(0, TLS_CLEAR, 0);
    // Counts the attempts, this one included. With 3 servers the failures raise it to 2 and 3,
    // which still connect, and then to 4, which ends the walk after each server has had one try.
    m_fail[0] = 1;
    m_count[0] = ReadCount(0);
    if (m_count[0] <= 0) {
        // No usable server: say so rather than dividing by the count later.
        WriteLog(LOG_LEVEL_EVENT, u"error Connect: no trade server configured");
        m_state[0] = CS_IDLE;
        m_nDisplayState = 0;
        ShowDisplayState();
        ShowLoginStatus(0, TLS_TRANSFER_FAILED, 1);
        return 0;
    }
    // The count has just been read again and may have shrunk, so the index is brought back into 1
    // to count.
    if (m_index[0] > m_count[0]) m_index[0] = m_count[0];
    if (m_index[0] < 1) m_index[0] = 1;
    ConnectCurrent(0);
    return 0;
}

// Decides what follows when no trade server of the list could be used. An unused backup is tried
// first. After that a session marked for reconnecting waits and tries again, while a first login
// gives up and shows the failure.
void CGoldTraderDlg::OnTradeListExhausted() {
    if (!m_bBackupInUse && m_bBackupUsable) {
        // Set before the restart, so that a second exhausted list ends in the branch below and
        // does not switch again.
        m_bBackupInUse = true;
        LoadServerList();
        m_hooks->RestartTradeLink();
        WriteLog(LOG_LEVEL_EVENT, u"Login With backini!");
        return;
    }
    if (m_bBackupInUse) {
        // Reset leaves m_bReconnect as it is but stops the countdown timer, so the countdown is
        // started after it.
        Reset();
        ShowDisplayState();
        if (m_bReconnect) StartRetryCountdown(RandomCountdown(), 8260);
        return;
    }
    if (m_bReconnect) {
        StartRetryCountdown(RandomCountdown(), 8260);
        return;
    }
    Reset();
    ShowDisplayState();
    ShowLoginStatus(0, TLS_TRANSFER_FAILED, 1);
}

LRESULT CGoldTraderDlg::OnConnect(WPARAM wParam, LPARAM lParam) {
    // Any value but 1 counts as the trade channel.
    const int c = wParam == 1 ? 1 : 0;
    GENERAL_LOG("[main] connect OK, type=" + std::to_string(c) + ",code=" + std::to_string(lParam));
    // Drops results that arrive after the channel was closed, or twice for one attempt.
    if (m_state[c] != CS_CONNECTING) return 0;
    WriteLog(LOG_LEVEL_REQUEST, u"OnConnect socket=%d, nCode=%d", c, static_cast<int>(lParam));
    if (lParam == 0 && c == 0) {
        ShowLoginStatus(0, TLS_CONNECTED, 0);
        m_state[0] = CS_CONNECTED;
        CLoginDlg* form = m_pLoginForm ? m_pLoginForm : CLoginDlg::GetInstance();
        // Without a login form the account and password stay empty, and the login is still sent.
        TradeLoginParams login;
        login.userName = form ? form->GetAccount() : CString();
        login.password = form ? form->GetPassword() : CString();
        m_strEnv = CConfig::GetInstance()->m_bDemo ? u"Demo" : u"Real";
        // A mobile login names the user by the phone prefix and the mobile number (written back
        // into the trade-login window); the store keeps the trading account the window held.
        const CString account = login.userName;
        const CString mobile = m_pRealDemo && m_pRealDemo->GetLoginByPhone() ? m_pRealDemo->GetPhone() : CString();
        if (!mobile.IsEmpty()) {
            login.loginType = 3;
            login.userName = CConfig::GetInstance()->GetPhonePrefix() + mobile;
            login.phoneName = login.userName;
            if (form) form->SetAccount(login.userName);
        } else {
            login.loginType = 0;
        }
        // A reconnect finds the phone name written back: the login account stays the trading one.
        if (login.loginType == 0 || account != login.userName) m_store->m_strLoginAccount = account;
        m_store->SetPassword(login.password);
        login.mac = platform::GetMacAddress();
        login.time = static_cast<std::int64_t>(std::time(nullptr));
        m_uCompanyId = static_cast<std::uint32_t>(
            std::max(0, CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1)));
        GENERAL_LOG("[main] connect: SetCompanyId=" + std::to_string(m_uCompanyId));
        login.companyId = m_uCompanyId;
        GENERAL_LOG("[main] connect: Login2 logintype=" + std::to_string(login.loginType) + ",username=" +
                    GoldTraderDlgNarrow(login.userName) + ",companyid=" + std::to_string(login.companyId) +
                    ",time=" + std::to_string(login.time));
        if (m_session) m_session->Login2(login);
        // Has to follow both SetPassword and Login2, which are given this password.
        login.ClearSecret();
        // If no answer comes within 15 seconds, OnTimer moves on to the next server.
        StartTimer(TIMER_CONNECT_RETRY, 15000);
        ShowLoginStatus(0, TLS_AUTHENTICATING, 0);
        return 0;
    }
    if (lParam == 0 && c == 1) {
        m_state[1] = CS_CONNECTED;
        int time[2] = {0, 0};
        const CString session = CConfig::GetInstance()->GetWebSession(time);
        if (!session.IsEmpty()) {
            // Packs two 32-bit halves into one key, time[1] above time[0]. For {5, 2} that is 2 *
            // 4294967296 + 5 = 8589934597. The unsigned cast keeps a negative time[0] from
            // spreading its sign over the upper half.
            const std::int64_t key = (static_cast<std::int64_t>(time[1]) << 32) | static_cast<std::uint32_t>(time[0]);
            if (m_session)
                m_session->LoginMsgSvr(1, key, GoldTraderDlgNarrow(session), GoldTraderDlgNarrow(m_store->GetLoginAccount()),
                                       std::to_string(m_uCompanyId), CConfig::GetInstance()->m_bDemo ? "demo" : "real");
            m_bMsgLoginSent = true;
        } else {
            // The web session may arrive later than this link, so OnTimer looks for it every
            // second and sends the login then.
            StartTimer(TIMER_MSG_LOGIN_WAIT, 1000);
            GENERAL_LOG("[main] connect settimer 301");
        }
        StartTimer(TIMER_MSG_LOGIN_TIMEOUT, 15000);
        StopTimer(TIMER_RECONNECT);
        return 0;
    }
    // Failure: the next server of the list.
    GENERAL_LOG("[main] connect ERROR! type=" + std::to_string(c));
    // The proxy is read as the connect read it, so the log says which one the attempt went through.
    WriteLog(LOG_LEVEL_EVENT, u"OnConnect Fail! socket=%d%s", c, ProxyForLog(LoadProxy()).GetString());
    // Closes the channel and clears its queued messages before the next server is tried, so
    // nothing from this attempt reaches the new one.
    CloseChannel(c);
    ++m_fail[c];
    // Steps to the next server and wraps round: of 3 servers, 1 leads to 2 and 3 leads to 3 % 3 +
    // 1 = 1.
    if (m_count[c] > 0) m_index[c] = m_index[c] % m_count[c] + 1;
    if (m_fail[c] <= m_count[c]) {
        ConnectCurrent(c);
        return 0;
    }
    if (c == 1) {
        m_state[1] = CS_IDLE;
        // After a full round of failures the message channel rests for 30 ticks of one second. The
        // trade channel is not touched by this.
        m_nMsgCountdown = 30;
        m_fail[1] = 0;
        StartTimer(TIMER_RECONNECT, 1000);
        return 0;
    }
    OnTradeListExhausted();
    return 0;
}

LRESULT CGoldTraderDlg::OnDisconnect(WPARAM wParam, LPARAM) {
    const int c = wParam == 1 ? 1 : 0;
    if (c == 1) {
        CloseChannel(1);
        m_state[1] = CS_IDLE;
        m_nMsgCountdown = 30;
        m_fail[1] = 0;
        StopTimer(TIMER_RECONNECT);
        // The message channel is brought back only while trading is logged in.
        if (m_state[0] == CS_LOGGEDIN) StartTimer(TIMER_RECONNECT, 1000);
        return 0;
    }
    struct sysinfo si {};
    int memLoad = 0, freePhys = 0, freeVirt = 0;
    if (sysinfo(&si) == 0 && si.totalram > 0) {
        const double unit = static_cast<double>(si.mem_unit);
        memLoad = static_cast<int>(100.0 - 100.0 * static_cast<double>(si.freeram) / static_cast<double>(si.totalram));
        // The kernel counts memory in blocks of mem_unit bytes: 524288 free blocks of 4096 bytes
        // make 2048 MB.
        freePhys = static_cast<int>(static_cast<double>(si.freeram) * unit / (1024.0 * 1024.0));
        freeVirt = static_cast<int>(static_cast<double>(si.freeram + si.freeswap) * unit / (1024.0 * 1024.0));
    }
    WriteLog(LOG_LEVEL_EVENT,
             u"CGoldTraderDlg::OnDisconnect! CurCpuUsed=%.2f %%, memTotalPercent=%d %%, FreememPhy=%dMB, FreememVirtual=%dMB",
             GetCpuUsage(), memLoad, freePhys, freeVirt);
    if (m_session) m_session->ResetListPaging();
    // With m_bReconnect set, the loss resets the whole session and a countdown leads to the next
    // connect. Otherwise it counts as one failed server, just as a failed connect does.
    if (m_bReconnect) {
        m_bLinkLost = true;
        Reset();
        ShowDisplayState();
        StartRetryCountdown(RandomCountdown(), 8260);
        return 0;
    }
    // The login had not completed: the next server.
    CloseChannel(0);
    ++m_fail[0];
    if (m_count[0] > 0) m_index[0] = m_index[0] % m_count[0] + 1;
    if (m_fail[0] <= m_count[0]) {
        const ServerEntry e = ReadServer(0, m_index[0]);
        GENERAL_LOG("[main] disconnect . connect bakip=" + GoldTraderDlgNarrow(e.host) + ",port=" + std::to_string(e.port));
        ConnectCurrent(0);
        return 0;
    }
    OnTradeListExhausted();
    return 0;
}

LRESULT CGoldTraderDlg::OnLogin(WPARAM wParam, LPARAM lParam) {
    const int c = wParam == 1 ? 1 : 0;
    int result = 0;
    if (c == 1) {
        result = static_cast<int>(lParam & 0xFF);
    } else {
        // Taken before the state is checked, so that the record is freed on the early returns as
        // well.
        auto rec = platform::TakePayload<TradeLoginUserRecord>(lParam);
        if (!rec) return 0;
        result = rec->result;
        if (m_state[0] != CS_CONNECTED) return 0;  // a late answer after a reset
        m_uLoginUserId = rec->userId;
        // The user and account are stored only for an accepted login, and before the channel is
        // marked as logged in.
        if (result == 0) {
            m_store->SetLoginUser(rec->user);
            m_store->SetAccountFromItem(rec->account);
        }
    }
    StopTimer(TIMER_CONNECT_RETRY + static_cast<UINT_PTR>(c));
    if (result != 0 && c == 1) {
        CloseChannel(1);
        m_state[1] = CS_IDLE;
        m_fail[1] = 0;
        m_nMsgCountdown = 30;
        // A refused login on the message channel is retried after 30 seconds, but only while
        // trading is logged in; it does not disturb the trade link.
        if (m_state[0] == CS_LOGGEDIN) StartTimer(TIMER_RECONNECT, 1000);
        return 0;
    }
    if (result != 0) {
        // The result text is shown before Reset tears the session down.
        ShowLoginStatus(0, TLS_RESULT_TEXT, result);
        Reset();
        ShowDisplayState();
        if (m_bReconnect) {
            // A refused reconnect is tried again after 10 seconds. A refused first login only
            // offers the button, so the same credentials are not sent over and over.
            StartRetryCountdown(10, 8256);
        } else {
            ShowReconnectButton(8264);
        }
        return 0;
    }
    m_state[c] = CS_LOGGEDIN;
    // Set before the timer starts; an old time could look like a silent link at the first check.
    m_lastKeepAlive[c] = Now();
    StartTimer(TIMER_KEEPALIVE + static_cast<UINT_PTR>(c), s_keepAliveEveryMs);
    if (c == 0) {
        ShowLoginStatus(0, TLS_LOGGED_IN, 0);
        WriteLog(LOG_LEVEL_WARNING, u"OnLogin id(%u) ret(%d) len(%d)", m_uLoginUserId, result, 1177);
        // Products point into the symbol map: they go first.
        m_store->ClearTradeLists();
        m_symbols->Clear();
        CInterfaceLockSymbol::GetInstance()->Clear();
        m_tradedProducts.clear();
        if (m_session) m_session->InitLoginInfo();
        // The first test has its own delay, and OnTimer then repeats it at the regular interval.
        StartTimer(TIMER_SPEED_TEST, kSpeedTestFirstMs);
    }
    return 0;
}

LRESULT CGoldTraderDlg::OnKickOut(WPARAM, LPARAM lParam) {
    const int code = static_cast<int>(lParam);
    // The session token stays out of the log.
    WriteLog(LOG_LEVEL_EVENT, u"Notify KickOut .code=%d, token=%s", code, m_strToken.IsEmpty() ? u"" : u"***");
    ShowLoginStatus(0, TLS_KICKED_OUT, 0);
    // Must come before the lines below, because LogoutAll inside it clears the kicked-out flag and
    // the reason.
    Reset();
    // Ends automatic reconnecting, so the user has to log in again.
    m_bReconnect = 0;
    m_bKickedOut = 1;
    m_nKickReason = code != 0 ? 2 : 0;
    ShowDisplayState();
    ShowReconnectButton(8264);
    // Codes 1 and 2 share one text, 3 has its own, and all others, 0 included, get the general
    // one.
    const int textId = (code == 1 || code == 2) ? 9470 : code == 3 ? 13054 : 11945;
    // Asked for last, when the state and the button are already settled.
    m_hooks->ShowReLoginDialog(LANG_TEXT(textId));
    return 0;
}

LRESULT CGoldTraderDlg::OnKeepAliveAnswer(WPARAM wParam, LPARAM) {
    if (wParam == 0) {
        m_lastKeepAlive[0] = Now();
    } else if (wParam == 1) {
        m_lastKeepAlive[1] = Now();
        // An answer on the message channel also puts its reconnect wait back to the full 30 ticks.
        m_nMsgCountdown = 30;
    }
    return 0;
}

void CGoldTraderDlg::ReloadAllIndent() {
    Post(WM_TRADE_DISCONNECT, 0, 0);
    HideReconnectButton();
    OnStartConnect(0, 0);  // nothing while the link is up: the loss handling reconnects
    if (GetSafeHwnd()) Invalidate();
    WriteLog(LOG_LEVEL_EVENT, u"Request all indent list.");
}

LRESULT CGoldTraderDlg::OnReconnectNow(WPARAM, LPARAM) {
    HideReconnectButton();
    OnStartConnect(0, 0);
    if (GetSafeHwnd()) Invalidate();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Closing

void CGoldTraderDlg::CloseChannel(int c) {
    // Both login timers of the message channel are stopped in every state, so neither can fire for
    // a link that is gone.
    if (c == 1) {
        m_bMsgLoginSent = false;
        StopTimer(TIMER_MSG_LOGIN_WAIT);
        StopTimer(TIMER_MSG_LOGIN_TIMEOUT);
    }
    switch (m_state[c]) {
    case CS_CONNECTING:
        m_state[c] = CS_IDLE;
        if (m_session) m_session->Disconnect(c);
        break;
    case CS_CONNECTED:
        StopTimer(TIMER_CONNECT_RETRY + static_cast<UINT_PTR>(c));
        m_state[c] = CS_IDLE;
        if (m_session) m_session->Disconnect(c);
        break;
    case CS_LOGGEDIN:
        StopTimer(TIMER_KEEPALIVE + static_cast<UINT_PTR>(c));
        m_state[c] = CS_IDLE;
        if (c == 0 && m_session) {
            // The user is named only while the store still lists the account, otherwise 0 is sent.
            // The channel therefore has to be closed before the store is emptied, and the logout
            // has to go out before Disconnect.
            const std::uint32_t user = m_store->FindListedAccount(m_uLoginUserId) ? m_uLoginUserId : 0;
            m_session->LogOut2(user, m_uCompanyId);
        }
        if (m_session) m_session->Disconnect(c);
        break;
    default:
        break;
    }
    // Runs for an idle channel too and comes last, so it also removes whatever was posted up to
    // the end of Disconnect.
    RemoveChannelMessages(c);
}

// Stops the session timers and closes both channels, but keeps the session object open for another
// connect. The stored trade data stays until ClearTradeViews.
void CGoldTraderDlg::LogoutAll() {
    for (UINT_PTR id : {TIMER_SERVER_CLOCK, TIMER_TRADE_TIME_MS, TIMER_SERVER_TIME, TIMER_RECONNECT,
                        TIMER_CONNECT_COUNTDOWN, TIMER_OWNER_SHOWN, TIMER_LISTS_TIMEOUT, TIMER_DEALS_TIMEOUT, TIMER_SPEED_TEST})
        StopTimer(id);
    m_nDisplayState = 0;
    CloseChannel(0);
    CloseChannel(1);
    m_fail[0] = m_fail[1] = 0;
    m_bKickedOut = 0;
    m_nKickReason = 0;
}

// Unlike LogoutAll this also closes the session object, so it is meant for the end of the session
// and not for a reconnect.
void CGoldTraderDlg::CloseSession() {
    for (UINT_PTR id : {TIMER_SERVER_CLOCK, TIMER_TRADE_TIME_MS, TIMER_SERVER_TIME}) StopTimer(id);
    CloseChannel(0);
    CloseChannel(1);
    if (m_session) m_session->Close();
}

// The order is fixed: trade windows go first, while their data still exists, then the channels,
// whose logout looks up the account in the store, and the data last. Whether to reconnect is left
// to the caller, as m_bReconnect is not changed.
void CGoldTraderDlg::Reset() {
    WriteLog(LOG_LEVEL_EVENT, u"Reset.");
    EndTradeWindows();
    LogoutAll();
    ClearTradeViews();
}

void CGoldTraderDlg::EndTradeWindows() {
    ++m_nSessionGen;
    if (m_tradeWnd.GetSafeHwnd()) m_tradeWnd.ShowWindow(SW_HIDE);
    m_tradeWnd.RemoveAllTradeWnd();
    m_hooks->EndTradeWindows();
}

void CGoldTraderDlg::ClearTradeViews() {
    m_hooks->ClearTradeViews();
    CTradeEventText::GetInstance()->Clear();
    m_store->m_Account.Balance = m_store->m_Account.Equity = m_store->m_Account.Margin = 0;
    m_store->m_Account.FreeMargin = m_store->m_Account.MarginLevel = 0;
    // The store's products point into the symbol map, so the store is emptied first.
    m_store->ClearAll();
    m_symbols->Clear();
    CInterfaceLockSymbol::GetInstance()->Clear();
    m_tradedProducts.clear();
    m_bOrdersHanded = m_bPositionsHanded = 0;
    // Both silence clocks start again, so the idle time before a new connect does not count
    // against the next link.
    m_lastKeepAlive[0] = m_lastKeepAlive[1] = Now();
}

// ---------------------------------------------------------------------------------------------
// Timers

void CGoldTraderDlg::ConnectMessageChannel() {
    // Begins a new walk through the message servers. Later attempts after a failure go through
    // ConnectCurrent.
    if (!m_session) return;
    m_fail[1] = 1;
    const CString key = [&] {
        CString k;
        k.Format(u"host%d", m_index[1]);
        return k;
    }();
    const CString host = platform::ProfileString(m_strServerFile, u"ZPMARKETSVR", key, u"0.0.0.0").Left(260);
    // The entry's own "port<n>" when it has one, else the section's single "port".
    CString portKey;
    portKey.Format(u"port%d", m_index[1]);
    int portValue = platform::ProfileInt(m_strServerFile, u"ZPMARKETSVR", portKey, -1);
    // The default of -1 tells a missing key from a port that is really 0; only a missing one falls
    // back to the shared port.
    if (portValue < 0) portValue = platform::ProfileInt(m_strServerFile, u"ZPMARKETSVR", u"port", 0);
    const auto port = static_cast<std::uint16_t>(portValue);
    CString typeKey;
    typeKey.Format(u"type%d", m_index[1]);
    const int type = platform::ProfileInt(m_strServerFile, u"ZPMARKETSVR", typeKey, 0);
    if (host == u"0.0.0.0" && port == 0) {
        // No message server in this environment: the channel stays idle.
        WriteLog(LOG_LEVEL_DETAIL, u"11 Connect: no message server configured");
        // Unlike in ConnectCurrent, an empty entry is not counted as a failure here, so it starts
        // no retry.
        m_state[1] = CS_IDLE;
        return;
    }
    m_state[1] = CS_CONNECTING;
    m_session->SetSSL(1, type == 2, m_strCertFile);
    const TradeProxy proxy = LoadProxy();
    const CString live = m_hooks->ServiceHost(host, 1);
    WriteLog(LOG_LEVEL_EVENT, u"11 Connect IP:%s %s, Port:%d!", host.GetString(), live.GetString(), static_cast<int>(port));
    m_session->Connect(1, live, port, proxy);
}

void CGoldTraderDlg::OnTimer(UINT_PTR id) {
    switch (id) {
    case TIMER_SERVER_CLOCK: {
        const std::int64_t seconds = m_store->GetSessionServerTime();
        // The store's time is in seconds and is passed on in milliseconds.
        m_tradeWnd.SetSvrTime(static_cast<std::uint64_t>(seconds) * 1000ULL);
        break;
    }
    case TIMER_SERVER_TIME:
        if (m_session) m_session->GetServerTime(0);
        break;
    case TIMER_TRADE_TIME_MS:
        TradeTimeMs() = tradesvc::TradeServerTime() * 1000;
        break;
    case TIMER_CONNECT_RETRY: {
        // Acts only while a login waits for its answer; in other states the tick is ignored.
        if (m_state[0] != CS_CONNECTED) break;
        if (m_count[0] > 0) m_index[0] = m_index[0] % m_count[0] + 1;
        ++m_fail[0];
        if (m_fail[0] <= m_count[0]) {
            StopTimer(TIMER_CONNECT_RETRY);
            // Disconnects directly, without CloseChannel, since ConnectCurrent sets the new state
            // right away. The queue is emptied in between, or an old disconnect message could hit
            // the new attempt.
            if (m_session) m_session->Disconnect(0);
            RemoveChannelMessages(0);
            ConnectCurrent(0);
            break;
        }
        WriteLog(LOG_LEVEL_DETAIL, u" CGoldTraderDlg::OnTimer DestroySocket");
        CloseChannel(0);
        ShowLoginStatus(0, TLS_LOGIN_TIMEOUT, 0);
        // Each server has been tried once. Only a session marked for reconnecting goes on by
        // itself, after 10 seconds.
        if (m_bReconnect) StartRetryCountdown(10, 8256);
        break;
    }
    case TIMER_MSG_LOGIN_TIMEOUT:
        // A message-server login that was sent and never answered: start that channel over. While
        // the login still waits for a web session there is nothing to time out.
        StopTimer(TIMER_MSG_LOGIN_TIMEOUT);
        if (m_state[1] == CS_CONNECTED && m_bMsgLoginSent) Post(WM_MSGSVR_DISCONNECT, 1, 0);
        break;
    case TIMER_CONNECT_COUNTDOWN:
        // The count stands still while a connect is under way or the link is up.
        if (m_state[0] != CS_IDLE) break;
        StopTimer(TIMER_CONNECT_COUNTDOWN);
        if (m_nTradeCountdown > 0) --m_nTradeCountdown;
        if (m_nTradeCountdown == 0) OnStartConnect(0, 0);
        // Armed again even when OnStartConnect has just stopped it; ticks during the connect end
        // at the state check above.
        StartTimer(TIMER_CONNECT_COUNTDOWN, 1000);
        if (GetSafeHwnd()) Invalidate();
        break;
    case TIMER_KEEPALIVE:
    case TIMER_KEEPALIVE_MSG: {
        // Needs the two keep-alive timer ids to be consecutive, trade first, as the difference is
        // used as the channel number.
        const int c = static_cast<int>(id - TIMER_KEEPALIVE);
        if (c == 0) {
            WriteLog(LOG_LEVEL_DETAIL, u"KEEPALIVE timeout send KeepLive");
            if (m_session) m_session->KeepLive(m_store->m_LoginInfo.UserID);
        } else if (m_session) {
            m_session->Keepalive(1);
        }
        // The limit is measured from the last answer, not from the last request. The loss is
        // posted, so it takes the same path as a disconnect reported by the session client.
        if (Now() - m_lastKeepAlive[c] >= s_keepAliveLimitMs) {
            WriteLog(LOG_LEVEL_EVENT, u"KEEPALIVE timeout DestroySocket");
            Post(c == 0 ? WM_TRADE_DISCONNECT : WM_MSGSVR_DISCONNECT, static_cast<WPARAM>(c), 0);
        }
        break;
    }
    case TIMER_RECONNECT:
        if (m_nMsgCountdown > 0) --m_nMsgCountdown;
        // At zero one connect is started and the timer ends. A failure of that whole round sets
        // the count back to 30 and starts the timer again.
        if (m_nMsgCountdown == 0) {
            ConnectMessageChannel();
            StopTimer(TIMER_RECONNECT);
            if (GetSafeHwnd()) Invalidate();
        }
        break;
    case TIMER_MSG_LOGIN_WAIT: {
        int time[2] = {0, 0};
        const CString session = CConfig::GetInstance()->GetWebSession(time);
        // The timer keeps running, so the next second looks again.
        if (session.IsEmpty()) break;
        const std::int64_t key = (static_cast<std::int64_t>(time[1]) << 32) | static_cast<std::uint32_t>(time[0]);
        const int company = CClientConfig::GetInt(u"CONFIGVALUE", u"login-companyid", 1);
        if (m_session)
            m_session->LoginMsgSvr(1, key, GoldTraderDlgNarrow(session), GoldTraderDlgNarrow(m_store->GetLoginAccount()), std::to_string(company),
                                   CConfig::GetInstance()->m_bDemo ? "demo" : "real");
        m_bMsgLoginSent = true;
        StopTimer(TIMER_MSG_LOGIN_WAIT);
        // Restarts the 15 seconds from the moment the login is sent, so the wait for the web
        // session is not counted.
        StartTimer(TIMER_MSG_LOGIN_TIMEOUT, 15000);
        break;
    }
    case TIMER_OWNER_SHOWN:
        if (m_pOwner && m_pOwner->GetSafeHwnd() && m_pOwner->IsWindowVisible()) StopTimer(TIMER_OWNER_SHOWN);
        break;
    case TIMER_LISTS_TIMEOUT:
        // A page that never came would keep the trade windows hidden for good: the session
        // starts over as after a lost connection.
        StopTimer(TIMER_LISTS_TIMEOUT);
        // Nothing to do when the trade windows are already shown or the session has ended in the
        // meantime.
        if (m_bMainShown || m_state[0] != CS_LOGGEDIN) break;
        WriteLog(LOG_LEVEL_EVENT, u"trade lists incomplete, no page for %d ms: orders=%d positions=%d symbols=%d",
                 static_cast<int>(s_listsTimeoutMs), m_bOrdersLoaded, m_bPositionsLoaded, m_bSymbolsLoaded);
        Post(WM_TRADE_DISCONNECT, 0, 0);
        break;
    case TIMER_DEALS_TIMEOUT:
        // The link is up (a lost one ends the session and asks again at the next login): the
        // panel tells the user, who asks again.
        StopTimer(TIMER_DEALS_TIMEOUT);
        // Deals that have arrived, or a link that is gone, make the timeout meaningless.
        if (m_bDealsLoaded || m_state[0] != CS_LOGGEDIN) break;
        WriteLog(LOG_LEVEL_EVENT, u"the day's deals not answered within %d ms", static_cast<int>(s_dealsTimeoutMs));
        m_bDealsFailed = 1;
        break;
    case TIMER_SPEED_TEST:
        StartSpeedTest();
        // Starting the same id again replaces the short first delay with the regular interval.
        StartTimer(TIMER_SPEED_TEST, kSpeedTestEveryMs);
        break;
    case TIMER_FIRST_POSITIONS:
        StopTimer(TIMER_FIRST_POSITIONS);
        // Asked again only when the login's list has not come: a loaded list asked twice would
        // hand the same positions over a second time.
        if (m_session && !m_bPositionsLoaded && m_state[0] == CS_LOGGEDIN) m_session->GetPositionList(0, m_uAccountId, 0);
        break;
    default:
        CWnd::OnTimer(id);
        return;
    }
}
