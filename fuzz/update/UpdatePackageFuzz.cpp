// Feeds arbitrary bytes to the updater's parsers of outside input: the command line (arguments
// split at NUL bytes), archive entry names, and whole release packages, which must extract only
// inside their folder or be refused.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "update/ExtractPackage.h"
#include "update/MyCommandLineInfo.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder of this run, removed when the run ends.
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("kvz3-fuzz-update-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& Root() {
    static const Scratch scratch;
    return scratch.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<CString> args = {CString(u"update")};
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\0', start), text.size());
            args.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
        CMyCommandLineInfo info;
        info.ParseArgs(args);
        if (info.m_nLang < 0 || info.m_nLang > 2) __builtin_trap();
        break;
    }
    case 1: {
        std::string relative;
        if (NormaliseEntryName(text, relative)) {
            if (relative.empty() || relative[0] == '/' || relative.find("..") != std::string::npos) {
                // ".." may only stand inside a longer name part such as "a..b"
                for (std::size_t p = relative.find(".."); p != std::string::npos; p = relative.find("..", p + 1)) {
                    const bool startsPart = p == 0 || relative[p - 1] == '/';
                    const bool endsPart = p + 2 == relative.size() || relative[p + 2] == '/';
                    if (startsPart && endsPart) __builtin_trap();
                }
                if (relative.empty() || relative[0] == '/') __builtin_trap();
            }
        }
        break;
    }
    default: {
        const fs::path package = Root() / "p.zip";
        const fs::path out = Root() / "box" / "out";
        {
            std::ofstream f(package, std::ios::binary | std::ios::trunc);
            f.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        ExtractPackage(CString(package.string()), CString(out.string()));
        // Nothing may land beside the destination folder.
        std::error_code ec;
        for (fs::directory_iterator it(Root() / "box", ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() != "out") __builtin_trap();
        fs::remove_all(Root() / "box", ec);
        break;
    }
    }
    return 0;
}
