// How long the running process has existed, for the start-up figures the trace log reports.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the kernel started this process (its start time has the kernel's clock-tick
// resolution, 10 ms on most systems); -1 when it cannot be read.
std::int64_t MillisecondsSinceProcessStart();

// The program's entry notes when it was reached (after the dynamic loader and the libraries'
// static initialisers); the time is kept for the start-up lines of the trace log, -1 before.
void NoteMainEntered();
std::int64_t MainEnteredMs();

}  // namespace platform
