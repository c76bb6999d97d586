#include "platform/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Everything the handler needs, prepared at installation: the handler itself only makes system
// calls and never allocates.
struct State {
    std::string appName, appVersion, reportFolder;
    struct File {
        std::string path, description;
    };
    std::vector<File> files;
    std::string restartProgram;
    std::vector<std::string> restartArgs;
    std::vector<char*> restartArgv;
    int restartTimeout = 1;
    timespec started{};
    long utcOffset = 0;  // seconds east of UTC at installation
};

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAltStackSize = 64 * 1024;

std::atomic<State*> g_state{nullptr};
std::atomic<int> g_inCrash{0};
struct sigaction g_previous[std::size(kSignals)];
bool g_installed = false;
char* g_altStack = nullptr;
char g_copyBuffer[64 * 1024];

std::string U8(const CString& s) { return CStringA(s).GetString(); }

// --- async-signal-safe helpers -------------------------------------------------------------

struct Out {
    char buf[1024];
    std::size_t n = 0;
    int fd;
    explicit Out(int f) : fd(f) {}
    ~Out() { Flush(); }
    void Flush() {
        std::size_t off = 0;
        while (off < n) {
            const ssize_t w = ::write(fd, buf + off, n - off);
            if (w <= 0) break;
            off += static_cast<std::size_t>(w);
        }
        n = 0;
    }
    Out& S(const char* s) {
        while (s && *s) {
            if (n == sizeof buf) Flush();
            buf[n++] = *s++;
        }
        return *this;
    }
    Out& S(const std::string& s) { return S(s.c_str()); }
    Out& U(unsigned long long v, int base = 10, int width = 0) {
        char tmp[32];
        int i = 0;
        do {
            const int d = static_cast<int>(v % static_cast<unsigned>(base));
            tmp[i++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            v /= static_cast<unsigned>(base);
        } while (v && i < 31);
        while (i < width && i < 31) tmp[i++] = '0';
        char rev[33];
        for (int k = 0; k < i; ++k) rev[k] = tmp[i - 1 - k];
        rev[i] = 0;
        return S(rev);
    }
    Out& I(long long v) {
        if (v < 0) {
            S("-");
            return U(static_cast<unsigned long long>(-(v + 1)) + 1);
        }
        return U(static_cast<unsigned long long>(v));
    }
};

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

// Civil date from days since 1970-01-01.
void CivilFromDays(long long z, int* y, unsigned* m, unsigned* d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int>(yy + (*m <= 2));
}

// "YYYYMMDD-HHMMSS" (sep false) or "YYYY-MM-DD HH:MM:SS" in local time.
void FormatTime(Out& o, long long secs, bool readable) {
    int y;
    unsigned mo, d;
    const long long days = (secs >= 0 ? secs : secs - 86399) / 86400;
    const long long rem = secs - days * 86400;
    CivilFromDays(days, &y, &mo, &d);
    o.U(static_cast<unsigned>(y), 10, 4).S(readable ? "-" : "").U(mo, 10, 2).S(readable ? "-" : "").U(d, 10, 2);
    o.S(readable ? " " : "-").U(static_cast<unsigned long long>(rem / 3600), 10, 2).S(readable ? ":" : "");
    o.U(static_cast<unsigned long long>(rem / 60 % 60), 10, 2).S(readable ? ":" : "");
    o.U(static_cast<unsigned long long>(rem % 60), 10, 2);
}

// Path builder on the stack.
struct PathBuf {
    char p[4096];
    std::size_t n = 0;
    PathBuf& A(const char* s) {
        while (s && *s && n + 1 < sizeof p) p[n++] = *s++;
        p[n] = 0;
        return *this;
    }
    PathBuf& A(const std::string& s) { return A(s.c_str()); }
    PathBuf& A(unsigned long long v) {
        char tmp[24];
        int i = 0;
        do {
            tmp[i++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (i) {
            const char c[2] = {tmp[--i], 0};
            A(c);
        }
        return *this;
    }
};

const char* BaseName(const std::string& path) {
    const char* s = path.c_str();
    const char* slash = std::strrchr(s, '/');
    return slash ? slash + 1 : s;
}

bool CopyFile(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t r = ::read(in, g_copyBuffer, sizeof g_copyBuffer);
        if (r == 0) break;
        if (r < 0) {
            ok = false;
            break;
        }
        ssize_t off = 0;
        while (off < r) {
            const ssize_t w = ::write(out, g_copyBuffer + off, static_cast<std::size_t>(r - off));
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
    }
    ::close(in);
    ::close(out);
    return ok;
}

void WriteReport(const State& st, int sig, siginfo_t* info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + st.utcOffset;

    PathBuf dir;
    dir.A(st.reportFolder);
    {
        char stamp[64];
        Out o(-1);
        FormatTime(o, local, false);
        std::memcpy(stamp, o.buf, o.n);
        stamp[o.n] = 0;
        o.n = 0;
        dir.A(stamp).A("-").A(static_cast<unsigned long long>(getpid()));
    }
    if (::mkdir(dir.p, 0700) != 0) return;

    PathBuf report = dir;
    report.A("/crash.txt");
    const int fd = ::open(report.p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    {
        Out o(fd);
        o.S("program: ").S(st.appName).S("\n");
        o.S("version: ").S(st.appVersion).S("\n");
        o.S("signal: ").I(sig).S(" (").S(SignalName(sig)).S(")\n");
        if (info) {
            o.S("code: ").I(info->si_code).S("\n");
            o.S("address: 0x").U(reinterpret_cast<unsigned long long>(info->si_addr), 16).S("\n");
        }
        o.S("process: ").U(static_cast<unsigned long long>(getpid()));
        o.S(" thread: ").U(static_cast<unsigned long long>(syscall(SYS_gettid))).S("\n");
        o.S("time: ");
        FormatTime(o, local, true);
        o.S("\nattachments:\n");
        for (const auto& f : st.files) {
            PathBuf to = dir;
            to.A("/").A(BaseName(f.path));
            const bool copied = CopyFile(f.path.c_str(), to.p);
            o.S("  ").S(f.description).S(": ").S(BaseName(f.path)).S(copied ? "\n" : " (missing)\n");
        }
        o.S("stack:\n");
    }
    void* frames[128];
    const int n = backtrace(frames, 128);
    backtrace_symbols_fd(frames, n, fd);
    ::close(fd);
}

void Restart(const State& st) {
    if (st.restartProgram.empty()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Crashed at once: no restart loop. Whole seconds alone would count a crash a few
    // milliseconds after a second's turn as a second of running.
    const long long ranMs = (static_cast<long long>(now.tv_sec) - st.started.tv_sec) * 1000 +
                            (static_cast<long long>(now.tv_nsec) - st.started.tv_nsec) / 1000000;
    if (ranMs < static_cast<long long>(st.restartTimeout) * 1000) return;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child != 0) return;
    // The new copy starts once this one is gone, so it does not meet it as a running instance.
    for (int i = 0; i < 200 && getppid() == parent; ++i) {
        timespec ms50{0, 50 * 1000 * 1000};
        nanosleep(&ms50, nullptr);
    }
    execv(st.restartProgram.c_str(), st.restartArgv.data());
    _exit(127);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    if (g_inCrash.exchange(1)) {
        for (;;) pause();  // another thread is writing the report; its signal ends the process
    }
    if (const State* st = g_state.load()) {
        WriteReport(*st, sig, info);
        Restart(*st);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

}  // namespace

namespace platform {

bool CrashHandler::Install(const CrashHandlerConfig& config, CString* error) {
    auto fail = [error](const char* why) {
        if (error) *error = CString(why);
        return false;
    };
    auto* st = new State;
    st->appName = U8(config.appName);
    st->appVersion = U8(config.appVersion);
    st->reportFolder = U8(config.reportFolder);
    if (st->reportFolder.empty()) {
        delete st;
        return fail("no report folder");
    }
    if (st->reportFolder.back() != '/') st->reportFolder += '/';
    std::error_code ec;
    std::filesystem::create_directories(st->reportFolder, ec);
    if (!std::filesystem::is_directory(st->reportFolder, ec)) {
        const std::string why = "cannot create the report folder " + st->reportFolder;
        delete st;
        return fail(why.c_str());
    }
    std::filesystem::permissions(st->reportFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    for (const auto& a : config.attachments) st->files.push_back({U8(a.path), U8(a.description)});
    st->restartProgram = U8(config.restartProgram);
    st->restartArgs.push_back(st->restartProgram);
    for (const auto& a : config.restartArgs) st->restartArgs.push_back(U8(a));
    for (auto& a : st->restartArgs) st->restartArgv.push_back(a.data());
    st->restartArgv.push_back(nullptr);
    st->restartTimeout = config.restartTimeoutSeconds;
    clock_gettime(CLOCK_MONOTONIC, &st->started);
    const time_t t = time(nullptr);
    tm lt{};
    localtime_r(&t, &lt);
    st->utcOffset = lt.tm_gmtoff;

    // Loads the unwinder now: its first use may allocate, which a signal handler must not.
    void* warm[4];
    backtrace(warm, 4);

    // A stack of its own for a stack overflow, unless the thread has one already (a sanitizer's).
    stack_t current{};
    if (!g_altStack && sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        g_altStack = new char[kAltStackSize];
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = kAltStackSize;
        sigaltstack(&ss, nullptr);
    }
    if (!g_installed) {
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            if (sigaction(kSignals[i], &sa, &g_previous[i]) != 0) {
                for (std::size_t k = 0; k < i; ++k) sigaction(kSignals[k], &g_previous[k], nullptr);
                delete st;
                return fail("cannot set the signal handlers");
            }
        }
        g_installed = true;
    }
    delete g_state.exchange(st);
    return true;
}

void CrashHandler::Uninstall() {
    if (g_installed) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed = false;
    }
    delete g_state.exchange(nullptr);
    stack_t current{};
    if (g_altStack && sigaltstack(nullptr, &current) == 0 && current.ss_sp == g_altStack) {
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        delete[] g_altStack;
        g_altStack = nullptr;
    }
}

bool CrashHandler::IsInstalled() { return g_installed; }

bool CrashHandler::AddFile(const CString& path, const CString& description) {
    State* cur = g_state.load();
    if (!cur) return false;
    auto* st = new State(*cur);
    st->files.push_back({U8(path), U8(description)});
    st->restartArgv.clear();
    for (auto& a : st->restartArgs) st->restartArgv.push_back(a.data());
    st->restartArgv.push_back(nullptr);
    delete g_state.exchange(st);
    return true;
}

}  // namespace platform
