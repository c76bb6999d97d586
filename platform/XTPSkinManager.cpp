/*
 * Turns style text into a set of colours and puts them into Qt's palettes for scroll bars, menus
 * and push buttons. LoadSkin reads the file into memory and ParseStyle checks it and fills a local
 * colour set; only a complete set replaces the current one, raises the generation and goes on to
 * ApplyToControls. RemoveSkin takes the same last steps with default colours. FormatStyle writes
 * the text that ParseStyle reads, and both walk the key names and the member table side by side.
 */
#include "platform/XTPSkinManager.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/AppDir.h"
#include "platform/Utf.h"

namespace {

constexpr const char* kFormat = "KVZ3-STYLE-1";
// A style file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxFileSize = 64 * 1024;

// Entry i belongs to the key ColourKeys()[i], so index 2 is captionHot here and "CaptionHot"
// there. A new colour must go into the same place in both lists, or the ones after it are read
// into the wrong members.
COLORREF XTPSkinColours::*const kMembers[] = {
    &XTPSkinColours::captionBack,    &XTPSkinColours::captionText,     &XTPSkinColours::captionHot,
    &XTPSkinColours::menuBarBack,    &XTPSkinColours::menuBarText,     &XTPSkinColours::menuBarHot,
    &XTPSkinColours::menuBack,       &XTPSkinColours::menuText,        &XTPSkinColours::menuSelected,
    &XTPSkinColours::commandBarBack, &XTPSkinColours::commandBarText,  &XTPSkinColours::commandBarHot,
    &XTPSkinColours::commandBarPressed, &XTPSkinColours::scrollBarGroove, &XTPSkinColours::scrollBarThumb,
    &XTPSkinColours::scrollBarArrow, &XTPSkinColours::buttonFace,      &XTPSkinColours::buttonText,
};

// Changes ASCII letters only and ignores the locale. Bytes of UTF-8 sequences pass unchanged, so
// section names with accented letters must match exactly.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s) {
    // The carriage return is in the set because getline leaves it at the end of a line that closes
    // with CR LF.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "#RRGGBB" as 0x00BBGGRR.
std::optional<COLORREF> ParseColour(const std::string& v) {
    if (v.size() != 7 || v[0] != '#') return std::nullopt;
    unsigned rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = v[i];
        unsigned d = 0;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // Each digit moves the earlier ones up four bits, so "#102030" gives rgb = 0x102030. The
        // return line then swaps red and blue, which makes 0x00302010.
        rgb = rgb << 4 | d;
    }
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::string FormatColour(COLORREF c) {
    // Room for '#', six digits and the closing null. Each part is masked to one byte, so exactly
    // two digits come out: 0x00302010 gives "#102030", the reverse of ParseColour.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<unsigned>(c & 0xFF), static_cast<unsigned>((c >> 8) & 0xFF),
                  static_cast<unsigned>((c >> 16) & 0xFF));
    return buf;
}

QColor Q(COLORREF c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }

// The palettes the kit's classes had before any style, so removing a style gives them back.
struct ClassPalettes {
    bool saved = false;
    QPalette scrollBar, menu, button;
};
ClassPalettes& Saved() {
    static ClassPalettes p;
    return p;
}

}  // namespace

// The order is tied to kMembers and is also the order in which FormatStyle writes the lines.
// ParseStyle finds keys by name, so a file may list them in another order.
const std::vector<const char*>& CXTPSkinManager::ColourKeys() {
    static const std::vector<const char*> keys = {
        "CaptionBack",    "CaptionText",     "CaptionHot",     "MenuBarBack",     "MenuBarText",    "MenuBarHot",
        "MenuBack",       "MenuText",        "MenuSelected",   "CommandBarBack",  "CommandBarText", "CommandBarHot",
        "CommandBarPressed", "ScrollBarGroove", "ScrollBarThumb", "ScrollBarArrow", "ButtonFace",     "ButtonText",
    };
    return keys;
}

// Nothing is checked here. A section called "Style" in any letter case would not load again, since
// ParseStyle keeps that name for the header.
std::string CXTPSkinManager::FormatStyle(const std::string& name, const std::vector<Section>& sections) {
    std::ostringstream out;
    out << "; Kit style of KVZ3: one colour set per section, chosen by its ini name.\n";
    out << "[Style]\nFormat=" << kFormat << "\nName=" << name << "\n";
    for (const Section& s : sections) {
        out << "\n[" << s.ini << "]\n";
        for (std::size_t i = 0; i < ColourKeys().size(); ++i)
            out << ColourKeys()[i] << '=' << FormatColour(s.colours.*kMembers[i]) << '\n';
    }
    return out.str();
}

// Works on text alone and touches no member. The colours are gathered in a local set and copied to
// out at the very end, so a failure leaves out as it was.
bool CXTPSkinManager::ParseStyle(const std::string& text, const std::string& ini, XTPSkinColours& out, std::string& why) {
    if (text.size() > kMaxFileSize) {
        why = "file too large";
        return false;
    }
    // Sections by lower-case name; the first of a repeated name counts, as in a profile file.
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string current;
    bool inSection = false;
    bool skip = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // An editor may put a UTF-8 byte order mark before the first line. Left in place, it would
        // hide the '[' of a header there and the line would be refused.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.find('\0') != std::string::npos) {
            why = "binary data at line " + std::to_string(number);
            return false;
        }
        if (t[0] == '[') {
            if (t.back() != ']' || t.size() < 3) {
                why = "broken section header at line " + std::to_string(number);
                return false;
            }
            current = Lower(Trim(t.substr(1, t.size() - 2)));
            // Lines under a repeated section must still have the key=value form, but their values
            // are dropped.
            skip = sections.count(current) != 0;
            // Makes the entry even if no key follows, so an empty section also counts as the first
            // of its name.
            if (!skip) sections[current];
            inSection = true;
            continue;
        }
        const auto eq = t.find('=');
        if (!inSection || eq == std::string::npos || eq == 0) {
            why = "not a key=value line at line " + std::to_string(number);
            return false;
        }
        if (skip) continue;
        auto& keys = sections[current];
        const std::string key = Lower(Trim(t.substr(0, eq)));
        // The first value of a repeated key stays. The line is split at its first '=', so later
        // ones belong to the value.
        if (!keys.count(key)) keys[key] = Trim(t.substr(eq + 1));
    }
    const auto style = sections.find("style");
    if (style == sections.end() || !style->second.count("format") || style->second.at("format") != kFormat) {
        why = "not a style file";
        return false;
    }
    const auto set = sections.find(Lower(ini));
    // The header section is stored like the others, so it has to be ruled out as a colour set by
    // name.
    if (ini.empty() || Lower(ini) == "style" || set == sections.end()) {
        why = "no colour set \"" + ini + "\"";
        return false;
    }
    XTPSkinColours colours;
    for (std::size_t i = 0; i < ColourKeys().size(); ++i) {
        const auto v = set->second.find(Lower(ColourKeys()[i]));
        if (v == set->second.end()) {
            why = std::string("colour ") + ColourKeys()[i] + " missing";
            return false;
        }
        const auto c = ParseColour(v->second);
        if (!c) {
            // The quoted value is cut to 32 bytes, so a long line cannot swell the message.
            why = std::string("colour ") + ColourKeys()[i] + " unreadable: " + v->second.substr(0, 32);
            return false;
        }
        colours.*kMembers[i] = *c;
    }
    out = colours;
    return true;
}

// A refused load changes nothing but the error text: colours, path, ini name and generation stay
// as they were.
BOOL CXTPSkinManager::LoadSkin(LPCWSTR path, LPCWSTR ini) {
    const CString file = platform::NativePath(CString(path ? path : u""));
    const std::string iniName = platform::Utf16ToUtf8(std::u16string_view(ini ? ini : u""));
    const std::string native = platform::Utf16ToUtf8(file.view());
    std::string text;
    std::string why;
    std::ifstream f(native, std::ios::binary);
    if (file.IsEmpty() || !f) {
        why = "cannot be read";
    } else {
        // One byte past the limit is enough to know the file is too large.
        text.resize(kMaxFileSize + 1);
        f.read(text.data(), static_cast<std::streamsize>(text.size()));
        // A file shorter than the buffer ends the read with the end and fail flags set. That is
        // the normal case, so the byte count is used and only bad() is taken as an error.
        text.resize(static_cast<std::size_t>(f.gcount()));
        if (f.bad()) why = "cannot be read";
    }
    XTPSkinColours colours;
    if (why.empty() && ParseStyle(text, iniName, colours, why)) {
        m_colours = colours;
        m_bLoaded = true;
        m_strPath = file;
        // ini is not null here: a null became an empty name above, and ParseStyle refuses that.
        m_strIni = CString(ini);
        m_strError = CString();
        ++m_nGeneration;
        ApplyToControls();
        return TRUE;
    }
    m_strError = CString(platform::Utf8ToUtf16(why).c_str());
    return FALSE;
}

void CXTPSkinManager::RemoveSkin() {
    // Without a loaded style the look does not change, so the generation stays and windows have no
    // reason to redraw.
    if (!m_bLoaded) return;
    m_bLoaded = false;
    m_colours = XTPSkinColours();
    m_strPath = CString();
    m_strIni = CString();
    ++m_nGeneration;
    ApplyToControls();
}

void CXTPSkinManager::ApplyToControls() {
    // Palettes need a QApplication. Without one, the colours are still kept in the members for
    // GetColours.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    ClassPalettes& saved = Saved();
    // Taken once, before the first setPalette below. Saved any later, they would hold a style's
    // colours and RemoveSkin could not bring the old look back.
    if (!saved.saved) {
        saved.scrollBar = QApplication::palette("QScrollBar");
        saved.menu = QApplication::palette("QMenu");
        saved.button = QApplication::palette("QPushButton");
        saved.saved = true;
    }
    if (!m_bLoaded) {
        QApplication::setPalette(saved.scrollBar, "QScrollBar");
        QApplication::setPalette(saved.menu, "QMenu");
        QApplication::setPalette(saved.button, "QPushButton");
        return;
    }
    const XTPSkinColours& c = m_colours;
    // Each palette starts from the saved one, not the current one, so roles not set here keep
    // their original colours when one style follows another.
    QPalette bar = saved.scrollBar;
    // setColor without a group sets the active, inactive and disabled colours alike.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        bar.setColor(role, Q(c.scrollBarGroove));
    bar.setColor(QPalette::Button, Q(c.scrollBarThumb));
    bar.setColor(QPalette::Light, Q(c.scrollBarThumb));
    bar.setColor(QPalette::Midlight, Q(c.scrollBarThumb));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) bar.setColor(role, Q(c.scrollBarArrow));
    QApplication::setPalette(bar, "QScrollBar");

    QPalette menu = saved.menu;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) menu.setColor(role, Q(c.menuBack));
    // Highlighted text has the same colour as the rest, so a selected item stands out by its
    // ground alone.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        menu.setColor(role, Q(c.menuText));
    menu.setColor(QPalette::Highlight, Q(c.menuSelected));
    QApplication::setPalette(menu, "QMenu");

    QPalette button = saved.button;
    button.setColor(QPalette::Button, Q(c.buttonFace));
    button.setColor(QPalette::ButtonText, Q(c.buttonText));
    QApplication::setPalette(button, "QPushButton");
}

// Made at the first call and kept until the program exits; the caller must not delete it.
CXTPSkinManager* XTPSkinManager() {
    static CXTPSkinManager manager;
    return &manager;
}
