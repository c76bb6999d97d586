// The trading session's waiting window: a small turning ring over the main window while the
// account centre works on a switch or a binding.
#pragma once

#include "platform/Wnd.h"

class CDlgWaiting : public CWnd {
public:
    static constexpr int kSize = 64;
    static constexpr UINT_PTR kTimer = 1;

    ~CDlgWaiting() override;
    // Shows it centred on the owner (created on first use), or hides it.
    void Show(CWnd* owner, bool show);
    int GetStep() const { return m_nStep; }

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;

private:
    int m_nStep = 0;
};
