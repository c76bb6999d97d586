// Private runtime, settings, data and home folders for a started program, so it neither hands over
// to another running instance nor reads the user's own settings.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

inline std::map<std::string, std::string> PrivateDesktopEnv(const std::filesystem::path& root, const std::string& qpaPlatform) {
    for (const char* d : {"run", "cfg", "data", "home"}) {
        std::filesystem::create_directories(root / d);
        ::chmod((root / d).c_str(), 0700);
    }
    return {{"XDG_RUNTIME_DIR", (root / "run").string()},
            {"XDG_CONFIG_HOME", (root / "cfg").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"HOME", (root / "home").string()},
            {"QT_QPA_PLATFORM", qpaPlatform}};
}
