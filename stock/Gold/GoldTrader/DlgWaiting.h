// The waiting window: an 80 x 80 animated picture shown while the account web requests of the
// real-account registration and of the real/demo switch wait for their answers.
#pragma once

#include "controls/SkinImage.h"
#include "platform/Dialog.h"

class CDlgWaiting : public CDialog {
public:
    enum { IDD = 1584 };
    static constexpr int kSize = 80;

    explicit CDlgWaiting(CWnd* parent = nullptr);
    ~CDlgWaiting() override;

    // The one window of the trading session, made on first use; shown or hidden.
    static void ShowShared(bool show);
    static CDlgWaiting* Shared();
    // Destroys the shared window (the session window goes).
    static void ReleaseShared();

    // The picture window plays its frames while the window shows.
    bool IsAnimating() const { return m_gif.GetSafeHwnd() != nullptr && m_gif.m_nFrameCount > 1; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    // The animation: a picture window of its own over the whole client area, playing the
    // file's frames on its own timer (the file has no transparent colour to draw through).
    CGifImage m_gif;
    void StartAnimation();
};
