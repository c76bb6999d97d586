// The server speed test: measures how long a TCP connection to each configured server of a kind
// takes, on threads of its own, and announces each finished kind by posting the message the
// caller named. Callers reach the operations through the interface below, whose order is fixed.
#pragma once

#include <list>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// Server kinds of a test.
enum PingroveKind : int { PINGROVE_TRADE = 0, PINGROVE_QUOTE = 1 };

// One measured server.
struct TestServerResult {
    CString host;
    int port = 0;
    int latency = -1;          // milliseconds to connect; -1 when the server did not answer
    unsigned load = 0;         // clients a market server serves (a trade server's is not asked: 0)
    unsigned capacity = 0;     // clients it takes; 0: not known (load / capacity is then no percentage)
    int preferred = 0;         // 1 for the fastest server that answered
    int connected = 0;         // 1 when the connection was accepted (a market server: and its quote source answered)
};

// A server to test, as a configuration file names it.
struct PingroveServer {
    CString host;
    int port = 0;
};

class IPingrove {
public:
    // 0: prepares a new interface.
    virtual void Init() = 0;
    // 1: stops every running test (waits for its thread) before the interface is released.
    virtual void Finish() = 0;
    // 2: how long one connect may take, in milliseconds (default 5000).
    virtual void SetTimeout(int ms) = 0;
    // 3: the folder that holds config/ (default the program folder).
    virtual void SetProgramDir(const CString& dir) = 0;
    // 4: tests this list for the kind instead of the configured servers; an empty list goes back
    // to the configuration.
    virtual void SetServers(int kind, const std::vector<PingroveServer>& servers) = 0;
    // 5: whether a test of the kind is running.
    virtual bool IsTesting(int kind) const = 0;
    // 6: where finished kinds are announced: message posted to wnd with lParam = the kind.
    virtual void SetNotify(HWND wnd, UINT message) = 0;
    // 7: stops the running tests without announcing them.
    virtual void Cancel() = 0;
    // 8: the environment whose servers are tested: 1 demo, 0 real.
    virtual void SetEnvironment(int demo) = 0;
    // 9: a test parameter, kept as given.
    virtual void SetParam(int value) = 0;
    // 10: the account whose own trade-server file is preferred; empty for none.
    virtual void SetUser(const CString& user) = 0;
    // 11: a flag, kept as given.
    virtual void SetOption(int flag) = 0;
    // 12: start 1 starts testing the kind (the list is not touched; a kind still testing is left
    // alone) and returns 1 when a test runs; start 0 replaces the list by the last results of the
    // kind, fastest first, and returns their count.
    virtual int Test(int start, int kind, std::list<TestServerResult>& results) = 0;
    // 13: forgets the results of every kind.
    virtual void Reset() = 0;

protected:
    virtual ~IPingrove() = default;
    friend void ReleasePingroveInterface(IPingrove* p);
};

// A new interface; give it back with ReleasePingroveInterface.
IPingrove* GetPingroveInterface();
// Stops its tests and destroys it; null is ignored.
void ReleasePingroveInterface(IPingrove* p);
