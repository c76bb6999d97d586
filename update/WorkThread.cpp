/*
 * Sends a job's status to the update window. SendMessage returns only after handling, so the text
 * pointer stays valid meanwhile.
 */
#include "update/WorkThread.h"

#include "platform/MessageQueue.h"
#include "platform/Wnd.h"
#include "update/UpdateMessages.h"

void CWorkThread::NotifyWindow() {
    const HWND window = GetUpdateWindow();
    if (!window || !IsWindow(window)) return;
    const WPARAM flags = (m_error ? 1u : 0u) | (m_enabled ? 0u : 0x10000u);
    ::SendMessage(window, WM_UPD_STATUS, flags, reinterpret_cast<LPARAM>(m_statusText.GetString()));
}
