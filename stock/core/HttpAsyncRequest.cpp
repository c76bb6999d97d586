#include "core/HttpAsyncRequest.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/FileReplace.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "platform/Wnd.h"

namespace {

// What a worker needs, copied when it starts so the record can carry the next request at once.
struct Job {
    std::string url;
    CString file;
    LPARAM cookie = 0;
    HWND wnd = nullptr;
    UINT message = WM_HTTP_REPLY;
    bool saveFile = true;
    int post = 0;
};

// The reply file is written beside its place and moved over it, so a failed write leaves the
// previous file whole and is reported as a failure.
bool SaveReply(const CString& file, const char* data, std::size_t size) {
    const std::string path = CStringToUtf8(platform::NativePath(file));
    if (path.empty()) return false;
    // A reply the file holds already leaves it as it is, its time included.
    if (platform::FileHolds(file, std::string_view(data, size))) return true;
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
    if (f && std::fclose(f) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(temp.c_str());
        WriteLog(LOG_LEVEL_WARNING, u"HTTP reply file %s could not be written.", file);
    }
    return ok;
}

std::unique_ptr<char[]> CopyBody(const char* data, std::size_t size) {
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    std::memcpy(buffer.get(), data, size);
    buffer[size] = '\0';
    return buffer;
}

// Queues the one reply of a request to the window's thread. The window is checked there, at the
// moment of delivery; an undelivered buffer is freed with the queued call.
void Reply(const Job& job, WPARAM code, std::unique_ptr<char[]> buffer = nullptr) {
    auto holder = std::make_shared<std::unique_ptr<char[]>>(std::move(buffer));
    const HWND wnd = job.wnd;
    const UINT message = job.message;
    const LPARAM cookie = job.cookie;
    platform::RunOnUiThread([holder, wnd, message, cookie, code] {
        if (!IsWindow(wnd)) return;
        const WPARAM wParam = *holder ? reinterpret_cast<WPARAM>(holder->release()) : code;
        SendMessage(wnd, message, wParam, cookie);
    });
}

void RunGet(const Job& job) {
    HttpCall call;
    call.url = job.url;
    call.useCookieFile = false;
    HttpReply reply;
    int rc = HttpPerform(call, reply);
    if (rc == 0 && reply.status == 407) {
        call.emptyProxyCredentials = true;
        reply = HttpReply();
        rc = HttpPerform(call, reply);
    }
    // Only a 200 with a complete body of the announced length counts.
    if (rc != 0 || reply.status != 200 || reply.contentLength <= 0 ||
        static_cast<long long>(reply.body.size()) < reply.contentLength) {
        if (rc == 0) WriteLog(LOG_LEVEL_WARNING, u"HTTP GET refused: status %d, length %d.", static_cast<int>(reply.status),
                              static_cast<int>(reply.contentLength));
        Reply(job, 0);
        return;
    }
    reply.body.resize(static_cast<std::size_t>(reply.contentLength));
    if (job.saveFile) {
        Reply(job, SaveReply(job.file, reply.body.data(), reply.body.size()) ? 1 : 0);
        return;
    }
    Reply(job, 0, CopyBody(reply.body.data(), reply.body.size()));
}

void RunPost(const Job& job) {
    std::string body;
    int length = 0;
    if (HttpRequest(job.url.c_str(), job.url.c_str(), "", &body, &length, job.post, TRUE) != 0) {
        Reply(job, 0);
        return;
    }
    if (job.saveFile) {
        const std::size_t text = std::strlen(body.c_str());  // the body up to its first NUL
        Reply(job, SaveReply(job.file, body.data(), text) ? 1 : 0);
        return;
    }
    if (body.empty()) {
        Reply(job, 0);
        return;
    }
    Reply(job, 0, CopyBody(body.data(), body.size()));
}

}  // namespace

CHttpAsyncRequest::CHttpAsyncRequest() = default;

std::string CHttpAsyncRequest::TakeReplyBody(WPARAM wParam) {
    if (wParam <= 1) return std::string();
    std::unique_ptr<char[]> buffer(reinterpret_cast<char*>(wParam));
    return std::string(buffer.get());
}

void CHttpAsyncRequest::StartGet(const CString& url, const CString& file, LPARAM cookie, HWND wnd) {
    m_strUrl = url;
    m_strFile = file;
    m_lParam = cookie;
    m_hWnd = wnd;
    Job job{CStringToString(url), file, cookie, wnd, m_nMsg, m_bSaveFile != FALSE, 0};
    m_bThreadStarted = platform::StartWorkerThread([job] { RunGet(job); });
    if (!m_bThreadStarted) Reply(job, 0);
}

void CHttpAsyncRequest::StartPost(const CString& url, const CString& file, LPARAM cookie, int post, HWND wnd) {
    m_strUrl = url;
    m_strFile = file;
    m_lParam = cookie;
    m_nPost = post;
    m_hWnd = wnd;
    Job job{CStringToString(url), file, cookie, wnd, m_nMsg, m_bSaveFile != FALSE, post};
    m_bThreadStarted = platform::StartWorkerThread([job] { RunPost(job); });
    if (!m_bThreadStarted) Reply(job, 0);
}
