// The probe's "--save-page-twice FILE": once the main window shows a chart after the login, its user
// saves the page twice through Chart > Save Page, under "Twice1" and then "Twice2" (each typed into
// the dialog and confirmed, the dialog then closed); FILE gets "saved=N", the saves that the page list then holds, and the
// program leaves through its Exit command. The messages shown go where "--messages" says.
#include "ProbeSavePageTwice.h"

#include <cstdio>

#include "MainFrm.h"
#include "VelmoraApp.h"
#include "dlg/DlgPageManage.h"
#include "platform/MessageQueue.h"
#include "platform/Wnd.h"

namespace {

std::string g_saveTwiceFacts;

void SaveTwiceTick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int waited = 0;
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    if (!frame->m_wndView.GetLayoutManager().GetPrimary() && ++waited < 400) return;
    ::KillTimer(nullptr, timer);
    int saved = 0;
    for (const char16_t* name : {u"Twice1", u"Twice2"}) {
        CDlgPageManage::SetShowHook([name](CDlgPageManage& dlg) {
            if (CWnd* edit = dlg.GetDlgItem(997)) edit->SetWindowText(name);
            dlg.OnConfirm();
            // A save that failed leaves the dialog open, as for a user who then closes it.
            dlg.EndDialog(IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, 33205, 0);
        CDlgPageManage::SetShowHook(nullptr);
        platform::PumpPending();
        for (const _LayoutInfo& page : frame->m_wndView.GetPageList())
            if (page.name == name) ++saved;
    }
    if (FILE* f = std::fopen((g_saveTwiceFacts + ".part").c_str(), "w")) {
        std::fprintf(f, "saved=%d\n", saved);
        std::fclose(f);
        std::rename((g_saveTwiceFacts + ".part").c_str(), g_saveTwiceFacts.c_str());
    }
    frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
}

}  // namespace

void StartSavePageTwice(const std::string& report) {
    g_saveTwiceFacts = report;
    ::SetTimer(nullptr, 0, 200, &SaveTwiceTick);
}
