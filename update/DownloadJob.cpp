/*
 * Carries out job 1 on the job thread, with DoDownloadJob driving the steps in order. Temporary
 * files come first, then size probes when there are two packages, the downloads, extraction into a
 * fresh folder and the install through CUpdateApp. DownloadFromList tries one package's addresses
 * until one passes its checksum. A failure is left in the thread's m_error and m_statusText, while
 * progress and status go to the window as messages. The window handle is looked up anew for each
 * message, since the window may go away while the job runs.
 */
#include "update/DownloadJob.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>

#include "outside/diduvu/ScriptRuntime.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"
#include "update/ExtractPackage.h"
#include "update/FolderCopy.h"
#include "update/HttpDownload.h"
#include "update/InnerThread.h"
#include "update/UpdateApp.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSettings.h"
#include "update/UpdateTexts.h"

namespace fs = std::filesystem;

namespace {

// Atomic because the setter may run on another thread than the job that reads it.
std::atomic<int> g_pauseMs{1000};

std::string DownloadJobU8(const CString& s) {
    return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<std::size_t>(s.GetLength())));
}
CString DownloadJobW(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

CString TempFolder() {
    char16_t temp[4096] = {};
    GetTempPathW(4096, temp);
    return CString(temp);
}

// A new empty file "<temp><prefix>XXXXXX.tmp" readable by this user alone; empty on failure.
CString MakeTempFile(const char* prefix) {
    // mkstemps fills in the X characters in place, so pattern holds the real name afterwards; 4 is
    // the length of ".tmp". The file is left in place to reserve its name until the download fills
    // it.
    std::string pattern = DownloadJobU8(TempFolder()) + prefix + "XXXXXX.tmp";
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return CString();
    ::close(fd);
    return DownloadJobW(pattern);
}

// "<temp>qvupdate<n>/", made for this user alone and never an existing one; empty on failure.
CString MakeExtractionFolder() {
    static std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> dist(0, 32767);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        CString folder;
        folder.Format(u"%sqvupdate%d", TempFolder().GetString(), dist(gen));
        // mkdir both tests and claims the name in one step, so two running updates cannot end up
        // with the same folder. A taken name leads to another draw, while other errors, such as a
        // missing temp folder, end the search at once.
        if (::mkdir(DownloadJobU8(folder).c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) break;
    }
    return CString();
}

void RemoveFile(const CString& path) {
    // Errors are dropped, as a leftover temporary file must not change the outcome of the job. An
    // empty path stands for a file that was never made.
    std::error_code ec;
    if (!path.IsEmpty()) fs::remove(fs::path(DownloadJobU8(path)), ec);
}

// The expected SHA-256 of a resource-package address: "#sha256=<hex>" at its end.
std::string ExpectedOf(const std::string& address, std::string& url) {
    // "r.zip#sha256=AB12" gives the url "r.zip" and the checksum "ab12". The digits are lowered
    // because DownloadFromList compares the text exactly. The length is not checked here:
    // DownloadFromList turns down whatever is not 64 characters long.
    const auto hash = address.rfind("#sha256=");
    if (hash == std::string::npos) {
        url = address;
        return std::string();
    }
    url = address.substr(0, hash);
    std::string hex = address.substr(hash + 8);
    for (char& c : hex)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return hex;
}

CString FailureText(int code, const char16_t* continuation) {
    CString text;
    text.Format(UpdateTextIn(IDS_UPD_HTTP_ERROR, 0).GetString(), code);
    return text + continuation;
}

void SendStatus(const CString& text) {
    const HWND window = GetUpdateWindow();
    // Sent, not posted: SendMessage returns after the window has handled the text, so the pointer
    // into the caller's string stays valid throughout.
    if (window && IsWindow(window)) ::SendMessage(window, WM_UPD_STATUS, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

void SendFailed() {
    const HWND window = GetUpdateWindow();
    if (window && IsWindow(window)) ::SendMessage(window, WM_UPD_FAILED, 0, 0);
}

// The CA file the installation's configuration names, for HTTPS package addresses.
void ConfigureTrust(const CUpdateSettings& settings) {
    const CString ini = settings.installFolder + u"/config/security.ini";
    // A relative CA path is taken from the installation folder. This must run before the first
    // probe or download, which need the file for HTTPS.
    CString ca = platform::ProfileString(ini, u"tls", u"ca_file");
    if (!ca.IsEmpty() && ca[0] != u'/') ca = settings.installFolder + u"/" + ca;
    SetDownloadCaFile(DownloadJobU8(ca));
}

// Tries the addresses in order into file; true when one gave a package with the expected
// checksum. checksumFailed tells whether any address failed only on its checksum.
bool DownloadFromList(CInnerThread* thread, const std::vector<std::string>& addresses, const std::string& packageSha,
                      const CString& file, long long grandTotal, long long offset, const char16_t* continuation,
                      bool& checksumFailed) {
    for (const std::string& address : addresses) {
        std::string url = address;
        std::string expected = packageSha;
        // With a package checksum from the settings, one value holds for all addresses and each is
        // used as it stands. Without one, each address must carry its own.
        if (packageSha.empty()) expected = ExpectedOf(address, url);
        HttpDownload download;
        int result = 0;
        if (expected.size() != 64) {
            result = HttpDownload::ChecksumMismatch;  // no checksum to hold it against: never installed
        } else if (!download.Download(url, file, PostProgress, grandTotal, offset)) {
            result = download.m_result;
        } else if (download.m_sha256 != expected) {
            result = HttpDownload::ChecksumMismatch;
        }
        if (result == 0) return true;
        if (result == HttpDownload::ChecksumMismatch) checksumFailed = true;
        // Kept in case the next address fails too; FailAll replaces it once the list is exhausted.
        thread->m_statusText = FailureText(result, continuation);
    }
    return false;
}

void FailAll(CInnerThread* thread, bool checksumFailed) {
    // Error and text are set before SendFailed, which returns only after the window has handled
    // the message.
    thread->m_error = true;
    thread->m_statusText = UpdateText(checksumFailed ? IDS_UPD_CHECKSUM_FAILED : IDS_UPD_NETWORK_ERROR);
    SendFailed();
}

CString Megabytes(std::uint64_t bytes) {
    CString text;
    // Rounds up to whole MiB: 1048576 bytes give 1 and 1048577 give 2, so a small need is not
    // shown as 0.
    text.Format(u"%llu", static_cast<unsigned long long>((bytes + (1u << 20) - 1) >> 20));
    return text;
}

// What the user reads when a package is refused at extraction; the update log has the details.
CString ExtractionFailureText(const ExtractResult& r) {
    switch (r.refusal) {
    case PackageRefusal::TooLarge: return UpdateText(IDS_UPD_TOO_LARGE);
    case PackageRefusal::Entry: return UpdateText(IDS_UPD_REFUSED_ENTRY);
    case PackageRefusal::NoSpace: {
        CString text;
        text.Format(UpdateText(IDS_UPD_NO_SPACE).GetString(), Megabytes(r.neededBytes).GetString(),
                    Megabytes(r.freeBytes).GetString());
        return text;
    }
    default: return CString(u"Failed to extract update package");
    }
}

}  // namespace

void SetDownloadJobPause(int milliseconds) { g_pauseMs = milliseconds; }

void PostProgress(long long total, long long done) {
    const HWND window = GetUpdateWindow();
    // Posted, so the download does not wait for the window to redraw; the message carries two
    // numbers and no pointer that could go stale.
    if (window) ::PostMessage(window, WM_UPD_PROGRESS, static_cast<WPARAM>(total), static_cast<LPARAM>(done));
}

bool DoDownloadJob(CInnerThread* thread, void*) {
    if (!thread->m_enabled) return false;
    CUpdateSettings& settings = CUpdateSettings::Instance();
    ConfigureTrust(settings);
    const std::vector<std::string> packages = settings.PackageAddresses();
    const std::vector<std::string> resources = settings.ResourceAddresses();
    const bool twoPackages = !resources.empty();

    const CString packageFile = MakeTempFile("upd");
    const CString resourceFile = twoPackages ? MakeTempFile("updRS") : CString();
    // Removes both temporary files at each return below. The extraction folder is not covered, so
    // the failure branches delete it themselves.
    struct Cleanup {
        CString a, b;
        ~Cleanup() {
            RemoveFile(a);
            RemoveFile(b);
        }
    } cleanup{packageFile, resourceFile};
    if (packageFile.IsEmpty() || (twoPackages && resourceFile.IsEmpty())) {
        thread->m_statusText = u"Failed to extract update package";
        thread->m_error = true;
        return false;
    }

    // grandTotal stays -1 for a single package, whose size is not probed.
    long long packageLength = 0, grandTotal = -1;
    if (twoPackages) {
        // The sizes first, so that progress runs over both packages.
        long long a = -1, b = -1;
        for (const std::string& address : packages) {
            int code = 0;
            a = ProbeUrl(address, code);
            if (a >= 1) break;
            thread->m_statusText = FailureText(code, u"\n继续尝试下一个升级地址");
        }
        if (a >= 1) {
            for (const std::string& address : resources) {
                int code = 0;
                std::string url;
                // Called just to strip the checksum from the address before the probe; the
                // returned value is not needed here.
                ExpectedOf(address, url);
                b = ProbeUrl(url, code);
                if (b >= 1) break;
                thread->m_statusText = FailureText(code, u"\n继续尝试下一个升级地址");
            }
        }
        if (a < 1 || b < 1) {
            thread->m_error = true;
            return false;
        }
        // With sizes 300 and 100 the total is 400, and the resource download later gets 300 as its
        // offset, so the bar goes on from 75% and does not restart.
        packageLength = a;
        grandTotal = a + b;
    }

    bool checksumFailed = false;
    if (!DownloadFromList(thread, packages, settings.packageSha256, packageFile, grandTotal, 0,
                          u"\n继续尝试下一个升级地址.", checksumFailed)) {
        FailAll(thread, checksumFailed);
        return false;
    }
    if (!twoPackages) SendStatus(UpdateText(IDS_UPD_DOWNLOADED));
    if (twoPackages) {
        // The empty checksum makes DownloadFromList read one from each resource address; the
        // settings' packageSha256 covers the release package alone.
        if (!DownloadFromList(thread, resources, std::string(), resourceFile, grandTotal, packageLength,
                              u"\n继续尝试下一个升级地址", checksumFailed)) {
            FailAll(thread, checksumFailed);
            return false;
        }
        SendStatus(UpdateText(IDS_UPD_DOWNLOADED));
    }

    diduvu::Sleep(g_pauseMs.load());

    const CString folder = MakeExtractionFolder();
    settings.SetUpdateSourceFolder(folder);
    ExtractResult extracted;
    if (folder.IsEmpty()) extracted.refusal = PackageRefusal::Unreadable;
    // Each step runs only while nothing has been refused. The resource package goes into the same
    // folder second, so its files replace those of the same name, and its free space is measured
    // after the first has been unpacked.
    if (extracted.refusal == PackageRefusal::None) extracted = ExtractPackageChecked(packageFile, folder);
    if (extracted.refusal == PackageRefusal::None && twoPackages) extracted = ExtractPackageChecked(resourceFile, folder);
    if (extracted.refusal != PackageRefusal::None) {
        // The reason is empty when the folder itself could not be made; DeleteFolder then gets an
        // empty name and does nothing.
        if (!extracted.reason.IsEmpty()) WriteUpdateLog(settings.installFolder, extracted.reason);
        DeleteFolder(folder);
        thread->m_error = true;
        thread->m_statusText = ExtractionFailureText(extracted);
        return false;
    }

    // An empty answer means success; otherwise it is the text shown to the user.
    const CString failure = CUpdateApp::DoTask(2);
    if (!failure.IsEmpty()) {
        DeleteFolder(folder);
        thread->m_error = true;
        thread->m_statusText = failure;
        return false;
    }
    thread->m_statusText = UpdateText(IDS_UPD_COMPLETED);
    const HWND window = GetUpdateWindow();
    if (window) ::PostMessage(window, WM_UPD_DONE, 0, 0);
    return false;
}
