// The server speed test ("系统测速"): measures every configured quote server and trade server,
// lists them with latency, load and a verdict, and reconnects the running program to the ones the
// user ticks.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include "controls/PngButtonEx.h"
#include "grid/GridCtrl.h"
#include "outside/pingrove/Pingrove.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CDlgTestServerSpeed : public CDialog {
public:
    static constexpr UINT IDD = 451;
    static constexpr UINT WM_TESTSPEED_RESULT = WM_USER + 5005;
    static constexpr UINT kRetestMsg = WM_USER + 100;
    static constexpr UINT kReconnectMsg = WM_USER + 111;
    static constexpr UINT kCloseMsg = WM_USER + 112;
    static constexpr UINT kGridIds[2] = {12001, 12002};

    struct TestSvrSpeed_Server {
        CString host;
        WORD port = 0;
        int latency = -1;
        int load = -1;
        int capacity = -1;
    };

    explicit CDlgTestServerSpeed(CWnd* parent = nullptr);
    ~CDlgTestServerSpeed() override;

    // The verdict of a latency: text id and whether the server can be used.
    static UINT Verdict(int latency, bool* usable);
    // The load column: "0", "1" under one percent, else the whole percent.
    static CString LoadText(unsigned load, unsigned capacity);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override { EndDialog(IDCANCEL); }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void LoadServerLists();
    // Widens each column to the longest text it can show in the language (the title, the server
    // names, every verdict with the preferred mark); gives the width the lists then need.
    int FitColumns();
    void StartKind(int kind);
    void OnResult(int pingroveKind);
    void Retest();
    void Reconnect();
    void SortGrid(int kind, int col, bool ascending);
    // A click on a data row outside the check column: ticks that row alone (or clears it).
    void ClickRow(int kind, int row);

    CGridCtrl m_grid[2];
    std::vector<TestSvrSpeed_Server> m_servers[2];
    int m_bTesting[2] = {0, 0};
    WORD m_wDefaultPort[2] = {0, 0};
    CString m_strDefaultHost[2];
    CPngButtonEx m_btnRetest, m_btnReconnect, m_btnClose;
    CFont m_font;
    CRect m_rcTip;
    IPingrove* m_pPingrove = nullptr;

    // Where the chosen servers go (the login window's switches by default); tests see them.
    std::function<void(const CString& host, int port)> m_switchMarket, m_switchTrade;
    using ShowHook = std::function<void(CDlgTestServerSpeed&)>;
    static void SetShowHook(ShowHook hook);
    // Interfaces handed back after the dialog closed, waiting until their tests can have ended.
    static std::size_t ParkedCount();
    static void ReleaseParked(unsigned long long olderThanMs);
};
