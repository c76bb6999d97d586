#include "platform/SingleInstance.h"
#include "platform/detail/ControlClass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/AppDir.h"

namespace {

constexpr int kMaxRequest = 64;

using platform::detail::ToQ;

// "1468 100 0\n": the message and its two parameters in decimal.
QByteArray EncodeRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    char buf[kMaxRequest];
    const int n = std::snprintf(buf, sizeof buf, "%u %llu %lld\n", message, static_cast<unsigned long long>(wParam),
                                static_cast<long long>(lParam));
    return QByteArray(buf, n);
}

bool DecodeRequest(const QByteArray& line, UINT* message, WPARAM* wParam, LPARAM* lParam) {
    unsigned m = 0;
    unsigned long long w = 0;
    long long l = 0;
    char tail = 0;
    const std::string s = line.trimmed().toStdString();
    if (std::sscanf(s.c_str(), "%u %llu %lld%c", &m, &w, &l, &tail) != 3) return false;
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

}  // namespace

namespace platform {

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
    QLocalSocket socket;
    socket.connectToServer(ToQ(m_path));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(EncodeRequest(message, wParam, lParam));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < kMaxRequest) {
        if (!socket.waitForReadyRead(timeoutMs)) break;
        answer += socket.readAll();
    }
    return answer.startsWith("1\n");
}

bool SingleInstance::Listen(Handler handler) {
    Close();
    m_handler = std::move(handler);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = ToQ(m_path);
    if (!server->listen(path)) {
        // Nobody answered before we got here, so the socket belongs to an instance that is gone.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) return false;
    }
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [this, raw] {
        while (QLocalSocket* peer = raw->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            auto buf = std::make_shared<QByteArray>();
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, buf] {
                *buf += peer->read(kMaxRequest);
                if (!buf->contains('\n')) {
                    if (buf->size() >= kMaxRequest) peer->abort();
                    return;
                }
                UINT m = 0;
                WPARAM w = 0;
                LPARAM l = 0;
                const bool ok = DecodeRequest(buf->left(buf->indexOf('\n')), &m, &w, &l);
                buf->clear();
                peer->write(ok ? "1\n" : "0\n");
                peer->flush();
                peer->disconnectFromServer();
                if (ok && m_handler) m_handler(m, w, l);
            });
        }
    });
    m_server = std::move(server);
    return true;
}

bool SingleInstance::IsListening() const { return m_server && m_server->isListening(); }

void SingleInstance::Close() {
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
}

}  // namespace platform
