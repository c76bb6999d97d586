#include "core/HttpRequest.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/FileReplace.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:13.0) Gecko/20100101 Firefox/13.0.1";

std::atomic<int> g_connectMs{60000};
std::atomic<int> g_stallMs{60000};
std::atomic<int> g_totalMs{600000};
std::atomic<bool> g_abort{false};
// Requests that write the shared cookie file write it one at a time.
std::mutex g_cookieMutex;

// libcurl, with the seventeen libraries it brings (GnuTLS, LDAP, SSH, RTMP and their own), is
// opened by the first request instead of by the dynamic loader at every start of the program.
struct CurlApi {
    CURLcode (*globalInit)(long);
    curl_version_info_data* (*versionInfo)(CURLversion);
    CURL* (*easyInit)();
    CURLcode (*setopt)(CURL*, CURLoption, ...);
    CURLcode (*perform)(CURL*);
    CURLcode (*getinfo)(CURL*, CURLINFO, ...);
    void (*cleanup)(CURL*);
    const char* (*strerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

const CurlApi* Curl() {
    static const CurlApi* const api = []() -> const CurlApi* {
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = ::dlerror();
            WriteLog(LOG_LEVEL_WARNING, u"HTTP: libcurl cannot be opened: %S", why ? why : "");
            return nullptr;
        }
        static CurlApi a{};
        bool ok = true;
        const auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            ok = ok && fn != nullptr;
        };
        get(a.globalInit, "curl_global_init");
        get(a.versionInfo, "curl_version_info");
        get(a.easyInit, "curl_easy_init");
        get(a.setopt, "curl_easy_setopt");
        get(a.perform, "curl_easy_perform");
        get(a.getinfo, "curl_easy_getinfo");
        get(a.cleanup, "curl_easy_cleanup");
        get(a.strerror, "curl_easy_strerror");
        get(a.slistAppend, "curl_slist_append");
        get(a.slistFreeAll, "curl_slist_free_all");
        if (!ok || a.globalInit(CURL_GLOBAL_ALL) != CURLE_OK) {
            WriteLog(LOG_LEVEL_WARNING, u"HTTP: libcurl lacks a function or cannot start");
            return nullptr;
        }
        return &a;
    }();
    return api;
}

int AbortCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_abort.load() ? 1 : 0; }

// The sockets of the requests under way. libcurl asks whether to go on about once a second while
// a reply is awaited; an abort shuts these down, so a request waiting on its peer ends at once
// (a quit does not wait a second more for each of them).
std::mutex g_socketMutex;
std::set<curl_socket_t> g_sockets;

curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd == CURL_SOCKET_BAD) return fd;
    std::lock_guard lock(g_socketMutex);
    if (g_abort) ::shutdown(fd, SHUT_RDWR);
    g_sockets.insert(fd);
    return fd;
}

int CloseSocket(void*, curl_socket_t fd) {
    {
        std::lock_guard lock(g_socketMutex);
        g_sockets.erase(fd);
    }
    return ::close(fd);
}

std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The trusted certificates: the system's bundle and folder (libcurl's built-in ones) and the
// configured CA file. Decoding the system bundle costs tens of milliseconds of processor time, and
// every request has its own TLS context, so the store is built once and shared by all requests
// (OpenSSL's store is safe to share between threads) until the CA file's path or content changes.
std::string CaFileKey(const std::string& caFile) {
    if (caFile.empty()) return std::string();
    struct stat st {};
    if (::stat(caFile.c_str(), &st) != 0) return caFile + "|missing";
    return caFile + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_size) + "|" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::mutex g_storeMutex;
std::string g_storeKey;
X509_STORE* g_store = nullptr;

// A reference to the shared store for the configured CA file, built on first use.
X509_STORE* SharedCaStore(const std::string& caFile) {
    const std::string key = CaFileKey(caFile);
    std::lock_guard lock(g_storeMutex);
    if (!g_store || key != g_storeKey) {
        X509_STORE* store = X509_STORE_new();
        if (!store) return nullptr;
        const CurlApi* api = Curl();
        const curl_version_info_data* info = api ? api->versionInfo(CURLVERSION_NOW) : nullptr;
        if (info && info->cainfo) X509_STORE_load_file(store, info->cainfo);
        if (info && info->capath) X509_STORE_load_path(store, info->capath);
        // As libcurl sets up its own store: a trusted intermediate certificate ends the chain.
        X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
        if (!caFile.empty() && X509_STORE_load_file(store, caFile.c_str()) != 1)
            WriteLog(LOG_LEVEL_WARNING, u"HTTP: the CA file %S cannot be read; only the system store is trusted.", caFile.c_str());
        ERR_clear_error();
        if (g_store) X509_STORE_free(g_store);
        g_store = store;
        g_storeKey = key;
    }
    X509_STORE_up_ref(g_store);
    return g_store;
}

// Gives this connection's TLS context the shared store in place of its own empty one.
CURLcode UseSharedCaStore(CURL*, void* sslCtx, void* caFile) {
    X509_STORE* store = SharedCaStore(*static_cast<const std::string*>(caFile));
    if (!store) return CURLE_OUT_OF_MEMORY;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslCtx), store);  // takes the reference
    return CURLE_OK;
}

// A URL handed in as the header line is not a header.
bool IsHeader(const std::string& line) {
    if (line.empty()) return false;
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c <= 0x20 || c >= 0x7F || c == '/' || c == '(' || c == ')' || c == '"' || c == '<' || c == '>' || c == '@' ||
            c == ',' || c == ';' || c == '\\' || c == '[' || c == ']' || c == '?' || c == '=' || c == '{' || c == '}')
            return false;
    }
    if (line.compare(colon, 3, "://") == 0) return false;
    return line.find_first_of("\r\n") == std::string::npos;
}

CString ForLog(const std::string& url) { return Utf8StringToCString(url); }  // masked by the logger

// The cookies the handle holds (those its replies set) in the cookie file's own form, one line
// each in a fixed order, expired ones left out; empty when it holds none.
std::string CookieFileText(const CurlApi* api, CURL* h) {
    curl_slist* cookies = nullptr;
    if (api->getinfo(h, CURLINFO_COOKIELIST, &cookies) != CURLE_OK || !cookies) return {};
    std::vector<std::string> lines;
    const long long now = static_cast<long long>(std::time(nullptr));
    for (const curl_slist* c = cookies; c; c = c->next) {
        const std::string line = c->data ? c->data : "";
        // domain, subdomains, path, secure, expiry, name, value: an expiry of 0 lasts the session.
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field)
            if ((at = line.find('\t', at)) != std::string::npos) ++at;
        const long long expiry = at == std::string::npos ? 0 : std::atoll(line.c_str() + at);
        if (expiry == 0 || expiry > now) lines.push_back(line);
    }
    api->slistFreeAll(cookies);
    if (lines.empty()) return {};
    std::sort(lines.begin(), lines.end());
    std::string text = "# Netscape HTTP Cookie File\n# https://curl.se/docs/http-cookies.html\n"
                       "# This file was generated by libcurl! Edit at your own risk.\n\n";
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The cookie file gets what the handle holds, and only when that differs from what it keeps: a
// reply that set nothing new leaves the file as it was. It is readable by the user alone.
void KeepCookies(const CurlApi* api, CURL* h, const std::string& file) {
    const std::string text = CookieFileText(api, h);
    std::lock_guard lock(g_cookieMutex);
    const CString path = Utf8StringToCString(file);
    if (::access(file.c_str(), F_OK) != 0) {
        if (text.empty()) return;
        // Made private before anything is written into it.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) ::close(fd);
    }
    if (platform::FileHolds(path, text)) return;
    if (platform::ReplaceFileWhole(path, text)) chmod(file.c_str(), S_IRUSR | S_IWUSR);
}

}  // namespace

void SetHttpTimeouts(int connectMs, int stallMs, int totalMs) {
    g_connectMs = connectMs > 0 ? connectMs : 60000;
    g_stallMs = stallMs > 0 ? stallMs : 60000;
    g_totalMs = totalMs > 0 ? totalMs : 600000;
}

void SetHttpAbort(bool abort) {
    std::lock_guard lock(g_socketMutex);
    g_abort = abort;
    if (abort)
        for (const curl_socket_t fd : g_sockets) ::shutdown(fd, SHUT_RDWR);
}

std::string HttpCookieFile() { return CStringToUtf8(platform::PathJoin(platform::UserConfigDir(), u"cookie.txt")); }

int HttpPerform(const HttpCall& call, HttpReply& reply) {
    if (g_abort) return CURLE_ABORTED_BY_CALLBACK;
    const CurlApi* api = Curl();
    if (!api) return CURLE_FAILED_INIT;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(api->easyInit(), api->cleanup);
    if (!curl) {
        WriteLog(LOG_LEVEL_WARNING, u"HTTP: no libcurl handle for %s", ForLog(call.url));
        return CURLE_FAILED_INIT;
    }
    CURL* h = curl.get();
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, api->slistFreeAll);
    if (IsHeader(call.headerLine)) headers.reset(api->slistAppend(nullptr, call.headerLine.c_str()));

    const std::string caFile = CStringToUtf8(CSecuritySettings::Instance().Get().caFile);
    const std::string cookieFile = call.useCookieFile ? HttpCookieFile() : std::string();
    std::string body;
    long long contentLength = -1;

    api->setopt(h, CURLOPT_URL, call.url.c_str());
    api->setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    api->setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api->setopt(h, CURLOPT_MAXREDIRS, 10L);
    api->setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    api->setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl reads no certificates itself: each TLS context gets the shared store.
    api->setopt(h, CURLOPT_CAINFO, nullptr);
    api->setopt(h, CURLOPT_CAPATH, nullptr);
    api->setopt(h, CURLOPT_SSL_CTX_FUNCTION, UseSharedCaStore);
    api->setopt(h, CURLOPT_SSL_CTX_DATA, &caFile);
    api->setopt(h, CURLOPT_NOSIGNAL, 1L);
    api->setopt(h, CURLOPT_NOPROGRESS, 0L);
    api->setopt(h, CURLOPT_XFERINFOFUNCTION, AbortCheck);
    api->setopt(h, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    api->setopt(h, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket);
    api->setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs.load()));
    api->setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api->setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((g_stallMs.load() + 999) / 1000));
    api->setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(g_totalMs.load()));
    api->setopt(h, CURLOPT_USERAGENT, kUserAgent);
    if (headers) api->setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // A request that keeps its cookies starts with none (an empty name turns libcurl's cookie
    // engine on without reading anything) and leaves the file what its own replies set, written
    // below rather than by libcurl's jar, which would write it again at every request. Only a
    // request that keeps nothing reads the file.
    if (!cookieFile.empty()) api->setopt(h, CURLOPT_COOKIEFILE, call.keepCookies ? "" : cookieFile.c_str());
    if (call.emptyProxyCredentials) api->setopt(h, CURLOPT_PROXYUSERPWD, ":");
    if (call.post) {
        api->setopt(h, CURLOPT_POST, 1L);
        api->setopt(h, CURLOPT_POSTFIELDS, call.postFields ? call.postFields : "");
    }
    api->setopt(h, CURLOPT_WRITEFUNCTION, Append);
    api->setopt(h, CURLOPT_WRITEDATA, &body);

    CURLcode rc = api->perform(h);
    // A request whose socket the abort shut down ended for the abort, whatever libcurl saw of it.
    if (rc != CURLE_OK && g_abort) rc = CURLE_ABORTED_BY_CALLBACK;
    if (rc != CURLE_OK) {
        WriteLog(LOG_LEVEL_WARNING, u"HTTP request failed (%d: %S): %s", static_cast<int>(rc), api->strerror(rc), ForLog(call.url));
        if (call.keepCookies && !cookieFile.empty()) KeepCookies(api, h, cookieFile);
        return rc;
    }
    long status = 0;
    api->getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (api->getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) contentLength = length;
    if (call.keepCookies && !cookieFile.empty()) KeepCookies(api, h, cookieFile);
    WriteLog(LOG_LEVEL_DETAIL, u"HTTP %d, %d bytes: %s", static_cast<int>(status), static_cast<int>(body.size()), ForLog(call.url));
    reply.status = status;
    reply.contentLength = contentLength;
    reply.body = std::move(body);
    return 0;
}

int HttpRequest(const char* headerLine, const char* url, const char* postFields, std::string* body, int* bodyLength,
                BOOL post, BOOL keepCookies) {
    HttpCall call;
    call.url = url ? url : "";
    call.headerLine = headerLine ? headerLine : "";
    call.postFields = postFields;
    call.post = post != FALSE;
    call.keepCookies = keepCookies != FALSE;
    HttpReply reply;
    const int rc = HttpPerform(call, reply);
    if (rc != 0) return rc;
    if (bodyLength) *bodyLength = static_cast<int>(reply.body.size());
    if (body) *body = std::move(reply.body);
    return 0;
}
