/*
 * Writes user files by way of a temporary file and sweeps up leftovers. ReplaceFileWhole first
 * asks FileHolds whether there is anything to do, then has WriteTemp fill the temporary file and
 * renames it over the target. Each step runs only if the ones before it succeeded, and a failure
 * at any of them ends in the same cleanup and report. ClearInterruptedWrites is independent of
 * this path and remembers the folders it has handled for the life of the process.
 */
#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/Utf.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string Native(const CString& path) { return Utf16ToUtf8(NativePath(path).view()); }

// The bytes into a new file at `temp`, with the permission bits of `file` when it is there.
int WriteTemp(const std::string& temp, const std::string& file, std::string_view bytes) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    struct stat st {};
    // The rename puts this new file in the old one's place, so without copying the mode the user's
    // file would fall back to 0666 less the umask.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        // A write may take fewer bytes than asked, so the next turn goes on from here: 10 bytes
        // with 4 taken leaves 6 from offset 4.
        done += static_cast<std::size_t>(n);
    }
    // A file system may tell that the disk is full only when the file is closed.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

bool FileHolds(const CString& path, std::string_view bytes) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The size is compared first, so a file of another length is never read. An empty `bytes`
    // matches an empty regular file without entering the loop.
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size();
    char buffer[65536];
    for (std::size_t done = 0; same && done < bytes.size();) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means the file became shorter since fstat, which counts as a difference.
        same = n > 0 && bytes.compare(done, static_cast<std::size_t>(n), std::string_view(buffer, static_cast<std::size_t>(n))) == 0;
        if (same) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return same;
}

bool ReplaceFileWhole(const CString& path, std::string_view bytes, const ReplaceOptions& options, int* error) {
    if (FileHolds(path, bytes)) return true;
    const std::string file = Native(path);
    const std::string temp = options.temp.IsEmpty() ? file + ".tmp" : Native(options.temp);
    int failed = 0;
    if (options.makeFolder) {
        std::error_code ec;
        const fs::path folder = fs::path(file).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
            fs::create_directories(folder, ec);
            if (ec) failed = ec.value();
        }
    }
    if (failed == 0) failed = WriteTemp(temp, file, bytes);
    // rename works only within one file system, so a caller's own options.temp must lie on the
    // same one as the file.
    if (failed == 0 && ::rename(temp.c_str(), file.c_str()) != 0) failed = errno;
    if (failed == 0) return true;
    ::unlink(temp.c_str());
    if (error) *error = failed;
    ReportWriteFailed(path, failed);
    return false;
}

int ClearInterruptedWrites(const CString& folder) {
    static std::mutex mutex;
    static std::set<std::u16string> cleared;
    {
        std::lock_guard lock(mutex);
        // The folder is noted before the scan, so even one that does not exist yet is not looked
        // at again. The scan itself runs outside the lock.
        if (folder.IsEmpty() || !cleared.insert(NativePath(folder).str()).second) return 0;
    }
    std::error_code ec;
    const fs::path root(Native(folder));
    if (!fs::is_directory(root, ec)) return 0;
    const std::string backup = "\xE5\xA4\x87\xE4\xBB\xBD";  // 备份
    const auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    int removed = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Entries directly in the root have depth 0. Folders at depth 2 are not entered:
        // root/a/b/x.tmp is seen, root/a/b/c/x.tmp is not.
        if (it.depth() >= 2) it.disable_recursion_pending();
        const std::string name = it->path().filename().string();
        if (!endsWith(name, ".tmp") && !endsWith(name, backup)) continue;
        std::error_code fileEc;
        // is_regular_file follows symbolic links, so links need their own test to be left alone.
        if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
        if (fs::remove(it->path(), fileEc)) ++removed;
    }
    return removed;
}

}  // namespace platform
