// Shared fixtures of the window tests: a window that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Wnd.h"

struct Seen {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

class RecordingWnd : public CWnd {
public:
    std::vector<Seen> seen;
    std::vector<UINT> filter;  // only these messages are recorded (empty: all)
    std::function<LRESULT(UINT, WPARAM, LPARAM, bool*)> onMessage;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (filter.empty() || std::find(filter.begin(), filter.end(), message) != filter.end())
            seen.push_back({message, wParam, lParam});
        if (onMessage) {
            bool handled = false;
            const LRESULT r = onMessage(message, wParam, lParam, &handled);
            if (handled) return r;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    void Watch(std::vector<UINT> only) {
        filter = std::move(only);
        seen.clear();
    }
    std::vector<UINT> Messages() const {
        std::vector<UINT> v;
        for (const Seen& s : seen) v.push_back(s.msg);
        return v;
    }
    bool CreatePopup(int w = 200, int h = 100, DWORD style = WS_POPUP) {
        return CreateEx(0, u"KvzTest", u"test", style, CRect(10, 10, 10 + w, 10 + h), nullptr, 0) != FALSE;
    }
    bool CreateChild(CWnd* parent, UINT id, const CRect& rc, DWORD style = WS_CHILD | WS_VISIBLE) {
        return Create(u"KvzChild", u"", style, rc, parent, id) != FALSE;
    }
};

// Drops queued messages and waits for deferred deletions, so one test cannot leak into the next.
inline void SettleQueue() {
    platform::PumpPending();
    platform::ResetMessageQueue();
}
