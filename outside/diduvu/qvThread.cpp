#include "outside/diduvu/qvThread.h"

#include <memory>

#include "platform/WorkerThread.h"

namespace diduvu {

bool StartThread(qvThread* thread, void* arg) {
    if (!thread) return false;
    // The worker's closure shares ownership, so the object lives through OnEnd; Run's result is
    // not used.
    std::shared_ptr<qvThread> owned(thread);
    return platform::StartWorkerThread([owned, arg] {
        owned->Run(arg);
        owned->OnEnd();
    });
}

}  // namespace diduvu
