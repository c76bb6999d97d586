#include "platform/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/FileReplace.h"
#include "platform/Utf.h"

namespace {

std::recursive_mutex g_iniMutex;

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

// One line of the file. Key lines keep their parsed key and value; every other line (comments,
// blank lines, lines without '=') is kept verbatim so a rewrite loses nothing.
struct ProfileLine {
    std::u16string raw;
    std::u16string key;  // empty for non-key lines
    std::u16string value;
    bool isKey = false;
};

struct Section {
    std::u16string name;  // empty name: lines before the first section
    bool hasHeader = false;
    std::vector<ProfileLine> lines;
};

struct IniFile {
    Encoding enc = Encoding::Utf8;
    std::vector<Section> sections;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string Trim(std::u16string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return std::u16string(s.substr(a, b - a));
}

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

std::string PathOf(LPCWSTR file) { return platform::Utf16ToUtf8(platform::NativePath(CString(file)).str()); }

// A line longer than this is no line the program wrote (its longest are a few kilobytes): the
// file is damaged, and the line is neither read nor kept.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;

// A line of text as the program writes it: no control characters but blanks, no NUL, and (read
// as UTF-8) well-formed. Random bytes fail this on nearly every line.
bool SoundChar(char32_t c) {
    if (c < 0x20) return c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
    return c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

bool SoundUtf8Line(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp, min;
        if (b0 < 0x80) {
            len = 1, cp = b0, min = 0;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || !SoundChar(cp)) return false;
        i += len;
    }
    return true;
}

bool SoundUtf16Line(std::u16string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (!SoundChar(c)) return false;
    }
    return true;
}

// Parses the lines of a file; `damaged` is set when a line was over-long or not text (the sound
// lines are still read, so the user keeps every value that can be).
IniFile Parse(const std::string& bytes, bool* damaged) {
    IniFile ini;
    std::vector<std::u16string> lines;
    const auto take = [&](std::u16string raw) {
        if (!raw.empty() && raw.back() == u'\r') raw.pop_back();
        lines.push_back(std::move(raw));
    };
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        ini.enc = Encoding::Utf16Le;
        std::u16string text;
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t end = text.find(u'\n', pos);
            if (end == std::u16string::npos) end = text.size();
            const std::u16string_view line = std::u16string_view(text).substr(pos, end - pos);
            pos = end + 1;
            if (line.size() * 2 > kMaxLineBytes || !SoundUtf16Line(line)) {
                *damaged = true;
                continue;
            }
            take(std::u16string(line));
        }
    } else {
        std::size_t pos = 0;
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            ini.enc = Encoding::Utf8Bom;
            pos = 3;
        }
        while (pos < bytes.size()) {
            std::size_t end = bytes.find('\n', pos);
            if (end == std::string::npos) end = bytes.size();
            const std::string_view line = std::string_view(bytes).substr(pos, end - pos);
            pos = end + 1;
            if (line.size() > kMaxLineBytes || !SoundUtf8Line(line)) {
                *damaged = true;
                continue;
            }
            take(platform::Utf8ToUtf16(line));
        }
    }
    ini.sections.push_back(Section{});
    for (std::u16string& raw : lines) {
        const std::u16string t = Trim(raw);
        if (!t.empty() && t.front() == u'[') {
            const auto close = t.find(u']');
            Section s;
            s.name = Trim(std::u16string_view(t).substr(1, close == std::u16string::npos ? t.size() - 1 : close - 1));
            s.hasHeader = true;
            ini.sections.push_back(std::move(s));
            continue;
        }
        ProfileLine line;
        const auto eq = t.find(u'=');
        if (!t.empty() && t.front() != u';' && eq != std::u16string::npos) {
            line.isKey = true;
            line.key = Trim(std::u16string_view(t).substr(0, eq));
            line.value = Trim(std::u16string_view(t).substr(eq + 1));
        }
        line.raw = std::move(raw);
        ini.sections.back().lines.push_back(std::move(line));
    }
    return ini;
}

bool Save(const std::string& path, const IniFile& ini);

// Files read are parsed once and kept while their bytes stay the same: settings are read key by
// key, many times a second on some screens.
struct CachedFile {
    std::string bytes;  // compared at each read; empty for a large file, known by its status
    struct stat st {};
    std::shared_ptr<const IniFile> ini;
};
std::map<std::string, CachedFile>& Cache() {
    static auto* cache = new std::map<std::string, CachedFile>();  // read from exit handlers too
    return *cache;
}
// Above this a file is known again by its status alone rather than read at every call.
constexpr std::size_t kCompareBytesUpTo = 256 * 1024;
constexpr std::size_t kCachedFiles = 64;

bool SameStatus(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A settings file that is there but cannot be read (a folder of its name, no permission) reads as
// missing: the defaults are used, and the user is told once with its path. A damaged one (random
// bytes, an over-long line) is kept aside under a dated name and told once; its sound lines are
// read and written back in its place, so the next start finds a sound file.
std::shared_ptr<const IniFile> LoadShared(const std::string& path) {
    auto& cache = Cache();
    struct stat st {};
    const bool statted = ::stat(path.c_str(), &st) == 0;
    const auto hit = cache.find(path);
    if (hit != cache.end() && statted && hit->second.bytes.empty() && static_cast<std::size_t>(st.st_size) > kCompareBytesUpTo &&
        SameStatus(hit->second.st, st))
        return hit->second.ini;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (hit != cache.end()) cache.erase(hit);
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) platform::ReportUnusable(CString(platform::Utf8ToUtf16(path)));
        return nullptr;
    }
    std::string bytes;
    try {
        // Reading a folder throws from the stream buffer.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        if (hit != cache.end()) cache.erase(hit);
        platform::ReportUnusable(CString(platform::Utf8ToUtf16(path)));
        return nullptr;
    }
    if (hit != cache.end() && !hit->second.bytes.empty() && hit->second.bytes == bytes) return hit->second.ini;
    bool damaged = false;
    auto ini = std::make_shared<IniFile>(Parse(bytes, &damaged));
    if (damaged) {
        platform::DamagedNote note;
        note.path = CString(platform::Utf8ToUtf16(path));
        note.kept = platform::KeepDamagedFile(note.path, false);
        note.soundPartUsed = true;  // the lines read whole stand
        platform::ReportDamaged(note);
        // Without a copy the file stays as it is: nothing of it may be lost. The file written
        // differs from the bytes kept below, so the next read takes it afresh.
        if (!note.kept.IsEmpty()) Save(path, *ini);
    }
    if (cache.size() >= kCachedFiles) cache.clear();
    CachedFile& entry = cache[path];
    entry.bytes = bytes.size() <= kCompareBytesUpTo ? std::move(bytes) : std::string();
    entry.st = st;
    entry.ini = ini;
    return ini;
}

std::optional<IniFile> Load(const std::string& path) {
    const auto ini = LoadShared(path);
    if (!ini) return std::nullopt;
    return *ini;
}

bool Save(const std::string& path, const IniFile& ini) {
    std::u16string text;
    for (const auto& s : ini.sections) {
        if (s.hasHeader) text += u"[" + s.name + u"]\r\n";
        for (const auto& l : s.lines) text += (l.isKey ? l.key + u"=" + l.value : l.raw) + u"\r\n";
    }
    std::string bytes;
    if (ini.enc == Encoding::Utf16Le) {
        bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    } else {
        if (ini.enc == Encoding::Utf8Bom) bytes = "\xEF\xBB\xBF";
        bytes += platform::Utf16ToUtf8(text);
    }
    // Written beside the file and moved over it; a failure is told once with its reason.
    return platform::ReplaceFileWhole(CString(platform::Utf8ToUtf16(path)), bytes);
}

Section* FindSection(IniFile& ini, std::u16string_view name) {
    for (auto& s : ini.sections)
        if (s.hasHeader && EqualNoCase(s.name, name)) return &s;
    return nullptr;
}

const Section* FindSection(const IniFile& ini, std::u16string_view name) {
    for (const auto& s : ini.sections)
        if (s.hasHeader && EqualNoCase(s.name, name)) return &s;
    return nullptr;
}

const ProfileLine* FindKey(const Section& s, std::u16string_view key) {
    for (const auto& l : s.lines)
        if (l.isKey && EqualNoCase(l.key, key)) return &l;
    return nullptr;
}

std::u16string StripQuotes(std::u16string v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

// Copies one string into a Windows buffer: at most size-1 characters and a NUL.
DWORD CopyOut(const std::u16string& s, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(s.size(), size - 1));
    std::copy_n(s.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Copies a list of strings as "a\0b\0\0"; when it does not fit, the list is cut and the result is size-2.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const auto& it : items) {
        for (char16_t c : it) {
            if (pos + 2 >= size) {
                buffer[size - 2] = 0;
                buffer[size - 1] = 0;
                return size - 2;
            }
            buffer[pos++] = c;
        }
        if (pos + 2 >= size) {
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD size, LPCWSTR file) {
    std::lock_guard<std::recursive_mutex> lock(g_iniMutex);
    // Windows trims trailing blanks from the default.
    std::u16string fallback = def ? std::u16string(def) : std::u16string();
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
    const auto ini = file ? LoadShared(PathOf(file)) : nullptr;
    if (!app) {
        std::vector<std::u16string> names;
        if (ini)
            for (const auto& s : ini->sections)
                if (s.hasHeader) names.push_back(s.name);
        return CopyList(names, buffer, size);
    }
    const Section* sec = ini ? FindSection(*ini, app) : nullptr;
    if (!key) {
        std::vector<std::u16string> keys;
        if (sec)
            for (const auto& l : sec->lines)
                if (l.isKey) keys.push_back(l.key);
        return CopyList(keys, buffer, size);
    }
    const ProfileLine* line = sec ? FindKey(*sec, key) : nullptr;
    return CopyOut(line ? StripQuotes(line->value) : fallback, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file) {
    if (!app || !key) return static_cast<UINT>(def);
    std::lock_guard<std::recursive_mutex> lock(g_iniMutex);
    const auto ini = file ? LoadShared(PathOf(file)) : nullptr;
    const Section* sec = ini ? FindSection(*ini, app) : nullptr;
    const ProfileLine* line = sec ? FindKey(*sec, key) : nullptr;
    if (!line) return static_cast<UINT>(def);
    const std::u16string v = StripQuotes(line->value);
    // Leading decimal (with sign) or 0x hex; anything else counts as 0, as on Windows.
    std::size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) neg = v[i++] == u'-';
    long long n = 0;
    if (i + 1 < v.size() && v[i] == u'0' && (v[i + 1] == u'x' || v[i + 1] == u'X')) {
        for (i += 2; i < v.size(); ++i) {
            const char16_t c = v[i];
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                break;
            n = (n * 16 + d) & 0xFFFFFFFFLL;
        }
    } else {
        for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) n = (n * 10 + (v[i] - u'0')) & 0xFFFFFFFFLL;
    }
    return static_cast<UINT>(neg ? -n : n);
}

BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (!app || !file) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_iniMutex);
    const std::string path = PathOf(file);
    IniFile ini = Load(path).value_or(IniFile{});
    if (ini.sections.empty()) ini.sections.push_back(Section{});
    Section* sec = FindSection(ini, app);
    if (!key) {
        if (!sec) return TRUE;
        ini.sections.erase(ini.sections.begin() + (sec - ini.sections.data()));
        return Save(path, ini) ? TRUE : FALSE;
    }
    if (!sec) {
        if (!value) return TRUE;
        Section s;
        s.name = Trim(std::u16string_view(app));
        s.hasHeader = true;
        ini.sections.push_back(std::move(s));
        sec = &ini.sections.back();
    }
    const std::u16string k = Trim(std::u16string_view(key));
    auto it = std::find_if(sec->lines.begin(), sec->lines.end(), [&](const ProfileLine& l) { return l.isKey && EqualNoCase(l.key, k); });
    if (!value) {
        if (it == sec->lines.end()) return TRUE;
        sec->lines.erase(it);
    } else if (it != sec->lines.end()) {
        // The same value again leaves the file alone: settings are written back at every login.
        if (it->value == value) return TRUE;
        it->value = value;
    } else {
        // New keys go after the last key line, before trailing blank lines.
        auto insertAt = sec->lines.end();
        while (insertAt != sec->lines.begin() && !(insertAt - 1)->isKey && Trim((insertAt - 1)->raw).empty()) --insertAt;
        ProfileLine l;
        l.isKey = true;
        l.key = k;
        l.value = value;
        sec->lines.insert(insertAt, std::move(l));
    }
    return Save(path, ini) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buffer, DWORD size, LPCWSTR file) {
    std::lock_guard<std::recursive_mutex> lock(g_iniMutex);
    std::vector<std::u16string> pairs;
    const auto ini = file ? LoadShared(PathOf(file)) : nullptr;
    if (const Section* sec = (ini && app) ? FindSection(*ini, app) : nullptr)
        for (const auto& l : sec->lines)
            if (l.isKey) pairs.push_back(l.key + u"=" + l.value);
    return CopyList(pairs, buffer, size);
}

BOOL WritePrivateProfileSectionW(LPCWSTR app, LPCWSTR pairs, LPCWSTR file) {
    if (!app || !file) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_iniMutex);
    const std::string path = PathOf(file);
    IniFile ini = Load(path).value_or(IniFile{});
    if (ini.sections.empty()) ini.sections.push_back(Section{});
    Section* sec = FindSection(ini, app);
    if (!sec) {
        Section s;
        s.name = app;
        s.hasHeader = true;
        ini.sections.push_back(std::move(s));
        sec = &ini.sections.back();
    }
    sec->lines.clear();
    for (LPCWSTR p = pairs; p && *p; p += std::char_traits<char16_t>::length(p) + 1) {
        const std::u16string item(p);
        ProfileLine l;
        const auto eq = item.find(u'=');
        if (eq == std::u16string::npos) {
            l.raw = item;
        } else {
            l.isKey = true;
            l.key = Trim(std::u16string_view(item).substr(0, eq));
            l.value = Trim(std::u16string_view(item).substr(eq + 1));
        }
        sec->lines.push_back(std::move(l));
    }
    return Save(path, ini) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR file) {
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, file);
}

namespace platform {

CString ProfileString(const CString& file, const CString& app, const CString& key, const CString& def) {
    std::lock_guard<std::recursive_mutex> lock(g_iniMutex);
    const auto ini = LoadShared(PathOf(file));
    const Section* sec = ini ? FindSection(*ini, app.view()) : nullptr;
    const ProfileLine* line = sec ? FindKey(*sec, key.view()) : nullptr;
    return line ? CString(StripQuotes(line->value)) : def;
}

int ProfileInt(const CString& file, const CString& app, const CString& key, int def) {
    return static_cast<int>(GetPrivateProfileIntW(app, key, def, file));
}

bool WriteProfileString(const CString& file, const CString& app, const CString& key, const CString& value) {
    return WritePrivateProfileStringW(app, key, value, file) != FALSE;
}

}  // namespace platform
