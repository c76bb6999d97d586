/*
 * Maps job numbers to functions and runs the chosen one on its own thread; a number missing from
 * the table makes Run answer false.
 */
#include "update/InnerThread.h"

#include "update/DownloadJob.h"

CInnerThread::CInnerThread(int job, bool enabled) : CWorkThread(enabled), m_job(job) { m_jobs[1] = &DoDownloadJob; }

bool CInnerThread::Run(void* arg) {
    const auto it = m_jobs.find(m_job);
    if (it == m_jobs.end()) return false;
    return it->second(this, arg);
}

bool StartUpdateJob(int job) {
    if (job != 1) return false;
    return diduvu::StartThread(new CInnerThread(job, true), nullptr);
}
