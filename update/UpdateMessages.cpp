/*
 * Holds the update window's handle atomically, so threads can share it.
 */
#include "update/UpdateMessages.h"

#include <atomic>

namespace {
std::atomic<HWND> g_window{nullptr};
}

HWND GetUpdateWindow() { return g_window.load(); }
void SetUpdateWindow(HWND window) { g_window.store(window); }
