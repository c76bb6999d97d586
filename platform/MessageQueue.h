// The UI thread's message queue.
//
// - PostMessage is safe from any thread. Posted messages are handled on the UI thread in the
//   order they were posted, and pass through PreTranslateMessage (the application object first,
//   then the target window and its parents) like input does.
// - SendMessage on the UI thread calls the window procedure directly. From any other thread it
//   waits until the UI thread has handled the message and returns the handler's result; it
//   returns 0 at once when the target is gone or the UI thread is shutting down.
// - A message to a destroyed window is dropped without effect.
//
// Strings and records handed over in posted messages: the sender allocates a heap copy, the
// receiver owns it and frees it. Use PostPayload/TakePayload below: if the message is never
// delivered (target destroyed, queue dropped at exit) the queue frees the payload itself.
#pragma once

#include <functional>
#include <memory>

#include "platform/CString.h"
#include "platform/WinUser.h"

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessageW(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessage(h, m, w, l); }
inline LRESULT SendMessageW(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessage(h, m, w, l); }
// Looks at queued (posted) messages for hWnd (null: any window) whose id is within
// [filterMin, filterMax] (both 0: any id). PM_REMOVE takes the message out of the queue.
BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits (running the UI) until a queued message matches; FALSE when it is WM_QUIT.
BOOL GetMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);
LRESULT DispatchMessage(const MSG* msg);
// Characters are produced from key events directly; kept for loops written the Windows way.
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();
DWORD GetQueueStatus(UINT flags);
// Sends to the window procedure without queueing (same thread rules as SendMessage).
LRESULT CallWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {

bool IsUiThread();
// Runs f on the UI thread, in order with posted messages (at once if already there).
void RunOnUiThread(std::function<void()> f);
// Queues f to run on the UI thread after what is queued now, even when called there: a handler
// still at work finishes before f runs.
void PostToUiThread(std::function<void()> f);
// Application-level pre-translation (CWinApp registers itself); returns TRUE to swallow.
void SetAppPreTranslate(std::function<BOOL(MSG*)> hook);
// Runs the pre-translation chain for one message: the application hook, else the window chain.
BOOL PreTranslate(MSG* msg);
// The window chain alone: the target window, then its parents up to its top-level window.
BOOL WalkPreTranslateTree(MSG* msg);
// Processes Qt events and queued messages until the queue is empty. For tests and idle loops.
void PumpPending();
// Processes events and messages until pred() holds or timeoutMs passes; returns pred().
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the message loop until WM_QUIT; returns its exit code.
int RunMessageLoop();
// After this, worker threads waiting in SendMessage return 0 and new sends return 0 at once.
void BeginShutdown();
bool IsShuttingDown();
// Resets the shutdown state and drops every queued message (tests).
void ResetMessageQueue();

// Posts a heap payload the receiver takes over; freed here if the post fails or the message
// is dropped without delivery.
template <class T>
BOOL PostPayload(HWND hWnd, UINT message, WPARAM wParam, std::unique_ptr<T> payload);
template <class T>
std::unique_ptr<T> TakePayload(LPARAM lParam) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
}
// A copy of text on the heap, posted as lParam; the receiver calls TakePayload<CString>.
inline BOOL PostString(HWND hWnd, UINT message, WPARAM wParam, const CString& text) {
    return PostPayload(hWnd, message, wParam, std::make_unique<CString>(text));
}

namespace detail {
BOOL PostWithDeleter(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, void (*deleter)(LPARAM));
}

template <class T>
BOOL PostPayload(HWND hWnd, UINT message, WPARAM wParam, std::unique_ptr<T> payload) {
    T* raw = payload.release();
    return detail::PostWithDeleter(hWnd, message, wParam, reinterpret_cast<LPARAM>(raw),
                                   [](LPARAM p) { delete reinterpret_cast<T*>(p); });
}

}  // namespace platform
