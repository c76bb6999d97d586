// The command-bars kit's skin manager: loads a style file (".cjstyles") and hands its colours to
// what the kit draws - the frame's caption strip, the menu bar, command bars, pop-up menus,
// scroll bars and push buttons. A style file is text of our own:
//
//   [Style]
//   Format=KVZ3-STYLE-1
//   Name=...
//   [<ini name>]          one section per colour set the file offers, named as the ini it
//   CaptionBack=#RRGGBB   stands for; LoadSkin picks one by that name
//   ...
//
// Every colour key below must be present in the chosen section. A file that cannot be read, is
// not a style file or lacks the section or a colour is refused and the look loaded before stays.
#pragma once

#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/GdiTypes.h"
#include "platform/WinTypes.h"

struct XTPSkinColours {
    COLORREF captionBack = 0;
    COLORREF captionText = 0;
    COLORREF captionHot = 0;
    COLORREF menuBarBack = 0;
    COLORREF menuBarText = 0;
    COLORREF menuBarHot = 0;
    COLORREF menuBack = 0;
    COLORREF menuText = 0;
    COLORREF menuSelected = 0;
    COLORREF commandBarBack = 0;
    COLORREF commandBarText = 0;
    COLORREF commandBarHot = 0;
    COLORREF commandBarPressed = 0;
    COLORREF scrollBarGroove = 0;
    COLORREF scrollBarThumb = 0;
    COLORREF scrollBarArrow = 0;
    COLORREF buttonFace = 0;
    COLORREF buttonText = 0;
    bool operator==(const XTPSkinColours&) const = default;
};

class CXTPSkinManager {
public:
    // The key names of a section in the order of the members above.
    static const std::vector<const char*>& ColourKeys();

    // Loads the colour set `ini` of the style file `path`. FALSE (and the current look kept) when
    // the file is missing, too large, not a style file, or the set is missing or incomplete;
    // GetLoadError() then says why.
    BOOL LoadSkin(LPCWSTR path, LPCWSTR ini);
    // Back to no style: every kit part draws with the program's own colours again.
    void RemoveSkin();

    bool IsLoaded() const { return m_bLoaded; }
    const XTPSkinColours& GetColours() const { return m_colours; }
    const CString& GetStylePath() const { return m_strPath; }
    const CString& GetIniName() const { return m_strIni; }
    const CString& GetLoadError() const { return m_strError; }
    // Counts every change of the look, so a window can tell whether it drew the current one.
    unsigned GetGeneration() const { return m_nGeneration; }

    // The text of a style file offering the given colour sets (what the build ships).
    struct Section {
        std::string ini;
        XTPSkinColours colours;
    };
    static std::string FormatStyle(const std::string& name, const std::vector<Section>& sections);
    // Reads the colour set `ini` out of a style file's text; false with `why` set when it cannot.
    static bool ParseStyle(const std::string& text, const std::string& ini, XTPSkinColours& out, std::string& why);

private:
    void ApplyToControls();

    bool m_bLoaded = false;
    XTPSkinColours m_colours;
    CString m_strPath;
    CString m_strIni;
    CString m_strError;
    unsigned m_nGeneration = 0;
};

// The process's skin manager.
CXTPSkinManager* XTPSkinManager();
