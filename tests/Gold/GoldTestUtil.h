// A gateway session that records what the session window asks of it, and a session window over
// a store of its own with a clock the tests move on.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/LoginDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/NoTradeWindows.h"
#include "TempDir.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"

// Drives a trade session window without a network: one fixture wires a real dialog, login form and
// data store to a recording link, recording hooks and a window that collects posted notices. A
// test calls the dialog's handlers, then reads what came out the other side as text lines in the
// link's call log, counters in the hooks, or notices drained from the message queue. The dialog
// owns the link, while the fixture keeps a plain pointer to it for inspection, so that pointer is
// good only as long as the dialog lives. Time and randomness come from fixture fields that the
// dialog reads through callbacks. Service settings and several singletons are shared by the whole
// process, so setup and teardown must leave them as the next test expects.
class FakeSessionLink : public ITradeSessionLink {
public:
    std::vector<std::string> calls;
    // The match is anchored at the start of each entry, so "Connect" does not count "Disconnect
    // 0". Longer names still match: "GetMarginLevel" counts both the list and the batch update
    // requests, and "Connect 1" would also count "Connect 10 ...". End the prefix with a space to
    // pin down a whole word.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    void Open(CGoldTraderDlg*) override { calls.push_back("Open"); }
    void SetTradeData(CTradeDataBase*) override { calls.push_back("SetTradeData"); }
    void SetSSL(int c, bool ssl, const std::string&) override {
        calls.push_back("SetSSL " + std::to_string(c) + " " + std::to_string(ssl ? 1 : 0));
    }
    TradeProxy lastProxy;
    void Connect(int c, const CString& host, std::uint16_t port, const TradeProxy& proxy) override {
        lastProxy = proxy;
        calls.push_back("Connect " + std::to_string(c) + " " + platform::Utf16ToUtf8(host.view()) + ":" + std::to_string(port));
    }
    void Disconnect(int c) override { calls.push_back("Disconnect " + std::to_string(c)); }
    void Close() override { calls.push_back("Close"); }
    // Only the user name goes into the log line. The other recorded fields are overwritten by each
    // login, so check them before the next one.
    void Login2(const TradeLoginParams& p) override {
        lastPassword = platform::Utf16ToUtf8(p.password.view());
        lastMac = platform::Utf16ToUtf8(p.mac.view());
        lastLoginType = p.loginType;
        lastPhoneName = platform::Utf16ToUtf8(p.phoneName.view());
        calls.push_back("Login2 " + platform::Utf16ToUtf8(p.userName.view()));
    }
    void LoginMsgSvr(int, std::int64_t, const std::string&, const std::string&, const std::string&, const std::string&) override {
        calls.push_back("LoginMsgSvr");
    }
    void InitLoginInfo() override { calls.push_back("InitLoginInfo"); }
    void LogOut2(std::uint32_t u, std::uint32_t c) override {
        calls.push_back("LogOut2 " + std::to_string(u) + " " + std::to_string(c));
    }
    void KeepLive(std::uint32_t u) override { calls.push_back("KeepLive " + std::to_string(u)); }
    void Keepalive(int c) override { calls.push_back("Keepalive " + std::to_string(c)); }
    void GetServerTime(int) override { calls.push_back("GetServerTime"); }
    void GetOrderList(int, std::uint32_t a, std::uint32_t o) override {
        calls.push_back("GetOrderList " + std::to_string(a) + " " + std::to_string(o));
    }
    void GetPositionList(int, std::uint32_t a, std::uint32_t o) override {
        calls.push_back("GetPositionList " + std::to_string(a) + " " + std::to_string(o));
    }
    void GetDealTodayList(std::uint32_t a, std::uint32_t o) override {
        calls.push_back("GetDealTodayList " + std::to_string(a) + " " + std::to_string(o));
    }
    void GetGroupSymbolList(int, std::uint32_t g, std::uint32_t o) override {
        calls.push_back("GetGroupSymbolList " + std::to_string(g) + " " + std::to_string(o));
    }
    void GetGroupTradeTimeList(int, std::uint32_t g, std::uint32_t o) override {
        calls.push_back("GetGroupTradeTimeList " + std::to_string(g) + " " + std::to_string(o));
    }
    void GetMarginLevelList(int, std::uint32_t g, std::uint32_t o) override {
        calls.push_back("GetMarginLevelList " + std::to_string(g) + " " + std::to_string(o));
    }
    void GetMarginLevelBatchUpdateList(int, std::uint32_t s, std::uint32_t o) override {
        calls.push_back("GetMarginLevelBatchUpdateList " + std::to_string(s) + " " + std::to_string(o));
    }
    void ResetListPaging() override { calls.push_back("ResetListPaging"); }
    // The order is copied before the result is decided, so orders also holds requests that were
    // refused because linkUp is false.
    bool PendOrder(int, KVZ3_DATA_ORDER& o) override {
        orders.push_back(o);
        calls.push_back("PendOrder " + std::to_string(o.Seq));
        return linkUp;
    }
    bool UpdateOrder(KVZ3_DATA_ORDER& o) override {
        calls.push_back("UpdateOrder " + std::to_string(o.Seq));
        updates.push_back(o);
        return linkUp;
    }
    bool CancelOrder(std::uint32_t id, std::uint32_t user, std::uint32_t seq, std::uint32_t group) override {
        calls.push_back("CancelOrder " + std::to_string(id) + " " + std::to_string(user) + " " + std::to_string(seq) + " " +
                        std::to_string(group));
        return linkUp;
    }
    // Only the sequence number is recorded; the position itself is ignored.
    bool UpdatePosition(_st_Data2_Pos&, std::uint32_t seq) override {
        calls.push_back("UpdatePosition " + std::to_string(seq));
        return linkUp;
    }
    bool linkUp = true;  // false: every trading request finds the link down
    std::vector<KVZ3_DATA_ORDER> orders;
    std::vector<KVZ3_DATA_ORDER> updates;
    std::string lastPassword;
    // Stays at -1 until the first Login2, which tells "no login yet" from a login of type 0.
    int lastLoginType = -1;
    std::string lastPhoneName;
    std::string lastMac;
};

class RecordingHooks : public CNoTradePanelHooks {
public:
    std::vector<CString> reLogin;
    int afterLogin = 0;
    int closePane = 0;
    int restartLink = 0;
    int quoteUpdates = 0;
    void ShowReLoginDialog(const CString& reason) override { reLogin.push_back(reason); }
    void AfterLogin() override { ++afterLogin; }
    void CloseTradePane() override { ++closePane; }
    void RestartTradeLink() override { ++restartLink; }
    void UpdateTradeQuotes(std::int32_t) override { ++quoteUpdates; }
    int endWindows = 0;
    std::vector<HWND> closedNotices;
    std::vector<bool> miniSwitches;
    void EndTradeWindows() override { ++endWindows; }
    void ClosePushNotice(HWND popup) override { closedNotices.push_back(popup); }
    void SwitchMiniMode(bool on) override { miniSwitches.push_back(on); }
};

// What the login window receives from the trade-login form.
struct Notice {
    // Taken from wParam. Kinds 0 and 1 carry a text; for higher kinds lParam is a plain number.
    int kind;
    LPARAM value;
    CString text;
};

// The program login window's stand-in: keeps what reaches it and frees the texts it takes over.
class NoticeWnd : public CWnd {
public:
    std::vector<Notice> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TRADE_LOGIN_NOTIFY) {
            Notice n{static_cast<int>(wParam), lParam, CString()};
            if (n.kind <= 1) {
                n.text = *platform::TakePayload<CString>(lParam);
                // For a text, lParam was a pointer whose payload has just been taken, so the
                // number is cleared rather than kept as a stale address.
                n.value = 0;
            }
            got.push_back(n);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CInterfaceLockSymbol::GetInstance()->Clear();
        // Files the session writes (the trade-list cache) go to this test's folder.
        savedServices = GetTradeServices();
        // Starts from a copy of the current services, so everything except the folder behaves as
        // before.
        TradeServices svc = savedServices;
        svc.appDir = [this] { return CString(dir.path().string() + "/"); };
        SetTradeServices(svc);
        store = std::make_unique<CTradeData>(&symbols);
        dlg = std::make_unique<CGoldTraderDlg>(noWindows, store.get(), &symbols);
        auto fake = std::make_unique<FakeSessionLink>();
        // The raw pointer has to be taken before the move, which leaves fake empty.
        link = fake.get();
        dlg->SetSessionLink(std::move(fake));
        dlg->SetHooks(&hooks);
        // The callbacks read the fields at each call, so a test moves time on by changing now,
        // with no need to install the clock again.
        dlg->m_nowMs = [this] { return now; };
        dlg->m_random = [this] { return random; };
        form = std::make_unique<CLoginDlg>();
        form->m_random = [] { return 0; };
        CLoginDlg::SetInstance(form.get());
        dlg->SetLoginForm(form.get());
        form->SetAccount(u"81234567");
        form->SetPassword(u"secret");
        // The window must exist before its handle is given to the form. A failure here ends SetUp
        // and skips the test body, but TearDown still runs.
        ASSERT_TRUE(target.CreateEx(0, u"KvzTest", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        form->SetNotifyTarget(target.GetSafeHwnd(), WM_TRADE_LOGIN_NOTIFY);
        WriteServers(3, "");
    }
    void TearDown() override {
        // The global pointer is cleared before the form it refers to is destroyed. The dialog goes
        // before the form because it was handed a pointer to it.
        CLoginDlg::SetInstance(nullptr);
        dlg.reset();
        form.reset();
        target.DestroyWindow();
        platform::PumpPending();
        platform::ResetMessageQueue();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CDorvane::ReleaseInstance();
        SetTradeServices(savedServices);
    }
    // `count` trade servers 10.0.0.<i>:700<i>; `extra` lines are appended to the file.
    void WriteServers(int count, const std::string& extra) {
        std::ofstream f(dir.Utf8("zpsvrdemo.ini"));
        f << "[ZPGAMESVR]\ncount=" << count << "\n";
        for (int i = 1; i <= count; ++i) f << "host" << i << "=10.0.0." << i << "\nport" << i << "=700" << i << "\n";
        f << extra;
        // Closing flushes the text to disk before LoadServerList reads it.
        f.close();
        dlg->SetServerFile(dir.File("zpsvrdemo.ini"));
        dlg->LoadServerList();
    }
    // Collects the notifications the form posted.
    std::vector<Notice> Notices() {
        // Posted messages reach the target only when the queue is pumped. The swap then empties
        // the collection, so each call returns just what arrived since the last one.
        platform::PumpPending();
        std::vector<Notice> out;
        out.swap(target.got);
        return out;
    }
    // Logs in again once the countdown of a lost session has been cut short.
    void ConnectAndLoginAgain() {
        dlg->OnReconnectNow(0, 0);
        // Lets anything posted by the reconnect step be handled before the new connection starts.
        platform::PumpPending();
        ConnectAndLogin();
    }
    // Plays the gateway's side of a successful login in order: connection start, connected, user
    // record, then login info. The default account number equals the one SetUp types into the
    // form.
    void ConnectAndLogin(std::uint32_t userId = 7, std::uint32_t accountId = 81234567) {
        dlg->OnStartConnect(0, 0);
        dlg->OnConnect(0, 0);
        auto rec = std::make_unique<TradeLoginUserRecord>();
        rec->userId = userId;
        rec->result = 0;
        rec->user.m_uUserID = userId;
        rec->account.m_uGroupID = 5;
        // The record travels as a bare pointer in lParam, so release gives up ownership here and
        // the pointer must not be used afterwards.
        dlg->OnLogin(0, reinterpret_cast<LPARAM>(rec.release()));
        TradeLoginInfo info;
        info.result = 0;
        info.account.AccID = accountId;
        info.account.GroupID = 5;
        info.groupId = 5;
        info.user.UserID = userId;
        info.token = u"0123456789abcdef0123456789abcdefXYZ";
        dlg->OnLoginInfoCmd(info);
    }

    TempDir dir;
    TradeServices savedServices;
    CInterfaceSymbol symbols;
    std::unique_ptr<CTradeData> store;
    CNoTradeWindows noWindows;  // declared before the dialog that points at it
    std::unique_ptr<CGoldTraderDlg> dlg;
    std::unique_ptr<CLoginDlg> form;
    FakeSessionLink* link = nullptr;
    RecordingHooks hooks;
    NoticeWnd target;
    std::int64_t now = 1000000;
    int random = 0;
};

// Builds an enabled symbol with two digits and a contract size of 100. The default group 5 matches
// the group ConnectAndLogin reports, so pass another group to get a symbol outside the logged-in
// account's group. Name and DipName are both set from code.
inline KVZ3_DATA_SYMBOL TradingSymbol(std::uint32_t id, const char* source, const char* code, std::uint32_t group = 5) {
    KVZ3_DATA_SYMBOL s;
    s.id = id;
    s.Groupid = group;
    s.Name = CString(platform::Utf8ToUtf16(code).c_str());
    s.DipName = s.Name;
    s.Source = CString(platform::Utf8ToUtf16(source).c_str());
    s.Digits = 2;
    s.Enable = 1;
    s.TradeStatus = 1;
    s.ContractSize = 100;
    s.ProfitCurrency = u"USD";
    return s;
}
