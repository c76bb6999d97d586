// The dock of the trade pane: a band at the bottom of the main window that hosts the docked pane,
// and the switch between docked, floating and closed on WM_SHOW_TRADE_PANE. The pane's last state
// is kept in the user's settings and comes back at the next start.
#pragma once

#include <functional>
#include <memory>

#include "platform/Wnd.h"
#include "views/DragWnd.h"

class CPaneManager : public CWnd {
public:
    enum State : int { STATE_FLOATING = 1, STATE_DOCKED = 2, STATE_CLOSED = 3 };
    static constexpr int kDockHeight = 220;
    static constexpr int kTallDockHeight = 420;

    // The process-wide dock (null before the main window made it).
    static CPaneManager* GetInstance();

    CPaneManager();
    ~CPaneManager() override;

    // A child band of the host window with its floating window; `relayout` lays the host out
    // again when the dock's height changes.
    using CWnd::Create;
    BOOL Create(CWnd* host, std::function<void()> relayout);
    // Hands the pane to the dock in the state the user left it in (docked at the first start).
    void Attach(CWnd* pane);
    CWnd* GetPane() const { return m_pPane; }
    int GetState() const { return m_nState; }
    int GetPreviousState() const { return m_nPrevState; }
    // Height the host gives the band: 0 unless a pane is docked.
    int GetDockHeight() const;
    CDragWnd& GetFloatWnd() { return m_float; }
    // Docks (2), floats (1) or closes (3) the pane, as WM_SHOW_TRADE_PANE does.
    void Show(int code, CWnd* pane);
    // Closes the pane for the session's end (a re-login, a kick-out): the user's own choice of
    // docked, floating or closed stays kept for the next start.
    static void CloseForSessionEnd(HWND paneManager);

    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Tell(int state);
    // What the pane does with the state it is told: "ClosePane" follows it while the market data
    // are up, "FloatPane" always.
    static void KeepToldState(int state);
    void Relayout();
    CWnd* m_pPane = nullptr;     // the pane, docked or not
    bool m_bDocked = false;
    int m_nState = STATE_DOCKED;
    int m_nPrevState = STATE_DOCKED;
    CDragWnd m_float;
    std::function<void()> m_relayout;
};
