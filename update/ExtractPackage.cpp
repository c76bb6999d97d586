/*
 * Unpacks a ZIP archive in two walks over its listing. The first gathers names, kinds and declared
 * sizes and hands the sizes to CheckPackageSizes; the second creates the folders and files. Both
 * go through NormaliseEntryName, so the path that was judged is the path that gets written.
 * Refusals are built by Refuse, which also sends the reason to the debug output. A failure in the
 * second walk leaves the files written so far, and the caller has to delete the folder, as
 * DoDownloadJob does.
 */
#include "update/ExtractPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/AppDir.h"
#include "platform/DebugOutput.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

// One buffer of this size serves all entries, so memory use does not grow with the size of a file.
constexpr std::size_t kPiece = 204800;
constexpr std::size_t kMaxName = 4096;

std::string ExtractPackageU8(const CString& s) { return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), s.GetLength())); }

ExtractResult Refuse(PackageRefusal refusal, const CString& text) {
    OutputDebugStringW(text + u"\n");
    ExtractResult r;
    r.refusal = refusal;
    r.reason = text;
    return r;
}

CString W(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

// Only ordinary files and folders are unpacked: a link, a device or a pipe is refused, whatever
// host made the archive.
bool IsSpecialEntry(const unz_file_info64& info) {
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    if (host != 3) return false;
    // The upper half of external_fa holds the Unix mode. Octal 120777 there masks to 0120000, a
    // symbolic link, and counts as special. A type of 0 means none was recorded, and the entry
    // passes as ordinary.
    const mode_t type = static_cast<mode_t>((info.external_fa >> 16) & S_IFMT);
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

std::uint64_t FreeBytesAt(const std::string& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(fs::path(folder), ec);
    // An unknown amount counts as 0, which makes the size check refuse the package for space under
    // the default reserve.
    return ec ? 0 : static_cast<std::uint64_t>(space.available);
}

// Permission bits for a new file: the archive's Unix mode when it was made on Unix (never set-id
// bits nor write access for others), else an ordinary file.
mode_t ModeOf(const unz_file_info64& info) {
    // 0777 becomes 0755 and 0444 becomes 0644: the owner can always read and write, so the file
    // can be copied on or replaced by a later package. The mode is given to open and again to
    // fchmod, because the umask reduces what open sets.
    const unsigned host = static_cast<unsigned>(info.version >> 8);
    const mode_t unixMode = static_cast<mode_t>((info.external_fa >> 16) & 0777);
    if (host == 3 && unixMode != 0) return (unixMode | S_IRUSR | S_IWUSR) & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
    return 0644;
}

void SetTimes(const std::string& path, const tm_unz& date) {
    std::tm t{};
    // The archive gives the full year, so 2024 becomes 124, while its months already count from 0.
    // The time has no zone and is read as local; -1 lets mktime work out daylight saving.
    t.tm_year = static_cast<int>(date.tm_year) - 1900;
    t.tm_mon = static_cast<int>(date.tm_mon);
    t.tm_mday = static_cast<int>(date.tm_mday);
    t.tm_hour = static_cast<int>(date.tm_hour);
    t.tm_min = static_cast<int>(date.tm_min);
    t.tm_sec = static_cast<int>(date.tm_sec);
    t.tm_isdst = -1;
    const std::time_t written = std::mktime(&t);
    // A date that cannot be converted leaves the file with its extraction time.
    if (written == static_cast<std::time_t>(-1)) return;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;  // last access: now
    times[1].tv_sec = written;
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Lets a unique_ptr hold the archive handle, so the many early returns below close it.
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
    // Cleared first, so a refused name leaves no usable path behind.
    relative.clear();
    if (name.empty() || name.size() > kMaxName) return false;
    std::string n = name;
    // Done before the checks, so that "..\x" is caught by the same test as "../x".
    for (char& c : n)
        if (c == '\\') c = '/';
    // A path handed to the system ends at its first NUL, so the file made would differ from the
    // name that was checked.
    if (n.find('\0') != std::string::npos) return false;
    if (n[0] == '/') return false;                                       // absolute
    if (n.size() >= 2 && n[1] == ':') return false;                      // a drive
    const bool folder = n.back() == '/';
    std::string out;
    std::size_t start = 0;
    // "a\.\b//c" becomes "a/b/c", and "docs/" keeps its slash. "a/../b" is refused although it
    // would stay inside, as ".." is never resolved. A name such as "./" leaves nothing and is
    // refused as well.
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

PackageSizeCheck CheckPackageSizes(const std::vector<PackageEntrySize>& entries, std::uint64_t freeBytes,
                                   const PackageBounds& bounds) {
    PackageSizeCheck check;
    auto refuse = [&check](PackageRefusal refusal, std::string detail) {
        check.refusal = refusal;
        check.detail = std::move(detail);
        return check;
    };
    if (entries.size() > bounds.maxEntries)
        return refuse(PackageRefusal::TooLarge, std::to_string(entries.size()) + " entries");
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackageEntrySize& e = entries[i];
        const std::string which = e.name + " declares " + std::to_string(e.unpacked) + " bytes";
        if (e.unpacked > bounds.maxEntryBytes) return refuse(PackageRefusal::TooLarge, which);
        // The division drops the remainder: with the defaults, 2000000 bytes from 10000 give 200
        // and are refused, while from 10050 they give 199 and pass. A packed size of 0 counts as 1
        // to avoid dividing by zero.
        if (e.unpacked > bounds.ratioFloorBytes && e.unpacked / std::max<std::uint64_t>(e.packed, 1) >= bounds.maxRatio)
            return refuse(PackageRefusal::TooLarge, which + " from " + std::to_string(e.packed));
        total += e.unpacked;  // cannot wrap: each is at most maxEntryBytes and there are at most maxEntries
        if (total > bounds.maxTotalBytes)
            return refuse(PackageRefusal::TooLarge, "more than " + std::to_string(bounds.maxTotalBytes) + " bytes in all");
    }
    // Stored before the test, so that a refusal for space still carries the figure. The sum could
    // wrap with a huge reserve, which the first half of the condition catches. With the default
    // reserve, 100 MiB of files need 164 MiB free.
    check.neededBytes = total + bounds.reserveBytes;
    if (bounds.reserveBytes > UINT64_MAX - total || check.neededBytes > freeBytes)
        return refuse(PackageRefusal::NoSpace, std::to_string(total) + " bytes to unpack, " + std::to_string(freeBytes) + " free");
    return check;
}

bool ExtractPackage(const CString& packageFile, const CString& destFolder, CString* error) {
    const ExtractResult result = ExtractPackageChecked(packageFile, destFolder);
    if (error) *error = result.reason;
    return result.refusal == PackageRefusal::None;
}

ExtractResult ExtractPackageChecked(const CString& packageFile, const CString& destFolder, const PackageBounds& bounds) {
    const std::string package = ExtractPackageU8(platform::NativePath(packageFile));
    std::error_code ec;
    // Tested apart from opening, so that the log can tell a missing package from a broken one.
    if (!fs::exists(fs::path(package), ec)) return Refuse(PackageRefusal::Unreadable, u"The update package is missing: " + packageFile);
    std::unique_ptr<void, UnzCloser> zip(unzOpen64(package.c_str()));
    if (!zip) return Refuse(PackageRefusal::Unreadable, u"The update package is not a ZIP archive: " + packageFile);

    std::string dest = ExtractPackageU8(platform::NativePath(destFolder));
    if (dest.empty() || dest.back() != '/') dest += '/';
    const CString destW = W(dest);

    // Each entry as the listing declares it; the whole listing is judged before a byte is written.
    struct Entry {
        unz_file_info64 info;
        std::string name, relative;
    };
    auto readEntry = [&zip](Entry& e) {
        // The extra zero byte keeps the name terminated even when it fills all kMaxName bytes.
        std::vector<char> nameBuf(kMaxName + 1, 0);
        if (unzGetCurrentFileInfo64(zip.get(), &e.info, nameBuf.data(), static_cast<uLong>(kMaxName), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return false;
        // Taken by length, not up to the first NUL, so that NormaliseEntryName sees a NUL inside
        // the name.
        e.name.assign(nameBuf.data(), std::min<std::size_t>(e.info.size_filename, kMaxName));
        return true;
    };
    std::vector<PackageEntrySize> sizes;
    int rc = unzGoToFirstFile(zip.get());
    while (rc == UNZ_OK) {
        Entry e{};
        if (!readEntry(e)) return Refuse(PackageRefusal::Unreadable, u"The update package has an unreadable entry.");
        // A longer name was cut when read, so its visible part must not be judged as the whole.
        // The joined path is then tested against the destination as a second barrier.
        if (e.info.size_filename > kMaxName || !NormaliseEntryName(e.name, e.relative) ||
            !platform::IsPathInside(destW, W(e.relative)))
            return Refuse(PackageRefusal::Entry, u"The update package has a refused entry name: " + W(e.name));
        if (IsSpecialEntry(e.info))
            return Refuse(PackageRefusal::Entry, u"The update package has a link or special file: " + W(e.name));
        sizes.push_back({e.info.compressed_size, e.relative.back() == '/' ? 0 : e.info.uncompressed_size, e.relative});
        // Stops one entry past the cap, at the 100001st by default. That is enough for
        // CheckPackageSizes to refuse, and a huge listing is not read to its end.
        if (sizes.size() > bounds.maxEntries) break;
        rc = unzGoToNextFile(zip.get());
    }
    // UNZ_OK is accepted here because the loop may have stopped at the entry cap.
    if (rc != UNZ_OK && rc != UNZ_END_OF_LIST_OF_FILE)
        return Refuse(PackageRefusal::Unreadable, u"The update package is damaged: " + packageFile);

    // The folder must exist before its free space can be asked for.
    CreateFolderPath(destFolder);
    const std::uint64_t freeBytes = FreeBytesAt(dest);
    const PackageSizeCheck check = CheckPackageSizes(sizes, freeBytes, bounds);
    if (check.refusal != PackageRefusal::None) {
        ExtractResult r = Refuse(check.refusal, u"The update package is refused for its size: " + W(check.detail));
        r.neededBytes = check.neededBytes;
        r.freeBytes = freeBytes;
        return r;
    }

    std::vector<char> buffer(kPiece);
    // Entry data can be read only at the archive's current position, so the walk starts again and
    // reads each header anew.
    rc = unzGoToFirstFile(zip.get());
    while (rc == UNZ_OK) {
        Entry e{};
        if (!readEntry(e) || !NormaliseEntryName(e.name, e.relative))
            return Refuse(PackageRefusal::Unreadable, u"The update package has an unreadable entry.");
        const std::string target = dest + e.relative;
        if (e.relative.back() == '/') {
            fs::create_directories(fs::path(target), ec);
            // The state on disk decides, not the error code, so a folder that already exists is
            // fine.
            if (!fs::is_directory(fs::path(target), ec))
                return Refuse(PackageRefusal::Unreadable, u"Cannot create the folder " + W(target));
        } else {
            // An archive may list a file without listing its folder first, or at all.
            fs::create_directories(fs::path(target).parent_path(), ec);
            // A name that is a link or a folder already is not written through.
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, ModeOf(e.info));
            if (fd < 0) return Refuse(PackageRefusal::Unreadable, u"Cannot create the file " + W(target));
            // From here on a failure just sets flags, so the entry and the descriptor are both
            // closed before a refusal is returned.
            bool ok = unzOpenCurrentFile(zip.get()) == UNZ_OK;
            bool beyond = false;
            std::uint64_t written = 0;
            while (ok) {
                const int n = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
                if (n < 0) {
                    ok = false;
                    break;
                }
                if (n == 0) break;
                // A listing that understates an entry gets no more than it declared.
                written += static_cast<std::uint64_t>(n);
                // Tested before writing, so the piece that goes over the limit never reaches the
                // disk.
                if (written > e.info.uncompressed_size) {
                    ok = false;
                    beyond = true;
                    break;
                }
                std::size_t off = 0;
                // write may take fewer bytes than offered, so the rest is offered again.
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
            ::fchmod(fd, ModeOf(e.info));
            // close may report a write error that had been delayed, such as a full disk.
            if (::close(fd) != 0) ok = false;
            // Asked first, because ok is false in this case too and the user should read that the
            // package is too large.
            if (beyond)
                return Refuse(PackageRefusal::TooLarge, u"The update package's entry inflates beyond its declared size: " + W(e.name));
            if (!ok) return Refuse(PackageRefusal::Unreadable, u"Cannot extract the entry " + W(e.name));
            // Set after the last write, which would otherwise move the modification time to now.
            SetTimes(target, e.info.tmu_date);
        }
        rc = unzGoToNextFile(zip.get());
    }
    // Stopping anywhere but at the end of the list means that entries were left out.
    if (rc != UNZ_END_OF_LIST_OF_FILE) return Refuse(PackageRefusal::Unreadable, u"The update package is damaged: " + packageFile);
    return ExtractResult();
}
