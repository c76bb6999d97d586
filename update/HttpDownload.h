// One HTTP(S) download of a release package into a file, with its SHA-256 taken on the way. Only
// http and https addresses are fetched (redirects too); TLS peers are verified against the system
// store plus the CA file of the installation's configuration. The body goes to the file as it
// arrives, so a package is never held in memory whole.
#pragma once

#include <functional>
#include <string>

#include "platform/CString.h"

class HttpDownload {
public:
    // Results besides an HTTP status code.
    enum Result { Ok = 0, FileError = 1, ShortBody = 2, ChecksumMismatch = 3, NetworkError = 4, TooLarge = 5 };
    // (total, done): total is the grand total when one is given, else the length of this reply
    // (0 when the reply gives none); done counts the offset in.
    using Progress = std::function<void(long long total, long long done)>;

    // Answers true when the whole body arrived in file; on false, result says why.
    bool Download(const std::string& address, const CString& file, const Progress& progress, long long grandTotal,
                  long long offset);

    std::string m_address;
    CString m_file;
    int m_result = 0;
    std::string m_sha256;   // lower-case hex of what arrived
    long long m_received = 0;
};

// The length of the resource at the address (0 when the server gives none), or -1 with the HTTP
// status code, or 4 for a network error, in code.
long long ProbeUrl(const std::string& address, int& code);

// The extra CA file that HTTPS downloads trust beside the system store (empty: none). The
// updater takes it from the installation's config/security.ini.
void SetDownloadCaFile(const std::string& path);
// Connection time-out in milliseconds (15 s by default); a transfer that moves nothing for the
// stall time is given up.
void SetDownloadTimeouts(int connectMs, int stallMs);
// The largest package accepted.
inline constexpr long long kMaxPackageBytes = 2LL * 1024 * 1024 * 1024;
