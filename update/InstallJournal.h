// What an installation changed in the installation folder, so that a failure half-way puts the
// old installation back: every replaced file is first moved aside into a backup folder inside
// the installation folder (same file system, so the moves are renames), new files and folders are
// remembered. Rollback undoes it all in reverse order; Commit drops the backup.
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"

class CInstallJournal {
public:
    explicit CInstallJournal(const CString& installFolder);
    ~CInstallJournal();
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;

    // Moves the existing file at path aside (nothing to do when there is none). False with the
    // system error code when it cannot be moved.
    bool SetAside(const std::string& path, int& errorCode);
    void AddedFile(const std::string& path);
    void AddedFolder(const std::string& path);

    // Puts back what was set aside and removes what was added. False when something could not be
    // put back; the backup folder is then kept for the user.
    bool Rollback();
    void Commit();

    const std::string& BackupFolder() const { return m_backup; }

private:
    struct Change {
        enum Kind { Replaced, AddedFile, AddedFolder } kind;
        std::string path;
        std::string saved;  // where a replaced file waits
    };
    std::string m_install;
    std::string m_backup;
    std::vector<Change> m_changes;
    bool m_done = false;
};
