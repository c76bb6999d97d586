/*
 * Keeps the one settings object the updater's parts share. The plain fields are accessed directly,
 * while the source folder and the address lists go through methods that lock m_mutex.
 */
#include "update/UpdateSettings.h"

CUpdateSettings& CUpdateSettings::Instance() {
    static CUpdateSettings s;
    return s;
}

CString CUpdateSettings::GetUpdateSourceFolder() const {
    std::lock_guard lock(m_mutex);
    return m_updateSourceFolder;
}

void CUpdateSettings::SetUpdateSourceFolder(const CString& folder) {
    std::lock_guard lock(m_mutex);
    m_updateSourceFolder = folder;
}

std::vector<std::string> CUpdateSettings::PackageAddresses() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can walk the list without the lock while addresses are still
    // being added.
    return m_packageAddresses;
}

void CUpdateSettings::AddPackageAddress(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_packageAddresses.push_back(url);
}

std::vector<std::string> CUpdateSettings::ResourceAddresses() const {
    std::lock_guard lock(m_mutex);
    return m_resourceAddresses;
}

void CUpdateSettings::AddResourceAddress(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_resourceAddresses.push_back(url);
}

void CUpdateSettings::Reset() {
    language = 0;
    installFolder.Empty();
    companyName.Empty();
    packageUrl.Empty();
    releaseComment.Empty();
    releaseVersion.Empty();
    restartName.Empty();
    ownFolder.Empty();
    stageFolder.Empty();
    packageSha256.clear();
    // Only the three members below are guarded. The fields above have no lock, so no other thread
    // may be using them during a reset.
    std::lock_guard lock(m_mutex);
    m_updateSourceFolder.Empty();
    m_packageAddresses.clear();
    m_resourceAddresses.clear();
}
