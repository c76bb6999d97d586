// One HTTP request on a worker thread of its own, whose result reaches a window as one message
// (WM_HTTP_REPLY or the caller's id), handled on the user-interface thread:
//   wParam 0  the request failed (or, for StartPost, the body was empty and nothing was saved);
//   wParam 1  the body was written to the reply file;
//   otherwise a new[] buffer holding the body and a NUL, which the receiver owns (TakeReplyBody);
//   lParam    the caller's cookie.
// A window destroyed before the reply gets nothing, and the buffer is freed. The worker never
// waits for the window: the reply is queued to the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr UINT WM_HTTP_REPLY = WM_USER + 200;

class CHttpAsyncRequest {
public:
    CHttpAsyncRequest();

    // GET whose reply counts only with status 200 and a complete body of the announced
    // Content-Length; a proxy's 407 is answered once with empty credentials.
    void StartGet(const CString& url, const CString& file, LPARAM cookie, HWND wnd);
    // Through HttpRequest (any status counts); the saved file holds the body up to its first NUL.
    void StartPost(const CString& url, const CString& file, LPARAM cookie, int post, HWND wnd);

    // The body of a reply message whose wParam is a buffer, freeing the buffer.
    static std::string TakeReplyBody(WPARAM wParam);

    CString m_strUrl;
    int m_nPost = 0;
    CString m_strFile;
    LPARAM m_lParam = 0;
    HWND m_hWnd = nullptr;
    bool m_bThreadStarted = false;  // the last start got its worker
    UINT m_nMsg = WM_HTTP_REPLY;
    BOOL m_bSaveFile = TRUE;
};
