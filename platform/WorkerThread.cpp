#include "platform/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

std::mutex g_workerMutex;
std::condition_variable g_done;
int g_running = 0;

void Finished() {
    std::lock_guard lock(g_workerMutex);
    if (--g_running == 0) g_done.notify_all();
}

}  // namespace

bool StartWorkerThread(std::function<void()> job) {
    {
        std::lock_guard lock(g_workerMutex);
        ++g_running;
    }
    try {
        std::thread([job = std::move(job)] {
            struct Guard {
                ~Guard() { Finished(); }
            } guard;
            job();
        }).detach();
    } catch (const std::system_error&) {
        Finished();
        return false;
    }
    return true;
}

int RunningWorkerThreads() {
    std::lock_guard lock(g_workerMutex);
    return g_running;
}

bool WaitForWorkerThreads(int timeoutMs) {
    std::unique_lock lock(g_workerMutex);
    return g_done.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), [] { return g_running == 0; });
}

}  // namespace platform
