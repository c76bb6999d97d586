// A job thread that reports to the update window: at its end it sends the window its last status
// text and whether it failed.
#pragma once

#include "outside/diduvu/qvThread.h"
#include "platform/CString.h"

class CWorkThread : public diduvu::qvThread {
public:
    explicit CWorkThread(bool enabled) : m_enabled(enabled) {}
    void OnEnd() override { NotifyWindow(); }
    // Sends WM_UPD_STATUS to the update window while it exists; nothing when it is gone.
    void NotifyWindow();

    CString m_statusText;
    bool m_enabled;
    bool m_error = false;
};
