// A job thread that runs one job of its job table, chosen by number. Job 1 downloads, extracts
// and installs the release.
#pragma once

#include <map>

#include "update/WorkThread.h"

class CInnerThread;
using UpdateJobFunction = bool (*)(CInnerThread* thread, void* arg);

class CInnerThread : public CWorkThread {
public:
    CInnerThread(int job, bool enabled);
    bool Run(void* arg) override;

    int m_job;

private:
    std::map<int, UpdateJobFunction> m_jobs;
};

// Starts job number job on a new thread (only job 1 exists); false when nothing was started.
bool StartUpdateJob(int job);
