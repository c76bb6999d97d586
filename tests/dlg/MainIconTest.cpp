// The program's icon file as the login, disclaimer and mini windows load it: the picture
// zpclt.ini [PIC] main-ico names in the image folder, else the shipped img/main.ico.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "config/ConfigFixture.h"
#include "dlg/MainIcon.h"

namespace {

using MainIconFile = ConfigFixture;

// The icon files the build draws, beside the test program.
std::filesystem::path BuiltImage(const char* name) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "img" / name;
}

TEST_F(MainIconFile, IsTheNamedPictureElseTheShippedOne) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "img");
    ASSERT_TRUE(fs::exists(BuiltImage("main.ico"))) << "the build draws img/main.ico";
    fs::copy_file(BuiltImage("main.ico"), dir / "img/main.ico");
    // A smaller picture of the same mark, to tell the two apart.
    fs::copy_file(BuiltImage("html-logo.ico"), dir / "img/own.ico");
    struct Case {
        const char* ini;
        int width;  // of the icon loaded; 0: none
    };
    const Case cases[] = {
        {"", 64},
        {"[PIC]\nmain-ico=own.ico\n", 32},
        {"[PIC]\nmain-ico=\n", 64},
        // A named file that does not load, or lies outside the image folder: the shipped one.
        {"[PIC]\nmain-ico=missing.ico\n", 64},
        {"[PIC]\nmain-ico=../config/zpclt.ini\n", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Write("config/zpclt.ini", c.ini);
        ResetSingletons();
        const HICON icon = LoadMainIcon();
        ASSERT_NE(icon, nullptr);
        BITMAP bm{};
        ASSERT_EQ(GetObject(static_cast<HGDIOBJ>(icon), sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.width);
        ::DestroyIcon(icon);
    }
    // Without the shipped file and a named one: no icon, nothing else.
    fs::remove(dir / "img/main.ico");
    Write("config/zpclt.ini", "");
    ResetSingletons();
    EXPECT_EQ(LoadMainIcon(), nullptr);
}

}  // namespace
