// How a window looks to a person: drawn afresh (every child too) under the text watch, its picture
// and what is wrong with its texts; the picture is also written where a person can open it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TextFaults.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TextWatch.h"
#include "platform/Wnd.h"

namespace kvz3test {

struct WindowLook {
    platform::WindowImage image;
    std::vector<std::string> faults;
};

inline WindowLook LookAtWindow(CWnd& wnd, const std::string& png) {
    WindowLook look;
    platform::PumpPending();
    wnd.Invalidate();
    EnumChildWindows(wnd.GetSafeHwnd(), [](HWND h) {
        CWnd::FromHandle(h)->Invalidate();
        return TRUE;
    });
    platform::TextWatch watch;
    EXPECT_TRUE(platform::RenderWindow(wnd.GetSafeHwnd(), look.image)) << png;
    look.faults = TextFaults(watch.Take());
    platform::RenderWindowToPng(wnd.GetSafeHwnd(), png);
    return look;
}

}  // namespace kvz3test
