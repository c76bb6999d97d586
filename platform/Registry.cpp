/*
 * Emulates the Windows registry calls on one INI file: a key is a section named by its full path,
 * a value an entry whose text starts with a type tag. A handle carries little more than that path,
 * so calls go back to the file through the profile functions and no values are cached. Calls that
 * read or write the store hold one mutex throughout, which keeps a check and the write after it
 * together.
 */
#include "platform/Registry.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AppDir.h"
#include "platform/Profile.h"

struct RegKeyHandle {
    std::u16string path;  // "HKCU\\Software\\..."
    bool predefined = false;
};

namespace {

// Recursive because the registry calls hold it while calling StoreFile, which locks it again on
// the same thread; a plain mutex would deadlock there.
std::recursive_mutex g_regMutex;
CString g_regFile;

// The order must match the indexes in the HKEY_ macros. These objects are static, so the
// predefined flag keeps RegCloseKey from deleting them.
RegKeyHandle g_roots[3] = {{u"HKCR", true}, {u"HKCU", true}, {u"HKLM", true}};

CString StoreFile() {
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    // Chosen on first use; passing an empty path to SetRegistryFile brings this default back.
    if (g_regFile.IsEmpty()) g_regFile = platform::UserConfigDir() + u"registry.ini";
    return g_regFile;
}

// A null, empty or slashes-only sub gives the root's own path. Otherwise HKCU with
// "/Software/App/" becomes HKCU\Software\App, so outer slashes never make a second name for one
// key.
std::u16string Join(HKEY root, LPCWSTR sub) {
    std::u16string p = root->path;
    std::u16string s = sub ? std::u16string(sub) : std::u16string();
    for (auto& c : s)
        if (c == u'/') c = u'\\';
    while (!s.empty() && s.front() == u'\\') s.erase(0, 1);
    while (!s.empty() && s.back() == u'\\') s.pop_back();
    if (!s.empty()) p += u"\\" + s;
    return p;
}

bool KeyExists(const std::u16string& path) {
    // A key exists when its section is there (it holds the "@key" marker) or a key below it does.
    std::vector<char16_t> buf(1 << 16);
    const DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()), StoreFile());
    for (DWORD i = 0; i < n;) {
        const std::u16string name(buf.data() + i);
        const CString n(name);
        if (n.CompareNoCase(path.c_str()) == 0) return true;
        // The character after the prefix must be a backslash: HKCU\Software does not make
        // HKCU\Soft exist, but HKCU\A\B does make HKCU\A exist.
        if (n.GetLength() > static_cast<int>(path.size()) && n[static_cast<int>(path.size())] == u'\\' &&
            n.Left(static_cast<int>(path.size())).CompareNoCase(path.c_str()) == 0)
            return true;
        i += static_cast<DWORD>(name.size()) + 1;
    }
    return false;
}

// The unnamed default value is kept as "@", distinct from the "@key" marker.
std::u16string ValueKey(LPCWSTR name) { return name && *name ? std::u16string(name) : std::u16string(u"@"); }

const char16_t kHex[] = u"0123456789abcdef";

}  // namespace

HKEY RegRoot(int which) { return &g_roots[which < 0 || which > 2 ? 1 : which]; }

LONG RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, DWORD, void*, HKEY* result, DWORD* disposition) {
    if (!root || !result) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    const std::u16string path = Join(root, subKey);
    const bool existed = KeyExists(path);
    // The marker gives a key without values a section for KeyExists to find. A key that exists
    // only through a subkey counts as opened and gets none.
    if (!existed && !WritePrivateProfileStringW(path.c_str(), u"@key", u"1", StoreFile())) return ERROR_ACCESS_DENIED;
    *result = new RegKeyHandle{path, false};
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, DWORD, HKEY* result) {
    if (!root || !result) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    const std::u16string path = Join(root, subKey);
    if (!KeyExists(path)) return ERROR_FILE_NOT_FOUND;
    *result = new RegKeyHandle{path, false};
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key && !key->predefined) delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!key || (size && !data)) return ERROR_INVALID_PARAMETER;
    std::u16string stored;
    if (type == REG_SZ) {
        // size counts bytes, so half of it is characters. Text ends at the first NUL, if the
        // caller included one.
        std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
        if (const auto z = text.find(u'\0'); z != std::u16string::npos) text.resize(z);
        // The tag also protects quotes: "a" is stored as sz:"a", where they no longer surround the
        // whole value and so are not stripped on reading.
        stored = u"sz:" + text;
    } else if (type == REG_DWORD && size >= 4) {
        DWORD v;
        std::memcpy(&v, data, 4);
        stored = u"dword:" + platform::Utf8ToUtf16(std::to_string(v));
    } else {
        // Other types land here, as does a REG_DWORD shorter than 4 bytes; they read back as
        // REG_BINARY.
        stored = u"hex:";
        for (DWORD i = 0; i < size; ++i) {
            stored.push_back(kHex[data[i] >> 4]);
            stored.push_back(kHex[data[i] & 15]);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    return WritePrivateProfileStringW(key->path.c_str(), ValueKey(name).c_str(), stored.c_str(), StoreFile()) ? ERROR_SUCCESS
                                                                                                          : ERROR_ACCESS_DENIED;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (!key) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    // This default cannot equal a tagged value, so a missing entry differs from an empty string,
    // which is stored as a bare sz: tag.
    const CString v = platform::ProfileString(StoreFile(), key->path, ValueKey(name), u"\x01");
    if (v == u"\x01") return ERROR_FILE_NOT_FOUND;
    std::vector<BYTE> bytes;
    DWORD t = REG_NONE;
    if (v.Left(3) == u"sz:") {
        t = REG_SZ;
        const CString text = v.Mid(3);
        bytes.resize((static_cast<std::size_t>(text.GetLength()) + 1) * 2);
        std::memcpy(bytes.data(), text.GetString(), bytes.size());
    } else if (v.Left(6) == u"dword:") {
        t = REG_DWORD;
        const DWORD d = static_cast<DWORD>(std::stoul(CStringA(v.Mid(6)).str().empty() ? "0" : CStringA(v.Mid(6)).str()));
        bytes.resize(4);
        std::memcpy(bytes.data(), &d, 4);
    } else if (v.Left(4) == u"hex:") {
        t = REG_BINARY;
        const CString h = v.Mid(4);
        // Expects the lower-case digits that kHex writes: 1f gives 1 and 15, hence the byte 0x1F.
        auto nib = [](char16_t c) { return c <= u'9' ? c - u'0' : c - u'a' + 10; };
        for (int i = 0; i + 1 < h.GetLength(); i += 2) bytes.push_back(static_cast<BYTE>((nib(h[i]) << 4) | nib(h[i + 1])));
    }
    // Set before the size checks, so the caller learns the type even when ERROR_MORE_DATA follows.
    if (type) *type = t;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD need = static_cast<DWORD>(bytes.size());
    if (!data) {
        *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    if (!key) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    const CString v = platform::ProfileString(StoreFile(), key->path, ValueKey(name), u"\x01");
    if (v == u"\x01") return ERROR_FILE_NOT_FOUND;
    WritePrivateProfileStringW(key->path.c_str(), ValueKey(name).c_str(), nullptr, StoreFile());
    return ERROR_SUCCESS;
}

LONG RegDeleteKeyW(HKEY root, LPCWSTR subKey) {
    if (!root) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    const CString path(Join(root, subKey));
    if (!KeyExists(path.str())) return ERROR_FILE_NOT_FOUND;
    std::vector<char16_t> buf(1 << 16);
    const DWORD n = GetPrivateProfileSectionNamesW(buf.data(), static_cast<DWORD>(buf.size()), StoreFile());
    std::vector<CString> doomed;
    // The trailing backslash limits the match to subkeys: deleting HKCU\App leaves
    // HKCU\Application alone.
    const CString prefix = path + u"\\";
    for (DWORD i = 0; i < n;) {
        const CString name(buf.data() + i);
        if (name.CompareNoCase(path) == 0 || CString(name.Left(prefix.GetLength())).CompareNoCase(prefix) == 0) doomed.push_back(name);
        i += static_cast<DWORD>(name.GetLength()) + 1;
    }
    for (const auto& d : doomed) WritePrivateProfileStringW(d, nullptr, nullptr, StoreFile());
    return ERROR_SUCCESS;
}

namespace platform {

void SetRegistryFile(const CString& path) {
    std::lock_guard<std::recursive_mutex> lock(g_regMutex);
    g_regFile = path;
}

}  // namespace platform
