/*
 * Finds the program, configuration and library directories, builds and checks paths, and carries
 * out a set of Windows file calls through std::filesystem on Linux. Paths arrive as UTF-16,
 * possibly with backslashes, and ToFs turns them into native UTF-8 paths before the disk is
 * touched. The directory getters return their result with a closing slash, so a file name can be
 * appended directly. GetAppDir depends on two process-wide settings guarded by one mutex, so they
 * should be set before the first caller asks for the directory.
 */
#include "platform/AppDir.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::mutex g_dirMutex;
CString g_override;
CString g_default;

// A null pointer becomes an empty path.
fs::path ToFs(LPCWSTR p) { return fs::path(platform::Utf16ToUtf8(platform::NativePath(p ? CString(p) : CString()).str())); }

CString FromFs(const fs::path& p) { return CString(p.string()); }

// An empty text becomes "/", the root, which is why callers with a possibly empty directory test
// for that first.
CString WithSlash(CString s) {
    if (s.IsEmpty() || s[s.GetLength() - 1] != u'/') s += u'/';
    return s;
}

}  // namespace

// The override wins over the default, and the default over the folder of the executable.
CString GetAppDir() {
    {
        std::lock_guard<std::mutex> lock(g_dirMutex);
        if (!g_override.IsEmpty()) return g_override;
        if (!g_default.IsEmpty()) return g_default;
    }
    // Worked out once, on the first call that finds neither setting. If the link cannot be read,
    // the working directory of that moment is kept, even if the process changes it later.
    static const CString dir = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return WithSlash(ec ? FromFs(fs::current_path()) : FromFs(exe.parent_path()));
    }();
    return dir;
}

namespace platform {

// An empty text removes the override, so GetAppDir falls back to its next choice.
void SetAppDirOverride(const CString& dir) {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    g_override = dir.IsEmpty() ? CString() : WithSlash(NativePath(dir));
}

void SetAppDirDefault(const CString& dir) {
    std::lock_guard<std::mutex> lock(g_dirMutex);
    g_default = dir.IsEmpty() ? CString() : WithSlash(NativePath(dir));
}

// Takes XDG_CONFIG_HOME, else .config under HOME, else the temporary directory; a variable that is
// set but empty counts as missing. Errors in creating the folder are not reported: the path is
// returned either way.
CString UserConfigDir() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        base = fs::temp_directory_path();
    const fs::path dir = base / "KVZ3";
    std::error_code ec;
    // Access is limited to the owner only when the folder is created here; an existing folder
    // keeps the permissions its user gave it.
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return WithSlash(FromFs(dir));
}

CString NativePath(const CString& path) {
    CString p(path);
    p.Replace(u'\\', u'/');
    return p;
}

// Leading slashes of the name are dropped, so it is always taken relative to a non-empty dir: "/a"
// and "\b\c" give "/a/b/c".
CString PathJoin(const CString& dir, const CString& name) {
    CString d = NativePath(dir), n = NativePath(name);
    if (d.IsEmpty()) return n;
    while (!n.IsEmpty() && n[0] == u'/') n.Delete(0);
    return WithSlash(d) + n;
}

// Compares the paths as text, without looking at the disk. With dir "/a/b", the path "x/../y"
// becomes "/a/b/y" and is inside, while "../c" becomes "/a/c", whose relative form "../c" starts
// with ".." and is refused.
bool IsPathInside(const CString& dir, const CString& path) {
    const fs::path base = fs::path(Utf16ToUtf8(NativePath(dir).str())).lexically_normal();
    fs::path p(Utf16ToUtf8(NativePath(path).str()));
    if (p.is_relative()) p = base / p;
    const fs::path norm = p.lexically_normal();
    const fs::path rel = norm.lexically_relative(base);
    // Empty means that no relative form exists, "." that the path is the directory itself; neither
    // counts as inside.
    if (rel.empty() || rel == ".") return false;
    const auto first = *rel.begin();
    return first != ".." && !rel.is_absolute();
}

// Makes one file name out of any text by replacing separators, colons and control characters:
// "a/b:c" becomes "a_b_c". An empty name stays empty.
CString SafeFileComponent(const CString& name) {
    CString s(name);
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c == u'/' || c == u'\\' || c == 0 || c == u':' || c < 0x20) s.SetAt(i, u'_');
    }
    if (s == u"." || s == u"..") s = CString(u"_");  // not a literal assignment: GCC 12 warns falsely of overlap
    s.Replace(u"..", u"__");
    return s;
}

}  // namespace platform

BOOL PathFileExistsW(LPCWSTR path) {
    std::error_code ec;
    return path && fs::exists(ToFs(path), ec) ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
    std::error_code ec;
    return path && fs::is_directory(ToFs(path), ec) ? TRUE : FALSE;
}

// Creates one level only. An existing directory gives FALSE, because create_directory reports that
// it made nothing new.
BOOL CreateDirectoryW(LPCWSTR path, void*) {
    std::error_code ec;
    return path && fs::create_directory(ToFs(path), ec) && !ec ? TRUE : FALSE;
}

// Creates missing parents as well and returns 0 on success, else a Windows error code.
int SHCreateDirectoryExW(void*, LPCWSTR path, void*) {
    std::error_code ec;
    if (!path) return 161;  // ERROR_BAD_PATHNAME
    const fs::path p = ToFs(path);
    if (fs::exists(p, ec)) return 183;  // ERROR_ALREADY_EXISTS
    fs::create_directories(p, ec);
    return ec ? 3 : 0;                  // ERROR_PATH_NOT_FOUND
}

BOOL DeleteFileW(LPCWSTR path) {
    std::error_code ec;
    if (!path) return FALSE;
    const fs::path p = ToFs(path);
    // fs::remove would also delete an empty directory, which this call must not do.
    if (fs::is_directory(p, ec)) return FALSE;
    return fs::remove(p, ec) ? TRUE : FALSE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    std::error_code ec;
    if (!path) return FALSE;
    const fs::path p = ToFs(path);
    // fs::remove does not descend, so a directory that still has entries stays and the result is
    // FALSE.
    return fs::is_directory(p, ec) && fs::remove(p, ec) ? TRUE : FALSE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    std::error_code ec;
    if (!from || !to) return FALSE;
    const auto opt = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    return fs::copy_file(ToFs(from), ToFs(to), opt, ec) && !ec ? TRUE : FALSE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    std::error_code ec;
    if (!from || !to) return FALSE;
    // A rename on Linux replaces an existing target file without asking, whereas MoveFileW must
    // refuse.
    if (fs::exists(ToFs(to), ec)) return FALSE;
    fs::rename(ToFs(from), ToFs(to), ec);
    return ec ? FALSE : TRUE;
}

long long GetFileSizeByPath(LPCWSTR path) {
    std::error_code ec;
    if (!path) return -1;
    const auto n = fs::file_size(ToFs(path), ec);
    return ec ? -1 : static_cast<long long>(n);
}

// The module handle is ignored; the answer is the path of the executable. A path that is too long
// is cut to size - 1 units and still terminated.
DWORD GetModuleFileNameW(void*, LPWSTR buffer, DWORD size) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::u16string s = ec ? std::u16string() : platform::Utf8ToUtf16(exe.string());
    if (!buffer || size == 0) return 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(s.size(), size - 1));
    std::copy_n(s.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
    const CString t = WithSlash(FromFs(fs::temp_directory_path()));
    // The result has two meanings. For "/tmp/", a size of 5 writes nothing and returns 6, the
    // space needed with the terminator; a size of 6 writes the text and returns 5, its length
    // without it.
    if (!buffer || size <= static_cast<DWORD>(t.GetLength())) return static_cast<DWORD>(t.GetLength() + 1);
    std::copy_n(t.GetString(), t.GetLength() + 1, buffer);
    return static_cast<DWORD>(t.GetLength());
}

namespace platform {

// Looks up its own address, so it finds the binary this code is linked into, be it a shared
// library or the executable. The result keeps its closing slash and is empty when the lookup fails
// or the name has no directory part.
std::string PlatformLibraryDir() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&PlatformLibraryDir), &info) == 0 || !info.dli_fname) return {};
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace platform
