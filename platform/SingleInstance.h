// One running instance per user and program name. The running instance listens on a local socket
// in the user's runtime folder (readable and writable by the user alone); a second start connects
// and hands over a request, a window message for the running instance's main window.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"

class QSocketNotifier;

namespace platform {

class SingleInstance {
public:
    // A request from a second start: the message and its parameters.
    using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

    // name: the program's file name; instances with the same name and user meet.
    explicit SingleInstance(const CString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Second start: hands the request to a running instance. True only when one accepted it.
    bool HandOver(UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs = 3000) const;

    // Becomes the running instance: requests arrive on the UI thread through the handler. A socket
    // left by an instance that died is replaced. False when the socket cannot be made.
    bool Listen(Handler handler);
    bool IsListening() const;
    void Close();

    const CString& SocketPath() const { return m_path; }

    // Folder of the socket: $XDG_RUNTIME_DIR when it is the user's own private folder, otherwise
    // the user's configuration folder.
    static CString SocketFolder();

private:
    struct Peer;
    void AcceptPeers();
    void ReadPeer(Peer* peer);
    void DropPeer(Peer* peer);
    // Forgets the dropped peers but the one whose signal is running.
    void ReapPeers(const Peer* running);

    CString m_path;
    Handler m_handler;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    std::vector<std::unique_ptr<Peer>> m_peers;
};

}  // namespace platform
