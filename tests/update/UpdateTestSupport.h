// Helpers of the updater tests: ZIP archives made on the spot, file reading and writing, SHA-256.
#pragma once

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Utf.h"

namespace updtest {

// Builds ZIP archives from entries held in memory and turns files, folders and strings into plain
// std::string values that a test can compare. MakeZip writes a list of ZipEntry to disk in the
// order given, while Snapshot walks a folder and reads its files through ReadFile. The functions
// share no state, so they can be called in any order.
struct ZipEntry {
    std::string name;
    std::string data;
    unsigned unixMode = 0;  // 0: no Unix mode stored
    int year = 0;           // stored date (0: 2020-05-17 10:20:30)
};

inline bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    // Create mode starts a new archive, replacing a file already at that path.
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!z) return false;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = e.year ? static_cast<unsigned>(e.year) : 2020u;
        // Months count from 0 here, so 4 is May.
        info.tmz_date.tm_mon = 4;
        info.tmz_date.tm_mday = 17;
        info.tmz_date.tm_hour = 10;
        info.tmz_date.tm_min = 20;
        info.tmz_date.tm_sec = 30;
        // The Unix mode sits in the upper 16 bits: octal 100755 (0x81ED) becomes 0x81ED0000.
        info.external_fa = static_cast<uLong>(e.unixMode) << 16;
        // The high byte names the host system, 3 for Unix, which tells readers to take those upper
        // bits as a mode; the low byte 20 means ZIP version 2.0.
        const uLong madeBy = e.unixMode ? (3u << 8) | 20u : 20u;
        if (zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0, -MAX_WBITS,
                                    DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) != ZIP_OK) {
            zipClose(z, nullptr);
            return false;
        }
        zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(z);
    }
    return zipClose(z, nullptr) == ZIP_OK;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

inline std::string Sha256(const std::string& data) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), d, &n, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // High nibble first, so byte 0xAF adds "af" and the 32-byte digest becomes 64 lowercase
    // characters.
    for (unsigned i = 0; i < n; ++i) {
        out += digits[d[i] >> 4];
        out += digits[d[i] & 15];
    }
    return out;
}

// Every regular file under root with its contents, by relative path.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // Directories get a trailing slash and empty contents, so an empty folder still shows up
        // and differs from an empty file of that name.
        if (e.is_regular_file()) out[std::filesystem::relative(e.path(), root).string()] = ReadFile(e.path());
        else if (e.is_directory()) out[std::filesystem::relative(e.path(), root).string() + "/"] = "";
    }
    return out;
}

inline std::string U8(const CString& s) {
    return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<std::size_t>(s.GetLength())));
}

}  // namespace updtest
