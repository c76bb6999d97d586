/*
 * Swallows right-button messages by answering TRUE; others reach the base class.
 */
#include "update/Explorer1.h"

BOOL CExplorer1::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_RBUTTONDOWN || pMsg->message == WM_RBUTTONUP) return TRUE;
    return CHtmlViewCtrl::PreTranslateMessage(pMsg);
}
