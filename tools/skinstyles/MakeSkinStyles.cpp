// Writes the kit styles that ship in the program's toolkit/styles folder, one file per style with
// the colour set its menu item asks for. Written by the build with the skin manager's own writer,
// so a shipped file always reads back with the program's reader.
//
//   MakeSkinStyles OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/XTPSkinManager.h"

namespace {

constexpr COLORREF Rgb(unsigned rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

struct Style {
    const char* file;
    const char* name;
    const char* ini;
    // caption back, text, hot; menu bar back, text, hot; pop-up menu back, text, selected;
    // command bar back, text, hot, pressed; scroll bar groove, thumb, arrow; button face, text.
    unsigned c[18];
};

// Every style keeps readable pairs: light text on a dark strip or dark text on a light one.
constexpr Style kStyles[] = {
    {"DeepBeaut.cjstyles", "DeepBeaut", "Normalorange.ini",
     {0x2B2118, 0xF5D9B8, 0xC8641E, 0x33271C, 0xF5D9B8, 0xC8641E, 0xFFF6EC, 0x3A2A1A, 0xF0A050, 0x3A2C20, 0xF5D9B8,
      0x5A4028, 0xC8641E, 0xEFE2D2, 0xD9822B, 0x5A3A1A, 0xF7E3CC, 0x3A2A1A}},
    {"LiveXP.cjstyles", "LiveXP", "NormalDefault.ini",
     {0x245EDC, 0xFFFFFF, 0x3C7BFF, 0xECE9D8, 0x000000, 0xC1D2EE, 0xFFFFFF, 0x000000, 0xC1D2EE, 0xE3DFCB, 0x000000,
      0xC1D2EE, 0x98B5E2, 0xF3F1EA, 0xC3D3FD, 0x4D6185, 0xECE9D8, 0x000000}},
    {"DzVista.cjstyles", "DzVista", "NormalDzVista.ini",
     {0xBFCDDB, 0x1E395B, 0xE3EBF5, 0xDCE6F0, 0x1E395B, 0xFFE8A6, 0xF5F8FB, 0x1E395B, 0xFFE8A6, 0xE9EFF6, 0x1E395B,
      0xFFE8A6, 0xFFC870, 0xEEF2F6, 0xB7C7D9, 0x3A5A80, 0xE9EFF6, 0x1E395B}},
    {"Aquanox.cjstyles", "Aquanox", "NormalShallow.ini",
     {0x1B6F8A, 0xE8FBFF, 0x2FA3C4, 0xC9EEF5, 0x0E3E4C, 0x8FD9E8, 0xF0FBFD, 0x0E3E4C, 0x8FD9E8, 0xD9F3F8, 0x0E3E4C,
      0xA9E3EE, 0x6FCBDD, 0xE6F7FA, 0x6FC0D2, 0x0E3E4C, 0xD9F3F8, 0x0E3E4C}},
    {"Vista.cjstyles", "Vista", "NormalBlack2.ini",
     {0x141414, 0xF0F0F0, 0x3C6EA8, 0x262626, 0xF0F0F0, 0x3C6EA8, 0x2E2E2E, 0xF0F0F0, 0x3C6EA8, 0x202020, 0xE6E6E6,
      0x383838, 0x3C6EA8, 0x2A2A2A, 0x5A5A5A, 0xD0D0D0, 0xE6E6E6, 0x1A1A1A}},
    {"market_Pink.cjstyles", "market_Pink", "NormalBlue.ini",
     {0xC2185B, 0xFFF0F5, 0xE0457F, 0xF8BBD0, 0x4A0E24, 0xF48FB1, 0xFFF0F5, 0x4A0E24, 0xF48FB1, 0xFCE4EC, 0x4A0E24,
      0xF8BBD0, 0xF06292, 0xFDEFF3, 0xF48FB1, 0x880E4F, 0xFCE4EC, 0x4A0E24}},
    {"market_green.cjstyles", "market_green", "NormalBlue.ini",
     {0x2E7D32, 0xF1F8E9, 0x43A047, 0xC8E6C9, 0x1B3D1D, 0xA5D6A7, 0xF1F8E9, 0x1B3D1D, 0xA5D6A7, 0xE8F5E9, 0x1B3D1D,
      0xC8E6C9, 0x81C784, 0xEEF7EE, 0x81C784, 0x1B5E20, 0xE8F5E9, 0x1B3D1D}},
};

XTPSkinColours Colours(const Style& s) {
    XTPSkinColours c;
    COLORREF* out[] = {&c.captionBack,    &c.captionText,    &c.captionHot,    &c.menuBarBack,       &c.menuBarText,
                       &c.menuBarHot,     &c.menuBack,       &c.menuText,      &c.menuSelected,      &c.commandBarBack,
                       &c.commandBarText, &c.commandBarHot,  &c.commandBarPressed, &c.scrollBarGroove, &c.scrollBarThumb,
                       &c.scrollBarArrow, &c.buttonFace,     &c.buttonText};
    for (std::size_t i = 0; i < 18; ++i) *out[i] = Rgb(s.c[i]);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const Style& s : kStyles) {
        const std::string text = CXTPSkinManager::FormatStyle(s.name, {{s.ini, Colours(s)}});
        XTPSkinColours back;
        std::string why;
        if (!CXTPSkinManager::ParseStyle(text, s.ini, back, why) || !(back == Colours(s))) {
            std::fprintf(stderr, "MakeSkinStyles: %s does not read back: %s\n", s.file, why.c_str());
            return 1;
        }
        const fs::path out = dir / s.file;
        const fs::path part = out.string() + ".part";
        {
            std::ofstream f(part, std::ios::binary | std::ios::trunc);
            f << text;
            if (!f) {
                std::fprintf(stderr, "MakeSkinStyles: cannot write %s\n", part.c_str());
                return 1;
            }
        }
        fs::rename(part, out, ec);
        if (ec) {
            std::fprintf(stderr, "MakeSkinStyles: %s\n", ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
