#include "platform/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

struct Worker {
    std::thread thread;
    bool done = false;
};

std::mutex g_workerMutex;
std::condition_variable g_done;
int g_running = 0;
// Never destroyed: a worker still running at exit must not meet a joinable thread's destructor.
std::list<Worker>& Workers() {
    static auto* workers = new std::list<Worker>;
    return *workers;
}

// Takes the threads whose job has returned out of the list (the caller joins them unlocked).
std::vector<std::thread> TakeDone() {
    std::vector<std::thread> ended;
    std::list<Worker>& all = Workers();
    for (auto it = all.begin(); it != all.end();) {
        if (it->done) {
            ended.push_back(std::move(it->thread));
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

void JoinAll(std::vector<std::thread>& ended) {
    for (std::thread& t : ended)
        if (t.joinable()) t.join();
}

void Finished(Worker* w) {
    std::lock_guard lock(g_workerMutex);
    w->done = true;
    if (--g_running == 0) g_done.notify_all();
}

}  // namespace

bool StartWorkerThread(std::function<void()> job) {
    std::vector<std::thread> ended;
    bool started = true;
    {
        std::lock_guard lock(g_workerMutex);
        ended = TakeDone();
        ++g_running;
        Worker& w = Workers().emplace_back();
        // Made under the lock, so the worker's end (which takes it) finds its thread in place.
        try {
            w.thread = std::thread([job = std::move(job), worker = &w] {
                struct Guard {
                    Worker* w;
                    ~Guard() { Finished(w); }
                } guard{worker};
                job();
            });
        } catch (const std::system_error&) {
            Workers().pop_back();
            if (--g_running == 0) g_done.notify_all();
            started = false;
        }
    }
    JoinAll(ended);
    return started;
}

int RunningWorkerThreads() {
    std::lock_guard lock(g_workerMutex);
    return g_running;
}

bool WaitForWorkerThreads(int timeoutMs) {
    std::vector<std::thread> ended;
    bool none;
    {
        std::unique_lock lock(g_workerMutex);
        none = g_done.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), [] { return g_running == 0; });
        ended = TakeDone();
    }
    // A job that returned is not yet a thread that ended: its thread-local objects (a TLS
    // library's per-thread state among them) are freed after it. Joined here, they are gone
    // before the caller goes on to exit.
    JoinAll(ended);
    return none;
}

}  // namespace platform
