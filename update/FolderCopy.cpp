/*
 * Copies one folder tree over another, deletes trees and appends to the update log. CopyFolder
 * walks the source through CopyFolderImpl, which hands each file to CopyOneFile and stops at the
 * first failure. Files replaced before a failure stay replaced; what was set aside or added is
 * told to the journal, when one is given. Deleting and logging are best effort and report nothing
 * back.
 */
#include "update/FolderCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AppDir.h"
#include "platform/Utf.h"
#include "update/InstallJournal.h"

namespace fs = std::filesystem;

namespace {

std::string Text8(const CString& s) {
    return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<std::size_t>(s.GetLength())));
}
std::string FolderCopyU8(const CString& path) { return Text8(platform::NativePath(path)); }
CString FolderCopyW(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

// A lone "/" is kept, since stripping it would leave an empty path.
std::string StripSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Copies one file next to its target and renames it over the target. 0 or the system error code.
int CopyOneFile(const std::string& src, const std::string& dst, CInstallJournal* journal) {
    // The temporary name is in the target's own folder, so the rename stays on one file system and
    // the target is at each moment either the old file or the complete new one.
    const std::string tmp = dst + ".upd-new";
    std::error_code ec;
    fs::remove(fs::path(tmp), ec);
    fs::copy_file(fs::path(src), fs::path(tmp), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(fs::path(tmp), ec);
        return ec.value() ? ec.value() : EIO;
    }
    // Asked before the rename, after which the target would always exist. A link counts as
    // existing even when what it points to is gone.
    const bool existed = fs::exists(fs::symlink_status(fs::path(dst), ec));
    if (journal) {
        int code = 0;
        // Comes after the copy has succeeded, so a full disk or unreadable source leaves the old
        // file untouched.
        if (!journal->SetAside(dst, code)) {
            fs::remove(fs::path(tmp), ec);
            // 0 would tell the caller that the file was copied, so a failure without a code
            // becomes EIO.
            return code ? code : EIO;
        }
    }
    if (::rename(tmp.c_str(), dst.c_str()) != 0) {
        // Saved at once, as the removal below may change errno.
        const int code = errno;
        fs::remove(fs::path(tmp), ec);
        return code ? code : EIO;
    }
    if (journal && !existed) journal->AddedFile(dst);
    return 0;
}

bool CopyFolderImpl(const CString& logFolder, const std::string& src, const std::string& dst, CInstallJournal* journal) {
    WriteUpdateLog(logFolder, u"copy folder, src folder path \"" + FolderCopyW(src) + u"\", dest folder path \"" + FolderCopyW(dst) + u"\"");
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(fs::path(dst), ec))) {
        // The journal hears only of folders made here, so one that was there before is not taken
        // for an addition.
        if (::mkdir(dst.c_str(), 0755) == 0 && journal) journal->AddedFolder(dst);
    }
    std::vector<std::string> files, folders;
    for (fs::directory_iterator it(fs::path(src), ec), end; !ec && it != end; it.increment(ec)) {
        // Links are not followed: a link, device or pipe in the source is left out of both lists
        // and not copied.
        const auto type = it->symlink_status(ec).type();
        const std::string name = it->path().filename().string();
        if (type == fs::file_type::directory)
            folders.push_back(name);
        else if (type == fs::file_type::regular)
            files.push_back(name);
    }
    if (ec) {
        WriteUpdateLog(logFolder, u"CopyFile error " + FolderCopyW(std::to_string(ec.value())));
        return false;
    }
    // Directory order is arbitrary; sorting makes the order of copying and of log lines
    // repeatable.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : files) {
        const std::string s = src + "/" + name, d = dst + "/" + name;
        WriteUpdateLog(logFolder, u"copy file, src file path \"" + FolderCopyW(s) + u"\", dest file path \"" + FolderCopyW(d) + u"\"");
        const int code = CopyOneFile(s, d, journal);
        if (code != 0) {
            WriteUpdateLog(logFolder, u"CopyFile error " + FolderCopyW(std::to_string(code)));
            return false;
        }
    }
    for (const std::string& name : folders)
        if (!CopyFolderImpl(logFolder, src + "/" + name, dst + "/" + name, journal)) return false;
    return true;
}

void DeleteTree(const fs::path& p) {
    std::error_code ec;
    // Looks at the link itself, so a link to a folder is removed without touching that folder's
    // contents.
    const auto st = fs::symlink_status(p, ec);
    if (ec || st.type() == fs::file_type::not_found) return;
    if (st.type() == fs::file_type::directory) {
        // A folder without owner write or search permission could not be emptied.
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
        // The names are collected first, so that nothing is deleted while the folder is still
        // being listed.
        std::vector<fs::path> children;
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
        for (const auto& c : children) DeleteTree(c);
    }
    fs::remove(p, ec);
}

}  // namespace

bool CopyFolder(const CString& logFolder, const CString& source, const CString& destination, CInstallJournal* journal) {
    return CopyFolderImpl(logFolder, StripSlash(FolderCopyU8(source)), StripSlash(FolderCopyU8(destination)), journal);
}

void DeleteFolder(const CString& folder) {
    // MakeExtractionFolder gives an empty name on failure; nothing may be deleted then.
    if (folder.IsEmpty()) return;
    DeleteTree(fs::path(StripSlash(FolderCopyU8(folder))));
}

void WriteUpdateLog(const CString& logFolder, const CString& text) {
    const std::string path = StripSlash(FolderCopyU8(logFolder)) + "/Update2.log";
    // With O_APPEND a line goes to the current end of the file, even when another process has
    // written since the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Held alone for the moment of one line, as the log is shared by concurrent writers.
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d: ", local.tm_hour, local.tm_min, local.tm_sec);
    // Built whole and handed over in one write, after a stamp such as "14:05:09: ".
    const std::string line = stamp + Text8(text) + "\r\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
    ::flock(fd, LOCK_UN);
    ::close(fd);
}
