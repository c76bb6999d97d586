// Test processes run in parallel and the user's habits live in one setting file per account: a
// test that writes habits logs in as an account of its own process, so another process's writes
// cannot change what it reads back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "platform/Utf.h"

namespace kvz3test {

inline void UseOwnUserFolder(const std::string& tag) {
    CConfig::GetInstance()->SetLoginInfo(CString((tag + std::to_string(::getpid())).c_str()), CString(), 0, CString());
    std::filesystem::create_directories(platform::Utf16ToUtf8(CUserUsageHabit::GetUserFolder().view()));
}

}  // namespace kvz3test
