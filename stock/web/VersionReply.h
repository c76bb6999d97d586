// The version service's answer: whether a newer release exists, whether it is compulsory, where
// its package lies and the package's SHA-256, which the updater checks before installing.
#pragma once

#include <cstdint>
#include <string>

class CVersionReply {
public:
    int isForce = 0;      // 2: compulsory
    std::string version;  // "a.b.c"
    std::string comment;  // release notes (UTF-8)
    std::string url;      // package address
    std::string sha256;   // package digest, 64 hex digits; empty when the service gave none

    // The body must begin with exactly {"code":"success" and hold an object "data". false (this
    // reply untouched) otherwise.
    bool Parse(const std::string& body);

    // a.b.c -> ((a mod 65536) * 65536 + (b mod 65536)) * 100 + c, unsigned 32-bit and wrapping;
    // a.b as a.b.0; a text without '.' gives 0.
    static std::uint32_t VersionToNumber(const std::string& text);
    static std::uint32_t LocalVersionNumber();  // config/zpsvr.ini [Version]

    // Values that go on the updater's command line: a version of digits and dots, an http(s)
    // address without blanks or quotes, a digest of 64 hex digits.
    static bool IsSafeVersion(const std::string& text);
    static bool IsSafeUrl(const std::string& text);
    static bool IsSha256(const std::string& text);

    // The notice page of the release notes: the text HTML-escaped, each CR LF a "<p/>".
    static std::string MakeNoticePage(const std::string& version, const std::string& comment);
};
