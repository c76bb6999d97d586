// Worker threads of the program: each runs one job and ends. The count of live workers lets the
// exit (and tests) wait until the last one has finished; ended threads are joined by the next start
// or wait.
#pragma once

#include <functional>

namespace platform {

// Starts a detached thread running job. False when the system refuses a thread (job not run).
bool StartWorkerThread(std::function<void()> job);
// Workers still running.
int RunningWorkerThreads();
// Waits until no worker runs or timeoutMs passes; true when none is left. The threads of the
// finished workers have ended (thread-local objects destroyed) when it returns.
bool WaitForWorkerThreads(int timeoutMs);

}  // namespace platform
