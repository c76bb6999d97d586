// What every main-window test starts from: a settings database of its own under the test's folder,
// the demo login flag, and the frame shown at the size the tests draw at.
#pragma once

#include <memory>
#include <string>

#include "MainFrm.h"
#include "controls/SkinImages.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "lang/TextRes.h"
#include "MainView.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/MessageQueue.h"

namespace kvz3test {

inline void OpenFrameStore(const std::string& dir, const CString& db) {
    RegisterSkinImages();
    CDorvane::GetInstance()->SetBaseDir(dir);
    CDorvane::GetInstance()->OpenDb(db);
    CConfig::GetInstance()->m_bDemo = true;
}

// Null when the frame cannot be made, so the caller's assertion names the failure.
inline std::unique_ptr<CMainFrame> ShowMainFrame() {
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame()) return nullptr;
    frame->MoveWindow(0, 0, 1280, 800);
    frame->ShowWindow(SW_SHOW);
    platform::PumpPending();
    return frame;
}

// A language switch while the main window shows: traditional Chinese, English and Vietnamese
// from the main window's language menu; simplified Chinese, which no menu offers, as a start
// with the saved language 0 sets it.
inline void ChooseLanguage(CMainFrame& frame, int lang) {
    if (lang == LANG_CHS) CLangPublic::GetInstance()->SetLang(lang);
    else frame.SendMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(lang), 0);
    // The windows hear of it through their posted notices.
    platform::PumpPending();
}

}  // namespace kvz3test
