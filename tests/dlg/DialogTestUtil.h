// What the dialog tests share: where offscreen pictures go, a real mouse click on a button, and
// one modal run of a dialog that only renders itself.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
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

// Runs body once per skin (black, white) and interface language, with both set as the program
// sets them; where names the pair for failure messages.
template <class Body>
void ForEachSkinAndLanguage(Body body) {
    for (int skin : {0, 1})
        for (int lang : {LANG_CHS, LANG_CHT, LANG_ENG, LANG_VIE}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CUserUsageHabit::GetInstance()->m_nTheme = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            body(skin, lang, "skin " + std::to_string(skin) + " lang " + std::to_string(lang));
        }
}

}  // namespace dlgtest
