// The speed-test interface: reads the servers of a kind from the environment's configuration
// (or takes a list it was given), times a connect to each on a thread per kind and posts the
// notification once the kind is done.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "outside/pingrove/Pingrove.h"

class CPingroveTester : public IPingrove {
public:
    static constexpr int kKinds = 2;
    static constexpr int kMaxServers = 256;   // a larger count in a file is read as this many
    static constexpr int kDefaultTimeoutMs = 5000;

    CPingroveTester();
    ~CPingroveTester() override;

    void Init() override;
    void Finish() override;
    void SetTimeout(int ms) override;
    void SetProgramDir(const CString& dir) override;
    void SetServers(int kind, const std::vector<PingroveServer>& servers) override;
    bool IsTesting(int kind) const override;
    void SetNotify(HWND wnd, UINT message) override;
    void Cancel() override;
    void SetEnvironment(int demo) override;
    void SetParam(int value) override;
    void SetUser(const CString& user) override;
    void SetOption(int flag) override;
    int Test(int start, int kind, std::list<TestServerResult>& results) override;
    void Reset() override;

    // The servers a test of the kind would measure now, in file order.
    std::vector<PingroveServer> ConfiguredServers(int kind) const;
    // Orders measured servers for the callers: the ones that answered by latency (file order on
    // a tie), then the others in file order; the first that answered is marked preferred.
    static std::list<TestServerResult> RankResults(const std::vector<TestServerResult>& measured);

private:
    static int Slot(int kind) { return kind == PINGROVE_QUOTE ? 1 : 0; }
    void JoinFinished(int slot);
    void StopAll();
    void Run(int slot, std::vector<PingroveServer> servers, HWND wnd, UINT message, int timeoutMs);

    mutable std::mutex m_mutex;
    CString m_strProgramDir;
    CString m_strUser;
    int m_nDemo = 0;
    int m_nParam = 0;
    int m_nOption = 0;
    int m_nTimeoutMs = kDefaultTimeoutMs;
    HWND m_hNotify = nullptr;
    UINT m_uMessage = 0;
    std::array<std::vector<PingroveServer>, kKinds> m_fixed;
    std::array<std::list<TestServerResult>, kKinds> m_results;
    std::array<std::thread, kKinds> m_threads;
    std::array<std::atomic<bool>, kKinds> m_running{};
    std::atomic<bool> m_cancel{false};
};
