#pragma once

#include <string>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginWndHolder.h"
#include "platform/Utf.h"

// What the started-program probes reach in the running program, and how they write its texts.
namespace probe {

inline std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

inline CMainFrame* Frame() {
    CVelmoraApp* app = GetVelmoraApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

inline CDlgLogin* LoginWindow() {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    return holder && holder->HasLoginDlg() ? holder->GetLoginDlg() : nullptr;
}

}  // namespace probe
