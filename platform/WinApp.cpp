#include "platform/WinApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/DecimalText.h"
#include "platform/DisplayLoss.h"
#include "platform/MessageQueue.h"
#include "platform/ProcessClock.h"
#include "platform/Utf.h"
#include "platform/WorkerThread.h"
#include "platform/Wnd.h"
#include "platform/detail/WndWidget.h"

namespace {

CWinApp* g_app = nullptr;
std::vector<CString> g_args;
int g_quitPipe[2] = {-1, -1};

// Only async-signal-safe work here: the loop is told through the pipe.
void OnQuitSignal(int sig) {
    if (g_quitPipe[1] >= 0) {
        const char c = static_cast<char>(sig);
        [[maybe_unused]] ssize_t n = ::write(g_quitPipe[1], &c, 1);
    }
}

// A termination request from the desktop or the terminal reaches the application from the loop,
// so its normal exit (windows closed, settings saved) runs in order.
std::unique_ptr<QSocketNotifier> InstallQuitSignals() {
    if (::pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_quitPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char buf[16];
        int received = 0;
        for (ssize_t n; (n = ::read(g_quitPipe[0], buf, sizeof buf)) > 0;) received += static_cast<int>(n);
        static int handled = 0;
        // The first request goes the application's way (its windows close and save); one that
        // comes after it, or several at once, ends the loop at once.
        if (handled++ == 0 && received == 1 && g_app)
            g_app->OnTerminateRequest();
        else
            PostQuitMessage(0);
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    return notifier;
}

void RemoveQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    for (int& fd : g_quitPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

void CCommandLineInfo::ParseParam(const char16_t* pszParam, BOOL bFlag, BOOL) {
    if (bFlag || !pszParam || !*pszParam) return;
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

int CWinApp::Run() {
    m_nExitCode = platform::RunMessageLoop();
    return ExitInstance();
}

int CWinApp::ExitInstance() { return m_nExitCode; }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return platform::WalkPreTranslateTree(pMsg); }

void CWinApp::OnTerminateRequest() { PostQuitMessage(0); }

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    const auto& args = platform::CommandLineArgs();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const CString& a = args[i];
        const bool last = i + 1 == args.size();
        if (a.GetLength() > 0 && (a[0] == u'/' || a[0] == u'-')) {
            info.ParseParam(a.GetString() + 1, TRUE, last);
        } else {
            info.ParseParam(a.GetString(), FALSE, last);
        }
    }
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(int argc, char** argv) {
    platform::NoteMainEntered();
    std::vector<CString> args;
    for (int i = 0; i < argc; ++i) args.push_back(CString(platform::Utf8ToUtf16(argv[i])));
    platform::SetCommandLineArgs(std::move(args));

    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    int code = 0;
    {
        QApplication qapp(argc, argv);
        platform::UseProgramNumbers();
        QApplication::setQuitOnLastWindowClosed(false);
        platform::detail::WatchDisplayConnection();
        auto quitNotifier = InstallQuitSignals();
        platform::SetAppPreTranslate([app](MSG* msg) { return app->PreTranslateMessage(msg); });
        if (app->InitInstance()) {
            code = app->Run();
        } else {
            code = app->ExitInstance();
        }
        // A window the program left (one held by a global, say) goes now, while the toolkit and
        // the window table it lives in are there; its owner's destructor then finds it gone.
        platform::detail::DestroyRemainingWindows();
        // Windows destroyed after the loop's last turn (in ExitInstance, say) left their widgets
        // to it: they go before the application does. A web view still alive while the
        // application is taken down gets the engine's late tasks then, and the toolkit crashes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetAppPreTranslate(nullptr);
        quitNotifier.reset();
        RemoveQuitSignals();
        platform::detail::StopWatchingDisplay();
    }
    // A worker that outlived the program's own wait would run on while the libraries' exit
    // handlers free what it uses; leave without them.
    if (platform::RunningWorkerThreads() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

namespace platform {

const std::vector<CString>& CommandLineArgs() { return g_args; }

void SetCommandLineArgs(std::vector<CString> args) { g_args = std::move(args); }

}  // namespace platform
