// Coalesced posts: notices that stand for "read the current state again". Implemented with the
// user-interface thread's queue in MessageQueue.cpp.
#pragma once

#include <cstddef>

#include "platform/WinUser.h"

namespace platform {

// Posts like PostMessage unless a message equal in window, id, wParam and lParam posted this way
// is still waiting: then nothing is queued and the result is TRUE. The mark goes when the message
// leaves the queue, before its handler runs, so a change after that is posted again. For notices
// whose handler reads the current state, never for payloads: a fast producer then queues at most
// one notice per window, id and value however slowly the user-interface thread drains.
BOOL PostCoalesced(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posted messages waiting for hWnd (null: any window) with the given id (0: any id).
std::size_t CountPosted(HWND hWnd, UINT message);

}  // namespace platform
