// The debugger output of the Windows build. Without a sink it goes to the standard error stream
// (tools and tests read it there); the program hands it to its trace log, so that its console
// holds only what it means to say there.
#pragma once

#include "platform/WinTypes.h"

void OutputDebugStringW(LPCWSTR text);
void OutputDebugStringA(const char* text);

namespace platform {

// Takes one line of debugger output (UTF-8, without its line end), from any thread.
using DebugOutputSink = void (*)(const char* line);
// While a sink is set, the debugger output and the toolkit's own messages (its warnings, and
// what the web engine reports through it) go to the sink, a line at a time; a fatal toolkit
// message still goes to the standard error stream before it ends the process. Null gives both
// back to the standard error stream.
void SetDebugOutputSink(DebugOutputSink sink);

namespace detail {
// The program's handler of the toolkit's messages, without a sink (it is installed with the first).
void InstallToolkitMessageHandler();
}  // namespace detail

}  // namespace platform
