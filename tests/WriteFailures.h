// Ways to make a write of a file fail in a test, root or not: no file of the process may grow (as
// on a full disk, the system answering EFBIG), or the write is made as a user who is not root.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kvz3test {

// While it lives, a write that would make any file of this process larger fails with EFBIG: the
// file-size limit is zero and the signal that would end the process is ignored.
class NoRoomToGrow {
public:
    NoRoomToGrow() {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoRoomToGrow() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }
    NoRoomToGrow(const NoRoomToGrow&) = delete;
    NoRoomToGrow& operator=(const NoRoomToGrow&) = delete;

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
};

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process as the user "nobody" (from root) or as this user; its result
// (0-254) as the child's exit code, -1 when the child could not run it.
inline int AsUserNotRoot(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(255);
        ::_exit(body() & 0xFF);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// A started program's folder that refuses writes, as a wrapper put before its command line.
// Exit code of the wrapper when this machine cannot make the disk full.
constexpr int kCannotMakeFull = 77;

// `folder` on a small file system of its own (tmpfs, in a mount namespace of the program's, from
// unshare), holding what the folder held and filled to the last byte; after the program, its
// files are copied to `after` (the mount goes with the namespace). Empty when there is no unshare.
inline std::vector<std::string> FullDiskWrapper(const std::filesystem::path& folder, const std::filesystem::path& after) {
    constexpr const char* kUnshare = "/usr/bin/unshare";
    if (::access(kUnshare, X_OK) != 0) return {};
    const std::string script =
        "ud=\"$1\"; after=\"$2\"; shift 2; keep=\"$ud.keep\"\n"
        "cp -a \"$ud\" \"$keep\" || exit 77\n"
        "mount -t tmpfs -o size=8m tmpfs \"$ud\" 2>/dev/null || exit 77\n"
        "cp -a \"$keep/.\" \"$ud/\" || exit 77\n"
        "rm -rf \"$keep\"\n"
        "dd if=/dev/zero of=\"$ud/.filler\" bs=4096 2>/dev/null\n"
        "dd if=/dev/zero of=\"$ud/.filler2\" bs=1 2>/dev/null\n"
        "\"$@\"; rc=$?\n"
        "rm -f \"$ud/.filler\" \"$ud/.filler2\"\n"
        "mkdir -p \"$after\" && cp -a \"$ud/.\" \"$after/\"\n"
        "exit $rc\n";
    return {kUnshare, "-m", "--propagation", "private", "/bin/sh", "-c", script, "sh", folder.string(), after.string()};
}

// The program run by a user who is not root: "nobody" through setpriv when the test runs as root
// (nothing when it does not). False when that cannot be done here.
inline bool NotRootWrapper(const char* program, std::vector<std::string>& wrapper) {
    wrapper.clear();
    if (::geteuid() != 0) return true;
    constexpr const char* kSetpriv = "/usr/bin/setpriv";
    if (::access(kSetpriv, X_OK) != 0) return false;
    if (AsUserNotRoot([program] { return ::access(program, X_OK) == 0 ? 0 : 1; }) != 0) return false;
    wrapper = {kSetpriv, "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups"};
    return true;
}

// Makes `readOnly` (and the folders in it) read-only, everything else under `root` the user's who
// runs the program (nobody's when the test runs as root), as a user's own folders are. The
// returned function makes them writable again.
inline std::function<void()> MakeReadOnly(const std::filesystem::path& root, const std::filesystem::path& readOnly) {
    namespace fs = std::filesystem;
    if (::geteuid() == 0) {
        // A file left to root only makes the program's run fail louder: the result is not needed.
        int failed = 0;
        for (const auto& e : fs::recursive_directory_iterator(root)) failed += ::lchown(e.path().c_str(), kNobody, kNobody) != 0;
        failed += ::lchown(root.c_str(), kNobody, kNobody) != 0;
        (void)failed;
    }
    for (const auto& e : fs::recursive_directory_iterator(readOnly))
        if (e.is_directory()) ::chmod(e.path().c_str(), 0555);
    ::chmod(readOnly.c_str(), 0555);
    return [readOnly] {
        ::chmod(readOnly.c_str(), 0755);
        for (const auto& e : fs::recursive_directory_iterator(readOnly))
            if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
    };
}

}  // namespace kvz3test
