/*
 * Adapts the platform's page view to the general window creation call and swallows right-button
 * presses and releases before they are dispatched.
 */
#include "controls/Explorer.h"

BOOL CExplorer::Create(LPCWSTR, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
    if (!CHtmlViewCtrl::Create(style, rect, parent, id)) return FALSE;
    if (windowName) SetWindowText(windowName);
    return TRUE;
}

BOOL CExplorer::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && (pMsg->message == WM_RBUTTONDOWN || pMsg->message == WM_RBUTTONUP)) return TRUE;
    return CHtmlViewCtrl::PreTranslateMessage(pMsg);
}
