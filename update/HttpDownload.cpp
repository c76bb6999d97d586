/*
 * Fetches a release package with libcurl, or asks only for its length. Download and ProbeUrl each
 * copy the configured CA path, set up a fresh handle through Prepare and try at most twice, the
 * second time only after a 407 reply. In Download, libcurl hands the body piece by piece to
 * WriteBody, which writes, hashes and counts it in a shared Transfer; the flags left there tell
 * afterwards why a transfer was broken off. The CA file and time-outs are process-wide, so set
 * them before starting a transfer.
 */
#include "update/HttpDownload.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/AppDir.h"
#include "platform/DebugOutput.h"
#include "platform/Utf.h"

namespace {

// Guards g_caFile only; the two time-outs are atomics and are read without it.
std::mutex g_configMutex;
std::string g_caFile;
std::atomic<int> g_connectMs{15000};
std::atomic<int> g_stallMs{60000};

void GlobalInit() {
    static std::once_flag once;
    // The global set-up must run once before the first handle is made, even when a download and a
    // probe start on different threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string CaFile() {
    // Answers a copy, so a later SetDownloadCaFile cannot change the string under a running
    // transfer.
    std::lock_guard lock(g_configMutex);
    return g_caFile;
}

// libcurl calls this while it sets up TLS. The file is added to the store already filled, not put
// in its place. An unreadable file still answers CURLE_OK, so the transfer goes on and the peer is
// checked against the system store alone.
CURLcode AddConfiguredCa(CURL*, void* sslCtx, void* caFile) {
    const auto* file = static_cast<const std::string*>(caFile);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    if (!store || X509_STORE_load_file(store, file->c_str()) != 1)
        OutputDebugStringA(("The CA file " + *file + " cannot be read; only the system store is trusted.\n").c_str());
    return CURLE_OK;
}

// The address for a log line: without its query and fragment, which may carry values.
std::string ForLog(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// Common settings of a download and a probe.
void Prepare(CURL* h, const std::string& url, const std::string& caFile, curl_slist* headers, bool emptyProxyCredentials) {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, AddConfiguredCa);
        // libcurl keeps this address, not a copy of the string, so caFile must outlive the
        // transfer; both callers hold it outside their attempt loop.
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &caFile);
    }
    // Keeps libcurl from using signals for time-outs, which does not suit a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs.load()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts this in whole seconds, so the value is rounded up: 1500 ms gives 2 and 200 ms
    // gives 1. Rounding down would turn 200 ms into 0, which switches the stall check off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>((g_stallMs.load() + 999) / 1000));
    // Always from the server, never from a cache on the way.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (emptyProxyCredentials) curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, ":");
}

curl_slist* NoCacheHeaders() {
    // The caller owns the list and may free it only after the last transfer that uses it.
    curl_slist* h = curl_slist_append(nullptr, "Cache-Control: no-cache");
    return curl_slist_append(h, "Pragma: no-cache");
}

// What WriteBody needs to know about one attempt, and what it reports back. It owns nothing:
// Download closes the descriptor and frees the handle and the hash context.
struct Transfer {
    CURL* curl = nullptr;
    int fd = -1;
    EVP_MD_CTX* sha = nullptr;
    long long received = 0;
    long long length = -1;  // Content-Length of the reply, -1 when none
    long long grandTotal = -1;
    long long offset = 0;
    const HttpDownload::Progress* progress = nullptr;
    bool writeFailed = false;
    bool tooLarge = false;
};

// Any answer other than n makes libcurl break off the transfer, so the failure paths set a flag
// and return 0.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return n;  // the body of a refusal is not the package
    // Asked again with each piece until known; it stays -1 for a reply without a length.
    if (t->length < 0) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            t->length = length;
    }
    // Tested before writing, so the file never grows past the limit even when the server announced
    // no length.
    if (t->received + static_cast<long long>(n) > kMaxPackageBytes) {
        t->tooLarge = true;
        return 0;
    }
    std::size_t off = 0;
    while (off < n) {
        // A write may take only part of the piece; the loop goes on from where it stopped.
        const ssize_t w = ::write(t->fd, data + off, n - off);
        if (w <= 0) {
            t->writeFailed = true;
            return 0;
        }
        off += static_cast<std::size_t>(w);
    }
    EVP_DigestUpdate(t->sha, data, n);
    t->received += static_cast<long long>(n);
    if (t->progress && *t->progress) {
        // With a grand total of 1000, an offset of 400 and 100 bytes received, progress reports
        // (1000, 500). Without a grand total the offset is left out and the reply's own length is
        // the total.
        const long long total = t->grandTotal >= 0 ? t->grandTotal : (t->length > 0 ? t->length : 0);
        const long long done = (t->grandTotal >= 0 ? t->offset : 0) + t->received;
        (*t->progress)(total, done);
    }
    return n;
}

// Without a write function libcurl would print a body to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::string Hex(const unsigned char* p, unsigned n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        // High half first: the byte 0xAF becomes "af", so the 32 bytes of a SHA-256 give 64
        // characters.
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

}  // namespace

void SetDownloadCaFile(const std::string& path) {
    std::lock_guard lock(g_configMutex);
    g_caFile = path;
}

void SetDownloadTimeouts(int connectMs, int stallMs) {
    // Zero or a negative value brings the default back.
    g_connectMs = connectMs > 0 ? connectMs : 15000;
    g_stallMs = stallMs > 0 ? stallMs : 60000;
}

bool HttpDownload::Download(const std::string& address, const CString& file, const Progress& progress, long long grandTotal,
                            long long offset) {
    m_address = address;
    m_file = file;
    m_result = Ok;
    m_sha256.clear();
    m_received = 0;
    GlobalInit();
    const CString native = platform::NativePath(file);
    const std::string path = platform::Utf16ToUtf8(std::u16string_view(native.GetString(), static_cast<std::size_t>(native.GetLength())));
    const std::string caFile = CaFile();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(NoCacheHeaders(), curl_slist_free_all);

    long status = 0;
    CURLcode rc = CURLE_OK;
    Transfer t;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            m_result = NetworkError;
            return false;
        }
        // O_TRUNC makes a second attempt start with an empty file. O_NOFOLLOW refuses a symbolic
        // link as the last part of the path, which ends as FileError.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_result = FileError;
            return false;
        }
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
        // Drops the counts and flags of the first attempt, so that they match the emptied file and
        // the new hash.
        t = Transfer{};
        t.curl = curl.get();
        t.fd = fd;
        t.sha = sha.get();
        t.grandTotal = grandTotal;
        t.offset = offset;
        t.progress = &progress;
        Prepare(curl.get(), address, caFile, headers.get(), attempt == 1);
        // Refuses at the start when the announced length is too large; WriteBody covers the
        // replies that announce none.
        curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxPackageBytes));
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &t);
        rc = curl_easy_perform(curl.get());
        // Some write errors show only on closing, so a failed close counts as a failed write.
        const bool closed = ::close(fd) == 0;
        status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        if (rc == CURLE_OK && !closed) t.writeFailed = true;
        // A proxy that wants credentials is asked once more with empty ones.
        if (rc == CURLE_OK && status == 407 && attempt == 0) continue;
        if (rc == CURLE_OK) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned n = 0;
            EVP_DigestFinal_ex(sha.get(), digest, &n);
            m_sha256 = Hex(digest, n);
        }
        break;
    }
    m_received = t.received;
    // The flags come before rc: when WriteBody stops a transfer, rc is a write error too and would
    // otherwise end as NetworkError.
    if (t.writeFailed) {
        m_result = FileError;
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        m_result = TooLarge;
    } else if (rc == CURLE_PARTIAL_FILE) {
        m_result = ShortBody;
    } else if (rc != CURLE_OK) {
        m_result = NetworkError;
    } else if (status != 200) {
        // The status itself is the result, such as 404; HTTP codes start at 100 and cannot collide
        // with the small values of Result.
        m_result = static_cast<int>(status);
    } else if (t.length >= 0 && t.received < t.length) {
        m_result = ShortBody;
    }
    if (m_result != Ok) {
        OutputDebugStringA(("Download failed (" + std::to_string(m_result) + "): " + ForLog(address) + "\n").c_str());
        return false;
    }
    return true;
}

long long ProbeUrl(const std::string& address, int& code) {
    GlobalInit();
    const std::string caFile = CaFile();
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(NoCacheHeaders(), curl_slist_free_all);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) break;
        Prepare(curl.get(), address, caFile, headers.get(), attempt == 1);
        // Asks for the headers alone, so the length is learned without fetching the package.
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
        const CURLcode rc = curl_easy_perform(curl.get());
        if (rc != CURLE_OK) break;
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status == 407 && attempt == 0) continue;
        if (status != 200) {
            code = static_cast<int>(status);
            return -1;
        }
        curl_off_t length = -1;
        // code is left untouched here and on success; it is set only together with -1.
        if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return 0;
        return static_cast<long long>(length);
    }
    code = HttpDownload::NetworkError;
    return -1;
}
