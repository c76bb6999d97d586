// Job 1: download the release package (and the optional resource package) from their addresses in
// turn, check each against its SHA-256, extract into a fresh private folder, install, and report
// to the update window.
#pragma once

class CInnerThread;

// Always answers false: the window learns the outcome from the job's messages.
bool DoDownloadJob(CInnerThread* thread, void* arg);
// Posts WM_UPD_PROGRESS to the update window while it exists.
void PostProgress(long long total, long long done);
// The pause between download and extraction (1000 ms; tests shorten it).
void SetDownloadJobPause(int milliseconds);
