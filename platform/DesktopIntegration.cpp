/*
 * Builds, writes and reads back small desktop-entry files that register the program as a URL
 * handler and start it at logon. Writers pass through EntryText, which escapes the values, and
 * WriteFileAtomically; readers go through ResolveShortcutTarget, which undoes the same escaping to
 * recover the program's path. That round trip decides whether an existing entry is kept or
 * rewritten, so the quoting and unquoting helpers must change together. No state is held in
 * memory: each call looks at the files again.
 */
#include "platform/DesktopIntegration.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AppDir.h"

namespace fs = std::filesystem;

namespace {

// Goes into both the entry's MimeType line and the mimeapps.list key, which must name the same
// scheme for the link to reach the handler.
constexpr const char* kScheme = "zpkvz3";
// The file name under the applications folder and also the value written to mimeapps.list, so
// renaming it affects both.
constexpr const char* kHandlerEntry = "kvz3-zpkvz3.desktop";

std::string ToUtf8(const CString& s) { return CStringA(s).GetString(); }
CString U16(const std::string& s) { return CString(s); }

// An XDG base folder: the variable when it holds an absolute path, else the default under $HOME.
fs::path XdgFolder(const char* var, const char* homeDefault) {
    // A relative value is ignored, as the XDG rules ask; it would otherwise depend on the current
    // folder.
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / homeDefault;
    // With no usable HOME either, the path falls under the temporary folder.
    return fs::temp_directory_path() / homeDefault;
}

// EscapeValue and QuoteExecArg leave line breaks alone, so a newline in a path or name would start
// a new key in the entry; CreateShortcut and RegisterUrlProtocol refuse such input with this. The
// unsigned char keeps UTF-8 bytes from 0x80 up from counting as negative and so as control
// characters.
bool HasControlChars(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// One Exec argument: quoted, with the characters the desktop-entry rules reserve escaped, then
// escaped again as a string value; "%" doubled so it is never a field code.
std::string QuoteExecArg(const std::string& arg) {
    std::string quoted = "\"";
    // Two layers, in this order: /opt/a$b is first quoted as "/opt/a\$b", then the backslash is
    // doubled to give "/opt/a\\$b". A backslash in the path thus ends up as four.
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// A plain string value ("Name=", "Path="): backslashes escaped.
std::string EscapeValue(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Undoes the string-value layer. An unknown escape yields the character after the backslash, and a
// lone backslash at the end is kept.
std::string UnescapeValue(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 >= v.size()) {
            out += v[i];
            continue;
        }
        const char n = v[++i];
        out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    }
    return out;
}

// The first word of an Exec value (after string unescaping), with its quoting removed.
bool FirstExecWord(const std::string& exec, std::string* word) {
    // The string layer comes off before the quotes, the reverse of QuoteExecArg: "/opt/a\\$b" %u
    // becomes "/opt/a\$b" %u, and the word is then /opt/a$b.
    const std::string v = UnescapeValue(exec);
    std::size_t i = 0;
    while (i < v.size() && v[i] == ' ') ++i;
    if (i >= v.size()) return false;
    std::string w;
    if (v[i] == '"') {
        for (++i; i < v.size() && v[i] != '"'; ++i) {
            // An escaped character is taken as it is, so an escaped quote does not end the word.
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            w += v[i];
        }
        if (i >= v.size()) return false;  // unterminated quote
    } else {
        for (; i < v.size() && v[i] != ' '; ++i) w += v[i];
    }
    std::string out;
    // Turns each "%%" back into one "%"; the extra step of k keeps the second sign from starting
    // another pair.
    for (std::size_t k = 0; k < w.size(); ++k) {
        out += w[k];
        if (w[k] == '%' && k + 1 < w.size() && w[k + 1] == '%') ++k;
    }
    *word = out;
    return !out.empty();
}

// Writes through a temporary file in the same folder, so a reader never sees half a file.
bool WriteFileAtomically(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // A failure here is not checked, since opening the temporary file below then fails and reports
    // it.
    fs::create_directories(path.parent_path(), ec);
    std::string name = ".";
    // The process id keeps two running copies from writing the same temporary file; mimeapps.list
    // gives a name like .mimeapps.list.1234.
    name.append(path.filename().string()).append(".").append(std::to_string(getpid()));
    const fs::path tmp = path.parent_path() / name;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Pushes the buffered bytes out so that a full disk shows in the stream's state before the
        // old file is replaced. The block's end then closes the stream ahead of the rename.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

// A file that cannot be opened gives an empty string, which the callers see as an entry without
// keys or a list without lines.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The value of a key in the [Desktop Entry] group.
bool DesktopEntryValue(const std::string& text, const std::string& key, std::string* value) {
    std::istringstream in(text);
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Keys of other groups are skipped, so the Exec line of a [Desktop Action ...] group
            // is not mistaken for the main one.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        // Comparing from the line's start with the "=" included keeps "TryExec=" from matching
        // "Exec".
        if (!inGroup || line.compare(0, key.size() + 1, key + "=") != 0) continue;
        *value = line.substr(key.size() + 1);
        return true;
    }
    return false;
}

// execTail and extra go in unescaped: a field code such as " %u" must keep its single percent
// sign, and extra must bring its own line ends. An empty name falls back to the target's file
// name.
std::string EntryText(const std::string& target, const std::string& workDir, const std::string& name,
                      const std::string& execTail, const std::string& extra) {
    std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    t += "Name=" + EscapeValue(name.empty() ? fs::path(target).filename().string() : name) + "\n";
    t += "Exec=" + QuoteExecArg(target) + execTail + "\n";
    if (!workDir.empty()) t += "Path=" + EscapeValue(workDir) + "\n";
    t += "Terminal=false\n" + extra;
    return t;
}

// Adds the scheme's default handler to mimeapps.list unless the user already chose one.
bool SetDefaultSchemeHandler(const fs::path& mimeapps, const std::string& entry) {
    const std::string key = std::string("x-scheme-handler/") + kScheme;
    std::vector<std::string> lines;
    {
        std::istringstream in(ReadFile(mimeapps));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    // The line count stands for "group not found" until the header turns up.
    std::size_t header = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "[Default Applications]") {
            header = i;
            continue;
        }
        if (header < lines.size() && !lines[i].empty() && lines[i][0] == '[') break;
        // Any handler already listed for the scheme counts as the user's choice, so the file is
        // not touched.
        if (header < lines.size() && i > header && lines[i].compare(0, key.size() + 1, key + "=") == 0) return true;
    }
    const std::string entryLine = key + "=" + entry + ";";
    if (header < lines.size()) {
        // Right after the header the line is sure to be inside the group, whatever groups follow.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header) + 1, entryLine);
    } else {
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.emplace_back("[Default Applications]");
        lines.push_back(entryLine);
    }
    std::string text;
    // getline removed the line ends, so each is put back; the other lines keep their content and
    // order.
    for (const auto& l : lines) text += l + "\n";
    return WriteFileAtomically(mimeapps, text);
}

// The one place that forms the autostart file name, so setting, testing and deleting with the same
// name reach the same file.
fs::path AutostartEntry(const CString& name) {
    return fs::path(ToUtf8(platform::AutostartFolder())) / (ToUtf8(platform::SafeFileComponent(name)) + ".desktop");
}

}  // namespace

namespace platform {

CString UrlProtocolEntryPath() {
    return U16((XdgFolder("XDG_DATA_HOME", ".local/share") / "applications" / kHandlerEntry).string());
}

CString AutostartFolder() { return U16((XdgFolder("XDG_CONFIG_HOME", ".config") / "autostart").string() + "/"); }

CString ProgramPath() {
    std::error_code ec;
    // The kernel keeps this link to the running executable, so the result does not depend on argv
    // or PATH. On failure the path is empty, which CreateShortcut refuses.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? CString() : U16(exe.string());
}

bool CreateShortcut(const CString& target, const CString& workDir, const CString& entryPath, const CString& name) {
    const std::string t = ToUtf8(target), w = ToUtf8(workDir), n = ToUtf8(name);
    if (t.empty() || entryPath.IsEmpty() || HasControlChars(t) || HasControlChars(w) || HasControlChars(n)) return false;
    return WriteFileAtomically(ToUtf8(NativePath(entryPath)), EntryText(t, w, n, "", ""));
}

bool ResolveShortcutTarget(const CString& entryPath, CString* target) {
    std::string exec, word;
    const std::string text = ReadFile(ToUtf8(NativePath(entryPath)));
    if (!DesktopEntryValue(text, "Exec", &exec) || !FirstExecWord(exec, &word)) return false;
    // Written only on success, and target may be null when the caller just wants to know whether
    // the entry names a program. Whether that program exists is not checked here.
    if (target) *target = U16(word);
    return true;
}

}  // namespace platform

int RegisterUrlProtocol(const CString& programPath) {
    const std::string path = ToUtf8(programPath);
    // The desktop starts the handler from its own folder, so a relative path is refused.
    if (path.empty() || path.front() != '/' || HasControlChars(path)) return 0;
    const fs::path entry = ToUtf8(platform::UrlProtocolEntryPath());
    std::error_code ec;
    if (fs::exists(entry, ec)) {
        CString current;
        // Another installation's handler is left as it is while that program exists.
        if (platform::ResolveShortcutTarget(U16(entry.string()), &current) && fs::exists(ToUtf8(current), ec)) return 2;
    }
    // NoDisplay keeps the handler out of the application menus; MimeType ties it to the scheme.
    const std::string extra = std::string("NoDisplay=true\nMimeType=x-scheme-handler/") + kScheme + ";\n";
    const std::string dir = fs::path(path).parent_path().string();
    // The desktop replaces %u with the clicked link. The entry is written before mimeapps.list so
    // that the list does not name a file still to come.
    if (!WriteFileAtomically(entry, EntryText(path, dir, "zpkvz3Protocol", " %u", extra))) return 0;
    if (!SetDefaultSchemeHandler(XdgFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list", kHandlerEntry)) return 0;
    return 1;
}

CString GetRunKeyPath(const CString& name) { return CString(AutostartEntry(name).string()); }

bool SetRunValue(const CString& name) {
    if (name.IsEmpty()) return false;
    const fs::path entry = AutostartEntry(name);
    const CString program = platform::ProgramPath();
    CString current;
    // An entry that already starts this program is left alone, with any edits the user made; one
    // that starts another path, say after the program moved, is overwritten.
    if (platform::ResolveShortcutTarget(U16(entry.string()), &current) && current == program) return true;
    return platform::CreateShortcut(program, GetAppDir(), U16(entry.string()), name);
}

bool DeleteRunValue(const CString& name) {
    if (name.IsEmpty()) return false;
    std::error_code ec;
    // remove gives false when there was no file, so false also covers an entry already gone.
    return fs::remove(AutostartEntry(name), ec);
}

// True for an entry that starts any program, not just this one; SetRunValue makes the stricter
// comparison.
bool AutoRunValueExists(const CString& name) {
    CString target;
    return !name.IsEmpty() && platform::ResolveShortcutTarget(U16(AutostartEntry(name).string()), &target);
}

bool FindStartupShortcut() {
    const CString program = platform::ProgramPath();
    std::error_code ec;
    // With the error code given, a missing folder yields an empty loop instead of an exception.
    // Entries are matched by target, so one saved under another name is found too.
    for (const auto& e : fs::directory_iterator(ToUtf8(platform::AutostartFolder()), ec)) {
        if (e.path().extension() != ".desktop") continue;
        CString target;
        if (platform::ResolveShortcutTarget(U16(e.path().string()), &target) && target == program) return true;
    }
    return false;
}

bool CreateStartupShortcut(const CString& name) {
    if (AutoRunValueExists(name)) return true;
    // The entry is read back after writing, so true means it can be resolved from disk.
    return SetRunValue(name) && AutoRunValueExists(name);
}

// Removes the entry of this name alone; one found by FindStartupShortcut under another name stays.
void DeleteStartupShortcuts(const CString& name) { DeleteRunValue(name); }
