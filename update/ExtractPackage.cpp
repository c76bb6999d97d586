#include "update/ExtractPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/AppDir.h"
#include "platform/DebugOutput.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPiece = 204800;
constexpr std::size_t kMaxName = 4096;

std::string ExtractPackageU8(const CString& s) { return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), s.GetLength())); }

bool Fail(CString* error, const CString& text) {
    OutputDebugStringW(text + u"\n");
    if (error) *error = text;
    return false;
}

// Permission bits for a new file: the archive's Unix mode when it was made on Unix (never set-id
// bits nor write access for others), else an ordinary file.
mode_t ModeOf(const unz_file_info64& info) {
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const mode_t unixMode = static_cast<mode_t>((info.external_fa >> 16) & 0777);
    if (host == 3 && unixMode != 0) return (unixMode | S_IRUSR | S_IWUSR) & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    return 0644;
}

void SetTimes(const std::string& path, const tm_unz& date) {
    std::tm t{};
    t.tm_year = static_cast<int>(date.tm_year) - 1900;
    t.tm_mon = static_cast<int>(date.tm_mon);
    t.tm_mday = static_cast<int>(date.tm_mday);
    t.tm_hour = static_cast<int>(date.tm_hour);
    t.tm_min = static_cast<int>(date.tm_min);
    t.tm_sec = static_cast<int>(date.tm_sec);
    t.tm_isdst = -1;
    const std::time_t written = std::mktime(&t);
    if (written == static_cast<std::time_t>(-1)) return;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;  // last access: now
    times[1].tv_sec = written;
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct UnzCloser {
    void operator()(void* z) const { unzClose(z); }
};

}  // namespace

void CreateFolderPath(const CString& folder) {
    if (folder.IsEmpty()) return;
    std::error_code ec;
    fs::create_directories(fs::path(ExtractPackageU8(platform::NativePath(folder))), ec);
}

bool NormaliseEntryName(const std::string& name, std::string& relative) {
    relative.clear();
    if (name.empty() || name.size() > kMaxName) return false;
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n.find('\0') != std::string::npos) return false;
    if (n[0] == '/') return false;                                       // absolute
    if (n.size() >= 2 && n[1] == ':') return false;                      // a drive
    const bool folder = n.back() == '/';
    std::string out;
    std::size_t start = 0;
    while (start <= n.size()) {
        std::size_t end = n.find('/', start);
        if (end == std::string::npos) end = n.size();
        const std::string part = n.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    if (out.empty()) return false;
    relative = folder ? out + "/" : out;
    return true;
}

bool ExtractPackage(const CString& packageFile, const CString& destFolder, CString* error) {
    const std::string package = ExtractPackageU8(platform::NativePath(packageFile));
    std::error_code ec;
    if (!fs::exists(fs::path(package), ec)) return Fail(error, u"The update package is missing: " + packageFile);
    std::unique_ptr<void, UnzCloser> zip(unzOpen64(package.c_str()));
    if (!zip) return Fail(error, u"The update package is not a ZIP archive: " + packageFile);

    CreateFolderPath(destFolder);
    std::string dest = ExtractPackageU8(platform::NativePath(destFolder));
    if (dest.empty() || dest.back() != '/') dest += '/';
    const CString destW(platform::Utf8ToUtf16(dest).c_str());

    std::vector<char> buffer(kPiece);
    int rc = unzGoToFirstFile(zip.get());
    if (rc == UNZ_END_OF_LIST_OF_FILE) return true;  // an empty archive extracts to nothing
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        std::vector<char> nameBuf(kMaxName + 1, 0);
        if (unzGetCurrentFileInfo64(zip.get(), &info, nameBuf.data(), static_cast<uLong>(kMaxName), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return Fail(error, u"The update package has an unreadable entry.");
        const std::string name(nameBuf.data(), std::min<std::size_t>(info.size_filename, kMaxName));
        std::string relative;
        if (info.size_filename > kMaxName || !NormaliseEntryName(name, relative) ||
            !platform::IsPathInside(destW, CString(platform::Utf8ToUtf16(relative).c_str())))
            return Fail(error, u"The update package has a refused entry name: " + CString(platform::Utf8ToUtf16(name).c_str()));

        const std::string target = dest + relative;
        if (relative.back() == '/') {
            fs::create_directories(fs::path(target), ec);
            if (!fs::is_directory(fs::path(target), ec))
                return Fail(error, u"Cannot create the folder " + CString(platform::Utf8ToUtf16(target).c_str()));
        } else {
            fs::create_directories(fs::path(target).parent_path(), ec);
            // A name that is a link or a folder already is not written through.
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, ModeOf(info));
            if (fd < 0) return Fail(error, u"Cannot create the file " + CString(platform::Utf8ToUtf16(target).c_str()));
            bool ok = unzOpenCurrentFile(zip.get()) == UNZ_OK;
            while (ok) {
                const int n = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
                if (n < 0) {
                    ok = false;
                    break;
                }
                if (n == 0) break;
                std::size_t off = 0;
                while (off < static_cast<std::size_t>(n)) {
                    const ssize_t w = ::write(fd, buffer.data() + off, static_cast<std::size_t>(n) - off);
                    if (w <= 0) {
                        ok = false;
                        break;
                    }
                    off += static_cast<std::size_t>(w);
                }
            }
            // Closing the entry checks its CRC.
            if (unzCloseCurrentFile(zip.get()) != UNZ_OK) ok = false;
            ::fchmod(fd, ModeOf(info));
            if (::close(fd) != 0) ok = false;
            if (!ok) return Fail(error, u"Cannot extract the entry " + CString(platform::Utf8ToUtf16(name).c_str()));
            SetTimes(target, info.tmu_date);
        }
        rc = unzGoToNextFile(zip.get());
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) return Fail(error, u"The update package is damaged: " + packageFile);
    return true;
}
