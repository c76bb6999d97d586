#include "core/HttpRequest.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:13.0) Gecko/20100101 Firefox/13.0.1";

std::atomic<int> g_connectMs{60000};
std::atomic<int> g_stallMs{60000};
std::atomic<int> g_totalMs{600000};
std::atomic<bool> g_abort{false};
// Handles that write the shared cookie file finish one at a time.
std::mutex g_cookieMutex;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

int AbortCheck(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_abort.load() ? 1 : 0; }

std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Adds the configured CA file to the system's store of this connection's TLS context.
CURLcode AddConfiguredCa(CURL*, void* sslCtx, void* caFile) {
    const auto* file = static_cast<const std::string*>(caFile);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    if (!store || X509_STORE_load_file(store, file->c_str()) != 1) {
        WriteLog(LOG_LEVEL_WARNING, u"HTTP: the CA file %S cannot be read; only the system store is trusted.", file->c_str());
    }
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

}  // namespace

void SetHttpTimeouts(int connectMs, int stallMs, int totalMs) {
    g_connectMs = connectMs > 0 ? connectMs : 60000;
    g_stallMs = stallMs > 0 ? stallMs : 60000;
    g_totalMs = totalMs > 0 ? totalMs : 600000;
}

void SetHttpAbort(bool abort) { g_abort = abort; }

std::string HttpCookieFile() { return CStringToUtf8(platform::PathJoin(platform::UserConfigDir(), u"cookie.txt")); }

int HttpPerform(const HttpCall& call, HttpReply& reply) {
    if (g_abort) return CURLE_ABORTED_BY_CALLBACK;
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        WriteLog(LOG_LEVEL_WARNING, u"HTTP: no libcurl handle for %s", ForLog(call.url));
        return CURLE_FAILED_INIT;
    }
    CURL* h = curl.get();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    if (IsHeader(call.headerLine)) headers.reset(curl_slist_append(nullptr, call.headerLine.c_str()));

    const std::string caFile = CStringToUtf8(CSecuritySettings::Instance().Get().caFile);
    const std::string cookieFile = call.useCookieFile ? HttpCookieFile() : std::string();
    std::string body;
    long long contentLength = -1;

    curl_easy_setopt(h, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, AddConfiguredCa);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &caFile);
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AbortCheck);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs.load()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((g_stallMs.load() + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(g_totalMs.load()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!cookieFile.empty()) curl_easy_setopt(h, call.keepCookies ? CURLOPT_COOKIEJAR : CURLOPT_COOKIEFILE, cookieFile.c_str());
    if (call.emptyProxyCredentials) curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, ":");
    if (call.post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.postFields ? call.postFields : "");
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        WriteLog(LOG_LEVEL_WARNING, u"HTTP request failed (%d: %S): %s", static_cast<int>(rc), curl_easy_strerror(rc), ForLog(call.url));
        if (call.keepCookies && !cookieFile.empty()) {
            std::lock_guard lock(g_cookieMutex);
            curl.reset();
        }
        return rc;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) contentLength = length;
    if (call.keepCookies && !cookieFile.empty()) {
        std::lock_guard lock(g_cookieMutex);
        curl.reset();  // writes the cookie jar
        chmod(cookieFile.c_str(), S_IRUSR | S_IWUSR);
    }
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
