#pragma once

#include <cstdio>
#include <string>

// A probe's report is written beside its place and renamed into it: a test waiting for the file
// reads it whole.
inline void WriteFacts(const std::string& path, const std::string& facts) {
    const std::string part = path + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
        std::fputs(facts.c_str(), f);
        std::fclose(f);
        std::rename(part.c_str(), path.c_str());
    }
}
