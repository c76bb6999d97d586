// The speech bubble beside the status bar that lists the three server connections (real-time
// and statistics market data, trading) with a moving "reconnecting" text, and hides itself once
// all three are up.
#pragma once

#include "controls/SkinButton.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

class CDlgNetTip : public CWnd {
public:
    static constexpr int kWidth = 290;
    static constexpr int kHeight = 108;
    static constexpr UINT_PTR kHideTimer = 100;
    static constexpr UINT_PTR kAnimTimer = 101;

    CDlgNetTip();
    ~CDlgNetTip() override;

    BOOL CreateTip(CWnd* owner);
    // Refreshes and shows the tip (not while the main window is minimised).
    void Show();
    // The three lines as shown.
    void RefreshTexts();
    const CString& GetLine(int i) const { return m_lines[i]; }
    int GetCounter(int i) const { return m_counters[i]; }
    bool AllConnected() const;
    // Whether line i showed whole when last drawn (at 12 pixels or smaller, down to 9).
    bool LineFits(int i) const { return m_fits[i]; }
    static constexpr int kSmallestSize = 9;

    CSkinButton m_btnClose;
    CBitmap m_bmpClose;  // bitmap 440

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnStateChanged();
    int LineSize(CDC& dc, int i, int room);

    CString m_lines[3];
    bool m_fits[3] = {true, true, true};
    int m_counters[3] = {0, 0, 0};
    CFont m_font;
    CWnd* m_pOwner = nullptr;
};
