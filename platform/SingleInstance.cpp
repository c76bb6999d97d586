#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/AppDir.h"
#include "platform/Utf.h"

// Plain local sockets rather than Qt's: the running instance listens from the program's first
// moments, and Qt Network with its libraries (Kerberos, the proxy resolver) would be loaded and
// bound at every start for this alone.

namespace {

constexpr int kMaxRequest = 64;

// "1468 100 0\n": the message and its two parameters in decimal.
std::string EncodeRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    char buf[kMaxRequest];
    const int n = std::snprintf(buf, sizeof buf, "%u %llu %lld\n", message, static_cast<unsigned long long>(wParam),
                                static_cast<long long>(lParam));
    return std::string(buf, static_cast<std::size_t>(n));
}

bool DecodeRequest(const std::string& line, UINT* message, WPARAM* wParam, LPARAM* lParam) {
    unsigned m = 0;
    unsigned long long w = 0;
    long long l = 0;
    char tail = 0;
    if (std::sscanf(line.c_str(), " %u %llu %lld %c", &m, &w, &l, &tail) != 3) return false;
    *message = m;
    *wParam = static_cast<WPARAM>(w);
    *lParam = static_cast<LPARAM>(l);
    return true;
}

bool IsPrivateFolder(const char* dir) {
    struct stat st {};
    return dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// False when the path does not fit a socket address.
bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    *addr = sockaddr_un{};
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

std::int64_t NowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, std::int64_t deadline) {
    for (;;) {
        const std::int64_t left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

}  // namespace

namespace platform {

// A connected second start: its bytes are gathered until a line, answered and closed.
struct SingleInstance::Peer {
    int fd = -1;
    std::string buf;
    std::unique_ptr<QSocketNotifier> notifier;
    ~Peer() {
        notifier.reset();
        if (fd >= 0) ::close(fd);
    }
};

CString SingleInstance::SocketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) {
        CString dir(runtime);
        if (dir.Right(1) != u"/") dir += u"/";
        return dir;
    }
    return UserConfigDir();
}

SingleInstance::SingleInstance(const CString& name) {
    m_path = SocketFolder() + SafeFileComponent(name) + u".instance";
}

SingleInstance::~SingleInstance() { Close(); }

bool SingleInstance::HandOver(UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs) const {
    sockaddr_un addr{};
    if (!MakeAddress(Utf16ToUtf8(m_path.GetString()), &addr)) return false;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) return false;
    const std::int64_t deadline = NowMs() + timeoutMs;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // A listener whose queue is full answers later; anything else means nobody listens.
        if (errno != EAGAIN && errno != EINPROGRESS) return false;
        if (!WaitFor(fd.Get(), POLLOUT, deadline)) return false;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
    }
    const std::string request = EncodeRequest(message, wParam, lParam);
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t w = ::send(fd.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (w > 0) {
            sent += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            if (!WaitFor(fd.Get(), POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() < kMaxRequest) {
        char buf[kMaxRequest];
        const ssize_t r = ::read(fd.Get(), buf, sizeof buf);
        if (r > 0) {
            answer.append(buf, static_cast<std::size_t>(r));
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && errno == EAGAIN) {
            if (!WaitFor(fd.Get(), POLLIN, deadline)) break;
        } else {
            break;
        }
    }
    return answer.rfind("1\n", 0) == 0;
}

bool SingleInstance::Listen(Handler handler) {
    Close();
    m_handler = std::move(handler);
    const std::string path = Utf16ToUtf8(m_path.GetString());
    sockaddr_un addr{};
    if (!MakeAddress(path, &addr)) return false;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Get() < 0) return false;
    // Made private to the user before anyone can connect: on Linux the socket file takes the
    // mode of the socket's own inode at bind, so no process-wide umask has to change meanwhile.
    if (::fchmod(fd.Get(), 0600) != 0) return false;
    int bound = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (bound != 0 && errno == EADDRINUSE) {
        // Nobody answered before we got here, so the socket belongs to an instance that is gone.
        ::unlink(path.c_str());
        bound = ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.Get(), SOMAXCONN) != 0) return false;
    m_listenFd = fd.Release();
    m_acceptNotifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(m_listenFd), QSocketNotifier::Read);
    QObject::connect(m_acceptNotifier.get(), &QSocketNotifier::activated, [this] { AcceptPeers(); });
    return true;
}

void SingleInstance::AcceptPeers() {
    ReapPeers(nullptr);
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        peer->notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd), QSocketNotifier::Read);
        Peer* raw = peer.get();
        QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, [this, raw] { ReadPeer(raw); });
        m_peers.push_back(std::move(peer));
    }
}

void SingleInstance::ReadPeer(Peer* peer) {
    ReapPeers(peer);
    if (peer->fd < 0) return;
    bool closed = false;
    while (peer->buf.size() < kMaxRequest && peer->buf.find('\n') == std::string::npos) {
        char buf[kMaxRequest];
        const ssize_t r = ::read(peer->fd, buf, kMaxRequest - peer->buf.size());
        if (r > 0) {
            peer->buf.append(buf, static_cast<std::size_t>(r));
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        closed = r == 0 || errno != EAGAIN;
        break;
    }
    const std::size_t end = peer->buf.find('\n');
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    bool ok = false;
    if (end != std::string::npos) {
        ok = DecodeRequest(peer->buf.substr(0, end), &m, &w, &l);
        const char* answer = ok ? "1\n" : "0\n";
        [[maybe_unused]] const ssize_t sent = ::send(peer->fd, answer, 2, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else if (!closed && peer->buf.size() < kMaxRequest) {
        return;  // more to come
    }
    // Answered, gone, or no line within the limit: the peer is dropped.
    DropPeer(peer);
    if (ok && m_handler) m_handler(m, w, l);
}

void SingleInstance::DropPeer(Peer* peer) {
    // Its notifier may be the one whose signal runs now, so the record goes at the next reap.
    peer->notifier->setEnabled(false);
    ::close(peer->fd);
    peer->fd = -1;
}

void SingleInstance::ReapPeers(const Peer* running) {
    std::erase_if(m_peers, [running](const std::unique_ptr<Peer>& p) { return p->fd < 0 && p.get() != running; });
}

bool SingleInstance::IsListening() const { return m_listenFd >= 0; }

void SingleInstance::Close() {
    m_peers.clear();
    m_acceptNotifier.reset();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(Utf16ToUtf8(m_path.GetString()).c_str());
    }
}

}  // namespace platform
