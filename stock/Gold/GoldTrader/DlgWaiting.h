// The waiting window: an 80 x 80 animated picture shown while the account web requests of the
// real-account registration and of the real/demo switch wait for their answers.
#pragma once

#include "controls/GifPlayer.h"
#include "platform/Dialog.h"

class CDlgWaiting : public CDialog {
public:
    enum { IDD = 1584 };
    static constexpr int kSize = 80;
    static constexpr UINT_PTR kFrameTimer = 1;

    explicit CDlgWaiting(CWnd* parent = nullptr);
    ~CDlgWaiting() override;

    // The one window of the trading session, made on first use; shown or hidden.
    static void ShowShared(bool show);
    static CDlgWaiting* Shared();
    // Destroys the shared window (the session window goes).
    static void ReleaseShared();

    bool IsAnimating() const { return m_gif.IsTicking() != 0; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CGifPlayer m_gif;
};
