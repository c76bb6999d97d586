// Shared fixtures of the control tests: a host window, pictures of what it shows, artefacts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controls/SkinImages.h"
#include "platform/MessageQueue.h"
#include "platform/WindowPicture.h"
#include "platform/Wnd.h"

// A plain top-level window that hosts the control under test.
class HostWnd : public CWnd {
public:
    std::vector<MSG> posted;
    explicit HostWnd(int w = 240, int h = 120) {
        CreateEx(0, u"KvzHost", u"host", WS_POPUP, CRect(0, 0, w, h), nullptr, 0);
    }
    ~HostWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER) posted.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {}});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message) const {
        int n = 0;
        for (const MSG& m : posted) n += m.message == message;
        return n;
    }
};

inline platform::WindowPicture Picture(const CWnd& w) { return platform::PaintWindowPicture(w.GetSafeHwnd()); }

// Keeps a picture for a person to look at, under the build's artefact folder.
inline void KeepArtefact(const platform::WindowPicture& pic, const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    pic.SavePng(std::string(dir ? dir : "artefacts") + "/controls/" + name + ".png");
}

inline void Pump() { platform::PumpPending(); }

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterSkinImages(); }
    void TearDown() override {
        platform::PumpPending();
        platform::ResetMessageQueue();
    }
};
