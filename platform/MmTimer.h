// Multimedia timers: callbacks on one timer thread of their own, one-shot or periodic. A callback
// runs on that thread, so it must only post (PostMessage is safe from any thread).
#pragma once

#include "platform/WinUser.h"

using LPTIMECALLBACK = void (*)(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;

// The timer's id, 0 when it could not be set.
UINT timeSetEvent(UINT delayMs, UINT resolutionMs, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// After it returns the callback of that timer neither runs nor will run (unless it is called from
// that callback itself). 0 when done, 97 (TIMERR_NOCANDO) for an unknown id.
UINT timeKillEvent(UINT id);
