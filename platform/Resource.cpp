/*
 * Resolves a type and id to bytes, held in memory or read from a file at each lookup, and an id to
 * a string, all out of one process-wide store. Lookups and registrations lock the store and first
 * make sure the built-in folders were scanned, so what is registered later replaces what their
 * manifests gave. FindEntry picks the variant for the current skin, or else the plain entry;
 * Resource::Find turns it into bytes, while ResourceFile hands out just its path. LoadStringW
 * copies a string from the same store into a caller's buffer.
 */
#include "platform/Resource.h"

#include "platform/qt/ImageFileCache.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <map>
#include <mutex>

namespace platform {
namespace {

// Orders by type, then id, then skin. A lookup matches all three exactly, so the fallback from a
// skin to the plain entry takes a second search with skin -1.
struct Key {
    ResType type;
    UINT id;
    int skin;  // -1 plain, else Skin
    bool operator<(const Key& o) const { return std::tie(type, id, skin) < std::tie(o.type, o.id, o.skin); }
};

// An empty path marks an entry whose data is in bytes, even when bytes is empty too; otherwise
// bytes is unused.
struct Entry {
    std::vector<std::uint8_t> bytes;  // data registered from code
    QString path;                     // or a file, read at use
};

struct Store {
    // Guards all the fields below. The helpers that take a Store& don't lock it themselves, so
    // their caller must hold this.
    std::recursive_mutex mu;
    std::map<Key, Entry> entries;
    std::map<UINT, CString> strings;
    Skin skin = Skin::Black;
    bool scanned = false;
};

// The store is created on first use and never deleted, so it can still be used by destructors that
// run at program exit.
Store& store() {
    static auto* s = new Store;
    return *s;
}

// Keys are upper case because ParseManifest upper-cases the type word before searching. STRING is
// handled before this table is consulted and so isn't in it.
const std::map<QString, ResType>& TypeNames() {
    static const std::map<QString, ResType> m = {
        {"BITMAP", ResType::Bitmap}, {"PNG", ResType::Png},   {"ICON", ResType::Icon},
        {"CURSOR", ResType::Cursor}, {"DIALOG", ResType::Dialog}, {"MENU", ResType::Menu},
        {"ACCEL", ResType::Accel},   {"GIF", ResType::Gif},   {"DATA", ResType::Data},
    };
    return m;
}

const char* TypeName(ResType t) {
    for (const auto& [name, type] : TypeNames())
        if (type == t) return name == "BITMAP" ? "bitmap" : name == "PNG" ? "png" : "resource";
    return "resource";
}

// Works from left to right and consumes the character after each backslash, so a doubled backslash
// followed by n gives one backslash and a plain n, not a line break. An unknown escape yields the
// character itself, and a lone backslash at the end is kept.
QString Unescape(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const QChar n = s[++i];
            out += n == 'n' ? QChar('\n') : n == 't' ? QChar('\t') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ParseManifest(Store& st, const QString& folder) {
    QFile f(folder + "/manifest.txt");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "resource: no manifest in" << folder;
        return false;
    }
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        // Trimming also drops blanks at the end of a STRING text; a final tab or line break has to
        // be written as an escape.
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith('#')) continue;
        const QString typeName = t.section(' ', 0, 0, QString::SectionSkipEmpty).toUpper();
        bool ok = false;
        const UINT id = t.section(' ', 1, 1, QString::SectionSkipEmpty).toUInt(&ok);
        if (!ok) {
            qWarning().noquote() << "resource: bad id in" << folder << "line" << lineNo;
            continue;
        }
        if (typeName == "STRING") {
            // The text is everything after the id.
            const int idPos = t.indexOf(' ', t.indexOf(' ') + 1);
            // For "STRING 12 a b" the spaces found are at 6 and 9, so the text starts at 10 and
            // keeps its inner space. With nothing after the id, an empty string is stored, which
            // still counts as present.
            const QString text = idPos < 0 ? QString() : Unescape(t.mid(idPos + 1));
            st.strings[id] = CString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()));
            continue;
        }
        const auto it = TypeNames().find(typeName);
        const QString file = t.section(' ', 2, 2, QString::SectionSkipEmpty);
        // Two dots anywhere in the file name reject the line, which keeps a manifest from naming
        // files above its own folder.
        if (it == TypeNames().end() || file.isEmpty() || file.contains("..")) {
            qWarning().noquote() << "resource: bad line" << lineNo << "in" << folder;
            continue;
        }
        const QString skinName = t.section(' ', 3, 3, QString::SectionSkipEmpty).toLower();
        // A missing or unknown skin word leaves -1, so the file becomes the plain entry.
        int skin = -1;
        if (skinName == "black") skin = static_cast<int>(Skin::Black);
        else if (skinName == "white") skin = static_cast<int>(Skin::White);
        // Whether the file exists isn't checked here; a missing one shows up when Find tries to
        // open it.
        st.entries[Key{it->second, id, skin}] = Entry{{}, folder + "/" + file};
    }
    return true;
}

// Built-in resource folders: every ":/kvz3res/<name>/manifest.txt".
void ScanOnce(Store& st) {
    if (st.scanned) return;
    // Set before the loop, so a folder without a readable manifest is logged once and not tried
    // again at each lookup.
    st.scanned = true;
    const QDir root(":/kvz3res");
    // Sorted by name, so when two folders define the same key the later name wins, the same way on
    // each run.
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        ParseManifest(st, root.filePath(name));
}

// The pointer leads into the map: use it only while the lock is held, since a later registration
// may overwrite the entry.
const Entry* FindEntry(Store& st, ResType type, UINT id) {
    ScanOnce(st);
    auto it = st.entries.find(Key{type, id, static_cast<int>(st.skin)});
    if (it == st.entries.end()) it = st.entries.find(Key{type, id, -1});
    return it == st.entries.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> Resource::Find(ResType type, UINT id) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    const Entry* e = FindEntry(st, type, id);
    if (!e) {
        qWarning().noquote() << "resource: no" << TypeName(type) << "with id" << id;
        return std::nullopt;
    }
    if (e->path.isEmpty()) return e->bytes;
    QFile f(e->path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "resource: cannot read" << e->path << "for id" << id;
        return std::nullopt;
    }
    const QByteArray b = f.readAll();
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

// Looks at the table without opening the file, and logs nothing; Find can still fail for an id
// that exists here.
bool Resource::Exists(ResType type, UINT id) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    return FindEntry(st, type, id) != nullptr;
}

std::optional<CString> Resource::FindString(UINT id) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    ScanOnce(st);
    const auto it = st.strings.find(id);
    if (it == st.strings.end()) return std::nullopt;
    return it->second;
}

// Without a skin the data becomes the plain entry, so a variant for the current skin, if there is
// one, is still found first.
void Resource::Register(ResType type, UINT id, std::vector<std::uint8_t> bytes, std::optional<Skin> skin) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    ScanOnce(st);  // code registrations win over the built-in folders
    st.entries[Key{type, id, skin ? static_cast<int>(*skin) : -1}] = Entry{std::move(bytes), {}};
}

void Resource::RegisterString(UINT id, const CString& text) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    ScanOnce(st);
    st.strings[id] = text;
}

bool Resource::RegisterManifest(const std::string& folder) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    ScanOnce(st);
    return ParseManifest(st, QString::fromStdString(folder));
}

void Resource::SetSkin(Skin skin) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    st.skin = skin;
}

Skin Resource::GetSkin() {
    auto& st = store();
    std::lock_guard lock(st.mu);
    return st.skin;
}

const char* Resource::SkinImageFolder() { return GetSkin() == Skin::White ? "img/white/" : "img/black/"; }

}  // namespace platform

// size counts the terminator, the return value doesn't: with size 5, "Hello" is cut to "Hell" and
// 4 is returned. An unknown id empties the buffer.
int LoadStringW(UINT id, LPWSTR buffer, int size) {
    const auto s = platform::Resource::FindString(id);
    if (!buffer || size <= 0) return 0;
    if (!s) {
        buffer[0] = 0;
        return 0;
    }
    const int n = std::min(s->GetLength(), size - 1);
    for (int i = 0; i < n; ++i) buffer[i] = s->GetAt(i);
    buffer[n] = 0;
    return n;
}

namespace platform::gdi {

// Gives nothing for data registered from code, which has no file. The path may be a built-in ":/"
// one that only Qt can open.
std::optional<QString> ResourceFile(ResType type, UINT id) {
    auto& st = store();
    std::lock_guard lock(st.mu);
    const Entry* e = FindEntry(st, type, id);
    if (!e || e->path.isEmpty()) return std::nullopt;
    return e->path;
}

}  // namespace platform::gdi
