// Shared fixtures of the control tests: a host window, pictures of what it shows, artefacts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/SkinImages.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/Wnd.h"

// A plain top-level window that hosts the control under test.
class HostWnd : public CWnd {
public:
    std::vector<MSG> posted;
    explicit HostWnd(int w = 240, int h = 120) {
        CreateEx(0, u"KvzHost", u"host", WS_POPUP, CRect(0, 0, w, h), nullptr, 0);
        ShowWindow(SW_SHOW);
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

// What a person would see of a window, painted now.
struct Pic {
    HWND hwnd = nullptr;
    platform::WindowImage image;
    COLORREF At(int x, int y) const { return image.Pixel(x, y); }
};
inline Pic Picture(const CWnd& w) {
    Pic p{w.GetSafeHwnd(), {}};
    platform::RenderWindow(p.hwnd, p.image);
    return p;
}

// What the window's image holds now, without painting it again: what the paints so far left on it.
inline Pic KeptPicture(const CWnd& w) {
    Pic p{w.GetSafeHwnd(), {}};
    platform::KeptWindowImage(p.hwnd, p.image);
    return p;
}

// Keeps a picture for a person to look at, under the build's artefact folder.
inline void KeepArtefact(const Pic& pic, const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/controls";
    std::filesystem::create_directories(folder);
    platform::RenderWindowToPng(pic.hwnd, folder + "/" + name + ".png");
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

#include "platform/TestInput.h"

namespace mouse {
using platform::testinput::Button;
using platform::testinput::Mouse;
using platform::testinput::SendMouse;
inline void Move(const CWnd& w, POINT p) { SendMouse(w.GetSafeHwnd(), Mouse::Move, Button::None, p, 0); }
inline void Down(const CWnd& w, POINT p) { SendMouse(w.GetSafeHwnd(), Mouse::Press, Button::Left, p, MK_LBUTTON); }
inline void Up(const CWnd& w, POINT p) { SendMouse(w.GetSafeHwnd(), Mouse::Release, Button::Left, p, 0); }
// A person's click: the pointer arrives, presses and releases at the same place.
inline void Click(const CWnd& w, POINT p) {
    Move(w, p);
    Down(w, p);
    Up(w, p);
    platform::PumpPending();
}
// Press inside, drag outside, release there.
inline void CancelledClick(const CWnd& w, POINT in, POINT out) {
    Move(w, in);
    Down(w, in);
    Move(w, out);
    Up(w, out);
    platform::PumpPending();
}
}  // namespace mouse
