// A fresh program folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace kvz3test {

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    // The test info is null outside a running test, hence the fallback name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = tag + "_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x");
    // Parameterised test names contain slashes, which would otherwise nest folders.
    for (auto& c : name)
        if (c == '/') c = '_';
    // The process id keeps test processes running in parallel apart.
    auto dir = std::filesystem::temp_directory_path() / ("kvz3_" + name + "_" + std::to_string(::getpid()));
    // Leftovers of an aborted run with the same id must not leak in.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps line ends as given.
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace kvz3test
