// A program folder for a test with the configuration the build ships beside the program, so a
// test sees what a fresh installation sees and never what other runs left in the build folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/AppDir.h"

namespace kvz3test {

inline void CopyShippedConfig(const std::filesystem::path& appDir) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(KVZ3_SOURCE_DIR) / "config";
    fs::create_directories(appDir / "config");
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        const fs::path to = appDir / "config" / fs::relative(e.path(), from);
        const fs::path ext = e.path().extension();
        if (e.is_directory()) fs::create_directories(to);
        else if (ext == ".ini" || ext == ".xml" || ext == ".conf") fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
    }
    // The default settings database is made by the build, beside the test programs.
    std::error_code ec;
    const fs::path built = fs::read_symlink("/proc/self/exe", ec).parent_path() / "config/defaultconfig.db";
    if (!ec && fs::exists(built)) fs::copy_file(built, appDir / "config/defaultconfig.db", fs::copy_options::overwrite_existing, ec);
}

// The shipped configuration, and the build's other program files (pictures, resources, the
// formula library, keys) linked from beside the test program. The folders the program writes stay in
// appDir: linked, they would be shared by every test process of the build and outlive the run
// (a user's chart settings and formulas, screen pictures, the feed's dictionary).
inline void MakeProgramFolder(const std::filesystem::path& appDir) {
    namespace fs = std::filesystem;
    CopyShippedConfig(appDir);
    std::error_code ec;
    const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return;
    static const fs::path kWritten[] = {"config", "log", "UserData", "screen", "dict"};
    for (const auto& e : fs::directory_iterator(bin)) {
        const fs::path to = appDir / e.path().filename();
        if (fs::exists(to, ec)) continue;
        if (e.is_directory()) {
            if (std::find(std::begin(kWritten), std::end(kWritten), e.path().filename()) == std::end(kWritten))
                fs::create_directory_symlink(e.path(), to, ec);
        } else if (e.is_regular_file() && (e.status().permissions() & fs::perms::owner_exec) == fs::perms::none) {
            // The pictures and keys the program reads beside itself (the programs and libraries
            // are not its files).
            fs::create_symlink(e.path(), to, ec);
        }
    }
}

// The same folder made and taken as the program folder (undone with SetAppDirOverride(CString())).
inline void UseProgramFolder(const std::filesystem::path& appDir) {
    MakeProgramFolder(appDir);
    platform::SetAppDirOverride(CString(appDir.string() + "/"));
}

}  // namespace kvz3test
