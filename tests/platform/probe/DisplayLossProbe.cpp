// display_loss_probe READY GO REPORT MODE
// The platform's application on the X display DISPLAY names, with a handler of a lost display
// that writes REPORT ("how=" and the way the loss was found). Once its loop runs it writes READY;
// its user-interface thread then waits until the file GO exists (the test ends the X server
// meanwhile), so the loss is found only afterwards: with MODE "xlib" by an Xlib round trip on the
// display, with MODE "toolkit" by the toolkit as the loop goes on.
#include <unistd.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/DisplayLoss.h"
#include "platform/WinApp.h"
#include "platform/Wnd.h"

// Last: Xlib's macros (None, Bool, Status) reach every header after it.
#include <X11/Xlib.h>

namespace {

std::string g_ready, g_go, g_report, g_mode;

void Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    std::ofstream(g_ready) << "ready\n";
    while (!std::filesystem::exists(g_go)) ::usleep(10000);
    if (g_mode != "xlib") return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->display()) XSync(x11->display(), False);
    // Still here: the round trip did not end the program.
    std::ofstream(g_report) << "how=none\n";
}

class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override {
        platform::SetDisplayLostHandler([](const char* how) { std::ofstream(g_report) << "how=" << how << "\n"; });
        ::SetTimer(nullptr, 0, 10, &Tick);
        return TRUE;
    }
};

ProbeApp theApp;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    g_ready = argv[1];
    g_go = argv[2];
    g_report = argv[3];
    g_mode = argv[4];
    return AfxWinMain(1, argv);
}
