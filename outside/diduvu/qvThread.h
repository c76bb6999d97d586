// The runtime's thread object: Run on a new thread, then the end notification on that same
// thread. The runtime owns a started object and deletes it after the end notification.
#pragma once

namespace diduvu {

class qvThread {
public:
    virtual ~qvThread() = default;
    virtual bool Run(void* arg) { return false; }
    virtual void OnEnd() {}
    virtual bool IsAlive() const { return true; }
};

// Starts the thread; second argument as in the runtime's call (always 0 from the updater). False
// when no thread could be started; the object is deleted then too.
bool StartThread(qvThread* thread, void* arg);

}  // namespace diduvu
