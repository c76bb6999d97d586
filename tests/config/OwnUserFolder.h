// Test processes run in parallel and the user's habits live in one setting file per account: a
// test that writes habits logs in as an account of its own process, so another process's writes
// cannot change what it reads back.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "platform/Utf.h"

namespace kvz3test {

inline void UseOwnUserFolder(const std::string& tag) {
    CConfig::GetInstance()->SetLoginInfo(CString((tag + std::to_string(::getpid())).c_str()), CString(), 0, CString());
    const std::string folder = platform::Utf16ToUtf8(CUserUsageHabit::GetUserFolder().view());
    std::filesystem::create_directories(folder);
    // The folder belongs to this process alone: it goes when the process ends, so test runs leave
    // no accounts behind beside the program.
    static struct Cleanup {
        std::vector<std::string> folders;
        ~Cleanup() {
            for (const std::string& f : folders) {
                std::error_code ec;
                std::filesystem::remove_all(f, ec);
            }
        }
    } cleanup;
    const std::string own = tag + std::to_string(::getpid());
    if (std::filesystem::path(folder).lexically_normal().filename() != own &&
        std::filesystem::path(folder).lexically_normal().parent_path().filename() != own)
        return;  // not the account's own folder: nothing of it is removed
    if (std::find(cleanup.folders.begin(), cleanup.folders.end(), folder) == cleanup.folders.end())
        cleanup.folders.push_back(folder);
}

}  // namespace kvz3test
