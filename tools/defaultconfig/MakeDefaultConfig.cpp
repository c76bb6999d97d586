// Writes the default settings database that ships in the program's config folder: the colour
// schemes a new user starts with. The black skin takes the first scheme, the white skin the
// third; the first colour of each scheme is read back as the skin it belongs to.
//
//   MakeDefaultConfig OUTPUT WORKDIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "outside/dorvane/Dorvane.h"

namespace {

using Colours = std::uint32_t[60];

// Colours as 0x00BBGGRR. Entries the loader replaces (0, 5, 8, 9, 24, 28, 30, 35, 37) and those
// the chart reads from the skin (2, 3, 4, 7, 20, 23) are still given, for a reader of the file.
constexpr Colours kBlack = {
    0,        0xFF80FF, 0x0000FF, 0x0000FF, 0xD6D6D6, 0xD6D6D6, 0x0000FF, 0x38BC6C, 0x38BC6C, 0x5543FF,  // 0
    0xFF00FF, 0x00FF00, 0xFFFFFF, 0xFF0000, 0x0080FF, 0x00FFFF, 0x000000, 0xFFFF00, 0x00FFFF, 0xFF0000,  // 10
    0x00FFFF, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF8000, 0xC080FF, 0x000000, 0xD6D6D6, 0x000000, 0xD6D6D6,  // 20
    0xFF00FF, 0x00FFFF, 0xCDCDCD, 0x00FFFF, 0x000000, 0x38BC6C, 0xD7D1C7, 0x5543FF, 0x000000, 0x000000,  // 30
};

// Black ground, unchanged values white.
Colours kBlackClassic = {};

// White ground: the texts the chart and the board draw from the scheme turn dark.
Colours kWhite = {};

bool Put(CDorvane* db, const char16_t* name, int index, const Colours& c) {
    std::vector<unsigned char> blob(240);
    for (int i = 0; i < 60; ++i)
        for (int b = 0; b < 4; ++b) blob[static_cast<std::size_t>(4 * i + b)] = static_cast<unsigned char>(c[i] >> (8 * b));
    return db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, CString(name), index, 0, blob.data(), 240) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT WORKDIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1], work = argv[2];
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);

    for (int i = 0; i < 60; ++i) kBlackClassic[i] = kWhite[i] = kBlack[i];
    kBlackClassic[36] = 0xFFFFFF;
    kWhite[0] = 1;
    for (int e : {12, 29, 32, 36}) kWhite[e] = 0x333333;
    kWhite[31] = kWhite[33] = 0x0072C8;

    CDorvane* db = CDorvane::GetInstance();
    db->SetBaseDir(work.string() + "/");
    bool ok = db->OpenDb(u"default") != 0;
    ok = ok && Put(db, u"黑色", 0, kBlack) && Put(db, u"经典", 1, kBlackClassic) && Put(db, u"白色", 2, kWhite);
    const std::string made = db->UserDbPath();
    db->CloseDb();
    CDorvane::ReleaseInstance();
    if (!ok) {
        std::fprintf(stderr, "MakeDefaultConfig: writing the schemes failed\n");
        return 1;
    }
    fs::create_directories(out.parent_path(), ec);
    const fs::path part = out.string() + ".part";
    fs::copy_file(made, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, out, ec);
    if (ec) {
        std::fprintf(stderr, "MakeDefaultConfig: %s\n", ec.message().c_str());
        return 1;
    }
    return 0;
}
