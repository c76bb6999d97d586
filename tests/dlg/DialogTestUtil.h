// What the dialog tests share: where offscreen pictures go, a real mouse click on a button, and
// one modal run of a dialog that only renders itself.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dlg/DialogShowHook.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"

namespace dlgtest {

// The path of an offscreen picture of the dialog tests.
inline std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/dlg";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Moves onto the button, presses and releases the left button, and lets the posted message run.
inline void Press(CWnd& button) {
    using namespace platform::testinput;
    const HWND h = button.GetSafeHwnd();
    SendMouse(h, Mouse::Move, Button::None, {10, 10}, 0);
    SendMouse(h, Mouse::Press, Button::Left, {10, 10}, MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, {10, 10}, 0);
    platform::PumpPending();
}

// Runs dialog D modally (set up by `setup` first) only to render it to the picture `name`.
template <class D, class Setup>
void RenderDialog(const std::string& name, Setup setup) {
    DialogShowHook<D>::Set([&](D& dlg) {
        platform::PumpPending();
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(name));
        dlg.EndDialog(IDCANCEL);
    });
    D dlg;
    setup(dlg);
    dlg.DoModal();
    DialogShowHook<D>::Set(nullptr);
}

template <class D>
void RenderDialog(const std::string& name) {
    RenderDialog<D>(name, [](D&) {});
}

}  // namespace dlgtest
