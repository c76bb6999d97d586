// The README's pictures, drawn by the program itself: the application object runs as the real
// program does (it logs in to the broker named in the program folder's configuration), and once
// the default page shows the broker's history it renders, offscreen, the main window in the black
// skin, the order window over the page's product, and the main window again in the white skin,
// then leaves through its Exit command.
//
// ReadmePictures --appdir DIR --out OUTDIR [--language N]   (N: 0 simplified Chinese, 1
// traditional Chinese, 2 English, 3 Vietnamese; English by default)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "MainFrm.h"
#include "MainView.h"
#include "TradeWindowHost.h"
#include "VelmoraApp.h"
#include "Gold/GoldTrader/DlgOdd.h"
#include "dlg/DlgDefaultSettingFirst.h"
#include "dlg/DlgLogin.h"
#include "dlg/DlgLoginSM.h"
#include "dlg/LoginWndHolder.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/AppDir.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "views/KLineView.h"

namespace {

std::string g_out = ".";
int g_language = 2;

// The display-defaults question of a first start, answered with its defaults.
int FirstStartWithDefaults() {
    CDlgDefaultSettingFirst dlg;
    if (!dlg.Create(CDlgDefaultSettingFirst::IDD, nullptr)) return IDCANCEL;
    dlg.SendMessage(WM_DEFAULTSETTING_OK, 0, 0);
    dlg.DestroyWindow();
    return IDOK;
}

bool Render(CWnd* wnd, const char* name) {
    const std::string path = g_out + "/" + name;
    const bool ok = wnd && platform::RenderWindowToPng(wnd->GetSafeHwnd(), path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

// The login disclaimer a new program folder shows is agreed to with its button.
void AgreeToDisclaimer() {
    CLoginWndHolder* holder = CLoginWndHolder::GetInstance();
    if (!holder || !holder->HasLoginSMDlg()) return;
    CDlgLoginSM* sm = holder->GetLoginSMDlg();
    if (!sm->GetSafeHwnd() || !sm->IsWindowVisible()) return;
    CRect rc;
    sm->m_btnAgree.GetClientRect(&rc);
    platform::testinput::SendClick(sm->m_btnAgree.GetSafeHwnd(), {rc.CenterPoint().x, rc.CenterPoint().y});
}

void Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    static int stage = 0, waited = 0;
    AgreeToDisclaimer();
    CVelmoraApp* app = GetVelmoraApp();
    auto* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
    if (!frame || !app->m_bMainWndShown || !frame->IsWindowVisible()) return;
    CMainView& view = frame->m_wndView;
    ++waited;
    switch (stage) {
        case 0:
            frame->PostMessage(WM_COMMAND, ID_LANG_FIRST + static_cast<UINT>(g_language), 0);
            frame->PostMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
            stage = 1;
            waited = 0;
            return;
        case 1: {
            // The history and a few rounds of live quotes (a minute at most).
            auto* chart = dynamic_cast<CKLineView*>(view.GetLayoutManager().GetPrimary());
            const bool history = chart && chart->GetKLineWnd().VisibleCount() > 1;
            if ((!history || waited < 10) && waited < 200) return;
            Render(frame, "main-black.png");
            view.SendMessage(WM_COMMAND, 33763, 0);
            stage = 2;
            waited = 0;
            return;
        }
        case 2: {
            CTradeWindowHost* host = CTradeWindowHost::Current();
            CDlgOdd* order = host ? host->OrderDlg() : nullptr;
            if ((!order || !order->IsWindowVisible() || waited < 3) && waited < 30) return;
            Render(order, "order-black.png");
            if (order) order->ShowWindow(SW_HIDE);
            frame->PostMessage(WM_COMMAND, ID_SKIN_FIRST + 1, 0);
            stage = 3;
            waited = 0;
            return;
        }
        case 3:
            if (waited < 5) return;
            Render(frame, "main-white.png");
            // The next start opens in the black skin again.
            frame->PostMessage(WM_COMMAND, ID_SKIN_FIRST, 0);
            stage = 4;
            return;
        default:
            ::KillTimer(nullptr, timer);
            frame->PostMessage(WM_COMMAND, ID_APP_EXIT_CMD, 0);
            return;
    }
}

class PicturesApp : public CVelmoraApp {
public:
    BOOL InitInstance() override {
        CDlgLogin::s_firstStartDialog = &FirstStartWithDefaults;
        const BOOL ok = CVelmoraApp::InitInstance();
        if (ok) ::SetTimer(nullptr, 0, 300, &Tick);
        return ok;
    }
};

PicturesApp theApp;

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--appdir" && i + 1 < argc) {
            platform::SetAppDirOverride(CString(argv[i + 1]));
            CDorvane::GetInstance()->SetBaseDir(argv[i + 1]);
            ++i;
        } else if (a == "--out" && i + 1 < argc) {
            g_out = argv[++i];
        } else if (a == "--language" && i + 1 < argc) {
            g_language = std::atoi(argv[++i]);
        } else {
            args.push_back(argv[i]);
        }
    }
    args.push_back(nullptr);
    return AfxWinMain(static_cast<int>(args.size()) - 1, args.data());
}
