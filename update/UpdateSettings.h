// The values every part of the updater reads: set while the program starts, before the update
// window exists; afterwards only the update source folder (written by the download job) and the
// address lists (filled by script functions) change, under a lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/CString.h"

class CUpdateSettings {
public:
    static CUpdateSettings& Instance();

    int language = 0;          // 0 simplified Chinese, 1 traditional Chinese, 2 English
    CString installFolder;     // no trailing separator
    CString companyName;
    CString packageUrl;
    CString releaseComment;
    CString releaseVersion;
    CString restartName;       // file name of the main program in the installation folder
    CString ownFolder;         // folder of the running program, trailing '/'
    CString stageFolder;       // trailing '/'
    std::string packageSha256; // lower-case hex of the release package, from the version service

    CString GetUpdateSourceFolder() const;
    void SetUpdateSourceFolder(const CString& folder);

    std::vector<std::string> PackageAddresses() const;
    void AddPackageAddress(const std::string& url);
    // A resource-package address, with its SHA-256 as "#sha256=<hex>" at its end.
    std::vector<std::string> ResourceAddresses() const;
    void AddResourceAddress(const std::string& url);

    // Back to the state at start (tests).
    void Reset();

private:
    CUpdateSettings() = default;
    mutable std::mutex m_mutex;
    CString m_updateSourceFolder;
    std::vector<std::string> m_packageAddresses;
    std::vector<std::string> m_resourceAddresses;
};

// The default name of the main program.
inline constexpr char16_t kDefaultRestartName[] = u"KVZ3";
