/*
 * Keeps an undo list for an installation. SetAside renames an existing file into a backup folder,
 * and the caller reports new files and folders itself. The list ends in Commit, which deletes the
 * backup, or in Rollback, which the destructor runs if neither was called.
 */
#include "update/InstallJournal.h"

#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>

#include "platform/AppDir.h"
#include "platform/DebugOutput.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

CInstallJournal::CInstallJournal(const CString& installFolder)
    : m_install(platform::Utf16ToUtf8(std::u16string_view(platform::NativePath(installFolder).GetString()))) {}

CInstallJournal::~CInstallJournal() {
    if (!m_done) Rollback();
}

bool CInstallJournal::SetAside(const std::string& path, int& errorCode) {
    std::error_code ec;
    const auto st = fs::symlink_status(fs::path(path), ec);
    // The link itself is looked at, not its target, so a symbolic link is moved aside as a link.
    if (ec || st.type() == fs::file_type::not_found) return true;
    if (st.type() == fs::file_type::directory) {
        errorCode = EISDIR;
        return false;
    }
    // The backup folder is made only when the first file needs it.
    if (m_backup.empty()) {
        std::string pattern = m_install + "/.update-backup-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            errorCode = errno;
            return false;
        }
        m_backup = pattern;
    }
    // The list's length is the name: after three recorded changes the file waits as "3". The list
    // only grows until the end, so names never repeat.
    const std::string saved = m_backup + "/" + std::to_string(m_changes.size());
    if (::rename(path.c_str(), saved.c_str()) != 0) {
        errorCode = errno;
        return false;
    }
    m_changes.push_back({Change::Replaced, path, saved});
    return true;
}

void CInstallJournal::AddedFile(const std::string& path) { m_changes.push_back({Change::AddedFile, path, {}}); }

void CInstallJournal::AddedFolder(const std::string& path) { m_changes.push_back({Change::AddedFolder, path, {}}); }

bool CInstallJournal::Rollback() {
    m_done = true;
    bool whole = true;
    // Newest first, so files added to a new folder are gone before the folder, which can be
    // removed only when empty.
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
        std::error_code ec;
        switch (it->kind) {
        case Change::Replaced:
            if (::rename(it->saved.c_str(), it->path.c_str()) != 0) {
                whole = false;
                OutputDebugStringA(("Cannot put back " + it->path + " from " + it->saved + "\n").c_str());
            }
            break;
        case Change::AddedFile: fs::remove(fs::path(it->path), ec); break;
        case Change::AddedFolder: fs::remove(fs::path(it->path), ec); break;  // only when empty again
        }
    }
    m_changes.clear();
    if (whole && !m_backup.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(m_backup), ec);
    }
    return whole;
}

void CInstallJournal::Commit() {
    m_done = true;
    m_changes.clear();
    if (!m_backup.empty()) {
        std::error_code ec;
        fs::remove_all(fs::path(m_backup), ec);
    }
}
